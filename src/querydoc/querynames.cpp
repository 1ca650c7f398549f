/*
 * Holds the fixed lists that map a column's coded grouping and sort settings to their names, and
 * passes case folding and reserved-word checks on to the shared SQL text helpers.
 */
#include "querydoc/querynames.h"

#include "sqltext/asciiupper.h"
#include "sqltext/sqlnames.h"

#include <QSet>

namespace dorvane::querynames {

const QStringList &groupingNames()
{
    // The index is the column's Grouping code: 0 none, 1 GROUP BY, 2 and up an aggregate, so 6
    // gives SUM.
    static const QStringList names{QString(),
                                   QStringLiteral("GROUP BY"),
                                   QStringLiteral("AVG"),
                                   QStringLiteral("COUNT"),
                                   QStringLiteral("MAX"),
                                   QStringLiteral("MIN"),
                                   QStringLiteral("SUM")};
    return names;
}

const QStringList &sortNames()
{
    // The index is SortMode: 1 Ascending, 2 Descending, 0 none.
    static const QStringList names{QString(), QStringLiteral("Ascending"),
                                   QStringLiteral("Descending")};
    return names;
}

QString asciiUpper(const QString &text)
{
    return dorvane::asciiUpper(text);
}

bool isReservedWord(const QString &name)
{
    return SqlNames::isReservedWord(name);
}

} // namespace dorvane::querynames
