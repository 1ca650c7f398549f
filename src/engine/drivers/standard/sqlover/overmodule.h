#pragma once

struct sqlite3;

namespace dorvane::sqlover {

class SqlOverDatabase;

// The name of the virtual table module of table files.
constexpr const char *kModuleName = "dorvane_file";

// Registers the module on a connection; its tables find their files
// through database.
void registerOverModule(sqlite3 *db, SqlOverDatabase *database);

} // namespace dorvane::sqlover
