#pragma once

#include "sqltext/generatedsql.h"

namespace dorvane {

class Query;

// Puts a search into a query's generated statement (see linesWithSearch)
// and opens the query with its filter switched off.  When the database
// rejects the statement the base lines go back, the query is opened again
// and the database's error is passed on; a refusal changes nothing.
void openWithSearch(Query &query, int whereIndex, const SearchClauses &base,
                    const SearchClauses &conditions);

// Puts a condition into the WHERE or HAVING line at lineIndex of a query's
// generated statement (see clauseWithCondition) and opens the query with
// its filter switched off.  When the database rejects the statement the
// base line goes back, the query is opened again and the database's error
// is passed on.  A statement not in the layout, or a line that is not its
// WHERE or HAVING line, is refused before anything changes.
void openWithCondition(Query &query, int lineIndex, const QString &baseLine,
                       const QString &condition);

// One line of a query's statement to get a field list: where it is (a
// line index of 0 or less stands for no line, and nothing is written
// there), the line as it was before any list, and the list as SQL writes
// it ("NAME, CITY DESC"; empty for none).
struct ListLine
{
    int index = -1;
    QString base;
    QString list;
};

// Puts field lists into a query's GROUP BY and ORDER BY lines (see
// clauseWithList) and opens the query.  When the database rejects the
// statement both lines get their base texts back, the query is opened
// again on them and the database's error is passed on.  An index past the
// statement, or a base line not of its clause, is refused before anything
// changes.
void openWithLists(Query &query, const ListLine &groupBy, const ListLine &orderBy);

} // namespace dorvane
