#pragma once

// The report designer's own scene items: a band, a control painted by the
// control's own paint at 96 dpi times the zoom, and the selector with its
// eight grab points.  They show the report; every edit goes through the
// designer's controller.

#include "reportengine/reportcomponent.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QRect>

namespace dorvane {

class ReportBand;
class ReportDesignerController;
class ReportPrintable;

// Items tell which component they show.
class ComponentItem : public QGraphicsObject
{
    Q_OBJECT

public:
    ComponentItem(ReportDesignerController &designer, ReportComponent &component,
                  QGraphicsItem *parent = nullptr);
    ReportComponent &component() const { return *m_component; }
    ReportDesignerController &designer() const { return m_designer; }
    // The component's rectangle in pixels at the zoom (a control's relative
    // to its band), which the item takes as its own.
    QRect pixelRect() const { return m_rect; }
    // Takes the component's geometry at the designer's zoom again.
    virtual void refresh();
    QRectF boundingRect() const override;

signals:
    // The item's rectangle changed (a band's height moves the bands below).
    void geometryChanged();

protected:
    ReportDesignerController &m_designer;
    QPointer<ReportComponent> m_component;
    QRect m_rect;
};

// A band: its background and frame as the report paints them, a dashed
// outline and its name in the corner.
class BandItem : public ComponentItem
{
    Q_OBJECT

public:
    BandItem(ReportDesignerController &designer, ReportBand &band, QGraphicsItem *parent = nullptr);
    ReportBand &band() const;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

// A printable control, drawn by its own paint into its rectangle.
class PrintableItem : public ComponentItem
{
    Q_OBJECT

public:
    PrintableItem(ReportDesignerController &designer, ReportPrintable &control,
                  QGraphicsItem *parent = nullptr);
    ReportPrintable &control() const;
    void refresh() override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

// The selection's frame: a dotted outline half a grab point outside the
// component and eight grab points at the corners and edge middles.  A drag
// inside moves the selection, a drag of a grab point or the edge strip
// resizes it (a band's bottom edge only); the release hands the pixel
// rectangles before and after to the controller.
class SelectorItem : public QGraphicsObject
{
    Q_OBJECT

public:
    static constexpr int kPointSize = 6;
    static constexpr int kEdge = 4;

    explicit SelectorItem(ReportDesignerController &designer, QGraphicsItem *parent = nullptr);
    // Lays the selector over an item's scene rectangle (none: hidden).
    void follow(ComponentItem *item);
    ComponentItem *target() const { return m_target; }
    // The rectangle the selector frames now, in the target's band pixels.
    QRect frame() const { return m_frame; }
    // The grab point or edge under a point of the item (Qt::Edges, none
    // inside, -1 outside).
    int edgesAt(const QPointF &pos) const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    QRectF outline() const;
    QList<QRectF> grabPoints() const;

    ReportDesignerController &m_designer;
    QPointer<ComponentItem> m_target;
    QRect m_frame;     // in band pixels
    QPointF m_origin;  // the frame's band origin in the scene
    QRect m_dragStart; // the frame when the drag began
    QPointF m_pressAt;
    int m_dragEdges = -1; // -1 none, 0 move, else Qt::Edges
    bool m_isBand = false;
};

} // namespace dorvane
