#pragma once

#include "engine/connection.h"
#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/fielddef.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QList>
#include <QVariantList>
#include <memory>

namespace dorvane {

// What a driver's tests give the contract suite: tables made and filled
// through the driver, opened as data sets.
class ContractFixture
{
public:
    virtual ~ContractFixture() = default;

    // Called before each test; a fixture may drop what the last test made.
    virtual void cleanup() {}

    // A new table with these fields and a primary key on keyFields, filled
    // with rows (values in field order) and opened in key order.
    virtual std::unique_ptr<DataSet> makeTable(const QString &name, const FieldDefs &fields,
                                               const QString &keyFields,
                                               const QList<QVariantList> &rows) = 0;
    // Another data set over the same stored table, opened in key order: what
    // a second window would see.
    virtual std::unique_ptr<DataSet> reopen(const QString &name) = 0;
    // A data set over the same table that cannot be written (a read-only
    // table or a read-only query result), opened in key order.
    virtual std::unique_ptr<DataSet> openReadOnly(const QString &name) = 0;
};

// A fixture whose tables live in one database of a session: tables are
// created through the engine's Table, replacing one of the same name.
class DatabaseFixture : public ContractFixture
{
public:
    DatabaseFixture() : m_database(&m_session) {}

    std::unique_ptr<DataSet> makeTable(const QString &name, const FieldDefs &fields,
                                       const QString &keyFields,
                                       const QList<QVariantList> &rows) override
    {
        Connection *connection = m_database.connection();
        if (connection && connection->tableExists(name))
            connection->deleteTable(name);
        auto table = std::make_unique<Table>();
        table->setDatabase(&m_database);
        table->setTableName(name);
        table->setFieldDefs(fields);
        if (!keyFields.isEmpty())
            table->setIndexDefs(
                {IndexDef{QString(), keyFields, true, true, false, false, QString()}});
        table->createTable();
        table->open();
        for (const QVariantList &row : rows)
            table->appendRecord(row);
        table->first();
        return table;
    }

    std::unique_ptr<DataSet> reopen(const QString &name) override { return open(name, false); }
    std::unique_ptr<DataSet> openReadOnly(const QString &name) override { return open(name, true); }

protected:
    std::unique_ptr<DataSet> open(const QString &name, bool readOnly)
    {
        auto table = std::make_unique<Table>();
        table->setDatabase(&m_database);
        table->setTableName(name);
        table->setReadOnly(readOnly);
        table->open();
        return table;
    }

    Session m_session;
    Database m_database;
};

} // namespace dorvane
