// Reading table files of every version this layer knows, made byte by byte
// from the published layouts: field types, deleted records, code pages,
// memo files, and damaged files.
#include "dbf/dbftestutil.h"

#include "common/errors.h"
#include "engine/currency.h"
#include "engine/drivers/standard/dbf/dbfformat.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using namespace dbftest;

namespace {

// Builds a memo file in the layout the dBASE III fixture points at: a 512-byte header block, then
// each memo followed by two 0x1A bytes and padded with NULs to whole 512-byte blocks, so the n-th
// memo starts at block n. "Hello memo" is 10 + 2 = 12 bytes and is padded by (512 − 12) % 512 =
// 500 to one block; the outer % 512 keeps a memo that already fills whole blocks from gaining an
// empty one.
QByteArray dbt3Memo(const QList<QByteArray> &memos)
{
    // Block 0 is the header; each memo takes whole 512-byte blocks.
    QByteArray file(512, '\0');
    for (const QByteArray &m : memos) {
        QByteArray block = m + "\x1a\x1a";
        block.append(QByteArray((512 - block.size() % 512) % 512, '\0'));
        file.append(block);
    }
    // The first four bytes get the little-endian count of blocks written, header included; for the
    // fixture's two short memos that is 3, the next free block.
    file.replace(0, 4, le32(quint32(file.size() / 512)));
    file[16] = 3;
    return file;
}

// Builds a block-headed memo file: the header takes one whole block and carries the block size as
// little-endian 16 bits at offset 20. Each memo gets the four marker bytes and a little-endian
// length that counts those 8 prefix bytes plus the text, then NUL padding to whole blocks. With
// 512-byte blocks, "first memo" fills block 1 and a 600-byte memo needs 608 bytes, so blocks 2 and
// 3; the header's first word then reads 4.
QByteArray dbt4Memo(const QList<QByteArray> &memos, int blockSize)
{
    QByteArray file(blockSize, '\0');
    file.replace(20, 2, le16(blockSize));
    for (const QByteArray &m : memos) {
        QByteArray block = QByteArray("\xff\xff\x08\x00", 4) + le32(quint32(m.size() + 8)) + m;
        block.append(QByteArray((blockSize - block.size() % blockSize) % blockSize, '\0'));
        file.append(block);
    }
    file.replace(0, 4, le32(quint32(file.size() / blockSize)));
    return file;
}

// Builds a FoxPro-style memo file: a 512-byte header whatever the block size, the block size
// big-endian in bytes 6 and 7, and each memo as a big-endian type word of 1, a big-endian length
// of the text alone, then the text padded to whole blocks. Memo numbers count blocks from the
// start of the file, so with 64-byte blocks the first memo sits at block 8.
QByteArray fptMemo(const QList<QByteArray> &memos, int blockSize)
{
    QByteArray file(512, '\0');
    file.replace(6, 2, QByteArray(1, char(blockSize >> 8)) + QByteArray(1, char(blockSize & 0xff)));
    for (const QByteArray &m : memos) {
        QByteArray block = be32(1) + be32(quint32(m.size())) + m;
        block.append(QByteArray((blockSize - block.size() % blockSize) % blockSize, '\0'));
        file.append(block);
    }
    // Bytes 0 to 3 hold the big-endian count of blocks in the file, which is the block a further
    // memo would take.
    file.replace(0, 4, be32(quint32(file.size() / blockSize)));
    return file;
}

// Encodes a signed integer big-endian with the sign bit flipped, so the bytes compare in numeric
// order as unsigned: −42 becomes 0x7FFFFFD6 and 7 becomes 0x80000007.
QByteArray sortableBe32(qint32 v)
{
    return be32(quint32(v) ^ 0x80000000u);
}

// Encodes a double so its big-endian bytes sort in numeric order: a negative value has all bits
// inverted, any other value gets the sign bit set. −1.5 has bits 0xBFF8000000000000 and becomes
// 0x4007FFFFFFFFFFFF; 1e10 keeps its bits with the top one set, so it sorts above.
QByteArray sortableDouble(double d)
{
    quint64 bits;
    memcpy(&bits, &d, 8);
    bits = (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
    QByteArray b(8, '\0');
    qToBigEndian(bits, b.data());
    return b;
}

// Plain little-endian IEEE bytes, the form the Visual FoxPro fixture uses for its 'B' double
// field.
QByteArray leDouble(double d)
{
    QByteArray b(8, '\0');
    qToLittleEndian(d, b.data());
    return b;
}

// One table to write: the .dbf image, the extension of its memo file, and that memo file's bytes;
// writeFixture writes no memo file when the extension is empty.
struct Fixture
{
    TableImage table;
    QString memoExtension;
    QByteArray memo;
};

// Three records, the second marked deleted with '*', so versions expects two rows. The third has a
// blank date, '?' as its logical and a blank memo number, all of which must read as null; its name
// byte must read as "Čaba" under the default code page. Memo numbers 1 and 2 match the blocks
// dbt3Memo gives its two memos, so "deleted memo" belongs only to the deleted record.
Fixture dbase3()
{
    Fixture f;
    f.table.version = 0x83;
    f.table.fields = {{"NAME", 'C', 10}, {"QTY", 'N', 5}, {"PRICE", 'N', 8, 2},
                      {"BORN", 'D', 8},  {"OK", 'L', 1},  {"NOTE", 'M', 10}};
    f.table.records = {
        " " + pad("Alice", 10) + rightAligned("12", 5) + rightAligned("12.50", 8) + "19900131T" +
            rightAligned("1", 10),
        "*" + pad("Bob", 10) + rightAligned("1", 5) + rightAligned("1.00", 8) + "19800101F" +
            rightAligned("2", 10),
        " " +
            pad("\xc8"
                "aba",
                10) +
            rightAligned("-3", 5) + rightAligned("-0.75", 8) + QByteArray(8, ' ') + "?" +
            QByteArray(10, ' '),
    };
    f.memoExtension = QStringLiteral("dbt");
    f.memo = dbt3Memo({"Hello memo", "deleted memo"});
    return f;
}

// A blank 'F' field must read as null, and the 600-byte second memo spans two 512-byte blocks, so
// its reading has to follow the length in the block header past a block boundary.
Fixture dbase4()
{
    Fixture f;
    f.table.version = 0x8B;
    f.table.fields = {{"CODE", 'C', 4}, {"RATE", 'F', 10, 3}, {"NOTE", 'M', 10}};
    const QByteArray longMemo(600, 'x');
    f.table.records = {
        " " + pad("A1", 4) + rightAligned("-2.125", 10) + rightAligned("1", 10),
        " " + pad("B2", 4) + QByteArray(10, ' ') + rightAligned("2", 10),
    };
    f.memoExtension = QStringLiteral("dbt");
    f.memo = dbt4Memo({"first memo", longMemo}, 512);
    return f;
}

// 'I' and '+' fields use sortableBe32, 'O' uses sortableDouble, and '@' is a big-endian day number
// followed by a big-endian time word. That word, 49530250, is 13·3,600,000 + 45·60,000 + 30,250,
// the milliseconds of the 13:45:30.250 that versions expects. The second record's all-zero
// timestamp and blank memo numbers must read as null; memo 2 holds the raw bytes for the 'B'
// field.
Fixture dbase7()
{
    Fixture f;
    f.table.version = 0x8C;
    f.table.level7 = true;
    f.table.fields = {{"CUSTOMER_NUMBER", 'I', 4}, {"SERIAL", '+', 4},
                      {"RATIO", 'O', 8},           {"SEEN", '@', 8},
                      {"BODY", 'M', 10},           {"RAW", 'B', 10}};
    const QDate day(2024, 5, 17);
    f.table.records = {
        " " + sortableBe32(-42) + sortableBe32(1) + sortableDouble(-1.5) +
            be32(quint32(day.toJulianDay())) + be32(49530250) + rightAligned("1", 10) +
            rightAligned("2", 10),
        " " + sortableBe32(7) + sortableBe32(2) + sortableDouble(1e10) + QByteArray(8, '\0') +
            QByteArray(10, ' ') + QByteArray(10, ' '),
    };
    f.memoExtension = QStringLiteral("dbt");
    f.memo = dbt4Memo({"level seven", QByteArray("\x00\x01\x02\xff", 4)}, 512);
    return f;
}

Fixture foxpro2()
{
    Fixture f;
    f.table.version = 0xF5;
    f.table.fields = {{"NAME", 'C', 6}, {"AMOUNT", 'F', 9, 2}, {"NOTE", 'M', 10}};
    f.table.records = {
        " " + pad("Fox", 6) + rightAligned("3.25", 9) + rightAligned("8", 10),
        " " + pad("Hen", 6) + rightAligned("-10.00", 9) + rightAligned("10", 10),
    };
    f.memoExtension = QStringLiteral("fpt");
    // 512-byte header = 8 blocks of 64; the first memo is 100 bytes, so it
    // takes two blocks and the second one starts at block 10.
    f.memo = fptMemo({QByteArray(100, 'f'), "hen memo"}, 64);
    return f;
}

// Record one's null-flag byte 0x05 sets bits 0 and 2, so NICK takes its length 2 from its last
// byte ("Bo") and RAW its length 3 from its last byte. Record two's 0x0A sets bits 1 and 3, making
// NICK and NUM null, while RAW, with no length bit, reads all six bytes. PRICE stores a raw 64-bit
// number that must return as Currency::fromRaw of it; a zero timestamp and memo number 0 read as
// null, yet a zero currency reads as 0.
Fixture visualFoxPro()
{
    Fixture f;
    f.table.version = 0x30;
    f.table.visualFoxPro = true;
    f.table.tableFlags = 0x02;
    f.table.fields = {{"ID", 'I', 4},
                      {"AMOUNT", 'B', 8, 2},
                      {"PRICE", 'Y', 8, 4},
                      {"STAMP", 'T', 8},
                      {"NICK", 'V', 10, 0, 0x02},
                      {"RAW", 'Q', 6},
                      {"NOTE", 'M', 4},
                      {"NUM", 'N', 5, 0, 0x02},
                      {"COUNTER", 'I', 4, 0, 0x0C},
                      {"_NullFlags", '0', 1, 0, 0x05}};
    const QDate day(2024, 5, 17);
    // Null-flag bits: NICK length 0, NICK null 1, RAW length 2, NUM null 3.
    f.table.records = {
        " " + le32(7) + leDouble(2.5) + le64(123456) + le32(quint32(day.toJulianDay())) +
            le32(49530250) + pad("Bo", 9, '\0') + "\x02" +
            QByteArray("\x01\x02\x03\x00\x00\x03", 6) + le32(8) + "   42" + le32(5) + "\x05",
        " " + le32(quint32(-1)) + leDouble(-0.5) + le64(0) + QByteArray(8, '\0') +
            QByteArray(10, '\0') + "abcdef" + le32(0) + "     " + le32(6) + "\x0a",
    };
    f.memoExtension = QStringLiteral("fpt");
    // "fox memo" lands at block 8, the number record one's NOTE field holds as le32(8).
    f.memo = fptMemo({"fox memo"}, 64);
    return f;
}

// Writes name.dbf plus name.<memo extension> into dir and returns the .dbf path; the tests then
// open it as "t", "T" or "T.DBF" and expect error messages to name "T.dbf".
QString writeFixture(const QTemporaryDir &dir, const Fixture &f,
                     const QString &name = QStringLiteral("T"))
{
    const QString path = dir.filePath(name + QStringLiteral(".dbf"));
    writeFile(path, f.table.bytes());
    if (!f.memoExtension.isEmpty())
        writeFile(dir.filePath(name + u'.' + f.memoExtension), f.memo);
    return path;
}

// Every file of a folder by name, to show that nothing was written.
QMap<QString, QByteArray> folderBytes(const QString &path)
{
    QMap<QString, QByteArray> files;
    // Files with the .lck suffix are left out of the snapshot, so only changes to the other files
    // count.
    for (const QFileInfo &info : QDir(path).entryInfoList(QDir::Files))
        if (info.suffix() != u"lck")
            files.insert(info.fileName(), readFile(info.filePath()));
    return files;
}

// A local date and time with milliseconds, wrapped as the QVariant a DateTime field is compared
// with.
QVariant dt(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

} // namespace

// Qt Test runs each private slot as a test; a slot with a matching _data slot runs once per row
// added there and reads that row's columns with QFETCH.
class TestDbfRead : public QObject
{
    Q_OBJECT

private slots:
    void versions_data();
    void versions();
    void numberTexts_data();
    void numberTexts();
    void codePages_data();
    void codePages();
    void truncatedFilesFailCleanly_data();
    void truncatedFilesFailCleanly();
    void damagedHeadersFailCleanly_data();
    void damagedHeadersFailCleanly();
    void damagedMemoFileReadsWhatIsThere();
    void damagedFilesSayWhatIsWrong_data();
    void damagedFilesSayWhatIsWrong();
    void deletedRecordsAreLearntWhereRowsAreRead();
};

// Each row names a fixture by its index in the array built in versions, the field definitions the
// connection must report, and the live rows in file order, with an invalid QVariant wherever a
// null is expected.
void TestDbfRead::versions_data()
{
    QTest::addColumn<int>("fixture");
    QTest::addColumn<QList<FieldDef>>("defs");
    QTest::addColumn<QList<QVariantList>>("rows");

    using FT = FieldType;
    QTest::newRow("dBASE III with .dbt")
        << 0 << QList<FieldDef>{{"NAME", FT::String, 10},
                                {"QTY", FT::Integer},
                                {"PRICE", FT::Float, 8, false, 2},
                                {"BORN", FT::Date},
                                {"OK", FT::Boolean},
                                {"NOTE", FT::Memo}}
        << QList<QVariantList>{{u"Alice"_qs, 12, 12.5, QDate(1990, 1, 31), true, u"Hello memo"_qs},
                               {u"Čaba"_qs, -3, -0.75, QVariant(), QVariant(), QVariant()}};
    QTest::newRow("dBASE IV with block headers")
        << 1
        << QList<FieldDef>{{"CODE", FT::String, 4},
                           {"RATE", FT::Float, 10, false, 3},
                           {"NOTE", FT::Memo}}
        << QList<QVariantList>{{u"A1"_qs, -2.125, u"first memo"_qs},
                               {u"B2"_qs, QVariant(), QString(600, u'x')}};
    QTest::newRow("dBASE 7") << 2 << QList<FieldDef>{{"CUSTOMER_NUMBER", FT::Integer},
                                                     {"SERIAL", FT::AutoInc},
                                                     {"RATIO", FT::Float},
                                                     {"SEEN", FT::DateTime},
                                                     {"BODY", FT::Memo},
                                                     {"RAW", FT::Blob}}
                             << QList<QVariantList>{
                                    {-42, 1, -1.5, dt(2024, 5, 17, 13, 45, 30, 250),
                                     u"level seven"_qs, QByteArray("\x00\x01\x02\xff", 4)},
                                    {7, 2, 1e10, QVariant(), QVariant(), QVariant()}};
    QTest::newRow("FoxPro 2 with .fpt")
        << 3
        << QList<FieldDef>{{"NAME", FT::String, 6},
                           {"AMOUNT", FT::Float, 9, false, 2},
                           {"NOTE", FT::Memo}}
        << QList<QVariantList>{{u"Fox"_qs, 3.25, QString(100, u'f')},
                               {u"Hen"_qs, -10.0, u"hen memo"_qs}};
    // NICK and RAW report their stored widths 10 and 6 though their values are shorter, and the
    // _NullFlags field has no definition, so nine definitions cover ten stored fields.
    QTest::newRow("Visual FoxPro")
        << 4 << QList<FieldDef>{{"ID", FT::Integer},      {"AMOUNT", FT::Float, 0, false, 2},
                                {"PRICE", FT::Currency},  {"STAMP", FT::DateTime},
                                {"NICK", FT::String, 10}, {"RAW", FT::VarBytes, 6},
                                {"NOTE", FT::Memo},       {"NUM", FT::Integer},
                                {"COUNTER", FT::AutoInc}}
        << QList<QVariantList>{{7, 2.5, QVariant::fromValue(Currency::fromRaw(123456)),
                                dt(2024, 5, 17, 13, 45, 30, 250), u"Bo"_qs,
                                QByteArray("\x01\x02\x03", 3), u"fox memo"_qs, 42, 5},
                               {-1, -0.5, QVariant::fromValue(Currency::fromRaw(0)), QVariant(),
                                QVariant(), QByteArray("abcdef"), QVariant(), QVariant(), 6}};
}

// Checks the definitions twice, through the connection by lowercase name before the table is
// opened and through the opened table; rowCount and readAll must match the expected live rows, so
// deleted records are neither counted nor returned.
void TestDbfRead::versions()
{
    QFETCH(int, fixture);
    QFETCH(QList<FieldDef>, defs);
    QFETCH(QList<QVariantList>, rows);
    // This order fixes the meaning of the fixture column: 0 dBASE III, 1 dBASE IV, 2 dBASE 7, 3
    // FoxPro 2, 4 Visual FoxPro.
    const Fixture fixtures[] = {dbase3(), dbase4(), dbase7(), foxpro2(), visualFoxPro()};
    QTemporaryDir dir;
    writeFixture(dir, fixtures[fixture]);

    auto db = connectDirectory(dir.path());
    QCOMPARE(db->tableFieldDefs(u"t"_qs), defs);
    auto table = openTable(*db, u"T.DBF"_qs, true);
    QCOMPARE(table->fieldDefs(), defs);
    QCOMPARE(table->rowCount(), qint64(rows.size()));
    const QList<QVariantList> got = readAll(*table);
    QCOMPARE(got.size(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < defs.size(); ++c) {
            const QVariant &want = rows[r][c];
            const QVariant &have = got[r][c];
            // A null must read as an invalid QVariant and a value must compare equal; on failure
            // the message names the row, the field and both values.
            QVERIFY2(have.isValid() == want.isValid() && (!want.isValid() || have == want),
                     qPrintable(QStringLiteral("row %1 field %2: %3 != %4")
                                    .arg(r)
                                    .arg(defs[c].name, have.toString(), want.toString())));
            // Beyond equality, each non-null value must carry exactly the meta type valueMetaType
            // gives its field type, so a number of the wrong type fails even when it compares
            // equal.
            if (want.isValid())
                QCOMPARE(have.metaType(), valueMetaType(defs[c].type));
        }
    }
}

// Each row gives the stored text, the field type letter and its decimals; value is what the table
// must return, with its meta type, and sqlType is what SQLite's typeof must report.
void TestDbfRead::numberTexts_data()
{
    QTest::addColumn<QByteArray>("text"); // the whole field as stored
    QTest::addColumn<char>("type");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QVariant>("value"); // of the field's value type, or null
    QTest::addColumn<QString>("sqlType");

    const QVariant null;
    QTest::newRow("blank") << QByteArray("           ") << 'N' << 0 << null << u"null"_qs;
    QTest::newRow("NULs") << QByteArray(4, '\0') << 'N' << 0 << null << u"null"_qs;
    // Whole-number fields of 10 to 15 characters are doubles; wider ones
    // hold 64 bits exactly.
    QTest::newRow("right-aligned")
        << QByteArray("         42") << 'N' << 0 << QVariant(42.0) << u"integer"_qs;
    QTest::newRow("left-aligned") << QByteArray("42         ") << 'N' << 0 << QVariant(42.0)
                                  << u"integer"_qs;
    QTest::newRow("behind NULs") << QByteArray("\0\0\0\0\0\0\0\0\0-7", 11) << 'N' << 0
                                 << QVariant(-7.0) << u"integer"_qs;
    QTest::newRow("negative") << QByteArray("        -17") << 'N' << 0 << QVariant(-17.0)
                              << u"integer"_qs;
    QTest::newRow("plus sign") << QByteArray("         +5") << 'N' << 0 << QVariant(5.0)
                               << u"integer"_qs;
    QTest::newRow("negative zero")
        << QByteArray("         -0") << 'N' << 0 << QVariant(-0.0) << u"integer"_qs;
    QTest::newRow("point, no decimals")
        << QByteArray("        12.") << 'N' << 0 << QVariant(12.0) << u"integer"_qs;
    QTest::newRow("fraction in a whole field")
        << QByteArray("       3.25") << 'N' << 0 << QVariant(3.25) << u"real"_qs;
    // This text is 12 wide, so the same kind of digits that report integer in the 11-wide rows
    // above must report real here.
    QTest::newRow("wider than a whole field")
        << QByteArray("          12") << 'N' << 0 << QVariant(12.0) << u"real"_qs;
    // Nineteen digits must come back exactly as a 64-bit integer; the twenty digits of the next
    // row no longer fit and read as the double 1e20.
    QTest::newRow("19 digits") << QByteArray("9223372036854775800") << 'N' << 0
                               << QVariant(9223372036854775800LL) << u"integer"_qs;
    QTest::newRow("past 64 bits") << QByteArray("99999999999999999999") << 'N' << 0
                                  << QVariant(1e20) << u"real"_qs;
    QTest::newRow("exponent") << QByteArray(" 3.91134509747e+000") << 'N' << 11
                              << QVariant(3.91134509747) << u"real"_qs;
    QTest::newRow("exponent, capital E")
        << QByteArray("1.3945052E+02") << 'F' << 7 << QVariant(139.45052) << u"real"_qs;
    QTest::newRow("exponent in an integer field")
        << QByteArray("   1e5") << 'N' << 0 << QVariant(100000) << u"integer"_qs;
    QTest::newRow("decimals") << QByteArray("  -1234.56") << 'N' << 2 << QVariant(-1234.56)
                              << u"real"_qs;
    QTest::newRow("F field") << QByteArray("  0.1") << 'F' << 1 << QVariant(0.1) << u"real"_qs;
    QTest::newRow("leading point")
        << QByteArray("   .5") << 'N' << 1 << QVariant(0.5) << u"real"_qs;
    QTest::newRow("decimal comma")
        << QByteArray("   1,5") << 'N' << 1 << QVariant(1.5) << u"real"_qs;
    QTest::newRow("15 digits") << QByteArray("123456789012.345") << 'N' << 3
                               << QVariant(123456789012.345) << u"real"_qs;
    QTest::newRow("more than 15 digits") << QByteArray(" 12345678901234567.891") << 'N' << 3
                                         << QVariant(12345678901234567.891) << u"real"_qs;
    QTest::newRow("integer field")
        << QByteArray("  -4711") << 'N' << 0 << QVariant(-4711) << u"integer"_qs;
    // The expected values round halves away from zero when a 0-decimal field holds a fraction: 2.5
    // gives 3 and −0.5 gives −1, both as integers.
    QTest::newRow("integer field, half up")
        << QByteArray("     2.5") << 'N' << 0 << QVariant(3) << u"integer"_qs;
    QTest::newRow("integer field, half down")
        << QByteArray("    -0.5") << 'N' << 0 << QVariant(-1) << u"integer"_qs;
    QTest::newRow("small integer field")
        << QByteArray("9999") << 'N' << 0 << QVariant(9999) << u"integer"_qs;
    // None of these texts is a number, so each must read as null and, unlike the blank and NUL
    // rows, raise one warning.
    for (const char *garbage : {"******", " 12a", "1.2.3", "  - 5", "     +", "     -", "   1e+",
                                "   nan", "   inf", " 0x1A", " 5 5", " e5", "1e5e5"})
        QTest::newRow(garbage) << QByteArray(garbage) << 'N' << 0 << null << u"null"_qs;
}

// The text of a number field reads the same through the table and through
// SQL over the folder, which takes fields straight from the records; and
// a whole-number field stays integer where SQLite copies its values.
void TestDbfRead::numberTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(char, type);
    QFETCH(int, decimals);
    QFETCH(QVariant, value);
    QFETCH(QString, sqlType);
    QTemporaryDir dir;
    TableImage t;
    // The one field is exactly as wide as the text and the record starts with the live flag ' ',
    // so the record is the text itself.
    t.fields = {{"V", type, int(text.size()), decimals}};
    t.records = {' ' + text};
    writeFile(dir.filePath(u"T.DBF"_qs), t.bytes());
    auto db = connectDirectory(dir.path());

    const auto table = openTable(*db, u"T.DBF"_qs, true);
    // First column of the first row; an empty result also yields an invalid QVariant, which the
    // checks below then treat as null.
    const QVariant read = readAll(*table).value(0).value(0);
    QCOMPARE(read.isValid(), value.isValid());
    if (value.isValid()) {
        QCOMPARE(read.metaType(), value.metaType());
        QCOMPARE(read, value);
    }

    // The outer typeof sees the value as read from the record; the inner SELECT with GROUP BY sees
    // it after SQLite has copied it, and both must give the same sqlType.
    const auto query = db->openQuery(
        u"SELECT V, typeof(V), (SELECT typeof(V) FROM \"T.DBF\" GROUP BY V) FROM \"T.DBF\""_qs, {},
        false);
    const QVariantList row = readAll(*query).value(0);
    QCOMPARE(row.value(1).toString(), sqlType);
    QCOMPARE(row.value(2).toString(), sqlType);
    QCOMPARE(row.value(0).isValid(), value.isValid());
    // A double cannot tell 9223372036854775800 from its neighbours, which lie 2048 apart there, so
    // LongLong rows are also compared as 64-bit integers.
    const double sql = row.value(0).toDouble();
    QVERIFY2(sql == value.toDouble(), qPrintable(QString::number(sql, 'g', 17)));
    if (value.metaType().id() == QMetaType::LongLong)
        QCOMPARE(row.value(0).toLongLong(), value.toLongLong());

    // Text that is no number reads as empty, and a warning names it.
    const QStringList warnings = db->takeWarnings();
    // Text that is blank once NULs become spaces is an honest null and warns nothing; any other
    // null is garbage and must warn exactly once, naming record 1.
    const bool garbage =
        !value.isValid() && !QByteArray(text).replace('\0', ' ').trimmed().isEmpty();
    QCOMPARE(warnings.filter(u"field V of record 1 holds"_qs).size(), garbage ? 1 : 0);
}

// Each row is a language-driver byte for the header and the text that byte 0xE8 must decode to
// under it; 0x00 and the unknown 0xEE both fall back to the same code page.
void TestDbfRead::codePages_data()
{
    QTest::addColumn<int>("driver");
    QTest::addColumn<QString>("text");
    QTest::newRow("none: Windows-1250") << 0x00 << u"č"_qs;
    QTest::newRow("Windows-1252") << 0x03 << u"è"_qs;
    QTest::newRow("Windows-1251") << 0xC9 << u"и"_qs;
    QTest::newRow("DOS 866") << 0x65 << u"ш"_qs;
    QTest::newRow("DOS 850") << 0x02 << u"Þ"_qs;
    QTest::newRow("unknown mark: Windows-1250") << 0xEE << u"č"_qs;
}

void TestDbfRead::codePages()
{
    QFETCH(int, driver);
    QFETCH(QString, text);
    QTemporaryDir dir;
    TableImage t;
    t.languageDriver = quint8(driver);
    t.fields = {{"S", 'C', 3}};
    // After the live flag the record is 0xE8 and two spaces, so only the header's driver byte
    // differs between rows.
    t.records = {" \xe8  "};
    writeFile(dir.filePath(u"cp.dbf"_qs), t.bytes());
    auto db = connectDirectory(dir.path());
    auto table = openTable(*db, u"cp"_qs);
    QCOMPARE(readAll(*table).value(0).value(0).toString(), text);
}

void TestDbfRead::truncatedFilesFailCleanly_data()
{
    QTest::addColumn<int>("fixture");
    QTest::newRow("dBASE III") << 0;
    QTest::newRow("dBASE 7") << 2;
    QTest::newRow("Visual FoxPro") << 4;
}

void TestDbfRead::truncatedFilesFailCleanly()
{
    // A file cut at any byte opens with a clear error or reads the records
    // that are whole, never more and never garbage.
    QFETCH(int, fixture);
    const Fixture fixtures[] = {dbase3(), dbase4(), dbase7(), foxpro2(), visualFoxPro()};
    const Fixture &f = fixtures[fixture];
    QTemporaryDir dir;
    const QString path = writeFixture(dir, f);
    auto db = connectDirectory(dir.path());
    const QList<QVariantList> full = readAll(*openTable(*db, u"T"_qs, true));
    const QByteArray bytes = f.table.bytes();
    // The image is header, records and one more byte, so taking the records and that byte off its
    // size leaves the header length.
    const int headerLength =
        bytes.size() - 1 - int(f.table.records.size()) * f.table.recordLength();
    int opened = 0;
    // Every length from 0 to one byte short of the whole file is tried against the same
    // connection, rewriting T.dbf each time while the memo file stays whole.
    for (int cut = 0; cut < bytes.size(); ++cut) {
        writeFile(path, bytes.left(cut));
        try {
            auto table = openTable(*db, u"T"_qs, true);
            const QList<QVariantList> rows = readAll(*table);
            // Counts the records wholly inside the cut; for the dBASE III fixture a cut holding
            // two full records gives whole 2, and as Bob's is deleted only one row may come back.
            // Inside the header the division gives zero or less, clamped to 0.
            const int whole = qMax(0, (cut - headerLength) / f.table.recordLength());
            const int liveWhole = int(
                std::count_if(f.table.records.begin(),
                              f.table.records.begin() + qMin(whole, int(f.table.records.size())),
                              [](const QByteArray &r) { return r[0] != '*'; }));
            QCOMPARE(rows.size(), liveWhole);
            QCOMPARE(rows, full.mid(0, liveWhole));
            ++opened;
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(u"T.dbf"_qs), qPrintable(e.message()));
            QVERIFY2(cut < headerLength,
                     qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(e.message())));
        }
    }
    // At least one cut must open, so a reader that refuses every shortened file cannot pass.
    QVERIFY(opened > 0);
}

// Offsets point into the image of the three-field table below: a 32-byte file header with its
// header length at 8 and record length at 10, then 32-byte descriptors from 32, each with its type
// at byte 11 and width at byte 16. The record is 1 + 4 + 3 + 1 = 9 bytes, so a width of 0xF0 for
// field A cannot fit.
void TestDbfRead::damagedHeadersFailCleanly_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown version") << 0 << QByteArray("\x77") << u"unknown table version"_qs;
    QTest::newRow("header length past the end") << 8 << le16(60000) << u"header length"_qs;
    QTest::newRow("record length zero") << 10 << le16(0) << u"record length"_qs;
    QTest::newRow("field wider than the record")
        << 32 + 16 << QByteArray("\xf0") << u"beyond the record"_qs;
    // A list that ends where the header does reads (see otherWriters);
    // one whose last descriptor the header cuts does not.
    QTest::newRow("descriptor cut short") << 8 << le16(32 + 2 * 32 + 16) << u"cut short"_qs;
    QTest::newRow("descriptor of type 0")
        << 32 + 32 + 11 << QByteArray(1, '\0') << u"damaged: field descriptor 2 has type 0x00"_qs;
    QTest::newRow("descriptor without a name")
        << 32 << QByteArray(11, '\0') << u"damaged: field descriptor 1"_qs;
    QTest::newRow("name of control bytes")
        << 32 << QByteArray("\x01\x02", 2) << u"a name that is no text"_qs;
}

// Each row patches one spot of a good image; readAll follows the open so damage found only while
// reading also counts, and the error must name both the problem and bad.dbf.
void TestDbfRead::damagedHeadersFailCleanly()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TableImage t;
    t.fields = {{"A", 'C', 4}, {"B", 'N', 3}, {"C", 'L', 1}};
    t.records = {" abcd  1T"};
    QByteArray image = t.bytes();
    image.replace(offset, bytes.size(), bytes);
    QTemporaryDir dir;
    writeFile(dir.filePath(u"bad.dbf"_qs), image);
    auto db = connectDirectory(dir.path());
    try {
        readAll(*openTable(*db, u"bad"_qs, true));
        QFAIL("a damaged header opened");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(message) && e.message().contains(u"bad.dbf"_qs),
                 qPrintable(e.message()));
    }
}

void TestDbfRead::damagedMemoFileReadsWhatIsThere()
{
    // Memo blocks that point past the end, lengths larger than the file, a
    // memo file cut short: the records read, the memos that are gone read
    // as null, and nothing is read from outside the file.
    for (int fixture : {0, 1, 3}) {
        // Fixtures 0, 1 and 3 each keep the memo field last, which memoColumn relies on, and each
        // has two live rows.
        const Fixture fixtures[] = {dbase3(), dbase4(), dbase7(), foxpro2()};
        const Fixture &f = fixtures[fixture];
        // The memo file is cut every 37 bytes from empty upward while the .dbf stays whole, so
        // both rows must still read each time.
        for (int cut = 0; cut <= f.memo.size(); cut += 37) {
            QTemporaryDir dir;
            writeFixture(dir, f);
            writeFile(dir.filePath(u"T."_qs + f.memoExtension), f.memo.left(cut));
            auto db = connectDirectory(dir.path());
            const QList<QVariantList> rows = readAll(*openTable(*db, u"T"_qs, true));
            QCOMPARE(rows.size(), 2);
            const int memoColumn = int(f.table.fields.size()) - 1;
            for (const QVariantList &row : rows) {
                const QString memo = row[memoColumn].toString();
                // A memo taken from cut bytes can have at most cut characters, so a longer one
                // would have been read from beyond the file.
                QVERIFY(memo.size() <= cut);
            }
        }
    }
}

void TestDbfRead::damagedFilesSayWhatIsWrong_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("file"); // the file damaged: its extension
    QTest::addColumn<int>("offset");   // -1: cut the file after "keep" records
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows"); // -1: the table does not open

    const QString standard = QStringLiteral("STANDARD");
    const QString fox = QStringLiteral("FOXPRO");
    QTest::newRow("cut short") << standard << "dbf" << -1 << QByteArray() << 37
                               << "orders.dbf is cut short: the header says 40 records, the file "
                                  "holds 37."
                               << 37;
    QTest::newRow("cut inside a record")
        << fox << "dbf" << -2 << QByteArray() << 12
        << "orders.dbf is cut short: the header says 40 records, the file holds 12." << 12;
    QTest::newRow("record length beyond the file")
        << standard << "dbf" << 10 << le16(500) << 0
        << "orders.dbf: the record length 500 is larger than the file allows" << -1;
    QTest::newRow("header length beyond the file")
        << fox << "dbf" << 8 << le16(0xFFFF) << 0
        << "orders.dbf: the header length 65535 is out of range" << -1;
    // Offset 20 of the .dbt and offsets 6 and 7 of the .fpt are where dbt4Memo and fptMemo put the
    // block size.
    QTest::newRow(".dbt block size too large")
        << standard << "dbt" << 20 << le16(60000) << 0
        << "memo file orders.dbt: the block size 60000 in its header is out of range" << -1;
    QTest::newRow(".fpt block size zero")
        << fox << "fpt" << 6 << QByteArray(2, '\0') << 0
        << "memo file orders.fpt: the block size 0 in its header is out of range" << -1;
    QTest::newRow(".fpt block size too large")
        << fox << "fpt" << 6 << QByteArray("\xff\xff", 2) << 0
        << "memo file orders.fpt: the block size 65535 in its header is out of range" << -1;
}

// A damaged table made from a good one says which file is wrong and how:
// a file cut short reads what it holds with a warning and refuses writes
// until a pack repairs it; a header no record can be read by is an error.
// Neither opening, reading, a SELECT nor a refused write changes a byte.
void TestDbfRead::damagedFilesSayWhatIsWrong()
{
    QFETCH(QString, driver);
    QFETCH(QString, file);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(int, keep);
    QFETCH(QString, message);
    QFETCH(int, rows);

    QTemporaryDir dir;
    auto db = connectDirectory(dir.path(), driver);
    // Forty rows go in with ID i, a name and a memo of 20 + 7·i characters, so a row's memo length
    // tells which row it is.
    db->createTable(u"orders"_qs,
                    {FieldDef("ID", FieldType::Integer), FieldDef("NAME", FieldType::String, 12),
                     FieldDef("NOTE", FieldType::Memo)},
                    {});
    {
        auto table = openTable(*db, u"orders"_qs);
        for (int i = 0; i < 40; ++i)
            table->insertRow(record({i, u"name %1"_qs.arg(i), QString(20 + i * 7, u'n')}));
    }
    const QString path = dir.filePath(u"orders."_qs + file);
    QByteArray image = readFile(path);
    QVERIFY(!image.isEmpty());
    if (offset < 0) {
        // Header and record lengths come from the written file's own header at bytes 8 and 10; for
        // keep 12 with offset −2 the file ends half a record after the twelfth.
        const int headerLength = qFromLittleEndian<quint16>(image.constData() + 8);
        const int recordLength = qFromLittleEndian<quint16>(image.constData() + 10);
        image.truncate(headerLength + keep * recordLength + (offset == -2 ? recordLength / 2 : 0));
    } else {
        image.replace(offset, bytes.size(), bytes);
    }
    writeFile(path, image);
    // The snapshot taken after damaging is what every later step up to the pack must leave
    // unchanged.
    const QMap<QString, QByteArray> before = folderBytes(dir.path());

    // A second connection opens the damaged folder afresh; db stays open for the pack at the end.
    auto db2 = connectDirectory(dir.path(), driver);
    // For an error row, opening and reading the table and an SQL query over it must all fail, and
    // no byte may change.
    if (rows < 0) {
        try {
            auto table = openTable(*db2, u"orders"_qs);
            readAll(*table);
            QFAIL("a damaged table opened");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 db2->openQuery(u"SELECT COUNT(*) FROM orders"_qs, {}, false));
        QCOMPARE(folderBytes(dir.path()), before);
        return;
    }

    {
        auto table = openTable(*db2, u"orders"_qs);
        // The cut file opens with its message as the only warning, reported by the table and once
        // by the connection.
        QCOMPARE(table->warnings(), QStringList{message});
        QCOMPARE(db2->takeWarnings(), QStringList{message});
        QVERIFY(!table->canModify());
        const QList<QVariantList> read = readAll(*table);
        QCOMPARE(read.size(), rows);
        // The last row read must be record rows − 1 with its full memo: for keep 37 that is ID 36
        // and 20 + 36·7 = 272 characters, so the half record of the −2 row is never returned.
        QCOMPARE(read.last().at(0).toInt(), rows - 1);
        QCOMPARE(read.last().at(2).toString().size(), 20 + (rows - 1) * 7);
        try {
            table->insertRow(record({100, u"late"_qs, u"memo"_qs}));
            QFAIL("a table cut short was written");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }
    // COUNT(*) through SQL must see the same rows, and once the query is released the connection
    // reports the warning again; an UPDATE through SQL is refused as well.
    auto counted = db2->openQuery(u"SELECT COUNT(*) FROM orders"_qs, {}, false);
    Record r(1);
    QVERIFY(counted->readRow(0, r));
    QCOMPARE(r.at(0).toInt(), rows);
    counted.reset();
    QCOMPARE(db2->takeWarnings(), QStringList{message});
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             db2->execute(u"UPDATE orders SET NAME = 'x' WHERE ID = 1"_qs, {}));
    QCOMPARE(folderBytes(dir.path()), before);

    // Packing is the repair: the header then counts what the file holds.
    db2.reset();
    // db2 is released before db packs the table; afterwards the record count at byte 4 must equal
    // the rows the file held, and the table accepts writes again.
    static_cast<DirectoryConnection *>(db.get())->packTable(u"orders"_qs);
    auto table = openTable(*db, u"orders"_qs);
    QVERIFY(table->canModify());
    QVERIFY(table->warnings().isEmpty());
    QCOMPARE(table->rowCount(), qint64(rows));
    QCOMPARE(qFromLittleEndian<quint32>(readFile(dir.filePath(u"orders.dbf"_qs)).constData() + 4),
             quint32(rows));
}

void TestDbfRead::deletedRecordsAreLearntWhereRowsAreRead()
{
    // Opening a table reads the stretches of records at its two ends only
    // (a stretch is 256 KiB of records: 2595 of these 101 bytes); deleted
    // records elsewhere leave the count and the positions when rows near
    // them are read.
    QTemporaryDir dir;
    TableImage t;
    t.fields = {{"TEXT", 'C', 100}};
    // Each record is 1 + 100 = 101 bytes, so a 256 KiB stretch is 262144 / 101 = 2595 records:
    // records 0 to 2594 and 7405 to 9999 form the two end stretches, holding deleted records 10
    // and 9999.
    const int records = 10000;
    const QList<int> deleted = {10, 3000, 3001, 6000, 9999}; // 0-based
    for (int i = 0; i < records; ++i)
        t.records.append((deleted.contains(i) ? "*" : " ") + pad(QByteArray::number(i), 100));
    writeFile(dir.filePath(u"big.dbf"_qs), t.bytes());
    auto db = connectDirectory(dir.path());

    auto table = openTable(*db, u"big"_qs, true);
    // Only records 10 and 9999 are known at open, so the count is 10000 − 2.
    QCOMPARE(table->rowCount(), records - 2);
    Record r(1);
    // Position 9997 skips the known deleted record 10 and lands on 0-based record 9998, row id
    // 9999 since row ids count from 1, whose text is "9998".
    QVERIFY(table->readRow(records - 3, r));
    QCOMPARE(r.rowId, RowId(records - 1));
    QCOMPARE(r[0].toString(), QString::number(records - 2));
    // Row 2999 stands after records 10, 3000 and 3001 once that stretch is
    // read: reading it learns them.
    QVERIFY(table->readRow(2999, r));
    // With 10, 3000 and 3001 known, positions 0 to 9 are records 0 to 9, 10 to 2998 are records 11
    // to 2999, and position 2999 is record 3002, row id 3003.
    QCOMPARE(r.rowId, RowId(3003));
    QCOMPARE(table->rowCount(), records - 4);
    QCOMPARE(table->positionOf(RowId(3003)), 2999);
    QCOMPARE(table->positionOf(RowId(3001)), -1);

    // Reading every position in turn also learns the stretch holding record 6000; ids must rise
    // strictly and skip each deleted record's id d + 1.
    QList<int> seen;
    for (qint64 i = 0; table->readRow(i, r); ++i)
        seen.append(r.rowId.toInt());
    QCOMPARE(seen.size(), records - int(deleted.size()));
    QCOMPARE(table->rowCount(), records - int(deleted.size()));
    for (int i = 1; i < seen.size(); ++i)
        QVERIFY(seen[i] > seen[i - 1]);
    for (int d : deleted)
        QVERIFY(!seen.contains(d + 1));

    // A record positioned directly learns its own stretch; positions move
    // as stretches before it are learnt.
    auto fresh = openTable(*db, u"big"_qs, true);
    // Row id 6001 is the deleted record 6000, so it has no position.
    QCOMPARE(fresh->positionOf(RowId(6001)), -1);
    // The first query for row id 6002 returns 6000, one below its record 6001 for record 10 alone;
    // after it the count shows 10, 6000 and 9999 as known, and the same query then returns 5999.
    QCOMPARE(fresh->positionOf(RowId(6002)), 6001 - 1);
    QCOMPARE(fresh->rowCount(), records - 3);
    QCOMPARE(fresh->positionOf(RowId(6002)), 6001 - 2);
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, and the moc include supplies the
// Q_OBJECT code for a class declared in this source file.
QTEST_GUILESS_MAIN(TestDbfRead)
#include "tst_dbfread.moc"
