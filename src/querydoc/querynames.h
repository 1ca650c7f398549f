#pragma once

#include <QString>
#include <QStringList>

namespace dorvane::querynames {

// Grouping of a column: none, GROUP BY or an aggregate, by index.
const QStringList &groupingNames();
// Sort of a column: none, Ascending, Descending, by index.
const QStringList &sortNames();
// The words a column identifier must not be (SQL keywords of the servers
// documents run on), upper case.
const QStringList &reservedWords();
// Whether a name is a reserved word, comparing in ASCII upper case.
bool isReservedWord(const QString &name);
// A name in ASCII upper case: the case-insensitive comparison of the
// document model (letters outside A-Z stay as they are).
QString asciiUpper(const QString &text);

} // namespace dorvane::querynames
