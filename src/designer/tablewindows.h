#pragma once

#include "common/colors.h"
#include "engine/fieldtype.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace dorvane {

class TTolmarTable;

// Whether a relation may join a field of one type (the dragged one) to a
// field of another (the one it is dropped on): no unknown, binary,
// large-object or cursor field on either end; a number never to a boolean
// or a date; a boolean only to text, another boolean, time and date-time
// types; a date only to text, booleans, dates, float, time and date-time.
bool relationTypesCompatible(FieldType source, FieldType target);

// The look and behaviour of one table window on the table area: a grid of
// the table's fields, the title row on top.
namespace tablewindow {

inline constexpr int kNumberWidth = 14;
inline constexpr int kNameWidth = 55;
inline constexpr int kTypeWidth = 40;
inline constexpr int kWidth = 132;    // with the type column shown
inline constexpr int kRowHeight = 14; // the grid's default row height
inline constexpr int kRowPitch = 15;  // a row and its grid line
inline constexpr int kEdgeZone = 5;   // the frame that sizes the window
inline constexpr int kBorder = 1;     // the window's frame line, each side

// Height of the window of a table with so many fields.
inline int height(int fieldCount)
{
    return kRowPitch * fieldCount + 30;
}

// The name column takes what the window's width leaves beside the number
// and type columns, and never less than kNameWidth.
int nameColumnWidth(int windowWidth, bool typesShown);

// New windows ------------------------------------------------------------------
inline constexpr int kSpacing = 10;      // between windows, and from the area's left and top
inline constexpr int kMaxWidth = 320;    // a longer name is cut
inline constexpr int kMaxFieldRows = 15; // a window of more fields scrolls
inline constexpr int kCellPadding = 6;   // a cell's text margins and grid line

// The windows' font: Arial, 7 points.
QFont font();
// The width of a text in the windows' font, in pixels.
using TextWidth = std::function<int(const QString &text)>;
// In the windows' font made bold (a chosen key field is drawn so); without
// a running GUI, estimatedTextWidth.
int fontTextWidth(const QString &text);
// Without a font: 7 pixels a character, what the windows' small capitals
// take at most.
int estimatedTextWidth(const QString &text);

// The size a table's new window starts with: wide enough for the table's
// name and its field names beside the number and type columns (at least
// kWidth, at most kMaxWidth), high enough for its fields (at most
// kMaxFieldRows of them).
QSize fittedSize(const TTolmarTable &table, const TextWidth &textWidth);
// Whether a stored window of this width shows the type column, for a
// table whose new window is fittedWidth wide: hiding the column narrows a
// window by kTypeWidth, so one no wider than fittedWidth - kTypeWidth (and
// a quarter of the column more, for a font that measures otherwise) has it
// hidden, and so has one no wider than kWidth - kTypeWidth; kWidth, the
// width of every window before windows were fitted, shows it.
bool typesShownAt(int width, int fittedWidth);
// The top left corner of a new window of the size among the windows on
// the area: kSpacing to the right of last, the window placed before it;
// where that would cross the area's right edge (areaWidth), at the left of
// a new row below last's row.  It keeps kSpacing away from every window,
// going further right (or down) past any in the way.  With no last
// window, from (kSpacing, kSpacing).
QPoint nextPlace(const std::vector<QRect> &windows, const QRect *last, QSize size, int areaWidth);

// What a point of a table window does.
enum class Zone {
    Cell,    // ordinary grid behaviour
    Caption, // the title row's number and name cells: moves the window
    Left,
    Right,
    Top,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// The zone of point (window coordinates) in a window of size; row and
// column are the grid cell under it (-1 when none).  Within 5 pixels of an
// edge the edge sizes the window, and where two edges meet the corner does.
Zone hitZone(QSize size, QPoint point, int row, int column);

// How a cell of a table window is painted.
struct CellLook
{
    TColor background = colors::clDefault; // clDefault: the grid's own
    bool bold = false;
    bool underline = false;
    bool black = false; // black text on the key colour
};

inline constexpr TColor kTitleNameColor = 0x00FDBFDE;
inline constexpr TColor kTitleTypeColor = 0x00DEBDFF;
inline constexpr TColor kKeyColor = 0x00B6E662;
inline constexpr TColor kRelationColor = 0x00EBC9B6;

// Row 0 is the title, row i the table's field i - 1; column 0 the number,
// 1 the name, 2 the type.  selected: the cell is the grid's selected one.
CellLook cellLook(const TTolmarTable &table, int row, int column, bool selected);
// The text of a cell: the table name in the title's name cell; the number,
// the field name and the type name in a field row.
QString cellText(const TTolmarTable &table, int row, int column);
// Whether the field takes part in any relation of the document: as the
// own field of one of its table's relations, or as the target of a
// relation of any table to its table.
bool isRelationEnd(const TTolmarTable &table, const QString &fieldName);

// The status hint over a cell.
QString cellHint(int row, int column);

} // namespace tablewindow

// The lines and tip of a relation arrow from a field row of one window to a
// field row of another (or the same) window.
struct RelationArrow
{
    bool sourceRight = false;  // leaves the source's right edge
    bool targetRight = false;  // arrives at the target's right edge
    QPoint start;              // on the source window's edge
    QPoint out;                // 7 pixels outward: drawn 2 pixels wide
    QPoint bend;               // 11 pixels before the target: 1 pixel wide
    QPoint neck;               // 9 pixels before the target: 2 pixels wide
    std::array<QPoint, 3> tip; // the filled black triangle
};

// The arrow between row middles sourceY and targetY of two windows:
// the sides are those of the shortest of left-left, right-left, left-right
// and right-right (the first one wins a tie); a table related to itself
// uses its right edge at both ends.
RelationArrow relationArrow(const QRect &source, int sourceY, const QRect &target, int targetY,
                            bool sameTable);

} // namespace dorvane
