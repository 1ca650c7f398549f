/*
 * Keeps a grid of cells in one flat vector stored row by row, beside the column widths, the row
 * heights and the styles the cells point into. Each style is owned by the sheet through a
 * unique_ptr, so its address stays fixed while other styles are added or removed. PutText and
 * PutHeader look styles up by name, pad text to a pixel width with the 96-dpi screen measurer and
 * store it. runOnEnd, sharedFrames and ownerOf then work out from the cells which styled cell
 * paints which grid cell, and drawSheetCell and paintSheet paint each cell's share of its owner's
 * area. Changes to cells, styles, counts and default sizes call changed; single widths, single
 * heights and FitRows do not.
 */
#include "reportengine/stylegrid/stylesheet.h"

#include "common/errors.h"
#include "common/rounding.h"
#include "reportengine/reportunits.h"

#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace dorvane {

StyleSheet::StyleSheet(int columns, int rows)
{
    // Negative counts give an empty sheet rather than a negative size.
    resize(std::max(0, columns), std::max(0, rows));
}

void StyleSheet::resize(int columns, int rows)
{
    // Cells are moved by row and column, not by flat index, because the row length changes.
    // m_columns is set only at the end because the old stride is still needed to read the old
    // cells: with 3 columns grown to 5, cell (2, 1) moves from index 1*3+2=5 to 1*5+2=7.
    QVector<Cell> cells(qsizetype(columns) * rows);
    for (int r = 0; r < std::min(rows, m_rows); ++r)
        for (int c = 0; c < std::min(columns, m_columns); ++c)
            cells[qsizetype(r) * columns + c] = std::move(m_cells[qsizetype(r) * m_columns + c]);
    m_cells = std::move(cells);
    // Existing widths and heights keep their values; only added columns and rows get the default
    // size.
    m_widths.resize(columns, m_defaultWidth);
    m_heights.resize(rows, m_defaultHeight);
    m_columns = columns;
    m_rows = rows;
}

void StyleSheet::notify()
{
    // An unset changed function is skipped, so a sheet with no listener still works.
    if (changed)
        changed();
}

void StyleSheet::setColumnCount(int columns)
{
    resize(std::max(0, columns), m_rows);
    notify();
}

void StyleSheet::setRowCount(int rows)
{
    resize(m_columns, std::max(0, rows));
    notify();
}

void StyleSheet::setColumnWidth(int column, int width)
{
    m_widths[column] = std::max(0, width);
}

void StyleSheet::setDefaultColumnWidth(int width)
{
    m_defaultWidth = std::max(0, width);
    // Every existing width is reset, not only the widths of columns added later.
    m_widths.fill(m_defaultWidth);
    notify();
}

void StyleSheet::setRowHeight(int row, int height)
{
    m_heights[row] = std::max(0, height);
}

void StyleSheet::setDefaultRowHeight(int height)
{
    m_defaultHeight = std::max(0, height);
    m_heights.fill(m_defaultHeight);
    notify();
}

int StyleSheet::totalWidth() const
{
    int sum = 0;
    for (int w : m_widths)
        sum += w;
    return sum;
}

const StyleSheet::Cell &StyleSheet::cell(int column, int row) const
{
    // Cells are stored row by row, so (column, row) sits at row * columnCount + column; (2, 3) in
    // a 5-column sheet is index 17.
    Q_ASSERT(column >= 0 && column < m_columns && row >= 0 && row < m_rows);
    return m_cells.at(qsizetype(row) * m_columns + column);
}

StyleSheet::Cell &StyleSheet::cell(int column, int row)
{
    Q_ASSERT(column >= 0 && column < m_columns && row >= 0 && row < m_rows);
    return m_cells[qsizetype(row) * m_columns + column];
}

void StyleSheet::setCell(int column, int row, const QString &text, TPrintStyle *style)
{
    Cell &c = cell(column, row);
    c.text = text;
    // The pointer is stored as given; removeStyle clears only pointers to styles the sheet owns.
    c.style = style;
    notify();
}

int StyleSheet::indexOfStyle(const TPrintStyle *style) const
{
    for (size_t i = 0; i < m_styles.size(); ++i)
        if (m_styles[i].get() == style)
            return int(i);
    return -1;
}

TPrintStyle *StyleSheet::addStyle(const TPrintStyle &style)
{
    // The style is copied, and later edits must go through the returned pointer, not the caller's
    // object.
    m_styles.push_back(std::make_unique<TPrintStyle>(style));
    notify();
    return m_styles.back().get();
}

int StyleSheet::cellsUsing(const TPrintStyle *style) const
{
    return int(std::count_if(m_cells.begin(), m_cells.end(),
                             [style](const Cell &c) { return c.style == style; }));
}

void StyleSheet::removeStyle(TPrintStyle *style)
{
    const int index = indexOfStyle(style);
    if (index < 0)
        return;
    // Cells are cleared before the style is destroyed so that no cell keeps pointing at a deleted
    // style.
    for (Cell &c : m_cells)
        if (c.style == style)
            c.style = nullptr;
    m_styles.erase(m_styles.begin() + index);
    notify();
}

TPrintStyle &StyleSheet::FindStyle(const QString &name) const
{
    // When several names differ only in case, the style added first wins.
    for (const auto &s : m_styles)
        if (s->StyleName.compare(name, Qt::CaseInsensitive) == 0)
            return *s;
    throw ConvertError(QLatin1String(kUnknownStyleError) + name);
}

QString padToWidth(const TPrintStyle &style, const StyleMeasurer &m, int width, const QString &text)
{
    // An empty text is padded from one blank, so even an empty cell gets a full-width run of
    // blanks.
    QString t = text.isEmpty() ? QStringLiteral(" ") : text;
    const int blank = m.textWidth(style.Font, QStringLiteral(" "));
    const bool centred = style.HAlignment == TPrintStyle::Center;
    // Leaves a margin of 1.5 blanks, or 2.5 when centred, rounded half to even. With a blank 5
    // pixels wide, a width of 64 leaves 64 - 8 = 56 for left or right text and 64 - 12 = 52 for
    // centred text.
    const int room = width - int(roundHalfEven((centred ? 2.5 : 1.5) * blank));
    const bool fromStart = style.HAlignment == TPrintStyle::Right;
    while (!t.isEmpty() && m.textWidth(style.Font, t) > room) {
        if (fromStart)
            t.remove(0, 1);
        else
            t.chop(1);
    }
    // Reached only when even one character is wider than the room; the message gives the room, not
    // the width asked for.
    if (t.isEmpty())
        throw ConvertError(QLatin1String(kCellWidthError) + QString::number(room));
    // A blank of zero width would never fill the room.
    if (blank <= 0)
        return t;
    // Stops at the first width not below room, so the result can pass room by up to one blank, or
    // two when centred, since each centred step adds a blank on each side.
    while (m.textWidth(style.Font, t) < room) {
        if (centred)
            t = u' ' + t + u' ';
        else if (fromStart)
            t.prepend(u' ');
        else
            t.append(u' ');
    }
    return t;
}

int StyleSheet::columnOneWidth() const
{
    // Widths are counted in widths of column 1; one of no width counts
    // nothing and would divide by zero.
    const int w = m_columns > 1 ? m_widths.at(1) : 0;
    // Also raised when the sheet has fewer than two columns.
    if (w <= 0)
        throw ConvertError(QStringLiteral("Column 1 has no width to count cell widths in"));
    return w;
}

int StyleSheet::PutText(int column, int row, int width, const QString &styleName,
                        const QString &text)
{
    TPrintStyle &s = FindStyle(styleName);
    const int unit = columnOneWidth();
    const QString padded = padToWidth(s, m_screen, width, text);
    setCell(column, row, padded, &s);
    // The columns taken are truncated: a width of 150 with column 1 at 64 returns column + 2.
    return column + width / unit;
}

void StyleSheet::PutStyled(int column, int row, const QString &styleName, const QString &text)
{
    TPrintStyle &s = FindStyle(styleName);
    setCell(column, row, text.isEmpty() ? QStringLiteral(" ") : text, &s);
}

void StyleSheet::ClearCells()
{
    // Styles, counts and sizes stay; only each cell's text and style reference are reset.
    for (Cell &c : m_cells)
        c = Cell();
    notify();
}

int StyleSheet::fittedRowHeight(int row) const
{
    int h = 0;
    for (int c = 0; c < m_columns; ++c)
        if (const TPrintStyle *s = style(c, row))
            h = std::max(h, int(roundHalfEven(1.2 * m_screen.textHeight(s->Font))));
    return h > 0 ? h : m_defaultHeight;
}

bool StyleSheet::FitRows()
{
    bool any = false;
    for (int r = 0; r < m_rows; ++r) {
        const int h = fittedRowHeight(r);
        // Rows a user resized are also set back to the fitted height; changed is not called, and
        // the caller learns of any change from the return value.
        if (h != m_heights[r]) {
            m_heights[r] = h;
            any = true;
        }
    }
    return any;
}

int StyleSheet::runOnEnd(int column, int row) const
{
    const TPrintStyle *s = style(column, row);
    if (!s)
        return column;
    const int tw = m_screen.textWidth(s->Font, text(column, row));
    int acc = m_widths[column];
    int k = column;
    // With widths of 64, a 150-pixel text covers its own column and two more (64, 128, 192),
    // unless a styled cell comes first or the sheet ends. Unstyled cells are run over even when
    // they hold text.
    while (acc < tw && k + 1 < m_columns && !style(k + 1, row)) {
        ++k;
        acc += m_widths[k];
    }
    return k;
}

int StyleSheet::UsedColumns() const
{
    // Starting at -1 makes a sheet with no styled cell give 0.
    int last = -1;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            if (style(c, r))
                last = std::max(last, runOnEnd(c, r));
    return last + 1;
}

int StyleSheet::sharedFrames(int column, int row, int endColumn) const
{
    const TPrintStyle *s = style(column, row);
    if (!s)
        return 0;
    int frames = s->FrameStyle;
    auto hasSide = [](const TPrintStyle *n, int side) {
        return n && (n->FrameStyle & side) && n->lineThickness() > 0;
    };
    // The right side is tested against the cell after the run's end, not against the owner's
    // neighbour. A neighbour side of zero thickness (a transparent frame) does not count, so the
    // owner keeps its own side.
    if ((frames & FrameRight) && endColumn + 1 < m_columns &&
        hasSide(style(endColumn + 1, row), FrameLeft))
        frames &= ~FrameRight;
    // Only the cell below the owner's own column is tested, even when the text runs on over more
    // columns.
    if ((frames & FrameLower) && row + 1 < m_rows && hasSide(style(column, row + 1), FrameUpper))
        frames &= ~FrameLower;
    return frames;
}

int StyleSheet::columnLeft(int column) const
{
    int x = 0;
    // The sum starts from 0 on each call, and columnLeft(columnCount()) gives the total width.
    for (int c = 0; c < column; ++c)
        x += m_widths[c];
    return x;
}

int StyleSheet::rowTop(int row) const
{
    int y = 0;
    for (int r = 0; r < row; ++r)
        y += m_heights[r];
    return y;
}

QRect StyleSheet::ownerArea(int column, int row) const
{
    const TPrintStyle *s = style(column, row);
    const int x = columnLeft(column);
    const int y = rowTop(row);
    // A picture's area is its style's size in millimetres, converted at the screen's dpi, whatever
    // cells it lies on; a text takes its run's columns and its own row's height.
    if (s && !s->picture.isEmpty())
        return QRect(x, y, reportunits::mmToPx(s->Width, m_screen.dpi()),
                     reportunits::mmToPx(s->Height, m_screen.dpi()));
    const int end = runOnEnd(column, row);
    return QRect(x, y, columnLeft(end + 1) - x, m_heights[row]);
}

bool StyleSheet::ownerOf(int column, int row, int *ownerColumn, int *ownerRow) const
{
    auto found = [&](int c, int r) {
        *ownerColumn = c;
        *ownerRow = r;
        return true;
    };
    if (style(column, row))
        return found(column, row);
    // Only the nearest styled cell to the left can run into this one, because runOnEnd stops at a
    // styled cell, so the search ends there in both cases.
    for (int k = column - 1; k >= 0; --k) {
        if (style(k, row)) {
            if (runOnEnd(k, row) >= column)
                return found(k, row);
            break;
        }
    }
    const QRect here(columnLeft(column), rowTop(row), m_widths[column], m_heights[row]);
    // Pictures are searched in a window of up to 11 rows by 11 columns that ends at this cell,
    // nearest row first and nearest column first within it. The first picture whose area overlaps
    // the cell owns it; a picture starting further away is not found.
    for (int r = row; r >= std::max(0, row - 10); --r) {
        for (int c = column; c >= std::max(0, column - 10); --c) {
            const TPrintStyle *s = style(c, r);
            if (s && !s->picture.isEmpty() && ownerArea(c, r).intersects(here))
                return found(c, r);
        }
    }
    return false;
}

void StyleSheet::PutHeader(int columnCount, int row, const Picture &picture, const QString &text,
                           const QString &dateStyle, const QString &textStyle,
                           const QString &pictureStyle, const QDateTime &now)
{
    // setColumnCount keeps the cells that still fit, and rows are added when the heading row lies
    // beyond the sheet.
    setColumnCount(columnCount);
    if (row >= m_rows)
        setRowCount(row + 1);
    // Raises before any cell is written when the sheet has fewer than two columns.
    const int unit = columnOneWidth();
    int first = 0;
    if (!pictureStyle.isEmpty() && !picture.isEmpty()) {
        TPrintStyle &s = FindStyle(pictureStyle);
        // The picture goes onto the named style itself, so every cell using that style shows it.
        s.picture = picture;
        setCell(0, row, QStringLiteral(" "), &s);
        // The picture's columns are its width in millimetres times 72 / 25.4, divided by column
        // 1's width and truncated: 50.8 mm with a unit of 64 gives 144 / 64 = 2.
        first = int(s.Width * 72 / 25.4 / unit);
    }
    int last = columnCount;
    if (!dateStyle.isEmpty()) {
        TPrintStyle &s = FindStyle(dateStyle);
        const QString date = QLocale::system().toString(now, QLocale::ShortFormat);
        // The date's columns are its text width rounded up to whole units, plus 2. A date 100
        // pixels wide with a unit of 64 takes 2 + 2 = 4 columns, so in 10 columns it starts at
        // column 6 with a width of 256.
        const int columns = (m_screen.textWidth(s.Font, date) + unit - 1) / unit + 2;
        // Never before first, so the date does not start inside the picture's columns.
        last = std::max(first, columnCount - columns);
        PutText(last, row, (columnCount - last) * unit, dateStyle, date);
    }
    // The text fills the columns between the picture and the date, and is left out when none
    // remain.
    if (!textStyle.isEmpty() && last > first)
        PutText(first, row, (last - first) * unit, textStyle, text);
}

bool drawSheetCell(QPainter &painter, const StyleSheet &sheet, int column, int row,
                   const QRect &cellRect, const std::function<QRect(int, int)> &rectOf)
{
    int oc = 0, orow = 0;
    if (!sheet.ownerOf(column, row, &oc, &orow))
        return false;
    const TPrintStyle &s = *sheet.style(oc, orow);
    const QRect own = rectOf(oc, orow);
    const int end = s.picture.isEmpty() ? sheet.runOnEnd(oc, orow) : oc;
    // A picture takes its own size; a text the cells it runs on over, as
    // the painter lays them out.
    const QRect area = s.picture.isEmpty()
                           ? QRect(own.topLeft(), QPoint(rectOf(end, orow).right(), own.bottom()))
                           : QRect(own.topLeft(), sheet.ownerArea(oc, orow).size());
    // Frames are worked out for the end of the run, so a text that spills over cells shares its
    // right side with the cell after the spill.
    const int frames = sheet.sharedFrames(oc, orow, end);
    const int t = s.lineThickness();
    // The frame stays inside the area, so that clipping to a cell keeps it.
    const int w = area.width() - (frames & FrameRight ? t : 0);
    const int h = area.height() - (frames & FrameLower ? t : 1);
    painter.save();
    // Each covered cell repaints the owner's whole area, clipped to itself, so a run over three
    // cells is painted three times, one cell's part each time. save and restore keep the clip from
    // reaching the next cell.
    painter.setClipRect(cellRect);
    s.PaintCell(painter, sheet.screen(), false, area.x(), area.y(), w, h, sheet.text(oc, orow),
                frames);
    painter.restore();
    return true;
}

void paintSheet(QPainter &painter, const StyleSheet &sheet)
{
    const QRect all(0, 0, sheet.totalWidth(), sheet.rowTop(sheet.rowCount()));
    // Cells that no style owns stay as this white background, since the false from drawSheetCell
    // is ignored here.
    painter.fillRect(all, Qt::white);
    auto rectOf = [&sheet](int c, int r) {
        return QRect(sheet.columnLeft(c), sheet.rowTop(r), sheet.columnWidth(c),
                     sheet.rowHeight(r));
    };
    for (int r = 0; r < sheet.rowCount(); ++r)
        for (int c = 0; c < sheet.columnCount(); ++c)
            drawSheetCell(painter, sheet, c, r, rectOf(c, r), rectOf);
}

} // namespace dorvane
