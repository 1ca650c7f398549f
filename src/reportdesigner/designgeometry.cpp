/*
 * Converts between the report's millimetres and the designer's screen pixels at a zoom percentage,
 * snaps pixel values to a grid and formats a component's geometry for the status bar. Every pixel
 * figure goes through pixelsPerMm, so pixelRect and pixelText round alike, while mmText reads the
 * stored millimetres and needs no zoom.
 */
#include "reportdesigner/designgeometry.h"

#include "common/rounding.h"
#include "reportengine/reportband.h"
#include "reportengine/reportprintable.h"
#include "reportengine/reportunits.h"

#include <cmath>

namespace dorvane::designgeometry {

double dpiAt(int zoom)
{
    // Zoom is a percentage: zoom 150 gives 96 * 150 / 100 = 144 dpi.
    return kScreenDpi * zoom / 100.0;
}

double pixelsPerMm(int zoom)
{
    return dpiAt(zoom) / reportunits::kMmPerInch;
}

int toPixels(double mm, int zoom)
{
    // At zoom 100 a millimetre is about 3.78 pixels, so 10 mm gives 37.8, which rounds to 38.
    return int(roundHalfEven(mm * pixelsPerMm(zoom)));
}

double toMm(double pixels, int zoom)
{
    return pixels / pixelsPerMm(zoom);
}

int snapped(int value, int step)
{
    // A step of 1 or less is no grid and leaves the value as it is.
    if (step <= 1)
        return value;
    // Floor rather than truncation keeps negatives on the grid below: value -3, step 5 gives below
    // -5, rest 2, 4 > 5 fails, so -5; value 8 gives rest 3, 6 > 5, so 10; value 2 at step 4 is
    // exactly half and stays 0.
    const int below = int(std::floor(double(value) / step)) * step;
    const int rest = value - below;
    return rest * 2 > step ? below + step : below;
}

QRect pixelRect(const ReportComponent &component, int zoom)
{
    if (const auto *p = qobject_cast<const ReportPrintable *>(&component))
        return QRect(toPixels(p->left(), zoom), toPixels(p->top(), zoom),
                     toPixels(p->width(), zoom), toPixels(p->height(), zoom));
    if (const auto *b = qobject_cast<const ReportBand *>(&component))
        return QRect(0, 0, toPixels(b->width(), zoom), toPixels(b->height(), zoom));
    // Any other component has no rectangle here and gets an empty QRect.
    return QRect();
}

namespace {

QString mm(double value)
{
    return QString::number(value, 'f', 3);
}

} // namespace

QString mmText(const ReportComponent &component)
{
    if (const auto *p = qobject_cast<const ReportPrintable *>(&component))
        return QStringLiteral("(%1:%2) (%3:%4) mm")
            .arg(mm(p->left()), mm(p->top()), mm(p->width()), mm(p->height()));
    if (const auto *b = qobject_cast<const ReportBand *>(&component))
        return QStringLiteral("(%1:%2) mm").arg(mm(b->width()), mm(b->height()));
    return QString();
}

QString pixelText(const ReportComponent &component, int zoom)
{
    const QRect r = pixelRect(component, zoom);
    if (qobject_cast<const ReportPrintable *>(&component))
        return QStringLiteral("(%1:%2) (%3:%4) pixels")
            .arg(r.left())
            .arg(r.top())
            .arg(r.width())
            .arg(r.height());
    if (qobject_cast<const ReportBand *>(&component))
        return QStringLiteral("(%1:%2) pixels").arg(r.width()).arg(r.height());
    return QString();
}

} // namespace dorvane::designgeometry
