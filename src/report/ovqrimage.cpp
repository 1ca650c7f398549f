/*
 * Draws the image controls with the program's look. Both image controls hand their current picture
 * and settings to paintOvImage; the static one also sizes itself to its picture when auto size is
 * on.
 */
#include "report/ovqrimage.h"

#include "report/ovqrshape.h"
#include "reportengine/reportunits.h"

#include <QPainter>

namespace dorvane {

void paintOvImage(QPainter &p, const QRect &area, const QImage &image, const OvLook &look,
                  TColor color, bool transparent, bool stretch, bool center,
                  const PaintOptions &options)
{
    QRect a = ovDrawingArea(area, look.frame(), options);
    // On paper the area grows by the right and bottom frame widths, so once inner removes them the
    // picture gets the full drawing area; on screen it loses those strips.
    if (options.printing)
        a.adjust(0, 0, look.frame().rightWidth(), look.frame().bottomWidth());
    look.paintBackground(p, a, color, transparent);
    const QRect inner = a.adjusted(0, 0, -look.frame().rightWidth(), -look.frame().bottomWidth());
    QImage picture = image;
    if (transparent && !picture.isNull() && !picture.hasAlphaChannel()) {
        // The bottom-left pixel is the key colour. Alpha is forced opaque on both sides of the
        // test so only RGB is compared, and every match becomes fully transparent.
        const QRgb key = picture.pixel(0, picture.height() - 1) | 0xFF000000u;
        picture = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                if ((line[x] | 0xFF000000u) == key)
                    line[x] = 0;
            }
        }
    }
    // Centring takes precedence: stretch applies only when center is off.
    drawPictureInArea(p, picture, inner, stretch && !center, center, options.dpi);
    look.frame().paint(p, options.printing ? a : area, color, transparent);
}

TOvQRImage::TOvQRImage(Report *owner) : ReportImage(owner), OvLook(this) {}

void TOvQRImage::setBounds(double left, double top, double width, double height)
{
    const QImage img = picture().image();
    if (autoSize() && !img.isNull()) {
        // Sizes are pixels counted at 96 per inch: the picture plus both frame sides in each
        // direction.
        width = reportunits::pxToMm(img.width() + frame().leftWidth() + frame().rightWidth(), 96);
        height = reportunits::pxToMm(img.height() + frame().topWidth() + frame().bottomWidth(), 96);
    }
    ReportImage::setBounds(left, top, width, height);
}

void TOvQRImage::paint(QPainter &p, const QRect &area, const PaintOptions &options)
{
    paintOvImage(p, area, currentImage(), *this, color(), transparent(), stretch(), center(),
                 options);
}

TOvQRDBImage::TOvQRDBImage(Report *owner) : ReportDBImage(owner), OvLook(this) {}

void TOvQRDBImage::paint(QPainter &p, const QRect &area, const PaintOptions &options)
{
    paintOvImage(p, area, currentImage(), *this, color(), transparent(), stretch(), center(),
                 options);
}

} // namespace dorvane
