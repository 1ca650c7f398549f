// Generating a query document's SQL: 30 related tables and 600 columns in
// three union levels, with grouping, aggregates, criteria (some turned into
// HAVING conditions) and sorts, against SQLite preparing the generated text
// (sqlite3_prepare_v2 on a database with those tables) in the same run.
// Prints the times and their ratio (target: at most 1).
#include "benchsqlite.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/transferclass.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

using namespace dorvane;

namespace {

constexpr int kTables = 30;
constexpr int kFields = 20;
constexpr int kLevels = 3;
constexpr int kColumnsPerLevel = 200;
constexpr int kRounds = 50;

QString tableName(int i)
{
    return QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'));
}

QString fieldName(int i)
{
    return QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Every table has a key, the key of its parent (the table before it) and
// twenty fields, text and numbers in turn.
bool makeTables(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    bool ok = true;
    for (int t = 0; t < kTables && ok; ++t) {
        QString sql = QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, PARENT INTEGER")
                          .arg(tableName(t));
        for (int f = 0; f < kFields; ++f)
            sql += QStringLiteral(", %1 %2").arg(fieldName(f), f % 2 ? u"REAL"_qs : u"TEXT"_qs);
        sql += u')';
        ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);
    return ok;
}

// Each level takes 200 fields spread over all tables; one column in ten is
// grouped, the others aggregated; one in seven has criteria and one in
// thirteen sorts.
void fillDocument(TTolmarDoc &doc)
{
    for (int t = 0; t < kTables; ++t) {
        TTolmarTable *table = doc.AddTable(tableName(t));
        if (t > 0)
            table->AddRelation(tableName(t - 1), QStringLiteral("ID"), QStringLiteral("PARENT"));
    }
    for (int level = 0; level < kLevels; ++level) {
        for (int j = 0; j < kColumnsPerLevel; ++j) {
            const QString table = tableName(j % kTables);
            const int f = (j / kTables + level * 5) % kFields;
            TTolmarColumn *c = doc.AddColumn();
            c->SetSourceField(table, fieldName(f));
            c->SetUnionLevel(level);
            c->LevelPos = j;
            c->Visible = true;
            c->SetGrouping(j % 10 == 0 ? 1 : 2 + j % 5);
            if (j % 7 == 0)
                c->SetCriteriaSQL({QStringLiteral("%1.%2 > 10").arg(table, fieldName(f))});
            if (j % 13 == 0)
                c->SetSortMode(1 + j % 2);
        }
    }
    doc.UnionFlags[1] = 1;
}

double bestOf(const std::function<void()> &run)
{
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kRounds; ++i)
            run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6 / kRounds);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.sqlite"));
    if (!dir.isValid() || !makeTables(path)) {
        std::printf("bench_sqlgen: cannot make the tables\n");
        return 1;
    }

    Session session;
    registerBuiltinDrivers(session.drivers());
    Database database(&session);
    benchsqlite::connectFile(database, path);
    TTransferClass context;
    context.Database = &database;
    TTolmarDocs docs(&context);
    TTolmarDoc &doc = *docs.NewDoc();
    fillDocument(doc);

    const QString sql = doc.BuildSQL().join(u'\n');
    const QByteArray utf8 = sql.toUtf8();
    sqlite3 *native = nullptr;
    sqlite3_open(path.toUtf8().constData(), &native);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(native, utf8.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::printf("bench_sqlgen: SQLite refuses the statement: %s\n", sqlite3_errmsg(native));
        return 1;
    }
    sqlite3_finalize(stmt);

    qsizetype lines = 0;
    const double build = bestOf([&] { lines += doc.BuildSQL().size(); });
    const double prepare = bestOf([&] {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(native, utf8.constData(), -1, &s, nullptr);
        sqlite3_finalize(s);
    });
    sqlite3_close(native);

    std::printf("bench_sqlgen: %d tables, %d columns in %d union levels, %lld characters of SQL\n",
                kTables, kLevels * kColumnsPerLevel, kLevels, static_cast<long long>(sql.size()));
    std::printf("  sqlite3_prepare_v2:     %8.3f ms\n", prepare);
    std::printf("  BuildSQL:               %8.3f ms (%lld lines)\n", build,
                static_cast<long long>(lines / (3 * kRounds)));
    const double ratio = prepare > 0 ? build / prepare : 0.0;
    std::printf("  ratio BuildSQL/prepare: %.2f (target <= 1.00)\n", ratio);
    return 0;
}
