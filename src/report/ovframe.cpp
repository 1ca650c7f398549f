#include "report/ovframe.h"

#include "common/errors.h"
#include "common/streams.h"

#include <QPainter>
#include <QPolygon>

namespace dorvane {

void TOvFrame::paint(QPainter &p, const QRect &a, TColor background, bool transparent) const
{
    if (!visible())
        return;
    const int w = m_width;
    // Strips of neighbouring sides overlap at the corners.
    QList<QRect> strips;
    if (m_left)
        strips.append(QRect(a.left(), a.top(), w, a.height()));
    if (m_top)
        strips.append(QRect(a.left(), a.top(), a.width(), w));
    if (m_right)
        strips.append(QRect(a.left() + a.width() - w, a.top(), w, a.height()));
    if (m_bottom)
        strips.append(QRect(a.left(), a.top() + a.height() - w, a.width(), w));

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor c = toQColor(m_color);
    QPen pen(c, 1, toQtPenStyle(m_penStyle), Qt::SquareCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    for (const QRect &s : std::as_const(strips)) {
        if (m_brushStyle != BrushStyle::Solid) {
            if (!transparent)
                p.fillRect(s, toQColor(background));
            p.setPen(pen);
            p.setBrush(makeBrush(m_color, m_brushStyle));
            // An outlined rectangle covering the strip's pixels exactly.
            p.drawRect(s.adjusted(0, 0, -1, -1));
        } else if (m_penStyle == PenStyle::Solid) {
            p.fillRect(s, c);
        } else {
            p.fillRect(s, c);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const QPolygon edges{QPoint(s.left(), s.top()), QPoint(s.right(), s.top()),
                                 QPoint(s.right(), s.bottom()), QPoint(s.left(), s.bottom())};
            p.drawPolyline(edges);
        }
    }
    p.restore();
}

void TOvFrame::write(QIODevice &s) const
{
    WriteByte(m_left ? 1 : 0, s);
    WriteByte(m_right ? 1 : 0, s);
    WriteByte(m_top ? 1 : 0, s);
    WriteByte(m_bottom ? 1 : 0, s);
    WriteInt32(m_color, s);
    WriteInt32(m_width, s);
    WriteInt16(qint16(m_penStyle), s);
    WriteInt16(qint16(m_brushStyle), s);
}

void TOvFrame::read(QIODevice &s)
{
    const bool left = ReadByte(s) != 0;
    const bool right = ReadByte(s) != 0;
    const bool top = ReadByte(s) != 0;
    const bool bottom = ReadByte(s) != 0;
    const qint32 color = ReadInt32(s);
    const qint32 width = ReadInt32(s);
    const qint16 pen = ReadInt16(s);
    const qint16 brush = ReadInt16(s);
    if (pen < 0 || pen > qint16(PenStyle::InsideFrame) || brush < 0 ||
        brush > qint16(BrushStyle::DiagCross))
        throwStreamReadError();
    setDrawLeft(left);
    setDrawRight(right);
    setDrawTop(top);
    setDrawBottom(bottom);
    setColor(color);
    setWidth(width);
    setPenStyle(PenStyle(pen));
    setBrushStyle(BrushStyle(brush));
}

} // namespace dorvane
