/*
 * Prints text controls: captions, field display text (optionally masked), report expression
 * results, and system values such as page numbers and dates after a fixed text. Each print runs
 * beginPrint first, which stores the text from the virtual printText and passes it to onPrint.
 * printArea, stretchedHeight and print then size and draw that stored text, so they depend on
 * beginPrint having run. Design-time paint shows designText instead.
 */
#include "reportengine/reportlabel.h"

#include "common/errors.h"
#include "reportengine/printcontext.h"
#include "reportengine/report.h"
#include "reportengine/reportdata.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace dorvane {

ReportLabel::ReportLabel(Report *owner) : ReportPrintable(owner)
{
    setTransparent(true);
    setWordWrap(false);
}

QString ReportLabel::printText(PrintContext &context)
{
    Q_UNUSED(context)
    return caption();
}

void ReportLabel::beginPrint(PrintContext &context)
{
    m_text = printText(context);
    if (onPrint)
        onPrint(*this, m_text);
}

QSize ReportLabel::textSize(const QString &text, int wrapWidth, double dpi) const
{
    const QFontMetricsF fm(reportFont(font(), dpi));
    // Without word wrap, or with no positive width to wrap to, the text is measured as one line in
    // a huge box; the height never drops below one font line, so empty text still measures a line
    // high.
    if (!wordWrap() || wrapWidth <= 0) {
        const QRectF r = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::TextSingleLine, text);
        return QSize(int(std::ceil(r.width())), int(std::ceil(std::max(r.height(), fm.height()))));
    }
    const QRectF r = fm.boundingRect(QRectF(0, 0, wrapWidth, 1e6), Qt::TextWordWrap, text);
    return QSize(int(std::ceil(r.width())), int(std::ceil(std::max(r.height(), fm.height()))));
}

int ReportLabel::stretchedHeight(PrintContext &context, const QRect &area)
{
    if (!autoStretch() || !wordWrap())
        return area.height();
    // Two pixels cover the one-pixel inset drawText leaves on each side: text wraps within width -
    // 2 and the height gets 2 back. A label never shrinks below its designed height.
    return std::max(area.height(),
                    textSize(m_text, area.width() - 2, context.options.dpi).height() + 2);
}

QRect ReportLabel::printArea(PrintContext &context, const QRect &area, int bandWidth)
{
    QRect r = area;
    if (autoSize() && !wordWrap()) {
        // Auto-size resizes only single-line labels and keeps the aligned edge fixed. A
        // right-aligned text 50 wide on an area ending at x 199 gives w = 52, so the label starts
        // at x 148.
        const int w = textSize(m_text, 0, context.options.dpi).width() + 2;
        if (alignment() & Qt::AlignRight)
            r.setLeft(r.right() + 1 - w);
        else if (alignment() & Qt::AlignHCenter)
            r = QRect(r.center().x() - w / 2, r.top(), w, r.height());
        else
            r.setWidth(w);
    }
    return ReportPrintable::printArea(context, r, bandWidth);
}

void ReportLabel::print(PrintContext &context, const QRect &area)
{
    drawText(*context.painter, area, m_text, context.options);
    context.addTextRun(area, m_text, alignment(), reportFont(font(), context.options.dpi));
}

void ReportLabel::paint(QPainter &painter, const QRect &area, const PaintOptions &options)
{
    drawText(painter, area, designText(), options);
}

void ReportLabel::drawText(QPainter &p, const QRect &area, const QString &text,
                           const PaintOptions &options)
{
    // Font and pen are set by every control that draws text, so they are not
    // saved and restored here: a page holds thousands of these.  Text that
    // does not fit is clipped to the rectangle by drawText itself.
    if (!transparent())
        p.fillRect(area, toQColor(color()));
    p.setFont(reportFont(font(), options.dpi));
    p.setPen(toQColor(font().color));
    // Only the horizontal alignment is used; text always starts at the top of the area, one pixel
    // in.
    int flags = int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    p.drawText(area.adjusted(1, 1, -1, -1), flags, text);
}

ReportDBText::ReportDBText(Report *owner) : ReportLabel(owner) {}

void ReportDBText::prepare(PrintContext &context)
{
    ReportLabel::prepare(context);
    const ReportData *d = effectiveData(dataSet());
    // -1 without a data set or field name, in which case printText falls back to the caption.
    m_fieldIndex = d && !dataField().isEmpty() ? d->fieldIndex(dataField()) : -1;
}

QString ReportDBText::printText(PrintContext &context)
{
    const ReportData *d = effectiveData(dataSet());
    if (!d || m_fieldIndex < 0)
        return caption();
    const QString display = context.fieldDisplayText(d, m_fieldIndex);
    // With a mask, maskedFieldText works from the field's type and raw value, with the display
    // text passed along.
    if (mask().isEmpty())
        return display;
    return maskedFieldText(d->fieldType(m_fieldIndex), context.fieldValue(d, m_fieldIndex), display,
                           mask(), context.formatSettings);
}

ReportExpr::ReportExpr(Report *owner) : ReportLabel(owner) {}

void ReportExpr::prepare(PrintContext &context)
{
    ReportLabel::prepare(context);
    // setText and bind raise ReportExpressionError for bad syntax or unknown fields, so a faulty
    // expression fails in prepare rather than while printing.
    m_expr.setText(expression());
    // Expressions read the report's rows, its one data set.
    m_expr.bind(effectiveData(nullptr), ReportExpression::FieldQualifiers::Any);
}

void ReportExpr::recordAdvanced(PrintContext &context)
{
    const ReportData *reportData = effectiveData(nullptr);
    // A record enters the aggregates only when master() is unset or is the report's own data.
    if (!master() || master() == reportData)
        m_expr.accumulate(context);
}

void ReportExpr::endPrint(PrintContext &context)
{
    if (resetAfterPrint() && !context.reprint)
        m_expr.reset();
}

bool ReportExpr::usesPageCount() const
{
    // Parsed into a separate expression, so m_expr is left untouched; text that does not parse
    // counts as not using the page count.
    ReportExpression probe;
    try {
        probe.setText(expression());
    } catch (const Error &) {
        return false;
    }
    return probe.usesPageCount();
}

bool ReportExpr::usesPageNumber() const
{
    // A plain text search, so PAGENUMBER anywhere in the text counts, even inside a quoted string.
    return usesPageCount() ||
           expression().contains(QLatin1String("PAGENUMBER"), Qt::CaseInsensitive);
}

QString ReportExpr::printText(PrintContext &context)
{
    return expressionResultText(m_expr.evaluate(context), mask(), context.formatSettings);
}

QString sysDataPlaceholder(SysDataKind kind)
{
    switch (kind) {
    case SysDataKind::Time:
        return QStringLiteral("(Time)");
    case SysDataKind::Date:
        return QStringLiteral("(Date)");
    case SysDataKind::DateTime:
        return QStringLiteral("(Date/Time)");
    case SysDataKind::PageNumber:
        return QStringLiteral("(Page#)");
    case SysDataKind::ReportTitle:
        return QStringLiteral("(Report title)");
    case SysDataKind::DetailCount:
        return QStringLiteral("(Detail count)");
    case SysDataKind::DetailNo:
        return QStringLiteral("(Detail no)");
    case SysDataKind::PageCount:
        return QStringLiteral("(Page count)");
    }
    return QString();
}

ReportSysData::ReportSysData(Report *owner) : ReportLabel(owner) {}

QString ReportSysData::sysDataValue(PrintContext &context) const
{
    const FormatSettings &fs = context.formatSettings;
    // Dates and times come from the context's clock and are formatted with the report's format
    // settings.
    const QDateTime now = context.now();
    switch (m_data) {
    case SysDataKind::Time:
        return formatDateTime(QStringLiteral("t"), now, fs);
    case SysDataKind::Date:
        return formatDateTime(QStringLiteral("ddddd"), now, fs);
    case SysDataKind::DateTime:
        return formatDateTime(QStringLiteral("ddddd t"), now, fs);
    case SysDataKind::PageNumber:
        return QString::number(context.pageNumber());
    case SysDataKind::ReportTitle:
        return context.report() ? context.report()->title : QString();
    case SysDataKind::DetailCount:
        return QString::number(context.recordCount());
    case SysDataKind::DetailNo:
        return QString::number(context.detailNumber());
    case SysDataKind::PageCount:
        return QString::number(context.pageCount());
    }
    return QString();
}

QString ReportSysData::printText(PrintContext &context)
{
    // The label's own text is a prefix: text "Page " with PageNumber on page 3 prints "Page 3".
    return text() + sysDataValue(context);
}

} // namespace dorvane
