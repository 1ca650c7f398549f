#pragma once

#include "engine/drivers/sql/sqlcatalog.h"
#include "engine/record.h"

#include <memory>

namespace dorvane {

class SqlLink;

// Writes rows of one table back by primary key, each write atomic: the
// table of a table source and the base table of a live query.  A row id is
// the row's primary key value as the server returned it, or the list of
// them for a key of several fields.
class SqlRowWriter
{
public:
    // fieldColumns gives, for each field slot of the records written, the
    // table column it is (an index into columns) or -1; keyColumns are the
    // primary key's columns.
    SqlRowWriter(std::shared_ptr<SqlLink> link, SqlTableRef table, SqlColumns columns,
                 QList<int> fieldColumns, QList<int> keyColumns);

    RowId insertRow(const Record &values) const;
    RowId updateRow(const RowId &id, const Record &oldValues, const Record &newValues) const;
    void deleteRow(const RowId &id) const;
    void deleteAll() const;

    // "k1 = ? AND k2 = ?" for a row id, values appended to binds.
    QString keyCondition(const RowId &id, QVariantList &binds) const;
    QString keyList() const;

private:
    RowId keyFromValues(const Record &values) const;
    RowId rowIdOf(const QVariantList &key) const;
    int slotOfColumn(int column) const;

    std::shared_ptr<SqlLink> m_link;
    SqlTableRef m_table;
    SqlColumns m_columns;
    QList<int> m_fieldColumns;
    QList<int> m_keyColumns;
};

} // namespace dorvane
