#include "controls/checkboxcell.h"

#include <QPainter>

namespace dorvane {

QRect checkBoxRect(const QRect &cell, Qt::Alignment alignment)
{
    constexpr int kMargin = 2;
    const int top = cell.top() + (cell.height() - kCheckBoxSize) / 2;
    int left = cell.left() + kMargin;
    if (alignment & Qt::AlignRight)
        left = cell.left() + cell.width() - kMargin - kCheckBoxSize;
    else if (alignment & Qt::AlignHCenter)
        left = cell.left() + (cell.width() - kCheckBoxSize) / 2;
    return QRect(left, top, kCheckBoxSize, kCheckBoxSize);
}

void drawCheckBoxCell(QPainter &canvas, const QRect &cell, QStyle::State state, bool checked,
                      const QColor &color, Qt::Alignment alignment, const QPalette &palette)
{
    const bool highlighted =
        state.testFlag(QStyle::State_Selected) && state.testFlag(QStyle::State_HasFocus);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setClipRect(cell);
    canvas.fillRect(cell, highlighted ? palette.color(QPalette::Highlight) : color);

    // A sunken frame two pixels deep: shadows on the top and left, lights on
    // the bottom and right; the inside keeps the cell's colour.
    const QRect box = checkBoxRect(cell, alignment);
    const auto edge = [&](const QRect &r, QPalette::ColorRole topLeft,
                          QPalette::ColorRole bottomRight) {
        canvas.setPen(palette.color(topLeft));
        canvas.drawLine(r.left(), r.bottom() - 1, r.left(), r.top());
        canvas.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        canvas.setPen(palette.color(bottomRight));
        canvas.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        canvas.drawLine(r.right(), r.bottom(), r.right(), r.top());
    };
    edge(box, QPalette::Dark, QPalette::Light);
    edge(box.adjusted(1, 1, -1, -1), QPalette::Shadow, QPalette::Midlight);

    if (checked) {
        const QRect inside = box.adjusted(3, 3, -3, -3);
        canvas.setPen(highlighted ? QColor(Qt::white) : palette.color(QPalette::Text));
        canvas.drawLine(inside.topLeft(), inside.bottomRight());
        canvas.drawLine(inside.topRight(), inside.bottomLeft());
    }
    canvas.restore();
}

} // namespace dorvane
