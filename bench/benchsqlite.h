#pragma once

// Fills a SQLite file for a benchmark through Qt SQL: its own connection,
// no journal, every row in one transaction.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>

namespace dorvane::benchsqlite {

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

} // namespace dorvane::benchsqlite
