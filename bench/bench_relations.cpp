// One table's referential-integrity rules, both ways, read through the
// engine from a SQLite file of 1,000 tables and 2,000 foreign keys (each
// table names the one before it and the one after it), against the sqlite3
// library running the same pragma_foreign_key_list join over the catalog
// on its own connection (target: at most 2).
#include "benchsqlite.h"
#include "engine/connection.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace dorvane;

namespace {

// The tables form a ring in which every table holds two foreign keys, so 1,000 tables give the
// 2,000 keys printed below.
constexpr int kTables = 1000;
constexpr int kRuns = 20;

// Pads to four digits so names sort and compare alike, e.g. 7 gives "T0007" and 500 gives "T0500".
QString tableName(int i)
{
    return QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0'));
}

// ?1 is bound once and matched both ways: rows of the named table's own keys, and rows of any
// table whose key points at it, compared without case. For T0500 that is its PREV and NEXT keys
// plus T0499's NEXT and T0501's PREV, one row each since every key has one column: four rows.
const char *const kJoin =
    "SELECT m.name, m.sql, f.id, f.\"table\", f.\"from\", f.\"to\", f.on_update, f.on_delete, "
    "f.seq FROM sqlite_master m JOIN pragma_foreign_key_list(m.name) f "
    "WHERE m.type = 'table' AND (m.name = ?1 OR f.\"table\" = ?1 COLLATE NOCASE) "
    "ORDER BY m.name, f.id, f.seq";

// Rows the join gives, read column by column as a reader would.
int runJoin(sqlite3 *db, const QByteArray &table)
{
    // The statement is prepared on each call, so preparing counts in each timed run just as the
    // engine's own work does.
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, kJoin, -1, &st, nullptr) != SQLITE_OK)
        return -1;
    // SQLITE_TRANSIENT makes SQLite keep its own copy of the name's bytes.
    sqlite3_bind_text(st, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT);
    int rows = 0;
    qint64 bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Nine matches the columns of the select list; asking for each column's size makes SQLite
        // produce every value a reader would take.
        for (int c = 0; c < 9; ++c)
            bytes += sqlite3_column_bytes(st, c);
        ++rows;
    }
    sqlite3_finalize(st);
    // No bytes at all, as when the join finds nothing, reports -1 rather than 0 rows.
    return bytes > 0 ? rows : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rules.sqlite"));
    const bool filled = benchsqlite::fill(
        path,
        [](QSqlQuery &q) {
            // One transaction around the 1,000 CREATE TABLE statements, so the file is written
            // once rather than once per table.
            q.exec(QStringLiteral("BEGIN"));
            for (int i = 0; i < kTables; ++i) {
                // Neighbours wrap around the ring: table 0 refers back to 999 and table 999
                // forward to 0, so every table has both.
                const int before = (i + kTables - 1) % kTables, after = (i + 1) % kTables;
                // NEXT names no parent column, which in SQLite refers to the parent's primary key;
                // PREV names ID and carries a constraint name and ON DELETE CASCADE, so both key
                // forms are read.
                q.exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, PREV INTEGER, "
                                      "NEXT INTEGER, CONSTRAINT %1_PREV FOREIGN KEY (PREV) "
                                      "REFERENCES %2 (ID) ON DELETE CASCADE, FOREIGN KEY (NEXT) "
                                      "REFERENCES %3)")
                           .arg(tableName(i), tableName(before), tableName(after)));
            }
            q.exec(QStringLiteral("COMMIT"));
        },
        [](QSqlQuery &) {});
    if (!filled) {
        std::fprintf(stderr, "bench_relations: the SQLite file could not be made\n");
        return 1;
    }
    // kTables / 2 gives T0500, a table away from the ends of the ring.
    const QString table = tableName(kTables / 2);

    Session session;
    registerBuiltinDrivers(session.drivers());
    Database database(&session);
    benchsqlite::connectFile(database, path);
    int rules = 0;
    qint64 engineBest = -1;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        // An empty result counts as -1 rules, which fails the check at the end.
        const auto found = database.connection()->referentialRules(table);
        const qint64 ns = t.nsecsElapsed();
        rules = found ? int(found->size()) : -1;
        // The first run seeds the best time, later runs keep only a faster one.
        engineBest = engineBest < 0 ? ns : std::min(engineBest, ns);
    }

    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    int rows = 0;
    qint64 libraryBest = -1;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        rows = runJoin(db, table.toUtf8());
        const qint64 ns = t.nsecsElapsed();
        libraryBest = libraryBest < 0 ? ns : std::min(libraryBest, ns);
    }
    sqlite3_close(db);

    std::printf("bench_relations: %d tables, %d foreign keys, rules of %s\n", kTables, 2 * kTables,
                qPrintable(table));
    std::printf("  engine, referentialRules:  %8.2f ms (%d rules)\n", engineBest / 1e6, rules);
    std::printf("  sqlite3 library, the join: %8.2f ms (%d rows)\n", libraryBest / 1e6, rows);
    std::printf("  ratio %.2f (target <= 2.00)\n",
                libraryBest > 0 ? double(engineBest) / double(libraryBest) : 0.0);
    // Succeeds only when the engine and the join both find the four keys of T0500.
    return rules == 4 && rows == 4 ? 0 : 1;
}
