#pragma once

#include "engine/connection.h"

#include <QString>
#include <memory>

namespace dorvane {

// A connection of the named built-in driver: the folder of tables
// (STANDARD) or a SQLite file (SQLITE), through the drivers' public
// registration like any other user of the engine.
std::unique_ptr<Connection> connectDemoDatabase(const QString &driverName,
                                                const QStringList &params);

// Rows written into a table of the connection.
void fillDemoTable(Connection &db, const QString &tableName, const std::vector<QVariantList> &rows);

} // namespace dorvane
