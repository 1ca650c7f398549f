/*
 * Handles the record view's keys, the leaving of the view and the mouse press. Keys reach the view
 * by three routes: ShortcutOverride events on the view and on its cell editor are claimed through
 * wantsKey, so the window's shortcuts do not take them; keyPressEvent hands keys to viewKey; and
 * editorKeyPress handles keys typed in the open editor, passing row and record keys on to viewKey.
 * When the focus moves to another control of the same window, leaveView writes a pending value or
 * cancels an untouched edit. A press on another row, or outside the cells, writes the pending
 * value before the selection moves.
 */
#include "controls/recordview.h"

#include "controls/customlookuparea.h"
#include "engine/dataset.h"
#include "engine/field.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

// The record view's keys, the leaving of the view and the mouse.

namespace dorvane {

namespace {

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Shift, Ctrl and Alt of a key; the keypad flag does not count.
Qt::KeyboardModifiers keyModifiers(const QKeyEvent *event)
{
    // Masking out the keypad flag makes keypad Enter and keypad arrows compare equal to
    // Qt::NoModifier in the checks below.
    return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// The same question window as the program's others: Yes or No, No first.
bool confirm(QWidget *parent, const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setWindowFlag(Qt::Tool, true);
    // No is the default button, so an Enter pressed by habit answers No and deletes nothing.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// Keys ------------------------------------------------------------------------

// Keys the view takes before any shortcut of its window: the record keys,
// the row keys and the Alt+letter of a shown caption.
bool TRecordView::wantsKey(const QKeyEvent *event) const
{
    // Without a data set nothing is claimed, and the window's shortcuts keep every key.
    if (!dataSet())
        return false;
    const int key = event->key();
    const Qt::KeyboardModifiers mods = keyModifiers(event);
    // Escape and Insert are claimed whatever modifiers are held.
    if (key == Qt::Key_Escape || key == Qt::Key_Insert)
        return true;
    // This test is true for Ctrl+Shift as well, so the caption-width and row-height keys are
    // claimed here too; any other Ctrl key is left to the window.
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Delete:
            return true;
        default:
            return false;
        }
    }
    // An Alt key is claimed only when a shown caption has that shortcut; for example, Alt+N with
    // no N shortcut goes on to the window's menus.
    if (mods == Qt::AltModifier)
        return m_rows.rowOfShortcut(QChar(key)) >= 0;
    if (mods == Qt::ShiftModifier && isEnterKey(key))
        return true;
    return false;
}

// Returns true for each key it uses up, even when the action does nothing (Home with no rows,
// Insert on a read-only view), so the grid never handles that key as well.
bool TRecordView::viewKey(QKeyEvent *event)
{
    DataSet *ds = dataSet();
    if (!ds)
        return false;
    const int key = event->key();
    const Qt::KeyboardModifiers mods = keyModifiers(event);
    const bool active = ds->isActive();
    if (key == Qt::Key_Tab && mods == Qt::NoModifier) {
        hideEditor();
        moveRowBy(1);
        return true;
    }
    // Qt reports Shift+Tab as Backtab, usually with the Shift flag still set, so both forms are
    // accepted.
    if (key == Qt::Key_Backtab && (mods == Qt::ShiftModifier || mods == Qt::NoModifier)) {
        hideEditor();
        moveRowBy(-1);
        return true;
    }
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Escape:
            escapePressed();
            return true;
        case Qt::Key_Home:
            if (!m_rows.isEmpty())
                selectRow(0);
            return true;
        case Qt::Key_End:
            if (!m_rows.isEmpty())
                selectRow(m_rows.count() - 1);
            return true;
        case Qt::Key_Insert:
            if (active && !m_readOnly)
                ds->insert();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter opens the editor; in the editor it writes and closes.
            if (!cellEditor())
                QAbstractItemView::edit(currentIndex());
            return true;
        default:
            break;
        }
    }
    // With an inactive data set these keys fall through, and the function returns false, so the
    // grid handles them.
    if (mods == Qt::ControlModifier && active) {
        switch (key) {
        case Qt::Key_End:
            if (editing())
                ds->post();
            return true;
        case Qt::Key_Left:
            ds->prior();
            return true;
        case Qt::Key_Up:
            ds->first();
            return true;
        case Qt::Key_Right:
            ds->next();
            return true;
        case Qt::Key_Down:
            ds->last();
            return true;
        case Qt::Key_Insert:
            if (ds->canModify() && !m_readOnly)
                ds->insert();
            return true;
        case Qt::Key_Delete:
            deleteRecord();
            return true;
        default:
            break;
        }
    }
    // The caption column moves in steps of 2 pixels, and a row's height in steps of 1.
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (key) {
        case Qt::Key_Left:
            changeCaptionWidth(-2);
            return true;
        case Qt::Key_Right:
            changeCaptionWidth(2);
            return true;
        case Qt::Key_Up:
            changeRowHeight(-1);
            return true;
        case Qt::Key_Down:
            changeRowHeight(1);
            return true;
        default:
            break;
        }
    }
    if (mods == Qt::AltModifier) {
        // Letter key codes are the upper-case characters, so Alt+n arrives as Qt::Key_N; a result
        // of -1 means no row has that shortcut.
        const int row = m_rows.rowOfShortcut(QChar(key));
        if (row >= 0) {
            hideEditor();
            selectRow(row);
            return true;
        }
    }
    return false;
}

void TRecordView::keyPressEvent(QKeyEvent *event)
{
    if (viewKey(event)) {
        event->accept();
        return;
    }
    TLookupGrid::keyPressEvent(event);
}

// Returns true for a key it has used up, and false to let the editor handle it itself (the arrows
// in a note). Shift+Enter is tested before Ctrl+Enter and plain Enter, so it always reaches the
// button.
bool TRecordView::editorKeyPress(QKeyEvent *event)
{
    DataSet *ds = dataSet();
    if (!ds)
        return TLookupGrid::editorKeyPress(event);
    const int key = event->key();
    const Qt::KeyboardModifiers mods = keyModifiers(event);
    TCustomLookupArea *area = openArea();
    if (isEnterKey(key) && mods == Qt::ShiftModifier) {
        if (editorButtonShown())
            clickEditButton();
        return true;
    }
    TRecInplaceMemo *memo = recMemoEditor();
    if (isEnterKey(key) && mods == Qt::ControlModifier && memo) {
        // Ctrl+Enter breaks a line in a note, as in the grid.
        if (!memo->isReadOnly())
            memo->insertPlainText(QStringLiteral("\n"));
        return true;
    }
    // If updateData throws, hideEditor is not reached and the editor stays open with the refused
    // text.
    if (isEnterKey(key) && mods == Qt::NoModifier) {
        validateLeaving();
        if (editing())
            updateData();
        hideEditor();
        return true;
    }
    if ((key == Qt::Key_Tab && mods == Qt::NoModifier) || key == Qt::Key_Backtab) {
        validateLeaving();
        return viewKey(event);
    }
    if (key == Qt::Key_Escape) {
        escapePressed();
        return true;
    }
    if (key == Qt::Key_Insert && mods == Qt::NoModifier) {
        if (ds->isActive() && ds->canModify())
            ds->insert();
        return true;
    }
    // The paste goes into the editor itself, and the value is marked as changed so that it is
    // written later.
    if (key == Qt::Key_Insert && mods == Qt::ShiftModifier) {
        if (auto *line = qobject_cast<QLineEdit *>(cellEditor()); line && !line->isReadOnly()) {
            line->paste();
            m_valueModified = true;
        } else if (memo && !memo->isReadOnly()) {
            memo->paste();
            m_valueModified = true;
        }
        return true;
    }
    // A note without an open list keeps the arrows for moving between its lines. A wrapped value
    // also keeps them. Otherwise the editor closes and the row moves by one.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && mods == Qt::NoModifier) {
        if (memo && !(area && area->panelVisible()))
            return false; // from line to line of the note
        if (wordWrap()) {
            // A wrapped value keeps its lines to itself; only an open list
            // takes the arrows.
            if (area && area->panelVisible())
                area->navigateKey(key, mods);
            return true;
        }
        validateLeaving();
        hideEditor();
        moveRowBy(key == Qt::Key_Up ? -1 : 1);
        return true;
    }
    if (mods == Qt::ControlModifier && ds->isActive()) {
        switch (key) {
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
            return viewKey(event);
        case Qt::Key_Insert:
            // Posts the record being edited and starts the next one.
            if (editing() && m_currentField && !isBlobType(m_currentField->dataType()))
                ds->post();
            if (ds->canModify())
                ds->insert();
            return true;
        default:
            break;
        }
    }
    // Alt+Enter and Alt+F3 go to the lookup grid. Every other Alt key goes to viewKey and is used
    // up even when no row matches, so the editor never receives an Alt key.
    if (mods & Qt::AltModifier) {
        if (isEnterKey(key) || key == Qt::Key_F3)
            return TLookupGrid::editorKeyPress(event);
        viewKey(event);
        return true;
    }
    // A character the field does not take is dropped.
    const QString typed = event->text();
    // The test is skipped while the fields are stale, because m_currentField may then point at a
    // field that no longer belongs to the data set.
    if (typed.size() == 1 && typed.at(0).isPrint() && !(mods & Qt::ControlModifier) &&
        m_currentField && !fieldsStale() && !fieldAcceptsChar(*m_currentField, typed.at(0)))
        return true;
    return TLookupGrid::editorKeyPress(event);
}

bool TRecordView::eventFilter(QObject *watched, QEvent *event)
{
    // Accepting the ShortcutOverride makes Qt deliver the key to the editor as an ordinary key
    // press, so a key such as Ctrl+Delete reaches editorKeyPress instead of a window action.
    if (watched == cellEditor() && event->type() == QEvent::ShortcutOverride &&
        wantsKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return TLookupGrid::eventFilter(watched, event);
}

bool TRecordView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && wantsKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return TLookupGrid::event(event);
}

// With the editor open, Escape closes it and writes back the entry text, which returns the field
// to the value it had when its row was selected. With no editor open, Escape cancels the record's
// edit.
void TRecordView::escapePressed()
{
    if (cellEditor()) {
        hideEditor();
        if (m_currentField && editing()) {
            // Back to the value the row had when it was selected.
            setEditTextQuietly(m_entryText);
            updateData();
        }
        return;
    }
    if (editing())
        dataSet()->cancel();
}

void TRecordView::moveRowBy(int delta)
{
    const int current = currentRow();
    if (m_rows.isEmpty() || current < 0)
        return;
    // The row is clamped to the list. For example, with 5 rows, row 4 plus 1 stays at 4 and
    // nothing is selected.
    const int row = qBound(0, current + delta, m_rows.count() - 1);
    if (row != current)
        selectRow(row);
}

void TRecordView::deleteRecord()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive() || !ds->canModify() || m_readOnly)
        return;
    if (confirm(this, QStringLiteral("Delete record?")))
        ds->deleteRecord();
}

void TRecordView::changeCaptionWidth(int delta)
{
    const int width = fixedColWidth();
    const int client = viewport()->width() + verticalHeader()->width();
    // Narrowing stops once the width is at or below 10. Widening stops at the client width less
    // 20: with a viewport of 300 and a header of 20, the limit is 300, so 298 grows to 300 and
    // then stops.
    if (delta < 0 && width > 10)
        setFixedColWidth(width + delta);
    else if (delta > 0 && width < client - 20)
        setFixedColWidth(width + delta);
}

void TRecordView::changeRowHeight(int delta)
{
    const int row = currentRow();
    if (row < 0)
        return;
    const int height = rowHeight(row);
    const int client = viewport()->height() + (m_showHeader ? horizontalHeader()->height() : 0);
    // A row never shrinks below the default height: with a default of 20, a row of 21 drops to 20
    // and then stops.
    if (delta < 0 && height > m_rows.defaultHeight())
        setRowHeight(row, height + delta);
    else if (delta > 0 && height < client - 20)
        setRowHeight(row, height + delta);
}

// Leaving and the mouse ---------------------------------------------------------

bool TRecordView::focusLeftTheView() const
{
    QWidget *now = QApplication::focusWidget();
    // Focus that is still in the view, in its editor (a child), or in an open lookup area has not
    // left the view.
    if (!now || now == this || isAncestorOf(now))
        return false;
    if (TCustomLookupArea *area = openArea(); area && area->hasFocus())
        return false;
    // Another window (a message, a dialog) is not another control here.
    return now->window() == window();
}

void TRecordView::leaveView()
{
    // m_leaving blocks re-entry while updateData moves the focus, for example when it gives the
    // focus to the editor after a refused text.
    if (m_leaving || !m_link->isActive() || fieldsStale())
        return;
    const QScopedValueRollback leaving(m_leaving, true);
    DataSet *ds = dataSet();
    try {
        // A changed value is written; an edit with no change is cancelled.
        if (ds->isModified() || m_valueModified)
            updateData();
        else if (editing())
            ds->cancel();
    } catch (...) {
        // On failure, the focus comes back to the view unless the editor holds it, and the error
        // is passed on. The rollback clears m_leaving even then.
        QWidget *editor = cellEditor();
        if (!(editor && editor->hasFocus()))
            setFocus(Qt::OtherFocusReason);
        throw;
    }
}

void TRecordView::focusOutEvent(QFocusEvent *event)
{
    TLookupGrid::focusOutEvent(event);
    // Losing the focus to another window or to a popup does not count as leaving the view.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (focusLeftTheView())
        leaveView();
}

void TRecordView::editorFocusOut(bool leaving)
{
    TLookupGrid::editorFocusOut(leaving);
    if (leaving && focusLeftTheView())
        leaveView();
}

void TRecordView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex target = indexAt(pos);
    // Another row, or no cell at all: the pending value goes in first.
    if (!target.isValid() || target.row() != currentIndex().row())
        updateData();
    // The base handler is skipped for captions, so a caption cell never becomes current; an open
    // editor keeps the focus.
    if (target.isValid() && target.column() == kCaptionColumn) {
        // A caption selects its row's value.
        if (target.row() != currentIndex().row()) {
            hideEditor();
            setCurrentIndex(model()->index(target.row(), kValueColumn));
        }
        if (!cellEditor())
            setFocus(Qt::MouseFocusReason);
    } else {
        TLookupGrid::mousePressEvent(event);
    }
    // Only the left, right and middle buttons are reported; other buttons reach no handler.
    if (onMouseDown && (event->button() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)))
        onMouseDown(*this, event->button(), event->modifiers(), pos);
}

} // namespace dorvane
