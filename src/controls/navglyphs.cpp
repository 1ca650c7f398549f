#include "controls/navglyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace dorvane {

namespace {

constexpr int kGlyphWidth = 13;
constexpr int kGlyphHeight = 12;

void triangle(QPainter &p, int x, bool pointLeft)
{
    // A solid triangle 5 wide, 9 high, centred vertically.
    QPolygon poly;
    if (pointLeft)
        poly << QPoint(x, 6) << QPoint(x + 4, 2) << QPoint(x + 4, 10);
    else
        poly << QPoint(x + 4, 6) << QPoint(x, 2) << QPoint(x, 10);
    p.drawPolygon(poly);
}

void bar(QPainter &p, int x)
{
    p.drawRect(x, 2, 1, 8);
}

} // namespace

QPixmap navButtonGlyph(TMyNavBtn button)
{
    QPixmap pixmap(kGlyphWidth, kGlyphHeight);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    switch (button) {
    case TMyNavBtn::mnbFirst:
        bar(p, 2);
        triangle(p, 5, true);
        break;
    case TMyNavBtn::mnbPriorPage:
        triangle(p, 2, true);
        triangle(p, 7, true);
        break;
    case TMyNavBtn::mnbPrior:
        triangle(p, 4, true);
        break;
    case TMyNavBtn::mnbNext:
        triangle(p, 4, false);
        break;
    case TMyNavBtn::mnbNextPage:
        triangle(p, 1, false);
        triangle(p, 6, false);
        break;
    case TMyNavBtn::mnbLast:
        triangle(p, 3, false);
        bar(p, 9);
        break;
    case TMyNavBtn::mnbAppend:
        p.drawRect(5, 1, 2, 9);
        p.drawRect(1, 5, 10, 1);
        p.drawRect(1, 10, 10, 0);
        break;
    case TMyNavBtn::mnbInsert:
        p.drawRect(5, 1, 2, 9);
        p.drawRect(1, 5, 10, 1);
        break;
    case TMyNavBtn::mnbBookmark: {
        p.setBrush(QColor(0, 0, 160));
        p.setPen(QColor(0, 0, 160));
        QPolygon flag;
        flag << QPoint(3, 1) << QPoint(9, 1) << QPoint(9, 10) << QPoint(6, 7) << QPoint(3, 10);
        p.drawPolygon(flag);
        break;
    }
    case TMyNavBtn::mnbDelete:
        p.drawRect(1, 5, 10, 1);
        break;
    case TMyNavBtn::mnbEdit: {
        QPolygon pencil;
        pencil << QPoint(1, 10) << QPoint(2, 7) << QPoint(8, 1) << QPoint(10, 3) << QPoint(4, 9);
        p.setBrush(QColor(224, 160, 0));
        p.drawPolygon(pencil);
        break;
    }
    case TMyNavBtn::mnbPost: {
        QPen pen(QColor(0, 128, 0), 2);
        p.setPen(pen);
        p.drawPolyline(QPolygon({QPoint(1, 6), QPoint(4, 9), QPoint(11, 2)}));
        break;
    }
    case TMyNavBtn::mnbCancel: {
        QPen pen(QColor(176, 0, 0), 2);
        p.setPen(pen);
        p.drawLine(2, 2, 10, 10);
        p.drawLine(10, 2, 2, 10);
        break;
    }
    case TMyNavBtn::mnbRefresh: {
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::black, 1.5);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2, 2, 8, 8), 60 * 16, 270 * 16);
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        QPolygonF head;
        head << QPointF(7.5, 0) << QPointF(11.5, 2.5) << QPointF(7.5, 5);
        p.drawPolygon(head);
        break;
    }
    }
    return pixmap;
}

} // namespace dorvane
