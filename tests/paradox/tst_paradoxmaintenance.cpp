/*
 * Tests a Paradox table driver's upkeep work: secondary index files that follow writes by one or
 * two writers, the rules for creating indexes, recovery after a crash between a table write and an
 * index write, pack and regenerate, reuse of freed space in the .mb blob file, a journaled swap of
 * a packed copy stopped at each step, damaged journals, and bulk loading through a row writer.
 * Each test builds a table in a temporary directory and writes through TableSource handles. It
 * then closes the handles with reset or flushes them. After that, pxtest::readIndependently checks
 * the files on disk and reports "index", "secondary" and "records" as JSON.
 */
#include "paradox/pxtestutil.h"

#include "common/errors.h"
#include "engine/drivers/standard/paradox/pxfileswap.h"
#include "engine/rowwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>
#include <map>

using namespace dorvane;

namespace {

// Builds a secondary IndexDef. makeTable passes an empty name for the single-field NAME index, and
// createIndexRules shows that a single text index with any other name is refused.
IndexDef secondary(const QString &name, const QString &fields, bool caseInsensitive = false)
{
    IndexDef index;
    index.name = name;
    index.fields = fields;
    index.caseInsensitive = caseInsensitive;
    return index;
}

// K is the key; NAME gets a single-field index (.X02), AMOUNT;BORN a
// composite one (.XG0).
const FieldDefs kFields = {{"K", FieldType::Integer},
                           {"NAME", FieldType::String, 12},
                           {"AMOUNT", FieldType::Float},
                           {"BORN", FieldType::Date},
                           {"NOTE", FieldType::Memo, 4}};

// Builds a five-field record with BORN cycling over 50 days from 2000-01-01, so many rows share a
// date. Example: k=27 with note 30 gives BORN 2000-01-28 and a memo of 30 'b' characters. A note
// of zero or less leaves the memo unset.
Record row(int k, const QString &name, double amount, int note)
{
    Record r(int(kFields.size()));
    r[0] = k;
    r[1] = name;
    r[2] = amount;
    r[3] = QDate(2000, 1, 1).addDays(k % 50);
    if (note > 0)
        r[4] = QString(note, QChar(u'a' + k % 26));
    return r;
}

// An empty result means the reader failed. Its error is printed, and callers then see an empty
// object, which secondariesRight treats as a failure.
QJsonObject readIndependently(const QString &path)
{
    QString error;
    const QJsonObject read = pxtest::readIndependently(path, error);
    if (read.isEmpty())
        qWarning("%s", qPrintable(error));
    return read;
}

// Every secondary index file the independent reader finds is right, and
// there are as many as expected.
bool secondariesRight(const QString &path, int expected)
{
    // The primary index must read "ok" and the number of secondary files must match. The loop
    // keeps going after a bad entry so that every bad file gets its own warning.
    const QJsonObject read = readIndependently(path);
    const QJsonObject secondary = read["secondary"].toObject();
    bool ok = !read.isEmpty() && read["index"].toString() == u"ok" && secondary.size() == expected;
    for (auto it = secondary.begin(); it != secondary.end(); ++it) {
        if (it.value().toString() != u"ok") {
            qWarning("%s: %s", qPrintable(it.key()), qPrintable(it.value().toString()));
            ok = false;
        }
    }
    return ok;
}

// Walks positions 0..rowCount-1 in whatever index order the handle has set, giving "NAME/K"
// strings such as "n5/42".
QStringList namesInOrder(TableSource &t)
{
    QStringList names;
    for (qint64 i = 0; i < t.rowCount(); ++i)
        names.append(pxtest::readAt(t, i).at(1).toString() + u'/' +
                     pxtest::readAt(t, i).at(0).toString());
    return names;
}

// Creates PEOPLE.DB with primary key K, an unnamed index on NAME and the composite "ByAmount" on
// AMOUNT;BORN. The other tests rely on the .X02/.Y02 and .XG0/.YG0 files this produces.
QString makeTable(const QTemporaryDir &dir, const QString &name = QStringLiteral("PEOPLE.DB"))
{
    const QString path = dir.filePath(name);
    ParadoxCreateOptions options;
    options.blockSizeKiB = 1; // a few dozen records a block: many splits and merges
    createParadoxTable(path, kFields,
                       {pxtest::primaryKey(QStringLiteral("K")), secondary({}, "NAME"),
                        secondary("ByAmount", "AMOUNT;BORN")},
                       pxtest::context(dir), options);
    return path;
}

} // namespace

// QtTest runs each private slot as a test case, and each *_data slot supplies the rows of the test
// with the same name.
class TestParadoxMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void secondaryIndexesFollowWrites_data();
    void secondaryIndexesFollowWrites();
    void twoWritersShareIndexesAndBlobs();
    void createIndexRules_data();
    void createIndexRules();
    void crashBetweenTableAndIndex();
    void packAndRegenerateRewriteSecondaries();
    void freedBlobSpaceIsReused_data();
    void freedBlobSpaceIsReused();
    void interruptedSwap_data();
    void interruptedSwap();
    void damagedSwapJournal();
    void bulkLoadKeepsIndexesAndBlobs_data();
    void bulkLoadKeepsIndexesAndBlobs();
};

// Every check runs once with a shared context and once with an exclusive one, which is passed to
// pxtest::context.
void TestParadoxMaintenance::secondaryIndexesFollowWrites_data()
{
    QTest::addColumn<bool>("exclusive");
    QTest::newRow("shared") << false;
    QTest::newRow("exclusive") << true;
}

// Random inserts, edits of indexed fields, key changes and deletes: after
// each batch, another reader finds both index files in step with the table.
void TestParadoxMaintenance::secondaryIndexesFollowWrites()
{
    QFETCH(bool, exclusive);
    QTemporaryDir dir;
    const QString path = makeTable(dir);
    // Creating the table must already write both file pairs for the two secondaries, before any
    // row exists.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("PEOPLE.X02"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("PEOPLE.Y02"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("PEOPLE.XG0"))));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("PEOPLE.YG0"))));

    // The fixed seed makes the sequence of keys, names and choices the same on every run.
    QRandomGenerator random(11);
    // Model of the table: key to NAME. Each write below is mirrored here, and the final order
    // check is built from it.
    std::map<int, QString> expected;
    auto table = pxtest::open(path, pxtest::context(dir, exclusive));
    QVERIFY(table->canModify());
    // Three definitions: the primary key and the two secondaries.
    QCOMPARE(table->indexDefs().size(), 3);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 400; ++i) {
            // Keys are drawn below 5000, and a key already present is skipped so the insert is
            // never refused. A round may therefore add fewer than 400 rows.
            const int k = int(random.bounded(5000));
            if (expected.count(k))
                continue;
            const QString name = QStringLiteral("n%1").arg(random.bounded(300));
            // AMOUNT moves in quarter steps from 0 to 24.75. i % 3 * 30 gives memos of 0, 30 or
            // 60, so every third row has no memo.
            table->insertRow(row(k, name, random.bounded(100) / 4.0, i % 3 * 30));
            expected[k] = name;
        }
        // Edits of the indexed fields, some with a new key.
        for (int i = 0; i < 80; ++i) {
            auto it = std::next(expected.begin(), random.bounded(int(expected.size())));
            const qint64 pos = table->findKey({it->first}, false);
            QVERIFY(pos >= 0);
            const Record old = pxtest::readAt(*table, pos);
            Record changed = old;
            changed[1] = QStringLiteral("e%1").arg(i);
            changed[2] = -double(i);
            int k = it->first;
            // Every fourth edit also moves the primary key by 10000 if that key is free. Example:
            // key 123 becomes 10123, so the secondaries must follow a key change as well as a
            // field change.
            if (i % 4 == 0 && !expected.count(k + 10000))
                k += 10000;
            changed[0] = k;
            table->updateRow(old.rowId, old, changed);
            // The old key is erased before the new one is written, so the model holds exactly one
            // entry per row even when the key changed.
            expected.erase(it);
            expected[k] = changed.at(1).toString();
        }
        for (int i = 0; i < 150 && !expected.empty(); ++i) {
            auto it = std::next(expected.begin(), random.bounded(int(expected.size())));
            const Record r = pxtest::readAt(*table, table->findKey({it->first}, false));
            table->deleteRow(r.rowId, r);
            expected.erase(it);
        }
        // The data is flushed first so that the independent reader sees this round's writes on
        // disk.
        table->flush();
        QVERIFY(secondariesRight(path, 2));
    }
    // The index order serves reading too.
    table->setIndexName(QStringLiteral("NAME"));
    QStringList want;
    for (const auto &[k, name] : expected)
        want.append(name + u'/' + QString::number(k));
    // Expected order is NAME first, then the key as a number on ties. Example: "n5/42" comes
    // before "n5/100", where a plain string compare would put 100 first.
    std::sort(want.begin(), want.end(), [](const QString &a, const QString &b) {
        const QStringList x = a.split(u'/'), y = b.split(u'/');
        return x[0] != y[0] ? x[0] < y[0] : x[1].toInt() < y[1].toInt();
    });
    QCOMPARE(namesInOrder(*table), want);

    // Emptying the table must also leave valid, empty secondaries and no ~XI marker once the
    // handle is closed.
    table->emptyTable();
    table.reset();
    QVERIFY(secondariesRight(path, 2));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("PEOPLE.~XI"))));
}

// Two writers take turns: each picks up the other's index files and the
// free space the other left in the .mb file, and nothing is lost.
void TestParadoxMaintenance::twoWritersShareIndexesAndBlobs()
{
    QTemporaryDir dir;
    const QString path = makeTable(dir);
    auto first = pxtest::open(path, pxtest::context(dir));
    auto second = pxtest::open(path, pxtest::context(dir));
    std::map<int, int> notes; // key -> memo length
    for (int i = 0; i < 300; ++i) {
        // Even turns go to the first handle and odd turns to the second, so each write starts from
        // files the other handle changed.
        TableSource &t = i % 2 ? *second : *first;
        // Because 37 and 200 share no factor, i=0..199 covers every key once, and i=200..299
        // revisits keys. Example: i=6 gives 222 % 200 = 22, and i=206 gives 22 again.
        const int k = (i * 37) % 200;
        // Memo lengths run from 30 to 3029, so freed blob space of many sizes is left for the
        // other writer to reuse.
        const int note = 30 + (i * 53) % 3000;
        const qint64 pos = t.findKey({k}, false);
        if (pos < 0) {
            t.insertRow(row(k, QStringLiteral("w%1").arg(i), i, note));
        } else if (i % 3 == 0) {
            const Record old = pxtest::readAt(t, pos);
            t.deleteRow(old.rowId, old);
            // Deleted keys leave the model, and continue skips the bookkeeping below.
            notes.erase(k);
            continue;
        } else {
            const Record old = pxtest::readAt(t, pos);
            t.updateRow(old.rowId, old, row(k, QStringLiteral("w%1").arg(i), i, note));
        }
        notes[k] = note;
    }
    // A refused write leaves no marker behind to make others rebuild.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             first->insertRow(row(notes.begin()->first, "dup", 0, 0)));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("PEOPLE.~XI"))));
    first.reset();
    second.reset();
    QVERIFY(secondariesRight(path, 2));
    // Records are compared in std::map key order, which assumes the reader returns them ordered by
    // key.
    const QJsonArray records = readIndependently(path)["records"].toArray();
    QCOMPARE(records.size(), qsizetype(notes.size()));
    auto it = notes.begin();
    for (const QJsonValue &r : records) {
        const QJsonArray values = r.toArray();
        QCOMPARE(values[0].toInt(), it->first);
        QCOMPARE(values[4].toString().size(), it->second);
        ++it;
    }
}

void TestParadoxMaintenance::createIndexRules_data()
{
    // An empty message means creation must succeed; otherwise the DatabaseError text must contain
    // it. keyed false leaves out the primary key.
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<QString>("message");
    QTest::newRow("single field") << "NAME"
                                  << "" << false << true << "";
    QTest::newRow("non-text composite") << "AMOUNT;BORN"
                                        << "Money" << false << true << "";
    QTest::newRow("case-insensitive text") << "NAME"
                                           << "ByName" << true << true << "case-insensitive";
    QTest::newRow("composite text") << "NAME;BORN"
                                    << "Both" << false << true << "composite";
    QTest::newRow("renamed single text") << "NAME"
                                         << "Other" << false << true << "named after";
    QTest::newRow("key field") << "AMOUNT;K"
                               << "Money" << false << true << "primary key";
    QTest::newRow("blob") << "NOTE"
                          << "" << false << true << "cannot be indexed";
    QTest::newRow("unknown field") << "NOPE"
                                   << "" << false << true << "no field";
    QTest::newRow("no primary key") << "NAME"
                                    << "" << false << false << "primary key";
}

void TestParadoxMaintenance::createIndexRules()
{
    QFETCH(QString, fields);
    QFETCH(QString, name);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, keyed);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    IndexDefs indexes = {secondary(name, fields, caseInsensitive)};
    // The primary key goes first in the list.
    if (keyed)
        indexes.prepend(pxtest::primaryKey(QStringLiteral("K")));
    try {
        createParadoxTable(path, kFields, indexes, pxtest::context(dir));
        QVERIFY2(message.isEmpty(), "the index was created");
        // The definitions read back are the primary key plus the one secondary, with its field
        // list unchanged.
        const IndexDefs defs = makeParadoxFormat()->indexDefs(path, pxtest::context(dir));
        QCOMPARE(defs.size(), 2);
        QCOMPARE(defs[1].fields, fields);
        auto table = pxtest::open(path, pxtest::context(dir));
        QVERIFY(table->canModify());
        // One insert must update the new index so that the independent reader finds exactly one
        // valid secondary.
        table->insertRow(row(1, QStringLiteral("x"), 1, 0));
        table.reset();
        QVERIFY(secondariesRight(path, 1));
    } catch (const DatabaseError &e) {
        // Reaching this block is correct only when a failure was expected and the text matches.
        QVERIFY2(!message.isEmpty() && e.message().contains(message), qPrintable(e.message()));
        // Nothing is left half made.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("t.*")}, QDir::Files), QStringList());
    }
}

// A writer that dies after the table's change but before the index's
// leaves the marker; the next writer rebuilds the index files.
void TestParadoxMaintenance::crashBetweenTableAndIndex()
{
    QTemporaryDir dir;
    const QString path = makeTable(dir);
    // The file pair of the NAME index.
    const QString x = dir.filePath(QStringLiteral("PEOPLE.X02"));
    const QString y = dir.filePath(QStringLiteral("PEOPLE.Y02"));
    {
        auto table = pxtest::open(path, pxtest::context(dir));
        for (int k = 0; k < 100; ++k)
            table->insertRow(row(k, QStringLiteral("n%1").arg(k % 7), k, 0));
    }
    // Snapshot of the index after 100 rows, taken while no handle is open.
    QVERIFY(QFile::copy(x, x + QStringLiteral(".old")));
    QVERIFY(QFile::copy(y, y + QStringLiteral(".old")));
    {
        auto table = pxtest::open(path, pxtest::context(dir));
        // Sixty more rows move the table and index past the snapshot.
        for (int k = 100; k < 160; ++k)
            table->insertRow(row(k, QStringLiteral("m%1").arg(k), k, 0));
    }
    // The state of a crash in between: new table, old index, marker.
    QVERIFY(QFile::remove(x) && QFile::rename(x + QStringLiteral(".old"), x));
    QVERIFY(QFile::remove(y) && QFile::rename(y + QStringLiteral(".old"), y));
    // An empty ~XI file is the marker. Its presence, not its content, makes the next writer
    // rebuild.
    QFile marker(dir.filePath(QStringLiteral("PEOPLE.~XI")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    // Confirms that the staged state really is detected as broken before recovery runs.
    QVERIFY(!secondariesRight(path, 2));

    auto table = pxtest::open(path, pxtest::context(dir));
    // Opening the table and making one write must rebuild the stale index and then remove the
    // marker.
    table->insertRow(row(500, QStringLiteral("late"), 1, 0));
    table.reset();
    QVERIFY(secondariesRight(path, 2));
    QVERIFY(!marker.exists());
}

void TestParadoxMaintenance::packAndRegenerateRewriteSecondaries()
{
    QTemporaryDir dir;
    const QString path = makeTable(dir);
    {
        auto table = pxtest::open(path, pxtest::context(dir));
        for (int k = 0; k < 300; ++k)
            table->insertRow(row(k, QStringLiteral("n%1").arg(k % 13), k % 9, k % 2 * 40));
        // Deletes keys 0, 3, …, 297, which is 100 rows out of 300, so the pack must leave 200.
        for (int k = 0; k < 300; k += 3) {
            const Record r = pxtest::readAt(*table, table->findKey({k}, false));
            table->deleteRow(r.rowId, r);
        }
    }
    // Pack runs on the closed table by path, with no open handle.
    makeParadoxFormat()->pack(path, pxtest::context(dir));
    QVERIFY(secondariesRight(path, 2));
    QCOMPARE(readIndependently(path)["records"].toArray().size(), 200);
    // Neither the ~pk copy nor any *.~* temporary file may remain after the pack.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("~pk*"), QStringLiteral("*.~*")}),
             QStringList());

    // A secondary index emptied behind the program's back comes back whole.
    {
        // Keeps only the first 0x800 bytes of the composite index file and zeroes the four bytes
        // noted below, so the file no longer matches the table.
        QFile x(dir.filePath(QStringLiteral("PEOPLE.XG0")));
        QVERIFY(x.open(QIODevice::ReadWrite));
        const QByteArray head = x.read(0x800);
        QByteArray empty = head;
        std::memset(empty.data() + 6, 0, 4); // no records
        x.seek(0);
        x.write(empty);
        x.resize(int(head.size()));
    }
    // The independent reader must see the damage before regenerateIndexes repairs it.
    QVERIFY(!secondariesRight(path, 2));
    makeParadoxFormat()->regenerateIndexes(path, pxtest::context(dir));
    QVERIFY(secondariesRight(path, 2));
}

void TestParadoxMaintenance::freedBlobSpaceIsReused_data()
{
    // Exclusive use frees a replaced blob's space only once the record
    // that replaced it is on disk (at flush): two generations live at once.
    QTest::addColumn<bool>("exclusive");
    // Limit on how much the .mb file may grow over the first generation's size.
    QTest::addColumn<double>("growth");
    QTest::newRow("shared") << false << 1.3;
    QTest::newRow("exclusive") << true << 2.3;
}

// Blobs of every size are replaced over and over: the .mb file stays the
// size one generation of them needs, and every value reads back.
void TestParadoxMaintenance::freedBlobSpaceIsReused()
{
    QFETCH(bool, exclusive);
    QFETCH(double, growth);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blobs.db"));
    // A primary key plus one blob field with no inline part.
    const FieldDefs fields = {{"ID", FieldType::Integer}, {"DATA", FieldType::Blob, 0}};
    createParadoxTable(path, fields, {pxtest::primaryKey(QStringLiteral("ID"))},
                       pxtest::context(dir));
    const QString mb = dir.filePath(QStringLiteral("blobs.mb"));
    auto blob = [](int id, int generation) {
        // 20 bytes to 12 KiB: shared slots, one unit, several units.
        const int size = 20 + (id * 997 + generation * 131) % 12000;
        return QByteArray(size, char('a' + (id + generation) % 26));
    };
    qint64 firstSize = 0;
    for (int generation = 0; generation < 6; ++generation) {
        // A new handle for each generation means freed space must also be found again after a
        // reopen.
        auto table = pxtest::open(path, pxtest::context(dir, exclusive));
        for (int id = 0; id < 60; ++id) {
            Record r(2);
            r[0] = id;
            r[1] = blob(id, generation);
            if (generation == 0) {
                table->insertRow(r);
            } else if (id % 5 == 0) {
                // Deleted and added again: the space goes round too.
                const Record old = pxtest::readAt(*table, table->findKey({id}, false));
                table->deleteRow(old.rowId, old);
                table->insertRow(r);
            } else {
                const Record old = pxtest::readAt(*table, table->findKey({id}, false));
                table->updateRow(old.rowId, old, r);
            }
        }
        // In exclusive use the replaced blobs are freed only here, so the flush comes before the
        // read-back and the close.
        table->flush();
        for (int id = 0; id < 60; ++id)
            QCOMPARE(pxtest::readAt(*table, table->findKey({id}, false)).at(1).toByteArray(),
                     blob(id, generation));
        table.reset();
        // The baseline is the file size after one full generation of inserts.
        if (generation == 0)
            firstSize = QFileInfo(mb).size();
    }
    // Without reuse the file would hold six generations.
    QVERIFY2(QFileInfo(mb).size() < firstSize * growth,
             qPrintable(QStringLiteral("%1 against %2").arg(QFileInfo(mb).size()).arg(firstSize)));
    const QJsonObject read = readIndependently(path);
    const QJsonArray records = read["records"].toArray();
    QCOMPARE(records.size(), 60);
    for (int id = 0; id < 60; ++id)
        QCOMPARE(records[id].toArray()[1].toString(), QString::fromLatin1(blob(id, 5).toHex()));
}

void TestParadoxMaintenance::interruptedSwap_data()
{
    // How many renames were made before the crash; -1: before the journal.
    QTest::addColumn<int>("renames");
    // -1 stops before the journal is committed. 0 to 7 stop after that many renames, and 7 is all
    // of them.
    for (int n = -1; n <= 7; ++n)
        QTest::addRow("%d", n) << n;
}

// A pack's copy replaces the table through a journal: whatever step a crash
// stops at, the next open sees either the old table or the new one, each
// whole with its indexes and blobs.
void TestParadoxMaintenance::interruptedSwap()
{
    QFETCH(int, renames);
    QTemporaryDir dir;
    const QString path = makeTable(dir);
    // The pack copy's path is the table name with a ~pk prefix.
    const QString copy = paradox::copyPathOf(path);
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("~pkPEOPLE.DB"));
    {
        // The "old" table: 50 rows named old0..old49 with memos of 20+k.
        auto table = pxtest::open(path, pxtest::context(dir));
        for (int k = 0; k < 50; ++k)
            table->insertRow(row(k, QStringLiteral("old%1").arg(k), k, 20 + k));
    }
    // The "copy": the same table with other values and blob lengths.
    QDir(dir.path()).rename(QStringLiteral("PEOPLE.DB"), QStringLiteral("keep.DB"));
    for (const char *ext : {"PX", "MB", "X02", "Y02", "XG0", "YG0", "VAL"})
        QDir(dir.path())
            .rename(QStringLiteral("PEOPLE.") + QLatin1String(ext),
                    QStringLiteral("keep.") + QLatin1String(ext));
    makeTable(dir);
    {
        auto table = pxtest::open(path, pxtest::context(dir));
        // The "new" table: 40 rows named new0..new39, AMOUNT -k, memos of 60+k.
        for (int k = 0; k < 40; ++k)
            table->insertRow(row(k, QStringLiteral("new%1").arg(k), -k, 60 + k));
    }
    // The new files become the ~pk copy, and the keep.* files go back under PEOPLE.* as the live
    // table.
    for (const QString &file : QDir(dir.path()).entryList({QStringLiteral("PEOPLE.*")}))
        QVERIFY(QDir(dir.path()).rename(file, QStringLiteral("~pk") + file));
    for (const QString &file : QDir(dir.path()).entryList({QStringLiteral("keep.*")}))
        QVERIFY(
            QDir(dir.path()).rename(file, QStringLiteral("PEOPLE.") + QFileInfo(file).suffix()));
    // Drops any VAL file from the copy, so the swap has only the seven listed files to move.
    QFile::remove(dir.filePath(QStringLiteral("~pkPEOPLE.VAL")));

    {
        paradox::PxFileSwap swap(path, copy);
        QCOMPARE(swap.renameCount(), 7); // X02 Y02 XG0 YG0 PX MB DB
        if (renames >= 0) {
            // The journal is committed before any rename. With renames = -1 neither the commit nor
            // any rename happens.
            swap.commit();
            // Makes the first `renames` of the seven renames and stops, as if the process died.
            // With 0, the journal exists but nothing has moved.
            swap.rename(0, renames);
        }
        // ... and the process dies here.
    }
    // Opening the table runs recovery. Once a journal exists, even after zero renames, the swap
    // must complete to the new table.
    auto table = pxtest::open(path, pxtest::context(dir));
    const bool replaced = renames >= 0;
    QCOMPARE(table->rowCount(), replaced ? 40 : 50);
    for (qint64 i = 0; i < table->rowCount(); ++i) {
        const Record r = pxtest::readAt(*table, i);
        // Keys were inserted as 0..n-1, so row i holds "old"+i or "new"+i.
        QCOMPARE(r.at(1).toString(), QLatin1String(replaced ? "new" : "old") + QString::number(i));
        QCOMPARE(r.at(4).toString().size(), (replaced ? 60 : 20) + i);
    }
    table.reset();
    QVERIFY(secondariesRight(path, 2));
    // Recovery must remove the copy and the ~SW journal in both outcomes.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("~pk*"), QStringLiteral("*.~SW*")}),
             QStringList());
}

// A journal that does not read as one is reported, and nothing is renamed
// on its word; names outside the table's own files are refused.
void TestParadoxMaintenance::damagedSwapJournal()
{
    QTemporaryDir dir;
    const QString path = makeTable(dir);
    // Five bad journals: text with no header; a header with no end line; a target path leaving the
    // directory; a target that is not one of the table's files; and the copy of the .DB paired
    // with the table's .PX.
    const QList<QByteArray> journals = {"garbage",
                                        "dorvane table swap 1\n~pkPEOPLE.DB\tPEOPLE.DB\n",
                                        "dorvane table swap 1\n~pkPEOPLE.DB\t../PEOPLE.DB\nend\n",
                                        "dorvane table swap 1\n~pkPEOPLE.DB\tOTHER.DB\nend\n",
                                        "dorvane table swap 1\n~pkPEOPLE.DB\tPEOPLE.PX\nend\n"};
    for (const QByteArray &text : journals) {
        // WriteOnly truncates, so each pass holds only the current text.
        QFile journal(dir.filePath(QStringLiteral("PEOPLE.~SW")));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(text);
        journal.close();
        try {
            // The open must throw a DatabaseError whose text mentions the journal.
            pxtest::open(path, pxtest::context(dir));
            QFAIL("a damaged journal was accepted");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("journal")), qPrintable(e.message()));
        }
        // After a refused journal, the live table file is still in place.
        QVERIFY(QFileInfo::exists(path));
    }
}

void TestParadoxMaintenance::bulkLoadKeepsIndexesAndBlobs_data()
{
    QTest::addColumn<int>("rows");
    // Sizes below, at and well past one 1000-row chunk.
    for (int rows : {1, 1000, 20000})
        QTest::newRow(qPrintable(QString::number(rows))) << rows;
}

// A row writer loads a keyed table with two secondary indexes and blobs in
// bulk, keys in no order: another open sees each load step once written,
// and afterwards the independent reader finds every record, blob and index
// right.
void TestParadoxMaintenance::bulkLoadKeepsIndexesAndBlobs()
{
    QFETCH(int, rows);
    QTemporaryDir dir;
    const QString path = makeTable(dir);
    std::vector<Record> all;
    for (int i = 0; i < rows; ++i) {
        // Keys are scattered rather than ascending. Example: i=0 gives 0, i=1 gives 7919, and i=13
        // gives 102947 % 100003 = 2944. The checks below assume every key is distinct.
        const int k = int((qint64(i) * 7919) % 100003);
        all.push_back(row(k, QStringLiteral("n%1").arg(k % 300), k / 4.0, i % 3 * 30));
    }
    QStringList names;
    // Column names in field order, so each record's values map onto the fields by position.
    for (const FieldDef &f : kFields)
        names << f.name;
    {
        TableRowWriter writer(pxtest::open(path, pxtest::context(dir)), names);
        // Rows go to the writer in slices of 1000, and the last slice may be shorter.
        const size_t chunk = 1000;
        for (size_t first = 0; first < all.size(); first += chunk) {
            writer.writeRows(all, first, qMin(chunk, all.size() - first));
            // 4096 rows and more make a load step that others see.
            if (first + chunk == 5000) {
                auto other = pxtest::open(path, pxtest::context(dir));
                QCOMPARE(other->rowCount(), 5000);
            }
        }
        // finish completes the load. Leaving the scope then closes the writer before the files are
        // read independently.
        writer.finish();
    }
    QVERIFY(secondariesRight(path, 2));
    const QJsonObject read = readIndependently(path);
    const QJsonArray records = read["records"].toArray();
    QCOMPARE(records.size(), qsizetype(rows));
    std::map<int, QString> notes;
    // A map ordered by key gives the order the reader's records are compared in.
    for (const Record &r : all)
        notes[r.at(0).toInt()] = r.at(4).toString();
    auto expected = notes.begin();
    for (const QJsonValue &record : records) {
        QCOMPARE(record.toArray().at(0).toInt(), expected->first);
        QCOMPARE(record.toArray().at(4).toString(), expected->second);
        ++expected;
    }
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestParadoxMaintenance)
#include "tst_paradoxmaintenance.moc"
