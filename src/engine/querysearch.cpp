#include "engine/querysearch.h"

#include "common/errors.h"
#include "engine/query.h"

namespace dorvane {

namespace {

// Opens the query on the changed lines (a search first switches the
// filter off, a sort leaves it as it is); when the database rejects them, on
// the restored ones, and the database's error goes on.
void openChanged(Query &query, const QStringList &changed, const QStringList &restored)
{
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
    query.setFiltered(false);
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
    query.setFiltered(false);
    openChanged(query, changed, restored);
}

void openWithLists(Query &query, const ListLine &groupBy, const ListLine &orderBy)
{
    const QStringList lines = query.sql();
    QStringList changed = lines;
    QStringList restored = lines;
    // Both lines are made before the query closes, so that a refusal
    // changes nothing.
    const std::pair<SqlClause, const ListLine *> targets[] = {{SqlClause::GroupBy, &groupBy},
                                                              {SqlClause::OrderBy, &orderBy}};
    for (const auto &[clause, line] : targets) {
        if (line->index <= 0)
            continue;
        if (line->index >= lines.size())
            throw DatabaseError(QStringLiteral("The query's statement has no line %1 for its %2")
                                    .arg(line->index + 1)
                                    .arg(clause == SqlClause::GroupBy
                                             ? QStringLiteral("GROUP BY")
                                             : QStringLiteral("ORDER BY")));
        changed[line->index] = clauseWithList(clause, line->base, line->list);
        restored[line->index] = line->base;
    }
    openChanged(query, changed, restored);
}

} // namespace dorvane
