#include "widgets/placeholderlabel.h"

#include <QPainter>

namespace dorvane {

void PlaceholderLabel::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    update();
}

void PlaceholderLabel::setPlaceholderColor(const QColor &color)
{
    m_color = color;
    update();
}

void PlaceholderLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!text().isEmpty() || m_placeholder.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(m_color);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.drawText(room, int(alignment()),
                     fontMetrics().elidedText(m_placeholder, Qt::ElideRight, room.width()));
}

} // namespace dorvane
