/*
 * Paints a frame's chosen sides just inside a rectangle. Solid and inside-frame pens fill each
 * side's strip with the frame colour; other pens draw a patterned line as thick as the strip down
 * its middle.
 */
#include "reportengine/reportframe.h"

#include <QPainter>

namespace dorvane {

void ReportFrame::paint(QPainter &p, const QRect &a) const
{
    if (!any())
        return;
    const QColor c = toQColor(color);
    // Each drawn side's strip, and whether it runs upright.
    QList<std::pair<QRect, bool>> strips;
    // Strips lie inside the area, so with width 2 and a.bottom() 99 the bottom strip covers rows
    // 98 and 99; corners get painted by both a horizontal and an upright strip.
    if (drawTop)
        strips.append({QRect(a.left(), a.top(), a.width(), width), false});
    if (drawBottom)
        strips.append({QRect(a.left(), a.bottom() + 1 - width, a.width(), width), false});
    if (drawLeft)
        strips.append({QRect(a.left(), a.top(), width, a.height()), true});
    if (drawRight)
        strips.append({QRect(a.right() + 1 - width, a.top(), width, a.height()), true});
    if (penStyle == PenStyle::Solid || penStyle == PenStyle::InsideFrame) {
        for (const auto &[s, upright] : std::as_const(strips))
            p.fillRect(s, c);
        return;
    }
    // A patterned side: a line as thick as the strip along its middle.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Flat caps end each line exactly at the strip's ends, and save/restore keep this pen and hint
    // from reaching later drawing.
    p.setPen(QPen(c, width, toQtPenStyle(penStyle), Qt::FlatCap));
    for (const auto &[s, upright] : std::as_const(strips)) {
        const QRectF r(s);
        if (upright)
            p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom() + 1));
        else
            p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right() + 1, r.center().y()));
    }
    p.restore();
}

} // namespace dorvane
