// Table files as other programs write them (GIS shapefile tables,
// spreadsheet exports, Visual FoxPro, dBASE III-7, language bindings), made
// byte by byte: one fixture a case, read as their writers meant, through
// the table and through SQL over the folder; and the writes that would
// spoil their text, refused without a byte changed.
#include "dbf/dbftestutil.h"

#include "common/errors.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using namespace dbftest;

namespace {

// One case of readAsMeant: the bytes of T.dbf and any files or alias setting beside it, then
// either the names, values and warning the read must give, or the error the open must fail with.
struct Fixture
{
    // The whole table file, written as T.dbf in a fresh temporary folder.
    QByteArray image;
    QByteArray cpg;    // a .cpg file beside the table; null: none
    QString folder;    // the alias's CODE PAGE; empty: none
    QByteArray memo;   // a .dbt beside the table; null: none
    QStringList names; // the fields as read
    // One list per record that is not deleted, in field order; an invalid QVariant demands a null.
    // Through the table, the value and its metatype must both match.
    QList<QVariantList> rows;
    QString warning; // a sentence the warnings hold; empty: no warning
    // When set, the open or read must throw a DatabaseError whose message holds this text and also
    // "T.dbf"; names, rows and warning are then not checked.
    QString error;   // the open fails saying this
};

// Builds a table with one character field NAME and one record. The leading space is the record's
// deletion flag (not deleted), and pad brings the text to the field's width.
TableImage oneText(quint8 driver, const QByteArray &text, int width = 10)
{
    TableImage t;
    t.languageDriver = driver;
    t.fields = {{"NAME", 'C', width}};
    t.records = {' ' + pad(text, width)};
    return t;
}

// Copies the raw IEEE-754 bits of a double through memcpy, which avoids breaking aliasing rules.
// The test flips or complements these bits to build dBASE 7 'O' field images.
quint64 bitsOf(double d)
{
    quint64 bits;
    memcpy(&bits, &d, 8);
    return bits;
}

// Overwrites the stored displacement (bytes 12-15) of descriptor i.
void setDisplacement(QByteArray &image, int i, quint32 offset)
{
    // The header is 32 bytes and each descriptor 32, so descriptor i starts at 32 + i * 32; for
    // example, i = 1 puts the displacement at bytes 76-79.
    image.replace(32 + i * 32 + 12, 4, le32(offset));
}

// The refusal for text writes to a table whose code page is unknown. writesNeverSpoilText also
// requires such a message to name CODE PAGE and T.cpg.
const QString kSpoilRefusal = QStringLiteral("records no code page");

} // namespace

// Lets Fixture be a QTest column type and be taken out with QFETCH.
Q_DECLARE_METATYPE(Fixture)

class TestDbfOthers : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls each _data slot first to fill the named rows, then runs the matching slot once
    // per row.
    void readAsMeant_data();
    void readAsMeant();
    void writesNeverSpoilText_data();
    void writesNeverSpoilText();
    void doublesAndWideIntegersAreWrittenAsReaders_data();
    void doublesAndWideIntegersAreWrittenAsReaders();
};

void TestDbfOthers::readAsMeant_data()
{
    QTest::addColumn<Fixture>("f");
    // An invalid QVariant, for fields that must read as null.
    const QVariant null;
    // "č" is 0xE8 in Windows-1250, "ш" in DOS 866, "è" in Windows-1252.
    const QByteArray e8 = "\xe8";

    // Builds a one-field fixture whose single record must read as want. The defaults mean no .cpg
    // file (a null array), no CODE PAGE on the alias and no warning.
    auto text = [&](const char *name, quint8 driver, const QByteArray &bytes, const QString &want,
                    const QByteArray &cpg = QByteArray(), const QString &folder = QString(),
                    const QString &warning = QString()) {
        Fixture f;
        f.image = oneText(driver, bytes).bytes();
        f.cpg = cpg;
        f.folder = folder;
        f.names = {u"NAME"_qs};
        f.rows = {{want}};
        f.warning = warning;
        QTest::newRow(name) << f;
    };
    // Code pages, in the order they are asked.
    text("no mark: Windows-1250, said", 0x00, e8, u"č"_qs, {}, {},
         u"T.dbf: code page not recorded; shown as Windows-1250."_qs);
    // An unknown mark falls back to the same Windows-1250 as no mark does, and the warning names
    // the mark.
    text("unknown mark: Windows-1250, said", 0xEE, e8, u"č"_qs, {}, {},
         u"code page mark 0xee of its header is unknown"_qs);
    // The .cpg text may end with a line break; the name before it still counts.
    text(".cpg UTF-8", 0x00, "\xc5\xbdlu\xc5\xa5", u"Žluť"_qs, "UTF-8\r\n");
    text(".cpg UTF8", 0x00, "\xd0\x98", u"И"_qs, "UTF8");
    text(".cpg 65001", 0x00, "\xe8\xae\xbe", u"设"_qs, "65001");
    text(".cpg 1252", 0x00, e8, u"è"_qs, "1252");
    text(".cpg ISO-8859-1", 0x00, e8, u"è"_qs, "ISO-8859-1");
    text(".cpg 88592", 0x00, "\xb1", u"ą"_qs, "88592");
    text(".cpg ANSI 1250", 0x00, e8, u"č"_qs, "ANSI 1250");
    text(".cpg OEM 866", 0x00, e8, u"ш"_qs, "OEM 866");
    // Mark 0xC8 alone gives Windows-1250 (the writes cases use it that way), yet the .cpg's OEM
    // 866 wins, so 0xE8 reads as "ш".
    text(".cpg before the mark", 0xC8, e8, u"ш"_qs, "OEM 866");
    // A .cpg naming nothing is passed over, with a warning, and mark 0x65 (DOS 866) decides
    // instead.
    text("unreadable .cpg: the mark", 0x65, e8, u"ш"_qs, "SOMETHING ELSE", QString(),
         u"T.cpg: \"SOMETHING ELSE\" names no code page"_qs);
    // With no .cpg and no mark, the alias's CODE PAGE is used. Together with the next two rows,
    // this gives the order .cpg, then mark, then folder, then Windows-1250.
    text("folder's code page", 0x00, e8, u"ш"_qs, {}, u"866"_qs);
    text("mark before the folder's", 0x03, e8, u"è"_qs, {}, u"866"_qs);
    text(".cpg before the folder's", 0x00, e8, u"è"_qs, "1252", u"866"_qs);
    // Language-driver marks of both families.
    text("DOS 437", 0x01, "\x9b", u"¢"_qs);
    text("DOS 850", 0x02, "\xe8", u"Þ"_qs);
    text("DOS 852", 0x64, "\xa5", u"ą"_qs);
    text("DOS 865", 0x66, "\x9b", u"ø"_qs);
    text("DOS 861", 0x67, "\x8b", u"Ð"_qs);
    text("DOS 895 Kamenický", 0x68, "\x80\x87\xa8", u"Ččš"_qs);
    text("DOS 620 Mazovia", 0x69, "\x86\x92\x9c", u"ąłŁ"_qs);
    text("Windows 1251", 0xC9, e8, u"и"_qs);
    text("Windows 1253", 0xCB, "\xe1", u"α"_qs);
    text("Windows 874", 0x7C, "\xa1", u"ก"_qs);
    text("Windows 932", 0x7B, "\x83\x41", u"ア"_qs);
    text("Windows 936", 0x7A, "\xc9\xe8", u"设"_qs);
    text("Windows 949", 0x79, "\xb0\xa1", u"가"_qs);
    text("Windows 950", 0x78, "\xa4\xa4", u"中"_qs);
    text("Mac Roman", 0x04, "\x8e", u"é"_qs);
    text("Mac Cyrillic", 0x96, "\x80", u"А"_qs);

    {
        // Field names in the table's code page.
        Fixture f;
        // Field names are decoded with the table's code page as well. The record is the flag,
        // "abcd" for the C(4) field and " 42" for the N(3) field, which must read as an int.
        TableImage t;
        t.languageDriver = 0x7A; // GBK
        t.fields = {{"\xc9\xe8\xbc\xc6\xb1\xe0\xba\xc5", 'C', 4}, {"QTY", 'N', 3}};
        t.records = {" abcd 42"};
        f.image = t.bytes();
        f.names = {u"设计编号"_qs, u"QTY"_qs};
        f.rows = {{u"abcd"_qs, 42}};
        QTest::newRow("field names in GBK") << f;
    }
    {
        // A one-field DOS 866 table; both the name and the five-byte value go through mark 0x65.
        Fixture f;
        TableImage t;
        t.languageDriver = 0x65; // DOS 866
        t.fields = {{"\x88\xac\xef", 'C', 5}};
        t.records = {" \x91\x85\x90\x83\x85"};
        f.image = t.bytes();
        f.names = {u"Имя"_qs};
        f.rows = {{u"СЕРГЕ"_qs}};
        QTest::newRow("field name in DOS 866") << f;
    }

    // Values.
    {
        // The record widths are 1 + 19 + 13 + 6. " 3.91134509747e+000" fills AREA exactly, and "
        // 1e+3" in BAD reads as the int 1000, while " 12x45" gives a null and a warning about
        // record 2.
        Fixture f;
        TableImage t;
        t.languageDriver = 0x03;
        t.fields = {{"AREA", 'N', 19, 11}, {"LEN", 'F', 13, 7}, {"BAD", 'N', 6, 0}};
        t.records = {"  3.91134509747e+0001.3945052E+02  1e+3",
                     " -1.00000000000e-003        -2e-1 12x45"};
        f.image = t.bytes();
        f.names = {u"AREA"_qs, u"LEN"_qs, u"BAD"_qs};
        f.rows = {{3.91134509747, 139.45052, 1000}, {-0.001, -0.2, null}};
        f.warning = u"T.dbf: field BAD of record 2 holds \"12x45\", which is no number"_qs;
        f.image[29] = 0x03;
        QTest::newRow("numbers in exponent form") << f;
    }
    {
        // Record 1 holds the largest listed qint64 in ID's 19 bytes and qint64's minimum in BIG's
        // 20. In record 2, 18 spaces and "1" make ID 1, and BIG's twenty nines pass qint64, so
        // they read as the double 1e20.
        Fixture f;
        TableImage t;
        t.languageDriver = 0x03;
        t.fields = {{"ID", 'N', 19}, {"BIG", 'N', 20}};
        t.records = {" 9223372036854775800-9223372036854775808",
                     " " + QByteArray(18, ' ') + "199999999999999999999"};
        f.image = t.bytes();
        f.names = {u"ID"_qs, u"BIG"_qs};
        f.rows = {{QVariant(9223372036854775800LL), QVariant(qint64(-9223372036854775807LL - 1))},
                  {QVariant(1LL), QVariant(1e20)}};
        QTest::newRow("64-bit integers") << f;
    }
    {
        // Up to 15 digits a double holds every whole number; from 16 on
        // they are 64-bit integers (a double would read ...992).
        Fixture f;
        // The record splits as flag, "999999999999999" (15 bytes) and "9007199254740993" (16
        // bytes, 2^53 + 1).
        TableImage t;
        t.languageDriver = 0x03;
        t.fields = {{"W15", 'N', 15}, {"W16", 'N', 16}};
        t.records = {" 9999999999999999007199254740993"};
        f.image = t.bytes();
        f.names = {u"W15"_qs, u"W16"_qs};
        f.rows = {{QVariant(999999999999999.0), QVariant(9007199254740993LL)}};
        QTest::newRow("widths of whole numbers") << f;
    }
    {
        // Doubles of dBASE 7: positives with the sign bit set; negatives
        // with it cleared (as dBASE 7 and Visual FoxPro write them), or
        // every bit complemented (as index keys are kept).
        Fixture f;
        // Version 0x04 with level7 gives the dBASE 7 layout. be64 stores the bits big-endian. Rows
        // 4 and 5 use the complemented form; the others use the sign-flipped form.
        TableImage t;
        t.version = 0x04;
        t.level7 = true;
        t.languageDriver = 0x03;
        t.fields = {{"D", 'O', 8}};
        const quint64 sign = quint64(1) << 63;
        t.records = {' ' + be64(bitsOf(2.5) ^ sign),     ' ' + be64(bitsOf(-1.0) ^ sign),
                     ' ' + be64(bitsOf(-123.45) ^ sign), ' ' + be64(~bitsOf(-1.0)),
                     ' ' + be64(~bitsOf(-0.1)),          ' ' + be64(bitsOf(-1e-300) ^ sign)};
        f.image = t.bytes();
        f.names = {u"D"_qs};
        f.rows = {{2.5}, {-1.0}, {-123.45}, {-1.0}, {-0.1}, {-1e-300}};
        QTest::newRow("dBASE 7 doubles, both forms") << f;
    }
    {
        // Visual FoxPro: character and varchar fields flagged binary ("no
        // code-page translation") are text, byte for character.
        Fixture f;
        // Flag 0x04 on CODE marks it binary, so each byte becomes the character of the same code
        // point. NAME is not flagged, so its bytes go through mark 0xC9 (Windows 1251) and 0xE8
        // 0xE8 reads as "ии".
        TableImage t;
        t.version = 0x30;
        t.visualFoxPro = true;
        t.languageDriver = 0xC9;
        t.fields = {{"CODE", 'C', 4, 0, 0x04}, {"NAME", 'C', 2}};
        t.records = {" \xe8\x41\x7f\xff\xe8\xe8"};
        f.image = t.bytes();
        f.names = {u"CODE"_qs, u"NAME"_qs};
        f.rows = {{QString::fromLatin1("\xe8\x41\x7f\xff"), u"ии"_qs}};
        QTest::newRow("Visual FoxPro binary character field") << f;
    }
    {
        // Displacements stored for some fields and 0 for others: the order
        // of the fields decides for all.
        Fixture f;
        // Only NO's displacement is zeroed; LANG keeps the one TableImage stored. The reader must
        // still place NO at record byte 1 and LANG at byte 2.
        TableImage t;
        t.version = 0x30;
        t.visualFoxPro = true;
        t.languageDriver = 0x03;
        t.fields = {{"NO", 'N', 1}, {"LANG", 'C', 7}};
        t.records = {" 4English"};
        f.image = t.bytes();
        setDisplacement(f.image, 0, 0);
        f.names = {u"NO"_qs, u"LANG"_qs};
        f.rows = {{4, u"English"_qs}};
        QTest::newRow("displacements partly missing") << f;
    }
    {
        // NO is N(2) at bytes 1-2, and LANG's displacement is set to 2, so LANG starts inside NO
        // and the open must fail.
        Fixture f;
        TableImage t;
        t.version = 0x30;
        t.visualFoxPro = true;
        t.languageDriver = 0x03;
        t.fields = {{"NO", 'N', 2}, {"LANG", 'C', 7}};
        t.records = {" 4 English"};
        f.image = t.bytes();
        setDisplacement(f.image, 1, 2);
        f.error = u"fields NO and LANG overlap in the record"_qs;
        QTest::newRow("displacements overlapping") << f;
    }

    // Headers other programs write.
    {
        // Byte 64 is right after the single descriptor (32 + 32), where the 0x0D end mark sits; a
        // line feed takes its place.
        Fixture f;
        TableImage t = oneText(0x03, "abc");
        f.image = t.bytes();
        f.image[32 + 32] = '\n';
        f.names = {u"NAME"_qs};
        f.rows = {{u"abc"_qs}};
        QTest::newRow("field list ended by a line feed") << f;
    }
    {
        // No end mark: the descriptors fill the header.
        Fixture f;
        // Removing the end mark shifts the record up one byte, and setting the header length in
        // bytes 8-9 to 64 (32 + 32) keeps the record where the header says it starts.
        TableImage t = oneText(0x03, "abc");
        QByteArray image = t.bytes();
        image.remove(32 + 32, 1);
        image.replace(8, 2, le16(64));
        f.image = image;
        f.names = {u"NAME"_qs};
        f.rows = {{u"abc"_qs}};
        QTest::newRow("field list filling the header") << f;
    }
    {
        // A shapefile without attributes: rows and no columns.
        Fixture f;
        // With no fields, each record is just its one-byte deletion flag. The '*' record is
        // deleted, so four records give three empty rows, and readAsMeant checks that COUNT(*) is
        // 3.
        TableImage t;
        t.languageDriver = 0x57;
        t.records = {" ", " ", "*", " "};
        f.image = t.bytes();
        f.rows = {{}, {}, {}};
        QTest::newRow("no fields") << f;
    }
    {
        // A spreadsheet export: C(8) with 2 in the decimals byte.
        Fixture f;
        // Taken as a high width byte, the 2 would make CODE 2 * 256 + 8 = 520 wide, far past the
        // record length of 1 + 8 + 3. The field is read 8 wide instead, with a warning.
        TableImage t;
        t.languageDriver = 0x03;
        t.fields = {{"CODE", 'C', 8, 2}, {"QTY", 'N', 3}};
        t.records = {" AB-12345 12"};
        f.image = t.bytes();
        f.names = {u"CODE"_qs, u"QTY"_qs};
        f.rows = {{u"AB-12345"_qs, 12}};
        f.warning = u"T.dbf: field CODE is read 8 characters wide"_qs;
        QTest::newRow("decimals byte of a short character field") << f;
    }
    {
        // A long character field keeps using the decimals byte.
        Fixture f;
        // Width 4 with 1 in the decimals byte makes 1 * 256 + 4 = 260. Bytes 10-11 get the record
        // length 261 and bytes 4-7 a count of 1. The last byte is chopped so the record lands
        // right after the header, and 0x1A is put back after it.
        TableImage t;
        t.languageDriver = 0x03;
        t.fields = {{"TEXT", 'C', 4, 1}};
        QByteArray image = t.bytes();
        image.replace(10, 2, le16(1 + 260));
        image.chop(1);
        image.replace(4, 4, le32(1));
        image += ' ' + pad("long", 260) + '\x1a';
        f.image = image;
        f.names = {u"TEXT"_qs};
        f.rows = {{u"long"_qs}};
        QTest::newRow("long character field") << f;
    }
    {
        // dBASE II: version 2, the record count in bytes 1-2, a date, the
        // record length, and 16-byte descriptors from byte 8.
        Fixture f;
        // A dBASE II header: 1 record, a record length of 6 (flag plus EMPNO's 5), one 16-byte
        // descriptor at byte 8 with its type at 19 and width at 20, and 0x0D at 24 after it. Such
        // tables must be refused by name.
        QByteArray image(521, '\0');
        image[0] = 2;
        image.replace(1, 2, le16(1));
        image[3] = 5;
        image[4] = 17;
        image[5] = 84;
        image.replace(6, 2, le16(6));
        image.replace(8, 5, "EMPNO");
        image[19] = 'C';
        image[20] = 5;
        image[24] = 0x0D;
        image += " 1234\x1a";
        f.image = image;
        f.error = u"dBASE II tables are not supported"_qs;
        QTest::newRow("dBASE II") << f;
    }
    {
        Fixture f;
        // Header length 97 = 32 + 2 * 32 + 1, with the end mark at 96. Descriptor 1 has type 'C'
        // and width 4 but an all-zero name, and the error counts descriptors from 1.
        f.image = QByteArray(400, '\0');
        f.image[0] = 0x03;
        f.image.replace(4, 4, le32(1));
        f.image.replace(8, 2, le16(97));
        f.image.replace(10, 2, le16(5));
        f.image[32 + 11] = 'C';
        f.image[32 + 16] = 4;
        f.image[96] = 0x0D;
        f.error = u"the header is damaged: field descriptor 1 has type 0x43 and no name"_qs;
        QTest::newRow("damaged header: no name") << f;
    }
    {
        // A missing memo file.
        Fixture f;
        // Version 0x83 goes with the M field. Record 1's NOTE points to block 1 and record 2's is
        // blank. With no T.dbt, the pointer reads as the placeholder text with a warning, and the
        // blank one reads as null.
        TableImage t;
        t.version = 0x83;
        t.languageDriver = 0x03;
        t.fields = {{"NAME", 'C', 3}, {"NOTE", 'M', 10}};
        t.records = {" abc         1", " def          "};
        f.image = t.bytes();
        f.names = {u"NAME"_qs, u"NOTE"_qs};
        f.rows = {{u"abc"_qs, u"(memo file missing)"_qs}, {u"def"_qs, null}};
        f.warning = u"T.dbf: its memo file T.dbt is missing"_qs;
        QTest::newRow("memo file missing") << f;
    }
}

// Each row writes its files, connects to the folder, and checks either the error or, in turn, the
// field names, the rows read through the table, the warnings and the rows read through SQL.
void TestDbfOthers::readAsMeant()
{
    QFETCH(Fixture, f);
    QTemporaryDir dir;
    writeFile(dir.filePath(u"T.dbf"_qs), f.image);
    if (!f.cpg.isNull())
        writeFile(dir.filePath(u"T.cpg"_qs), f.cpg);
    const QStringList extra =
        f.folder.isEmpty() ? QStringList() : QStringList{u"CODE PAGE="_qs + f.folder};
    // The CODE PAGE setting is added only when the fixture names one, so a row without it tests
    // the fallbacks alone.
    auto db = connectDirectory(dir.path(), u"STANDARD"_qs, extra);

    if (!f.error.isEmpty()) {
        try {
            // Open and read sit inside one try, so the expected failure may come from either step.
            readAll(*openTable(*db, u"T"_qs, true));
            QFAIL("the table opened");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(f.error) && e.message().contains(u"T.dbf"_qs),
                     qPrintable(e.message()));
        }
        return;
    }

    // The names come from the field definitions, which need no open table.
    QStringList names;
    for (const FieldDef &d : db->tableFieldDefs(u"T"_qs))
        names.append(d.name);
    QCOMPARE(names, f.names);

    QStringList warnings;
    {
        auto table = openTable(*db, u"T"_qs, true);
        const QList<QVariantList> rows = readAll(*table);
        QCOMPARE(rows.size(), f.rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < f.names.size(); ++c) {
                const QVariant &want = f.rows[r][c];
                const QVariant &have = rows[r][c];
                // Through the table, a wanted value needs an equal value of the same metatype, so
                // 42 read as a qint64 or a double fails; a wanted null needs an invalid value.
                QVERIFY2(
                    have.isValid() == want.isValid() &&
                        (!want.isValid() || (have == want && have.metaType() == want.metaType())),
                    qPrintable(QStringLiteral("row %1 field %2: %3 (%4) != %5 (%6)")
                                   .arg(r)
                                   .arg(f.names[c], have.toString(),
                                        QString::fromLatin1(have.metaType().name()),
                                        want.toString(),
                                        QString::fromLatin1(want.metaType().name()))));
            }
        }
        // The warnings are collected while the table is still open, after its rows have been read.
        warnings = db->takeWarnings();
    }
    if (f.warning.isEmpty())
        QCOMPARE(warnings, QStringList());
    else
        QVERIFY2(warnings.filter(f.warning).size() == 1, qPrintable(warnings.join(u'\n')));

    // SQL over the folder reads the same values (and counts the rows of a
    // table without fields).
    if (f.names.isEmpty()) {
        // A table without fields gives SELECT * no columns, so only its row count is checked.
        auto counted = db->openQuery(u"SELECT COUNT(*) FROM T"_qs, {}, false);
        QCOMPARE(readAll(*counted).value(0).value(0).toInt(), f.rows.size());
        return;
    }
    auto query = db->openQuery(u"SELECT * FROM T"_qs, {}, false);
    const QList<QVariantList> sql = readAll(*query);
    QCOMPARE(sql.size(), f.rows.size());
    for (int r = 0; r < sql.size(); ++r) {
        for (int c = 0; c < f.names.size(); ++c) {
            const QVariant &want = f.rows[r][c];
            const QVariant &have = sql[r][c];
            // SQL values are compared as text, so their types may differ from the table's. A
            // wanted null still demands an invalid value.
            QVERIFY2(have.isValid() == want.isValid() &&
                         (!want.isValid() || have.toString() == want.toString()),
                     qPrintable(QStringLiteral("SQL row %1 field %2: %3 != %4")
                                    .arg(r)
                                    .arg(f.names[c], have.toString(), want.toString())));
        }
    }
}

// Every row runs against the same T.dbf and T.dbt. Only the mark, the alias's CODE PAGE and the
// statement change.
void TestDbfOthers::writesNeverSpoilText_data()
{
    QTest::addColumn<quint8>("driver");
    QTest::addColumn<QString>("folder"); // CODE PAGE of the alias
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("refusal"); // empty: the write is made
    QTest::addColumn<QByteArray>("name"); // NAME as stored after a write

    // A Russian DOS table: NAME C(7) "СЕРГЕЙ" in DOS 866, QTY N(3).
    const QByteArray sergei = "\x91\x85\x90\x83\x85\x89 ";
    // Mark 0 and no alias page leave the code page unknown, so any write to a text field is
    // refused, even plain ASCII, and so is a memo.
    QTest::newRow("unknown code page: text refused")
        << quint8(0) << QString() << u"UPDATE T SET NAME = NAME || 'x'"_qs << kSpoilRefusal
        << sergei;
    QTest::newRow("unknown code page: ASCII text refused too")
        << quint8(0) << QString() << u"UPDATE T SET NAME = 'abc'"_qs << kSpoilRefusal << sergei;
    QTest::newRow("unknown code page: memo refused")
        << quint8(0) << QString() << u"UPDATE T SET NOTE = 'memo'"_qs << kSpoilRefusal << sergei;
    // A number needs no code page, so this write is made and NAME keeps its bytes.
    QTest::newRow("unknown code page: a number is written, text untouched")
        << quint8(0) << QString() << u"UPDATE T SET QTY = 7"_qs << QString() << sergei;
    // With CODE PAGE 866, the appended 'x' takes NAME's seventh byte, which was a padding space.
    QTest::newRow("folder's code page: text written in it")
        << quint8(0) << u"866"_qs << u"UPDATE T SET NAME = NAME || 'x'"_qs << QString()
        << QByteArray("\x91\x85\x90\x83\x85\x89x");
    // Mark 0x65 is DOS 866, which has no euro sign. The message names the character, its code
    // point and the code page.
    QTest::newRow("mark 866: a character 866 lacks is refused")
        << quint8(0x65) << QString() << u"UPDATE T SET NAME = 'Sergei€'"_qs
        << u"Field NAME cannot hold the character € (U+20AC): code page DOS 866"_qs << sergei;
    // A character the page lacks is refused rather than stored as '?'. The same holds for inserts
    // and for memo text.
    QTest::newRow("mark 1250: Cyrillic is refused, never '?'")
        << quint8(0xC8) << QString() << u"UPDATE T SET NAME = 'Я'"_qs
        << u"Field NAME cannot hold the character Я (U+042F)"_qs << sergei;
    QTest::newRow("mark 1250: an insert is refused too")
        << quint8(0xC8) << QString() << u"INSERT INTO T (NAME, QTY) VALUES ('Ω', 1)"_qs
        << u"cannot hold the character Ω"_qs << sergei;
    QTest::newRow("mark 1250: a memo with a character it lacks")
        << quint8(0xC8) << QString() << u"UPDATE T SET NOTE = 'Ж'"_qs
        << u"Field NOTE cannot hold the character Ж"_qs << sergei;
}

// The refusals leave every file byte for byte as it was; a write that is
// made changes the bytes of its field and the header's date, nothing else.
void TestDbfOthers::writesNeverSpoilText()
{
    // driver goes into the header's mark; an empty folder means no CODE PAGE setting; an empty
    // refusal means the statement must succeed.
    QFETCH(quint8, driver);
    QFETCH(QString, folder);
    QFETCH(QString, statement);
    QFETCH(QString, refusal);
    QFETCH(QByteArray, name);
    QTemporaryDir dir;
    // The record is the flag, "СЕРГЕЙ" in DOS 866 plus one space for NAME, "  5" for QTY, and ten
    // blanks for NOTE, which points to no memo.
    TableImage t;
    t.version = 0x83;
    t.languageDriver = driver;
    t.fields = {{"NAME", 'C', 7}, {"QTY", 'N', 3}, {"NOTE", 'M', 10}};
    t.records = {" \x91\x85\x90\x83\x85\x89   5" + QByteArray(10, ' ')};
    const QString path = dir.filePath(u"T.dbf"_qs);
    writeFile(path, t.bytes());
    // The memo file is one 512-byte block whose first four bytes hold 1, little-endian.
    QByteArray memo(512, '\0');
    memo.replace(0, 4, le32(1));
    memo[16] = 3;
    writeFile(dir.filePath(u"T.dbt"_qs), memo);
    // Both files are read back after being written, so the comparisons below see any change the
    // statement makes.
    const QByteArray before = readFile(path);
    const QByteArray memoBefore = readFile(dir.filePath(u"T.dbt"_qs));

    const QStringList extra =
        folder.isEmpty() ? QStringList() : QStringList{u"CODE PAGE="_qs + folder};
    auto db = connectDirectory(dir.path(), u"STANDARD"_qs, extra);
    if (!refusal.isEmpty()) {
        try {
            db->execute(statement, {});
            QFAIL("the write was made");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
            // A refusal for an unknown code page must name both ways to supply one: the alias's
            // CODE PAGE and a T.cpg file.
            if (refusal == kSpoilRefusal)
                QVERIFY2(e.message().contains(u"CODE PAGE"_qs) && e.message().contains(u"T.cpg"_qs),
                         qPrintable(e.message()));
        }
        QCOMPARE(readFile(path), before);
        QCOMPARE(readFile(dir.filePath(u"T.dbt"_qs)), memoBefore);
        return;
    }
    db->execute(statement, {});
    const QByteArray after = readFile(path);
    QCOMPARE(after.size(), before.size());
    // 32 header bytes, three 32-byte descriptors and the end mark make 129. The record starts
    // there, and NAME follows its flag.
    const int headerLength = 32 + 3 * 32 + 1;
    QCOMPARE(after.mid(headerLength + 1, 7), name);
    // Beyond the date of last update (bytes 1-3) and the changed field,
    // every byte is as it was.
    QByteArray a = after;
    QByteArray b = before;
    // The same placeholder goes over bytes 1-3 in both copies, so the update date cannot make them
    // differ.
    a.replace(1, 3, "...");
    b.replace(1, 3, "...");
    // If NAME changed, its seven bytes are masked; otherwise the write went to QTY, at record
    // offset 1 + 7 and 3 bytes wide.
    if (name != before.mid(headerLength + 1, 7)) {
        a.replace(headerLength + 1, 7, "NAME...");
        b.replace(headerLength + 1, 7, "NAME...");
    } else {
        a.replace(headerLength + 8, 3, "QTY");
        b.replace(headerLength + 8, 3, "QTY");
    }
    QCOMPARE(a, b);
}

// offset counts from the record's start: D follows the flag at 1, and ID follows D at 1 + 8 = 9.
void TestDbfOthers::doublesAndWideIntegersAreWrittenAsReaders_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("offset"); // in the record
    QTest::addColumn<QByteArray>("bytes");
    const quint64 sign = quint64(1) << 63;
    // Both double rows expect the sign-flipped form that readAsMeant's dBASE 7 case reads, not the
    // complemented form.
    QTest::newRow("negative double: sign bit cleared")
        << u"UPDATE T SET D = -1"_qs << 1 << be64(bitsOf(-1.0) ^ sign);
    QTest::newRow("positive double: sign bit set")
        << u"UPDATE T SET D = 2.5"_qs << 1 << be64(bitsOf(2.5) ^ sign);
    // ID is N(20), so the 19 digits are right-aligned behind one space.
    QTest::newRow("19-digit integer")
        << u"UPDATE T SET ID = 9223372036854775800"_qs << 9 << QByteArray(" 9223372036854775800");
}

void TestDbfOthers::doublesAndWideIntegersAreWrittenAsReaders()
{
    QFETCH(QString, statement);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    TableImage t;
    // The same dBASE 7 layout readAsMeant uses for its doubles, this time with a 20-wide ID field
    // beside D.
    t.version = 0x04;
    t.level7 = true;
    t.languageDriver = 0x03;
    t.fields = {{"D", 'O', 8}, {"ID", 'N', 20}};
    // D starts as eight zero bytes and ID as blanks, so any byte that matches afterwards came from
    // the statement.
    t.records = {' ' + QByteArray(8, '\0') + QByteArray(20, ' ')};
    const QString path = dir.filePath(u"T.dbf"_qs);
    writeFile(path, t.bytes());
    auto db = connectDirectory(dir.path());
    db->execute(statement, {});
    // The dBASE 7 header is 68 bytes and its descriptors 48 each, so with the end mark the record
    // starts at 68 + 96 + 1 = 165.
    const int headerLength = 68 + 2 * 48 + 1;
    // Comparing in hex makes a failure print the bytes readably.
    QCOMPARE(readFile(path).mid(headerLength + offset, bytes.size()).toHex(), bytes.toHex());
    // And it reads back as written, through the table and through SQL.
    auto table = openTable(*db, u"T"_qs, true);
    const QVariantList row = readAll(*table).value(0);
    auto query = db->openQuery(u"SELECT D, ID FROM T"_qs, {}, false);
    const QVariantList sql = readAll(*query).value(0);
    // Offset 9 marks the integer row. For the double rows, the statement's ending chooses -1 or
    // 2.5, and SQL must agree with the table.
    if (offset == 9) {
        QCOMPARE(row.value(1), QVariant(9223372036854775800LL));
        QCOMPARE(sql.value(1).toLongLong(), 9223372036854775800LL);
    } else {
        QCOMPARE(row.value(0).toDouble(), statement.endsWith(u"-1") ? -1.0 : 2.5);
        QCOMPARE(sql.value(0).toDouble(), row.value(0).toDouble());
    }
}

// Builds a main that runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestDbfOthers)
#include "tst_dbfothers.moc"
