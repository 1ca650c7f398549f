#pragma once

#include "common/colors.h"

#include <QList>
#include <QRectF>
#include <functional>

class QIODevice;
class QPainter;

namespace dorvane {

// A multi-colour gradient: the colours spread over an area in one of six
// styles, in bands LineSize pixels wide.
class TOvGradient
{
public:
    enum Style { gsCircle, gsVertLine, gsHorzLine, gsRectangle, gsEllipse, gsAngleLine };

    // The report default: vertical lines, dark blue to pale blue in the
    // middle and back, line size 2, angle 45.
    TOvGradient();

    int colorCount() const { return int(m_colors.size()); }
    // Raises Error "Color count must be>0" or "Color count must be<10000";
    // new entries are black.
    void setColorCount(int count);
    // Raises Error "Index out of range" outside the list.
    TColor color(int index) const;
    void setColor(int index, TColor color);
    const QList<TColor> &colors() const { return m_colors; }

    Style style() const { return m_style; }
    void setStyle(Style style);
    int lineSize() const { return m_lineSize; }
    void setLineSize(int size);
    int lineAngle() const { return m_lineAngle; }
    // 0 is stored as 1 and 90 as 89: the lines are never exactly level or
    // upright.
    void setLineAngle(int angle);

    std::function<void()> onChange;

    void paint(QPainter &painter, const QRectF &area) const;

    // int32 count, the colours, int32 LineSize, int32 Style, int32 LineAngle.
    void write(QIODevice &stream) const;
    void read(QIODevice &stream);

    bool operator==(const TOvGradient &o) const
    {
        return m_colors == o.m_colors && m_style == o.m_style && m_lineSize == o.m_lineSize &&
               m_lineAngle == o.m_lineAngle;
    }

private:
    void changed()
    {
        if (onChange)
            onChange();
    }

    QList<TColor> m_colors;
    Style m_style = gsVertLine;
    int m_lineSize = 2;
    int m_lineAngle = 45;
};

} // namespace dorvane
