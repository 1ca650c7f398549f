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
// parameters, and a password, where the server wants one, given at the
// login prompt.
class SqlContractFixture : public DatabaseFixture
{
public:
    explicit SqlContractFixture(TestDatabase &db)
    {
        addSqlDrivers(m_session.drivers());
        const ConnectParams params = db.params();
        m_database.setDriverName(db.driverName());
        m_database.setParams(params.params);
        if (params.password.isEmpty()) {
            m_database.setLoginPrompt(false);
        } else {
            m_database.setLoginHandler([params](const Database &, const QString &userName) {
                return std::optional<LoginCredentials>({userName, params.password});
            });
        }
        m_database.connect();
    }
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
