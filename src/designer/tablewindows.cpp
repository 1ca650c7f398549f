/*
 * Decides which field types a relation may join and lays out, colours, labels and hit-tests the
 * table windows and relation arrows of the designer. Each function is pure, working from a table,
 * its document's relations and the geometry it is given. fittedSize, typesShownAt and
 * nameColumnWidth together size a window and its name column, while nextPlace finds a free spot
 * for a new window among those already placed.
 */
#include "designer/tablewindows.h"

#include "dbaccess/fieldutils.h"
#include "querydoc/querynames.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmartable.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace dorvane {

namespace {

bool joinable(int code)
{
    // A type code of 0, 12, 13 or 15 through 22 can never take part in a relation, on either end.
    return code != 0 && code != 12 && code != 13 && !(code >= 15 && code <= 22);
}

bool inRange(int code, int low, int high)
{
    return code >= low && code <= high;
}

} // namespace

bool relationTypesCompatible(FieldType source, FieldType target)
{
    const int s = fieldTypeCode(source);
    const int t = fieldTypeCode(target);
    if (!joinable(s) || !joinable(t))
        return false;
    // Codes 2 to 4 and 6 to 8 accept any joinable target except Boolean and Date; Boolean and Date
    // sources exclude their own ranges, and every other joinable source accepts any joinable
    // target.
    const bool numericSource = inRange(s, 2, 4) || inRange(s, 6, 8);
    if (numericSource)
        return t != fieldTypeCode(FieldType::Boolean) && t != fieldTypeCode(FieldType::Date);
    if (source == FieldType::Boolean)
        return !inRange(t, 2, 4) && !inRange(t, 6, 9);
    if (source == FieldType::Date)
        return !inRange(t, 2, 5) && !inRange(t, 7, 8);
    return true;
}

namespace tablewindow {

int nameColumnWidth(int windowWidth, bool typesShown)
{
    // Whatever the window leaves after both borders, the number column and, when shown, the type
    // column, but never less than kNameWidth.
    return std::max(kNameWidth,
                    windowWidth - 2 * kBorder - kNumberWidth - (typesShown ? kTypeWidth : 0));
}

QFont font()
{
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(7);
    return small;
}

int fontTextWidth(const QString &text)
{
    // QFontMetrics needs a GUI application, so without one the width is estimated instead.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return estimatedTextWidth(text);
    QFont bold = font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(text);
}

int estimatedTextWidth(const QString &text)
{
    // Seven pixels per character, so "ORDERS" gives 42.
    return 7 * int(text.size());
}

QSize fittedSize(const TTolmarTable &table, const TextWidth &textWidth)
{
    int text = textWidth(table.TableName);
    for (int i = 0; i < table.FieldCount(); ++i)
        text = std::max(text, textWidth(table.Fields(i)->FieldName));
    // The widest of the table name and field names, plus the fixed columns and padding, then
    // clamped between kWidth and kMaxWidth; the height counts at most kMaxFieldRows fields.
    const int width = 2 * kBorder + kNumberWidth + text + kCellPadding + kTypeWidth;
    return QSize(std::clamp(width, kWidth, kMaxWidth),
                 height(std::min(table.FieldCount(), kMaxFieldRows)));
}

bool typesShownAt(int width, int fittedWidth)
{
    if (width == kWidth)
        return true;
    // Apart from exactly kWidth, types show only when the window is wider than kWidth less a type
    // column and gives up less than three quarters of a type column against its fitted width.
    return width > kWidth - kTypeWidth && width > fittedWidth - kTypeWidth + kTypeWidth / 4;
}

QPoint nextPlace(const std::vector<QRect> &windows, const QRect *last, QSize size, int areaWidth)
{
    // The first window starts at the top left margin; later ones start right of the last window,
    // on the same top.
    QRect place(last ? QPoint(last->right() + 1 + kSpacing, last->top())
                     : QPoint(kSpacing, kSpacing),
                size);
    // A window nearer than kSpacing is in the way.
    const auto inTheWay = [&place](const QRect &w) {
        return place.intersects(w.adjusted(-kSpacing, -kSpacing, kSpacing, kSpacing));
    };
    for (;;) {
        // A place at the left margin is never wrapped, even when too wide, so the loop cannot wrap
        // forever.
        if (place.left() > kSpacing && place.right() >= areaWidth) {
            // A new row below every window that reaches into this one.
            int bottom = -1;
            for (const QRect &w : windows) {
                if (w.top() <= place.bottom() && w.bottom() >= place.top())
                    bottom = std::max(bottom, w.bottom());
            }
            // No window shares this row, so the new row goes just below the place itself.
            if (bottom < place.top())
                bottom = place.bottom();
            place.moveTo(kSpacing, bottom + 1 + kSpacing);
            continue;
        }
        int right = -1;
        for (const QRect &w : windows) {
            if (inTheWay(w))
                right = std::max(right, w.right());
        }
        if (right < 0)
            return place.topLeft();
        // Jumping past the rightmost window in the way and testing again, until nothing is within
        // kSpacing.
        place.moveLeft(right + 1 + kSpacing);
    }
}

Zone hitZone(QSize size, QPoint point, int row, int column)
{
    const bool left = point.x() < kEdgeZone;
    const bool right = point.x() > size.width() - kEdgeZone;
    const bool top = point.y() < kEdgeZone;
    const bool bottom = point.y() > size.height() - kEdgeZone;
    // Corners are tested before edges, and the caption only when the point is on no edge, so a
    // drag from a border resizes instead of moving.
    if (top && left)
        return Zone::TopLeft;
    if (top && right)
        return Zone::TopRight;
    if (bottom && left)
        return Zone::BottomLeft;
    if (bottom && right)
        return Zone::BottomRight;
    if (left)
        return Zone::Left;
    if (right)
        return Zone::Right;
    if (top)
        return Zone::Top;
    if (bottom)
        return Zone::Bottom;
    if (row == 0 && (column == 0 || column == 1))
        return Zone::Caption;
    return Zone::Cell;
}

bool isRelationEnd(const TTolmarTable &table, const QString &fieldName)
{
    using querynames::asciiUpper;
    // Names compare in ASCII upper case; the field is a relation end when it is the source of one
    // of its own table's relations or the target of any relation in the document that names this
    // table.
    const QString field = asciiUpper(fieldName);
    for (int i = 0; i < table.RelationCount(); ++i) {
        if (asciiUpper(table.Relations(i)->SourceField) == field)
            return true;
    }
    const QString name = asciiUpper(table.TableName);
    const TTolmarDoc *doc = table.Doc;
    for (int t = 0; doc && t < doc->TableCount(); ++t) {
        const TTolmarTable *other = doc->Tables(t);
        for (int i = 0; i < other->RelationCount(); ++i) {
            const TMyRelation *r = other->Relations(i);
            if (asciiUpper(r->TargetTable) == name && asciiUpper(r->TargetField) == field)
                return true;
        }
    }
    return false;
}

CellLook cellLook(const TTolmarTable &table, int row, int column, bool selected)
{
    CellLook look;
    if (row == 0) {
        look.background = column == 2 ? kTitleTypeColor : kTitleNameColor;
        return look;
    }
    if (row < 1 || row > table.FieldCount())
        return look;
    const TMyFieldDef *field = table.Fields(row - 1);
    // A key field's look takes precedence over the relation colour, and only its text turns bold
    // when selected.
    if (field->InPrimaryKey) {
        look.background = kKeyColor;
        look.black = true;
        look.bold = selected;
    } else if (isRelationEnd(table, field->FieldName)) {
        look.background = kRelationColor;
    }
    // Required fields are underlined in the name column only.
    look.underline = field->Required && column == 1;
    return look;
}

QString cellText(const TTolmarTable &table, int row, int column)
{
    if (row == 0)
        return column == 1 ? table.TableName : QString();
    if (row < 1 || row > table.FieldCount())
        return QString();
    const TMyFieldDef *field = table.Fields(row - 1);
    switch (column) {
    case 0:
        return QString::number(row);
    case 1:
        return field->FieldName;
    case 2:
        return FieldTypeName(field->DataType);
    default:
        return QString();
    }
}

QString cellHint(int row, int column)
{
    if (row == 0 && (column == 0 || column == 1))
        return QStringLiteral("Table move area");
    if (row == 0 && column == 2)
        return QStringLiteral("Double click to create all columns");
    if (row >= 1)
        return QStringLiteral(
            "Use drag & drop to create relationships between tables or double click to create "
            "column");
    return QString();
}

} // namespace tablewindow

RelationArrow relationArrow(const QRect &source, int sourceY, const QRect &target, int targetY,
                            bool sameTable)
{
    const int sourceEdges[2] = {source.x(), source.x() + source.width()};
    const int targetEdges[2] = {target.x(), target.x() + target.width()};
    // left-left, right-left, left-right, right-right
    static const bool sides[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // A relation from a table to itself always runs right edge to right edge, looping out on one
    // side.
    int best = 3;
    if (!sameTable) {
        long bestDistance = -1;
        for (int i = 0; i < 4; ++i) {
            const double dx = sourceEdges[sides[i][0]] - targetEdges[sides[i][1]];
            const double dy = sourceY - targetY;
            const long distance = std::lround(std::sqrt(dx * dx + dy * dy));
            // The shortest of the four edge pairings wins, and an earlier one keeps a tie; for
            // source x 10 width 100 and target x 300 at the same height, right to left gives 190
            // and is chosen.
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
    }
    RelationArrow arrow;
    arrow.sourceRight = sides[best][0];
    arrow.targetRight = sides[best][1];
    const int s = arrow.sourceRight ? 1 : -1;
    const int t = arrow.targetRight ? 1 : -1;
    arrow.start = QPoint(sourceEdges[arrow.sourceRight], sourceY);
    arrow.out = QPoint(arrow.start.x() + 7 * s, sourceY);
    const QPoint end(targetEdges[arrow.targetRight], targetY);
    // In that example the target's left edge gives t = -1, so the bend lies at x 289, the neck at
    // 291, and the tip triangle runs from 300 back to 291, 4 pixels above and below.
    arrow.bend = QPoint(end.x() + 11 * t, end.y() + 1);
    arrow.neck = QPoint(end.x() + 9 * t, end.y() + 1);
    arrow.tip = {end, QPoint(end.x() + 9 * t, end.y() - 4), QPoint(end.x() + 9 * t, end.y() + 4)};
    return arrow;
}

} // namespace dorvane
