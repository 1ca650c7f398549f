#include "engine/querysearch.h"

#include "common/errors.h"
#include "engine/query.h"

namespace dorvane {

namespace {

// Opens the query on the changed lines; when the database rejects them, on
// the restored ones, and the database's error goes on.
void openChanged(Query &query, const QStringList &changed, const QStringList &restored)
{
    query.setFiltered(false);
    query.close();
    query.setSql(changed);
    try {
        query.open();
    } catch (const Error &) {
        query.setSql(restored);
        query.open();
        throw;
    }
}

} // namespace

void openWithSearch(Query &query, int whereIndex, const SearchClauses &base,
                    const SearchClauses &conditions)
{
    const QStringList lines = query.sql();
    // Both are made before the query closes, so that a refusal changes
    // nothing.
    const QStringList changed = linesWithSearch(lines, whereIndex, base, conditions);
    const QStringList restored = linesWithSearch(lines, whereIndex, base, SearchClauses());
    openChanged(query, changed, restored);
}

void openWithCondition(Query &query, int lineIndex, const QString &baseLine,
                       const QString &condition)
{
    const QStringList lines = query.sql();
    // Checked before the query closes, so that a refusal changes nothing.
    QStringList changed = lines;
    changed[lineIndex] =
        clauseWithCondition(conditionClause(lines, lineIndex), baseLine, condition);
    QStringList restored = lines;
    restored[lineIndex] = baseLine;
    openChanged(query, changed, restored);
}

} // namespace dorvane
