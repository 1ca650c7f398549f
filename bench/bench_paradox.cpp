// A keyed Paradox table of a million records against a SQLite table with
// the same primary key, measured in the same run: full scan, open and last
// page, records by number, and keyed inserts in random order; then the
// inserts again into tables that also carry an index on NAME (the Paradox
// table's .X02/.Y02 files kept up to date with every insert).
#include "engine/drivers/standard/paradox/paradoxformat.h"
#include "engine/recordsource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

using namespace dorvane;

namespace {

constexpr int kRows = 1000000;
constexpr int kLookups = 100000;
constexpr int kInserts = 100000;
constexpr int kPage = 30;

const FieldDefs kFields = {
    {"ID", FieldType::Integer}, {"NAME", FieldType::String, 20}, {"AMOUNT", FieldType::Float}};

QString nameOf(int id)
{
    return QStringLiteral("customer %1").arg(id);
}

double seconds(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Existing keys are even; the inserted ones odd, in random order.
std::vector<int> insertKeys()
{
    std::vector<int> keys(kInserts);
    for (int i = 0; i < kInserts; ++i)
        keys[size_t(i)] = 2 * (i * (kRows / kInserts)) + 1;
    QRandomGenerator random(1);
    for (size_t i = keys.size() - 1; i > 0; --i)
        std::swap(keys[i], keys[random.bounded(quint32(i + 1))]);
    return keys;
}

std::vector<qint64> lookupPositions()
{
    QRandomGenerator random(2);
    std::vector<qint64> positions(kLookups);
    for (qint64 &p : positions)
        p = random.bounded(kRows);
    return positions;
}

struct Times
{
    double scan = 0, lastPage = 0, lookup = 0, insert = 0, indexedInsert = 0;
};

// Fills a table of kRows records with an index on NAME, then times the
// random keyed inserts into it.
double paradoxIndexed(const QString &dir)
{
    const QString path = dir + QStringLiteral("/INDEXED.DB");
    const DirectoryContext context{dir, dir, false, true};
    IndexDef key;
    key.fields = QStringLiteral("ID");
    key.primary = true;
    IndexDef byName;
    byName.fields = QStringLiteral("NAME");
    createParadoxTable(path, kFields, {key, byName}, context);
    auto format = makeParadoxFormat();
    Record r(3);
    {
        auto table = format->open(path, TableOpenOptions(), context);
        for (int i = 0; i < kRows; ++i) {
            r[0] = 2 * i;
            r[1] = nameOf(i);
            r[2] = i * 0.25;
            table->insertRow(r);
        }
    }
    const std::vector<int> keys = insertKeys();
    QElapsedTimer timer;
    timer.start();
    auto table = format->open(path, TableOpenOptions(), context);
    for (int id : keys) {
        r[0] = id;
        r[1] = nameOf(id);
        r[2] = id * 0.25;
        table->insertRow(r);
    }
    table.reset();
    return seconds(timer);
}

double sqliteIndexed(const QString &dir)
{
    const QString path = dir + QStringLiteral("/indexed.sqlite");
    double elapsed = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("indexed"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(
            QStringLiteral("CREATE TABLE bench (id INTEGER PRIMARY KEY, name TEXT, amount REAL)"));
        q.exec(QStringLiteral("CREATE INDEX byname ON bench (name)"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO bench VALUES (?, ?, ?)"));
        for (int i = 0; i < kRows; ++i) {
            q.bindValue(0, 2 * i);
            q.bindValue(1, nameOf(i));
            q.bindValue(2, i * 0.25);
            q.exec();
        }
        db.commit();
        const std::vector<int> keys = insertKeys();
        QElapsedTimer timer;
        timer.start();
        db.transaction();
        for (int id : keys) {
            q.bindValue(0, id);
            q.bindValue(1, nameOf(id));
            q.bindValue(2, id * 0.25);
            q.exec();
        }
        db.commit();
        elapsed = seconds(timer);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("indexed"));
    return elapsed;
}

Times paradox(const QString &dir)
{
    Times t;
    const QString path = dir + QStringLiteral("/BENCH.DB");
    DirectoryContext context{dir, dir, false, false};
    IndexDef key;
    key.fields = QStringLiteral("ID");
    key.primary = true;
    createParadoxTable(path, kFields, {key}, context);
    auto format = makeParadoxFormat();
    {
        DirectoryContext exclusive = context;
        exclusive.exclusive = true;
        auto table = format->open(path, TableOpenOptions(), exclusive);
        Record r(3);
        for (int i = 0; i < kRows; ++i) {
            r[0] = 2 * i;
            r[1] = nameOf(i);
            r[2] = i * 0.25;
            table->insertRow(r);
        }
    }
    QElapsedTimer timer;
    double sum = 0;
    {
        timer.start();
        auto table = format->open(path, TableOpenOptions(), context);
        Record r(3);
        const qint64 count = table->rowCount();
        for (qint64 i = count - kPage; i < count; ++i) {
            table->readRow(i, r);
            sum += r.at(2).toDouble();
        }
        t.lastPage = seconds(timer);
    }
    {
        auto table = format->open(path, TableOpenOptions(), context);
        Record r(3);
        timer.start();
        for (qint64 i = 0; i < table->rowCount(); ++i) {
            table->readRow(i, r);
            sum += r.at(2).toDouble();
        }
        t.scan = seconds(timer);
        const std::vector<qint64> positions = lookupPositions();
        timer.start();
        for (qint64 p : positions) {
            table->readRow(p, r);
            sum += r.at(0).toInt();
        }
        t.lookup = seconds(timer);
    }
    {
        DirectoryContext exclusive = context;
        exclusive.exclusive = true;
        const std::vector<int> keys = insertKeys();
        timer.start();
        auto table = format->open(path, TableOpenOptions(), exclusive);
        Record r(3);
        for (int id : keys) {
            r[0] = id;
            r[1] = nameOf(id);
            r[2] = id * 0.25;
            table->insertRow(r);
        }
        table.reset(); // written out on close
        t.insert = seconds(timer);
        auto check = format->open(path, TableOpenOptions(), context);
        if (check->rowCount() != kRows + kInserts)
            std::fprintf(stderr, "paradox: wrong count %lld\n", check->rowCount());
    }
    std::fprintf(stderr, "(checksum %g)\n", sum);
    return t;
}

Times sqlite(const QString &dir)
{
    Times t;
    const QString path = dir + QStringLiteral("/bench.sqlite");
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(
            QStringLiteral("CREATE TABLE bench (id INTEGER PRIMARY KEY, name TEXT, amount REAL)"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO bench VALUES (?, ?, ?)"));
        for (int i = 0; i < kRows; ++i) {
            q.bindValue(0, 2 * i);
            q.bindValue(1, nameOf(i));
            q.bindValue(2, i * 0.25);
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    QElapsedTimer timer;
    double sum = 0;
    auto connect = [&](const QString &name) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        return db;
    };
    {
        timer.start();
        QSqlDatabase db = connect(QStringLiteral("page"));
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM bench"));
        q.next();
        q.exec(QStringLiteral("SELECT id, name, amount FROM bench ORDER BY id DESC LIMIT %1")
                   .arg(kPage));
        while (q.next())
            sum += q.value(2).toDouble();
        t.lastPage = seconds(timer);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("page"));
    {
        QSqlDatabase db = connect(QStringLiteral("scan"));
        QSqlQuery q(db);
        q.setForwardOnly(true);
        timer.start();
        q.exec(QStringLiteral("SELECT id, name, amount FROM bench ORDER BY id"));
        while (q.next()) {
            q.value(0);
            q.value(1);
            sum += q.value(2).toDouble();
        }
        t.scan = seconds(timer);
        QSqlQuery byRow(db);
        byRow.prepare(QStringLiteral("SELECT id, name, amount FROM bench WHERE rowid = ?"));
        const std::vector<qint64> positions = lookupPositions();
        timer.start();
        for (qint64 p : positions) {
            byRow.bindValue(0, 2 * p);
            byRow.exec();
            if (byRow.next())
                sum += byRow.value(0).toInt();
        }
        t.lookup = seconds(timer);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("scan"));
    {
        const std::vector<int> keys = insertKeys();
        timer.start();
        QSqlDatabase db = connect(QStringLiteral("insert"));
        QSqlQuery q(db);
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO bench VALUES (?, ?, ?)"));
        for (int id : keys) {
            q.bindValue(0, id);
            q.bindValue(1, nameOf(id));
            q.bindValue(2, id * 0.25);
            q.exec();
        }
        db.commit();
        t.insert = seconds(timer);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("insert"));
    std::fprintf(stderr, "(checksum %g)\n", sum);
    return t;
}

void report(const char *what, double mine, double reference, const char *target)
{
    std::printf("%-34s paradox %8.3f s   sqlite %8.3f s   ratio %6.2f  %s\n", what, mine, reference,
                mine / reference, target);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Times px = paradox(dir.path());
    Times sq = sqlite(dir.path());
    px.indexedInsert = paradoxIndexed(dir.path());
    sq.indexedInsert = sqliteIndexed(dir.path());
    std::printf("Paradox table of %d keyed records against SQLite, same primary key\n", kRows);
    report("full scan", px.scan, sq.scan, "(target <= 1)");
    report("open + last page", px.lastPage, sq.lastPage, "");
    report("100000 records by number", px.lookup, sq.lookup, "");
    report("100000 keyed inserts, random order", px.insert, sq.insert, "(target <= 2)");
    report("the same with an index on NAME", px.indexedInsert, sq.indexedInsert, "");
    return 0;
}
