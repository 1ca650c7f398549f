/*
 * Builds the designer's scene from the controller's report and keeps it in step. There is one band
 * item per report band, stacked from the top margin with kBandGap between them, and each holds one
 * printable item per printable; a single selector item is moved onto the selected component. The
 * controller's structureChanged signal rebuilds every item, zoomChanged refreshes the items and
 * lays them out again, and selectionChanged re-points the selector. m_items maps every band and
 * printable to its item for itemOf. rebuild depends on relayout to place the bands and size the
 * scene, and both end by calling followSelection.
 */
#include "reportdesigner/items/designscene.h"

#include "reportdesigner/designgeometry.h"
#include "reportdesigner/items/designitems.h"
#include "reportdesigner/reportdesignercontroller.h"
#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportprintable.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace dorvane {

namespace dg = designgeometry;

DesignScene::DesignScene(ReportDesignerController &designer, QObject *parent)
    : QGraphicsScene(parent), m_designer(designer)
{
    // The items paint what the report holds: no index to keep up to date.
    setItemIndexMethod(QGraphicsScene::NoIndex);
    // The selector is made once and outlives rebuilds; rebuild deletes only band items.
    m_selector = new SelectorItem(designer);
    addItem(m_selector);
    connect(&designer, &ReportDesignerController::structureChanged, this, &DesignScene::rebuild);
    connect(&designer, &ReportDesignerController::zoomChanged, this, [this] {
        for (ComponentItem *item : std::as_const(m_items))
            item->refresh();
        relayout();
    });
    connect(&designer, &ReportDesignerController::selectionChanged, this,
            &DesignScene::followSelection);
    rebuild();
}

DesignScene::~DesignScene()
{
    // The items hold connections to the components; they go first.
    clear();
}

ComponentItem *DesignScene::itemOf(const ReportComponent *component) const
{
    return m_items.value(component);
}

void DesignScene::rebuild()
{
    // Detach the selector before the items it may follow are deleted.
    m_selector->follow(nullptr);
    // Printable items are created as children of their band item, so deleting the band items
    // removes them too; m_items then only needs clearing.
    for (BandItem *band : m_bands)
        delete band;
    m_bands.clear();
    m_items.clear();
    for (ReportBand *band : m_designer.report().bands()) {
        auto *bandItem = new BandItem(m_designer, *band);
        addItem(bandItem);
        m_bands.push_back(bandItem);
        m_items.insert(band, bandItem);
        connect(bandItem, &ComponentItem::geometryChanged, this, &DesignScene::relayout);
        // z counts up within each band, so later printables stack above earlier ones; componentAt
        // depends on that stacking to pick the topmost control.
        int z = 0;
        for (ReportPrintable *p : band->printables()) {
            auto *item = new PrintableItem(m_designer, *p, bandItem);
            item->setZValue(z++);
            m_items.insert(p, item);
            // A printable's geometry change only moves the selector, while a band's change
            // relayouts everything because the bands below it shift.
            connect(item, &ComponentItem::geometryChanged, this, &DesignScene::followSelection);
        }
    }
    relayout();
    followSelection();
}

void DesignScene::relayout()
{
    const Report &report = m_designer.report();
    const int zoom = m_designer.zoom();
    const int left = dg::toPixels(report.leftMargin, zoom);
    int top = dg::toPixels(report.topMargin, zoom);
    int width = dg::toPixels(report.pageSize().width(), zoom);
    // Worked example: a top margin of 40 px and bands 100 and 60 px high put the bands at y 40 and
    // 148 (40 + 100 + 8), and top ends at 216 before the bottom margin.
    for (BandItem *band : m_bands) {
        band->setPos(left, top);
        top += band->pixelRect().height() + kBandGap;
        // The page widens to fit any band wider than the page size.
        width = std::max(width, left + band->pixelRect().width());
    }
    top += dg::toPixels(report.bottomMargin, zoom);
    m_page = QRectF(0, 0, width, top);
    // Leaves a 10-pixel grey border around the page.
    setSceneRect(m_page.adjusted(-10, -10, 10, 10));
    followSelection();
    update();
}

void DesignScene::followSelection()
{
    // When stopped, or when the selection has no item (itemOf gives null), the selector follows
    // nothing.
    m_selector->follow(m_active ? itemOf(m_designer.selection()) : nullptr);
}

void DesignScene::setSelectorActive(bool active)
{
    m_active = active;
    // Stopping also drops the controller's selection.
    if (!active)
        m_designer.clearSelection();
    followSelection();
}

ComponentItem *DesignScene::componentAt(const QPointF &scenePos) const
{
    // DescendingOrder lists the topmost item first; anything that is not a ComponentItem, such as
    // the selector, is skipped so the component under it is found.
    for (QGraphicsItem *item : items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        if (auto *component = dynamic_cast<ComponentItem *>(item))
            return component;
    }
    return nullptr;
}

void DesignScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The selector takes the presses on itself (a drag).
    if (event->button() == Qt::LeftButton && m_selector->isVisible() &&
        m_selector->edgesAt(m_selector->mapFromScene(event->scenePos())) >= 0) {
        // Only presses on a selector edge reach the default handling, which gives the selector its
        // drag.
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    if (m_active) {
        // The controller may refuse the selection.
        if (ComponentItem *item = componentAt(event->scenePos()))
            m_designer.select(&item->component());
    }
    // A right press selects first, so the menu concerns the component under the cursor.
    if (event->button() == Qt::RightButton)
        emit contextMenuRequested(event->screenPos());
    // Accepting consumes every other press, so the default scene handling never sees it.
    event->accept();
}

void DesignScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    // Grey outside the page, white inside it.
    painter->fillRect(rect, QColor(128, 128, 128));
    painter->fillRect(m_page, Qt::white);
}

} // namespace dorvane
