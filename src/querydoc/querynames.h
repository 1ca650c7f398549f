#pragma once

#include <QString>
#include <QStringList>

namespace dorvane::querynames {

// Grouping of a column: none, GROUP BY or an aggregate, by index.
const QStringList &groupingNames();
// Sort of a column: none, Ascending, Descending, by index.
const QStringList &sortNames();
// Whether a name is a reserved word (SqlNames::isReservedWord, the
// program's one list), comparing in ASCII upper case: a column identifier
// must not be one.
bool isReservedWord(const QString &name);
// A name in ASCII upper case: the case-insensitive comparison of the
// document model (letters outside A-Z stay as they are).
QString asciiUpper(const QString &text);

} // namespace dorvane::querynames
