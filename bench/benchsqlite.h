#pragma once

// Fills a SQLite file for a benchmark through Qt SQL: its own connection,
// no journal, every row in one transaction.

#include "engine/database.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>

namespace dorvane::benchsqlite {

// The program's database on the SQLite file at path, connected.
inline void connectFile(Database &database, const QString &path)
{
    database.setDriverName(QStringLiteral("SQLITE"));
    database.setParams({QStringLiteral("DATABASE NAME=") + path});
    database.setLoginPrompt(false);
    database.connect();
}

// Runs fill on the file at path (tables are made before the transaction
// starts, rows written inside it); true when it committed.
inline bool fill(const QString &path, const std::function<void(QSqlQuery &)> &makeTables,
                 const std::function<void(QSqlQuery &)> &writeRows)
{
    const QString name = QStringLiteral("bench-fill");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA journal_mode = OFF"));
            makeTables(q);
            db.transaction();
            writeRows(q);
            ok = db.commit();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A table of customers: ID (1..rows), NAME, CITY (null in every fifth
// row), AMOUNT and BORN.
inline bool fillCustomers(const QString &path, const QString &table, int rows)
{
    return fill(
        path,
        [&](QSqlQuery &q) {
            q.exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, NAME VARCHAR(30) "
                                  "NOT NULL, CITY VARCHAR(20), AMOUNT NUMERIC(10,2), BORN DATE)")
                       .arg(table));
        },
        [&](QSqlQuery &q) {
            q.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?)").arg(table));
            const QDate base(1950, 1, 1);
            for (int i = 1; i <= rows; ++i) {
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("Customer number %1").arg(i));
                q.addBindValue(i % 5 ? QVariant(QStringLiteral("City %1").arg(i % 97))
                                     : QVariant());
                q.addBindValue(double(i % 100000) / 100.0);
                q.addBindValue(base.addDays(i % 20000).toString(Qt::ISODate));
                q.exec();
            }
        });
}

} // namespace dorvane::benchsqlite
