#include "reportengine/listreport.h"

#include "common/errors.h"
#include "reportengine/bandbuilder.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportdata.h"
#include "reportengine/reportlabel.h"
#include "reportengine/reportrunner.h"

#include <QFontMetricsF>
#include <cmath>

namespace dorvane {

namespace {

constexpr double kRowHeight = 5.0;
constexpr int kSampleRows = 200;

QString quoted(const QString &field)
{
    return u'[' + field + u']';
}

FontSpec font(int points, bool bold = false)
{
    FontSpec f;
    f.name = QStringLiteral("Arial");
    f.setSize(points);
    f.bold = bold;
    f.color = colors::clBlack;
    return f;
}

bool rightAligned(FieldType type)
{
    return isNumericType(type);
}

// Money and fractions with two decimals; a float column whose sampled
// values are all whole numbers (counts and codes kept in number fields)
// without any.
QString numberMask(FieldType type, bool wholeNumbers)
{
    if (type == FieldType::Float && wholeNumbers)
        return QStringLiteral("0");
    return type == FieldType::Float || type == FieldType::Currency || type == FieldType::BCD
               ? QStringLiteral("#,##0.00")
               : QString();
}

} // namespace

namespace {

// A band frame of one line along the top or the bottom.
ReportFrame rule(bool top, int width)
{
    ReportFrame f;
    f.drawTop = top;
    f.drawBottom = !top;
    f.width = width;
    return f;
}

} // namespace

std::unique_ptr<Report> buildListReport(ReportData &data, const ListReportOptions &options)
{
    QVector<int> fields;
    if (options.columns.isEmpty()) {
        for (int i = 0; i < data.fieldCount(); ++i) {
            if (!isBinaryType(data.fieldType(i)))
                fields.append(i);
        }
    } else {
        for (const QString &name : options.columns) {
            const int i = data.fieldIndex(name);
            if (i < 0)
                throw Error(QStringLiteral("Unknown field %1").arg(name));
            fields.append(i);
        }
    }
    const int groupIndex = options.groupField.isEmpty() ? -1 : data.fieldIndex(options.groupField);
    if (!options.groupField.isEmpty() && groupIndex < 0)
        throw Error(QStringLiteral("Unknown field %1").arg(options.groupField));
    for (const QString &name : options.sumFields) {
        if (data.fieldIndex(name) < 0)
            throw Error(QStringLiteral("Unknown field %1").arg(name));
    }

    auto report = std::make_unique<Report>();
    Report &r = *report;
    r.title = options.title;
    r.setOrientation(options.landscape ? Report::Orientation::Landscape
                                       : Report::Orientation::Portrait);
    r.leftMargin = r.rightMargin = 15;
    r.topMargin = r.bottomMargin = 12;
    r.setDataSet(&data);

    // Column widths from the longest text among the header and the first
    // records, shared out over the usable width.
    const QFontMetricsF fm(reportFont(font(9), 96));
    constexpr double kMmPerPx = 25.4 / 96;
    // Columns stand two characters apart, so that a number ending one
    // column never runs into the text starting the next.
    const double gap = 2 * fm.averageCharWidth() * kMmPerPx;
    QVector<double> want(fields.size());
    for (qsizetype k = 0; k < fields.size(); ++k)
        want[k] = fm.horizontalAdvance(data.fieldName(fields[k])) * 1.15;
    QVector<bool> whole(data.fieldCount(), true);
    data.first();
    for (int row = 0; row < kSampleRows && !data.eof(); ++row, data.next()) {
        for (qsizetype k = 0; k < fields.size(); ++k)
            want[k] = std::max(want[k], fm.horizontalAdvance(data.fieldDisplayText(fields[k])));
        for (int i = 0; i < data.fieldCount(); ++i) {
            if (whole[i] && data.fieldType(i) == FieldType::Float) {
                const QVariant v = data.fieldValue(i);
                if (v.isValid() && std::fmod(v.toDouble(), 1.0) != 0.0)
                    whole[i] = false;
            }
        }
    }
    // Every column gets what it needs when the page is wide enough; when it
    // is not, only the widest columns give way, down to a common width, so
    // that numbers and short codes are never cut.
    const double usable = r.usableWidth();
    for (double &w : want)
        w = std::clamp(w * kMmPerPx + gap + 1.5, 8.0, usable);
    double total = 0;
    for (double w : want)
        total += w;
    QVector<double> width = want;
    if (total > usable) {
        QVector<double> sorted = want;
        std::sort(sorted.begin(), sorted.end());
        // The largest cap with sum(min(want, cap)) <= usable.
        double below = 0;
        double cap = usable / sorted.size();
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            const double c = (usable - below) / double(sorted.size() - i);
            if (sorted[i] >= c) {
                cap = c;
                break;
            }
            below += sorted[i];
        }
        for (double &w : width)
            w = std::min(w, cap);
    }
    const ColumnSlots places(0, width, gap, false);
    auto columnOf = [&](const QString &name) -> qsizetype {
        const int i = data.fieldIndex(name);
        return fields.indexOf(i);
    };

    BandBuilder build(r);
    ReportBand *title = build.band(BandType::Title, 12);
    auto *caption = build.control<ReportLabel>(title, 0, 0, usable * 0.7, 10);
    caption->setCaption(options.title);
    caption->setFont(font(16, true));
    auto *date = build.control<ReportSysData>(title, usable * 0.7, 2, usable * 0.3, 5);
    date->setData(SysDataKind::DateTime);
    date->setFont(font(8));
    date->setAlignment(Qt::AlignRight);

    ReportBand *header = build.band(BandType::ColumnHeader, kRowHeight + 1.5);
    header->setFrame(rule(false, 3));
    for (int k = 0; k < places.count(); ++k) {
        auto *h = build.control<ReportLabel>(header, places.slotLeft(k), 0.5, places.cellEnd(k),
                                             kRowHeight);
        h->setCaption(data.fieldName(fields[k]));
        h->setFont(font(9, true));
        h->setAlignment(rightAligned(data.fieldType(fields[k])) ? Qt::AlignRight : Qt::AlignLeft);
    }

    ReportBand *groupHeader = nullptr;
    ReportBand *groupFooter = nullptr;
    const bool sums = !options.sumFields.isEmpty();
    if (groupIndex >= 0) {
        groupHeader = build.groupHeader(quoted(options.groupField), kRowHeight + 2, false);
        groupHeader->setColor(0xEEEEEE);
        auto *g = build.control<ReportExpr>(groupHeader, 1, 1, usable - 2, kRowHeight);
        g->setExpression(QStringLiteral("'%1: ' + STR(%2)")
                             .arg(data.fieldName(groupIndex), quoted(options.groupField)));
        g->setFont(font(9, true));
    }
    // A group's footer and the summary hold sums; without any there is no
    // total to show.
    if (groupIndex >= 0 && sums) {
        groupFooter = build.band(BandType::GroupFooter, kRowHeight + 4);
        groupFooter->setFrame(rule(true, 1));
        auto *label = build.control<ReportExpr>(groupFooter, 0, 1, usable / 2, kRowHeight);
        label->setExpression(QStringLiteral("'Total ' + STR(%1)").arg(quoted(options.groupField)));
        label->setFont(font(9, true));
    }

    ReportBand *detail = build.band(BandType::Detail, kRowHeight);
    for (int k = 0; k < places.count(); ++k) {
        auto *t = build.control<ReportDBText>(detail, places.slotLeft(k), 0, places.cellEnd(k),
                                              kRowHeight);
        t->setDataField(data.fieldName(fields[k]));
        t->setFont(font(9));
        const FieldType type = data.fieldType(fields[k]);
        t->setAlignment(rightAligned(type) ? Qt::AlignRight : Qt::AlignLeft);
        t->setMask(numberMask(type, whole[fields[k]]));
        // The lines of a memo are joined, to wrap like any other text.
        if (isMemoType(type)) {
            t->onPrint = [](ReportLabel &, QString &text) {
                text.replace(QLatin1String("\r\n"), QLatin1String(" "));
                text.replace(u'\n', u' ').replace(u'\r', u' ');
            };
        }
        // A text longer than its column (narrowed to fit the page, or
        // longer than the records measured) wraps onto more lines.
        if (!rightAligned(type)) {
            t->setWordWrap(true);
            t->setAutoStretch(true);
        }
    }
    // A group's heading never stands alone at the foot of a page, and its
    // last record goes with its sums.
    if (groupHeader)
        groupHeader->setLinkBand(detail);
    BandBuilder::closeGroup(groupHeader, detail, groupFooter);

    ReportBand *summary = nullptr;
    if (sums) {
        summary = build.band(BandType::Summary, kRowHeight + 5);
        summary->setFrame(rule(true, 4));
        auto *grand = build.control<ReportLabel>(summary, 0, 2, usable / 2, kRowHeight);
        grand->setCaption(QStringLiteral("Grand total"));
        grand->setFont(font(9, true));
    }

    // The sums sit under their columns; a sum of a field that is not shown
    // goes to the right edge.
    double spare = usable;
    for (const QString &name : options.sumFields) {
        const int field = data.fieldIndex(name);
        qsizetype k = columnOf(name);
        double l, w;
        if (k >= 0) {
            l = places.slotLeft(int(k));
            w = places.cellEnd(int(k));
        } else {
            w = 30;
            spare -= w;
            l = spare;
        }
        const QString sum = BandBuilder::aggregateExpression(BandBuilder::Aggregate::Sum,
                                                             quoted(data.fieldName(field)));
        const QString mask = numberMask(data.fieldType(field), whole[field]);
        for (ReportBand *band : {groupFooter, summary}) {
            if (!band)
                continue;
            auto *e = build.control<ReportExpr>(band, l, band == summary ? 2 : 1, w, kRowHeight);
            e->setExpression(sum);
            e->setMask(mask);
            e->setResetAfterPrint(band == groupFooter);
            e->setFont(font(9, true));
            e->setAlignment(Qt::AlignRight);
        }
    }

    ReportBand *footer = build.pageFooter(7);
    auto *pages = build.control<ReportExpr>(footer, 0, 2, usable / 3, kRowHeight);
    pages->setExpression(QStringLiteral("'Page ' + STR(PAGENUMBER) + ' of ' + STR(PAGECOUNT)"));
    pages->setFont(font(8));
    pages->setAlignment(Qt::AlignRight);
    pages->setAlignToBand(true);
    return report;
}

int writeListReportPdf(ReportData &data, const ListReportOptions &options, const QString &pdfFile)
{
    auto report = buildListReport(data, options);
    ReportRunner runner(report.get());
    const int pages = runner.prepare();
    writePdf(*runner.pageStore(), pdfFile);
    return pages;
}

} // namespace dorvane
