/*
 * Builds the text dump of a report's layout: a header line, then each band followed by its
 * printables, then the printables that sit in no band. Small helpers format lengths, quoted text,
 * colours and enum names, so every word comes out the same way on every line. bandLine and
 * printableLines add optional words only when a setting calls for them, always in a fixed order.
 * printableLines returns several lines for a chart, one more per series.
 */
#include "report/reportdump.h"

#include "report/ovqrcheckbox.h"
#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportchart.h"
#include "reportengine/reportimage.h"
#include "reportengine/reportlabel.h"
#include "reportengine/reportrichtext.h"

#include <QStringList>

namespace dorvane {

namespace {

// Prints three decimals, then trims trailing zeros and a bare point: 12.5 gives "12.500" and then
// "12.5", and 3 gives "3". 100 keeps its zeros because it has no point. A tiny negative such as
// -0.0004 ends as "-0" and is shown as "0".
QString mm(double value)
{
    QString s = QString::number(value, 'f', 3);
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString quoted(const QString &text)
{
    QString q = text;
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again: a"b becomes "a\"b".
    q.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    // Line breaks become \n and \r, so a caption never splits a dump line.
    q.replace(u'\n', QLatin1String("\\n")).replace(u'\r', QLatin1String("\\r"));
    return u'"' + q + u'"';
}

QString colour(TColor c)
{
    const quint32 v = quint32(c);
    // Six hex digits unless the value needs more than 24 bits: 255 gives $0000FF and 0x1000000
    // gives $01000000.
    return u'$' + QString::number(v, 16).toUpper().rightJustified(v > 0xFFFFFF ? 8 : 6, u'0');
}

QString bandTypeName(BandType type)
{
    // Each enumerator has its name; a value outside the enumeration gives an empty word.
    switch (type) {
    case BandType::Title:
        return QStringLiteral("Title");
    case BandType::PageHeader:
        return QStringLiteral("PageHeader");
    case BandType::ColumnHeader:
        return QStringLiteral("ColumnHeader");
    case BandType::Detail:
        return QStringLiteral("Detail");
    case BandType::GroupHeader:
        return QStringLiteral("GroupHeader");
    case BandType::GroupFooter:
        return QStringLiteral("GroupFooter");
    case BandType::Child:
        return QStringLiteral("Child");
    case BandType::PageFooter:
        return QStringLiteral("PageFooter");
    case BandType::Summary:
        return QStringLiteral("Summary");
    }
    return QString();
}

QString sysDataName(SysDataKind kind)
{
    switch (kind) {
    case SysDataKind::Time:
        return QStringLiteral("Time");
    case SysDataKind::Date:
        return QStringLiteral("Date");
    case SysDataKind::DateTime:
        return QStringLiteral("DateTime");
    case SysDataKind::PageNumber:
        return QStringLiteral("PageNumber");
    case SysDataKind::ReportTitle:
        return QStringLiteral("ReportTitle");
    case SysDataKind::DetailCount:
        return QStringLiteral("DetailCount");
    case SysDataKind::DetailNo:
        return QStringLiteral("DetailNo");
    case SysDataKind::PageCount:
        return QStringLiteral("PageCount");
    }
    return QString();
}

QString seriesTypeName(SeriesType type)
{
    switch (type) {
    case SeriesType::Line:
        return QStringLiteral("Line");
    case SeriesType::Area:
        return QStringLiteral("Area");
    case SeriesType::Point:
        return QStringLiteral("Point");
    case SeriesType::Bar:
        return QStringLiteral("Bar");
    case SeriesType::HorizBar:
        return QStringLiteral("HorizBar");
    case SeriesType::Pie:
        return QStringLiteral("Pie");
    }
    return QString();
}

QString nameOf(const ReportComponent *c)
{
    // A null component gives an empty word, and a component with an empty name gives "(unnamed)".
    return c ? (c->name().isEmpty() ? QStringLiteral("(unnamed)") : c->name()) : QString();
}

void addTag(QStringList &words, const ReportComponent &c)
{
    // Only a valid tag is written, as its QVariant text.
    if (c.tag().isValid())
        words << QStringLiteral("tag") << c.tag().toString();
}

QString bandLine(const ReportBand &b)
{
    QStringList w{QStringLiteral("band"), nameOf(&b), bandTypeName(b.bandType()),
                  QStringLiteral("height"), mm(b.height())};
    if (b.childBand())
        w << QStringLiteral("child") << nameOf(b.childBand());
    if (b.linkBand())
        w << QStringLiteral("link") << nameOf(b.linkBand());
    if (b.footerBand())
        w << QStringLiteral("footer") << nameOf(b.footerBand());
    // The group expression is written only for group header bands, even when it is empty.
    if (b.bandType() == BandType::GroupHeader)
        w << QStringLiteral("expression") << quoted(b.expression());
    if (b.reprintOnNewPage())
        w << QStringLiteral("reprint");
    if (b.forceNewPage())
        w << QStringLiteral("new-page");
    if (b.forceNewColumn())
        w << QStringLiteral("new-column");
    // White is the one band colour that is left out; any other colour is written.
    if (b.color() != colors::clWhite)
        w << QStringLiteral("color") << colour(b.color());
    if (!b.enabled())
        w << QStringLiteral("disabled");
    addTag(w, b);
    QStringList hooks;
    // The hooks word lists the print handlers that are set, for example "hooks before,after" or
    // "hooks after"; when none is set, nothing is written.
    if (b.beforePrint)
        hooks << QStringLiteral("before");
    if (b.afterPrint)
        hooks << QStringLiteral("after");
    if (!hooks.isEmpty())
        w << QStringLiteral("hooks") << hooks.join(u',');
    return w.join(u' ');
}

QStringList printableLines(const ReportPrintable &p)
{
    // The first word carries two leading spaces, so control lines are indented under their band.
    QStringList w{QStringLiteral("  ") + p.className(),
                  nameOf(&p),
                  QStringLiteral("in"),
                  p.band() ? nameOf(p.band()) : QStringLiteral("(none)"),
                  QStringLiteral("at"),
                  mm(p.left()) + u',' + mm(p.top()),
                  QStringLiteral("size"),
                  mm(p.width()) + u'x' + mm(p.height())};
    // Font words are written for label controls only.
    const auto *label = qobject_cast<const ReportLabel *>(&p);
    if (label) {
        w << QStringLiteral("font") << quoted(p.font().name) << QString::number(p.font().size());
        if (p.font().bold)
            w << QStringLiteral("bold");
    }
    const auto *dbText = qobject_cast<const ReportDBText *>(&p);
    const auto *expr = qobject_cast<const ReportExpr *>(&p);
    const auto *sysData = qobject_cast<const ReportSysData *>(&p);
    // Data text, expressions and system data are checked for separately; only a label that is none
    // of them writes its caption.
    if (label && !dbText && !expr && !sysData)
        w << QStringLiteral("caption") << quoted(label->caption());
    if (sysData)
        w << QStringLiteral("data") << sysDataName(sysData->data()) << QStringLiteral("text")
          << quoted(sysData->text());
    QString field;
    // Only the first matching data-aware kind supplies the field, and an empty field writes
    // nothing.
    if (dbText)
        field = dbText->dataField();
    else if (const auto *image = qobject_cast<const ReportDBImage *>(&p))
        field = image->dataField();
    else if (const auto *rich = qobject_cast<const ReportDBRichText *>(&p))
        field = rich->dataField();
    else if (const auto *box = qobject_cast<const TOvQRDBCheckBox *>(&p))
        field = box->dataField();
    if (!field.isEmpty())
        w << QStringLiteral("field") << field;
    if (expr)
        w << QStringLiteral("expression") << quoted(expr->expression());
    // The mask comes from the data text or, failing that, from the expression.
    const QString mask = dbText ? dbText->mask() : expr ? expr->mask() : QString();
    if (!mask.isEmpty())
        w << QStringLiteral("mask") << quoted(mask);
    if (expr && expr->resetAfterPrint())
        w << QStringLiteral("reset");
    if (const auto *box = qobject_cast<const TOvQRDBCheckBox *>(&p))
        w << QStringLiteral("true") << quoted(box->trueValue()) << QStringLiteral("false")
          << quoted(box->falseValue());
    // Right is tested before centre; left alignment writes no word.
    if (p.alignment() & Qt::AlignRight)
        w << QStringLiteral("align right");
    else if (p.alignment() & Qt::AlignHCenter)
        w << QStringLiteral("align center");
    if (p.alignToBand())
        w << QStringLiteral("to-band");
    if (p.autoSize())
        w << QStringLiteral("auto-size");
    if (p.autoStretch())
        w << QStringLiteral("stretch");
    if (!p.transparent())
        w << QStringLiteral("color") << colour(p.color());
    if (!p.enabled())
        w << QStringLiteral("disabled");
    addTag(w, p);
    if (label && label->onPrint)
        w << QStringLiteral("hooks print");

    QStringList lines{w.join(u' ')};
    // A chart adds one line per series, indented four spaces, with the series tag as its field.
    if (const auto *chart = qobject_cast<const ReportChart *>(&p)) {
        for (const auto &s : chart->chart.series()) {
            QStringList sw{QStringLiteral("    series"), seriesTypeName(s->type),
                           QStringLiteral("field"), s->tag.toString()};
            if (!s->title.isEmpty())
                sw << QStringLiteral("title") << quoted(s->title);
            lines << sw.join(u' ');
        }
    }
    return lines;
}

} // namespace

QString dumpReport(const Report &r)
{
    const QSizeF paper = r.paperSize();
    QStringList lines;
    lines << QStringList{QStringLiteral("report"),
                         r.objectName().isEmpty() ? QStringLiteral("(unnamed)") : r.objectName(),
                         QStringLiteral("title"),
                         quoted(r.title),
                         QStringLiteral("page"),
                         mm(paper.width()) + u'x' + mm(paper.height()),
                         r.orientation() == Report::Orientation::Landscape
                             ? QStringLiteral("landscape")
                             : QStringLiteral("portrait"),
                         QStringLiteral("margins"),
                         mm(r.leftMargin) + u',' + mm(r.topMargin) + u',' + mm(r.rightMargin) +
                             u',' + mm(r.bottomMargin),
                         QStringLiteral("columns"),
                         QString::number(r.columns),
                         QStringLiteral("gap"),
                         mm(r.columnSpace)}
                 .join(u' ');
    for (const ReportBand *b : r.bands()) {
        lines << bandLine(*b);
        for (const ReportPrintable *p : b->printables())
            lines << printableLines(*p);
    }
    // The "unplaced" header goes in once, before the first control that is in no band. Components
    // that are not printables, such as bands, are skipped.
    bool header = false;
    for (const ReportComponent *c : r.components()) {
        const auto *p = qobject_cast<const ReportPrintable *>(c);
        if (!p || p->band())
            continue;
        if (!header)
            lines << QStringLiteral("unplaced");
        header = true;
        lines << printableLines(*p);
    }
    // Lines are joined by newlines and the dump ends with one, so an empty report still gives its
    // header line and a newline.
    return lines.join(u'\n') + u'\n';
}

} // namespace dorvane
