#include "reportengine/reportshape.h"

#include <QPainter>

namespace dorvane {

ReportShape::ReportShape(Report *owner) : ReportPrintable(owner) {}

void ReportShape::paint(QPainter &painter, const QRect &area, const PaintOptions &options)
{
    Q_UNUSED(options)
    drawShape(painter, area);
}

void ReportShape::drawShape(QPainter &p, const QRect &area) const
{
    p.save();
    const int w = std::max(1, penWidth());
    p.setPen(makePen(penColor(), w, penStyle()));
    p.setBrush(makeBrush(brushColor(), brushStyle()));
    p.setBackgroundMode(Qt::TransparentMode);
    // The pen is centred on the figure's outline, so the outline is moved in
    // by half its width to stay inside the area.
    const double half = w / 2.0;
    const QRectF r = QRectF(area).adjusted(half, half, -half, -half);
    const double midX = r.center().x();
    const double midY = r.center().y();
    switch (m_shape) {
    case ShapeKind::Rectangle:
        p.drawRect(r);
        break;
    case ShapeKind::Circle:
        p.drawEllipse(r);
        break;
    case ShapeKind::VertLine:
        p.drawLine(QPointF(midX, r.top()), QPointF(midX, r.bottom()));
        break;
    case ShapeKind::HorzLine:
        p.drawLine(QPointF(r.left(), midY), QPointF(r.right(), midY));
        break;
    case ShapeKind::TopAndBottom:
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.bottomLeft(), r.bottomRight());
        break;
    case ShapeKind::RightAndLeft:
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.drawLine(r.topRight(), r.bottomRight());
        break;
    }
    p.restore();
}

} // namespace dorvane
