#pragma once

#include <QPointer>
#include <QRect>

class QWidget;

namespace dorvane {

// Maximising a grid over its whole window and back: the grid leaves its
// place (a placeholder keeps it in a layout or splitter), covers the
// window's client area from (1, 1), and returns to the same place.
class GridMaximizer
{
public:
    bool isMaximized() const { return m_maximized; }
    void toggle(QWidget *grid);

private:
    void maximize(QWidget *grid);
    void restore(QWidget *grid);

    bool m_maximized = false;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_placeholder;
    QRect m_bounds;
};

} // namespace dorvane
