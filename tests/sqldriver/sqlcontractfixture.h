#pragma once

#include "engine/contract/contractfixture.h"
#include "engine/contract/contractsuite.h"
#include "engine/database.h"
#include "engine/drivers/sql/sqldriver.h"
#include "engine/session.h"
#include "engine/table.h"
#include "sqldriver/sqltestdatabase.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

namespace dorvane::sqltest {

// Tables of a test database reached the way a window reaches them: a
// session with the SQL drivers and a database on the driver name and
// parameters.
class SqlContractFixture : public ContractFixture
{
public:
    explicit SqlContractFixture(TestDatabase &db) : m_database(&m_session)
    {
        addSqlDrivers(m_session.drivers());
        m_database.setDriverName(db.driverName());
        m_database.setParams(db.params().params);
        m_database.setLoginPrompt(false);
        m_database.connect();
    }

    std::unique_ptr<DataSet> makeTable(const QString &name, const FieldDefs &fields,
                                       const QString &keyFields,
                                       const QList<QVariantList> &rows) override
    {
        Connection *connection = m_database.connection();
        if (connection->tableExists(name))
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

private:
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

} // namespace dorvane::sqltest

// Stands in for the contract suite when the database cannot be made here,
// so that the run counts as skipped (or, in CI, fails).  Outside namespaces
// so that the test runner recognises the skip by the plain class name.
class Unavailable : public QObject
{
    Q_OBJECT
public:
    explicit Unavailable(dorvane::sqltest::TestDatabase &db) : m_db(db) {}

private slots:
    void initTestCase() { SQLTEST_REQUIRE(m_db); }
    void contract() {}

private:
    dorvane::sqltest::TestDatabase &m_db;
};

namespace dorvane::sqltest {

inline int runContract(Backend backend, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestDatabase db(backend);
    if (!db.unavailable().isEmpty()) {
        Unavailable unavailable(db);
        return QTest::qExec(&unavailable, argc, argv);
    }
    SqlContractFixture fixture(db);
    ContractSuite suite(fixture);
    return QTest::qExec(&suite, argc, argv);
}

} // namespace dorvane::sqltest
