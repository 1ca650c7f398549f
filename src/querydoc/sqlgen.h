#pragma once

#include "dbaccess/sqlnamestyle.h"

#include <QString>
#include <QStringList>

namespace dorvane {

class Database;
class TTolmarDoc;
struct TTransferClass;

// The name style of a context: its database's (SqlNameStyle::forDatabase)
// with the quotation marks the context sets.
SqlNameStyle sqlNameStyleOf(const TTransferClass &context);

// The tables the FROM clause of a union level names, placed tables by their
// TableName, in the order the clause lists them.
QStringList fromTablesOf(TTolmarDoc &doc, int level);

// Criteria of an aggregated column made to read the aggregate: every
// occurrence of expression that stands alone (no letter, digit, "_", "$" or
// "." right before or after it, and not inside quotes) becomes
// aggregate(expression).  Criteria that already hold aggregate(expression)
// are returned as they are.
QString aggregateInCriteria(const QString &criteria, const QString &aggregate,
                            const QString &expression);

} // namespace dorvane
