/*
 * Builds and maintains the rows a record view shows, together with helpers for captions, shortcut
 * letters, typed-character checks and sizes. recordViewFields picks the fields, and
 * RecordViewRows::build turns them into rows with captions and heights, carrying over user-set
 * heights and, in Kept order, the previous order. applyLayout reorders and resizes the rows from a
 * stored RecordViewLayout, and layout() produces one from them. ShortcutLetters hands out letters
 * during a build, and rowOfShortcut finds them again. Old rows and stored entries are matched by
 * field name without regard to case, never by Field pointer.
 */
#include "controls/recordviewrows.h"

#include "common/errors.h"
#include "controls/recordviewlayout.h"
#include "engine/dataset.h"
#include "engine/field.h"

namespace dorvane {

namespace {

[[noreturn]] void throwIndexOutOfRange()
{
    throw Error(QStringLiteral("Index out of range"));
}

// A to Z after conversion to capitals: 0 to 25, else -1.
int letterIndex(QChar c)
{
    const QChar upper = c.toUpper();
    // Upper-casing first means 'q' and 'Q' both give 16; digits and punctuation give -1.
    return upper >= u'A' && upper <= u'Z' ? upper.unicode() - u'A' : -1;
}

} // namespace

QString stripShortcutMarks(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'&') {
            result.append(text.at(i));
        } else if (i + 1 < text.size() && text.at(i + 1) == u'&') {
            result.append(QStringLiteral("&&"));
            ++i;
        }
    }
    return result;
}

QChar shortcutLetter(const QString &caption)
{
    // Stopping one character before the end means a trailing "&" marks nothing; "A&&b&c" skips the
    // pair and returns 'C'.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return caption.at(i + 1).toUpper();
    }
    return QChar();
}

QString ShortcutLetters::mark(const QString &caption)
{
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            // In build the caption has already passed through stripShortcutMarks, so any "&" here
            // starts a pair, and both of its characters are skipped.
            ++i; // the second character of "&&"
            continue;
        }
        const int letter = letterIndex(caption.at(i));
        // If "Name" already took N, "Number" skips the N and is marked "N&umber".
        if (letter < 0 || m_used[letter])
            continue;
        m_used[letter] = true;
        QString marked = caption;
        marked.insert(i, u'&');
        return marked;
    }
    return caption;
}

QString captionWithFieldType(const QString &caption, const Field &field)
{
    QString text = caption + QStringLiteral(": ") + fieldTypeName(field.dataType());
    if (field.size() > 0)
        text += QStringLiteral(" (%1)").arg(field.size());
    return text;
}

bool fieldAcceptsChar(const Field &field, QChar c)
{
    const FieldType type = field.dataType();
    if (!isNumericType(type))
        return true;
    // Only ASCII digits pass; other Unicode digits are refused.
    if (c.isDigit() && c.unicode() < 128)
        return true;
    if (c == u'+' || c == u'-')
        return true;
    // Integer types take nothing beyond digits and signs.
    if (isIntegerType(type))
        return false;
    const QChar decimal =
        field.dataSet() ? field.dataSet()->formatSettings().decimalSeparator : QChar(u'.');
    if (c == decimal)
        return true;
    return (type == FieldType::Float || type == FieldType::Currency) && (c == u'E' || c == u'e');
}

int recordViewRowHeight(int textHeight, int linesPerRow)
{
    // Four pixels of padding per row: one line at text height 14 gives 18, and two lines give 32.
    return linesPerRow * textHeight + 4;
}

int recordViewHeaderHeight(int textHeight)
{
    return textHeight + 4;
}

int recordViewValueWidth(int viewWidth, int captionWidth, int lineWidth, int scrollBarWidth)
{
    // For example, width 400, caption 64, line width 1 and scroll bar 16 give 400 - 64 - 12 - 3 -
    // 16 - 5 = 300.
    return viewWidth - captionWidth - kRecordViewStateWidth - 3 * lineWidth - scrollBarWidth - 5;
}

QList<Field *> recordViewFields(const DataSet &dataSet,
                                const std::function<void(Field *, bool &)> &include)
{
    QList<Field *> fields;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        Field *field = dataSet.field(i);
        bool shown = true;
        // An include callback replaces the visibility test entirely, so it can show hidden fields
        // or leave out visible ones.
        if (include)
            include(field, shown);
        else
            shown = field->isVisible();
        if (shown)
            fields.append(field);
    }
    return fields;
}

void RecordViewRows::build(const QList<Field *> &fields, const Options &options, Order order)
{
    // Only the names and heights of this copy are read, never its Field pointers.
    const QList<RecordViewRow> old = m_rows;
    const auto oldRow = [&old](const QString &name) -> const RecordViewRow * {
        for (const RecordViewRow &row : old) {
            if (row.fieldName.compare(name, Qt::CaseInsensitive) == 0)
                return &row;
        }
        return nullptr;
    };
    m_defaultHeight = recordViewRowHeight(options.textHeight, options.linesPerRow);
    ShortcutLetters letters;
    QList<RecordViewRow> built;
    built.reserve(fields.size());
    for (Field *field : fields) {
        RecordViewRow row;
        row.def.field = field;
        row.fieldName = field->fieldName();
        if (options.showShortcuts)
            row.def.caption = letters.mark(stripShortcutMarks(field->displayLabel()));
        else
            row.def.caption = field->displayLabel();
        // With a default height of 18 and blobFieldHeight 3, a blob row is 54 pixels high.
        row.builtHeight = isBlobType(field->dataType()) ? m_defaultHeight * options.blobFieldHeight
                                                        : m_defaultHeight;
        const RecordViewRow *before = oldRow(row.fieldName);
        // Untouched rows take the new built height, so a change of lines per row resizes them but
        // not user-sized rows.
        row.height = before && before->isUserSized() ? before->height : row.builtHeight;
        built.append(row);
    }
    if (order == Order::Kept) {
        // The rows shown before keep their places; new ones follow.
        QList<RecordViewRow> kept;
        kept.reserve(built.size());
        for (const RecordViewRow &o : old) {
            for (qsizetype i = 0; i < built.size(); ++i) {
                if (built[i].fieldName.compare(o.fieldName, Qt::CaseInsensitive) == 0) {
                    // takeAt removes the match, so each old row claims at most one new row, and
                    // what stays in built is the new fields in data set order.
                    kept.append(built.takeAt(i));
                    break;
                }
            }
        }
        kept.append(built);
        built = std::move(kept);
    }
    m_rows = std::move(built);
}

void RecordViewRows::clear(int textHeight, int linesPerRow)
{
    m_rows.clear();
    // Keeps the default height current, so a view with no rows still sizes from its font and line
    // count.
    m_defaultHeight = recordViewRowHeight(textHeight, linesPerRow);
}

const RecordViewRow &RecordViewRows::at(int row) const
{
    if (row < 0 || row >= m_rows.size())
        throwIndexOutOfRange();
    return m_rows[row];
}

Field *RecordViewRows::fieldAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].def.field : nullptr;
}

void RecordViewRows::setHeight(int row, int height)
{
    if (row < 0 || row >= m_rows.size())
        throwIndexOutOfRange();
    m_rows[row].height = height;
}

void RecordViewRows::move(int from, int to)
{
    if (from < 0 || from >= m_rows.size() || to < 0 || to >= m_rows.size())
        throwIndexOutOfRange();
    m_rows.move(from, to);
}

int RecordViewRows::rowOfField(const Field *field) const
{
    for (qsizetype i = 0; field && i < m_rows.size(); ++i) {
        if (m_rows[i].def.field == field)
            return int(i);
    }
    return -1;
}

int RecordViewRows::rowOfName(const QString &fieldName) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int RecordViewRows::rowOfShortcut(QChar letter) const
{
    const QChar upper = letter.toUpper();
    // A null letter returns -1 at once; case does not matter, because shortcutLetter also returns
    // capitals.
    for (qsizetype i = 0; !upper.isNull() && i < m_rows.size(); ++i) {
        if (shortcutLetter(m_rows[i].def.caption) == upper)
            return int(i);
    }
    return -1;
}

RecordViewLayout RecordViewRows::layout(int captionWidth, int linesPerRow) const
{
    RecordViewLayout layout;
    layout.captionWidth = captionWidth;
    layout.linesPerRow = linesPerRow;
    layout.entries.reserve(m_rows.size());
    for (const RecordViewRow &row : m_rows)
        layout.entries.append(RecordViewLayoutEntry{row.fieldName, row.height});
    return layout;
}

void RecordViewRows::applyLayout(const RecordViewLayout &layout)
{
    int place = 0;
    for (const RecordViewLayoutEntry &entry : layout.entries) {
        if (place >= m_rows.size())
            break;
        // Rows already put in place stay there, so a name stored twice
        // cannot pull one back out.
        int found = -1;
        // For entries B, A, B over rows A, B, C: B moves to place 0, A to place 1, and the second
        // B is not found from place 2 on, so it is skipped.
        for (qsizetype j = place; j < m_rows.size() && found < 0; ++j) {
            if (m_rows[j].fieldName.compare(entry.fieldName, Qt::CaseInsensitive) == 0)
                found = int(j);
        }
        if (found < 0)
            continue;
        m_rows.move(found, place);
        // builtHeight is left as it was, so a stored height that differs from it makes the row
        // count as user-sized in later builds.
        m_rows[place].height = entry.height;
        ++place;
    }
}

} // namespace dorvane
