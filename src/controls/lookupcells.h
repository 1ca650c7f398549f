#pragma once

#include "controls/customlookuparea.h"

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
