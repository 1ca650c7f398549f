#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace dorvane {

class Query;

// The clauses of one union level of a generated statement, in line order.
enum class SqlClause { Select, From, Where, GroupBy, Having, OrderBy };

// A statement the designer generates keeps a fixed layout of lines: per
// union level six lines, always present and empty when the clause is
// (SELECT, FROM, WHERE, GROUP BY, HAVING, ORDER BY), and between two levels
// one line UNION or UNION ALL.  Windows that add a search condition to a
// generated statement find its WHERE or HAVING line by its place in that
// layout, so a statement in any other shape is refused, never guessed at.

// The union levels the lines hold in that layout; 0 when they are not in
// it.  Blank lines after the last level are allowed: a text that ended with
// a line break.
int generatedLevels(const QStringList &lines);
inline bool isGeneratedLayout(const QStringList &lines)
{
    return generatedLevels(lines) > 0;
}
// The clause a line of a generated statement holds; nothing for a UNION
// line, a line past the statement, or lines not in the layout.
std::optional<SqlClause> generatedClauseAt(const QStringList &lines, int index);

// base AND condition, with base in brackets when an OR at its top level
// would otherwise bind more weakly than the added AND.  Either side empty
// gives the other.
QString andCondition(const QString &base, const QString &condition,
                     const QString &andWord = QStringLiteral(" AND "));

// A WHERE or HAVING line with a condition added: the base line when the
// condition is empty, the key word and the condition when the base line is
// empty, else the base line " And " the condition.  Throws ConvertError
// when the base line is not a line of that clause.
QString clauseWithCondition(SqlClause clause, const QString &baseLine, const QString &condition);

// The clause of the line at lineIndex when it is the WHERE or HAVING line
// of a statement in the generated layout; otherwise throws DatabaseError
// saying why no condition can go there.
SqlClause conditionClause(const QStringList &lines, int lineIndex);

// Puts a condition into the WHERE or HAVING line at lineIndex of a query's
// generated statement (see clauseWithCondition) and opens the query with
// its filter switched off.  When the database rejects the statement the
// base line goes back, the query is opened again and the database's error
// is passed on.  A statement not in the layout, or a line that is not its
// WHERE or HAVING line, is refused before anything changes.
void openWithCondition(Query &query, int lineIndex, const QString &baseLine,
                       const QString &condition);

} // namespace dorvane
