#pragma once

#include "common/levelitems.h"

#include <QDialog>

class QMenu;
class QTableWidget;
class QToolButton;
class QPushButton;
class QKeyEvent;

namespace dorvane {

class LevelEditor;

// The level editor's window: a grid with a column per level (its header
// names the level) and a row per item, the item's text in its level's
// column.  Rows are dragged by their first, narrow column (or moved with
// Alt+Up/Down); the buttons (or Ctrl+Left/Right) move the current row's item
// a level down or up.  With level properties, a right click on the header
// (or the menu key) offers "Properties..." and a left click opens them.
class TGroupForm : public QDialog
{
    Q_OBJECT

public:
    // levelsChangeable off disables the level buttons and keys.
    TGroupForm(LevelEditor &editor, const QString &caption, bool levelsChangeable,
               QWidget *parent = nullptr);

    QTableWidget *fieldGrid() const { return m_grid; }
    QToolButton *downLevelButton() const { return m_down; }
    QToolButton *upLevelButton() const { return m_up; }
    QMenu *popupMenu() const { return m_menu; }

    // The gestures as the window runs them (grid rows, 0 the first item's):
    // a refusal is shown and the grid shows the items as they were.
    void moveRow(int from, int to);
    void changeLevel(int delta);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refill(int row);
    bool gridKey(QKeyEvent *event);
    void openMenu(int column, const QPoint &globalPos);

    LevelEditor &m_editor;
    QTableWidget *m_grid;
    QToolButton *m_down;
    QToolButton *m_up;
    QPushButton *m_close;
    QMenu *m_menu;
    bool m_filling = false;
    int m_dragRow = -1;
};

// Shows the level editor over the items, modal, titled caption; returns
// false at once, without a window, when there are no items.  A refusal while
// the levels are first put in order passes on with nothing changed.
bool runLevelEditor(const QString &caption, LevelItems items, bool levelsChangeable = true,
                    QWidget *parent = nullptr);

} // namespace dorvane
