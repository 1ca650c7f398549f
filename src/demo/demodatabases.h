#pragma once

#include <QString>

namespace dorvane {

// The demo databases the first alias catalog points at, written into
// directory (created when missing): the dBASE tables CUSTOMER, ORDERS and
// PARTS, the Paradox tables VENDORS, EMPLOYEE and ITEMS, and
// dorvane_demo.sqlite holding a copy of all six.  Throws DatabaseError
// when directory already holds any of them, so nothing of the user's is
// ever overwritten.
void createDemoDatabases(const QString &directory);

// The name of the SQLite file createDemoDatabases writes into directory
// (the one the demo alias catalog points at).
QString demoSqliteFileName();

} // namespace dorvane
