#include "engine/memory/memorydriver.h"

#include "common/errors.h"
#include "engine/memory/memorycursor.h"
#include "engine/memory/memorystore.h"

namespace dorvane {

namespace {

DatabaseError noSql()
{
    return DatabaseError(QStringLiteral("In-memory databases do not run SQL"));
}

DatabaseError noTransactions()
{
    return DatabaseError(QStringLiteral("In-memory databases do not support transactions"));
}

} // namespace

std::shared_ptr<MemoryStore> MemoryCatalog::find(const QString &tableName) const
{
    auto it = m_tables.constFind(tableName.toUpper());
    return it == m_tables.cend() ? nullptr : it->store;
}

QString MemoryCatalog::storedName(const QString &tableName) const
{
    auto it = m_tables.constFind(tableName.toUpper());
    return it == m_tables.cend() ? tableName : it->name;
}

void MemoryCatalog::put(const QString &tableName, std::shared_ptr<MemoryStore> store)
{
    m_tables.insert(tableName.toUpper(), Entry{tableName, std::move(store)});
}

bool MemoryCatalog::remove(const QString &tableName)
{
    return m_tables.remove(tableName.toUpper()) > 0;
}

QStringList MemoryCatalog::names() const
{
    QStringList names;
    for (const Entry &e : m_tables)
        names.append(e.name);
    return names;
}

MemoryConnection::MemoryConnection(std::shared_ptr<MemoryCatalog> catalog)
    : m_catalog(std::move(catalog))
{}

std::shared_ptr<MemoryStore> MemoryConnection::store(const QString &tableName) const
{
    auto s = m_catalog->find(tableName);
    if (!s)
        throw DatabaseError(QStringLiteral("Table '%1' does not exist").arg(tableName));
    return s;
}

QStringList MemoryConnection::tableNames(const TableListOptions &options)
{
    QStringList result;
    for (QString name : m_catalog->names()) {
        if (!tableNameMatches(name, options.pattern))
            continue;
        if (!options.extensions) {
            const qsizetype dot = name.lastIndexOf(u'.');
            if (dot > 0)
                name.truncate(dot);
        }
        result.append(name);
    }
    return result;
}

bool MemoryConnection::tableExists(const QString &tableName)
{
    return m_catalog->find(tableName) != nullptr;
}

FieldDefs MemoryConnection::tableFieldDefs(const QString &tableName)
{
    return store(tableName)->fieldDefs();
}

std::optional<ReferentialRules> MemoryConnection::referentialRules(const QString &tableName)
{
    store(tableName); // a table that is not there is an error, as everywhere
    return ReferentialRules();
}

IndexDefs MemoryConnection::tableIndexDefs(const QString &tableName)
{
    return store(tableName)->indexDefs();
}

std::unique_ptr<TableSource> MemoryConnection::openTable(const TableOpenOptions &options)
{
    auto cursor = std::make_unique<MemoryCursor>(store(options.tableName),
                                                 m_catalog->storedName(options.tableName),
                                                 options.readOnly, options.exclusive);
    if (!options.indexName.isEmpty())
        cursor->setIndexName(options.indexName);
    return cursor;
}

void MemoryConnection::createTable(const QString &tableName, const FieldDefs &fields,
                                   const IndexDefs &indexes)
{
    if (tableName.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Table name is empty"));
    if (fields.isEmpty())
        throw DatabaseError(QStringLiteral("Table '%1' has no fields").arg(tableName));
    // A table of the same name is replaced; cursors still open on it keep
    // the old rows until they close.
    m_catalog->put(tableName, std::make_shared<MemoryStore>(fields, indexes));
}

void MemoryConnection::deleteTable(const QString &tableName)
{
    if (!m_catalog->remove(tableName))
        throw DatabaseError(QStringLiteral("Table '%1' does not exist").arg(tableName));
}

std::unique_ptr<RecordSource> MemoryConnection::openStatement(const SqlBoundText &, bool)
{
    throw noSql();
}

qint64 MemoryConnection::executeStatement(const SqlBoundText &)
{
    throw noSql();
}

void MemoryConnection::startTransaction()
{
    throw noTransactions();
}

void MemoryConnection::commit()
{
    throw noTransactions();
}

void MemoryConnection::rollback()
{
    throw noTransactions();
}

std::unique_ptr<Connection> MemoryDriver::connect(const ConnectParams &params)
{
    const QString name = params.param(QStringLiteral("DATABASE NAME")).toUpper();
    if (name.isEmpty())
        return std::make_unique<MemoryConnection>(std::make_shared<MemoryCatalog>());
    std::shared_ptr<MemoryCatalog> catalog = m_shared.value(name).lock();
    if (!catalog) {
        catalog = std::make_shared<MemoryCatalog>();
        m_shared.insert(name, catalog);
    }
    return std::make_unique<MemoryConnection>(catalog);
}

} // namespace dorvane
