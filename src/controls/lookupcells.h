#pragma once

#include "controls/customlookuparea.h"

#include <QAbstractItemView>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

class QKeyEvent;

namespace dorvane {

// The lookup area a grid or an edit has open: at most one at a time.
class LookupAreaSlot
{
public:
    TCustomLookupArea *get() const { return m_area; }
    TCustomLookupArea *operator->() const { return m_area; }
    explicit operator bool() const { return m_area != nullptr; }

    // Opens area for a cell (or edit) whose top left is at a screen point
    // and positions its list on text.  False when it did not open.
    bool open(TCustomLookupArea *area, QPoint screenTopLeft, int height, const QString &text);
    void close();
    // The area closed by itself.
    void forget(TCustomLookupArea *area);

private:
    QPointer<TCustomLookupArea> m_area;
};

// The cell editor of a grid and the lookup list open on it, as the data
// grid and the string grid (so the record view too) share them: the keys
// the list takes before the grid, the list placed under the cell, and the
// editor's text checked against the list before the cell is left.
class LookupEditorHost
{
public:
    QPointer<QWidget> editor;
    LookupAreaSlot area;

    // Opens area under a cell of view, its list positioned on text.
    void openUnder(TCustomLookupArea *list, const QAbstractItemView &view, const QModelIndex &cell,
                   const QString &text);
    void close() { area.close(); }
    // The keys of the editor the open list takes first (and F3, which only
    // the list knows): true when taken.
    bool listKeyPress(QKeyEvent *event);
    void keyRelease(QKeyEvent *event);
    // A navigation key for the open list: true when it used it.
    bool navigate(int key, Qt::KeyboardModifiers modifiers);
    // Throws, and puts a data grid back into its editor, when the list is
    // limited and does not hold the editor's text.
    void validateLeaving();
};

// The areas whose master is this widget, in their form's order.
QList<TCustomLookupArea *> lookupAreasOf(const QWidget *master);

// What a grid's cell editor reports to its grid.
class CellEditorHost
{
public:
    virtual ~CellEditorHost() = default;
    virtual QWidget *hostWidget() = 0;
    virtual QWidget *cellEditor() const = 0;
    virtual TCustomLookupArea *openArea() const = 0;
    // True when the grid used the key.
    virtual bool editorKeyPress(QKeyEvent *event) = 0;
    virtual void editorKeyRelease(QKeyEvent *event) = 0;
    virtual void editorFocusIn() = 0;
    // leaving: the focus went outside the grid and its lookup list, and
    // the editor closes.
    virtual void editorFocusOut(bool leaving) = 0;
};

// A grid's cells: the editor's keys and focus go to the grid first.  The
// focus moving into the open lookup list or onto the grid itself (a click
// on another cell, which the grid checks first) keeps the editor open.
class LookupCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LookupCellDelegate(CellEditorHost *host, QObject *parent);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

    CellEditorHost *m_host;
};

} // namespace dorvane
