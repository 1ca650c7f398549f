#pragma once

// The throwaway database servers the tests run on.  scripts/test-servers.sh
// starts them and writes their settings (DORVANE_PG_* and DORVANE_MYSQL_*)
// into the environment file the test scripts read; they are read here and
// nowhere else.

#include <QSqlDatabase>
#include <QString>

namespace dorvane::test {

struct PostgresServer
{
    QString host;
    int port = 0;
    QString user;
    QString database;

    static PostgresServer fromEnvironment();
    // Empty when every setting is given; otherwise why the server cannot be
    // used here, for DORVANE_REQUIRE.
    QString missing() const;
    bool configured() const { return missing().isEmpty(); }
    // Host, port and user on a QPSQL connection, and database, or the
    // server's own database when it is empty.
    void applyTo(QSqlDatabase &db, const QString &database = QString()) const;
};

struct MySqlServer
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;

    static MySqlServer fromEnvironment();
    QString missing() const;
    bool configured() const { return missing().isEmpty(); }
    // Host, port, user and password on a QMYSQL connection, and database,
    // or the server's own database when it is empty.
    void applyTo(QSqlDatabase &db, const QString &database = QString()) const;
};

} // namespace dorvane::test
