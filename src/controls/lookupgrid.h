#pragma once

#include "controls/customlookuparea.h"
#include "controls/gridmaximizer.h"
#include "controls/lookupcells.h"
#include "controls/lookupmaster.h"

#include <QPointer>
#include <QTableWidget>
#include <functional>

namespace dorvane {

class TCustomLookupArea;
class TDBLookupGrid;

// A string grid with lookup areas (several may serve it, cell by cell),
// maximising by a right double click, a veto on the cell editor and a
// data grid kept in step.
class TLookupGrid : public QTableWidget, public LookupMaster, private CellEditorHost
{
    Q_OBJECT
public:
    explicit TLookupGrid(QWidget *parent = nullptr);
    TLookupGrid(int rows, int columns, QWidget *parent = nullptr);
    ~TLookupGrid() override;

    bool isMaximized() const { return m_maximizer.isMaximized(); }
    bool rightButtonMaximize() const { return m_rightButtonMaximize; }
    void setRightButtonMaximize(bool on) { m_rightButtonMaximize = on; }
    TDBLookupGrid *syncDBLookupGrid() const;
    void setSyncDBLookupGrid(TDBLookupGrid *grid);

    // The text of a cell; empty for a cell without an item.
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString &text);

    std::function<void(TLookupGrid &)> onMaximize;
    std::function<void(TLookupGrid &)> onColResized;
    std::function<void(TLookupGrid &)> onRowResized;
    // Offered each area serving the grid, in order; the first one left at
    // canShow = true opens.
    std::function<void(TLookupGrid &, TCustomLookupArea *, int column, int row, bool &canShow)>
        onShowLookup;
    std::function<void(TLookupGrid &, int column, int row, bool &showEditor)> onShowEditor;
    std::function<void(TLookupGrid &)> onEditEnter;
    std::function<void(TLookupGrid &)> onEditExit;

    void toggleMaximize();
    // Copying a change to or from the grid kept in step.
    bool isSyncing() const { return m_syncing; }
    TCustomLookupArea *openArea() const override { return m_cell.area.get(); }
    QWidget *cellEditor() const override { return m_cell.editor; }

    // LookupMaster
    Kind lookupKind() const override { return Kind::StringGrid; }
    QWidget *lookupWidget() override { return this; }
    bool lookupEditable() const override;
    QWidget *lookupEditor() const override { return m_cell.editor; }
    void acceptLookupChoice(const QString &text) override;
    void lookupAreaClosed(TCustomLookupArea *area) override;
    void reopenLookupEditor() override;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

    // The cells, for grids that show something else than their items (the
    // record view): the editor made for a cell, its text loaded from the
    // cell and stored back, and the painting of a cell.  The load, store
    // and paint hooks return false to leave the cell to the standard
    // handling.
    virtual QWidget *createCellEditor(QWidget *parent, const QModelIndex &index);
    virtual bool loadCellEditor(QWidget *, const QModelIndex &) { return false; }
    virtual bool storeCellEditor(QWidget *, const QModelIndex &) { return false; }
    virtual bool paintCell(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const
    {
        return false;
    }
    // The text a lookup list is positioned on when it opens on a cell.
    virtual QString lookupCellText(int row, int column) const { return cellText(row, column); }

    void openLookupArea();
    void closeLookupArea();
    // The open list checks the editor's text before the cell is left.
    void validateLeaving();
    bool editorKeyPress(QKeyEvent *event) override;
    void editorKeyRelease(QKeyEvent *event) override;
    void editorFocusIn() override;
    void editorFocusOut(bool leaving) override;

private:
    friend class LookupGridDelegate;
    void init();
    QWidget *hostWidget() override { return this; }
    void columnResized(int logical, int oldSize, int newSize);
    void columnMoved(int logical, int from, int to);

    GridMaximizer m_maximizer;
    QPointer<TDBLookupGrid> m_syncGrid;
    LookupEditorHost m_cell;
    bool m_rightButtonMaximize = true;
    bool m_syncing = false;
};

} // namespace dorvane
