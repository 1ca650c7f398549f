#pragma once

#include "controls/customlookuparea.h"
#include "controls/gridlayoutstate.h"
#include "controls/gridmaximizer.h"
#include "controls/layoutkeeper.h"
#include "controls/lookupcells.h"
#include "controls/lookupmaster.h"

#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <functional>
#include <memory>

namespace dorvane {

class DataSet;
class DataSetModel;
class DataSource;
class Field;
class RegistryStore;
class TCustomLookupArea;
class TGridSpinButton;
class TLookupGrid;
class DBGridDelegate;
class GridRowWindow;

// The data grid every window shows data in: a view over the engine's data
// set model that paints only the rows in sight and follows the data set's
// current record.  It adds lookup areas on its fields, several lines per
// row with a spin button in the corner, maximising by a right double
// click, a veto on the cell editor, a second grid kept in step and the
// column layout kept in the registry.
//
// Keys: Enter after an edit stores it and moves to the next row, Escape
// takes the edit back, Ctrl+Home / Ctrl+End go to the first and last
// record, Page Up / Page Down move by a page, Tab and Shift+Tab go from
// cell to cell and row to row but stop at the last and first cells.
class TDBLookupGrid : public QTableView, public LookupMaster, private CellEditorHost
{
    Q_OBJECT
public:
    explicit TDBLookupGrid(QWidget *parent = nullptr);
    ~TDBLookupGrid() override;

    DataSource *dataSource() const;
    void setDataSource(DataSource *source);
    DataSet *dataSet() const;
    DataSetModel *dataModel() const { return m_model; }
    // The rows the view holds (see GridRowWindow); the view's rows are its
    // rows, the data set's records are the data model's.
    GridRowWindow *rowWindow() const { return m_window; }
    // The field of a column (model order); null when none.
    Field *fieldAt(int column) const;
    // The field of the current column.
    Field *selectedField() const;

    bool saveLayoutToRegistry() const { return m_layout.enabled(); }
    void setSaveLayoutToRegistry(bool on);
    // The registry the layout goes to; the user's own store when not set.
    void setRegistryStore(RegistryStore *registry) { m_layout.setRegistryStore(registry); }
    bool isMaximized() const { return m_maximizer.isMaximized(); }
    int linesPerRow() const { return m_linesPerRow; }
    // Throws "Value must be greater than 0" for lines <= 0.
    void setLinesPerRow(int lines);
    bool showSpinBtn() const { return m_showSpinBtn; }
    void setShowSpinBtn(bool show);
    bool oldStyleEditor() const { return m_oldStyleEditor; }
    void setOldStyleEditor(bool on) { m_oldStyleEditor = on; }
    bool rowResize() const { return m_rowResize; }
    void setRowResize(bool on);
    bool rightButtonMaximize() const { return m_rightButtonMaximize; }
    void setRightButtonMaximize(bool on) { m_rightButtonMaximize = on; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    TLookupGrid *syncLookupGrid() const;
    void setSyncLookupGrid(TLookupGrid *grid);

    std::function<void(TDBLookupGrid &)> onMaximize;
    std::function<void(TDBLookupGrid &)> onSpinBtnClick;
    std::function<void(TDBLookupGrid &)> onDblClick;
    std::function<void(TDBLookupGrid &)> onClick;
    // Before a cell becomes current (column, and row of the data model).
    std::function<void(TDBLookupGrid &, int column, int row, bool &canSelect)> onSelectCell;
    using MouseEvent =
        std::function<void(TDBLookupGrid &, Qt::MouseButton, Qt::KeyboardModifiers, QPoint)>;
    MouseEvent onMouseDown;
    MouseEvent onMouseUp;
    std::function<void(TDBLookupGrid &, Qt::KeyboardModifiers, QPoint)> onMouseMove;
    std::function<void(TDBLookupGrid &, Field *, bool &showEditor)> onShowEditor;
    // Before the cell editor's text goes into its field (which cuts a
    // string to the field's size): throwing refuses the text, the field
    // keeps its value and the user is told why.
    std::function<void(TDBLookupGrid &, Field *, const QString &text)> onSetText;
    std::function<void(TDBLookupGrid &)> onEditEnter;
    std::function<void(TDBLookupGrid &)> onEditExit;
    std::function<void(TDBLookupGrid &, int from, int to)> onColMoved;
    std::function<void(TDBLookupGrid &)> onColResized;
    std::function<void(TDBLookupGrid &)> onRowResized;
    // Owner drawing of a data cell, called after the grid has drawn it: the
    // cell's rectangle (the painter is clipped to it), its field, the value
    // of its row and its state (selected, focused).  Painting the whole
    // rectangle replaces the grid's drawing.
    using DrawDataCell = std::function<void(TDBLookupGrid &, QPainter &, const QRect &, Field *,
                                            const QVariant &value, QStyle::State)>;
    DrawDataCell onDrawDataCell;
    // The "..." button of a field's cells (a memo, a picture): whether a
    // field has one is asked (preset false) once the grid shows a data
    // set's columns anew, and by refreshEditButtons.  The current cell
    // shows the button at its right edge; a click on it, or Ctrl+Enter
    // while no editor is open, calls onEditButtonClick.
    std::function<void(TDBLookupGrid &, Field *, bool &showEditButton)> onShowEditButton;
    std::function<void(TDBLookupGrid &, Field *)> onEditButtonClick;
    void refreshEditButtons();
    bool hasEditButton(int column) const;
    // Where the button of a cell is drawn, in the viewport; empty for a
    // cell without one (only the current cell shows it).
    QRect editButtonRect(const QModelIndex &index) const;
    static constexpr int kEditButtonWidth = 16;

    // Data rows wholly in sight.
    int visibleRowCount() const;
    // Rows the grid shows, the title row included (see gridShownRows).
    int gridRowCount() const;
    int dataRowHeight() const;
    int titleRowHeight() const;
    // Scrolls so that a record (0-based) is the top row in sight.
    void scrollToRecord(int top);
    // The scroll bar over all the records, shown while the view holds only
    // some of them.
    QScrollBar *recordScrollBar() const { return m_recordBar; }
    TGridSpinButton *spinButton() const { return m_spin; }
    void spinClicked(bool up);

    void toggleMaximize();
    // Copying a change to or from the grid kept in step.
    bool isSyncing() const { return m_syncing; }

    // Layout changes made between these calls save nothing.
    void beginLayoutUpdate() { m_layout.beginUpdate(); }
    void endLayoutUpdate() { m_layout.endUpdate(); }
    GridLayoutState currentLayout() const;
    void applyLayout(const GridLayoutState &state);
    QString layoutKey() const;
    void saveLayout();
    void restoreLayout();

    // The open lookup area (null when none) and the open cell editor.
    TCustomLookupArea *openArea() const override { return m_cell.area.get(); }
    // The width a column of field starts with: its widest display text
    // (digits, sign, separators, decimals; the longest date) in the cell
    // font, never narrower than its title.
    static int defaultColumnWidth(const Field &field, const QFontMetrics &cells,
                                  const QFontMetrics &titles);
    QWidget *cellEditor() const override { return m_cell.editor; }
    CellEditorHost *cellHost() { return this; }
    // Whether the editor may open on the current cell (a field, editable,
    // and OnShowEditor agrees).
    bool canShowEditor();
    // Stores the editor's text in its field; throws the field's error.
    void commitEditor();

    // LookupMaster
    Kind lookupKind() const override { return Kind::DataGrid; }
    QWidget *lookupWidget() override { return this; }
    bool lookupEditable() const override;
    Field *lookupField() const override { return selectedField(); }
    QWidget *lookupEditor() const override { return m_cell.editor; }
    void acceptLookupChoice(const QString &text) override;
    void lookupAreaClosed(TCustomLookupArea *area) override;
    void reopenLookupEditor() override;
    RefusalStyle refusalStyle() const override { return RefusalStyle::CaretAtEnd; }

protected:
    // Painting of one data cell; the picture grid draws pictures and memos.
    virtual void paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    // Letters typed where no editor may open do not move the current row.
    void keyboardSearch(const QString &) override {}
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DBGridDelegate;
    class GridLink;

    void followDataSet(int row);
    void recenterWindow();
    void syncRecordBar();
    void placeRecordBar();
    void applyRowHeights();
    void alignWholeRows();
    void defaultColumnWidths();
    void modelAboutToReset();
    void modelWasReset();
    void columnResized(int logical, int oldSize, int newSize);
    void columnMoved(int logical, int from, int to);
    void editorCreated(QWidget *editor);
    void editorDestroyed(QWidget *editor);
    void editorEdited();
    QWidget *hostWidget() override { return this; }
    bool editorKeyPress(QKeyEvent *event) override;
    void editorKeyRelease(QKeyEvent *event) override;
    void editorFocusIn() override;
    void editorFocusOut(bool leaving) override;
    void openLookupArea();
    void closeLookupArea();
    void pressEditButton();
    void paintEditButton(QPainter *painter, const QModelIndex &index) const;
    TCustomLookupArea *findArea(Field *field) const;
    bool tabWraps(CursorAction action, const QModelIndex &target) const;
    // The record (0-based) Tab or Shift+Tab goes on to when it wraps; -1 at
    // an end of the data set.
    int tabNextRecord(CursorAction action) const;
    bool leavingCell(const QModelIndex &target);
    void validateLeaving();
    void enterPressed();
    void escapePressed();
    void showEditorNow();
    bool editing() const;

    DataSetModel *m_model;
    GridRowWindow *m_window;
    QScrollBar *m_recordBar = nullptr;
    bool m_scrolling = false;
    int m_currentColumn = 0;
    std::unique_ptr<GridLink> m_link;
    DBGridDelegate *m_delegate;
    TGridSpinButton *m_spin = nullptr;
    GridMaximizer m_maximizer;
    LayoutKeeper m_layout{*this};
    QPointer<TLookupGrid> m_syncGrid;
    LookupEditorHost m_cell;
    QString m_textAtAreaOpen;
    bool m_editorModified = false;
    int m_linesPerRow = 1;
    bool m_showSpinBtn = true;
    bool m_oldStyleEditor = true;
    bool m_rowResize = false;
    bool m_rightButtonMaximize = true;
    bool m_readOnly = false;
    bool m_following = false;
    bool m_syncing = false;
    // Column layouts of the tables shown in this grid, by the data set's
    // content key, and the key of what it shows now.
    QHash<QString, GridLayoutState> m_columnMemory;
    QString m_shownKey;
    // The content key and the fields of the data set the current column
    // was chosen in.
    QString m_columnKey;
    QStringList m_columnFields;
    // The open editor began the data set's edit (tables with record locks).
    bool m_editOpenedByEditor = false;
    // The fields whose cells have the "..." button, by name in capitals.
    QSet<QString> m_buttonFields;
};

} // namespace dorvane
