/*
 * Exercises the Paradox table engine end to end. Each test creates a table in a temporary
 * directory with createParadoxTable and opens it through pxtest::open. It then writes rows and
 * checks two things: what the engine reads back, and what pxtest::readIndependently reports from
 * the same file. The helpers in the anonymous namespace build field lists and sample rows per
 * format version, turn name-to-value maps into Records in field order, and convert values to the
 * JSON form the independent reader returns. Several tests close a table, by leaving a block or
 * calling reset, before reopening it, so later checks go through a fresh open rather than the
 * writer's state.
 */
#include "paradox/pxtestutil.h"

#include "common/errors.h"
#include "demo/paradoxdemo.h"
#include "engine/currency.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <set>

using namespace dorvane;

namespace {

// 3, 35, 4, 5, 7 -> 3, 3, 4, 5, 7.
int level(int version)
{
    // Every version comparison in these tests goes through this so that 35 counts as level 3.
    // Without it, 35 >= 4 would be true, and a 3.5 table would be given memo, blob and version 5
    // fields.
    return version == 35 ? 3 : version;
}

// Every field type a table of the version holds, the first one the key.
FieldDefs fieldsFor(int version)
{
    // Normalised first so that 35 gets only the five base fields.
    version = level(version);
    // Order matters: recordOf and every check index fields by position. ID comes first so that
    // primaryKey("ID") keys on the first field.
    FieldDefs f = {{"ID", FieldType::SmallInt},
                   {"NAME", FieldType::String, 20},
                   {"AMOUNT", FieldType::Float},
                   {"PRICE", FieldType::Currency},
                   {"BORN", FieldType::Date}};
    // NOTE's size of 10 is paired with sample values of 10 and 11 characters in sampleRows, so
    // both sides of that size are written.
    if (version >= 4)
        f += FieldDefs{{"NOTE", FieldType::Memo, 10},
                       {"DATA", FieldType::Blob, 0},
                       {"FMT", FieldType::FmtMemo, 5},
                       {"OLE", FieldType::ParadoxOle, 0},
                       {"PIC", FieldType::Graphic, 0}};
    // RAW's size of 4 matches the 4-byte sample values, and DEC's 2 matches the two decimals
    // jsonOf prints for BCD.
    if (version >= 5)
        f += FieldDefs{{"COUNT", FieldType::Integer},  {"WHEN", FieldType::Time},
                       {"STAMP", FieldType::DateTime}, {"FLAG", FieldType::Boolean},
                       {"SEQ", FieldType::AutoInc},    {"DEC", FieldType::BCD, 2, false, 32},
                       {"RAW", FieldType::Bytes, 4}};
    return f;
}

// Byte i is (i * 7 + seed) & 0xFF; for example, pattern(3, 1) gives 1, 8, 15. Different seeds keep
// blobs of equal size from comparing equal by chance.
QByteArray pattern(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + seed) & 0xFF);
    return b;
}

// Three rows: blanks, low extremes with negatives, high extremes.  Blob
// sizes straddle the leader, the shared-block limit and the 4 KiB unit.
QList<QVariantMap> sampleRows(int version)
{
    // Tables below level 4 are expected to declare code page 437 and later ones 1250. Each string
    // uses characters that its code page holds.
    const QString text =
        level(version) < 4 ? QStringLiteral("Grüße") : QStringLiteral("Žluťoučký kůň");
    QList<QVariantMap> rows;
    // Every field but ID is left null, so this row checks that blanks come back as invalid
    // QVariants and as JSON null.
    rows.append({{"ID", 1}});
    // ID -5 is the smallest key, so in keyed tables this row reads back first. Fields absent from
    // a version's list are dropped by recordOf, which lets one row set serve every version.
    rows.append({{"ID", -5},
                 {"NAME", text},
                 {"AMOUNT", -1234.5678},
                 {"PRICE", QVariant::fromValue(Currency::fromRaw(-123456))},
                 {"BORN", QDate(1600, 2, 29)},
                 {"NOTE", QStringLiteral("0123456789")},
                 {"DATA", pattern(3000, 1)},
                 {"FMT", QString(100, u'f')},
                 {"OLE", QByteArray("x")},
                 {"PIC", pattern(10000, 2)},
                 {"COUNT", -2147483647},
                 {"WHEN", QTime(0, 0)},
                 {"STAMP", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))},
                 {"FLAG", false},
                 {"DEC", -0.05},
                 {"RAW", QByteArray("\x00\x01\xff\x7f", 4)}});
    // ID 32767 is the SmallInt maximum and sorts last. OLE is absent here, so that field is null
    // in this row.
    rows.append({{"ID", 32767},
                 {"NAME", QString(20, u'z')},
                 {"AMOUNT", 1e300},
                 {"PRICE", QVariant::fromValue(Currency::fromRaw(1234567891234))},
                 {"BORN", QDate(9999, 12, 31)},
                 {"NOTE", QStringLiteral("01234567890")},
                 {"DATA", pattern(2047, 3)},
                 {"FMT", QString(2048, u'g')},
                 {"PIC", pattern(4087, 4)},
                 {"COUNT", 2147483647},
                 {"WHEN", QTime(23, 59, 59, 999)},
                 {"STAMP", QDateTime(QDate(1, 1, 2), QTime(0, 0, 0, 1))},
                 {"FLAG", true},
                 {"DEC", 12345.67},
                 {"RAW", QByteArray("abcd")}});
    return rows;
}

// Builds one slot per field, in field order. A name missing from values yields an invalid
// QVariant, which is written as a blank. Keys in values that are not field names are ignored.
Record recordOf(const FieldDefs &fields, const QVariantMap &values)
{
    Record r(int(fields.size()));
    for (int i = 0; i < fields.size(); ++i)
        r[i] = values.value(fields[i].name);
    return r;
}

// The independent reader's form of a value.
QJsonValue jsonOf(const QVariant &v, FieldType type)
{
    // A blank value is expected as JSON null whatever its type.
    if (!v.isValid())
        return QJsonValue::Null;
    switch (type) {
    case FieldType::Date:
        // For example, QDate(1600, 2, 29) becomes "1600-02-29".
        return v.toDate().toString(Qt::ISODate);
    case FieldType::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case FieldType::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case FieldType::Currency:
        return v.value<Currency>().toDouble();
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::Float:
        return v.toDouble();
    case FieldType::BCD:
        // BCD is compared as text with two decimals: -0.05 gives "-0.05" and 12345.67 gives
        // "12345.67".
        return QString::number(v.toDouble(), 'f', 2);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return v.toInt();
    default:
        // Types isBinaryType accepts are compared as lowercase hex; for example, the bytes 00 01
        // ff 7f give "0001ff7f".
        if (isBinaryType(type))
            return QString::fromLatin1(v.toByteArray().toHex());
        return v.toString();
    }
}

// Renders each row as one string, fields joined by '|'. A valid value is its toString followed by
// its toByteArray hex, and a null is "<null>". Comparing these lists before and after an operation
// therefore checks both text and bytes.
QStringList readAll(TableSource &t)
{
    QStringList rows;
    for (qint64 i = 0; i < t.rowCount(); ++i) {
        const Record r = pxtest::readAt(t, i);
        QStringList cells;
        for (int f = 0; f < r.size(); ++f)
            cells.append(r.at(f).isValid() ? r.at(f).toString() + r.at(f).toByteArray().toHex()
                                           : QStringLiteral("<null>"));
        rows.append(cells.join(u'|'));
    }
    return rows;
}

} // namespace

// QtTest runs these private slots in declaration order. Each slot ending in _data supplies the
// rows for the slot of the same name.
class TestParadoxTable : public QObject
{
    Q_OBJECT

private slots:
    void roundTripEveryType_data();
    void roundTripEveryType();
    void keyedInsertsInRandomOrder();
    void packShrinksAndKeepsEverything();
    void writeRules_data();
    void writeRules();
    void keyChangeOntoAnotherKeyIsRefused();
    void requiredFieldsPersist();
    void foreignSortOrderReadsButRefusesKeys();
    void secondaryIndexServesOrderAndBlocksWrites();
    void locksConflict();
    void demoTables();
};

// Covers every version level, with key and without, and version 7 both ways.
void TestParadoxTable::roundTripEveryType_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("keyed");
    QTest::newRow("3.0 unkeyed") << 3 << false;
    QTest::newRow("3.5 keyed") << 35 << true;
    QTest::newRow("4 keyed") << 4 << true;
    QTest::newRow("5 unkeyed") << 5 << false;
    QTest::newRow("7 keyed") << 7 << true;
    QTest::newRow("7 unkeyed") << 7 << false;
}

// Creates a table of every field type for the version, inserts the three sample rows out of order,
// and then checks the result twice. The engine must return exact QVariants in the expected order,
// and the independent reader must return the same values in its JSON form.
void TestParadoxTable::roundTripEveryType()
{
    QFETCH(int, version);
    QFETCH(bool, keyed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ALLTYPES.DB"));
    const FieldDefs fields = fieldsFor(version);
    IndexDefs indexes;
    if (keyed)
        indexes.append(pxtest::primaryKey(QStringLiteral("ID")));
    ParadoxCreateOptions options;
    options.version = version;
    // The version chosen here decides which field types fieldsFor added and which code page is
    // checked below.
    createParadoxTable(path, fields, indexes, pxtest::context(dir), options);

    // Inserted out of key order; auto-increment values follow insertion.
    QList<QVariantMap> rows = sampleRows(version);
    // High row first, then the blank row, then the low row.
    const QList<int> insertOrder = {2, 0, 1};
    {
        // The inner block closes this table before the reopen below.
        auto table = pxtest::open(path, pxtest::context(dir));
        QCOMPARE(table->fieldDefs(), fields);
        int seq = 0;
        for (int i : insertOrder) {
            table->insertRow(recordOf(fields, rows[i]));
            // SEQ is never supplied, so its expected value is filled in after each insert. Row 2
            // gets 1, row 0 gets 2 and row 1 gets 3. Levels below 5 have no SEQ field.
            if (level(version) >= 5)
                rows[i]["SEQ"] = ++seq;
        }
    }
    // A keyed table reads back in ID order: -5 (row 1), 1 (row 0), 32767 (row 2). An unkeyed one
    // keeps insertion order.
    const QList<int> expectedOrder = keyed ? QList<int>{1, 0, 2} : insertOrder;

    auto table = pxtest::open(path, pxtest::context(dir));
    QCOMPARE(table->rowCount(), 3);
    for (int pos = 0; pos < 3; ++pos) {
        const Record r = pxtest::readAt(*table, pos);
        const QVariantMap &want = rows[expectedOrder[pos]];
        // Exact QVariant equality, so a null must come back invalid rather than as zero or an
        // empty string.
        for (int f = 0; f < fields.size(); ++f)
            QVERIFY2(r.at(f) == want.value(fields[f].name),
                     qPrintable(QStringLiteral("row %1 field %2: %3")
                                    .arg(pos)
                                    .arg(fields[f].name, r.at(f).toString())));
    }

    QString error;
    // An empty object means the reader failed, and error then holds its message.
    const QJsonObject read = pxtest::readIndependently(path, error);
    QVERIFY2(!read.isEmpty(), qPrintable(error));
    // The reader reports "ok" for a table with a primary index and "none" for one without.
    QCOMPARE(read["index"].toString(), keyed ? QStringLiteral("ok") : QStringLiteral("none"));
    QCOMPARE(read["codepage"].toInt(), level(version) < 4 ? 437 : 1250);
    const QJsonArray records = read["records"].toArray();
    QCOMPARE(records.size(), 3);
    for (int pos = 0; pos < 3; ++pos) {
        const QJsonArray got = records[pos].toArray();
        const QVariantMap &want = rows[expectedOrder[pos]];
        for (int f = 0; f < fields.size(); ++f) {
            // The stored row is converted with jsonOf so that both sides use the reader's
            // representation.
            const QJsonValue expected = jsonOf(want.value(fields[f].name), fields[f].type);
            QVERIFY2(
                got[f] == expected,
                qPrintable(
                    QStringLiteral("reader, row %1 field %2: %3 instead of %4")
                        .arg(pos)
                        .arg(fields[f].name,
                             QString::fromUtf8(QJsonDocument(QJsonArray{got[f]}).toJson()),
                             QString::fromUtf8(QJsonDocument(QJsonArray{expected}).toJson()))));
        }
    }
}

// Inserts 2000 compound keys in random order into 1 KiB blocks. It then deletes 1500 of them,
// moves one by a key change and adds 300 more under exclusive use. After each stage the row order
// must equal the order of a std::set of the same keys.
void TestParadoxTable::keyedInsertsInRandomOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keys.db"));
    const FieldDefs fields = {
        {"K", FieldType::Integer}, {"K2", FieldType::String, 8}, {"VAL", FieldType::String, 60}};
    ParadoxCreateOptions options;
    options.blockSizeKiB = 1; // 13 records a block: many splits and merges
    createParadoxTable(path, fields, {pxtest::primaryKey(QStringLiteral("K;K2"))},
                       pxtest::context(dir), options);

    // A fixed seed keeps the key sequence, and any failure, repeatable.
    QRandomGenerator random(42);
    std::set<std::pair<int, QString>> expected;
    std::vector<std::pair<int, QString>> keys;
    // K is drawn from [-500, 500) and K2 is a number from 0 to 99 stored as text. Drawn keys
    // already in the set are skipped, so keys ends up holding 2000 distinct keys in draw order.
    while (keys.size() < 2000) {
        const std::pair<int, QString> key{int(random.bounded(-500, 500)),
                                          QString::number(random.bounded(100))};
        if (expected.insert(key).second)
            keys.push_back(key);
    }
    // Walks the table alongside the set. VAL must be K2 followed by K; for example, key (-3, "42")
    // gives "42-3". The file is also passed to the independent reader.
    auto check = [&](TableSource &t) {
        QCOMPARE(t.rowCount(), qint64(expected.size()));
        auto it = expected.begin();
        for (qint64 i = 0; i < t.rowCount(); ++i, ++it) {
            const Record r = pxtest::readAt(t, i);
            QCOMPARE(r.at(0).toInt(), it->first);
            QCOMPARE(r.at(1).toString(), it->second);
            QCOMPARE(r.at(2).toString(), it->second + QString::number(it->first));
        }
        QString error;
        const QJsonObject read = pxtest::readIndependently(path, error);
        QVERIFY2(!read.isEmpty(), qPrintable(error));
        QCOMPARE(read["index"].toString(), QStringLiteral("ok"));
        QCOMPARE(read["records"].toArray().size(), qsizetype(expected.size()));
    };

    auto table = pxtest::open(path, pxtest::context(dir));
    for (const auto &[k, k2] : keys)
        table->insertRow(
            recordOf(fields, {{"K", k}, {"K2", k2}, {"VAL", k2 + QString::number(k)}}));
    check(*table);
    // A second insert of an existing compound key must be refused.
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError,
        table->insertRow(recordOf(fields, {{"K", keys[7].first}, {"K2", keys[7].second}})));

    // Deleting most records merges and frees blocks.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    for (size_t i = 0; i < 1500; ++i) {
        Record key(3);
        key[0] = keys[i].first;
        key[1] = keys[i].second;
        // With false the full key must be found; a missing key would give a negative position.
        const qint64 pos = table->findKey({keys[i].first, keys[i].second}, false);
        QVERIFY(pos >= 0);
        const Record r = pxtest::readAt(*table, pos);
        table->deleteRow(r.rowId, r);
        expected.erase(keys[i]);
    }
    check(*table);

    // A key change moves the record; ranges and searches follow the key.
    const auto moved = *expected.begin();
    const qint64 pos = table->findKey({moved.first, moved.second}, false);
    const Record old = pxtest::readAt(*table, pos);
    Record changed = old;
    changed[0] = 10000;
    changed[2] = moved.second + QStringLiteral("10000");
    // A key change returns a new RowId, and positionOf must locate the moved record through it.
    const RowId id = table->updateRow(old.rowId, old, changed);
    expected.erase(moved);
    expected.insert({10000, moved.second});
    QCOMPARE(table->positionOf(id), table->rowCount() - 1);
    check(*table);
    // With true, a key below every stored key gives position 0 and one above every key gives -1.
    QCOMPARE(table->findKey({-1000}, true), 0);
    QCOMPARE(table->findKey({20000}, true), -1);
    // Limits the view to K from 0 through 99 inclusive. rowCount must then count only those keys,
    // as the std::count_if below does.
    table->setRange({0}, {99});
    const qint64 inRange = std::count_if(expected.begin(), expected.end(), [](const auto &k) {
        return k.first >= 0 && k.first <= 99;
    });
    QCOMPARE(table->rowCount(), inRange);
    QVERIFY(pxtest::readAt(*table, 0).at(0).toInt() >= 0);
    // Cleared before reset so the range does not apply to anything later.
    table->cancelRange();

    // Exclusive use defers writes to the end; the files agree afterwards.
    table.reset();
    auto exclusive = pxtest::open(path, pxtest::context(dir, true));
    // Keys 2000 to 2299 with K2 "x" all sort after every remaining key.
    for (int k = 2000; k < 2300; ++k) {
        exclusive->insertRow(
            recordOf(fields, {{"K", k}, {"K2", "x"}, {"VAL", "x" + QString::number(k)}}));
        expected.insert({k, QStringLiteral("x")});
    }
    exclusive.reset();
    // A plain shared reopen must see every write the exclusive session made.
    auto reopened = pxtest::open(path, pxtest::context(dir));
    check(*reopened);
}

// Writes 400 rows with memo and blob data, then deletes all but IDs divisible by 5, leaving 80.
// Packing must shrink the .db file, cut the .mb file below half its size, and leave every
// surviving value byte for byte the same.
void TestParadoxTable::packShrinksAndKeepsEverything()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pack.db"));
    const FieldDefs fields = {
        {"ID", FieldType::Integer}, {"NOTE", FieldType::Memo, 4}, {"BIN", FieldType::Blob, 0}};
    createParadoxTable(path, fields, {pxtest::primaryKey(QStringLiteral("ID"))},
                       pxtest::context(dir));
    {
        auto table = pxtest::open(path, pxtest::context(dir));
        // Memo length is i * 3 and blob length i * 20; for example, row 5 has 15 characters and
        // 100 bytes.
        for (int i = 0; i < 400; ++i)
            table->insertRow(recordOf(fields, {{"ID", i},
                                               {"NOTE", QString(i * 3, QChar(u'a' + i % 26))},
                                               {"BIN", pattern(i * 20, i)}}));
        for (int i = 0; i < 400; ++i) {
            if (i % 5 == 0)
                continue;
            const Record r = pxtest::readAt(*table, table->findKey({i}, false));
            table->deleteRow(r.rowId, r);
        }
    }
    // Read through a separate open so that the snapshot reflects what is on disk.
    QStringList before;
    {
        auto table = pxtest::open(path, pxtest::context(dir));
        before = readAll(*table);
    }
    QCOMPARE(before.size(), 80);
    // Both sizes are taken before pack, after the deletes.
    const qint64 dbSize = QFileInfo(path).size();
    const qint64 mbSize = QFileInfo(dir.filePath(QStringLiteral("pack.mb"))).size();
    makeParadoxFormat()->pack(path, pxtest::context(dir));
    QVERIFY(QFileInfo(path).size() < dbSize);
    // Only a fifth of the rows survive, so their memo and blob data must take less than half the
    // old file.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("pack.mb"))).size() < mbSize / 2);
    auto table = pxtest::open(path, pxtest::context(dir));
    QCOMPARE(readAll(*table), before);
    QString error;
    const QJsonObject read = pxtest::readIndependently(path, error);
    QVERIFY2(!read.isEmpty(), qPrintable(error));
    QCOMPARE(read["index"].toString(), QStringLiteral("ok"));
    QCOMPARE(read["records"].toArray().size(), 80);
}

// Each row gives a field, a value for the second insert, and a substring the error must contain.
// An empty message means the insert must succeed.
void TestParadoxTable::writeRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    // NAME is declared with size 10, so 11 characters must be refused and 10 accepted.
    QTest::newRow("text too long") << "NAME" << QVariant(QString(11, u'x')) << "Value too long";
    // RAW holds 2 bytes, so 3 must be refused.
    QTest::newRow("bytes too long") << "RAW" << QVariant(QByteArray(3, 'b')) << "Value too long";
    QTest::newRow("short's blank value") << "SMALL" << QVariant(-32768) << "cannot be stored";
    // ID 1 is already present; the message must name the index and the table file as created.
    QTest::newRow("duplicate key")
        << "ID" << QVariant(1) << "Key violation in index primary of table rules.db.";
    QTest::newRow("fits") << "NAME" << QVariant(QString(10, u'x')) << "";
}

// Starts from a keyed table holding ID 1. It then inserts ID 2 with one field overridden, and
// checks that the write either succeeds and reads back, or fails with the expected message and
// leaves the row count at 1.
void TestParadoxTable::writeRules()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rules.db"));
    const FieldDefs fields = {{"ID", FieldType::Integer},
                              {"NAME", FieldType::String, 10},
                              {"RAW", FieldType::Bytes, 2},
                              {"SMALL", FieldType::SmallInt}};
    createParadoxTable(path, fields, {pxtest::primaryKey(QStringLiteral("ID"))},
                       pxtest::context(dir));
    auto table = pxtest::open(path, pxtest::context(dir));
    table->insertRow(recordOf(fields, {{"ID", 1}}));
    QVariantMap values = {{"ID", 2}};
    // For the duplicate key row this replaces ID 2 with 1.
    values[field] = value;
    try {
        table->insertRow(recordOf(fields, values));
        QVERIFY2(message.isEmpty(), "the write was accepted");
        QCOMPARE(table->rowCount(), 2);
        // ID 2 sorts after ID 1, so the new row is at position 1.
        QCOMPARE(pxtest::readAt(*table, 1).at(indexOfFieldDef(fields, field)), value);
    } catch (const DatabaseError &e) {
        QVERIFY2(!message.isEmpty() && e.message().contains(message), qPrintable(e.message()));
        QCOMPARE(table->rowCount(), 1); // nothing half written
    }
}

// Changing record 2's key to 1 must throw with the exact key violation message. Record 2 must keep
// its NAME "two" at position 1.
void TestParadoxTable::keyChangeOntoAnotherKeyIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Keys.DB"));
    const FieldDefs fields = {{"ID", FieldType::Integer}, {"NAME", FieldType::String, 10}};
    createParadoxTable(path, fields, {pxtest::primaryKey(QStringLiteral("ID"))},
                       pxtest::context(dir));
    auto table = pxtest::open(path, pxtest::context(dir));
    table->insertRow(recordOf(fields, {{"ID", 1}, {"NAME", "one"}}));
    table->insertRow(recordOf(fields, {{"ID", 2}, {"NAME", "two"}}));
    const Record second = pxtest::readAt(*table, 1);
    Record changed = second;
    changed[0] = 1;
    try {
        table->updateRow(second.rowId, second, changed);
        QFAIL("a key was changed onto another record's key");
    } catch (const DatabaseError &e) {
        // The file name appears with the case used at creation.
        QCOMPARE(e.message(), QStringLiteral("Key violation in index primary of table Keys.DB."));
    }
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(pxtest::readAt(*table, 1).at(1).toString(), QStringLiteral("two"));
}

// The fourth element of each FieldDef marks the field required. That flag must survive a round
// trip through the file, and a blank required field must refuse the insert.
void TestParadoxTable::requiredFieldsPersist()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("req.db"));
    const FieldDefs fields = {{"ID", FieldType::Integer},
                              {"NAME", FieldType::String, 10, true},
                              {"NOTE", FieldType::Memo, 1, true}};
    createParadoxTable(path, fields, {}, pxtest::context(dir));
    // Definitions are read from the file without opening the table, and must compare equal
    // including the required flags.
    QCOMPARE(makeParadoxFormat()->fieldDefs(path, DirectoryContext()), fields);
    auto table = pxtest::open(path, pxtest::context(dir));
    try {
        table->insertRow(recordOf(fields, {{"ID", 1}, {"NAME", "x"}}));
        QFAIL("a required field was left blank");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("Field value required: NOTE."));
    }
    table->insertRow(recordOf(fields, {{"ID", 1}, {"NAME", "x"}, {"NOTE", "y"}}));
    QCOMPARE(table->rowCount(), 1);
}

// Creates a keyed table, then rewrites the sort order name in its header from "ascii" to "intl".
// Reading and non-key updates must still work, but any write that places a key must be refused,
// with a message naming intl.
void TestParadoxTable::foreignSortOrderReadsButRefusesKeys()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("intl.db"));
    const FieldDefs fields = {{"CODE", FieldType::String, 5}, {"QTY", FieldType::Integer}};
    createParadoxTable(path, fields, {pxtest::primaryKey(QStringLiteral("CODE"))},
                       pxtest::context(dir));
    {
        auto table = pxtest::open(path, pxtest::context(dir));
        for (const char *code : {"b", "A", "c"})
            table->insertRow(recordOf(fields, {{"CODE", code}, {"QTY", 1}}));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Only the first 0x800 bytes are searched and rewritten.
    QByteArray head = file.read(0x800);
    const int at = head.indexOf(QByteArray("ascii\0", 6));
    QVERIFY(at > 0);
    // The replacement has the same 6 bytes, so nothing after it shifts.
    head.replace(at, 6, QByteArray("intl\0\0", 6));
    file.seek(0);
    file.write(head);
    file.close();

    auto table = pxtest::open(path, pxtest::context(dir));
    QCOMPARE(table->rowCount(), 3);
    // "B" finds the record stored as "b" under the foreign order.
    const qint64 b = table->findKey({QStringLiteral("B")}, false);
    QVERIFY(b >= 0);
    Record row = pxtest::readAt(*table, b);
    QCOMPARE(row.at(0).toString(), QStringLiteral("b"));
    Record changed = row;
    changed[1] = 7;
    // Only QTY changes, so the update is allowed and the record keeps its RowId.
    table->updateRow(row.rowId, row, changed);
    QCOMPARE(pxtest::readAt(*table, table->positionOf(row.rowId)).at(1).toInt(), 7);
    try {
        table->insertRow(recordOf(fields, {{"CODE", "B"}}));
        QFAIL("a key was written in an order this program cannot reproduce");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("intl")), qPrintable(e.message()));
    }
    // Changing the key field itself is refused like a new key.
    changed[0] = QStringLiteral("z");
    QVERIFY_THROWS_EXCEPTION(DatabaseError, table->updateRow(row.rowId, row, changed));
    QCOMPARE(table->rowCount(), 3);
}

// Adds a secondary index file by hand and checks four things: the table becomes read-only, the
// index is listed with its name and case-insensitivity, reads follow its order, and maintenance
// reports what it could not rebuild.
void TestParadoxTable::secondaryIndexServesOrderAndBlocksWrites()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("people.db"));
    const FieldDefs fields = {{"ID", FieldType::Integer}, {"NAME", FieldType::String, 10}};
    createParadoxTable(path, fields, {pxtest::primaryKey(QStringLiteral("ID"))},
                       pxtest::context(dir));
    {
        auto table = pxtest::open(path, pxtest::context(dir));
        // Names are inserted in ID order, which differs from name order.
        const QStringList names = {"delta", "Alpha", "charlie", "Bravo"};
        for (int i = 0; i < names.size(); ++i)
            table->insertRow(recordOf(fields, {{"ID", i + 1}, {"NAME", names[i]}}));
    }
    // A case-insensitive single-field index as another program leaves it:
    // an .XG0 table of (index field, key, hint) naming the table's field.
    {
        const QString made = dir.filePath(QStringLiteral("made.db"));
        const QString xPath = dir.filePath(QStringLiteral("people.XG0"));
        const FieldDefs xFields = {{"NAME", FieldType::String, 10},
                                   {"ID", FieldType::Integer},
                                   {"Hint", FieldType::SmallInt}};
        createParadoxTable(made, xFields, {pxtest::primaryKey(QStringLiteral("NAME;ID"))},
                           pxtest::context(dir));
        // Only the .db file becomes the index; the primary index file made for it is deleted.
        QVERIFY(QFile::rename(made, xPath));
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("made.px"))));
        QFile x(xPath);
        QVERIFY(x.open(QIODevice::ReadWrite));
        QByteArray head = x.read(0x800);
        head[4] = 8; // incrementing secondary index data file
        // The patch offsets are taken from the end of the 13-byte name list.
        const int names = head.indexOf(QByteArray("NAME\0ID\0Hint\0", 13));
        QVERIFY(names > 0);
        const int numbers = names + 13;
        head[numbers] = 2; // the table's field 2
        head[numbers + 2] = 1;
        head[numbers + 4] = 0;
        // Those 7 bytes become the index name that indexDefs reports as "ByName".
        head.replace(numbers + 6 + 6, 7, QByteArray("ByName\0", 7));
        x.seek(0);
        x.write(head);
    }
    auto table = pxtest::open(path, pxtest::context(dir));
    // The cast reaches readOnlyReason, which TableSource does not offer.
    auto *paradox = dynamic_cast<ParadoxSource *>(table.get());
    QVERIFY(paradox);
    QVERIFY(!table->canModify());
    QVERIFY(paradox->readOnlyReason().contains(QStringLiteral("secondary")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, table->insertRow(recordOf(fields, {{"ID", 9}})));
    const IndexDefs defs = table->indexDefs();
    QCOMPARE(defs.size(), 2);
    QCOMPARE(defs[1].name, QStringLiteral("ByName"));
    QCOMPARE(defs[1].fields, QStringLiteral("NAME"));
    QVERIFY(defs[1].caseInsensitive);
    // The name is given in different case from "ByName" and still selects the index.
    table->setIndexName(QStringLiteral("byname"));
    QStringList order;
    for (qint64 i = 0; i < table->rowCount(); ++i)
        order.append(pxtest::readAt(*table, i).at(1).toString());
    QCOMPARE(order, (QStringList{"Alpha", "Bravo", "charlie", "delta"}));
    // An uppercase search finds "charlie" at position 2 in this order.
    QCOMPARE(table->findKey({QStringLiteral("CHARLIE")}, false), 2);
    QCOMPARE(table->positionOf(pxtest::readAt(*table, 3).rowId), 3);
    // Bravo and charlie fall between "b" and "d"; delta sorts after "d".
    table->setRange({QStringLiteral("b")}, {QStringLiteral("d")});
    QCOMPARE(table->rowCount(), 2);
    // Closed before maintenance, since pack fails while an open holds the table.
    table.reset();
    // Maintenance would move records under the index: packing is refused,
    // regenerating rebuilds the rest and says what it left.
    auto format = makeParadoxFormat();
    try {
        format->pack(path, pxtest::context(dir));
        QFAIL("a table whose index cannot be rebuilt was packed");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("people.XG0")), qPrintable(e.message()));
    }
    // Removing the primary index makes regenerateIndexes rebuild it. The exception that follows
    // reports only the index it left, and the reader then finds the primary index ok.
    QFile::remove(dir.filePath(QStringLiteral("people.px")));
    try {
        format->regenerateIndexes(path, pxtest::context(dir));
        QFAIL("an index left as it was went unreported");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("other indexes were rebuilt")),
                 qPrintable(e.message()));
    }
    QString error;
    const QJsonObject read = pxtest::readIndependently(path, error);
    QVERIFY2(!read.isEmpty(), qPrintable(error));
    QCOMPARE(read["index"].toString(), QStringLiteral("ok"));
}

// Two shared opens may coexist. While they do, an exclusive open and a pack must fail. Once both
// close, an exclusive open succeeds and then blocks a shared one.
void TestParadoxTable::locksConflict()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.db"));
    createParadoxTable(path, {{"ID", FieldType::Integer}}, {}, pxtest::context(dir));
    auto shared = pxtest::open(path, pxtest::context(dir));
    auto second = pxtest::open(path, pxtest::context(dir));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, pxtest::open(path, pxtest::context(dir, true)));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, makeParadoxFormat()->pack(path, pxtest::context(dir)));
    // Two shared opens see each other's writes.
    Record r(1);
    r[0] = 5;
    shared->insertRow(r);
    // Without refresh the second open is not required to see the new row.
    second->refresh();
    QCOMPARE(second->rowCount(), 1);
    shared.reset();
    second.reset();
    auto exclusive = pxtest::open(path, pxtest::context(dir, true));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, pxtest::open(path, pxtest::context(dir)));
}

// Every demo table must pass the independent reader with a valid index and at least one record.
// Then EMPLOYEE's first row's field 5 must decode as a 48 by 64 image, and ITEMS order 5004 must
// have 4 rows.
void TestParadoxTable::demoTables()
{
    QTemporaryDir dir;
    writeParadoxDemoTables(dir.path());
    QString error;
    for (const char *name : {"VENDORS.DB", "EMPLOYEE.DB", "ITEMS.DB"}) {
        const QJsonObject read =
            pxtest::readIndependently(dir.filePath(QLatin1String(name)), error);
        QVERIFY2(!read.isEmpty(), qPrintable(error));
        QCOMPARE(read["index"].toString(), QStringLiteral("ok"));
        QVERIFY(!read["records"].toArray().isEmpty());
    }
    auto employees =
        pxtest::open(dir.filePath(QStringLiteral("EMPLOYEE.DB")), pxtest::context(dir));
    QCOMPARE(employees->fieldDefs().last().type, FieldType::Graphic);
    const QImage photo = QImage::fromData(pxtest::readAt(*employees, 0).at(5).toByteArray());
    QCOMPARE(photo.size(), QSize(48, 64));
    auto items = pxtest::open(dir.filePath(QStringLiteral("ITEMS.DB")), pxtest::context(dir));
    QCOMPARE(items->indexFieldNames(), (QStringList{"OrderNo", "ItemNo"}));
    // The range applies to OrderNo, the first key field, so it selects every item of that order.
    items->setRange({5004}, {5004});
    QCOMPARE(items->rowCount(), 4);
}

// Generates main, running every slot under a QCoreApplication.
QTEST_GUILESS_MAIN(TestParadoxTable)
#include "tst_paradoxtable.moc"
