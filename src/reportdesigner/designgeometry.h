#pragma once

// Screen pixels and millimetres in the report designer.  The report keeps
// its geometry in millimetres; the designer shows it at 96 dots per inch
// times the zoom, so a pixel figure is a screen pixel at that zoom (at zoom
// 100 a pixel is 25.4 / 96 mm).  Zooming never writes geometry back: a
// control moves only where an edit moves one of its edges.

#include <QRect>
#include <QString>

namespace dorvane {

class ReportComponent;

namespace designgeometry {

inline constexpr int kMinZoom = 80;
inline constexpr int kMaxZoom = 300;
inline constexpr double kScreenDpi = 96.0;

// The resolution a report is painted at in the designer.
double dpiAt(int zoom);
double pixelsPerMm(int zoom);
// Millimetres to whole screen pixels (halves to even) and back.
int toPixels(double mm, int zoom);
double toMm(double pixels, int zoom);

// A value on a grid of the step: to the nearest multiple, more than half a
// step up, exactly half a step down.
int snapped(int value, int step);

// The component's rectangle in screen pixels: a control's relative to its
// band, a band's at the origin with the band's width and height.
QRect pixelRect(const ReportComponent &component, int zoom);

// The status bar's geometry texts: "(left:top) (width:height) mm" with
// three decimals for a control, "(width:height) mm" for a band; the same
// in whole screen pixels, followed by " pixels".
QString mmText(const ReportComponent &component);
QString pixelText(const ReportComponent &component, int zoom);

} // namespace designgeometry

} // namespace dorvane
