#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorvane {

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

// The index of a clause's line in union level `level` (from 0) of a
// statement in the generated layout; nothing when the lines are not in it
// or have no such level.  A union sorts at its last level.
std::optional<int> generatedLineOf(const QStringList &lines, int level, SqlClause clause);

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

// A GROUP BY or ORDER BY line with a field list added: the base line and
// the list joined by ", " when both are there, the base line alone when the
// list is empty, the key word and the list when the base line is blank, and
// an empty line when neither is.  Throws ConvertError for another clause
// and when the base line is not a line of that clause.
QString clauseWithList(SqlClause clause, const QString &baseLine, const QString &list);

// The clause of the line at lineIndex when it is the WHERE or HAVING line
// of a statement in the generated layout; otherwise throws DatabaseError
// saying why no condition can go there.
SqlClause conditionClause(const QStringList &lines, int lineIndex);

// A column the first level of a generated statement selects: the name it
// has in the result (its alias, else the name it selects), the expression
// it selects, and whether that is an aggregate of the group (it calls SUM,
// AVG, COUNT, MIN or MAX).
struct SelectedColumn
{
    QString name;
    QString expression;
    bool aggregate = false;
};
// The columns of the first level's SELECT line; none when the lines are not
// in the generated layout.
QList<SelectedColumn> selectedColumns(const QStringList &lines);

// Where a search condition on one result column goes, and what it tests: a
// condition on an aggregate goes into HAVING and tests the aggregate (a
// WHERE cannot), any other goes into WHERE and tests the selected
// expression (a WHERE cannot name a result's alias on most servers).  A
// column the statement does not select is tested by name, given as it is
// to be written, in WHERE.
struct SearchTarget
{
    SqlClause clause = SqlClause::Where;
    QString expression;
};
SearchTarget searchTarget(const QList<SelectedColumn> &columns, const QString &columnName,
                          const QString &writtenName);

// A search's additions to the WHERE and the HAVING line of one level, or
// those lines as they were before any search.
struct SearchClauses
{
    QString where;
    QString having;
};

// The lines with a search put in: the WHERE line at whereIndex and the
// HAVING line of its level, each as clauseWithCondition makes it from its
// base line.  A line whose condition is empty and which still is its base
// is left alone.  Throws, before anything changes, DatabaseError when a line
// to change is not the WHERE or HAVING line of a statement in the
// generated layout, and ConvertError when a base line is not one.
QStringList linesWithSearch(const QStringList &lines, int whereIndex, const SearchClauses &base,
                            const SearchClauses &conditions);

} // namespace dorvane
