#include "reportengine/reportframe.h"

#include <QPainter>

namespace dorvane {

void ReportFrame::paint(QPainter &p, const QRect &a) const
{
    if (!any())
        return;
    const QColor c = toQColor(color);
    if (drawTop)
        p.fillRect(QRect(a.left(), a.top(), a.width(), width), c);
    if (drawBottom)
        p.fillRect(QRect(a.left(), a.bottom() + 1 - width, a.width(), width), c);
    if (drawLeft)
        p.fillRect(QRect(a.left(), a.top(), width, a.height()), c);
    if (drawRight)
        p.fillRect(QRect(a.right() + 1 - width, a.top(), width, a.height()), c);
}

} // namespace dorvane
