/*
 * Paints the engine chart first, then the program's frame over it with the chart's back colour,
 * never transparent.
 */
#include "report/ovqrchart.h"

namespace dorvane {

TOvQRChart::TOvQRChart(Report *owner) : ReportChart(owner) {}

void TOvQRChart::paint(QPainter &p, const QRect &area, const PaintOptions &options)
{
    ReportChart::paint(p, area, options);
    frame().paint(p, area, chart.backColor, false);
}

} // namespace dorvane
