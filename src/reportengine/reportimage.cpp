/*
 * Draws pictures for report printables. One helper places an image in an area, and ReportImage
 * paints its stored picture through it. ReportDBImage resolves its field index in prepare, loads
 * that field's image from the current record in beginPrint, and paints it in print.
 */
#include "reportengine/reportimage.h"

#include "reportengine/printcontext.h"
#include "reportengine/reportdata.h"

#include <QPainter>

namespace dorvane {

void drawPictureInArea(QPainter &p, const QImage &image, const QRect &area, bool stretch,
                       bool center, double dpi)
{
    if (image.isNull() || area.isEmpty())
        return;
    if (stretch) {
        p.drawImage(area, image);
        return;
    }
    // Natural size rescales the picture from 96 dpi to the target: 100 pixels wide at 300 dpi
    // gives 312.5, which roundHalfEven makes 312.
    const QSize natural(int(roundHalfEven(image.width() * dpi / 96.0)),
                        int(roundHalfEven(image.height() * dpi / 96.0)));
    QRect target(area.topLeft(), natural);
    if (center)
        target.moveCenter(area.center());
    p.save();
    // The clip keeps a large or centred picture from spilling past the area.
    p.setClipRect(area, Qt::IntersectClip);
    p.drawImage(target, image);
    p.restore();
}

ReportImage::ReportImage(Report *owner) : ReportPrintable(owner) {}

void ReportImage::paint(QPainter &painter, const QRect &area, const PaintOptions &options)
{
    drawPictureInArea(painter, currentImage(), area, stretch(), center(), options.dpi);
}

ReportDBImage::ReportDBImage(Report *owner) : ReportImage(owner) {}

void ReportDBImage::prepare(PrintContext &context)
{
    ReportImage::prepare(context);
    const ReportData *d = effectiveData(dataSet());
    m_fieldIndex = d && !dataField().isEmpty() ? d->fieldIndex(dataField()) : -1;
}

void ReportDBImage::beginPrint(PrintContext &context)
{
    // Cleared first, so with no data set or no resolved field nothing of the previous record is
    // shown.
    m_image = QImage();
    const ReportData *d = effectiveData(dataSet());
    if (!d || m_fieldIndex < 0)
        return;
    const QVariant v = context.fieldValue(d, m_fieldIndex);
    // A field already holding a QImage is taken as is; any other value is read as the bytes of a
    // picture file.
    if (v.metaType().id() == QMetaType::QImage)
        m_image = v.value<QImage>();
    else
        m_image = Picture::fromFileBytes(v.toByteArray()).image();
}

void ReportDBImage::print(PrintContext &context, const QRect &area)
{
    paint(*context.painter, area, context.options);
}

} // namespace dorvane
