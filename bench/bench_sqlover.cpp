// SQL over a folder of table files against the same statements over the
// same rows in native SQLite tables, measured in the same run: count and
// sum, grouping with three aggregates, grouping by a numeric field (text
// digits in dBASE, a binary integer in Paradox), a join with a 100-row
// lookup table and grouping, a 100,000 x 1,000,000 join on the key, and
// UNION ALL with grouping, over a dBASE and a Paradox table of a million
// rows.
//
// DORVANE_BENCH_ROWS sets a smaller row count for a quick run.
#include "dbffill.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/drivers/standard/sqlover/sqlovervalues.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/recordsource.h"
#include "engine/sqlite/sqlitestatement.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

using namespace dorvane;

namespace {

constexpr int kLookupRows = 100;
constexpr int kPicks = 100000;
constexpr int kRounds = 3;

int salesRows()
{
    const int n = qEnvironmentVariableIntValue("DORVANE_BENCH_ROWS");
    return n > 0 ? n : 1000000;
}

const FieldDefs kSales = {
    FieldDef("ID", FieldType::Integer),
    FieldDef("REGION", FieldType::Integer),
    FieldDef("NAME", FieldType::String, 20),
    FieldDef("AMOUNT", FieldType::Float, 12, false, 2),
    FieldDef("QTY", FieldType::SmallInt),
    FieldDef("DAY", FieldType::Date),
    FieldDef("PRICE", FieldType::BCD, 2, false, 12),
};
const FieldDefs kRegions = {FieldDef("REGION", FieldType::Integer),
                            FieldDef("RNAME", FieldType::String, 20)};
const FieldDefs kPicksFields = {FieldDef("PID", FieldType::Integer),
                                FieldDef("ID", FieldType::Integer)};

Record salesRow(int i)
{
    Record r(7);
    r[0] = i + 1;
    r[1] = i % kLookupRows + 1;
    r[2] = QStringLiteral("Customer %1").arg(i % 9973);
    r[3] = double((i * 7919) % 100000) / 100.0 - 250.0;
    r[4] = i % 50;
    r[5] = QDate(2000, 1, 1).addDays(i % 9000);
    r[6] = double((qint64(i) * 104729) % 10000000) / 100.0;
    return r;
}

Record regionRow(int i)
{
    Record r(2);
    r[0] = i + 1;
    r[1] = QStringLiteral("Region %1").arg(i % 37);
    return r;
}

Record pickRow(int i, int rows)
{
    Record r(2);
    r[0] = i + 1;
    r[1] = int((qint64(i) * 104729) % rows) + 1;
    return r;
}

IndexDef keyIndex(const QString &field, bool paradox)
{
    IndexDef def;
    def.name = paradox ? QString() : field;
    def.fields = field;
    def.primary = paradox;
    def.unique = true;
    return def;
}

void fillParadox(const QString &dir, const QString &name, const FieldDefs &fields,
                 const QString &key, int rows, const std::function<Record(int)> &row)
{
    // Exclusive use writes blocks when they are full, not after every
    // record.
    DirectoryContext context;
    context.directory = dir;
    context.lockDirectory = dir;
    context.exclusive = true;
    DirectoryConnection db(context, standardTableFormats(DbfFlavour::DBase), u"PARADOX"_qs);
    db.createTable(name, fields, {keyIndex(key, true)});
    TableOpenOptions options;
    options.tableName = name;
    auto table = db.openTable(options);
    for (int i = 0; i < rows; ++i)
        table->insertRow(row(i));
    table->flush();
}

void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The same rows in a native table with the same column types and the key
// as its primary key.
void fillNative(sqlite3 *db, const QString &name, const FieldDefs &fields, const QString &key,
                int rows, const std::function<Record(int)> &row)
{
    QStringList columns;
    for (const FieldDef &f : fields)
        columns.append(f.name + u' ' + sqlover::declaredType(f) +
                       (f.name == key ? QStringLiteral(" PRIMARY KEY") : QString()));
    check(db, sqlite3_exec(db,
                           QStringLiteral("CREATE TABLE \"%1\" (%2)")
                               .arg(name, columns.join(u", "))
                               .toUtf8()
                               .constData(),
                           nullptr, nullptr, nullptr));
    QStringList marks(fields.size(), QStringLiteral("?"));
    SqliteStatement insert(
        db, QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(name, marks.join(u", ")));
    check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    for (int i = 0; i < rows; ++i) {
        const Record r = row(i);
        for (int f = 0; f < fields.size(); ++f)
            insert.bind(f + 1, r.at(f));
        insert.step();
        insert.reset();
    }
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
}

double bestOf(const std::function<qint64()> &run, qint64 &result)
{
    double best = 1e300;
    run(); // warm caches and, for the folder, register the tables
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        result = run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// Reads every row and every value of a result; the count of rows, plus the
// first column of the first row so that results can be compared roughly.
qint64 runDirectory(DirectoryConnection &db, const QString &sql)
{
    auto result = db.openQuery(sql, {}, false);
    Record row(int(result->fieldDefs().size()));
    qint64 n = 0;
    while (result->readRow(n, row))
        ++n;
    return n;
}

qint64 runNative(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr));
    qint64 n = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sqlite3_column_value(stmt, c);
        ++n;
    }
    sqlite3_finalize(stmt);
    return n;
}

struct Case
{
    const char *what;
    const char *sql;
    double target;
};

const Case kCases[] = {
    {"count(*) and sum", "SELECT count(*), sum(AMOUNT) FROM {S}", 1.2},
    {"GROUP BY, three aggregates",
     "SELECT QTY, count(*), sum(AMOUNT), max(DAY) FROM {S} GROUP BY QTY", 1.2},
    {"GROUP BY a numeric field", "SELECT REGION, count(*), sum(AMOUNT) FROM {S} GROUP BY REGION",
     1.3},
    {"join 100-row lookup, GROUP BY",
     "SELECT r.RNAME, count(*), sum(s.AMOUNT) FROM {S} s JOIN {R} r ON r.REGION = s.REGION "
     "GROUP BY r.RNAME",
     2.0},
    {"100k x 1M join on the key",
     "SELECT count(*), sum(s.AMOUNT) FROM {P} p JOIN {S} s ON s.ID = p.ID", 2.0},
    {"GROUP BY, sum of a BCD field", "SELECT QTY, count(*), sum(PRICE) FROM {S} GROUP BY QTY", 1.3},
    {"100k x 1M key join, BCD sum",
     "SELECT count(*), sum(s.PRICE) FROM {P} p JOIN {S} s ON s.ID = p.ID", 2.0},
    {"UNION ALL, GROUP BY",
     "SELECT QTY, count(*), sum(AMOUNT) FROM (SELECT QTY, AMOUNT FROM {S} WHERE ID % 2 = 0 "
     "UNION ALL SELECT QTY, AMOUNT FROM {S} WHERE ID % 2 = 1) GROUP BY QTY",
     1.2},
};

enum class Kind { DBase, Paradox, Native };

QString statement(const Case &c, Kind kind)
{
    const char *names[3][3] = {{"\"SALES.DBF\"", "\"REGIONS.DBF\"", "\"PICKS.DBF\""},
                               {"\"SALES.DB\"", "\"REGIONS.DB\"", "\"PICKS.DB\""},
                               {"SALES", "REGIONS", "PICKS"}};
    const auto &n = names[int(kind)];
    return QString::fromUtf8(c.sql)
        .replace(u"{S}"_qs, QLatin1String(n[0]))
        .replace(u"{R}"_qs, QLatin1String(n[1]))
        .replace(u"{P}"_qs, QLatin1String(n[2]));
}

std::unique_ptr<DirectoryConnection> openFolder(const QString &path)
{
    DirectoryContext context;
    context.directory = path;
    context.lockDirectory = path;
    return std::make_unique<DirectoryConnection>(context, standardTableFormats(DbfFlavour::DBase),
                                                 u"PARADOX"_qs);
}

sqlite3 *openNative(const QString &path)
{
    sqlite3 *native = nullptr;
    check(native,
          sqlite3_open(QDir(path).filePath(u"native.sqlite"_qs).toUtf8().constData(), &native));
    return native;
}

void prepare(const QString &path, int rows)
{
    std::printf("Preparing %d-row dBASE and Paradox tables and their native copies...\n", rows);
    std::fflush(stdout);
    const auto db = openFolder(path);
    auto sales = [](int i) { return salesRow(i); };
    auto picks = [rows](int i) { return pickRow(i, rows); };
    fillDbf(*db, u"SALES.DBF"_qs, kSales, {keyIndex(u"ID"_qs, false)}, rows, sales);
    fillDbf(*db, u"REGIONS.DBF"_qs, kRegions, {keyIndex(u"REGION"_qs, false)}, kLookupRows,
            regionRow);
    fillDbf(*db, u"PICKS.DBF"_qs, kPicksFields, {keyIndex(u"PID"_qs, false)}, kPicks, picks);
    fillParadox(path, u"SALES.DB"_qs, kSales, u"ID"_qs, rows, sales);
    fillParadox(path, u"REGIONS.DB"_qs, kRegions, u"REGION"_qs, kLookupRows, regionRow);
    fillParadox(path, u"PICKS.DB"_qs, kPicksFields, u"PID"_qs, kPicks, picks);
    sqlite3 *native = openNative(path);
    fillNative(native, u"SALES"_qs, kSales, u"ID"_qs, rows, sales);
    fillNative(native, u"REGIONS"_qs, kRegions, u"REGION"_qs, kLookupRows, regionRow);
    fillNative(native, u"PICKS"_qs, kPicksFields, u"PID"_qs, kPicks, picks);
    sqlite3_close(native);
}

// One statement of one kind, run `repeat` times in this process: the
// measured command of bench/sqlover-pairs.sh.
int runOne(const QString &path, const QString &kindName, int caseNumber, int repeat)
{
    const Kind kind = kindName == u"dbase"_qs     ? Kind::DBase
                      : kindName == u"paradox"_qs ? Kind::Paradox
                                                  : Kind::Native;
    if (caseNumber < 0 || caseNumber >= int(std::size(kCases)))
        return 1;
    const QString sql = statement(kCases[caseNumber], kind);
    qint64 rows = 0;
    if (kind == Kind::Native) {
        sqlite3 *native = openNative(path);
        for (int r = 0; r < repeat; ++r)
            rows = runNative(native, sql);
        sqlite3_close(native);
    } else {
        const auto db = openFolder(path);
        for (int r = 0; r < repeat; ++r)
            rows = runDirectory(*db, sql);
    }
    return rows > 0 ? 0 : 1;
}

// Every statement of every kind in this process, best of a few rounds.
void runAll(const QString &path)
{
    const auto db = openFolder(path);
    sqlite3 *native = openNative(path);
    std::printf("%-32s %10s %10s %10s %8s %8s %7s\n", "statement", "dBASE ms", "Paradox ms",
                "SQLite ms", "dBASE x", "Paradox x", "target");
    for (const Case &c : kCases) {
        qint64 nd = 0;
        qint64 np = 0;
        qint64 nn = 0;
        const QString dbfSql = statement(c, Kind::DBase);
        const QString pxSql = statement(c, Kind::Paradox);
        const QString nativeSql = statement(c, Kind::Native);
        const double tn = bestOf([&] { return runNative(native, nativeSql); }, nn);
        const double td = bestOf([&] { return runDirectory(*db, dbfSql); }, nd);
        const double tp = bestOf([&] { return runDirectory(*db, pxSql); }, np);
        if (nd != nn || np != nn)
            std::printf("  (row counts differ: dBASE %lld, Paradox %lld, SQLite %lld)\n",
                        qlonglong(nd), qlonglong(np), qlonglong(nn));
        std::printf("%-32s %10.1f %10.1f %10.1f %8.2f %8.2f %6.1fx\n", c.what, td, tp, tn, td / tn,
                    tp / tn, c.target);
        std::fflush(stdout);
    }
    sqlite3_close(native);
}

} // namespace

// bench_sqlover                       prepare in a temporary folder and time
//                                     everything in this process
// bench_sqlover prepare DIR           only write the tables into DIR
// bench_sqlover run DIR KIND N [R]    run statement N (0-based) R times over
//                                     dbase, paradox or native tables of DIR
// bench_sqlover cases                 the statements, one line each
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"prepare"_qs && args.size() == 2) {
        prepare(args[1], salesRows());
        return 0;
    }
    if (args.value(0) == u"run"_qs && args.size() >= 4)
        return runOne(args[1], args[2], args[3].toInt(), qMax(1, args.value(4, u"1"_qs).toInt()));
    if (args.value(0) == u"cases"_qs) {
        for (const Case &c : kCases)
            std::printf("%s\t%.1f\n", c.what, c.target);
        return 0;
    }
    QTemporaryDir dir;
    const QString path = dir.path();
    // DORVANE_BENCH_KEEP=1 leaves the tables behind for a closer look.
    if (qEnvironmentVariableIntValue("DORVANE_BENCH_KEEP") != 0) {
        dir.setAutoRemove(false);
        std::printf("Tables kept in %s\n", qPrintable(path));
    }
    prepare(path, salesRows());
    runAll(path);
    return 0;
}
