/*
 * Keeps track of the one lookup area open on an edit or grid, and passes a grid cell editor's keys
 * and focus changes to its grid. LookupAreaSlot opens, closes and forgets the area through a
 * guarded pointer. LookupEditorHost places an area under a cell and forwards keys, navigation and
 * the leaving check to it. LookupCellDelegate filters the editor's events and hands them to a
 * CellEditorHost. lookupAreasOf collects the areas of the master's window whose master is that
 * widget.
 */
#include "controls/lookupcells.h"

#include "controls/lookupmaster.h"

#include <QApplication>
#include <QKeyEvent>

namespace dorvane {

bool LookupAreaSlot::open(TCustomLookupArea *area, QPoint screenTopLeft, int height,
                          const QString &text)
{
    // Any area already held is hidden first, so a second open never leaves two areas showing.
    close();
    if (!area)
        return false;
    m_area = area;
    area->show(screenTopLeft.x(), screenTopLeft.y(), height);
    // The area may decline to open; the slot is then cleared so that operator bool stays false.
    if (!area->isOpen()) {
        m_area = nullptr;
        return false;
    }
    area->locate(text);
    return true;
}

void LookupAreaSlot::close()
{
    if (m_area)
        m_area->hide();
    m_area = nullptr;
}

void LookupAreaSlot::forget(TCustomLookupArea *area)
{
    if (m_area == area)
        m_area = nullptr;
}

void LookupEditorHost::openUnder(TCustomLookupArea *list, const QAbstractItemView &view,
                                 const QModelIndex &cell, const QString &text)
{
    const QRect rect = view.visualRect(cell);
    // The area's top left is one pixel below the cell's top left, mapped from viewport to screen
    // coordinates, and the cell's height is passed along.
    area.open(list, view.viewport()->mapToGlobal(rect.topLeft() + QPoint(0, 1)), rect.height(),
              text);
}

bool LookupEditorHost::listKeyPress(QKeyEvent *event)
{
    if (area && area->masterKeyPress(event))
        return true;
    // F3 is swallowed even with no list open, so the editor never sees it.
    return event->key() == Qt::Key_F3;
}

void LookupEditorHost::keyRelease(QKeyEvent *event)
{
    if (area)
        area->masterKeyRelease(event);
}

bool LookupEditorHost::navigate(int key, Qt::KeyboardModifiers modifiers)
{
    return area && area->isOpen() && area->navigateKey(key, modifiers);
}

void LookupEditorHost::validateLeaving()
{
    if (area && editor)
        area->validate(editorText(editor));
}

QList<TCustomLookupArea *> lookupAreasOf(const QWidget *master)
{
    QList<TCustomLookupArea *> result;
    // The whole top-level window is searched, not only the master's children, so areas placed
    // anywhere on the form are found, in findChildren order.
    const auto areas = master->window()->findChildren<TCustomLookupArea *>();
    for (TCustomLookupArea *area : areas) {
        if (area->lookupMaster() == master)
            result.append(area);
    }
    return result;
}

LookupCellDelegate::LookupCellDelegate(CellEditorHost *host, QObject *parent)
    : QStyledItemDelegate(parent), m_host(host)
{}

bool LookupCellDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (object != m_host->cellEditor())
        return QStyledItemDelegate::eventFilter(object, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (m_host->editorKeyPress(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    case QEvent::KeyRelease:
        m_host->editorKeyRelease(static_cast<QKeyEvent *>(event));
        return false;
    case QEvent::FocusIn:
        m_host->editorFocusIn();
        return false;
    case QEvent::FocusOut: {
        TCustomLookupArea *area = m_host->openArea();
        QWidget *grid = m_host->hostWidget();
        QWidget *now = QApplication::focusWidget();
        // The editor stays open when the focus went into the open list, or onto the grid or one of
        // its descendants, such as another cell that was clicked.
        const bool stays =
            (area && area->hasFocus()) || (now && (now == grid || grid->isAncestorOf(now)));
        m_host->editorFocusOut(!stays);
        // Returning false here keeps the base filter from running its own focus-out handling for
        // the editor.
        if (stays)
            return false;
        break;
    }
    default:
        break;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace dorvane
