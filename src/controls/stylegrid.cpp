/*
 * Shows a StyleSheet in a read-only table and keeps the table's row and column counts and sizes
 * equal to the sheet's. The sheet's changed hook refits rows and pushes the sizes into the widget.
 * Header resizes by the user go the other way, into the sheet, and m_syncing keeps the two
 * directions from feeding each other. paintCell draws each cell through drawSheetCell, falls back
 * to plain text, then lays the selection tint and focus frame over it. A left double click opens
 * the style editor when that is allowed.
 */
#include "controls/stylegrid.h"

#include "controls/styleptyform.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace dorvane {

TStyleGrid::TStyleGrid(QWidget *parent) : TLookupGrid(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setRightButtonMaximize(false);
    // Hooked before the first sync, so later changes to the member sheet reach the widget.
    hookSheet();
    syncFromSheet();
    // Sizes the user drags are the sheet's: run-on texts follow them.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                // syncFromSheet's own setColumnWidth emits sectionResized; m_syncing keeps that
                // echo from being written back into the sheet.
                if (!m_syncing && column < m_sheet.columnCount()) {
                    m_sheet.setColumnWidth(column, width);
                    viewport()->update(); // texts from the left run on differently
                }
            });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int height) {
        if (!m_syncing && row < m_sheet.rowCount())
            m_sheet.setRowHeight(row, height);
    });
}

void TStyleGrid::hookSheet()
{
    // The hook captures this, so a sheet moved in from elsewhere must be hooked again, as setSheet
    // does.
    m_sheet.changed = [this] { sheetChanged(); };
}

void TStyleGrid::setSheet(StyleSheet sheet)
{
    m_sheet = std::move(sheet);
    hookSheet();
    sheetChanged();
}

void TStyleGrid::sheetChanged()
{
    // Cells or styles changed: the only time rows are refitted, so that
    // painting never changes what it paints.
    m_sheet.FitRows();
    syncFromSheet();
}

void TStyleGrid::syncFromSheet()
{
    // Re-entry during a sync is ignored, and the outer sync finishes the work.
    if (m_syncing)
        return;
    m_syncing = true;
    if (rowCount() != m_sheet.rowCount())
        setRowCount(m_sheet.rowCount());
    if (columnCount() != m_sheet.columnCount())
        setColumnCount(m_sheet.columnCount());
    for (int c = 0; c < m_sheet.columnCount(); ++c)
        if (columnWidth(c) != m_sheet.columnWidth(c))
            setColumnWidth(c, m_sheet.columnWidth(c));
    for (int r = 0; r < m_sheet.rowCount(); ++r)
        if (rowHeight(r) != m_sheet.rowHeight(r))
            setRowHeight(r, m_sheet.rowHeight(r));
    m_syncing = false;
    viewport()->update();
}

void TStyleGrid::FitRows()
{
    m_sheet.FitRows();
    syncFromSheet();
}

void TStyleGrid::ShowFitted()
{
    FitRows();
    show();
}

QRect TStyleGrid::rectOf(int column, int row) const
{
    // drawSheetCell uses this for the neighbours' rectangles when a text runs on past its own
    // cell.
    return visualRect(model()->index(row, column));
}

bool TStyleGrid::paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    const int column = index.column(), row = index.row();
    // Cells outside the sheet return false, leaving them to the base grid's painting.
    if (row >= m_sheet.rowCount() || column >= m_sheet.columnCount())
        return false;
    painter->fillRect(option.rect, Qt::white);
    const bool drawn = drawSheetCell(*painter, m_sheet, column, row, option.rect,
                                     [this](int c, int r) { return rectOf(c, r); });
    if (!drawn) {
        const QString &text = m_sheet.text(column, row);
        if (!text.isEmpty()) {
            painter->setPen(palette().color(QPalette::Text));
            painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              text);
        }
    }
    // Selected rows show through the styles' own colours.
    if (option.state & QStyle::State_Selected) {
        QColor highlight = palette().color(QPalette::Highlight);
        // Alpha 90 of 255 tints the selected cells while their style colours still show through.
        highlight.setAlpha(90);
        painter->fillRect(option.rect, highlight);
    }
    // The focus frame is drawn only on the current cell, and only while the grid has focus.
    if (hasFocus() && index == currentIndex()) {
        painter->setPen(Qt::black);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
    }
    return true;
}

void TStyleGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    TLookupGrid::mouseDoubleClickEvent(event);
    // The base class sees every double click first; the style editor opens only for the left
    // button when run-time style editing is on.
    if (event->button() != Qt::LeftButton || !m_allowStyleDef)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        editCellStyle(index.column(), index.row());
}

void TStyleGrid::editCellStyle(int column, int row)
{
    // The form edits m_sheet in place.
    TStylePtyForm form(m_sheet, column, row, this);
    form.exec();
}

} // namespace dorvane
