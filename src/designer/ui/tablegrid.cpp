/*
 * A painted grid for one table of the designer. Row 0 is the header and rows 1..FieldCount are the
 * table's fields, shown in up to three columns: number, name, and type when types are shown. The
 * grid scrolls by whole rows from m_topRow and keeps a current row that is 1 when the table has
 * fields and 0 otherwise. A press on the frame or caption starts a move or resize that only emits
 * boundsEdited with the new rectangle. A press on a field cell may become a field drag, reported
 * through fieldDragged and fieldDropped. Cell text and look come from the tablewindow helpers.
 */
#include "designer/ui/tablegrid.h"

#include "common/colors.h"
#include "querydoc/tolmartable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace dorvane {

using namespace tablewindow;

namespace {

// The smallest size a frame drag may produce: 40 pixels wide, and tall enough for the header, one
// field row and 2 pixels.
constexpr int kMinWidth = 40;
constexpr int kMinHeight = 2 * kRowPitch + 2;

// The cursor shows what a press would do in that zone; cells keep the arrow.
Qt::CursorShape zoneCursor(Zone zone)
{
    switch (zone) {
    case Zone::Left:
    case Zone::Right:
        return Qt::SizeHorCursor;
    case Zone::Top:
    case Zone::Bottom:
        return Qt::SizeVerCursor;
    case Zone::TopLeft:
    case Zone::BottomRight:
        return Qt::SizeFDiagCursor;
    case Zone::TopRight:
    case Zone::BottomLeft:
        return Qt::SizeBDiagCursor;
    case Zone::Caption:
        return Qt::SizeAllCursor;
    case Zone::Cell:
        break;
    }
    return Qt::ArrowCursor;
}

} // namespace

TTableGrid::TTableGrid(TTolmarTable *table, bool typesShown, QWidget *parent)
    : QWidget(parent), m_table(table), m_typesShown(typesShown)
{
    setObjectName(table->TableName);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(tablewindow::font());
    // Row 1 is the first field; a table without fields keeps current row 0, the header.
    if (table->FieldCount() > 0)
        m_currentRow = 1;
}

void TTableGrid::setCurrentRow(int row)
{
    // Clamped to 1..FieldCount, or to 0 without fields. Down on the last of 12 fields stays at 12
    // and returns early.
    row = std::clamp(row, m_table->FieldCount() > 0 ? 1 : 0, m_table->FieldCount());
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    ensureVisible(row);
    update();
}

void TTableGrid::setTypesShown(bool shown)
{
    m_typesShown = shown;
    update();
}

int TTableGrid::columnWidth(int column) const
{
    // Column 2 is zero wide when types are hidden, so hit tests and painting pass over it. The
    // name column's width follows the grid's width.
    switch (column) {
    case 0:
        return kNumberWidth;
    case 1:
        return nameColumnWidth(width(), m_typesShown);
    case 2:
        return m_typesShown ? kTypeWidth : 0;
    default:
        return 0;
    }
}

int TTableGrid::visibleFieldRows() const
{
    // The rows below the header that fit at kRowPitch each, at least 1. A height of five pitches
    // leaves 4 rows.
    return std::max(1, (height() - kRowPitch) / kRowPitch);
}

// m_topRow counts the fields scrolled off the top. With 4 visible rows and a top of 0, row 7 sets
// the top to 3, showing rows 4..7. The header row needs no scrolling.
void TTableGrid::ensureVisible(int row)
{
    if (row < 1)
        return;
    const int top = m_topRow;
    if (row - 1 < m_topRow)
        m_topRow = row - 1;
    else if (row - 1 >= m_topRow + visibleFieldRows())
        m_topRow = row - visibleFieldRows();
    // scrolled is emitted only when the top changed; the repaint comes from the caller.
    if (m_topRow != top)
        emit scrolled();
}

// Returns -1 outside the widget or below the last field, and 0 in the header strip. With a top of
// 2, y at three pitches gives (3p-p)/p+1+2 = 5.
int TTableGrid::rowAt(int y) const
{
    if (y < 0 || y >= height())
        return -1;
    if (y < kRowPitch)
        return 0;
    const int row = (y - kRowPitch) / kRowPitch + 1 + m_topRow;
    return row <= m_table->FieldCount() ? row : -1;
}

int TTableGrid::columnAt(int x) const
{
    // Column widths are walked left to right. A zero-wide type column never matches, and points
    // right of the last column give -1.
    int left = 0;
    for (int column = 0; column < 3; ++column) {
        const int width = columnWidth(column);
        if (x >= left && x < left + width)
            return column;
        left += width;
    }
    return -1;
}

QRect TTableGrid::cellRect(int row, int column) const
{
    int left = 0;
    for (int c = 0; c < column; ++c)
        left += columnWidth(c);
    // The header stays at the top. Field rows shift up by m_topRow, so a scrolled-off row gets a
    // top at or above zero and is clipped in painting.
    const int top = row == 0 ? 0 : kRowPitch * (row - m_topRow);
    return QRect(left, top, columnWidth(column), kRowHeight);
}

Zone TTableGrid::zoneAt(QPoint point) const
{
    return hitZone(size(), point, rowAt(point.y()), columnAt(point.x()));
}

void TTableGrid::setDropAccepted(bool accepted)
{
    setCursor(accepted ? Qt::DragLinkCursor : Qt::ForbiddenCursor);
}

void TTableGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    const QColor line = pal.color(QPalette::Mid);
    QFont plain = font();
    const int rows = m_table->FieldCount();
    auto drawCell = [&](int row, int column) {
        const QRect cell = cellRect(row, column);
        if (cell.width() <= 0 || cell.top() >= height())
            return;
        const bool selected = row >= 1 && row == m_currentRow && column == 1;
        const CellLook look = cellLook(*m_table, row, column, selected);
        QColor background;
        QColor text = pal.color(QPalette::Text);
        // The background is the look's own color, else button colors for the header and number
        // column, else the highlight for the current name cell, else the base color.
        if (look.background != colors::clDefault) {
            background = toQColor(look.background);
        } else if (row == 0 || column == 0) {
            background = pal.color(QPalette::Button);
            text = pal.color(QPalette::ButtonText);
        } else if (selected) {
            background = pal.color(QPalette::Highlight);
            text = pal.color(QPalette::HighlightedText);
        } else {
            background = pal.color(QPalette::Base);
        }
        // look.black overrides every text color, the highlight's included.
        if (look.black)
            text = Qt::black;
        p.fillRect(cell, background);
        p.setPen(line);
        // Each cell draws its own right and bottom grid line just outside its rectangle.
        p.drawLine(cell.topRight() + QPoint(1, 0), cell.bottomRight() + QPoint(1, 1));
        p.drawLine(cell.bottomLeft() + QPoint(0, 1), cell.bottomRight() + QPoint(1, 1));
        QFont f = plain;
        f.setBold(look.bold);
        f.setUnderline(look.underline);
        p.setFont(f);
        p.setPen(text);
        const Qt::Alignment align = column == 0 && row > 0 ? Qt::AlignRight | Qt::AlignVCenter
                                                           : Qt::AlignLeft | Qt::AlignVCenter;
        p.drawText(cell.adjusted(2, 0, -2, 0), int(align),
                   tablewindow::cellText(*m_table, row, column));
    };
    for (int column = 0; column < 3; ++column)
        drawCell(0, column);
    // The header is drawn unclipped; field rows are clipped below it, so a partly scrolled row
    // never paints over the header.
    p.setClipRect(QRect(0, kRowPitch, width(), height() - kRowPitch));
    // Stops at the last field or at the first row whose top lies past the bottom edge.
    for (int row = m_topRow + 1; row <= rows && kRowPitch * (row - m_topRow) < height(); ++row) {
        for (int column = 0; column < 3; ++column)
            drawCell(row, column);
    }
    p.setClipping(false);
    p.setPen(pal.color(QPalette::Shadow));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void TTableGrid::updateCursor(QPoint point)
{
    // During a field drag the zone cursor is not applied.
    if (m_drag == Drag::Field)
        return;
    setCursor(zoneCursor(zoneAt(point)));
}

void TTableGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    const int row = rowAt(pos.y());
    const int column = columnAt(pos.x());
    // A right click makes the field under the pointer current, if there is one, and asks for the
    // menu 5 pixels right of the pointer.
    if (event->button() == Qt::RightButton) {
        if (row >= 1)
            setCurrentRow(row);
        emit menuRequested(event->globalPosition().toPoint() + QPoint(5, 0));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The press point and the geometry at press are the base for every later move, so the frame
    // follows the total offset rather than adding up steps.
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressBounds = geometry();
    const Zone zone = zoneAt(pos);
    // Any zone other than a cell starts a move or resize, and raise puts the grid in front of its
    // siblings.
    if (zone != Zone::Cell) {
        m_drag = Drag::Frame;
        m_frameZone = zone;
        raise();
        return;
    }
    if (row >= 1)
        setCurrentRow(row);
    // A field drag can begin only from a field's name or type cell. It starts once the pointer has
    // moved the start distance.
    if (row >= 1 && column >= 1 && m_table->FieldCount() > 0)
        m_drag = Drag::Pending;
}

// The window that has the keyboard is the one in front, so the field it
// picks is never hidden under another window.
void TTableGrid::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    raise();
}

void TTableGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    // With no left button held, or no drag under way, the move is a hover, and any leftover drag
    // state is dropped.
    if (!(event->buttons() & Qt::LeftButton) || m_drag == Drag::None) {
        m_drag = Drag::None;
        updateCursor(pos);
        emit hovered(rowAt(pos.y()), columnAt(pos.x()));
        return;
    }
    if (m_drag == Drag::Pending) {
        if ((global - m_pressGlobal).manhattanLength() < QApplication::startDragDistance())
            return;
        m_drag = Drag::Field;
    }
    if (m_drag == Drag::Field) {
        emit fieldDragged(global);
        return;
    }
    // Moving or sizing by the frame or the caption.
    const QPoint d = global - m_pressGlobal;
    QRect r = m_pressBounds;
    switch (m_frameZone) {
    case Zone::Caption:
        r.translate(d);
        break;
    case Zone::Left:
        // Edges are clamped so the rectangle never shrinks below kMinWidth by kMinHeight. Moving
        // the left edge 500 pixels right on a grid spanning 0..199 stops it at 159.
        r.setLeft(std::min(r.left() + d.x(), r.right() - kMinWidth));
        break;
    case Zone::Right:
        r.setRight(std::max(r.right() + d.x(), r.left() + kMinWidth));
        break;
    case Zone::Top:
        r.setTop(std::min(r.top() + d.y(), r.bottom() - kMinHeight));
        break;
    case Zone::Bottom:
        r.setBottom(std::max(r.bottom() + d.y(), r.top() + kMinHeight));
        break;
    case Zone::TopLeft:
        r.setTopLeft(QPoint(std::min(r.left() + d.x(), r.right() - kMinWidth),
                            std::min(r.top() + d.y(), r.bottom() - kMinHeight)));
        break;
    case Zone::TopRight:
        r.setTopRight(QPoint(std::max(r.right() + d.x(), r.left() + kMinWidth),
                             std::min(r.top() + d.y(), r.bottom() - kMinHeight)));
        break;
    case Zone::BottomLeft:
        r.setBottomLeft(QPoint(std::min(r.left() + d.x(), r.right() - kMinWidth),
                               std::max(r.bottom() + d.y(), r.top() + kMinHeight)));
        break;
    case Zone::BottomRight:
        r.setBottomRight(QPoint(std::max(r.right() + d.x(), r.left() + kMinWidth),
                                std::max(r.bottom() + d.y(), r.top() + kMinHeight)));
        break;
    case Zone::Cell:
        return;
    }
    emit boundsEdited(r);
}

void TTableGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The drag state is cleared on any button's release; only a left release after a field drag
    // drops the field.
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (drag == Drag::Field && event->button() == Qt::LeftButton)
        emit fieldDropped(event->globalPosition().toPoint());
    updateCursor(event->position().toPoint());
}

void TTableGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // Double-clicks on the frame or caption are ignored. A double-click in the header still emits,
    // with row 0.
    if (zoneAt(pos) != Zone::Cell)
        return;
    const int row = rowAt(pos.y());
    if (row >= 1)
        setCurrentRow(row);
    emit cellDoubleClicked(row, columnAt(pos.x()));
}

void TTableGrid::wheelEvent(QWheelEvent *event)
{
    // Each wheel event scrolls one row. The top is clamped to 0..FieldCount-visible: 20 fields
    // with 8 visible allow tops 0..12.
    const int step = event->angleDelta().y() > 0 ? -1 : 1;
    const int top =
        std::clamp(m_topRow + step, 0, std::max(0, m_table->FieldCount() - visibleFieldRows()));
    if (top != m_topRow) {
        m_topRow = top;
        update();
        emit scrolled();
    }
    event->accept();
}

void TTableGrid::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier is dropped, so Ctrl with keypad Enter counts as Ctrl alone.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentRow(m_currentRow - 1);
        return;
    case Qt::Key_Down:
        setCurrentRow(m_currentRow + 1);
        return;
    case Qt::Key_Home:
        setCurrentRow(1);
        return;
    case Qt::Key_End:
        setCurrentRow(m_table->FieldCount());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The flag is true only for Ctrl with no other modifier.
        emit columnsRequested(mods == Qt::ControlModifier);
        return;
    case Qt::Key_F2:
        // F2 acts like a double-click on the current name cell.
        emit cellDoubleClicked(m_currentRow, 1);
        return;
    case Qt::Key_F10:
        if (mods == Qt::ShiftModifier) {
            // Shift+F10 and the menu key open the menu at the current name cell; max with 0 keeps
            // it on the header when there is no field row.
            emit menuRequested(mapToGlobal(cellRect(std::max(m_currentRow, 0), 1).center()));
            return;
        }
        break;
    case Qt::Key_Menu:
        emit menuRequested(mapToGlobal(cellRect(std::max(m_currentRow, 0), 1).center()));
        return;
    default:
        break;
    }
    // Unhandled keys go to QWidget, which leaves them ignored so the parent can see them.
    QWidget::keyPressEvent(event);
}

void TTableGrid::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Leaving the grid reports no hovered cell as -1, -1.
    emit hovered(-1, -1);
}

} // namespace dorvane
