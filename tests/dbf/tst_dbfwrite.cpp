// Writing dBASE and FoxPro tables: every writable type round trips and reads
// the same in python3-dbfread; numbers are right-aligned and never cut;
// memo blocks are reused or appended; header counts survive a crash between
// writes; delete, empty and pack; locks between opens.
#include "dbf/dbftestutil.h"

#include "common/errors.h"
#include "engine/contract/testsupport.h"
#include "engine/currency.h"
#include "engine/rowwriter.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using namespace dbftest;

namespace {

// Turns a JSON null from the dbfread helper into an invalid QVariant, so a field dbfread leaves
// empty compares like a null read by the engine; any other JSON value goes through
// QJsonValue::toVariant.
QVariant fromJson(const QJsonValue &v)
{
    return v.isNull() ? QVariant() : v.toVariant();
}

// Header bytes 1-7: the date of last update and the record count.
struct HeaderState
{
    // Byte 1 holds the year as an offset from 1900, byte 2 the month and byte 3 the day; for
    // example a year byte of 123 gives 2023.
    QDate updated;
    // Little-endian 32-bit count at bytes 4 to 7. It includes records marked deleted until a pack.
    quint32 count;
};

// Reads the whole table file and decodes the date and record count straight from the raw header
// bytes, independent of the engine's own reader.
HeaderState headerState(const QString &path)
{
    const QByteArray b = readFile(path);
    return {QDate(1900 + uchar(b[1]), b[2], b[3]), qFromLittleEndian<quint32>(b.constData() + 4)};
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows that the slot
// of the same name fetches with QFETCH.
class TestDbfWrite : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void numbersAreRightAlignedAndNeverCut_data();
    void numbersAreRightAlignedAndNeverCut();
    void unsupportedTypesAreRefused_data();
    void unsupportedTypesAreRefused();
    void memoBlocksAreReusedOrAppended_data();
    void memoBlocksAreReusedOrAppended();
    void headerCountAndDateFollowEveryWrite();
    void crashBetweenRecordAndHeaderLeavesAReadableTable();
    void deletedRecordsAreHiddenAndPackRemovesThem();
    void emptyTableNeedsExclusiveUse();
    void autoIncrementCountsOnAcrossOpens_data();
    void autoIncrementCountsOnAcrossOpens();
    void twoOpensSeeEachOthersAppends();
    void openModesAndLocks();
    void insertWritesItsOwnValuesAfterAnyCheck_data();
    void insertWritesItsOwnValuesAfterAnyCheck();
    void tableOfDeletedRecordsBrowsesEmpty_data();
    void tableOfDeletedRecordsBrowsesEmpty();
};

// Columns: the driver, the field under test, the value written, the value the engine reads back,
// and what the dbfread helper reports; an invalid dbfread value means the external check is
// skipped.
void TestDbfWrite::roundTrip_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<FieldDef>("def");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QVariant>("dbfread"); // as python3-dbfread gives it

    using FT = FieldType;
    const QString db = u"STANDARD"_qs;
    const QString fox = u"FOXPRO"_qs;
    // Milliseconds are set so the date-time rows check that sub-second precision survives the
    // round trip.
    const QDateTime stamp(QDate(2023, 12, 31), QTime(23, 59, 58, 125));
    QTest::newRow("string") << db << FieldDef("S", FT::String, 12) << QVariant(u"Žluťoučký"_qs)
                            << QVariant(u"Žluťoučký"_qs) << QVariant(u"Žluťoučký"_qs);
    QTest::newRow("string keeps leading blanks")
        << db << FieldDef("S", FT::String, 6) << QVariant(u"  ab"_qs) << QVariant(u"  ab"_qs)
        << QVariant(u"  ab"_qs);
    QTest::newRow("smallint") << db << FieldDef("N", FT::SmallInt) << QVariant(-32768)
                              << QVariant(-32768) << QVariant(-32768);
    // The engine's expected value is given as a double. The meta type check in roundTrip compares
    // against the type the reopened table reports, not the type the field was created with.
    QTest::newRow("integer") << db << FieldDef("N", FT::Integer) << QVariant(2147483647)
                             << QVariant(2147483647.0) << QVariant(2147483647);
    QTest::newRow("word") << db << FieldDef("N", FT::Word) << QVariant(65535) << QVariant(65535)
                          << QVariant(65535);
    // Width 12 with 3 decimals: -1234.5678 is rounded on writing to -1234.568, which is what both
    // readers see.
    QTest::newRow("float") << db << FieldDef("F", FT::Float, 12, false, 3) << QVariant(-1234.5678)
                           << QVariant(-1234.568) << QVariant(-1234.568);
    QTest::newRow("float default width")
        << db << FieldDef("F", FT::Float) << QVariant(0.25) << QVariant(0.25) << QVariant(0.25);
    // The raw currency value is scaled by 10000: 123456789 becomes 12345.6789. The dBASE driver
    // reads it back as a plain double, while the Visual FoxPro row below keeps a Currency.
    QTest::newRow("currency") << db << FieldDef("C", FT::Currency)
                              << QVariant::fromValue(Currency::fromRaw(123456789))
                              << QVariant(12345.6789) << QVariant(12345.6789);
    QTest::newRow("boolean true") << db << FieldDef("B", FT::Boolean) << QVariant(true)
                                  << QVariant(true) << QVariant(true);
    QTest::newRow("boolean false") << db << FieldDef("B", FT::Boolean) << QVariant(false)
                                   << QVariant(false) << QVariant(false);
    // A date before 1900 checks that the stored date is not tied to the header's 1900-based year.
    // dbfread reports dates as ISO text.
    QTest::newRow("date") << db << FieldDef("D", FT::Date) << QVariant(QDate(1899, 12, 30))
                          << QVariant(QDate(1899, 12, 30)) << QVariant(u"1899-12-30"_qs);
    QTest::newRow("memo") << db << FieldDef("M", FT::Memo) << QVariant(u"řádek 1\r\nřádek 2"_qs)
                          << QVariant(u"řádek 1\r\nřádek 2"_qs)
                          << QVariant(u"řádek 1\r\nřádek 2"_qs);
    QTest::newRow("long memo") << db << FieldDef("M", FT::Memo) << QVariant(QString(5000, u'y'))
                               << QVariant(QString(5000, u'y')) << QVariant(QString(5000, u'y'));
    // The bytes include a zero and 0x1a, the end-of-file mark, so a blob must be stored byte for
    // byte. The dbfread helper reports binary values as hex text.
    QTest::newRow("blob") << db << FieldDef("B", FT::Blob)
                          << QVariant(QByteArray("\x00\x1a\xff", 3))
                          << QVariant(QByteArray("\x00\x1a\xff", 3)) << QVariant(u"hex:001aff"_qs);
    // python3-dbfread reads no dBASE 7 headers: no independent check there.
    QTest::newRow("autoinc, dBASE 7")
        << db << FieldDef("A", FT::AutoInc) << QVariant(99) << QVariant(1) << QVariant();
    // A field name longer than ten characters is only possible in the dBASE 7 layout that the
    // STANDARD driver writes here.
    QTest::newRow("long name, dBASE 7") << db << FieldDef("QUITE_A_LONG_NAME", FT::String, 3)
                                        << QVariant(u"abc"_qs) << QVariant(u"abc"_qs) << QVariant();
    QTest::newRow("date-time, dBASE 7")
        << db << FieldDef("T", FT::DateTime) << QVariant(stamp) << QVariant(stamp) << QVariant();
    QTest::newRow("FoxPro string") << fox << FieldDef("S", FT::String, 4) << QVariant(u"čaj"_qs)
                                   << QVariant(u"čaj"_qs) << QVariant(u"čaj"_qs);
    QTest::newRow("FoxPro memo") << fox << FieldDef("M", FT::Memo) << QVariant(u"fox\ttext"_qs)
                                 << QVariant(u"fox\ttext"_qs) << QVariant(u"fox\ttext"_qs);
    QTest::newRow("Visual FoxPro currency")
        << fox << FieldDef("Y", FT::Currency) << QVariant::fromValue(Currency::fromRaw(-50001))
        << QVariant::fromValue(Currency::fromRaw(-50001)) << QVariant(-5.0001);
    QTest::newRow("Visual FoxPro date-time")
        << fox << FieldDef("T", FT::DateTime) << QVariant(stamp) << QVariant(stamp)
        << QVariant(u"2023-12-31T23:59:58.125000"_qs);
    // Writing null to a Visual FoxPro autoinc field still yields 1, both in the engine and in
    // dbfread.
    QTest::newRow("Visual FoxPro autoinc")
        << fox << FieldDef("I", FT::AutoInc) << QVariant() << QVariant(1) << QVariant(1);
}

// Writes one row with the value and one with null, then reopens the table read-only and checks the
// read value, its meta type and the null. Finally it checks the same file through dbfread.
void TestDbfWrite::roundTrip()
{
    QFETCH(QString, driver);
    QFETCH(FieldDef, def);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    QFETCH(QVariant, dbfread);

    QTemporaryDir dir;
    auto db = connectDirectory(dir.path(), driver);
    // A text field beside the one under test, so that a record is never all
    // blank.
    db->createTable(u"rt"_qs, {FieldDef("ID", FieldType::String, 2), def}, {});
    {
        // The table lives only in this block, so it is closed before the file is reopened and
        // read.
        auto table = openTable(*db, u"rt"_qs);
        table->insertRow(record({u"r1"_qs, value}));
        // The null row checks that an empty field reads back as an invalid QVariant rather than as
        // blanks or zero.
        table->insertRow(record({u"r2"_qs, QVariant()}));
    }
    // The third argument opens the table read-only; openModesAndLocks shows such a table refuses
    // writes.
    auto table = openTable(*db, u"rt"_qs, true);
    const QList<QVariantList> rows = readAll(*table);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][1], expected);
    // BCD fields hold whole numbers as 64-bit integers (toFieldValue).
    const FieldType readType = table->fieldDefs()[1].type;
    QVERIFY(rows[0][1].metaType() == valueMetaType(readType) ||
            (readType == FieldType::BCD && rows[0][1].metaType().id() == QMetaType::LongLong));
    // An autoinc field gets a number even when null is written, so only the other types must read
    // back null in the second row.
    if (def.type != FieldType::AutoInc)
        QVERIFY2(!rows[1][1].isValid(), qPrintable(rows[1][1].toString()));

    if (!dbfread.isValid())
        return;
    const QJsonArray py = dbfreadRecords(dir.filePath(u"rt.dbf"_qs));
    QCOMPARE(py.size(), 2);
    // dbfread records are keyed by upper-case field name, whatever case the FieldDef used.
    const QString name = def.name.toUpper();
    const QVariant got = fromJson(py[0].toObject().value(name));
    // Numbers are compared as doubles because dbfread gives JSON numbers. Everything else is
    // compared as text, such as a date as "1899-12-30" or a blob as hex.
    if (dbfread.typeId() == QMetaType::Double)
        QCOMPARE(got.toDouble(), dbfread.toDouble());
    else
        QCOMPARE(got.toString(), dbfread.toString());
}

// Each row gives the exact bytes expected at the start of the first record's field. An empty array
// means the insert must throw and leave the file untouched.
void TestDbfWrite::numbersAreRightAlignedAndNeverCut_data()
{
    QTest::addColumn<FieldDef>("def");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("stored"); // empty: refused
    using FT = FieldType;
    // Width 6 with 2 decimals: 3.14159 rounds to "3.14" and is padded with two blanks on the left
    // to fill six bytes.
    QTest::newRow("rounded to the decimals")
        << FieldDef("N", FT::Float, 6, false, 2) << QVariant(3.14159) << QByteArray("  3.14");
    QTest::newRow("fills the width")
        << FieldDef("N", FT::Float, 6, false, 2) << QVariant(-99.99) << QByteArray("-99.99");
    // 1000.0 with two decimals needs "1000.00", seven characters for a width of six, so it is
    // refused rather than cut.
    QTest::newRow("one digit too many")
        << FieldDef("N", FT::Float, 6, false, 2) << QVariant(1000.0) << QByteArray();
    // -0.001 rounds to zero and is written without a minus sign.
    QTest::newRow("negative zero")
        << FieldDef("N", FT::Float, 6, false, 2) << QVariant(-0.001) << QByteArray("  0.00");
    // An Integer field with no width given is right-aligned across its default width, with the
    // sign next to the digits.
    QTest::newRow("integer") << FieldDef("N", FT::Integer) << QVariant(-7)
                             << QByteArray("         -7");
    // Text longer than its field is refused as well, never truncated.
    QTest::newRow("text too long")
        << FieldDef("S", FT::String, 3) << QVariant(u"abcd"_qs) << QByteArray();
    QTest::newRow("text of the width")
        << FieldDef("S", FT::String, 3) << QVariant(u"abc"_qs) << QByteArray("abc");
}

// Keeps a copy of the file before the insert so a refused value can be shown to have changed no
// byte. The error must also name the field.
void TestDbfWrite::numbersAreRightAlignedAndNeverCut()
{
    QFETCH(FieldDef, def);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, stored);
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    db->createTable(u"n"_qs, {def}, {});
    auto table = openTable(*db, u"n"_qs);
    const QString path = dir.filePath(u"n.dbf"_qs);
    const QByteArray before = readFile(path);
    try {
        table->insertRow(record({value}));
        // Reaching this line with an empty expectation means a value wider than its field was
        // accepted.
        QVERIFY2(!stored.isEmpty(), "a value wider than its field was written");
    } catch (const DatabaseError &e) {
        QVERIFY2(stored.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(def.name), qPrintable(e.message()));
        QCOMPARE(readFile(path), before);
        return;
    }
    const QByteArray after = readFile(path);
    // The header length is a little-endian 16-bit value at bytes 8 and 9; the first record starts
    // there. The +1 skips that record's deletion flag byte.
    const int headerLength = qFromLittleEndian<quint16>(after.constData() + 8);
    QCOMPARE(after.mid(headerLength + 1, stored.size()), stored);
}

// Columns: the driver, a field the driver must refuse, and text the error message has to contain.
void TestDbfWrite::unsupportedTypesAreRefused_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<FieldDef>("def");
    QTest::addColumn<QString>("message");
    using FT = FieldType;
    QTest::newRow("time") << u"STANDARD"_qs << FieldDef("T", FT::Time) << u"field T of type"_qs;
    QTest::newRow("cursor") << u"FOXPRO"_qs << FieldDef("C", FT::Cursor) << u"field C of type"_qs;
    QTest::newRow("string without width")
        << u"STANDARD"_qs << FieldDef("S", FT::String, 0) << u"width"_qs;
    QTest::newRow("string too wide")
        << u"STANDARD"_qs << FieldDef("S", FT::String, 255) << u"width"_qs;
    // Numeric fields are refused above 20 wide, and the message states the width asked for.
    QTest::newRow("number too wide")
        << u"STANDARD"_qs << FieldDef("N", FT::Float, 21, false, 2) << u"21 wide"_qs;
    QTest::newRow("name with a blank")
        << u"STANDARD"_qs << FieldDef("MY NAME", FT::String, 3) << u"not a valid field name"_qs;
    // FoxPro tables keep field names to ten characters; the STANDARD driver accepted a longer name
    // in roundTrip.
    QTest::newRow("FoxPro long name")
        << u"FOXPRO"_qs << FieldDef("ELEVENCHARS", FT::String, 3) << u"longer than 10"_qs;
}

// A valid OK field goes beside the bad one, so the refusal comes from the bad field alone. No file
// may be left in the directory after the refusal.
void TestDbfWrite::unsupportedTypesAreRefused()
{
    QFETCH(QString, driver);
    QFETCH(FieldDef, def);
    QFETCH(QString, message);
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path(), driver);
    try {
        db->createTable(u"bad"_qs, {FieldDef("OK", FieldType::String, 2), def}, {});
        QFAIL("created");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestDbfWrite::memoBlocksAreReusedOrAppended_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("memoFile");
    QTest::newRow("dBASE IV .dbt") << u"STANDARD"_qs << u"m.dbt"_qs;
    QTest::newRow("FoxPro .fpt") << u"FOXPRO"_qs << u"m.fpt"_qs;
}

// Tracks the memo file's size across updates: it must not grow when a value fits its old blocks,
// and must grow when one does not.
void TestDbfWrite::memoBlocksAreReusedOrAppended()
{
    QFETCH(QString, driver);
    QFETCH(QString, memoFile);
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path(), driver);
    db->createTable(u"m"_qs, {FieldDef("K", FieldType::String, 1), FieldDef("M", FieldType::Memo)},
                    {});
    auto table = openTable(*db, u"m"_qs);
    const QString memoPath = dir.filePath(memoFile);
    // The 300-character memo in row a is the one rewritten below; row b's short memo must survive
    // every change to it.
    const RowId a = table->insertRow(record({u"a"_qs, QString(300, u'a')}));
    table->insertRow(record({u"b"_qs, u"bee"_qs}));
    const qint64 sizeAfterInserts = QFileInfo(memoPath).size();

    // Equal and shorter values fit the blocks they had.
    table->updateRow(a, record({u"a"_qs, QString(300, u'a')}),
                     record({u"a"_qs, QString(300, u'z')}));
    table->updateRow(a, record({u"a"_qs, QString(300, u'z')}),
                     record({u"a"_qs, QString(200, u'z')}));
    // Neither the equal nor the shorter value made the memo file grow, so both reused the blocks
    // row a already had.
    QCOMPARE(QFileInfo(memoPath).size(), sizeAfterInserts);
    // A longer one goes to new blocks at the end; the other memo is intact.
    table->updateRow(a, record({u"a"_qs, QString(200, u'z')}),
                     record({u"a"_qs, QString(3000, u'L')}));
    // The 3000-character value could not fit and grew the file by at least its own length, so it
    // was appended rather than overwriting row b's memo.
    QVERIFY(QFileInfo(memoPath).size() >= sizeAfterInserts + 3000);
    // Null clears the reference.
    table->insertRow(record({u"c"_qs, u"to be cleared"_qs}));
    // Row ids count inserted records from 1, so RowId(3) is row c.
    table->updateRow(RowId(3), record({u"c"_qs, u"to be cleared"_qs}),
                     record({u"c"_qs, QVariant()}));

    const QList<QVariantList> rows = readAll(*table);
    QCOMPARE(column(rows, 1), (QVariantList{QString(3000, u'L'), u"bee"_qs, QVariant()}));
    const QJsonArray py = dbfreadRecords(dir.filePath(u"m.dbf"_qs));
    QCOMPARE(py.size(), 3);
    QCOMPARE(py[0].toObject().value(u"M"_qs).toString(), QString(3000, u'L'));
    QCOMPARE(py[1].toObject().value(u"M"_qs).toString(), u"bee"_qs);
    // The cleared memo reference reads as empty text in dbfread.
    QVERIFY(py[2].toObject().value(u"M"_qs).toString().isEmpty());
}

// Each write must renew the header's date and keep its count right. The date is set back before
// every write so each renewal can be seen.
void TestDbfWrite::headerCountAndDateFollowEveryWrite()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    db->createTable(u"h"_qs, {FieldDef("S", FieldType::String, 4)}, {});
    const QString path = dir.filePath(u"h.dbf"_qs);
    // An old date in the header, so that every write visibly renews it.
    QByteArray bytes = readFile(path);
    // Sets the year byte to 90, so the header date reads as 1990.
    bytes[1] = char(90);
    writeFile(path, bytes);
    auto table = openTable(*db, u"h"_qs);
    const QDate today = QDate::currentDate();

    table->insertRow(record({u"one"_qs}));
    QCOMPARE(headerState(path).count, 1u);
    QCOMPARE(headerState(path).updated, today);
    // Puts the old year back so the update below must renew the date on its own.
    writeFile(path, readFile(path).replace(1, 1, QByteArray(1, char(90))));
    table->updateRow(RowId(1), record({u"one"_qs}), record({u"uno"_qs}));
    QCOMPARE(headerState(path).updated, today);
    writeFile(path, readFile(path).replace(1, 1, QByteArray(1, char(90))));
    table->deleteRow(RowId(1), record({u"uno"_qs}));
    QCOMPARE(headerState(path).updated, today);
    QCOMPARE(headerState(path).count, 1u); // deleted records stay until a pack
    // The end-of-file mark follows the last record.
    const QByteArray after = readFile(path);
    // The last byte of the file after the last record is 0x1a.
    QCOMPARE(after.back(), '\x1a');
}

void TestDbfWrite::crashBetweenRecordAndHeaderLeavesAReadableTable()
{
    // The record is written before the header count; a process that dies in
    // between leaves one more record in the file than the header counts.
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    db->createTable(u"c"_qs, {FieldDef("S", FieldType::String, 4)}, {});
    const QString path = dir.filePath(u"c.dbf"_qs);
    {
        auto table = openTable(*db, u"c"_qs);
        table->insertRow(record({u"a"_qs}));
        table->insertRow(record({u"b"_qs}));
    }
    QByteArray bytes = readFile(path);
    // Overwrites the count at bytes 4 to 7 with 1, as if the process died after writing record b
    // but before its count.
    bytes.replace(4, 4, le32(1)); // the header never got the second count
    writeFile(path, bytes);

    auto table = openTable(*db, u"c"_qs);
    // Only the counted record is visible; the stray bytes of record b are ignored.
    QCOMPARE(column(readAll(*table), 0), (QVariantList{u"a"_qs}));
    // The next insert goes right after the counted records, over record b. That is why dbfread
    // also finds exactly two records, a and c.
    table->insertRow(record({u"c"_qs}));
    QCOMPARE(column(readAll(*table), 0), (QVariantList{u"a"_qs, u"c"_qs}));
    QCOMPARE(dbfreadRecords(path).size(), 2);
}

// Deleting hides records from counts, positions and reading while they stay in the file. Packing
// then removes them from both the table and its memo file.
void TestDbfWrite::deletedRecordsAreHiddenAndPackRemovesThem()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    db->createTable(u"p"_qs, {FieldDef("N", FieldType::Integer), FieldDef("M", FieldType::Memo)},
                    {});
    const QString path = dir.filePath(u"p.dbf"_qs);
    const QString memoPath = dir.filePath(u"p.dbt"_qs);
    {
        auto table = openTable(*db, u"p"_qs);
        // Each row gets a 700-character memo of letter 'a'+i, so rows 1, 4 and 6 hold 'b', 'e' and
        // 'g'.
        for (int i = 1; i <= 6; ++i)
            table->insertRow(record({i, QString(700, QChar(u'a' + i))}));
        // Delete is given an empty Record as the old row here.
        for (qint64 id : {2, 3, 5})
            table->deleteRow(RowId(id), Record());
        QCOMPARE(table->rowCount(), 3);
        // Integer values read back as doubles.
        QCOMPARE(column(readAll(*table), 0), (QVariantList{1.0, 4.0, 6.0}));
        // positionOf counts visible rows from zero: row 4 follows row 1, so it is at position 1,
        // and a deleted row gives -1.
        QCOMPARE(table->positionOf(RowId(4)), 1);
        QCOMPARE(table->positionOf(RowId(3)), -1);
        // With true, the helper returns only the deleted records. Without it, dbfread skips them
        // and also finds three.
        QCOMPARE(dbfreadRecords(path, true).size(), 3);
        QCOMPARE(dbfreadRecords(path).size(), 3);
    }
    const qint64 memoBefore = QFileInfo(memoPath).size();
    const qint64 tableBefore = QFileInfo(path).size();
    // Pack runs on a fresh connection, with no table of the old one open.
    db.reset();
    db = connectDirectory(dir.path());
    // The upper-case name reaches p.dbf, so the pack finds the table regardless of letter case.
    static_cast<DirectoryConnection *>(db.get())->packTable(u"P"_qs);

    QVERIFY(QFileInfo(path).size() < tableBefore);
    QVERIFY(QFileInfo(memoPath).size() < memoBefore);
    auto table = openTable(*db, u"p"_qs);
    const QList<QVariantList> rows = readAll(*table);
    QCOMPARE(column(rows, 0), (QVariantList{1.0, 4.0, 6.0}));
    QCOMPARE(column(rows, 1),
             (QVariantList{QString(700, u'b'), QString(700, u'e'), QString(700, u'g')}));
    // After the pack the header counts only the three kept records and none of them is marked
    // deleted.
    QCOMPARE(headerState(path).count, 3u);
    QCOMPARE(dbfreadRecords(path, true).size(), 0);
    const QJsonArray py = dbfreadRecords(path);
    QCOMPARE(py.size(), 3);
    QCOMPARE(py[2].toObject().value(u"M"_qs).toString(), QString(700, u'g'));
    // No temporary files are left behind.
    QCOMPARE(QDir(dir.path()).entryList({u"*.pack"_qs}, QDir::Files | QDir::Hidden).size(), 0);
}

// Emptying a table needs the only open on it. While a second open exists it must fail and leave
// the rows.
void TestDbfWrite::emptyTableNeedsExclusiveUse()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    db->createTable(u"e"_qs, {FieldDef("S", FieldType::String, 2), FieldDef("M", FieldType::Memo)},
                    {});
    auto table = openTable(*db, u"e"_qs);
    table->insertRow(record({u"x"_qs, u"memo"_qs}));
    {
        auto other = openTable(*db, u"e"_qs, true);
        // The read-only open of the same table makes emptying fail.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, table->emptyTable());
        // The failed attempt left the row in place.
        QCOMPARE(other->rowCount(), 1);
    }
    // With the other open closed, emptying succeeds on the table that is still open.
    table->emptyTable();
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(dbfreadRecords(dir.filePath(u"e.dbf"_qs)).size(), 0);
    // The memo file is cut back to 512 bytes, dropping every memo block.
    QCOMPARE(QFileInfo(dir.filePath(u"e.dbt"_qs)).size(), 512);
    // Still open for shared use afterwards, and still writable.
    table->insertRow(record({u"y"_qs, u"again"_qs}));
    auto other = openTable(*db, u"e"_qs, true);
    QCOMPARE(column(readAll(*other), 1), (QVariantList{u"again"_qs}));
}

void TestDbfWrite::autoIncrementCountsOnAcrossOpens_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("dBASE 7") << u"STANDARD"_qs;
    QTest::newRow("Visual FoxPro") << u"FOXPRO"_qs;
}

// Two opens of the same table insert in turn and a later open inserts once more. The numbers must
// run 1 to 4 with none repeated, and the field must still read as AutoInc.
void TestDbfWrite::autoIncrementCountsOnAcrossOpens()
{
    QFETCH(QString, driver);
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path(), driver);
    db->createTable(u"a"_qs,
                    {FieldDef("ID", FieldType::AutoInc), FieldDef("S", FieldType::String, 2)}, {});
    {
        auto one = openTable(*db, u"a"_qs);
        auto two = openTable(*db, u"a"_qs);
        one->insertRow(record({QVariant(), u"p"_qs}));
        two->insertRow(record({QVariant(), u"q"_qs}));
        one->insertRow(record({QVariant(), u"r"_qs}));
    }
    auto table = openTable(*db, u"a"_qs);
    table->insertRow(record({QVariant(), u"s"_qs}));
    QCOMPARE(column(readAll(*table), 0), (QVariantList{1, 2, 3, 4}));
    QCOMPARE(table->fieldDefs()[0].type, FieldType::AutoInc);
}

// A second open does not see the first one's append by itself. It catches up when it writes or
// when it is refreshed.
void TestDbfWrite::twoOpensSeeEachOthersAppends()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    db->createTable(u"s"_qs, {FieldDef("S", FieldType::String, 2)}, {});
    auto one = openTable(*db, u"s"_qs);
    auto two = openTable(*db, u"s"_qs);
    one->insertRow(record({u"a"_qs}));
    // Two's count is still what it read at open.
    QCOMPARE(two->rowCount(), 0); // until it refreshes or writes
    // Two's own write picks up row a, which one appended, so b lands after it instead of over it.
    two->insertRow(record({u"b"_qs}));
    QCOMPARE(column(readAll(*two), 0), (QVariantList{u"a"_qs, u"b"_qs}));
    one->refresh();
    QCOMPARE(column(readAll(*one), 0), (QVariantList{u"a"_qs, u"b"_qs}));
    QCOMPARE(dbfreadRecords(dir.filePath(u"s.dbf"_qs)).size(), 2);
}

// openTable's third argument asks for read-only and the fourth for exclusive use. An exclusive
// open blocks every other open and any delete of the table. A read-only open blocks exclusive
// opens but not ordinary ones.
void TestDbfWrite::openModesAndLocks()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    db->createTable(u"l"_qs, {FieldDef("S", FieldType::String, 2)}, {});
    {
        // While this exclusive open lives, even a read-only open and a delete of the table are
        // refused.
        auto exclusive = openTable(*db, u"l"_qs, false, true);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, openTable(*db, u"l"_qs, true));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db->deleteTable(u"l"_qs));
    }
    {
        auto shared = openTable(*db, u"l"_qs, true);
        QVERIFY(!shared->canModify());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, shared->insertRow(record({u"x"_qs})));
        // The read-only open still in scope blocks an exclusive open.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, openTable(*db, u"l"_qs, false, true));
        auto second = openTable(*db, u"l"_qs);
        QVERIFY(second->canModify());
    }
    // A read-only database opens every table read-only.
    auto readOnlyDb = connectDirectory(dir.path(), u"STANDARD"_qs, {u"OPEN MODE=READ ONLY"_qs});
    auto table = openTable(*readOnlyDb, u"l"_qs);
    QVERIFY(!table->canModify());
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError,
        readOnlyDb->createTable(u"new"_qs, {FieldDef("S", FieldType::String, 1)}, {}));
    // An exclusive database opens every table exclusively.
    auto exclusiveDb = connectDirectory(dir.path(), u"STANDARD"_qs, {u"SHARE MODE=EXCLUSIVE"_qs});
    // The read-only open from readOnlyDb is closed first, so the exclusive open below meets no
    // other open.
    table.reset();
    auto mine = openTable(*exclusiveDb, u"l"_qs);
    // The exclusive connection's open blocks even a read-only open through the first connection.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, openTable(*db, u"l"_qs, true));
}

// Columns: a value passed to checkValue, the value actually inserted, and what the field must read
// back.
void TestDbfWrite::insertWritesItsOwnValuesAfterAnyCheck_data()
{
    QTest::addColumn<QVariant>("checked");
    QTest::addColumn<QVariant>("inserted");
    QTest::addColumn<QVariant>("read");
    QTest::newRow("same value") << QVariant(12.5) << QVariant(12.5) << QVariant(12.5);
    QTest::newRow("another value") << QVariant(12.5) << QVariant(-7.25) << QVariant(-7.25);
    QTest::newRow("equal number of another type") << QVariant(5) << QVariant(5.0) << QVariant(5.0);
    // Text holding a number is converted on insert and reads back as 6.5.
    QTest::newRow("text of the number") << QVariant(5.5) << QVariant(u"6.5"_qs) << QVariant(6.5);
    QTest::newRow("null after a value") << QVariant(3.0) << QVariant() << QVariant();
}

// A load checks each value before it inserts its row; whatever was checked
// last, a row is written with its own values.
void TestDbfWrite::insertWritesItsOwnValuesAfterAnyCheck()
{
    QFETCH(QVariant, checked);
    QFETCH(QVariant, inserted);
    QFETCH(QVariant, read);
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    db->createTable(
        u"t"_qs,
        {FieldDef("N", FieldType::Float, 10, false, 2), FieldDef("S", FieldType::String, 5)}, {});
    auto table = openTable(*db, u"t"_qs);
    // General is what checkValue returns here for a value it accepts. ValueTooLong marks a string
    // wider than its field.
    QCOMPARE(table->checkValue(0, checked), DatabaseErrorKind::General);
    QCOMPARE(table->checkValue(1, QVariant(u"abc"_qs)), DatabaseErrorKind::General);
    table->insertRow(record({inserted, u"xyz"_qs}));
    // A value too wide, checked, leaves nothing behind for the next row.
    QCOMPARE(table->checkValue(1, QVariant(u"toolong"_qs)), DatabaseErrorKind::ValueTooLong);
    table->insertRow(record({inserted, u"abc"_qs}));
    const QList<QVariantList> rows = readAll(*table);
    QCOMPARE(rows.size(), 2);
    // Both rows must hold the inserted value, not the checked one; a null insert reads back as an
    // invalid value.
    for (const QVariantList &row : rows) {
        QCOMPARE(row.value(0).isValid(), read.isValid());
        if (read.isValid())
            QCOMPARE(row.value(0).toDouble(), read.toDouble());
    }
    QCOMPARE(rows[0].value(1).toString(), u"xyz"_qs);
    QCOMPARE(rows[1].value(1).toString(), u"abc"_qs);
}

void TestDbfWrite::tableOfDeletedRecordsBrowsesEmpty_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<int>("left");
    QTest::newRow("every record") << u"DELETE FROM t"_qs << 0;
    // Keeps only the record whose S is '0', which is the first one written.
    QTest::newRow("all but the first") << u"DELETE FROM t WHERE S <> '0'"_qs << 1;
}

// A table counts its records from the header and meets its deleted ones as
// it reads: one whose records are deleted well past its start (no pack
// since) opens, goes first and last, and shows only what is left.
void TestDbfWrite::tableOfDeletedRecordsBrowsesEmpty()
{
    // Writes 10,000 records, deletes some or all of them by SQL without a pack, and browses the
    // table through a cursor. The cursor must see exactly the records left.
    QFETCH(QString, deleted);
    QFETCH(int, left);
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    // Records of 101 bytes: 10,000 of them span several stretches of reading.
    db->createTable(u"t"_qs, {FieldDef("S", FieldType::String, 100)}, {});
    {
        // The rows go in through a row writer in one call, and finish() completes the write before
        // the SQL delete runs.
        std::vector<Record> rows;
        for (int i = 0; i < 10000; ++i)
            rows.push_back(record({QString::number(i)}));
        auto writer = db->openRowWriter(u"t"_qs, {u"S"_qs});
        writer->writeRows(rows, 0, rows.size());
        writer->finish();
    }
    db->execute(deleted, {});
    // The cursor counts records from the header and meets the deleted ones as it reads.
    test::ConnectionTable table(*db);
    table.setTableName(u"t"_qs);
    table.open();
    // Right after open, eof is true only when no record is left.
    QCOMPARE(table.eof(), left == 0);
    table.last();
    // After last(), eof is true even when one record is left.
    QCOMPARE(table.eof(), true);
    // The count excludes deleted records, although the header still counts all 10,000.
    QCOMPARE(table.recordCount(), qint64(left));
    table.first();
    QCOMPARE(table.eof(), left == 0);
    // The one record left must be the first one written, "0".
    if (left > 0)
        QCOMPARE(table.fieldByName(u"S")->asString(), u"0"_qs);
}

QTEST_GUILESS_MAIN(TestDbfWrite)
#include "tst_dbfwrite.moc"
