#include "reportengine/pagerecorder.h"

#include "reportengine/reportunits.h"

#include <QPaintEngine>
#include <QPixmap>
#include <QTextItem>

namespace dorvane {

// Records painter calls as page operations.  Every feature is claimed so
// that QPainter hands over paths, transforms and text unchanged instead of
// approximating them.
class RecordingPaintEngine : public QPaintEngine
{
public:
    explicit RecordingPaintEngine(Page *page) : QPaintEngine(AllFeatures), m_page(page) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return Type(User + 17); }

    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags f = state.state();
        auto &ops = m_page->ops;
        // The transform goes first: a clip arrives in the coordinates of the
        // transform that was current when it was set.
        if (f & DirtyTransform)
            ops.append(pageop::Transform{state.transform()});
        if (f & DirtyPen)
            ops.append(pageop::Pen{state.pen()});
        if (f & DirtyBrush)
            ops.append(pageop::Brush{state.brush()});
        if (f & DirtyBrushOrigin)
            ops.append(pageop::BrushOrigin{state.brushOrigin()});
        if (f & (DirtyBackground | DirtyBackgroundMode))
            ops.append(pageop::Background{state.backgroundMode(), state.backgroundBrush()});
        if (f & DirtyHints)
            ops.append(pageop::Hints{int(state.renderHints())});
        if (f & DirtyOpacity)
            ops.append(pageop::Opacity{state.opacity()});
        if (f & (DirtyClipPath | DirtyClipRegion)) {
            pageop::Clip c;
            c.operation = state.clipOperation();
            c.enabled = c.operation != Qt::NoClip;
            c.hasPath = true;
            if (f & DirtyClipPath)
                c.path = state.clipPath();
            else
                c.path.addRegion(state.clipRegion());
            ops.append(c);
        } else if (f & DirtyClipEnabled) {
            pageop::Clip c;
            c.enabled = state.isClipEnabled();
            ops.append(c);
        }
    }

    void drawPath(const QPainterPath &path) override { m_page->ops.append(pageop::Path{path}); }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QPolygonF poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i)
            poly.append(points[i]);
        m_page->ops.append(pageop::Polygon{poly, int(mode)});
    }

    void drawRects(const QRectF *rects, int count) override
    {
        m_page->ops.append(pageop::Rects{QVector<QRectF>(rects, rects + count)});
    }

    void drawLines(const QLineF *lines, int count) override
    {
        m_page->ops.append(pageop::Lines{QVector<QLineF>(lines, lines + count)});
    }

    void drawEllipse(const QRectF &rect) override { m_page->ops.append(pageop::Ellipse{rect}); }

    void drawPoints(const QPointF *points, int count) override
    {
        m_page->ops.append(pageop::Points{QVector<QPointF>(points, points + count)});
    }

    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        m_page->ops.append(pageop::Image{r, pm.toImage(), sr});
    }

    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr,
                   Qt::ImageConversionFlags) override
    {
        m_page->ops.append(pageop::Image{r, image, sr});
    }

    void drawTiledPixmap(const QRectF &r, const QPixmap &pm, const QPointF &offset) override
    {
        m_page->ops.append(pageop::Tiled{r, pm.toImage(), offset});
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QFont in = item.font();
        // The item's font may leave properties unresolved (text documents
        // do), which a painter would fill from its own font on replay: the
        // page keeps a font with every property set.  A size in points means
        // a different size on every device; on the page it is pixels of the
        // page's resolution.  The painter draws underline, overline and
        // strike-out lines itself right after the text, so the replayed text
        // must not draw them again.
        QFont f(in.family());
        f.setPixelSize(
            in.pixelSize() > 0
                ? in.pixelSize()
                : std::max(1, int(roundHalfEven(in.pointSizeF() * reportunits::kDpi / 72.0))));
        f.setWeight(in.weight());
        f.setItalic(in.italic());
        f.setStretch(in.stretch() > 0 ? in.stretch() : QFont::Unstretched);
        f.setFixedPitch(in.fixedPitch());
        f.setHintingPreference(in.hintingPreference());
        f.setStyleStrategy(in.styleStrategy());
        f.setUnderline(false);
        f.setOverline(false);
        f.setStrikeOut(false);
        m_page->ops.append(pageop::Text{p, item.text(), m_page->fontIndex(f)});
    }

private:
    Page *m_page;
};

PageRecorder::PageRecorder(Page *page)
    : m_page(page), m_engine(std::make_unique<RecordingPaintEngine>(page))
{}

PageRecorder::~PageRecorder() = default;

QPaintEngine *PageRecorder::paintEngine() const
{
    return m_engine.get();
}

int PageRecorder::metric(PaintDeviceMetric m) const
{
    const QSize s = m_page->size;
    const double dpi = reportunits::kDpi;
    switch (m) {
    case PdmWidth:
        return s.width();
    case PdmHeight:
        return s.height();
    case PdmWidthMM:
        return int(reportunits::pxToMm(s.width()));
    case PdmHeightMM:
        return int(reportunits::pxToMm(s.height()));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return int(dpi);
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}

} // namespace dorvane
