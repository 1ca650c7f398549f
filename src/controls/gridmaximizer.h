#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace dorvane {

// Maximising a grid over its whole window and back: the grid leaves its
// place (a placeholder keeps it in a layout or splitter), covers the
// window's whole client area, following its size, and returns to the same
// place.  Covering every pixel matters: a one-pixel margin would leave
// slivers of the hidden splitter handles, labels and panes showing.
class GridMaximizer : public QObject
{
public:
    bool isMaximized() const { return m_maximized; }
    void toggle(QWidget *grid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void maximize(QWidget *grid);
    void restore(QWidget *grid);

    bool m_maximized = false;
    QPointer<QWidget> m_grid;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_placeholder;
    QRect m_bounds;
};

} // namespace dorvane
