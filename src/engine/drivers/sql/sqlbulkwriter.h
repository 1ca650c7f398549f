#pragma once

#include "engine/drivers/sql/sqlcatalog.h"
#include "engine/rowwriter.h"

#include <memory>

namespace dorvane {

class SqlLink;

// The row writer of a server table (see RowWriter): each chunk of rows
// under a savepoint of its own (or in a transaction of its own when none
// is open), so that a failed chunk leaves nothing behind and the caller's
// transaction goes on.  A null leaves its column to the server, as a row
// added in a grid does: its default, its next number, or NULL.
//
// SQLite rows go through one prepared statement on the connection's own
// handle, PostgreSQL rows through COPY (when the program is built with
// libpq), and the other servers' through a prepared statement of Qt SQL.
// columns are the table's columns to fill, in row order.
std::unique_ptr<RowWriter> makeSqlRowWriter(std::shared_ptr<SqlLink> link, SqlTableRef table,
                                            SqlColumns columns);

} // namespace dorvane
