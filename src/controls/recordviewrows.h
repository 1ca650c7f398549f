#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <functional>

namespace dorvane {

class DataSet;
class Field;
struct RecordViewLayout;

// The state column of a record view is always this wide.
inline constexpr int kRecordViewStateWidth = 12;

// One shown field of a record view: its caption (with an "&" before its
// shortcut letter when captions have shortcuts) and its field.
struct TRWFieldDef
{
    QString caption;
    Field *field = nullptr;
};

// A row of a record view.  The field name is kept beside the field: a
// rebuild after the data set closed must not touch the old fields.
// builtHeight is the height the last build gave the row; a row whose
// height differs from it was sized by the user (or by a stored layout).
struct RecordViewRow
{
    TRWFieldDef def;
    QString fieldName;
    int height = 0;
    int builtHeight = 0;
    bool isUserSized() const { return height != builtHeight; }
};

// A caption without its shortcut marks: single "&" removed, "&&" kept.
QString stripShortcutMarks(const QString &text);

// The letter a caption's single "&" marks, in capitals; a null QChar when
// it has none.  "&&" is a literal ampersand and marks nothing.
QChar shortcutLetter(const QString &caption);

// Hands out shortcut letters during one build: each caption gets an "&"
// before its first letter A to Z (compared in capitals) that no earlier
// caption took; a caption whose letters are all taken gets none.
class ShortcutLetters
{
public:
    QString mark(const QString &caption);

private:
    bool m_used[26] = {};
};

// What the caption cell shows with ShowFieldType: the caption, ": ", the
// field's type name, and " (size)" when the size is above 0.
QString captionWithFieldType(const QString &caption, const Field &field);

// Whether a character typed into a field's editor is one the field takes:
// integers take digits and signs, BCD numbers also the decimal separator
// of the data set, floats and currency also an exponent; any other field
// takes every character.
bool fieldAcceptsChar(const Field &field, QChar c);

// Row heights from the text height of "Ag" in the view's font.
int recordViewRowHeight(int textHeight, int linesPerRow);
int recordViewHeaderHeight(int textHeight);

// The value column's width after a resize or a change of the caption
// column: what is left of the view's width after the caption column, the
// state column, three grid lines, a vertical scroll bar and 5 pixels.
int recordViewValueWidth(int viewWidth, int captionWidth, int lineWidth, int scrollBarWidth);

// The fields a record view shows, in data set order: those for which
// include leaves true (asked with true preset), or, without include, the
// visible fields.
QList<Field *> recordViewFields(const DataSet &dataSet,
                                const std::function<void(Field *, bool &)> &include);

// The rows of a record view, one per shown field, in display order, with
// their heights: what the view shows and what its layout stores, apart
// from the window.
class RecordViewRows
{
public:
    struct Options
    {
        bool showShortcuts = false;
        int linesPerRow = 1;
        int blobFieldHeight = 3;
        int textHeight = 14;
    };
    // A rebuild after the data set opened or its fields changed lists the
    // fields in data set order; one after a display setting changed keeps
    // the order the rows have now (moved by the user or a stored layout).
    enum class Order { DataSet, Kept };

    // Rows for the fields given (in data set order).  A row whose height
    // the user changed keeps that height; the others get the default
    // height, binary large objects BlobFieldHeight times as much.
    // Shortcut letters go by data set order, whatever the display order.
    void build(const QList<Field *> &fields, const Options &options, Order order);
    // No data set: no rows, and the default height of one line.
    void clear(int textHeight, int linesPerRow);

    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // Throws Error "Index out of range" for a row outside the list.
    const RecordViewRow &at(int row) const;
    const QList<RecordViewRow> &rows() const { return m_rows; }
    // The field of a row; null outside the list.
    Field *fieldAt(int row) const;
    int defaultHeight() const { return m_defaultHeight; }

    // Throws "Index out of range" for a row outside the list.
    void setHeight(int row, int height);
    // Moves a row's entry (with its height) to another place.
    void move(int from, int to);

    // -1 when not shown.
    int rowOfField(const Field *field) const;
    int rowOfName(const QString &fieldName) const;
    // The first row whose caption has the shortcut letter (compared in
    // capitals); -1 when none has.
    int rowOfShortcut(QChar letter) const;

    // What the registry keeps of these rows.
    RecordViewLayout layout(int captionWidth, int linesPerRow) const;
    // Puts the stored entries in place: each stored entry whose field is
    // shown (names compared without regard to case) moves that row to the
    // next place, counting matched entries only, with its stored height.
    // Entries naming fields not shown are skipped and shift nothing, and
    // the places stop at the row count.  Rows not named keep their order
    // after the named ones.
    void applyLayout(const RecordViewLayout &layout);

private:
    QList<RecordViewRow> m_rows;
    int m_defaultHeight = 18;
};

} // namespace dorvane
