#pragma once

#include <QDialog>
#include <QListWidget>

class QLabel;
class QTableWidget;
class QToolButton;

namespace dorvane {

class SortGroupChoice;

// The GROUP BY result list: an entry dragged with the mouse onto another
// entry takes its place.  A drop below the last entry is refused.
class GroupResultList : public QListWidget
{
    Q_OBJECT

public:
    using QListWidget::QListWidget;

signals:
    void dragged(int from, int to);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_dragRow = -1;
    bool m_dragging = false;
    QPoint m_pressed;
};

// The sort and grouping window over a SortGroupChoice, which holds every
// rule: the window shows its lists (entries by their labels) and passes the
// gestures on.  Keys: Enter moves an entry across, Delete takes it back,
// Space toggles a sort direction, Alt+Up and Alt+Down move a result entry.
class TOrdGrpForm : public QDialog
{
    Q_OBJECT

public:
    explicit TOrdGrpForm(SortGroupChoice &choice, QWidget *parent = nullptr);

    // The lists' font.
    void setListFont(const QFont &font);
    // Shows the choice's lists anew, keeping the current rows where they
    // still are.
    void refresh();

    QListWidget *groupSource() const { return m_groupSource; }
    GroupResultList *groupResult() const { return m_groupResult; }
    QListWidget *orderSource() const { return m_orderSource; }
    QTableWidget *orderResult() const { return m_orderResult; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void groupGo();
    void groupBack();
    void orderGo();
    void orderBack();
    void orderToggle(int row);
    // A gesture that changed the choice, with the row to make current in
    // the list it concerns.
    void changed(QAbstractItemView *view, int row);
    bool keyPressed(QObject *watched, int key, Qt::KeyboardModifiers modifiers);

    SortGroupChoice &m_choice;
    QListWidget *m_groupSource;
    GroupResultList *m_groupResult;
    QListWidget *m_orderSource;
    QTableWidget *m_orderResult;
    QToolButton *m_numBtnGo;
    QToolButton *m_numBtnBack;
    QToolButton *m_orderBtnGo;
    QToolButton *m_orderBtnBack;
};

} // namespace dorvane
