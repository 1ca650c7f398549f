#pragma once

#include "support/requirement.h"
#include "support/testservers.h"

// Connections to the real databases the SQL tests run on: a SQLite file in a
// temporary folder and the throwaway PostgreSQL server that
// scripts/test-servers.sh starts.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testdb {

// Empty when the server is configured and reachable; otherwise why not.  In
// CI (CI=true) a missing server is the test's failure, not a skip.
inline QString openPostgres(const QString &connection, QSqlDatabase *out)
{
    const auto server = dorvane::test::PostgresServer::fromEnvironment();
    if (!server.configured())
        return server.missing();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    server.applyTo(db);
    if (!db.open())
        return QStringLiteral("PostgreSQL: ") + db.lastError().text();
    *out = db;
    return QString();
}

// Opens the database of a Qt SQL driver ("QSQLITE" in dir, or "QPSQL") under
// the connection name; skips or fails the calling test function when the
// server is missing.
#define TESTDB_OPEN(driver, connection, dir, db)                                                   \
    do {                                                                                           \
        if (QString(driver) == QLatin1String("QSQLITE")) {                                         \
            db = testdb::openSqlite(connection, dir);                                              \
            QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));                              \
        } else {                                                                                   \
            const QString why = testdb::openPostgres(connection, &db);                             \
            DORVANE_REQUIRE(why.isEmpty(), why);                                                   \
        }                                                                                          \
    } while (false)

inline QSqlDatabase openSqlite(const QString &connection, const QTemporaryDir &dir)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(dir.filePath(connection + QLatin1String(".sqlite")));
    db.open();
    return db;
}

} // namespace testdb
