#pragma once

#include <QString>

namespace dorvane {

// Writes the demo directory's Paradox tables into directory, replacing
// earlier copies: VENDORS.DB (keyed by vendor number), EMPLOYEE.DB (with a
// photo in a graphic field) and ITEMS.DB (keyed by order and item number).
// Throws DatabaseError when a file cannot be written.
void writeParadoxDemoTables(const QString &directory);

} // namespace dorvane
