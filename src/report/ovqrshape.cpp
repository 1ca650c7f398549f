/*
 * Paints two report controls that share the frame-and-gradient look: a shape, and a rectangle
 * drawn over an offset shadow. Each paint method takes its client area from ovDrawingArea, paints
 * the background where needed, and draws the figure. It then paints the frame last, over the whole
 * given area, so the frame lies on top. Both pen mode setters pass their value through
 * checkedPenMode before storing it.
 */
#include "report/ovqrshape.h"

#include "common/errors.h"
#include "reportengine/reportunits.h"

#include <QPainter>

namespace dorvane {

QRect ovDrawingArea(const QRect &area, const TOvFrame &frame, const PaintOptions &options)
{
    if (options.printing)
        return area;
    // Only the left and top sides shrink: a left width of 2 and a top width of 1 on a 100 by 50
    // area give 98 by 49, starting at (2,1).
    return area.adjusted(frame.leftWidth(), frame.topWidth(), 0, 0);
}

int checkedPenMode(int mode)
{
    if (mode < 0 || mode > 15)
        throw Error(QStringLiteral("PenMode must be from 0 to 15, not %1").arg(mode));
    return mode;
}

TOvQRShape::TOvQRShape(Report *owner) : ReportShape(owner), OvLook(this) {}

void TOvQRShape::paint(QPainter &p, const QRect &area, const PaintOptions &options)
{
    const QRect a = ovDrawingArea(area, frame(), options);
    // A white shape leaves its background alone.
    if (!transparent() && (useGradient() || color() != colors::clWhite))
        paintBackground(p, a, color(), transparent());
    const int fw = frame().width();
    // Where the right or bottom side is drawn, the figure gives up fw-1 pixels on that side: a
    // width of 3 takes 2 pixels, and a width of 1 takes none.
    const QRect figure =
        a.adjusted(0, 0, frame().drawRight() ? -(fw - 1) : 0, frame().drawBottom() ? -(fw - 1) : 0);
    drawShape(p, figure);
    frame().paint(p, area, color(), transparent());
}

TOvQRShadowRect::TOvQRShadowRect(Report *owner) : ReportPrintable(owner), OvLook(this)
{
    // 100 by 50 screen pixels.
    setWidth(reportunits::pxToMm(100, 96));
    setHeight(reportunits::pxToMm(50, 96));
}

namespace {

void drawBox(QPainter &p, const QRect &r, bool rounded, double curve)
{
    // GDI rectangles leave out their right and bottom edge.
    const QRect box = r.adjusted(0, 0, -1, -1);
    if (rounded)
        p.drawRoundedRect(box, curve / 2, curve / 2);
    else
        p.drawRect(box);
}

} // namespace

void TOvQRShadowRect::paint(QPainter &p, const QRect &area, const PaintOptions &options)
{
    const QRect a = ovDrawingArea(area, frame(), options);
    paintBackground(p, a, color(), transparent());
    const QRect r = a.adjusted(1, 1, -1, -1);
    // The curve is a screen measure; on paper it grows with the resolution.
    const double c = options.printing ? curve() * options.dpi / 96.0 : curve();
    const int sw = shadowWidth();
    p.save();
    // Example: with r from (1,1) to (98,48) and a shadow width of 4, the shadow spans (5,5) to
    // (98,48) and the main box spans (1,1) to (94,44). drawBox takes back the pixel that each call
    // adds.
    const QRect shadow(QPoint(r.left() + sw, r.top() + sw), QPoint(r.right(), r.bottom()));
    p.setPen(QPen(toQColor(shadowColor()), 1));
    p.setBrush(makeBrush(shadowColor(), shadowStyle()));
    drawBox(p, shadow.adjusted(0, 0, 1, 1), rounded(), c);
    const QRect main(QPoint(r.left(), r.top()), QPoint(r.right() - sw, r.bottom() - sw));
    // Under a non-solid shadow brush, the main box is first filled with the control colour, which
    // covers the shadow beneath it.
    if (shadowStyle() != BrushStyle::Solid)
        p.fillRect(main, toQColor(color()));
    p.setPen(makePen(penColor(), penWidth(), penStyle()));
    p.setBrush(makeBrush(brushColor(), brushStyle()));
    drawBox(p, main.adjusted(0, 0, 1, 1), rounded(), c);
    p.restore();
    frame().paint(p, area, color(), transparent());
}

} // namespace dorvane
