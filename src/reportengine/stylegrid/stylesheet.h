#pragma once

#include "reportengine/stylegrid/printstyle.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace dorvane {

inline const char *const kUnknownStyleError = "Unknown Style name: ";
inline const char *const kCellWidthError = "Cannot satisfy cell width ";

// The contents of a style grid without the grid: columns and rows with
// their on-screen sizes, per cell a text and an optional style, and the
// styles the cells refer to by name.  The grid window shows one of these;
// the grid printer lays one out on pages; dorvane-cli prints one.  Widths
// are pixels of the screen (96 dpi), measured through screen().
class StyleSheet
{
public:
    static constexpr int kDefaultColumnWidth = 64;
    static constexpr int kDefaultRowHeight = 24;

    explicit StyleSheet(int columns = 5, int rows = 5);

    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }
    void setColumnCount(int columns);
    void setRowCount(int rows);

    int columnWidth(int column) const { return m_widths.at(column); }
    // One column's width or one row's height, as a user drags it: no
    // notification (rows are not refitted for it).
    void setColumnWidth(int column, int width);
    // Sets every column's width, and the width new columns get.
    void setDefaultColumnWidth(int width);
    int defaultColumnWidth() const { return m_defaultWidth; }
    int rowHeight(int row) const { return m_heights.at(row); }
    void setRowHeight(int row, int height);
    void setDefaultRowHeight(int height);
    int defaultRowHeight() const { return m_defaultHeight; }
    int totalWidth() const;

    const QString &text(int column, int row) const { return cell(column, row).text; }
    TPrintStyle *style(int column, int row) const { return cell(column, row).style; }
    // Sets a cell as it is (no padding); style may be null.
    void setCell(int column, int row, const QString &text, TPrintStyle *style);

    // The styles, owned by the sheet, in the order they were added.
    int styleCount() const { return int(m_styles.size()); }
    TPrintStyle *styleAt(int index) const { return m_styles.at(size_t(index)).get(); }
    int indexOfStyle(const TPrintStyle *style) const;
    TPrintStyle *addStyle(const TPrintStyle &style);
    // The cells that refer to a style.
    int cellsUsing(const TPrintStyle *style) const;
    // Frees a style; the cells that used it keep their text and lose the
    // style.  The caller asks first when cellsUsing is not 0.
    void removeStyle(TPrintStyle *style);

    // The style of that name, compared without regard to case; raises
    // "Unknown Style name: NAME".
    TPrintStyle &FindStyle(const QString &name) const;

    // The cell gets the text padded with blanks to width pixels in the
    // style's font (cut when wider) and the style; returns the column after
    // the ones the width takes, counted in widths of column 1.  Raises
    // "Cannot satisfy cell width N" when even one character does not fit.
    int PutText(int column, int row, int width, const QString &styleName, const QString &text);
    // The cell gets the text as it is (a blank when empty) and the style.
    void PutStyled(int column, int row, const QString &styleName, const QString &text);
    void ClearCells();
    // Every row as high as 1.2 times its tallest styled text, rows without
    // styled cells the default height; true when a height changed.
    bool FitRows();
    int fittedRowHeight(int row) const;
    // 1 + the last column any styled text reaches (0 for none).
    int UsedColumns() const;
    // A heading row: a picture at its start (with pictureStyle), the date
    // and time at its end (dateStyle), the text between (textStyle).  Empty
    // style names leave their part out.
    void PutHeader(int columnCount, int row, const Picture &picture, const QString &text,
                   const QString &dateStyle, const QString &textStyle, const QString &pictureStyle,
                   const QDateTime &now = QDateTime::currentDateTime());

    // The last column the text of the styled cell (column, row) covers:
    // it runs on over following cells while they have no style and it does
    // not fit yet.
    int runOnEnd(int column, int row) const;
    // The frame sides the styled cell draws when its text ends at
    // endColumn: a right side is left to a next cell with a left side, a
    // lower side to a cell below with an upper side, so that they share one
    // line.
    int sharedFrames(int column, int row, int endColumn) const;
    // The styled cell that draws (column, row): the cell itself, a styled
    // cell to its left whose text runs on into it, or a picture style up to
    // 10 rows above and columns to the left whose size covers it.  False
    // when none does.
    bool ownerOf(int column, int row, int *ownerColumn, int *ownerRow) const;
    // The left edge of a column and the top of a row on screen.
    int columnLeft(int column) const;
    int rowTop(int row) const;
    // The area the styled cell (column, row) paints, on screen from the
    // sheet's top-left corner.
    QRect ownerArea(int column, int row) const;

    const StyleMeasurer &screen() const { return m_screen; }

    // Called after cells, styles, counts or default sizes changed.
    std::function<void()> changed;

private:
    struct Cell
    {
        QString text;
        TPrintStyle *style = nullptr;
    };
    const Cell &cell(int column, int row) const;
    Cell &cell(int column, int row);
    void resize(int columns, int rows);
    void notify();
    int columnOneWidth() const;

    int m_columns = 0;
    int m_rows = 0;
    int m_defaultWidth = kDefaultColumnWidth;
    int m_defaultHeight = kDefaultRowHeight;
    QVector<int> m_widths;
    QVector<int> m_heights;
    QVector<Cell> m_cells; // row by row
    std::vector<std::unique_ptr<TPrintStyle>> m_styles;
    StyleMeasurer m_screen{96.0};
};

// Pads or cuts a text to a width in a style's font: left-aligned text is
// cut at its end and filled with blanks after it, right-aligned text cut at
// its start and filled before it, centred text cut at its end and filled on
// both sides.  Raises "Cannot satisfy cell width N".
QString padToWidth(const TPrintStyle &style, const StyleMeasurer &measurer, int width,
                   const QString &text);

// Draws the cell (column, row) as the grid shows it: the styled cell that
// owns it paints its area, clipped to cellRect.  rectOf gives a cell's
// rectangle on the painter.  False when no style owns the cell (the caller
// draws it plainly).
bool drawSheetCell(QPainter &painter, const StyleSheet &sheet, int column, int row,
                   const QRect &cellRect, const std::function<QRect(int, int)> &rectOf);
// Every cell of the sheet, its top-left corner at the painter's origin,
// on a white background.
void paintSheet(QPainter &painter, const StyleSheet &sheet);

} // namespace dorvane
