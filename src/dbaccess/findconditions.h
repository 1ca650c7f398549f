#pragma once

#include "common/displayformat.h"
#include "dbaccess/findstate.h"
#include "dbaccess/sqlnamestyle.h"
#include "engine/fieldtype.h"
#include "sqltext/generatedsql.h"
#include "sqltext/sqlliteral.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace dorvane {

// A field a row of the find dialog searches.
struct FindField
{
    QString name; // as the data set names it
    FieldType type = FieldType::Unknown;
    bool calculated = false;
    // A boolean field's display format, "true text;false text": its words
    // are accepted as values besides TRUE, FALSE, YES, NO, 1 and 0.
    QString booleanWords;
};

// How the dialog writes conditions: in the engine's filter language, or as
// SQL for the database of a query (its literals and its names).  Values are
// typed under the format settings: their separators and date forms.
struct FindSyntax
{
    bool forFiltering = true;
    bool caseSensitive = false;
    SqlLiteralStyle literals;
    SqlNameStyle names;
    FormatSettings formats;
    // SQL on a statement the designer generated: the columns it selects,
    // so that a condition tests what a column selects, and one on an
    // aggregate goes into HAVING (see searchTarget).  Empty: conditions
    // name the fields.
    QList<SelectedColumn> columns;
};

// The dialog's OnCreateCond: the field name, operator and expression of a
// simple row before they are put together, for a handler to read or change;
// for an advanced row only told, with its SQL text as the expression.
using CreateCondHook =
    std::function<void(bool advanced, QString &fieldName, QString &operation, QString &expression)>;

struct FindRowCondition
{
    QString text; // empty: the row sets no condition
    // The condition is on an aggregate column and goes into HAVING.
    bool having = false;
    // Filtering on text without regard to case.
    bool caseInsensitive = false;
    // What the row keeps for the next time the dialog opens.
    FindRowValues remembered;
};

// The conditions of all rows: one text with every condition, and the same
// broken into lines for showing, each shorter than kLineLimit characters
// unless one condition alone is longer.
struct JoinedConditions
{
    QString text;
    QStringList lines;
};

// The find dialog's rules without its window: which fields get a row, what
// each row offers and accepts, and the condition text a row and the whole
// dialog make.  No value reaches a condition as typed: text is quoted with
// its quotes doubled, numbers, dates and booleans are read and written
// again, and names are quoted as the database (or the filter language)
// needs.  A value that cannot be read is refused with the field named.
class FindConditions
{
public:
    static constexpr int kMaxOperationLength = 20;
    static constexpr int kMaxValueLength = 58;
    static constexpr int kLineLimit = 246;

    FindSyntax syntax;
    CreateCondHook onCreateCond;

    // "", "=", ">", ">=", "<=", "<>", "<", "LIKE": the operators in the
    // order the dialog offers them.
    static const QStringList &operators();
    // LIKE is left out for numbers, booleans, dates and times.
    static QStringList operatorsFor(FieldType type);
    // With limitedFields every field but calculated ones and those of the
    // unknown, binary, large-object and cursor types; without, every field.
    static bool isSearchable(FieldType type, bool calculated, bool limitedFields);
    // The characters a row's value edit accepts; empty for any.
    static QString allowedChars(FieldType type, const FormatSettings &fs);
    // Whether typing c into a row's value edit keeps it (control characters
    // always do).
    static bool acceptsChar(FieldType type, QChar c, const FormatSettings &fs);
    // The width of a row's value edit.
    static int editWidth(FieldType type);
    // The character values are quoted with: the single quote for filters,
    // the double quote for SQL.
    static QChar valueQuote(bool forFiltering);
    // Two quote characters ('' or "), blanks around them allowed: NULL.
    static bool isNullMarker(const QString &value);
    // A field name in the filter language: in capitals, in double quotes
    // unless it is a plain identifier and no word of the language.
    static QString filterName(const QString &name);
    // What a SQL condition on a field compares, nameText as the statement
    // writes it: a text field searched without regard to case is compared
    // in capitals on both sides, its value written in capitals and the
    // field in UPPER(); a test for NULL compares no case.
    static QString sqlCompared(const QString &nameText, FieldType type, bool caseSensitive,
                               bool nullTest);

    // The condition of one row.  An advanced row (old.advanced, SQL only)
    // gives its SQL text; a simple row with no operator, or with no value,
    // none.  Throws ConvertError naming the row (label) when the value does
    // not convert to the field's type or the operator is not one the field
    // offers.
    FindRowCondition rowCondition(const FindField &field, const QString &label,
                                  const FindRowValues &old, const QString &operation,
                                  const QString &value) const;

    // The text the condition window starts from for a simple row: the
    // field, the operator and the value in that window's notation; empty
    // when the row has no operator or value.
    QString windowText(const FindField &field, const QString &operation,
                       const QString &value) const;

    // Every condition in brackets, joined by AND.  The display lines break
    // before a condition that would bring a line to kLineLimit characters;
    // each later line starts with "AND" and the condition.
    static JoinedConditions join(const QStringList &conditions);

private:
    QString valueExpression(const FindField &field, const QString &label, const QString &value,
                            bool &caseInsensitive) const;
    QString fieldText(const QString &name) const;
};

} // namespace dorvane
