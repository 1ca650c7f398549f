#pragma once

#include "common/displayformat.h"
#include "engine/fieldtype.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace dorvane {

class Record;
class SourceRow;

struct FilterOptions
{
    // Text compares without regard to case.
    bool caseInsensitive = false;
    // A trailing '*' in a quoted value is an ordinary character instead of
    // "starts with".
    bool noPartialCompare = false;
    bool operator==(const FilterOptions &) const = default;
};

// A field a filter may name: its name, type and the record slot its value is
// read from.
struct FilterField
{
    QString name;
    FieldType type = FieldType::Unknown;
    int slot = -1;
};

enum class FilterOp { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Like, NotLike };

// One node of a parsed filter.  Drivers that evaluate filters themselves (an
// SQL driver turning them into WHERE clauses with bound values) walk this
// tree; everyone else only calls FilterExpression::matches.
struct FilterNode
{
    enum class Kind {
        And,     // left AND right
        Or,      // left OR right
        Not,     // NOT left
        Compare, // left op right (LIKE: right is the pattern, a text literal)
        Truth,   // a boolean field standing alone: left
        Field,   // name (slot and type after binding)
        Literal, // value: QString, qint64, double or bool as written
        Null,    // the word NULL
        Upper,   // UPPER(left)
        Lower,   // LOWER(left)
    };
    // How a bound Compare node compares its operands.
    enum class ValueKind { Text, Integer, Float, Currency, Date, Time, DateTime, Bool, Bytes };

    Kind kind = Kind::Literal;
    int position = 0; // 1-based character position in the filter text
    FilterOp op = FilterOp::Equal;
    QString name;
    QVariant value;
    bool partial = false; // Compare: the text literal matched as a prefix ('*')
    std::unique_ptr<FilterNode> left;
    std::unique_ptr<FilterNode> right;

    // After binding.
    int slot = -1;
    FieldType fieldType = FieldType::Unknown;
    ValueKind valueKind = ValueKind::Text;
};

// A filter text parsed once into a tree and evaluated per record.
//
// Language: comparisons = <> (or !=) < > <= >= between fields and values,
// joined by AND, OR, NOT and parentheses.  Fields are plain names, [Field
// Name] or "Field Name"; values are 'quoted text' ('' for a quote), numbers,
// TRUE, FALSE and NULL (only with = and <>).  A quoted value ending in '*'
// compared with = or <> means "starts with".  Text LIKE 'pattern' (or NOT
// LIKE) matches the whole text against a quoted pattern in which % stands
// for any run of characters and _ for any one character; every other
// character, '*' too, stands for itself.  Dates and times are quoted text
// in the settings' short date and time forms.  UPPER(x) and LOWER(x) change
// the case of text.  A boolean field may stand alone as a condition.  The
// case-insensitive option makes every text comparison, LIKE too, ignore
// case.
//
// Errors name the 1-based position: "Filter error at position 12: ...".
class FilterExpression
{
public:
    FilterExpression();
    ~FilterExpression();
    FilterExpression(FilterExpression &&) noexcept;
    FilterExpression &operator=(FilterExpression &&) noexcept;

    // Checks the syntax; throws DatabaseError.  Blank text gives an empty
    // expression that matches every record.
    static FilterExpression parse(const QString &text);

    // Resolves field names (without regard to case) and converts values to
    // the types they are compared with.  Throws DatabaseError; a failed bind
    // leaves the expression as it was.
    void bind(const QList<FilterField> &fields, const FormatSettings &fs);

    bool isEmpty() const { return !m_parsed; }
    bool isBound() const { return !m_parsed || m_bound; }
    const QString &text() const { return m_text; }
    // The bound tree once bound, else the tree as parsed.
    const FilterNode *root() const { return m_bound ? m_bound.get() : m_parsed.get(); }

    // The expression must be bound.
    bool matches(const Record &record, const FilterOptions &options) const;
    bool matches(const SourceRow &row, const FilterOptions &options) const;

private:
    QString m_text;
    std::unique_ptr<FilterNode> m_parsed;
    std::unique_ptr<FilterNode> m_bound;
};

[[noreturn]] void throwFilterError(int position, const QString &what);

} // namespace dorvane
