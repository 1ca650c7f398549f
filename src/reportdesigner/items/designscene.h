#pragma once

#include <QGraphicsScene>
#include <QHash>
#include <QPoint>

namespace dorvane {

class BandItem;
class ComponentItem;
class ReportComponent;
class ReportDesignerController;
class SelectorItem;

// The report as the designer shows it: a page with the bands one below the
// other (a small gap between them) inside the page's margins, each band
// with its controls, and the selector over the selection.  A click selects
// the band or control under it (the controller may refuse; the selection
// then stays); a right click also asks for the selector's menu.  Items
// follow the components' changes; bands and controls coming or going, and
// the zoom, lay the scene out anew.
class DesignScene : public QGraphicsScene
{
    Q_OBJECT

public:
    static constexpr int kBandGap = 8;

    explicit DesignScene(ReportDesignerController &designer, QObject *parent = nullptr);
    ~DesignScene() override;

    ReportDesignerController &designer() const { return m_designer; }
    SelectorItem *selector() const { return m_selector; }
    ComponentItem *itemOf(const ReportComponent *component) const;
    // The band or control a press at a scene point selects: the topmost
    // control, else the band; none outside the bands.
    ComponentItem *componentAt(const QPointF &scenePos) const;
    // The page's rectangle in the scene.
    QRectF pageRect() const { return m_page; }

    // "Start" and "Stop" of the selector: stopped, clicks select nothing and
    // the selection is dropped.
    bool selectorActive() const { return m_active; }
    void setSelectorActive(bool active);

    void rebuild();
    void relayout();

signals:
    void contextMenuRequested(const QPoint &screenPos);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    void followSelection();

    ReportDesignerController &m_designer;
    std::vector<BandItem *> m_bands;
    QHash<const ReportComponent *, ComponentItem *> m_items;
    SelectorItem *m_selector = nullptr;
    QRectF m_page;
    bool m_active = true;
};

} // namespace dorvane
