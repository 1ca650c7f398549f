#pragma once

#include "controls/dbtreemodel.h"
#include "controls/gridmaximizer.h"

#include <QPointer>
#include <QTreeView>
#include <QWidget>
#include <functional>

class QLabel;

namespace dorvane {

class DataSet;
class Table;

// A small panel with a grey gradient that shows a text at a point of a
// window: its bottom left corner at the point.  One exists at a time;
// leaving it with the mouse hides it.
class THintPanel : public QWidget
{
    Q_OBJECT
public:
    // Closes the panel shown before, if any.
    static THintPanel *showText(QWidget *window, const QPoint &bottomLeft, const QString &text);
    static THintPanel *current();
    QString text() const;

    // A double click on the text (either button).
    std::function<void()> onDoubleClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    THintPanel(QWidget *window, const QString &text);

    QLabel *m_label = nullptr;
};

// The records of a self-referencing table as a tree (see DBTreeModel): a
// tree view over the model with the selection rules, moves by drag and drop
// (and Ctrl+X, Ctrl+V on the keyboard), a hint panel on the right button
// and maximising over the window on a right double click.
class TDBTree : public QTreeView
{
    Q_OBJECT
public:
    explicit TDBTree(QWidget *parent = nullptr);
    ~TDBTree() override;

    DBTreeModel &treeModel() { return m_model; }
    const DBTreeModel &treeModel() const { return m_model; }

    // Properties ------------------------------------------------------------
    bool showPanelHint() const { return m_showPanelHint; }
    void setShowPanelHint(bool on) { m_showPanelHint = on; }
    bool allowLeafSelect() const { return m_allowLeafSelect; }
    void setAllowLeafSelect(bool on) { m_allowLeafSelect = on; }
    bool allowNodeMove() const { return m_allowNodeMove; }
    void setAllowNodeMove(bool on);
    bool rightButtonMaximize() const { return m_rightButtonMaximize; }
    void setRightButtonMaximize(bool on) { m_rightButtonMaximize = on; }
    Table *dataSet() const { return m_model.table(); }
    // Only a table: anything else throws "Data set can be only TTable
    // Component!" and keeps the table set before.
    void setDataSet(DataSet *dataSet);
    const QString &rootValue() const { return m_model.rootValue(); }
    void setRootValue(const QString &text) { m_model.setRootValue(text); }
    const QString &nilValue() const { return m_model.nilValue(); }
    void setNilValue(const QString &value) { m_model.setNilValue(value); }
    const QString &parentKeyField() const { return m_model.parentKeyField(); }
    void setParentKeyField(const QString &name) { m_model.setParentKeyField(name); }
    const QString &primaryKeyField() const { return m_model.primaryKeyField(); }
    void setPrimaryKeyField(const QString &name) { m_model.setPrimaryKeyField(name); }

    // The text of the node for the table's current record.
    std::function<void(TDBTree &, QString &text)> onGetNodeData;
    // May refuse a move (see DBTreeModel::onCanMove).
    std::function<bool(TDBTree &, const QString &sourceKey, const QString &targetKey)> onCanMove;
    // A click on a node, and once after a move.
    std::function<void(TDBTree &)> onClick;
    // After a move wrote the node's new parent, before that click: other
    // data sets over the table may read it again.
    std::function<void(TDBTree &)> onMoved;

    // Operations ------------------------------------------------------------
    void BuildTree();
    // Selects the first node with the key, its ancestors expanded.
    bool SelectNodeByKey(const QString &key);
    // Shows in table the records of the selected node: its children, or its
    // siblings with the cursor on its own record when it has none.
    void ShowNodeRecords(Table *table, const QString &keyField, const QString &extraFilter,
                         bool useRange, const QString &parentField);
    QString NodeKey(int number) const { return m_model.nodeKey(number); }
    QString NodeParentKey(int number) const { return m_model.nodeParentKey(number); }

    // Nodes by number (1 = the root, display order over the whole tree).
    int selectedNode() const;
    // Expands the node's ancestors and selects it.
    void selectNode(int number);
    bool isNodeExpanded(int number) const;
    void setNodeExpanded(int number, bool expanded);
    // Moves a node under another, as a drop does; errors are shown.
    void moveNodeTo(int source, int target);
    bool isMaximized() const { return m_maximizer.isMaximized(); }
    void toggleMaximized();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applySelectionRule();
    int nodeAt(const QPoint &pos) const;
    bool acceptsDrag(const QDropEvent *event) const;

    DBTreeModel m_model;
    GridMaximizer m_maximizer;
    bool m_showPanelHint = true;
    bool m_allowLeafSelect = false;
    bool m_allowNodeMove = false;
    bool m_rightButtonMaximize = true;
    int m_dragSource = 0;
    QPoint m_pressPos;
    int m_cutNode = 0; // Ctrl+X
};

} // namespace dorvane
