#include "controls/gridspinbutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace dorvane {

TGridSpinButton::TGridSpinButton(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::ArrowCursor);
    setToolTip(QStringLiteral("Lines per row"));
}

void TGridSpinButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int half = height() / 2;
    const QRect up(0, 0, width(), half);
    const QRect down(0, half, width(), height() - half);
    for (int i = 0; i < 2; ++i) {
        const QRect r = i == 0 ? up : down;
        const bool pressed = m_pressed == (i == 0 ? 1 : -1);
        p.fillRect(r, palette().color(pressed ? QPalette::Mid : QPalette::Button));
        p.setPen(pressed ? palette().color(QPalette::Dark) : palette().color(QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        const int cx = r.center().x();
        const int cy = r.center().y();
        QPolygon arrow;
        if (i == 0)
            arrow << QPoint(cx - 3, cy + 1) << QPoint(cx + 3, cy + 1) << QPoint(cx, cy - 2);
        else
            arrow << QPoint(cx - 3, cy - 1) << QPoint(cx + 3, cy - 1) << QPoint(cx, cy + 2);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(isEnabled() ? QPalette::ButtonText : QPalette::Mid));
        p.drawPolygon(arrow);
    }
}

void TGridSpinButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = event->position().y() < height() / 2 ? 1 : -1;
    update();
}

void TGridSpinButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressed == 0)
        return;
    const int pressed = m_pressed;
    m_pressed = 0;
    update();
    if (!rect().contains(event->position().toPoint()))
        return;
    if (pressed > 0)
        emit upClicked();
    else
        emit downClicked();
}

} // namespace dorvane
