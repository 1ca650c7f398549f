/*
 * Shows the cells of a QbeGridController in a table widget and sends the user's column moves,
 * column widths, selection and current column back to the controller. refill rebuilds every item
 * from the controller while m_filling is set and the widget's signals are blocked, so the handlers
 * that forward changes ignore the widget's own updates. Column 0 is a fixed label column that the
 * forwarding handlers skip. Check cells get no text and are drawn by paintCell. Double click, F2,
 * Enter and Delete become signals for the owner, and the last mouse release is recorded for it to
 * read.
 */
#include "designer/ui/tolmargrid.h"

#include "common/colors.h"
#include "controls/checkboxcell.h"
#include "designer/qbegrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace dorvane {

TolmarGrid::TolmarGrid(QbeGridController &grid, QWidget *parent) : TLookupGrid(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("TolmarGrid"));
    setRightButtonMaximize(false);
    // No in-place editing: every cell edit goes out through cellActivated and comes back through
    // refill.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A contiguous selection lets selectionToController pass it on as a single left–right column
    // span.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setMouseTracking(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(16);
    horizontalHeader()->setDefaultSectionSize(QbeGridController::kDefaultWidth);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setMinimumSectionSize(8);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TolmarGrid::sectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TolmarGrid::sectionResized);
    connect(this, &QTableWidget::itemSelectionChanged, this, &TolmarGrid::selectionToController);
    // Only the column is forwarded; column 0 and changes made during refill are ignored.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int, int column) {
        if (!m_filling && column > 0)
            m_grid.setCurrentColumn(column);
    });
    refill();
}

void TolmarGrid::refill()
{
    m_filling = true;
    // The blocker silences only this widget's own signals; the header's signals reach sectionMoved
    // and sectionResized, which check m_filling instead.
    const QSignalBlocker quiet(this);
    const int columns = m_grid.columnCount();
    const int rows = m_grid.rowCount();
    setColumnCount(columns);
    setRowCount(rows);
    // Column 0's header stays empty; the others show the controller's field-name row.
    QStringList headers{QString()};
    for (int c = 1; c < columns; ++c)
        headers << m_grid.cellText(c, QbeGridController::FieldNameRow);
    setHorizontalHeaderLabels(headers);
    const QBrush fixed = palette().button();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Existing items are reused and only missing ones are created, so refill can run again
            // and again on the same widget.
            QTableWidgetItem *cell = item(r, c);
            if (!cell) {
                cell = new QTableWidgetItem;
                setItem(r, c, cell);
            }
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (c == 0) {
                cell->setText(QbeGridController::rowLabel(r));
                cell->setBackground(fixed);
                continue;
            }
            // Check cells get no text; paintCell draws their box over the background.
            cell->setText(m_grid.isCheckCell(c, r) ? QString() : m_grid.cellText(c, r));
            const TColor color = m_grid.cellColor(c, r);
            // clDefault gives an empty brush, which leaves the view's own background.
            cell->setBackground(color == colors::clDefault ? QBrush() : QBrush(toQColor(color)));
        }
    }
    {
        // With the header blocked, setting the widths does not reach sectionResized and write the
        // same widths back to the controller.
        const QSignalBlocker header(horizontalHeader());
        for (int c = 1; c < columns; ++c)
            setColumnWidth(c, m_grid.columnWidth(c));
    }
    const int current = m_grid.currentColumn();
    // The widget's current row is kept when it is in range, otherwise row 1; e.g. rows = 5 and
    // currentRow() = -1 gives row 1.
    if (current > 0 && current < columns)
        setCurrentCell(currentRow() >= 0 && currentRow() < rows ? currentRow() : 1, current);
    m_filling = false;
    viewport()->update();
}

bool TolmarGrid::paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    // Returning false leaves any other cell to the caller; true says this cell was drawn here.
    if (!m_grid.isCheckCell(index.column(), index.row()))
        return false;
    const TColor color = m_grid.cellColor(index.column(), index.row());
    const QColor fill =
        color == colors::clDefault ? option.palette.color(QPalette::Base) : toQColor(color);
    // The tick comes from the column alone, isChecked(column), not from the row.
    drawCheckBoxCell(*painter, option.rect, option.state, m_grid.isChecked(index.column()), fill,
                     Qt::AlignHCenter, option.palette);
    return true;
}

void TolmarGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        TLookupGrid::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int column = columnAt(pos.x());
    const int row = rowAt(pos.y());
    // A left double click outside any cell does nothing, and the base handler is not called for
    // left clicks.
    if (column < 0 || row < 0)
        return;
    emit cellActivated(column, row);
}

void TolmarGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The position and button are stored before the base handler runs, so they are already set
    // when it reacts to the release.
    m_lastUp = event->position().toPoint();
    m_lastButton = event->button();
    TLookupGrid::mouseReleaseEvent(event);
}

void TolmarGrid::mouseMoveEvent(QMouseEvent *event)
{
    TLookupGrid::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    // columnAt and rowAt give -1 outside the cells, so the signal can carry -1; leaveEvent sends
    // (-1, -1).
    emit cellHovered(columnAt(pos.x()), rowAt(pos.y()));
}

void TolmarGrid::leaveEvent(QEvent *event)
{
    TLookupGrid::leaveEvent(event);
    emit cellHovered(-1, -1);
}

void TolmarGrid::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is dropped so the keypad's Enter counts as an unmodified key.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (currentColumn() >= 0 && currentRow() >= 0)
                emit cellActivated(currentColumn(), currentRow());
            // These keys are consumed even when there is no current cell or column.
            return;
        case Qt::Key_Delete:
            // Delete on the label column 0 is swallowed without a signal.
            if (currentColumn() > 0)
                emit deleteRequested(currentColumn());
            return;
        default:
            break;
        }
    }
    TLookupGrid::keyPressEvent(event);
}

void TolmarGrid::sectionMoved(int, int oldVisual, int newVisual)
{
    // The widget's own order goes back; the controller's order, shown again,
    // is the one that counts.
    {
        const QSignalBlocker quiet(horizontalHeader());
        // The move is undone with the header blocked, so it does not come back into this handler;
        // the widget's visual order therefore always equals its logical order, which is why visual
        // indexes are passed to MoveColumn.
        horizontalHeader()->moveSection(newVisual, oldVisual);
    }
    if (oldVisual == 0 || newVisual == 0 || m_filling)
        return;
    m_grid.MoveColumn(oldVisual, newVisual);
}

void TolmarGrid::sectionResized(int logical, int, int newSize)
{
    // Widths of the label column 0 are not stored.
    if (!m_filling && logical > 0)
        m_grid.ResizeColumn(logical, newSize);
}

void TolmarGrid::selectionToController()
{
    if (m_filling)
        return;
    // Several ranges merge into one span with any gap included: columns 2–3 and 5–6 give
    // setSelection(2, 6). With nothing selected the current column alone is sent, which may be -1.
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty()) {
        m_grid.setSelection(currentColumn(), currentColumn());
        return;
    }
    int left = ranges.front().leftColumn();
    int right = ranges.front().rightColumn();
    for (const QTableWidgetSelectionRange &r : ranges) {
        left = std::min(left, r.leftColumn());
        right = std::max(right, r.rightColumn());
    }
    m_grid.setSelection(left, right);
}

} // namespace dorvane
