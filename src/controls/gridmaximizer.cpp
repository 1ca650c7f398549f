#include "controls/gridmaximizer.h"

#include <QEvent>
#include <QLayout>
#include <QSplitter>
#include <QWidget>

namespace dorvane {

void GridMaximizer::toggle(QWidget *grid)
{
    if (m_maximized)
        restore(grid);
    else
        maximize(grid);
    m_maximized = !m_maximized;
}

void GridMaximizer::maximize(QWidget *grid)
{
    QWidget *window = grid->window();
    m_parent = grid->parentWidget();
    m_bounds = grid->geometry();
    if (!m_parent || window == grid)
        return;
    // Keep the grid's slot where a layout or splitter would close it up.
    auto *placeholder = new QWidget;
    placeholder->setObjectName(QStringLiteral("GridPlaceholder"));
    if (auto *splitter = qobject_cast<QSplitter *>(m_parent.data())) {
        splitter->replaceWidget(splitter->indexOf(grid), placeholder);
    } else if (m_parent->layout() && m_parent->layout()->indexOf(grid) >= 0) {
        delete m_parent->layout()->replaceWidget(grid, placeholder);
    } else {
        placeholder->setParent(m_parent);
        placeholder->setGeometry(m_bounds);
    }
    m_placeholder = placeholder;
    grid->setParent(window);
    grid->setGeometry(window->rect());
    grid->raise();
    m_grid = grid;
    m_window = window;
    window->installEventFilter(this);
    grid->show();
    grid->setFocus();
}

void GridMaximizer::restore(QWidget *grid)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
    m_grid = nullptr;
    if (!m_parent) {
        grid->setGeometry(m_bounds);
        return;
    }
    auto *splitter = qobject_cast<QSplitter *>(m_parent.data());
    if (splitter && m_placeholder && splitter->indexOf(m_placeholder) >= 0) {
        // The splitter adopts the grid itself and lets the placeholder go.
        grid->setParent(nullptr);
        splitter->replaceWidget(splitter->indexOf(m_placeholder), grid);
    } else {
        grid->setParent(m_parent);
        if (m_placeholder && m_parent->layout() && m_parent->layout()->indexOf(m_placeholder) >= 0)
            delete m_parent->layout()->replaceWidget(m_placeholder, grid);
        else
            grid->setGeometry(m_bounds);
    }
    delete m_placeholder.data();
    grid->show();
    grid->setFocus();
}

bool GridMaximizer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && m_grid && event->type() == QEvent::Resize)
        m_grid->setGeometry(m_window->rect());
    return false;
}

} // namespace dorvane
