#pragma once

#include "common/fontspec.h"
#include "common/rounding.h"

#include <QFont>
#include <QRect>
#include <QRectF>

namespace dorvane {

// Reports are laid out at one fixed logical resolution: a logical pixel is a
// printer dot at 300 dpi.  Fonts are set in pixels of that resolution, and
// every renderer scales from it, so screen, PDF and paper agree on where a
// line breaks.
namespace reportunits {

inline constexpr double kDpi = 300.0;
inline constexpr double kMmPerInch = 25.4;

inline double mmToPxF(double mm, double dpi = kDpi)
{
    return mm * dpi / kMmPerInch;
}
inline int mmToPx(double mm, double dpi = kDpi)
{
    return int(roundHalfEven(mmToPxF(mm, dpi)));
}
inline double pxToMm(double px, double dpi = kDpi)
{
    return px * kMmPerInch / dpi;
}

// A millimetre rectangle in whole pixels; the edges are rounded, not the
// size, so that neighbouring controls share their common edge.
inline QRect mmRectToPx(double left, double top, double width, double height, double dpi = kDpi)
{
    const int l = mmToPx(left, dpi);
    const int t = mmToPx(top, dpi);
    return QRect(l, t, mmToPx(left + width, dpi) - l, mmToPx(top + height, dpi) - t);
}

} // namespace reportunits

// How a printable is being drawn: its target's resolution in dots per inch
// (300 on paper, 96 times the zoom in a designer) and whether it prints.
struct PaintOptions
{
    double dpi = reportunits::kDpi;
    bool printing = false;
};

// The Qt font of a report font at a resolution: the point size becomes a
// pixel size there, and hinting is off so that text measures the same
// whatever device it is drawn on.
QFont reportFont(const FontSpec &font, double dpi);

} // namespace dorvane
