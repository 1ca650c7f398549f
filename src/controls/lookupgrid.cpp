/*
 * A table widget whose cell editor may be served by a lookup area placed under the current cell,
 * with maximising and a data grid kept in step. LookupGridDelegate creates the editor through the
 * grid, records it in m_cell, and passes load, store and paint to the grid's virtual hooks. edit()
 * opens the area once the editor exists, and destroyEditor and closeEditor close it. As
 * CellEditorHost the grid receives the editor's keys: the list takes them first, and Tab, Return
 * or a move to another cell make the list check the text. Column resizes, moves and horizontal
 * scrolling are copied to the synced data grid, and m_syncing on both sides stops a copy from
 * echoing back.
 */
#include "controls/lookupgrid.h"

#include "controls/customlookuparea.h"
#include "controls/dblookupgrid.h"
#include "controls/inplaceedit.h"
#include "widgets/errorguard.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace dorvane {

// The string grid's editor.
class LookupGridDelegate : public LookupCellDelegate
{
public:
    explicit LookupGridDelegate(TLookupGrid *grid) : LookupCellDelegate(grid, grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        // The grid's hook builds the editor, and m_cell.editor records it so the grid knows an
        // editor is open.
        QWidget *editor = m_grid->createCellEditor(parent, index);
        editor->setObjectName(QStringLiteral("InplaceEditor"));
        m_grid->m_cell.editor = editor;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (!m_grid->loadCellEditor(editor, index))
            LookupCellDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        if (!m_grid->storeCellEditor(editor, index))
            LookupCellDelegate::setModelData(editor, model, index);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!m_grid->paintCell(painter, option, index))
            LookupCellDelegate::paint(painter, option, index);
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        // Only the editor the grid tracks closes the area and clears the pointer; any other editor
        // is just destroyed.
        if (editor == m_grid->m_cell.editor) {
            m_grid->closeLookupArea();
            m_grid->m_cell.editor = nullptr;
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

private:
    TLookupGrid *m_grid;
};

TLookupGrid::TLookupGrid(QWidget *parent) : QTableWidget(parent)
{
    init();
}

TLookupGrid::TLookupGrid(int rows, int columns, QWidget *parent)
    : QTableWidget(rows, columns, parent)
{
    init();
}

void TLookupGrid::init()
{
    setItemDelegate(new LookupGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a selected cell start editing it.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            guarded(this, &TLookupGrid::columnResized));
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
            guarded(this, &TLookupGrid::columnMoved));
    connect(verticalHeader(), &QHeaderView::sectionResized, this, guarded(this, [this] {
                if (onRowResized)
                    onRowResized(*this);
            }));
}

TLookupGrid::~TLookupGrid()
{
    closeLookupArea();
}

QWidget *TLookupGrid::createCellEditor(QWidget *parent, const QModelIndex &)
{
    return new TMyInplaceEdit(parent);
}

TDBLookupGrid *TLookupGrid::syncDBLookupGrid() const
{
    return m_syncGrid;
}

void TLookupGrid::setSyncDBLookupGrid(TDBLookupGrid *grid)
{
    m_syncGrid = grid;
}

QString TLookupGrid::cellText(int row, int column) const
{
    const QTableWidgetItem *it = item(row, column);
    return it ? it->text() : QString();
}

void TLookupGrid::setCellText(int row, int column, const QString &text)
{
    if (QTableWidgetItem *it = item(row, column))
        it->setText(text);
    else
        setItem(row, column, new QTableWidgetItem(text));
}

bool TLookupGrid::lookupEditable() const
{
    // Editable as long as any edit trigger is set.
    return isEnabled() && editTriggers() != QAbstractItemView::NoEditTriggers;
}

bool TLookupGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // With an editor already open or an invalid index, there is no veto and no area; the base call
    // handles it.
    if (m_cell.editor || !index.isValid())
        return QTableWidget::edit(index, trigger, event);
    // For triggers other than NoEditTriggers, onShowEditor can set show to false to keep the cell
    // from opening; note the column-then-row order.
    if (trigger != QAbstractItemView::NoEditTriggers && onShowEditor) {
        bool show = true;
        onShowEditor(*this, index.column(), index.row(), show);
        if (!show)
            return false;
    }
    const bool opened = QTableWidget::edit(index, trigger, event);
    // The delegate's createEditor set m_cell.editor during the base call, so its being set means
    // an editor now exists.
    if (opened && m_cell.editor)
        openLookupArea();
    return opened;
}

void TLookupGrid::openLookupArea()
{
    // Any open area is closed first; if no area is chosen, the cell stays without one.
    closeLookupArea();
    const QModelIndex current = currentIndex();
    TCustomLookupArea *chosen = nullptr;
    for (TCustomLookupArea *area : lookupAreasOf(this)) {
        bool canShow = true;
        // Each area whose master is this grid is offered in form order; without onShowLookup the
        // first area wins.
        if (onShowLookup)
            onShowLookup(*this, area, current.column(), current.row(), canShow);
        if (canShow) {
            chosen = area;
            break;
        }
    }
    if (!chosen || !m_cell.editor)
        return;
    // The list is positioned on lookupCellText, which subclasses may override, not necessarily on
    // the item's text.
    m_cell.openUnder(chosen, *this, current, lookupCellText(current.row(), current.column()));
}

void TLookupGrid::closeLookupArea()
{
    m_cell.close();
}

void TLookupGrid::lookupAreaClosed(TCustomLookupArea *area)
{
    m_cell.area.forget(area);
}

void TLookupGrid::editorFocusIn()
{
    if (onEditEnter)
        onEditEnter(*this);
}

void TLookupGrid::editorFocusOut(bool leaving)
{
    if (onEditExit)
        onEditExit(*this);
    // leaving is true only when the focus left both the grid and the list; otherwise the area
    // stays open.
    if (leaving)
        closeLookupArea();
}

void TLookupGrid::reopenLookupEditor()
{
    // The focus goes back to the existing editor; without one, editing restarts on the current
    // cell through the overridden edit(), which consults the veto and opens an area again.
    if (m_cell.editor)
        m_cell.editor->setFocus();
    else
        QTableWidget::edit(currentIndex());
}

void TLookupGrid::acceptLookupChoice(const QString &text)
{
    if (!m_cell.editor)
        return;
    // The text is written according to the editor's kind and then fully selected, so the next
    // keystroke replaces the choice.
    setEditorText(m_cell.editor, text);
    selectAllEditor(m_cell.editor);
}

void TLookupGrid::validateLeaving()
{
    m_cell.validateLeaving();
}

bool TLookupGrid::editorKeyPress(QKeyEvent *event)
{
    const int key = event->key();
    // The open list gets the key first; keys it takes, and F3, never reach the grid.
    if (m_cell.listKeyPress(event))
        return true;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
        key == Qt::Key_Enter) {
        // Keys that leave the cell make the open list check the text first, which may throw; false
        // then lets the key go on to the delegate's standard handling.
        validateLeaving();
        return false;
    }
    // Escape is passed on untouched to the delegate's standard handling.
    if (key == Qt::Key_Escape)
        return false;
    // Other keys are offered to the open list as navigation; keys it does not use reach the
    // editor.
    return m_cell.navigate(key, event->modifiers());
}

void TLookupGrid::editorKeyRelease(QKeyEvent *event)
{
    m_cell.keyRelease(event);
}

void TLookupGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The area is closed before the base call ends the edit.
    if (editor && editor == m_cell.editor)
        closeLookupArea();
    QTableWidget::closeEditor(editor, hint);
}

QModelIndex TLookupGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex target = QTableWidget::moveCursor(action, modifiers);
    // Only a move that leaves the current cell while an editor is open triggers the check; a move
    // that stays put does not.
    if (m_cell.editor && target.isValid() && target != currentIndex())
        validateLeaving();
    return target;
}

void TLookupGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    if (m_cell.editor) {
        // A click outside any cell checks the text, then closes the editor with SubmitModelCache.
        // A click on another cell only checks and leaves the move to the base press, while a click
        // on the current cell refocuses the editor.
        if (!target.isValid() || target != currentIndex()) {
            validateLeaving();
            if (!target.isValid())
                closeEditor(m_cell.editor, QAbstractItemDelegate::SubmitModelCache);
        } else {
            m_cell.editor->setFocus();
        }
    }
    QTableWidget::mousePressEvent(event);
}

void TLookupGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The right double click toggles only when the option is on, and the base handler still gets
    // the event.
    if (event->button() == Qt::RightButton && m_rightButtonMaximize)
        toggleMaximize();
    QTableWidget::mouseDoubleClickEvent(event);
}

void TLookupGrid::toggleMaximize()
{
    // The open editor is closed before the grid changes size; NoHint means no move to another cell
    // follows.
    if (m_cell.editor)
        closeEditor(m_cell.editor, QAbstractItemDelegate::NoHint);
    m_maximizer.toggle(this);
    if (onMaximize)
        onMaximize(*this);
}

void TLookupGrid::focusOutEvent(QFocusEvent *event)
{
    QTableWidget::focusOutEvent(event);
    // The area closes only when neither it nor the editor holds the focus.
    if (m_cell.area && !m_cell.area->hasFocus() && !(m_cell.editor && m_cell.editor->hasFocus()))
        closeLookupArea();
}

void TLookupGrid::columnResized(int logical, int, int newSize)
{
    // m_syncing here and isSyncing on the other grid stop a resize copied there from being copied
    // back here.
    if (m_syncGrid && !m_syncing && !m_syncGrid->isSyncing()) {
        m_syncing = true;
        QHeaderView *other = m_syncGrid->horizontalHeader();
        // Sections are matched by visual position, so a column shown at visual 1 here resizes
        // whatever the other grid shows at visual 1; positions past the other grid's count are
        // ignored.
        const int visual = horizontalHeader()->visualIndex(logical);
        if (visual < other->count())
            other->resizeSection(other->logicalIndex(visual), newSize);
        m_syncing = false;
    }
    if (onColResized)
        onColResized(*this);
}

void TLookupGrid::columnMoved(int, int from, int to)
{
    if (m_syncGrid && !m_syncing && !m_syncGrid->isSyncing()) {
        m_syncing = true;
        // from and to are visual positions, passed straight to the other header's moveSection.
        m_syncGrid->horizontalHeader()->moveSection(from, to);
        m_syncing = false;
    }
}

void TLookupGrid::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    // Only horizontal scrolling is copied, by setting the other grid's horizontal scroll bar to
    // this grid's value.
    if (dx != 0 && m_syncGrid && !m_syncing && !m_syncGrid->isSyncing()) {
        m_syncing = true;
        m_syncGrid->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
        m_syncing = false;
    }
}

} // namespace dorvane
