#include "reportengine/page.h"

#include <QPaintEngine>

namespace dorvane {

int Page::fontIndex(const QFont &font)
{
    // Pages hold few fonts; the most recent one is the usual hit.
    for (qsizetype i = fonts.size() - 1; i >= 0; --i) {
        if (fonts.at(i) == font)
            return int(i);
    }
    fonts.append(font);
    return int(fonts.size() - 1);
}

namespace {

struct Replayer
{
    QPainter &p;
    const Page &page;
    QTransform base;
    // A clip the painter had before the replay (in device coordinates); the
    // page's own clips are kept inside it.
    bool hasBaseClip = false;
    QPainterPath baseClip;
    int font = -1; // the page font set last

    void restoreBaseClip()
    {
        const QTransform t = p.transform();
        p.setTransform(QTransform());
        p.setClipPath(baseClip, Qt::ReplaceClip);
        p.setTransform(t);
    }

    void operator()(const pageop::Transform &o) { p.setTransform(o.transform * base); }
    void operator()(const pageop::Pen &o) { p.setPen(o.pen); }
    void operator()(const pageop::Brush &o) { p.setBrush(o.brush); }
    void operator()(const pageop::BrushOrigin &o) { p.setBrushOrigin(o.origin); }
    void operator()(const pageop::Background &o)
    {
        p.setBackgroundMode(o.mode);
        p.setBackground(o.brush);
    }
    void operator()(const pageop::Clip &o)
    {
        if (hasBaseClip) {
            if (!o.hasPath) {
                if (!o.enabled)
                    restoreBaseClip();
                return;
            }
            if (o.operation == Qt::NoClip || o.operation == Qt::ReplaceClip)
                restoreBaseClip();
            if (o.operation != Qt::NoClip)
                p.setClipPath(o.path, Qt::IntersectClip);
            return;
        }
        if (!o.hasPath) {
            p.setClipping(o.enabled);
            return;
        }
        if (o.operation == Qt::NoClip)
            p.setClipping(false);
        else
            p.setClipPath(o.path, o.operation);
    }
    void operator()(const pageop::Hints &o)
    {
        p.setRenderHints(QPainter::RenderHints(~0), false);
        p.setRenderHints(QPainter::RenderHints(o.hints), true);
    }
    void operator()(const pageop::Opacity &o) { p.setOpacity(o.opacity); }
    void operator()(const pageop::Path &o) { p.drawPath(o.path); }
    void operator()(const pageop::Polygon &o)
    {
        switch (QPaintEngine::PolygonDrawMode(o.mode)) {
        case QPaintEngine::PolylineMode:
            p.drawPolyline(o.points);
            break;
        case QPaintEngine::WindingMode:
            p.drawPolygon(o.points, Qt::WindingFill);
            break;
        case QPaintEngine::ConvexMode:
            p.drawConvexPolygon(o.points);
            break;
        default:
            p.drawPolygon(o.points, Qt::OddEvenFill);
            break;
        }
    }
    void operator()(const pageop::Rects &o)
    {
        p.drawRects(o.rects.constData(), int(o.rects.size()));
    }
    void operator()(const pageop::Lines &o)
    {
        p.drawLines(o.lines.constData(), int(o.lines.size()));
    }
    void operator()(const pageop::Ellipse &o) { p.drawEllipse(o.rect); }
    void operator()(const pageop::Points &o)
    {
        p.drawPoints(o.points.constData(), int(o.points.size()));
    }
    void operator()(const pageop::Image &o) { p.drawImage(o.target, o.image, o.source); }
    void operator()(const pageop::Tiled &o)
    {
        p.drawTiledPixmap(o.target, QPixmap::fromImage(o.image), o.offset);
    }
    void operator()(const pageop::Text &o)
    {
        if (o.font != font && o.font >= 0 && o.font < page.fonts.size()) {
            p.setFont(page.fonts.at(o.font));
            font = o.font;
        }
        p.drawText(o.baseline, o.text);
    }
};

} // namespace

void Page::replay(QPainter &painter) const
{
    painter.save();
    Replayer r{painter, *this, painter.transform(), false, QPainterPath(), -1};
    if (painter.hasClipping()) {
        r.hasBaseClip = true;
        r.baseClip = painter.transform().map(painter.clipPath());
    }
    for (const PageOp &op : ops)
        std::visit(r, op);
    painter.restore();
}

} // namespace dorvane
