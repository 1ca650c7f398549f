#pragma once

#include "engine/connection.h"
#include "support/requirement.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace dorvane::sqltest {

enum class Backend { Sqlite, Postgres, Firebird, MySql, OdbcSqlite, OdbcPostgres };

// A fresh, empty database of one backend for one test program, removed at
// the end: a SQLite file or a Firebird file in a temporary folder, or a new
// database on the test PostgreSQL or MariaDB server (so that test programs
// running side by side never see each other's tables).
class TestDatabase
{
public:
    explicit TestDatabase(Backend backend);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    Backend backend() const { return m_backend; }
    // Empty when the database is ready; otherwise why it cannot be made here.
    const QString &unavailable() const { return m_unavailable; }

    QString driverName() const;
    ConnectParams params() const;
    // Parameters naming a database that does not exist.
    ConnectParams brokenParams() const;
    std::unique_ptr<Connection> connect() const;
    // A connection of the SQL drivers with other parameters.
    static std::unique_ptr<Connection> connectWith(const ConnectParams &params);
    // A plain Qt connection to the same database, to check what the driver
    // did by other means.  Removed by the caller.
    QSqlDatabase qtConnection(const QString &connectionName) const;

    bool isPostgres() const
    {
        return m_backend == Backend::Postgres || m_backend == Backend::OdbcPostgres;
    }
    bool isFirebird() const { return m_backend == Backend::Firebird; }
    bool isSqlite() const
    {
        return m_backend == Backend::Sqlite || m_backend == Backend::OdbcSqlite;
    }
    bool isMySql() const { return m_backend == Backend::MySql; }
    // A statement written with "double-quoted" names, with its names in
    // this server's own quotation marks: MySQL reads "..." as text.
    QString sql(const QString &statement) const;
    QString filePath() const { return m_file; }
    QString tempPath(const QString &name) const { return m_dir.filePath(name); }

private:
    void makePostgres();
    void makeMySql();
    void makeFirebird();
    // A new database through the open admin connection.
    void createServerDatabase(const QString &server);

    Backend m_backend;
    QString m_unavailable;
    QTemporaryDir m_dir;
    QString m_file;
    QString m_serverDatabase;
    QString m_adminConnection;
};

} // namespace dorvane::sqltest

// In initTestCase: skips the whole test, or fails it in CI, when the
// database cannot be made here.
#define SQLTEST_REQUIRE(database)                                                                  \
    do {                                                                                           \
        DORVANE_REQUIRE((database).unavailable().isEmpty(), (database).unavailable());             \
    } while (false)
