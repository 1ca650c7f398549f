/*
 * Paints only the frame into the given area; the paint options play no part.
 */
#include "reportengine/reportframeprintable.h"

namespace dorvane {

void ReportFramePrintable::paint(QPainter &painter, const QRect &area, const PaintOptions &options)
{
    Q_UNUSED(options)
    m_frame.paint(painter, area);
}

} // namespace dorvane
