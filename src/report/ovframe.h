#pragma once

#include "common/colors.h"
#include "reportengine/graphicstyles.h"

#include <QObject>
#include <QRect>
#include <functional>

class QIODevice;
class QPainter;

namespace dorvane {

// The frame of the program's report controls: four independent sides drawn
// as strips Width pixels thick, with their own pen and brush styles.  Its
// parts are properties, so that a window edits one side or the width of a
// control's frame by name.
class TOvFrame
{
    Q_GADGET
    Q_PROPERTY(dorvane::TColor color READ color WRITE setColor)
    Q_PROPERTY(int width READ width WRITE setWidth)
    Q_PROPERTY(bool drawLeft READ drawLeft WRITE setDrawLeft)
    Q_PROPERTY(bool drawRight READ drawRight WRITE setDrawRight)
    Q_PROPERTY(bool drawTop READ drawTop WRITE setDrawTop)
    Q_PROPERTY(bool drawBottom READ drawBottom WRITE setDrawBottom)
    Q_PROPERTY(dorvane::PenStyle penStyle READ penStyle WRITE setPenStyle)
    Q_PROPERTY(dorvane::BrushStyle brushStyle READ brushStyle WRITE setBrushStyle)

public:
    TColor color() const { return m_color; }
    int width() const { return m_width; }
    bool drawLeft() const { return m_left; }
    bool drawRight() const { return m_right; }
    bool drawTop() const { return m_top; }
    bool drawBottom() const { return m_bottom; }
    PenStyle penStyle() const { return m_penStyle; }
    BrushStyle brushStyle() const { return m_brushStyle; }

    void setColor(TColor v) { set(m_color, v); }
    void setWidth(int v) { set(m_width, v); }
    void setDrawLeft(bool v) { set(m_left, v); }
    void setDrawRight(bool v) { set(m_right, v); }
    void setDrawTop(bool v) { set(m_top, v); }
    void setDrawBottom(bool v) { set(m_bottom, v); }
    void setPenStyle(PenStyle v) { set(m_penStyle, v); }
    void setBrushStyle(BrushStyle v) { set(m_brushStyle, v); }

    // Called when a value changes (the owning control repaints).
    std::function<void()> onChange;

    // A frame draws something only with a side on and a width above 0.
    bool visible() const { return m_width > 0 && (m_left || m_right || m_top || m_bottom); }
    // The width a drawn side takes, 0 for a side that is not drawn.
    int leftWidth() const { return m_left ? m_width : 0; }
    int rightWidth() const { return m_right ? m_width : 0; }
    int topWidth() const { return m_top ? m_width : 0; }
    int bottomWidth() const { return m_bottom ? m_width : 0; }

    // Draws the drawn sides along the edges of area.  Hatched strips are
    // first filled with the background colour unless the control is
    // transparent.
    void paint(QPainter &painter, const QRect &area, TColor background, bool transparent) const;

    // 16 bytes: DrawLeft, DrawRight, DrawTop, DrawBottom (bytes), Color,
    // Width (int32), PenStyle, BrushStyle (int16).
    void write(QIODevice &stream) const;
    void read(QIODevice &stream);

    bool operator==(const TOvFrame &o) const
    {
        return m_color == o.m_color && m_width == o.m_width && m_left == o.m_left &&
               m_right == o.m_right && m_top == o.m_top && m_bottom == o.m_bottom &&
               m_penStyle == o.m_penStyle && m_brushStyle == o.m_brushStyle;
    }

private:
    template <class T> void set(T &field, T value)
    {
        if (field == value)
            return;
        field = value;
        if (onChange)
            onChange();
    }

    TColor m_color = colors::clBlack;
    int m_width = 1;
    bool m_left = false;
    bool m_right = false;
    bool m_top = false;
    bool m_bottom = false;
    PenStyle m_penStyle = PenStyle::Solid;
    BrushStyle m_brushStyle = BrushStyle::Solid;
};

} // namespace dorvane
