/*
 * Scene items for the report designer: ComponentItem keeps a component's pixel rectangle at the
 * controller's zoom and re-reads it whenever the component signals a change, and BandItem and
 * PrintableItem paint through the component's own paint. SelectorItem sits above them in band
 * pixel coordinates, finds the grab point or edge under the mouse, reshapes its frame while
 * dragging and, on release, passes the frame before and after to the controller's dragTo, then
 * re-reads the target's rectangle. Components are held through QPointer, and refresh and paint
 * check for a deleted one first.
 */
#include "reportdesigner/items/designitems.h"

#include "reportdesigner/designgeometry.h"
#include "reportdesigner/designnames.h"
#include "reportdesigner/reportdesignercontroller.h"
#include "reportengine/reportband.h"
#include "reportengine/reportprintable.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace dorvane {

namespace dg = designgeometry;

// ComponentItem ---------------------------------------------------------------------

ComponentItem::ComponentItem(ReportDesignerController &designer, ReportComponent &component,
                             QGraphicsItem *parent)
    : QGraphicsObject(parent), m_designer(designer), m_component(&component)
{
    // The rectangle is taken here at the current zoom; afterwards only refresh updates it.
    m_rect = dg::pixelRect(component, designer.zoom());
    // Every change signal of the component re-reads the geometry, so an edit made by any command
    // shows without rebuilding the scene.
    connect(&component, &ReportComponent::changed, this, [this] { refresh(); });
}

void ComponentItem::refresh()
{
    // QPointer turns null once the component is deleted; the item then keeps its last rectangle.
    if (!m_component)
        return;
    const QRect rect = dg::pixelRect(*m_component, m_designer.zoom());
    if (rect != m_rect) {
        // Qt needs prepareGeometryChange before boundingRect's result changes, and boundingRect is
        // built from m_rect; update runs even when the rectangle is the same, since the content
        // may have changed.
        prepareGeometryChange();
        m_rect = rect;
        emit geometryChanged();
    }
    update();
}

QRectF ComponentItem::boundingRect() const
{
    // The item draws from its own origin; for a control, setPos places that origin at the
    // control's offset in its band.
    return QRectF(0, 0, m_rect.width(), m_rect.height());
}

// BandItem --------------------------------------------------------------------------

BandItem::BandItem(ReportDesignerController &designer, ReportBand &band, QGraphicsItem *parent)
    : ComponentItem(designer, band, parent)
{}

ReportBand &BandItem::band() const
{
    return static_cast<ReportBand &>(*m_component);
}

QRectF BandItem::boundingRect() const
{
    // One pixel beyond the band on every side, so the outline drawn along the band's edges stays
    // inside the area the scene repaints.
    return QRectF(-1, -1, m_rect.width() + 2, m_rect.height() + 2);
}

void BandItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_component)
        return;
    const QRect area(0, 0, m_rect.width(), m_rect.height());
    // save and restore keep the pen and font set below, and whatever band().paint sets, from
    // reaching later items.
    painter->save();
    band().paint(*painter, area);
    QPen outline(QColor(128, 128, 128));
    outline.setStyle(Qt::DashLine);
    painter->setPen(outline);
    painter->setBrush(Qt::NoBrush);
    // Shrunk by one so the right and bottom lines fall inside the band's width and height.
    painter->drawRect(area.adjusted(0, 0, -1, -1));
    QFont font = painter->font();
    font.setPixelSize(9);
    painter->setFont(font);
    painter->setPen(QColor(160, 160, 160));
    painter->drawText(area.adjusted(2, 0, -2, -1), Qt::AlignLeft | Qt::AlignBottom,
                      designnames::listEntry(band()));
    painter->restore();
}

// PrintableItem ---------------------------------------------------------------------

PrintableItem::PrintableItem(ReportDesignerController &designer, ReportPrintable &control,
                             QGraphicsItem *parent)
    : ComponentItem(designer, control, parent)
{
    // m_rect's top-left is the control's offset in its band, so this position is right only under
    // the band's item.
    setPos(m_rect.topLeft());
}

ReportPrintable &PrintableItem::control() const
{
    return static_cast<ReportPrintable &>(*m_component);
}

void PrintableItem::refresh()
{
    ComponentItem::refresh();
    // The base refresh may have moved m_rect, and the position follows it.
    if (m_component)
        setPos(m_rect.topLeft());
}

void PrintableItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // A control with no width or height at this zoom has nothing to paint into.
    if (!m_component || m_rect.width() <= 0 || m_rect.height() <= 0)
        return;
    painter->save();
    PaintOptions options;
    // The control gets the same resolution as its rectangle, 96 * zoom / 100, and is told this is
    // the screen, not a print.
    options.dpi = dg::dpiAt(m_designer.zoom());
    options.printing = false;
    control().paint(*painter, QRect(0, 0, m_rect.width(), m_rect.height()), options);
    painter->restore();
}

// SelectorItem ----------------------------------------------------------------------

SelectorItem::SelectorItem(ReportDesignerController &designer, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_designer(designer)
{
    // A very high z keeps the selector above every band and control; hover events drive the
    // cursor, and it stays hidden until follow gives it a target.
    setZValue(1e6);
    setAcceptHoverEvents(true);
    setVisible(false);
}

void SelectorItem::follow(ComponentItem *item)
{
    prepareGeometryChange();
    m_target = item;
    // A new target ends any drag in progress.
    m_dragEdges = -1;
    if (!item) {
        setVisible(false);
        return;
    }
    m_isBand = qobject_cast<BandItem *>(item) != nullptr;
    // A band's frame starts at its own origin, a control's at its offset in the band; either way
    // the selector sits at the band's scene origin and the frame is in band pixels, which needs
    // the control item to have a parent item.
    m_frame = m_isBand ? QRect(QPoint(0, 0), item->pixelRect().size()) : item->pixelRect();
    m_origin = m_isBand ? item->scenePos() : item->parentItem()->scenePos();
    setPos(m_origin);
    setVisible(true);
    update();
}

QRectF SelectorItem::outline() const
{
    const double half = kPointSize / 2.0;
    // The outline lies 3 pixels outside the frame, so a grab point centred on it reaches from the
    // frame's edge to 6 pixels out.
    return QRectF(m_frame).adjusted(-half, -half, half, half);
}

QList<QRectF> SelectorItem::grabPoints() const
{
    const QRectF o = outline();
    const double s = kPointSize;
    const double h = s / 2.0;
    QList<QRectF> points;
    // Clockwise from the top-left corner; edgesAt's pointEdges table depends on this order.
    for (const QPointF &c :
         {o.topLeft(), QPointF(o.center().x(), o.top()), o.topRight(),
          QPointF(o.right(), o.center().y()), o.bottomRight(), QPointF(o.center().x(), o.bottom()),
          o.bottomLeft(), QPointF(o.left(), o.center().y())})
        points << QRectF(c.x() - h, c.y() - h, s, s);
    return points;
}

QRectF SelectorItem::boundingRect() const
{
    // A further full point on every side covers the grab points' outer halves and edgesAt's
    // one-pixel slack.
    return outline().adjusted(-kPointSize, -kPointSize, kPointSize, kPointSize);
}

int SelectorItem::edgesAt(const QPointF &pos) const
{
    static const int pointEdges[8] = {Qt::TopEdge | Qt::LeftEdge,     Qt::TopEdge,
                                      Qt::TopEdge | Qt::RightEdge,    Qt::RightEdge,
                                      Qt::BottomEdge | Qt::RightEdge, Qt::BottomEdge,
                                      Qt::BottomEdge | Qt::LeftEdge,  Qt::LeftEdge};
    const QList<QRectF> points = grabPoints();
    // Grab points are tested first, with one pixel of slack, so a corner point wins over the edge
    // strips it overlaps.
    for (int i = 0; i < points.size(); ++i) {
        if (points[i].adjusted(-1, -1, 1, 1).contains(pos))
            return pointEdges[i];
    }
    const QRectF o = outline();
    // Beyond the outline and its one-pixel margin the point is not on the selector.
    if (!o.adjusted(-1, -1, 1, 1).contains(pos))
        return -1;
    int edges = 0;
    // Edges are strips kEdge (4) pixels wide inside the outline: outline left 0 and x 2 give
    // LeftEdge. A frame narrower than 8 pixels can report left and right together.
    if (pos.x() < o.left() + kEdge)
        edges |= Qt::LeftEdge;
    if (pos.x() > o.right() - kEdge)
        edges |= Qt::RightEdge;
    if (pos.y() < o.top() + kEdge)
        edges |= Qt::TopEdge;
    if (pos.y() > o.bottom() - kEdge)
        edges |= Qt::BottomEdge;
    // No strip hit leaves 0, the interior, which moves the selection.
    return edges;
}

void SelectorItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    QPen dotted(Qt::black);
    dotted.setStyle(Qt::DotLine);
    painter->setPen(dotted);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(outline());
    for (const QRectF &p : grabPoints()) {
        painter->fillRect(p, Qt::red);
        painter->setPen(Qt::gray);
        painter->drawRect(p.adjusted(0, 0, -1, -1));
        painter->setPen(Qt::white);
        painter->drawLine(p.topLeft(), p.topRight() - QPointF(1, 0));
        painter->drawLine(p.topLeft(), p.bottomLeft() - QPointF(0, 1));
    }
    painter->restore();
}

namespace {

Qt::CursorShape cursorFor(int edges)
{
    // -1 and pairs of opposite edges fall through to the arrow.
    switch (edges) {
    case Qt::TopEdge | Qt::LeftEdge:
    case Qt::BottomEdge | Qt::RightEdge:
        return Qt::SizeFDiagCursor;
    case Qt::TopEdge | Qt::RightEdge:
    case Qt::BottomEdge | Qt::LeftEdge:
        return Qt::SizeBDiagCursor;
    case Qt::TopEdge:
    case Qt::BottomEdge:
        return Qt::SizeVerCursor;
    case Qt::LeftEdge:
    case Qt::RightEdge:
        return Qt::SizeHorCursor;
    case 0:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

void SelectorItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    int edges = edgesAt(event->pos());
    // On a band only a spot that includes the bottom edge (the bottom strip or a bottom grab
    // point) resizes; everything else, the interior included, shows the arrow.
    if (m_isBand)
        edges = edges >= 0 && (edges & Qt::BottomEdge) ? int(Qt::BottomEdge) : -1;
    setCursor(cursorFor(edges));
}

void SelectorItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Only the left button drags; other buttons and misses get -1.
    int edges = event->button() == Qt::LeftButton ? edgesAt(event->pos()) : -1;
    // A band keeps its place and width: only its bottom edge moves.
    if (m_isBand)
        edges = edges >= 0 && (edges & Qt::BottomEdge) ? int(Qt::BottomEdge) : -1;
    if (edges < 0) {
        // An ignored press goes on to the items under the selector.
        event->ignore();
        return;
    }
    m_dragEdges = edges;
    m_dragStart = m_frame;
    m_pressAt = event->pos();
    // Accepting makes this item the mouse grabber, so the following move and release events come
    // here.
    event->accept();
}

void SelectorItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_dragEdges < 0)
        return;
    // The selector does not move during a drag, so the offset from the press point in its own
    // coordinates is the drag distance.
    const QPoint d = (event->pos() - m_pressAt).toPoint();
    QRect r = m_dragStart;
    if (m_dragEdges == 0) {
        r.translate(d);
    } else {
        if (m_dragEdges & Qt::LeftEdge)
            r.setLeft(std::min(r.left() + d.x(), r.right()));
        if (m_dragEdges & Qt::RightEdge)
            r.setRight(std::max(r.right() + d.x(), r.left()));
        if (m_dragEdges & Qt::TopEdge)
            r.setTop(std::min(r.top() + d.y(), r.bottom()));
        if (m_dragEdges & Qt::BottomEdge)
            r.setBottom(std::max(r.bottom() + d.y(), r.top()));
    }
    if (r != m_frame) {
        // boundingRect follows m_frame, so Qt must be told before it changes.
        prepareGeometryChange();
        m_frame = r;
        update();
    }
}

void SelectorItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *)
{
    if (m_dragEdges < 0)
        return;
    m_dragEdges = -1;
    const QRect from = m_dragStart;
    const QRect to = m_frame;
    // A click without movement makes no edit; only a changed frame reaches the controller, in band
    // pixels.
    if (from != to)
        m_designer.dragTo(from, to);
    // Re-reading the frame from the target shows the geometry the component has after dragTo
    // rather than the raw mouse frame; a target deleted meanwhile is null through QPointer and
    // hides the selector.
    follow(m_target);
}

} // namespace dorvane
