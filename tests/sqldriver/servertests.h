#pragma once

#include "sqldriver/sqldriversuite.h"
#include "sqldriver/sqltestdatabase.h"

#include <QCoreApplication>
#include <QTest>

// The base of each server's own tests: the test database, a connection to
// it, and small helpers.  A test skips as a whole when the database cannot
// be made here.
class ServerTestBase : public QObject
{
    Q_OBJECT
public:
    explicit ServerTestBase(dorvane::sqltest::TestDatabase &db) : m_db(db) {}

protected:
    // What a server's tests need in the database before they start.
    virtual void prepare() {}

    static dorvane::TableOpenOptions opening(const QString &name, const QString &index = QString())
    {
        dorvane::TableOpenOptions options;
        options.tableName = name;
        options.indexName = index;
        return options;
    }
    void exec(const QString &sql) { m_conn->execute(sql, {}); }

    dorvane::sqltest::TestDatabase &m_db;
    std::unique_ptr<dorvane::Connection> m_conn;

private slots:
    void initTestCase()
    {
        SQLTEST_REQUIRE(m_db);
        m_conn = m_db.connect();
        prepare();
    }
    void cleanupTestCase() { m_conn.reset(); }
};

// The shared suite and then a server's own tests on one test database.
template <typename Specifics>
int runServerTests(dorvane::sqltest::Backend backend, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    dorvane::sqltest::TestDatabase database(backend);
    SqlDriverSuite suite(database);
    Specifics specifics(database);
    const int shared = QTest::qExec(&suite, argc, argv);
    return shared | QTest::qExec(&specifics, argc, argv);
}
