#pragma once

#include "engine/recordsource.h"

#include <memory>
#include <optional>

namespace dorvane {

class Connection;

// A statement that selects columns of one whole table and nothing else
// ("SELECT a, b AS c FROM t": no condition, order, grouping or limit) gives
// every row of the table, so it can be read as the table is read: counted
// from a file header, paged by key or record number instead of by offset.
// openTableSelect opens such a statement that way, on connections that ask
// for it (Connection::tableReadForSelect); null when the
// statement is not of that shape, names a column the table lacks, or the
// table cannot be opened, so that the caller runs the statement itself.
//
// The result's fields are the selected columns in their order, named as
// the statement names them (the alias, or the column as written).  It is
// writable when live is asked for and the table can be written; a result
// of some of the columns writes whole rows, the other fields keeping what
// is stored (a new row leaves them to the table).
//
// table: the table tableSelectFields named for sql a moment ago, so that it
// is not looked up again.
std::unique_ptr<RecordSource> openTableSelect(Connection &connection, const QString &sql, bool live,
                                              const QString &table = QString());

// The result's fields openTableSelect would give, read without opening the
// table, and the table it would open; nullopt where it would give null.
struct TableSelectFields
{
    QString table;
    FieldDefs fields;
};
std::optional<TableSelectFields> tableSelectFields(Connection &connection, const QString &sql);

} // namespace dorvane
