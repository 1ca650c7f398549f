// A 10,000-row table in three group levels printed to PDF by the report
// engine, against the same texts and lines drawn straight onto QPdfWriter
// in the same run.  Prints the times and their ratio (target: at most 3).
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/report.h"
#include "reportengine/reportdata.h"
#include "reportengine/reportlabel.h"
#include "reportengine/reportrunner.h"
#include "reportengine/reportunits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using namespace dorvane;

namespace {

// With the group values below, 4 regions of 2,500 rows, 20 cities of 500 and 100 stores of 100.
constexpr int kRows = 10000;
// Height of every band row and of every line drawn by hand.
constexpr double kRow = 4.5;     // mm
constexpr double kMargin = 12.0; // mm
// Outermost level first; the index of each level is also its column in fill, which drawDirect
// reads by position.
const char *const kLevels[] = {"REGION", "CITY", "STORE"};

void fill(MemoryReportData &data)
{
    data.addColumn(QStringLiteral("REGION"), FieldType::String);
    data.addColumn(QStringLiteral("CITY"), FieldType::String);
    data.addColumn(QStringLiteral("STORE"), FieldType::String);
    data.addColumn(QStringLiteral("ITEM"), FieldType::String);
    data.addColumn(QStringLiteral("QTY"), FieldType::Integer);
    data.addColumn(QStringLiteral("PRICE"), FieldType::Float);
    for (int i = 0; i < kRows; ++i) {
        // Values rise with i, so each group's rows are adjacent: i = 2500 gives Region 1, City 5,
        // Store 25.
        data.addRow({QStringLiteral("Region %1").arg(i / 2500),
                     QStringLiteral("City %1").arg(i / 500),
                     QStringLiteral("Store %1").arg(i / 100),
                     QStringLiteral("Item number %1").arg(i), i % 17 + 1, (i % 101) * 0.25});
    }
}

// Both the engine and drawDirect take their fonts from this spec, so text costs the same on each
// side.
FontSpec font(bool bold = false)
{
    FontSpec f;
    f.name = QStringLiteral("Arial");
    f.setSize(8);
    f.bold = bold;
    f.color = colors::clBlack;
    return f;
}

// Column positions in millimetres: item, quantity, price.
const double kCol[] = {10, 90, 120};
// Widths pair with kCol: item 10 to 85 mm, quantity 90 to 115, price 120 to 150.
const double kColWidth[] = {75, 25, 30};

std::unique_ptr<Report> buildReport(MemoryReportData &data)
{
    auto r = std::make_unique<Report>();
    // All four margins are 12 mm; drawDirect places its text by the same kMargin.
    r->leftMargin = r->rightMargin = r->topMargin = r->bottomMargin = kMargin;
    r->setDataSet(&data);
    // One expression per call; reset marks a group footer's sum, which must start from zero for
    // the next group.
    auto text = [&](ReportBand *band, const QString &expr, double left, double width, bool bold,
                    bool right, bool reset = false) {
        auto *e = r->createPrintable<ReportExpr>(band);
        e->setExpression(expr);
        e->setFont(font(bold));
        e->setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
        e->setResetAfterPrint(reset);
        // The mask follows the expression text, so both PRICE and SUM(PRICE) print as "#,##0.00".
        e->setMask(expr.contains(QLatin1String("PRICE")) ? QStringLiteral("#,##0.00") : QString());
        // Top 0.5 mm and height kRow - 0.5 keep the text inside a band of kRow.
        e->setBounds(left, 0.5, width, kRow - 0.5);
    };
    ReportBand *title = r->createBand(BandType::Title);
    title->setHeight(10);
    // The 10 mm title band matches the 10 mm drawDirect moves down after its title.
    text(title, QStringLiteral("'Sales by region, city and store'"), 0, 150, true, false);
    QVector<ReportBand *> footers;
    // Headers and footers are indented 3 mm per level: 0, 3 and 6 mm.
    for (int level = 0; level < 3; ++level) {
        const QString field = QString::fromLatin1(kLevels[level]);
        ReportBand *g = r->createBand(BandType::GroupHeader);
        g->setExpression(field);
        g->setHeight(kRow);
        g->setReprintOnNewPage(true);
        text(g, field, level * 3.0, 80, true, false);
        ReportBand *f = r->createBand(BandType::GroupFooter);
        f->setHeight(kRow);
        // A top frame line on each footer, drawn in drawDirect as a one-pixel bar.
        ReportFrame line;
        line.drawTop = true;
        f->setFrame(line);
        g->setFooterBand(f);
        text(f, QStringLiteral("'Total ' + ") + field, level * 3.0, 80, true, false);
        // The footer sums are reset after printing; the summary's sums below are not, so they
        // cover all rows.
        text(f, QStringLiteral("SUM(QTY)"), kCol[1], kColWidth[1], true, true, true);
        text(f, QStringLiteral("SUM(PRICE)"), kCol[2], kColWidth[2], true, true, true);
        footers << f;
    }
    ReportBand *detail = r->createBand(BandType::Detail);
    detail->setHeight(kRow);
    const char *fields[] = {"ITEM", "QTY", "PRICE"};
    for (int c = 0; c < 3; ++c) {
        auto *t = r->createPrintable<ReportDBText>(detail);
        t->setDataField(QString::fromLatin1(fields[c]));
        t->setFont(font());
        t->setAlignment(c == 0 ? Qt::AlignLeft : Qt::AlignRight);
        t->setMask(c == 2 ? QStringLiteral("#,##0.00") : QString());
        t->setBounds(kCol[c], 0, kColWidth[c], kRow);
    }
    // The 6 mm page footer is the 6 mm drawDirect keeps free above its bottom margin.
    ReportBand *pf = r->createBand(BandType::PageFooter);
    pf->setHeight(6);
    text(pf, QStringLiteral("'Page ' + STR(PAGENUMBER)"), 150, 30, false, true);
    ReportBand *summary = r->createBand(BandType::Summary);
    summary->setHeight(kRow);
    text(summary, QStringLiteral("'Grand total'"), 0, 80, true, false);
    text(summary, QStringLiteral("SUM(QTY)"), kCol[1], kColWidth[1], true, true);
    text(summary, QStringLiteral("SUM(PRICE)"), kCol[2], kColWidth[2], true, true);
    return r;
}

// The same page made by hand: texts and the footer lines, page breaks at
// the same height, running sums kept in plain variables.
void drawDirect(MemoryReportData &data, const QString &file)
{
    using reportunits::mmToPx;
    QPdfWriter writer(file);
    // At kDpi the pixels from mmToPx are the writer's own units.
    writer.setResolution(int(reportunits::kDpi));
    writer.setPageSize(QPageSize(QPageSize::A4));
    // No writer margins, so every position is measured from the page corner and the margins are
    // added by hand.
    writer.setPageMargins(QMarginsF());
    QPainter p(&writer);
    // Both fonts are made once, not in each cell.
    const QFont plain = reportFont(font(), reportunits::kDpi);
    const QFont bold = reportFont(font(true), reportunits::kDpi);
    const int left = mmToPx(kMargin);
    const int row = mmToPx(kRow);
    // A4 is 297 mm high: 297 - 12 - 6 = 279 mm, the last height a row may reach.
    const int bottom = mmToPx(297 - kMargin - 6);
    int y = mmToPx(kMargin);
    int page = 1;
    // Draws at the current y, one pixel lower, in a box one row high.
    auto cell = [&](double mmLeft, double mmWidth, const QString &text, bool isBold, bool right) {
        p.setFont(isBold ? bold : plain);
        p.drawText(QRect(left + mmToPx(mmLeft), y + 1, mmToPx(mmWidth), row),
                   (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, text);
    };
    // Prints the number at the foot of the finished page, then starts the next one at the top
    // margin.
    auto newPage = [&] {
        y = bottom;
        cell(150, 30, QStringLiteral("Page %1").arg(page), false, true);
        writer.newPage();
        ++page;
        y = mmToPx(kMargin);
    };
    // Breaks the page when one more row would pass the bottom.
    auto need = [&] {
        if (y + row > bottom)
            newPage();
    };
    const FormatSettings fs = FormatSettings::standard();
    cell(0, 150, QStringLiteral("Sales by region, city and store"), true, false);
    y += mmToPx(10);
    // The open group value of each level, named in its footer.
    QString current[3];
    // Running sums per level, zeroed by each footer; the totals run over all rows.
    qint64 qty[3] = {0, 0, 0}, totalQty = 0;
    double price[3] = {0, 0, 0}, totalPrice = 0;
    // 186 mm is the A4 width of 210 mm less two 12 mm margins.
    auto footer = [&](int level) {
        need();
        p.fillRect(QRect(left, y, mmToPx(186), 1), Qt::black);
        cell(level * 3.0, 80, QStringLiteral("Total ") + current[level], true, false);
        cell(kCol[1], kColWidth[1], QString::number(qty[level]), true, true);
        cell(kCol[2], kColWidth[2], formatFloat(QStringLiteral("#,##0.00"), price[level], fs), true,
             true);
        qty[level] = 0;
        price[level] = 0;
        y += row;
    };
    const auto &rows = data.rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto &r = rows.at(i);
        // level is the outermost group whose value changes, 3 if none; row 0 opens all three. At i
        // = 500 the city changes, so level is 1: the store and city footers close and city and
        // store headers open.
        int level = 3;
        for (int l = 0; l < 3; ++l) {
            if (i == 0 || r.at(l).toString() != current[l]) {
                level = l;
                break;
            }
        }
        // Inner groups close before outer ones.
        if (i > 0)
            for (int l = 2; l >= level; --l)
                footer(l);
        for (int l = level; l < 3; ++l) {
            current[l] = r.at(l).toString();
            need();
            cell(l * 3.0, 80, current[l], true, false);
            y += row;
        }
        need();
        cell(kCol[0], kColWidth[0], r.at(3).toString(), false, false);
        cell(kCol[1], kColWidth[1], QString::number(r.at(4).toInt()), false, true);
        cell(kCol[2], kColWidth[2], formatFloat(QStringLiteral("#,##0.00"), r.at(5).toDouble(), fs),
             false, true);
        y += row;
        // Each row adds to the sums of all three open levels.
        for (int l = 0; l < 3; ++l) {
            qty[l] += r.at(4).toInt();
            price[l] += r.at(5).toDouble();
        }
        totalQty += r.at(4).toInt();
        totalPrice += r.at(5).toDouble();
    }
    // After the last row every group is still open and closes, innermost first.
    for (int l = 2; l >= 0; --l)
        footer(l);
    need();
    cell(0, 80, QStringLiteral("Grand total"), true, false);
    cell(kCol[1], kColWidth[1], QString::number(totalQty), true, true);
    cell(kCol[2], kColWidth[2], formatFloat(QStringLiteral("#,##0.00"), totalPrice, fs), true,
         true);
    // The last page gets its number without starting another.
    y = bottom;
    cell(150, 30, QStringLiteral("Page %1").arg(page), false, true);
    // The PDF is finished here, so its writing falls within the timed call.
    p.end();
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen, unless a platform is already set, so the run needs no display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    MemoryReportData data;
    fill(data);
    QTemporaryDir dir;

    // Warm up fonts and the PDF writer once so neither side pays for it.
    drawDirect(data, dir.filePath(QStringLiteral("warm.pdf")));

    QElapsedTimer t;
    t.start();
    // Timed after the warm-up call, so font and writer setup are not counted.
    drawDirect(data, dir.filePath(QStringLiteral("direct.pdf")));
    const qint64 direct = t.elapsed();

    // The engine's time includes building the report as well as laying it out.
    t.restart();
    auto report = buildReport(data);
    ReportRunner run(report.get());
    const int pages = run.prepare();
    const qint64 layout = t.elapsed();
    // engine is read from the same timer, so the PDF alone takes engine - layout.
    writePdf(*run.pageStore(), dir.filePath(QStringLiteral("engine.pdf")));
    const qint64 engine = t.elapsed();

    std::printf("bench_report: %d rows, 3 group levels, %d pages\n", kRows, pages);
    // File sizes in whole KB, rounded down.
    std::printf("  direct QPdfWriter:   %6lld ms, %lld KB\n", static_cast<long long>(direct),
                static_cast<long long>(
                    QFileInfo(dir.filePath(QStringLiteral("direct.pdf"))).size() / 1024));
    std::printf("  report engine:       %6lld ms (layout %lld ms, PDF %lld ms), %lld KB\n",
                static_cast<long long>(engine), static_cast<long long>(layout),
                static_cast<long long>(engine - layout),
                static_cast<long long>(
                    QFileInfo(dir.filePath(QStringLiteral("engine.pdf"))).size() / 1024));
    // A direct run under one millisecond prints ratio 0 instead of dividing by zero.
    const double ratio = direct > 0 ? double(engine) / double(direct) : 0.0;
    std::printf("  ratio engine/direct: %.2f (target <= 3.00)\n", ratio);
    return 0;
}
