// The SQL driver on a 1,000,000-row SQLite table: opening it with its first
// screen, its last screen, and a full dump as CSV to /dev/null, each against
// the sqlite3 shell reading the whole table (SELECT * FROM t) from the same
// file in the same run.
//
// Targets: open with the first screen and the last screen each under a
// tenth of the shell's full scan (they must not read the table); the dump
// within 1.5 times the shell.
#include "benchsqlite.h"
#include "engine/driverregistry.h"
#include "engine/drivers/sql/sqldriver.h"
#include "engine/recordsource.h"
#include "engine/text/delimitedtext.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace dorvane;

namespace {

// kScreen is the rows on one screen; main accepts a run only if the count, the dumped rows and the
// last row's first field all equal kRows.
constexpr int kRows = 1000000;
constexpr int kScreen = 40;
constexpr int kRounds = 3;

bool makeTable(const QString &path)
{
    return benchsqlite::fillCustomers(path, QStringLiteral("t"), kRows);
}

// Seconds the sqlite3 shell takes to read every row to /dev/null.
double shellScan(const QString &shell, const QString &path)
{
    // Output goes to /dev/null, so the shell's time is its scan and printing without any reader on
    // the other end; the time includes starting the process, and the exit status is not checked.
    QProcess p;
    p.setStandardOutputFile(QStringLiteral("/dev/null"));
    QElapsedTimer timer;
    timer.start();
    p.start(shell, {path, QStringLiteral("SELECT * FROM t")});
    // -1 waits with no timeout.
    p.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

std::unique_ptr<Connection> connect(const QString &path)
{
    // Each call builds a fresh registry with the SQL drivers, so every timed function below
    // includes connecting.
    DriverRegistry registry;
    addSqlDrivers(registry);
    ConnectParams params;
    params.driverName = QStringLiteral("SQLITE");
    params.params = {QStringLiteral("DATABASE NAME=") + path};
    return registry.find(params.driverName)->connect(params);
}

TableOpenOptions tableT()
{
    TableOpenOptions options;
    options.tableName = QStringLiteral("t");
    return options;
}

// Connect, open, count and read the first screen.
double openFirst(const QString &path, qint64 &count)
{
    QElapsedTimer timer;
    timer.start();
    auto connection = connect(path);
    auto table = connection->openTable(tableT());
    count = table->rowCount();
    Record r(int(table->fieldDefs().size()));
    // Reads rows 0 to kScreen - 1 after counting; the count is passed back through the reference
    // for main's check.
    for (int i = 0; i < kScreen; ++i)
        table->readRow(i, r);
    return timer.nsecsElapsed() / 1e9;
}

double lastScreen(const QString &path, int &lastId)
{
    QElapsedTimer timer;
    timer.start();
    auto connection = connect(path);
    auto table = connection->openTable(tableT());
    const qint64 count = table->rowCount();
    Record r(int(table->fieldDefs().size()));
    // For 1,000,000 rows this reads 999,999 down to 999,960. The loop leaves r holding the lowest
    // of these, so the last row is read again for lastId.
    for (qint64 i = count - 1; i >= count - kScreen; --i)
        table->readRow(i, r);
    table->readRow(count - 1, r);
    lastId = r.at(0).toInt();
    return timer.nsecsElapsed() / 1e9;
}

double dump(const QString &path, qint64 &rows)
{
    QElapsedTimer timer;
    timer.start();
    auto connection = connect(path);
    auto table = connection->openTable(tableT());
    QFile null(QStringLiteral("/dev/null"));
    null.open(QIODevice::WriteOnly);
    DelimitedWriter out(null, DelimitedWriter::Format::Csv);
    const FieldDefs fields = table->fieldDefs();
    QStringList names;
    for (const FieldDef &f : fields)
        names.append(f.name);
    out.writeTexts(names);
    const int width = int(fields.size());
    Record r(width);
    rows = 0;
    // rows counts data rows only, not the header line, and the loop stops at the first readRow
    // that returns false.
    for (qint64 i = 0; table->readRow(i, r); ++i, ++rows)
        out.writeRecord(r, width);
    // The flush happens before the timer is read, so buffered CSV output is counted in the dump
    // time.
    out.flush();
    return timer.nsecsElapsed() / 1e9;
}

// Reading every row through Qt SQL directly, without the driver: the floor
// the driver stands on.
double qtFloor(const QString &path)
{
    // The named connection keeps this apart from any default connection; the inner braces destroy
    // db and q before removeDatabase, because Qt expects no live handles to a connection when it
    // is removed.
    const QString name = QStringLiteral("bench-floor");
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // Forward-only lets Qt SQL drop rows once it has passed them instead of caching the
        // result.
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM t"));
        const int width = q.record().count();
        QVariant v;
        while (q.next()) {
            for (int f = 0; f < width; ++f)
                v = q.value(f);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return timer.nsecsElapsed() / 1e9;
}

double readOnly(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    auto connection = connect(path);
    auto table = connection->openTable(tableT());
    Record r(int(table->fieldDefs().size()));
    // The same read loop as dump without writing, so the gap between this time and the dump time
    // is the CSV writing.
    for (qint64 i = 0; table->readRow(i, r); ++i) {
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        std::fprintf(stderr, "bench_sql: the sqlite3 shell is not installed\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    if (!makeTable(path)) {
        std::fprintf(stderr, "bench_sql: could not make the table\n");
        return 1;
    }

    // Starting at 1e9 seconds makes the first measured time of each kind the minimum; each round
    // runs all six measurements in turn.
    double shellBest = 1e9, openBest = 1e9, lastBest = 1e9, dumpBest = 1e9, floorBest = 1e9,
           readBest = 1e9;
    qint64 count = 0, dumped = 0;
    int lastId = 0;
    for (int round = 0; round < kRounds; ++round) {
        shellBest = std::min(shellBest, shellScan(shell, path));
        openBest = std::min(openBest, openFirst(path, count));
        lastBest = std::min(lastBest, lastScreen(path, lastId));
        dumpBest = std::min(dumpBest, dump(path, dumped));
        floorBest = std::min(floorBest, qtFloor(path));
        readBest = std::min(readBest, readOnly(path));
    }
    const bool right = count == kRows && dumped == kRows && lastId == kRows;
    std::printf("sqlite3 shell, SELECT * of %d rows: %.3f s\n", kRows, shellBest);
    std::printf("open + count + first screen: %.4f s  ratio %.4f (target < 0.1)\n", openBest,
                openBest / shellBest);
    std::printf("last screen:                 %.4f s  ratio %.4f (target < 0.1)\n", lastBest,
                lastBest / shellBest);
    std::printf("full dump as CSV:            %.3f s  ratio %.3f (target < 1.5)\n", dumpBest,
                dumpBest / shellBest);
    std::printf(
        "  of which reading the rows: %.3f s  ratio %.3f; Qt SQL alone %.3f s  ratio %.3f\n",
        readBest, readBest / shellBest, floorBest, floorBest / shellBest);
    if (!right)
        std::printf("WRONG: count %lld, dumped %lld, last id %d\n", count, dumped, lastId);
    // Only the shell, open, last-screen and dump times decide the outcome; the read-only and Qt
    // SQL floors are printed for reference. Exit 1 means setup failed, and exit 2 means the run
    // finished but missed a target.
    const bool met = right && openBest / shellBest < 0.1 && lastBest / shellBest < 0.1 &&
                     dumpBest / shellBest < 1.5;
    std::printf("%s\n", met ? "targets met" : "targets NOT met");
    return met ? 0 : 2; // ran, but over its target
}
