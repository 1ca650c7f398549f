#pragma once

#include <QString>

namespace dorvane {

// Writes the demo database into directory (which must exist): dBASE tables
// CUSTOMER (customers, indexed by number and name), ORDERS (orders with a
// memo of notes, indexed by customer) and PARTS (parts with prices and
// stock), all written through the directory driver.  Throws DatabaseError
// when a table exists already.
void createDbaseDemo(const QString &directory);

} // namespace dorvane
