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

} // namespace dorvane
