/*
 * Lays out rich or plain text in a QTextDocument measured at kDpi, then scales it to the target
 * resolution to measure, draw and export it. The document is cached by its text and width, so
 * repeated calls for one print lay it out once. The data-aware variant resolves its field once per
 * run in prepare. It reads the field's text in beginPrint, so content() stays fixed while the
 * print is measured and drawn.
 */
#include "reportengine/reportrichtext.h"

#include "common/codepage.h"
#include "common/rtf.h"
#include "reportengine/printcontext.h"
#include "reportengine/reportdata.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace dorvane {

using reportunits::kDpi;

ReportRichText::ReportRichText(Report *owner)
    : ReportPrintable(owner), m_layoutDevice(1, 1, QImage::Format_ARGB32_Premultiplied)
{
    // Converts dots per inch to dots per metre; 300 dpi gives 11811.
    const int dotsPerMeter = int(std::lround(kDpi / 0.0254));
    m_layoutDevice.setDotsPerMeterX(dotsPerMeter);
    m_layoutDevice.setDotsPerMeterY(dotsPerMeter);
    setTransparent(true);
}

ReportRichText::~ReportRichText() = default;

QString ReportRichText::content() const
{
    return m_lines.join(QLatin1String("\r\n"));
}

QTextDocument &ReportRichText::document(int width)
{
    const QString text = content();
    // The document is rebuilt only when the text changed. A width of -1 forces the re-wrap below.
    if (!m_doc || text != m_laidOut) {
        m_doc = std::make_unique<QTextDocument>();
        m_doc->documentLayout()->setPaintDevice(&m_layoutDevice);
        m_doc->setDocumentMargin(0);
        m_doc->setDefaultFont(reportFont(font(), kDpi));
        // RTF is 7-bit text; its other characters are escapes.
        if (text.trimmed().startsWith(QLatin1String("{\\rtf"))) {
            readRtf(toSystemCp(text), *m_doc, kDpi);
        } else {
            // Plain text takes the control's horizontal alignment and font colour across the whole
            // document.
            m_doc->setPlainText(text);
            QTextCursor c(m_doc.get());
            c.select(QTextCursor::Document);
            QTextBlockFormat bf;
            bf.setAlignment(alignment() & Qt::AlignHorizontal_Mask);
            c.mergeBlockFormat(bf);
            QTextCharFormat cf;
            cf.setForeground(toQColor(font().color));
            c.mergeCharFormat(cf);
        }
        m_laidOut = text;
        m_laidOutWidth = -1;
    }
    // A new width only re-wraps the text; it does not rebuild the document.
    if (width != m_laidOutWidth) {
        m_doc->setTextWidth(width);
        m_laidOutWidth = width;
    }
    return *m_doc;
}

int ReportRichText::textHeight(int width, double dpi)
{
    // Converts the target width into layout pixels and the height back again, rounding up so it
    // never comes out short. At 96 dpi with a kDpi of 300, a width of 192 becomes 600; a layout
    // height of 150 becomes 48.
    const int w = int(std::lround(width * kDpi / dpi));
    return int(std::ceil(document(std::max(1, w)).size().height() * dpi / kDpi));
}

void ReportRichText::drawRichText(QPainter &p, const QRect &area, double dpi, const QPoint &offset)
{
    const double scale = dpi / kDpi;
    // The offset takes space from the width; the width is at least 1.
    const int width = std::max(1, int(std::lround((area.width() - offset.x()) / scale)));
    QTextDocument &doc = document(width);
    // The clip, translation and scale apply only inside save and restore, so the caller's painter
    // state is left as it was.
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    p.translate(area.topLeft() + offset);
    p.scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, toQColor(font().color));
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
}

int ReportRichText::stretchedHeight(PrintContext &context, const QRect &area)
{
    if (!autoStretch())
        return area.height();
    // Auto stretch only grows the control; it never prints shorter than designed.
    return std::max(area.height(), textHeight(area.width(), context.options.dpi));
}

void ReportRichText::print(PrintContext &context, const QRect &area)
{
    paint(*context.painter, area, context.options);
    // The export records the document's plain text, so RTF arrives without its markup.
    const QString text = document(std::max(1, area.width())).toPlainText();
    context.addTextRun(area, text, alignment(), reportFont(font(), context.options.dpi));
}

void ReportRichText::paint(QPainter &painter, const QRect &area, const PaintOptions &options)
{
    if (!transparent())
        painter.fillRect(area, toQColor(color()));
    drawRichText(painter, area, options.dpi);
}

ReportDBRichText::ReportDBRichText(Report *owner) : ReportRichText(owner) {}

void ReportDBRichText::prepare(PrintContext &context)
{
    ReportRichText::prepare(context);
    const ReportData *d = effectiveData(dataSet());
    // The index is looked up once per run; it is -1 without a data set or field name.
    m_fieldIndex = d && !dataField().isEmpty() ? d->fieldIndex(dataField()) : -1;
}

void ReportDBRichText::beginPrint(PrintContext &context)
{
    // Cleared first, so a missing field prints empty rather than the previous record's text.
    m_value.clear();
    const ReportData *d = effectiveData(dataSet());
    if (!d || m_fieldIndex < 0)
        return;
    const QVariant v = context.fieldValue(d, m_fieldIndex);
    // Byte arrays are decoded from the system code page; other values use their string form.
    m_value =
        v.metaType().id() == QMetaType::QByteArray ? fromSystemCp(v.toByteArray()) : v.toString();
}

QString ReportDBRichText::content() const
{
    return m_value;
}

} // namespace dorvane
