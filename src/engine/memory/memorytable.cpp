#include "engine/memory/memorytable.h"

namespace dorvane {

MemoryTable::MemoryTable(QObject *parent)
    : Table(parent), m_connection(std::make_shared<MemoryCatalog>())
{
    setTableName(QStringLiteral("MEMORY"));
}

// An open cursor keeps its rows alive by itself after the catalog goes.
MemoryTable::~MemoryTable() = default;

Connection &MemoryTable::connection()
{
    return m_connection;
}

} // namespace dorvane
