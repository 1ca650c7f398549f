#pragma once

#include "engine/connection.h"

#include <QMap>
#include <memory>

namespace dorvane {

class MemoryStore;

// The tables of one in-memory database, by name (compared without regard
// to case).  Connections to the same DATABASE NAME share one catalog for as
// long as any of them is open.
class MemoryCatalog
{
public:
    std::shared_ptr<MemoryStore> find(const QString &tableName) const;
    QString storedName(const QString &tableName) const;
    void put(const QString &tableName, std::shared_ptr<MemoryStore> store);
    bool remove(const QString &tableName);
    QStringList names() const;

private:
    struct Entry
    {
        QString name;
        std::shared_ptr<MemoryStore> store;
    };
    QMap<QString, Entry> m_tables; // keyed by the upper-cased name
};

class MemoryConnection : public Connection
{
public:
    explicit MemoryConnection(std::shared_ptr<MemoryCatalog> catalog);

    QStringList tableNames(const TableListOptions &options) override;
    bool tableExists(const QString &tableName) override;
    FieldDefs tableFieldDefs(const QString &tableName) override;
    IndexDefs tableIndexDefs(const QString &tableName) override;
    std::unique_ptr<TableSource> openTable(const TableOpenOptions &options) override;
    void createTable(const QString &tableName, const FieldDefs &fields,
                     const IndexDefs &indexes) override;
    void deleteTable(const QString &tableName) override;
    // Memory tables know no rules between them.
    std::optional<ReferentialRules> referentialRules(const QString &tableName) override;

    void startTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return false; }

protected:
    std::unique_ptr<RecordSource> openStatement(const SqlBoundText &statement, bool live) override;
    qint64 executeStatement(const SqlBoundText &statement) override;

private:
    std::shared_ptr<MemoryStore> store(const QString &tableName) const;

    std::shared_ptr<MemoryCatalog> m_catalog;
};

// Driver "MEMORY": tables held in memory for the life of the connections.
// The parameter DATABASE NAME names a database that several connections
// share; without it every connection has its own tables.
class MemoryDriver : public Driver
{
public:
    static QString driverName() { return QStringLiteral("MEMORY"); }
    QString name() const override { return driverName(); }
    std::unique_ptr<Connection> connect(const ConnectParams &params) override;

private:
    QMap<QString, std::weak_ptr<MemoryCatalog>> m_shared;
};

} // namespace dorvane
