// The decision-support cube on a grouped SQLite result of 1,000,000 rows
// (three dimensions of 100 members, one of them a month's date; a sum and
// a count), opened as the desktop opens a result, against SQLite running
// SELECT R, P, SUM(A), SUM(C) ... GROUP BY R, P in-process on the same
// rows, measured in the same run:
//   building the cube and its first cross-tab   within 2x the GROUP BY,
//   re-pivoting (rows and columns swapped, the date binned by quarter)
//   from the built cube                         within 0.1x.
#include "benchsqlite.h"
#include "cube/crosstab.h"
#include "cube/cube.h"
#include "cube/cuberoles.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

using namespace dorvane;

namespace {

constexpr int kRounds = 3;

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

double bestOf(int rounds, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, seconds(t));
    }
    return best;
}

// One row per (R, P, D): 100 regions, 100 products, 100 months.
bool makeFixture(const QString &path)
{
    return benchsqlite::fill(
        path,
        [](QSqlQuery &q) {
            q.exec(QStringLiteral(
                "CREATE TABLE G (R INTEGER, P INTEGER, D DATE, A FLOAT, C INTEGER)"));
        },
        [](QSqlQuery &q) {
            q.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
                "INSERT INTO G SELECT i % 100, (i / 100) % 100, date('2016-01-01', '+' || "
                "(i / 10000) || ' months'), (i * 37 % 1000) / 10.0, 1 + i % 7 FROM n"));
        });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cube.sqlite"));
    if (!makeFixture(path)) {
        std::printf("bench_cube: the fixture could not be made\n");
        return 1;
    }

    // The reference: SQLite's own GROUP BY, every row of it stepped and read.
    sqlite3 *native = nullptr;
    sqlite3_open(path.toUtf8().constData(), &native);
    double checksum = 0;
    const double groupBy = bestOf(kRounds, [&] {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(native, "SELECT R, P, SUM(A), SUM(C) FROM G GROUP BY R, P", -1, &s,
                           nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            checksum += double(sqlite3_column_int64(s, 0) + sqlite3_column_int64(s, 1)) +
                        sqlite3_column_double(s, 2) + sqlite3_column_double(s, 3);
        sqlite3_finalize(s);
    });
    // The floor under the building: SQLite running the cube's own grouped
    // statement, every row stepped.
    const double cubeStatement = bestOf(kRounds, [&] {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(native,
                           "SELECT R, P, D, SUM(A) AS A, SUM(C) AS C FROM G GROUP BY R, P, D", -1,
                           &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            checksum += sqlite3_column_double(s, 3);
        sqlite3_finalize(s);
    });
    sqlite3_close(native);

    Session session;
    registerBuiltinDrivers(session.drivers());
    Database database(&session);
    benchsqlite::connectFile(database, path);
    const QString sql =
        QStringLiteral("SELECT R, P, D, SUM(A) AS A, SUM(C) AS C FROM G GROUP BY R, P, D");
    const CubeRoles roles = cubeRolesOfSelect(sql);

    // Building: the cube read from the open result, the first cross-tab.
    Cube cube;
    int cells = 0;
    // The result is open and counted, as the desktop shows it (its record
    // counter) before Decision support is pressed; the building is what the
    // user waits for after the press.
    Query shown;
    shown.setDatabase(&database);
    shown.setSqlText(sql);
    shown.open();
    shown.recordCount();
    const double build = bestOf(2, [&] {
        cube.build(shown, roles);
        cells = cube.crossTab(defaultPivotLayout(cube))->rowCount();
    });

    // Where the building's time goes: the same statement's rows read alone
    // through the query path, nothing done with them.
    double readOnly = 0;
    {
        readOnly = bestOf(2, [&] {
            Query q;
            q.setDatabase(&database);
            q.setSqlText(sql);
            q.open();
            std::vector<Record> page;
            qint64 first = 0;
            for (;;) {
                const qint64 n = q.readRecords(first, 4096, page);
                first += n;
                if (n < 4096)
                    break;
            }
        });
    }
    // Re-pivoting the built cube: rows and columns swapped; then the date
    // on columns by quarter.
    const double swap = bestOf(kRounds, [&] { cells += cube.crossTab({{1}, {0}, 0})->rowCount(); });
    DimensionMap map = cube.dimensions();
    const double binned = bestOf(kRounds, [&] {
        map[2].bin = map[2].bin == CubeBin::Quarter ? CubeBin::Month : CubeBin::Quarter;
        cube.setDimensions(map);
        cells += cube.crossTab({{0}, {2}, 1})->columnCount();
    });

    std::printf("bench_cube: %lld grouped rows, 3 dimensions of 100 members (checks %g, %d)\n",
                static_cast<long long>(cube.rowCount()), checksum > 0 ? 1.0 : 0.0, cells > 0);
    std::printf("  SQLite GROUP BY R, P:      %8.1f ms\n", groupBy * 1e3);
    std::printf("  SQLite, the cube's GROUP BY: %6.1f ms  ratio %.2f\n", cubeStatement * 1e3,
                cubeStatement / groupBy);
    std::printf("  cube built, first tab:     %8.1f ms  ratio %.2f (target <= 2.00)\n", build * 1e3,
                build / groupBy);
    std::printf("  of which the rows read:    %8.1f ms  ratio %.2f\n", readOnly * 1e3,
                readOnly / groupBy);
    std::printf("  rows and columns swapped:  %8.1f ms  ratio %.3f (target <= 0.10)\n", swap * 1e3,
                swap / groupBy);
    std::printf("  date binned by quarter:    %8.1f ms  ratio %.3f (target <= 0.10)\n",
                binned * 1e3, binned / groupBy);
    return 0;
}
