#pragma once

#include "engine/memory/memorydriver.h"
#include "engine/table.h"

namespace dorvane {

// A table that lives in memory without a database: set field (and index)
// definitions, createTable, open.  Everything a table does works on it;
// the rows go when the object does.
//     MemoryTable t;
//     t.setFieldDefs({{"ID", FieldType::Integer}, {"NAME", FieldType::String, 30}});
//     t.setIndexDefs({{"", "ID", true}});
//     t.createTable();
//     t.open();
class MemoryTable : public Table
{
    Q_OBJECT
public:
    explicit MemoryTable(QObject *parent = nullptr);
    ~MemoryTable() override;

protected:
    Connection &connection() override;

private:
    MemoryConnection m_connection;
};

} // namespace dorvane
