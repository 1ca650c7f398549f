#pragma once

#include "dbaccess/sqlvalueinput.h"
#include "sqltext/sqlliteral.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane {

struct FormatSettings;

// A parameter written into SQL text: a colon, optional blanks, and a
// double-quoted descriptor "prompt;TYPE;NAME;optional" of two to four parts.
struct SqlParam
{
    qsizetype start = 0; // the colon
    qsizetype end = 0;   // one past the closing quote
    QString descriptor;  // the text between the quotes
    QString prompt;
    SqlValueType type = SqlValueType::String;
    QString name; // in capitals; empty when the descriptor names none
    bool optional = false;
};

inline constexpr int kMaxSqlParams = 60;

// The parameters of an SQL text and the places where its optional conditions
// may begin and end: the tabs and line breaks of the SQL itself, not those
// inside quoted strings, quoted identifiers, comments or descriptors.  A
// double-quoted name that no colon introduces is an identifier and stays as
// it is; "::" is a cast, not a parameter.
struct SqlParamScan
{
    QList<SqlParam> params;
    QList<qsizetype> breaks;
};
SqlParamScan scanSqlParams(const QString &sql);

enum class SqlPromptMode { Dialog = 0, List = 1 };

// One value to ask for; parameters of the same name share one.
struct SqlParamField
{
    QString itemName; // "C" and the number of the first parameter asking for it
    QString prompt;
    SqlValueType type = SqlValueType::String;
    QString name;
    bool required = true;
    QString defaultText;
};

// The parameter prompt without its window: the text is scanned and each
// parameter's value source decided when it is made (a field to ask for, or
// a line of the given-values list in list mode); rebuild() then writes the
// values in.
//
// Optional conditions are marked by tabs: a parameter left empty removes the
// text from the last tab before it (on its line) to the first tab after it,
// or to the end of its line when that comes first, parameters inside that
// stretch included.  What is left is kept valid: a WHERE or HAVING left with
// nothing after it gets 1=1, and " \t " stands where the condition was, so a
// following condition still finds its tab.  A parameter with no tab before
// it on its line cannot be left out, so its value is required.
class SqlParamPrompt
{
public:
    SqlParamPrompt(const QString &sql, SqlPromptMode mode, const QStringList &rememberedValues,
                   const QStringList &givenValues);

    const QList<SqlParam> &params() const { return m_scan.params; }
    const QList<SqlParamField> &fields() const { return m_fields; }
    bool hasParams() const { return !m_scan.params.isEmpty(); }
    // Dialog mode always asks; list mode only for what the list lacks.
    bool needsDialog() const;

    // The SQL with the values written in as literals of the database kind;
    // fieldValues holds one text per field.  Throws ConvertError for a value
    // that is not of its type, or that is empty where nothing can be cut.
    QString rebuild(const QStringList &fieldValues, const SqlLiteralStyle &style,
                    const FormatSettings &fs) const;

    // The given-values list followed by a NAME;value line per asked value.
    QStringList givenWithAsked(const QStringList &givenValues,
                               const QStringList &fieldValues) const;

private:
    struct Source
    {
        int field = -1;      // index into m_fields, or -1 for a listed value
        QString listedValue; // the given-values list's text after the ";"
    };
    struct Piece;

    bool hasOpeningTab(qsizetype position) const;
    qsizetype conditionEnd(qsizetype position) const;

    QString m_sql;
    SqlPromptMode m_mode;
    SqlParamScan m_scan;
    QList<Source> m_sources;
    QList<SqlParamField> m_fields;
};

} // namespace dorvane
