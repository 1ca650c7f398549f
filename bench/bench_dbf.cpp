// dBASE tables of a directory database against the same work on a SQLite
// table (through Qt SQL) measured in the same run, and against reading the
// table file's bytes (the physical limit of a scan): a full scan through the
// record source, opening a table and reading its last page, and appending
// records one write at a time, into a plain table and into one whose .mdx
// has two tags (against SQLite with two indexes).
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/recordsource.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace dorvane;

namespace {

// Rows of the "big" table and of big.sqlite; the report labels name this count.
constexpr int kRows = 1000000;
// A table one tenth the size, so the last-page times show how cost grows with table size.
constexpr int kSmallRows = 100000;
// Records appended to the empty "grow" tables, and the default count for the indexed append.
constexpr int kAppend = 100000;
// Size of the "last page" read from the end of each table.
constexpr int kPage = 30;
// Number of rounds bestOf runs; it keeps the fastest.
constexpr int kRounds = 3;

// makeDbf writes records by hand in a 53-byte layout it assumes from these definitions: a 1-byte
// deletion flag, an 11-wide ID, a 20-wide NAME, a 12-wide AMOUNT with 2 decimals, an 8-character
// date, and a 1-character flag.
const FieldDefs kFields = {
    FieldDef("ID", FieldType::Integer),
    FieldDef("NAME", FieldType::String, 20),
    FieldDef("AMOUNT", FieldType::Float, 12, false, 2),
    FieldDef("DAY", FieldType::Date),
    FieldDef("FLAG", FieldType::Boolean),
};

// Names repeat every 9973 rows. For example, i = 10000 gives "Customer 27". The longest name has
// 13 characters, which fits the 20-wide field.
QString nameOf(int i)
{
    return QStringLiteral("Customer %1").arg(i % 9973);
}

// Gives values from -250.00 to 749.99. For example, i = 123456 gives 23456 / 100 - 250 = -15.44.
double amountOf(int i)
{
    return (i % 100000) / 100.0 - 250.0;
}

// Dates cycle through 9000 days starting at 2000-01-01.
QDate dayOf(int i)
{
    return QDate(2000, 1, 1).addDays(i % 9000);
}

// PATH names the directory that holds the .dbf tables. The driver object is local to this
// function, and only the connection it returns lives on.
std::unique_ptr<Connection> connect(const QString &path)
{
    DirectoryDriver driver(QStringLiteral("STANDARD"), DbfFlavour::DBase);
    ConnectParams params;
    params.params = {QStringLiteral("PATH=") + path};
    return driver.connect(params);
}

// The table file written in one go: the header as the driver creates it,
// then the records' bytes.
void makeDbf(Connection &db, const QString &dir, const QString &name, int rows)
{
    // createTable writes the header. The records are then written by hand after it, and finally
    // the record count.
    db.createTable(name, kFields, {});
    const QString path = dir + u'/' + name + QStringLiteral(".dbf");
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    QByteArray header = file.read(32);
    // Bytes 8 and 9 of a dBASE header hold the header length, low byte first, so records start at
    // that offset.
    const int headerLength = uchar(header[8]) | uchar(header[9]) << 8;
    file.seek(headerLength);
    QByteArray chunk;
    for (int i = 0; i < rows; ++i) {
        char rec[64];
        // Record bytes in field order: a space for "not deleted", then ID, NAME, AMOUNT, DAY as
        // yyyyMMdd, and 'T' for FLAG. That is 53 bytes, well inside rec.
        const int n =
            std::snprintf(rec, sizeof rec, " %11d%-20s%12.2f%sT", i, qPrintable(nameOf(i)),
                          amountOf(i), qPrintable(dayOf(i).toString(u"yyyyMMdd")));
        chunk.append(rec, n);
        // Flushed whenever the buffer passes 1 MiB, so memory stays bounded while a million
        // records are written.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    // 0x1A is the dBASE end-of-file marker after the last record.
    chunk.append('\x1a');
    file.write(chunk);
    // Bytes 4 to 7 of the header hold the record count, written once all records are in place.
    file.seek(4);
    const quint32 count = quint32(rows);
    file.write(reinterpret_cast<const char *>(&count), 4);
}

// The same rows as the dBASE tables, inside one transaction.
void insertSqlite(QSqlDatabase &db, int rows)
{
    // The statement is prepared once and rebound for every row. All rows go in one transaction
    // that commits at the end. DAY is stored as ISO text and FLAG as 1.
    QSqlQuery q(db);
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < rows; ++i) {
        q.bindValue(0, i);
        q.bindValue(1, nameOf(i));
        q.bindValue(2, amountOf(i));
        q.bindValue(3, dayOf(i).toString(Qt::ISODate));
        q.bindValue(4, 1);
        q.exec();
    }
    db.commit();
}

// The inner block destroys the QSqlDatabase handle before removeDatabase. Qt warns when a
// connection is removed while a handle to it is still alive.
void makeSqlite(const QString &path, int rows)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(QStringLiteral(
            "CREATE TABLE t (id INTEGER, name TEXT, amount REAL, day TEXT, flag INTEGER)"));
        insertSqlite(db, rows);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

// Returns the fastest of kRounds runs, in milliseconds.
double bestOf(const std::function<void()> &work)
{
    double best = 1e100;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Every benchmark stores its result here. Because the variable is volatile, the stores, and so the
// loops that compute them, are not dropped as unused.
volatile double g_sink;

// Reads every row by index into one reused Record, and touches ID, AMOUNT and NAME so each field
// is converted.
void scanDbf(Connection &db, const QString &name)
{
    TableOpenOptions o;
    o.tableName = name;
    o.readOnly = true;
    auto table = db.openTable(o);
    Record r(5);
    double sum = 0;
    const qint64 n = table->rowCount();
    // Stops early if readRow reports failure before the count is reached.
    for (qint64 i = 0; i < n && table->readRow(i, r); ++i)
        sum += r[0].toInt() + r[2].toDouble() + r[1].toString().size();
    g_sink = sum;
}

// Forward-only, so Qt need not keep rows it has already passed. All five columns are fetched,
// matching the dBASE record.
void scanSqlite(const QString &path)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("scan"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT id, name, amount, day, flag FROM t"));
        double sum = 0;
        while (q.next()) {
            const QVariant id = q.value(0);
            const QVariant name = q.value(1);
            const QVariant amount = q.value(2);
            const QVariant day = q.value(3);
            const QVariant flag = q.value(4);
            sum += id.toInt() + amount.toDouble() + name.toString().size() + day.isValid() +
                   flag.isValid();
        }
        g_sink = sum;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("scan"));
}

// Reads the whole file in 1 MiB blocks. Adding the first byte of each block makes the data count
// toward g_sink.
void readRaw(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (qint64 n; (n = f.read(buffer.data(), buffer.size())) > 0;)
        total += n + uchar(buffer[0]);
    g_sink = double(total);
}

// Opens the table, takes its row count and reads the last kPage rows. This expects at least kPage
// rows, which both "big" and "small" have.
void lastPageDbf(Connection &db, const QString &name)
{
    TableOpenOptions o;
    o.tableName = name;
    o.readOnly = true;
    auto table = db.openTable(o);
    Record r(5);
    const qint64 n = table->rowCount();
    double sum = 0;
    for (qint64 i = n - kPage; i < n; ++i) {
        table->readRow(i, r);
        sum += r[0].toInt();
    }
    g_sink = sum;
}

// COUNT(*) stands in for the dBASE rowCount. Then the last 30 rows come by rowid in descending
// order.
void lastPageSqlite(const QString &path)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("page"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM t"));
        q.next();
        double sum = q.value(0).toDouble();
        q.exec(
            QStringLiteral("SELECT id, name, amount, day, flag FROM t ORDER BY rowid DESC LIMIT %1")
                .arg(kPage));
        while (q.next())
            sum += q.value(0).toInt();
        g_sink = sum;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("page"));
}

// Opened for writing, unlike the scans. Each record is its own insertRow call on the initially
// empty "grow" table.
void appendDbf(Connection &db, const QString &name)
{
    TableOpenOptions o;
    o.tableName = name;
    auto table = db.openTable(o);
    Record r(5);
    for (int i = 0; i < kAppend; ++i) {
        r[0] = i;
        r[1] = nameOf(i);
        r[2] = amountOf(i);
        r[3] = dayOf(i);
        r[4] = true;
        table->insertRow(r);
    }
}

// The same rows go in through insertSqlite, so SQLite gets one transaction for the whole append.
void appendSqlite(const QString &path)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("append"));
        db.setDatabaseName(path);
        db.open();
        insertSqlite(db, kAppend);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("append"));
}

// A table with a production index of two tags: one on the name, one on
// the amount.  Passing a count on the command line appends that many
// instead of kAppend (to time a slow build without waiting for all).
void appendIndexedDbf(Connection &db, const QString &name, int rows)
{
    TableOpenOptions o;
    o.tableName = name;
    auto table = db.openTable(o);
    Record r(5);
    for (int i = 0; i < rows; ++i) {
        // Spread over the key space, so that keys land all over the trees.
        const int k = int((quint64(i) * 2654435761u) % 1000003u);
        r[0] = i;
        r[1] = nameOf(k);
        r[2] = amountOf(k);
        r[3] = dayOf(i);
        r[4] = true;
        table->insertRow(r);
    }
}

// Uses the same scattered keys as appendIndexedDbf, so both index pairs receive identical values
// in the same order.
void appendIndexedSqlite(const QString &path, int rows)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("indexed"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < rows; ++i) {
            const int k = int((quint64(i) * 2654435761u) % 1000003u);
            q.bindValue(0, i);
            q.bindValue(1, nameOf(k));
            q.bindValue(2, amountOf(k));
            q.bindValue(3, dayOf(i).toString(Qt::ISODate));
            q.bindValue(4, 1);
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("indexed"));
}

// The ratio is dBASE time over the reference time, so a value above 1 means dBASE was slower.
void report(const char *what, double dbf, double reference, const char *referenceName)
{
    // Three decimals: opening a table and reading its last page takes
    // hundredths of a millisecond.
    std::printf("%-34s dBASE %10.3f ms   %-9s %10.3f ms   ratio %7.3f\n", what, dbf, referenceName,
                reference, dbf / reference);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto db = connect(dir.path());
    std::printf("Preparing %d-record tables...\n", kRows);
    makeDbf(*db, dir.path(), QStringLiteral("big"), kRows);
    makeDbf(*db, dir.path(), QStringLiteral("small"), kSmallRows);
    // Empty tables that the timed appends fill.
    makeDbf(*db, dir.path(), QStringLiteral("grow"), 0);
    const QString bigSql = dir.filePath(QStringLiteral("big.sqlite"));
    const QString smallSql = dir.filePath(QStringLiteral("small.sqlite"));
    const QString growSql = dir.filePath(QStringLiteral("grow.sqlite"));
    makeSqlite(bigSql, kRows);
    makeSqlite(smallSql, kSmallRows);
    makeSqlite(growSql, 0);

    const double scanDbfMs = bestOf([&] { scanDbf(*db, QStringLiteral("big")); });
    const double scanSqlMs = bestOf([&] { scanSqlite(bigSql); });
    // The raw read of big.dbf gives the floor that a full scan can approach.
    const double rawMs = bestOf([&] { readRaw(dir.filePath(QStringLiteral("big.dbf"))); });
    report("full scan, 1,000,000 records", scanDbfMs, scanSqlMs, "SQLite");
    report("full scan against the raw bytes", scanDbfMs, rawMs, "raw read");

    const double pageBig = bestOf([&] { lastPageDbf(*db, QStringLiteral("big")); });
    const double pageSqlBig = bestOf([&] { lastPageSqlite(bigSql); });
    const double pageSmall = bestOf([&] { lastPageDbf(*db, QStringLiteral("small")); });
    const double pageSqlSmall = bestOf([&] { lastPageSqlite(smallSql); });
    report("open + count + last page, 1M", pageBig, pageSqlBig, "SQLite");
    report("open + count + last page, 100k", pageSmall, pageSqlSmall, "SQLite");
    // The big table has 10 times the rows of the small one. A growth near 1 means opening and
    // reading the last page do not depend on table size.
    std::printf("%-34s dBASE %9.2f x     SQLite    %9.2f x   (1M / 100k)\n",
                "growth with table size", pageBig / pageSmall, pageSqlBig / pageSqlSmall);

    // Timed once rather than with bestOf, because every call adds kAppend rows and a repeat would
    // run on a larger table.
    QElapsedTimer t;
    t.start();
    appendDbf(*db, QStringLiteral("grow"));
    const double appendDbfMs = t.nsecsElapsed() / 1e6;
    t.restart();
    appendSqlite(growSql);
    const double appendSqlMs = t.nsecsElapsed() / 1e6;
    report("append 100,000 (one write each)", appendDbfMs, appendSqlMs, "SQLite*");

    // A count given on the command line overrides kAppend. Non-numeric input reads as 0, which
    // std::max raises to 1.
    const int indexedRows = argc > 1 ? std::max(1, std::atoi(argv[1])) : kAppend;
    // The production index gets two tags, one on NAME and one on AMOUNT.
    db->createTable(QStringLiteral("indexed"), kFields,
                    {IndexDef{QStringLiteral("NAME"), QStringLiteral("NAME")},
                     IndexDef{QStringLiteral("AMOUNT"), QStringLiteral("AMOUNT")}});
    const QString indexedSql = dir.filePath(QStringLiteral("indexed.sqlite"));
    makeSqlite(indexedSql, 0);
    {
        QSqlDatabase sq =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("indexes"));
        sq.setDatabaseName(indexedSql);
        sq.open();
        QSqlQuery(sq).exec(QStringLiteral("CREATE INDEX t_name ON t (name)"));
        QSqlQuery(sq).exec(QStringLiteral("CREATE INDEX t_amount ON t (amount)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("indexes"));
    t.restart();
    appendIndexedDbf(*db, QStringLiteral("indexed"), indexedRows);
    const double indexedDbfMs = t.nsecsElapsed() / 1e6;
    t.restart();
    appendIndexedSqlite(indexedSql, indexedRows);
    const double indexedSqlMs = t.nsecsElapsed() / 1e6;
    // %L1 formats the count with the locale's digit grouping.
    const QByteArray label =
        QStringLiteral("append %L1, .mdx of 2 tags").arg(indexedRows).toLatin1();
    report(label.constData(), indexedDbfMs, indexedSqlMs, "SQLite*");
    std::printf("  * SQLite inserts inside one transaction, its fastest way.\n");
    return 0;
}
