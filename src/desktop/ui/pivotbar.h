#pragma once

#include "cube/pivotstate.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <vector>

class QButtonGroup;
class QHBoxLayout;
class QMenu;
class QToolButton;

namespace dorvane {

// The pivot bar: a group of the dimensions on rows, one of those on
// columns (a button each, down while open) and one of the summaries (the
// current one down).  A click opens or closes a dimension; dragging its
// button into the other group (or along its own) moves it there; its menu
// (right click, Shift+F10 or the menu key) offers the same moves for the
// keyboard.  A click on a summary makes it current.
class PivotBar : public QWidget
{
    Q_OBJECT
public:
    PivotBar(const QStringList &dimensions, const QStringList &summaries,
             QWidget *parent = nullptr);

    const PivotState &state() const { return m_state; }
    void setState(const PivotState &state);
    QToolButton *dimensionButton(int dimension) const { return m_dimButtons[size_t(dimension)]; }
    QToolButton *summaryButton(int summary) const { return m_sumButtons[size_t(summary)]; }
    // The group a dimension's button sits in.
    QWidget *group(PivotAxis axis) const;
    // A dimension's menu, shown at its button.
    QMenu *showMenu(int dimension);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrange();
    void drop(int dimension, const QPoint &globalPos);
    void moveAlong(int dimension, int step);
    int dimensionOf(QObject *button) const;

    PivotState m_state;
    std::vector<QToolButton *> m_dimButtons;
    std::vector<QToolButton *> m_sumButtons;
    QWidget *m_rowsGroup = nullptr;
    QWidget *m_columnsGroup = nullptr;
    QHBoxLayout *m_rowsLayout = nullptr;
    QHBoxLayout *m_columnsLayout = nullptr;
    QButtonGroup *m_summaryGroup = nullptr;
    int m_pressed = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
};

} // namespace dorvane
