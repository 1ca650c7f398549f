/*
 * Draws the ruler above the rich text editor and turns mouse drags of its three indent markers
 * into a single signal. The owner passes the text's origin, width and dpi, then the marks of the
 * caret's paragraph; both calls only store and repaint. A press on a marker starts a drag, each
 * move updates a drag position clamped to the text width, and the release emits markerDropped with
 * the final x. The stored marks stay as they were until the owner sets new ones.
 */
#include "dialogs/rtfruler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace dorvane {

namespace {

// The scale band runs from kScaleTop to kScaleBottom; the first-line marker hangs above it and the
// other two sit below.
constexpr int kScaleTop = 4;
constexpr int kScaleBottom = 13;

} // namespace

RtfRuler::RtfRuler(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    QFont font = this->font();
    font.setPixelSize(9);
    setFont(font);
    setMouseTracking(false);
    setToolTip(QStringLiteral("Drag the markers to indent the paragraph"));
}

void RtfRuler::setGeometryOfText(int origin, int width, double dpi)
{
    m_origin = origin;
    m_width = std::max(0, width);
    // A zero or negative dpi falls back to 96, which keeps the tick step in paintEvent above zero
    // so its loop ends.
    m_dpi = dpi > 0 ? dpi : 96;
    update();
}

void RtfRuler::setMarks(const RtfEditorCore::RulerMarks &marks)
{
    m_marks = marks;
    update();
}

int RtfRuler::markerX(Marker marker) const
{
    // While a drag is on, the dragged marker is drawn at the pointer rather than at its stored
    // mark, so it follows the mouse before anything is applied.
    if (m_dragging && marker == m_dragged)
        return m_dragX;
    switch (marker) {
    case Marker::First:
        return m_marks.first;
    case Marker::Left:
        return m_marks.left;
    case Marker::Right:
        return m_marks.right;
    }
    return 0;
}

// The first-line marker points down from the top of the scale, the left
// and right markers point up from its bottom.
QRect RtfRuler::markerRect(Marker marker) const
{
    // The rectangle is centred on the marker's x: with origin 6 and x 48, its left edge is 6 + 48
    // - 4 = 50.
    const int x = m_origin + markerX(marker) - kMarkerWidth / 2;
    if (marker == Marker::First)
        return QRect(x, 0, kMarkerWidth, kScaleTop + 3);
    return QRect(x, kScaleBottom, kMarkerWidth, kHeight - kScaleBottom);
}

QPoint RtfRuler::markerCentre(Marker marker) const
{
    return markerRect(marker).center();
}

void RtfRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect scale(m_origin, kScaleTop, m_width, kScaleBottom - kScaleTop);
    p.fillRect(scale, palette().base());
    p.setPen(palette().mid().color());
    p.drawLine(0, kHeight - 1, width(), kHeight - 1);
    p.setPen(palette().text().color());
    // One step is an eighth of an inch, 12 px at 96 dpi; every eighth step (96 px) gets an inch
    // number instead of a tick, half inches get a 4 px tick, quarters 2 px and eighths 1 px.
    const double step = m_dpi / 8;
    for (int i = 1; i * step < m_width; ++i) {
        const int x = m_origin + int(std::lround(i * step));
        if (i % 8 == 0) {
            p.drawText(QRect(x - 10, kScaleTop, 20, kScaleBottom - kScaleTop), Qt::AlignCenter,
                       QString::number(i / 8));
        } else {
            const int length = i % 4 == 0 ? 4 : (i % 2 == 0 ? 2 : 1);
            const int mid = (kScaleTop + kScaleBottom) / 2;
            p.drawLine(x, mid - length / 2, x, mid - length / 2 + length);
        }
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(palette().button());
    for (Marker m : {Marker::First, Marker::Left, Marker::Right}) {
        const QRect r = markerRect(m);
        QPolygon shape;
        if (m == Marker::First)
            shape << r.topLeft() << r.topRight() << QPoint(r.center().x(), r.bottom());
        else
            shape << r.bottomLeft() << r.bottomRight() << QPoint(r.center().x(), r.top());
        p.drawPolygon(shape);
    }
}

void RtfRuler::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (Marker m : {Marker::First, Marker::Left, Marker::Right}) {
        // The hit box is one pixel wider on each side than the marker; markers are tried in the
        // order First, Left, Right, so where the left and right markers overlap the left one is
        // grabbed.
        const QRect r = markerRect(m).adjusted(-1, -1, 1, 1);
        if (r.contains(event->position().toPoint())) {
            m_dragging = true;
            m_dragged = m;
            // The marker's centre goes under the pointer.
            m_dragX = int(event->position().x()) - m_origin;
            update();
            return;
        }
    }
}

void RtfRuler::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Clamped to 0..width so a marker cannot be dragged outside the text.
    m_dragX = std::clamp(int(event->position().x()) - m_origin, 0, m_width);
    update();
}

void RtfRuler::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragX = std::clamp(int(event->position().x()) - m_origin, 0, m_width);
    // The drag ends before the signal goes out, so a handler that reads isDragging or calls
    // setMarks finds the ruler at rest and the marker drawn from m_marks again.
    m_dragging = false;
    const Marker dropped = m_dragged;
    const int x = m_dragX;
    update();
    emit markerDropped(dropped, x);
}

} // namespace dorvane
