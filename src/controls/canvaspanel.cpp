#include "controls/canvaspanel.h"

#include <QEvent>
#include <QPainter>

namespace dorvane {

TCanvasPanel::TCanvasPanel(QWidget *parent) : QFrame(parent)
{
    setAutoFillBackground(true);
}

void TCanvasPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (onPaint) {
        QPainter p(this);
        onPaint(*this, p);
    }
}

void TCanvasPanel::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    if (onMouseLeave)
        onMouseLeave(*this);
}

TCanvasScrollBox::TCanvasScrollBox(QWidget *parent) : QScrollArea(parent) {}

bool TCanvasScrollBox::viewportEvent(QEvent *event)
{
    const bool result = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Paint && onPaint) {
        QPainter p(viewport());
        onPaint(*this, p);
    }
    return result;
}

} // namespace dorvane
