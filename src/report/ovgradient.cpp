#include "report/ovgradient.h"

#include "common/errors.h"
#include "common/streams.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace dorvane {

TOvGradient::TOvGradient() : m_colors{0x9B0000, 0xFF8686, 0xFFC0C0, 0xFF8686, 0x9B0000} {}

void TOvGradient::setColorCount(int count)
{
    if (count <= 0)
        throw Error(QStringLiteral("Color count must be>0"));
    if (count >= 10000)
        throw Error(QStringLiteral("Color count must be<10000"));
    if (count == m_colors.size())
        return;
    m_colors.resize(count, colors::clBlack);
    changed();
}

TColor TOvGradient::color(int index) const
{
    if (index < 0 || index >= m_colors.size())
        throw Error(QStringLiteral("Index out of range"));
    return m_colors.at(index);
}

void TOvGradient::setColor(int index, TColor c)
{
    if (index < 0 || index >= m_colors.size())
        throw Error(QStringLiteral("Index out of range"));
    if (m_colors.at(index) == c)
        return;
    m_colors[index] = c;
    changed();
}

void TOvGradient::setStyle(Style style)
{
    if (style != m_style) {
        m_style = style;
        changed();
    }
}

void TOvGradient::setLineSize(int size)
{
    if (size != m_lineSize) {
        m_lineSize = size;
        changed();
    }
}

void TOvGradient::setLineAngle(int angle)
{
    if (angle == 0)
        angle = 1;
    else if (angle == 90)
        angle = 89;
    if (angle != m_lineAngle) {
        m_lineAngle = angle;
        changed();
    }
}

namespace {

QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The colour at position t (0..1) of the list, linear between neighbours.
QColor colorAt(const QList<QColor> &list, double t)
{
    if (list.size() == 1)
        return list.first();
    const double x = std::clamp(t, 0.0, 1.0) * double(list.size() - 1);
    const int i = std::min(int(x), int(list.size()) - 2);
    return mix(list.at(i), list.at(i + 1), x - i);
}

// Stops that hold each band's colour across the band, so the gradient shows
// bands of lineSize pixels over an extent.  At most 256 bands are made;
// beyond that a band is wider than lineSize.
QGradientStops bandStops(const QList<QColor> &list, double extent, int lineSize)
{
    const int bands = std::clamp(int(extent / std::max(1, lineSize)), 1, 256);
    QGradientStops stops;
    for (int i = 0; i < bands; ++i) {
        const QColor c = colorAt(list, bands == 1 ? 0.0 : double(i) / (bands - 1));
        const double from = double(i) / bands;
        const double to = double(i + 1) / bands;
        stops.append({from, c});
        stops.append({std::max(from, to - 1e-6), c});
    }
    return stops;
}

} // namespace

void TOvGradient::paint(QPainter &p, const QRectF &r) const
{
    if (r.isEmpty() || m_colors.isEmpty())
        return;
    QList<QColor> list;
    for (TColor c : m_colors)
        list.append(toQColor(c));
    if (list.size() == 1) {
        p.fillRect(r, list.first());
        return;
    }
    const QPointF c = r.center();
    switch (m_style) {
    case gsVertLine: {
        QLinearGradient g(r.left(), 0, r.right(), 0);
        g.setStops(bandStops(list, r.width(), m_lineSize));
        p.fillRect(r, g);
        break;
    }
    case gsHorzLine: {
        QLinearGradient g(0, r.top(), 0, r.bottom());
        g.setStops(bandStops(list, r.height(), m_lineSize));
        p.fillRect(r, g);
        break;
    }
    case gsAngleLine: {
        // Lines at the angle; the colour changes across them.
        const double a = (m_lineAngle + 90) * M_PI / 180.0;
        const QPointF d(std::cos(a), -std::sin(a));
        const double half = (std::abs(d.x()) * r.width() + std::abs(d.y()) * r.height()) / 2;
        QLinearGradient g(c - d * half, c + d * half);
        g.setStops(bandStops(list, 2 * half, m_lineSize));
        p.fillRect(r, g);
        break;
    }
    case gsCircle: {
        // The first colour is the outermost ring.
        const double radius = std::hypot(r.width(), r.height()) / 2;
        QRadialGradient g(c, radius);
        QList<QColor> inward(list.crbegin(), list.crend());
        g.setStops(bandStops(inward, radius, m_lineSize));
        p.fillRect(r, g);
        break;
    }
    case gsEllipse: {
        QRadialGradient g(QPointF(0.5, 0.5), 0.5);
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        QList<QColor> inward(list.crbegin(), list.crend());
        g.setStops(bandStops(inward, std::max(r.width(), r.height()) / 2, m_lineSize));
        p.fillRect(r, list.first());
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(r);
        p.restore();
        break;
    }
    case gsRectangle: {
        // Concentric rectangles: four triangles meeting on the diagonals,
        // each shading from its edge to the centre.
        const QGradientStops stops =
            bandStops(list, std::min(r.width(), r.height()) / 2, m_lineSize);
        const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        const QPointF edgeMid[4] = {QPointF(c.x(), r.top()), QPointF(r.right(), c.y()),
                                    QPointF(c.x(), r.bottom()), QPointF(r.left(), c.y())};
        p.save();
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            QLinearGradient g(edgeMid[i], c);
            g.setStops(stops);
            p.setBrush(g);
            p.drawPolygon(QPolygonF{corners[i], corners[(i + 1) % 4], c});
        }
        p.restore();
        break;
    }
    }
}

void TOvGradient::write(QIODevice &s) const
{
    WriteInt32(qint32(m_colors.size()), s);
    for (TColor c : m_colors)
        WriteInt32(c, s);
    WriteInt32(m_lineSize, s);
    WriteInt32(qint32(m_style), s);
    WriteInt32(m_lineAngle, s);
}

void TOvGradient::read(QIODevice &s)
{
    const qint32 count = ReadInt32(s);
    const qint64 left = bytesLeft(s);
    if (count > 0 && left >= 0 && qint64(count) * 4 > left)
        throwStreamReadError();
    // The count is set first (with its range errors), then each colour.
    setColorCount(count);
    for (int i = 0; i < count; ++i)
        setColor(i, ReadInt32(s));
    setLineSize(ReadInt32(s));
    const qint32 style = ReadInt32(s);
    if (style < gsCircle || style > gsAngleLine)
        throwStreamReadError();
    setStyle(Style(style));
    setLineAngle(ReadInt32(s));
}

} // namespace dorvane
