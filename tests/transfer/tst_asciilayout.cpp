// ASCII layouts: the stream form templates are stored in (byte for byte,
// damaged and foreign streams), the layouts made from a data set and the
// tables made from a layout, the formats a new layout takes from the
// locale, and the template folder.

#include "common/errors.h"
#include "common/fontspec.h"
#include "common/streams.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/session.h"
#include "engine/table.h"
#include "transfer/ascii/asciiformats.h"
#include "transfer/ascii/asciilayout.h"
#include "transfer/ascii/asciireader.h"
#include "transfer/ascii/asciitemplates.h"
#include "transfer/asciiformlogic.h"

#include <QBuffer>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <limits>
#include <memory>

using namespace dorvane;

// Lets TGlobalAsciiPty be held in a QVariant, as QTest data columns and QFETCH need for a type.
Q_DECLARE_METATYPE(dorvane::TGlobalAsciiPty)

namespace {

// A layout with every stored setting away from its default.
TGlobalAsciiPty fullLayout()
{
    // Starts from the C locale so the other tests can build a second layout the same way and
    // compare. Every field below is moved off its default, so a read that skips or misplaces a
    // field fails sameLayout.
    TGlobalAsciiPty l{QLocale::c()};
    l.EmptyLines = false;
    l.CaseSen = true;
    l.StartWith = true;
    l.StartWithStr = QStringLiteral("--");
    l.Contain = true;
    l.ContainStr = QStringLiteral("TOTAL");
    l.HeaderSpan = 3;
    l.CurrStr = QStringLiteral("Kč");
    l.CurrFmt = 3;
    l.NegCurrFmt = 15;
    l.ThSep = u' ';
    l.DecSep = u',';
    l.Decimals = 3;
    l.DateSep = u'.';
    l.ShortDate = QStringLiteral("dd.mm.yyyy");
    l.LongDate = QStringLiteral("d. mmmm yyyy");
    l.TimeSep = u'-';
    l.TimeAM = QStringLiteral("dop.");
    l.TimePM = QStringLiteral("odp.");
    l.ShortTime = QStringLiteral("hh-nn");
    l.LongTime = QStringLiteral("hh-nn-ss");
    // The first column sets every per-column setting, so each one is written and read back in the
    // round trip.
    TImportFieldDef a;
    a.Name = QStringLiteral("ŠIFRA");
    a.Caption = QStringLiteral("Šifra kupca");
    a.DataType = FieldType::AutoInc;
    a.Width = 7;
    a.TerminatedWith = QStringLiteral("::");
    a.ImportBy = AsciiCut::Terminator;
    a.RemoveSpaces = true;
    a.TrimLeft = true;
    a.TrimRight = false;
    a.TrimChar = u'0';
    a.Alignment = AsciiAlign::Center;
    a.DefaultVal = QStringLiteral("1");
    a.StopOnError = true;
    TImportFieldDef b;
    b.Name = QStringLiteral("WHEN");
    b.DataType = FieldType::DateTime;
    b.Width = 19;
    b.Alignment = AsciiAlign::Right;
    // These two columns are 44 and 30 bytes in the stream; foreignBlobs_data counts back from the
    // stream's end with those sizes.
    l.Columns = {a, b};
    return l;
}

QByteArray streamOf(const TGlobalAsciiPty &layout)
{
    // With no external array set, QBuffer writes into its own QByteArray, which data() returns
    // once WriteLayout has finished.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    layout.WriteLayout(buffer);
    return buffer.data();
}

// A layout file in dir holding bytes; its path.
QString layoutFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("t.layout"));
    QFile f(path);
    // If the file cannot be opened, nothing is written but the path is still returned, so the
    // caller then reads a missing file.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// Reads a layout from bytes into a copy of fullLayout(); the error text,
// or empty when it read.
QString readError(const QByteArray &bytes, TGlobalAsciiPty &into)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        // Only StreamError is turned into text here; a ConvertError, such as an over-wide column,
        // passes through to the caller, and columnsWiderThanALine catches it itself.
        into.ReadLayout(buffer);
    } catch (const StreamError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestAsciiLayout : public QObject
{
    Q_OBJECT

private slots:
    void streamBytes();
    void roundTrip();
    void truncatedAtEveryOffset();
    void foreignBlobs_data();
    void foreignBlobs();
    void columnsWiderThanALine_data();
    void columnsWiderThanALine();
    void lineLengths();
    void layoutFromDataSet();
    void fieldsFromLayout();
    void newLayoutTakesTheLocale_data();
    void newLayoutTakesTheLocale();
    void currencyForms_data();
    void currencyForms();
    void templates();
    void describesItself();
};

// The stream's fields in their order, checked against bytes written out
// by hand.
void TestAsciiLayout::streamBytes()
{
    // Each setting gets a value whose bytes can be told apart from its neighbours' in the
    // hand-written stream below.
    TGlobalAsciiPty l{QLocale::c()};
    l.EmptyLines = true;
    l.StartWith = false;
    l.CaseSen = true;
    l.StartWithStr = QStringLiteral("#");
    l.Contain = true;
    l.ContainStr = QStringLiteral("x");
    l.HeaderSpan = 2;
    l.CurrStr = QStringLiteral("$");
    l.CurrFmt = 1;
    l.NegCurrFmt = 5;
    l.ThSep = u',';
    l.DecSep = u'.';
    l.Decimals = 2;
    l.DateSep = u'/';
    l.ShortDate = QStringLiteral("d/m/y");
    l.LongDate.clear();
    l.TimeSep = u':';
    l.TimeAM = QStringLiteral("AM");
    l.TimePM = QStringLiteral("PM");
    l.ShortTime.clear();
    l.LongTime.clear();
    TImportFieldDef c;
    c.Name = QStringLiteral("A");
    c.DataType = FieldType::Integer;
    c.Width = 5;
    c.TerminatedWith = QStringLiteral(";");
    c.ImportBy = AsciiCut::Terminator;
    c.TrimLeft = true;
    c.TrimChar = u'*';
    c.Alignment = AsciiAlign::Center;
    c.DefaultVal = QStringLiteral("0");
    c.StopOnError = true;
    // One column is stored as a count of 0, so the stored count is the number of columns less one.
    l.Columns = {c};
    // fromHex skips the blanks.
    const QByteArray expected = QByteArray::fromHex(
        "01000000"                                  // version
        "01 00 01"                                  // EmptyLines, StartWith, CaseSen
        "01 23 01 01 78"                            // "#", Contain, "x"
        "02000000"                                  // HeaderSpan
        "01 24 01000000 05000000 2c 2e 02000000"    // "$", formats, separators, decimals
        "2f 05 642f6d2f79 00"                       // date separator, "d/m/y", ""
        "3a 02 414d 02 504d 00 00"                  // time separator, "AM", "PM", "", ""
        "00000000"                                  // one column
        "01 41 00 03000000 05000000 01 3b 01000000" // "A", "", Integer, 5, ";", terminated
        "00 01 00 2a 02000000 01 30 01");           // flags, '*', centre, "0", StopOnError
    // Comparing hex rather than raw bytes makes a failure show which byte differs.
    QCOMPARE(streamOf(l).toHex(), expected.toHex());
}

void TestAsciiLayout::roundTrip()
{
    const TGlobalAsciiPty written = fullLayout();
    const QByteArray bytes = streamOf(written);
    TGlobalAsciiPty read{QLocale::c()};
    QCOMPARE(readError(bytes, read), QString());
    // sameLayout covers the whole layout; the two checks after it also confirm that non-ASCII text
    // in names and the currency symbol survives.
    QVERIFY(read.sameLayout(written));
    QCOMPARE(read.Columns.at(0).Name, QStringLiteral("ŠIFRA"));
    QCOMPARE(read.CurrStr, QStringLiteral("Kč"));

    // An empty column list is -1 and reads back as none.
    TGlobalAsciiPty empty{QLocale::c()};
    QByteArray noColumns = streamOf(empty);
    // With no columns, the count is the last field, so the stream's last four bytes are the stored
    // -1.
    QCOMPARE(noColumns.right(4).toHex(), QByteArray("ffffffff"));
    // The target starts with two columns, so this shows that reading an empty list clears them
    // rather than keeping the old ones.
    TGlobalAsciiPty back = fullLayout();
    QCOMPARE(readError(noColumns, back), QString());
    QVERIFY(back.Columns.isEmpty());
}

void TestAsciiLayout::truncatedAtEveryOffset()
{
    const TGlobalAsciiPty written = fullLayout();
    const QByteArray bytes = streamOf(written);
    // Runs from the empty prefix up to one byte short of the whole stream; each prefix must fail
    // with the same stream error.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        TGlobalAsciiPty into{QLocale::c()};
        // 77 differs from the 3 that fullLayout() writes, so a read that assigned HeaderSpan
        // before failing would show up in sameLayout.
        into.HeaderSpan = 77;
        const TGlobalAsciiPty before = into;
        QCOMPARE(readError(bytes.left(n), into), QString::fromLatin1(kStreamReadError));
        // The layout is untouched by a read that failed.
        QVERIFY2(into.sameLayout(before), qPrintable(QString::number(n)));
    }
}

void TestAsciiLayout::foreignBlobs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = streamOf(fullLayout());
    // Offsets into fullLayout()'s stream: EmptyLines; CurrFmt after the
    // version, three flags, "--", Contain, "TOTAL", HeaderSpan and "Kč";
    // the column count before the two columns (44 and 30 bytes); the first
    // column's data type after its name and caption; the last column's
    // alignment before its default and its last flag.
    const qsizetype emptyLines = 4;
    // 4 + 3 + 3 + 1 + 6 + 4 + 3 = 24, the sum of the sizes the comment above lists, in stream
    // order.
    const qsizetype currFmt = 4 + 3 + 3 + 1 + 6 + 4 + 3;
    // The count sits four bytes before the two columns. The check on the following lines shows it
    // stored as 1 for two columns.
    const qsizetype count = good.size() - 44 - 30 - 4;
    // Skips the count (4), then the first column's name (6) and caption (12), to reach its 4-byte
    // data type.
    const qsizetype type = count + 4 + 6 + 12;
    // The last column has an empty default (1 byte) and one flag (1 byte), and its 4-byte
    // alignment comes just before them.
    const qsizetype alignment = good.size() - 1 - 1 - 4;
    auto patched = [&](qsizetype at, const QByteArray &with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    // These checks pin each offset to the value fullLayout() is known to write there. If the
    // stream's layout changes, the test fails here instead of patching the wrong bytes.
    QCOMPARE(good.mid(currFmt, 4).toHex(), QByteArray("03000000"));
    QCOMPARE(good.mid(count, 4).toHex(), QByteArray("01000000"));
    QCOMPARE(good.mid(type, 4).toHex(), QByteArray("0e000000"));
    QCOMPARE(good.mid(alignment, 4).toHex(), QByteArray("01000000"));

    QTest::newRow("nothing") << QByteArray();
    // Real text data repeated so there are enough bytes to get past the version and flags before
    // the content stops making sense.
    QTest::newRow("text file") << QByteArray("Name;City\r\nAda;Zagreb\r\n").repeated(8);
    QTest::newRow("PNG picture") << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") +
                                        QByteArray(64, '\0');
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        // Output of other writers in the same streams module, which share the primitive encodings
        // but not the layout's structure.
        WriteStrings({QStringLiteral("a"), QStringLiteral("b")}, b);
        QTest::newRow("string list") << b.data();
    }
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        FontSpec font;
        font.name = QStringLiteral("Arial");
        WriteFont(font, b);
        QTest::newRow("font") << b.data();
    }
    // A flag byte other than 0 or 1 is refused rather than taken as true.
    QTest::newRow("flag of 2") << patched(emptyLines, QByteArray("\x02"));
    QTest::newRow("currency format 4") << patched(currFmt, QByteArray::fromHex("04000000"));
    // A count near the int maximum must be refused before anything tries to hold that many
    // columns.
    QTest::newRow("two billion columns") << patched(count, QByteArray::fromHex("ffffff7f"));
    // -1 is the only negative count the writer produces, for an empty list; -2 is refused.
    QTest::newRow("column count -2") << patched(count, QByteArray::fromHex("feffffff"));
    QTest::newRow("memo column") << patched(type, QByteArray::fromHex("10000000"));
    QTest::newRow("bytes column") << patched(type, QByteArray::fromHex("0c000000"));
    // Alignments 0 to 2 appear in the other tests; 3 is refused.
    QTest::newRow("alignment 3") << patched(alignment, QByteArray::fromHex("03000000"));
}

void TestAsciiLayout::foreignBlobs()
{
    QFETCH(QByteArray, bytes);
    TGlobalAsciiPty into{QLocale::c()};
    // Each row is refused with the same stream error message, whatever kind of damage it has.
    QCOMPARE(readError(bytes, into), QString::fromLatin1(kStreamReadError));

    // A template file holds one layout and nothing else.
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(StreamError, AsciiTemplates::loadFile(layoutFile(dir, bytes)));
}

void TestAsciiLayout::columnsWiderThanALine_data()
{
    QTest::addColumn<QList<int>>("widths"); // of columns A, B, ...
    QTest::addColumn<QString>("error");     // empty: the layout reads
    // The error texts below give this limit as 16777216 characters.
    const int longest = int(TAsciiReader::kMaxLineBytes);
    // B alone is over the limit, so the message names B by itself and does not give a running
    // total. Adding 5 to 2147483647 would not fit in an int.
    QTest::newRow("2^31 - 1") << QList<int>{5, std::numeric_limits<int>::max()}
                              << "Column B is 2147483647 characters wide; a line holds at most "
                                 "16777216";
    QTest::newRow("one more than a line")
        << QList<int>{longest + 1}
        << "Column A is 16777217 characters wide; a line holds at most 16777216";
    // 8388608 + 8388608 = 16777216 is still allowed; the extra 1 in column C makes 16777217, so
    // the message names the columns up to C.
    QTest::newRow("together more than a line")
        << QList<int>{longest / 2, longest / 2, 1}
        << "The columns up to C are 16777217 characters wide together; a line holds at most "
           "16777216";
    // 16777215 + 1 = 16777216, exactly the limit, so a sum equal to the limit is accepted.
    QTest::newRow("a whole line") << QList<int>{longest - 1, 1} << QString();
}

// A damaged or hostile layout file declaring a column wider than a line
// holds is refused when read, naming the column, whichever way it comes:
// a stream, a file, bytes of the document store.
void TestAsciiLayout::columnsWiderThanALine()
{
    QFETCH(QList<int>, widths);
    QFETCH(QString, error);
    TGlobalAsciiPty l{QLocale::c()};
    for (qsizetype i = 0; i < widths.size(); ++i) {
        TImportFieldDef c;
        // Names columns A, B, C… by position, matching the letters in the expected messages.
        c.Name = QString(QChar(u'A' + int(i)));
        c.Width = widths[i];
        l.Columns << c;
    }
    const QByteArray bytes = streamOf(l);
    QTemporaryDir dir;
    const QString path = layoutFile(dir, bytes);
    if (error.isEmpty()) {
        // The accepted case must load the same way from a file and from raw bytes.
        QVERIFY(AsciiTemplates::loadFile(path).sameLayout(l));
        QVERIFY(AsciiTemplates::fromBytes(bytes).sameLayout(l));
        return;
    }
    auto refusal = [](const std::function<void()> &read) {
        try {
            read();
        } catch (const ConvertError &e) {
            return e.message();
        }
        // Returned when nothing was thrown, so an accepted layout that should have been refused
        // shows up as a mismatch with the expected message.
        return QStringLiteral("(read)");
    };
    TGlobalAsciiPty into = fullLayout();
    QCOMPARE(refusal([&] {
                 QBuffer buffer;
                 buffer.setData(bytes);
                 buffer.open(QIODevice::ReadOnly);
                 into.ReadLayout(buffer);
             }),
             error);
    // The refused read leaves the target as it was, columns included.
    QVERIFY(into.sameLayout(fullLayout()));
    QCOMPARE(refusal([&] { AsciiTemplates::loadFile(path); }), error);
    QCOMPARE(refusal([&] { AsciiTemplates::fromBytes(bytes); }), error);
}

void TestAsciiLayout::lineLengths()
{
    TGlobalAsciiPty l{QLocale::c()};
    auto column = [](FieldType type, int width, AsciiCut cut = AsciiCut::ColumnWidth) {
        TImportFieldDef c;
        c.Name = QStringLiteral("F");
        c.DataType = type;
        c.Width = width;
        c.ImportBy = cut;
        return c;
    };
    l.Columns = {column(FieldType::String, 3), column(FieldType::SmallInt, 5),
                 column(FieldType::Boolean, 10)};
    // 3 + 2, 15, 10.
    QCOMPARE(l.EstimatedLineLength(), 30);
    QCOMPARE(l.RecordLength(), 18);
    l.Columns << column(FieldType::Integer, 0) << column(FieldType::Word, 0)
              << column(FieldType::AutoInc, 0) << column(FieldType::Float, 0)
              << column(FieldType::Currency, 0) << column(FieldType::BCD, 0)
              << column(FieldType::Date, 0) << column(FieldType::Time, 0)
              << column(FieldType::DateTime, 0);
    // The nine width-0 columns add 45 + 60 + 120 = 225, giving 255.
    QCOMPARE(l.EstimatedLineLength(), 30 + 3 * 15 + 3 * 20 + 3 * 40);
    l.Columns << column(FieldType::String, 4, AsciiCut::Terminator);
    // Once any column is cut by a terminator, the record has no fixed length, and RecordLength
    // throws the generic Error with kVariableLengthError instead of returning a number.
    try {
        l.RecordLength();
        QFAIL("a terminated column has no fixed length");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QString::fromLatin1(kVariableLengthError));
    }
}

// One column per field of the types a text holds, sized and trimmed as
// the field shows: an in-memory table keeps every type as it was made.
void TestAsciiLayout::layoutFromDataSet()
{
    Session session;
    registerBuiltinDrivers(session.drivers());
    Database db(&session);
    db.setDriverName(QStringLiteral("MEMORY"));
    QVERIFY(db.connect());
    Table t;
    t.setDatabase(&db);
    t.setTableName(QStringLiteral("ALL"));
    // Ten fields go in, and only eight columns are expected below: the Memo and Graphic fields get
    // no column.
    t.setFieldDefs({{QStringLiteral("ID"), FieldType::AutoInc},
                    {QStringLiteral("NAME"), FieldType::String, 25},
                    {QStringLiteral("SMALL"), FieldType::SmallInt},
                    {QStringLiteral("COUNT"), FieldType::Integer},
                    {QStringLiteral("PRICE"), FieldType::Currency},
                    {QStringLiteral("DAY"), FieldType::Date},
                    {QStringLiteral("NOTES"), FieldType::Memo},
                    {QStringLiteral("OK"), FieldType::Boolean},
                    {QStringLiteral("PHOTO"), FieldType::Graphic},
                    {QStringLiteral("AT"), FieldType::Time}});
    t.createTable();
    t.open();
    // The display label becomes the column's caption, and the field's alignment becomes the
    // column's alignment.
    t.fieldByName(u"NAME")->setDisplayLabel(QStringLiteral("Customer name"));
    t.fieldByName(u"DAY")->setAlignment(Qt::AlignHCenter);

    TGlobalAsciiPty l{QLocale::c()};
    l.LayoutFromDataSet(t);
    QStringList got;
    // Each line is name, caption, type name, width, alignment code, left and right trim marks, and
    // the terminator in hash notation.
    for (const TImportFieldDef &c : l.Columns)
        got << QStringLiteral("%1 %2 %3 %4 %5%6%7 %8")
                   .arg(c.Name, c.Caption, fieldTypeName(c.DataType))
                   .arg(c.Width)
                   .arg(int(c.Alignment))
                   .arg(c.TrimLeft ? "L" : "-", c.TrimRight ? "R" : "-")
                   .arg(toHashNotation(c.TerminatedWith));
    // The boolean's width comes from the field's display width, so the expected text is built from
    // the same field rather than a fixed number.
    const int boolWidth = t.fieldByName(u"OK")->displayWidth();
    // Alignment 0 trims only on the right, 1 only on the left, and 2, the centred DAY field, trims
    // both sides. The string keeps its size of 25; the other types get widths fixed per type.
    QCOMPARE(got, QStringList({"ID ID AutoInc 11 1L- #9", "NAME Customer name String 25 0-R #9",
                               "SMALL SMALL SmallInt 6 1L- #9", "COUNT COUNT Integer 11 1L- #9",
                               "PRICE PRICE Currency 20 1L- #9", "DAY DAY Date 22 2LR #9",
                               QStringLiteral("OK OK Boolean %1 0-R #9").arg(boolWidth),
                               "AT AT Time 22 0-R #9"}));
    for (const TImportFieldDef &c : l.Columns) {
        QCOMPARE(c.ImportBy, AsciiCut::ColumnWidth);
        QCOMPARE(c.TrimChar, QChar(u' '));
        QVERIFY(!c.RemoveSpaces && !c.StopOnError && c.DefaultVal.isEmpty());
    }
}

void TestAsciiLayout::fieldsFromLayout()
{
    Session session;
    registerBuiltinDrivers(session.drivers());
    Database db(&session);
    db.setDriverName(QStringLiteral("MEMORY"));
    QVERIFY(db.connect());
    // The two columns from fullLayout() plus two new ones should become four fields in order.
    TGlobalAsciiPty l = fullLayout();
    TImportFieldDef name;
    name.Name = QStringLiteral("NAME");
    name.Caption = QStringLiteral("Full name");
    name.Width = 40;
    // Neither column sets DataType; both come out as String fields.
    TImportFieldDef note; // a string without a width gets no size
    note.Name = QStringLiteral("NOTE");
    l.Columns << name << note;

    Table t;
    t.setDatabase(&db);
    t.setTableName(QStringLiteral("FROMLAYOUT"));
    // The fields must be defined from the layout before createTable, which builds the table from
    // the fields that exist at that point.
    l.CreateFieldsFromLayout(t);
    t.createTable();
    t.open();
    QCOMPARE(t.fieldCount(), 4);
    QCOMPARE(t.field(0)->fieldName(), QStringLiteral("ŠIFRA"));
    QCOMPARE(t.field(0)->dataType(), FieldType::AutoInc);
    QCOMPARE(t.field(0)->displayLabel(), QStringLiteral("Šifra kupca"));
    QCOMPARE(t.field(1)->dataType(), FieldType::DateTime);
    QCOMPARE(t.field(2)->dataType(), FieldType::String);
    QCOMPARE(t.field(2)->size(), 40);
    QCOMPARE(t.field(2)->displayLabel(), QStringLiteral("Full name"));
    // A width of 0 gives a string field a size of 0.
    QCOMPARE(t.field(3)->size(), 0);
}

void TestAsciiLayout::newLayoutTakesTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    // One character each, read in this order from ThSep, DecSep, DateSep and TimeSep.
    QTest::addColumn<QString>("separators"); // thousand, decimal, date, time
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("negative");
    QTest::addColumn<int>("decimals");
    // In the mask "/" stands for the date separator.
    QTest::addColumn<QString>("shortDate");
    QTest::newRow("en_US") << "en_US"
                           << ",./:"
                           << "$" << 0 << 0 << 2 << "m/d/yyyy";
    QTest::newRow("de_DE") << "de_DE"
                           << ".,.:"
                           << "€" << 3 << 8 << 2 << "dd/mm/yyyy";
    // A narrow no-break blank groups French digits.
    QTest::newRow("fr_FR") << "fr_FR"
                           << " ,/:"
                           << "€" << 3 << 15 << 2 << "dd/mm/yyyy";
    QTest::newRow("nl_NL") << "nl_NL"
                           << ".,-:"
                           << "€" << 2 << 14 << 2 << "dd/mm/yyyy";
}

void TestAsciiLayout::newLayoutTakesTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, separators);
    QFETCH(QString, symbol);
    QFETCH(int, format);
    QFETCH(int, negative);
    QFETCH(int, decimals);
    QFETCH(QString, shortDate);
    // A new layout takes its separators, currency settings, decimals and short date only from the
    // locale it is given.
    const TGlobalAsciiPty l{QLocale(locale)};
    const QChar got[] = {l.ThSep, l.DecSep, l.DateSep, l.TimeSep};
    QCOMPARE(QString(got, 4), separators);
    QCOMPARE(l.CurrStr, symbol);
    QCOMPARE(l.CurrFmt, format);
    QCOMPARE(l.NegCurrFmt, negative);
    QCOMPARE(l.Decimals, decimals);
    QCOMPARE(l.ShortDate, shortDate);
    QVERIFY(l.EmptyLines);
    // These defaults do not depend on the locale.
    QVERIFY(l.KeepProblemText);
    QVERIFY(l.Columns.isEmpty());
    // What the locale writes, the layout writes.
    const QString plainLocale = QLocale(locale)
                                    .toCurrencyString(-1234.5)
                                    .replace(QChar(0x202F), u' ')
                                    .replace(QChar(0xA0), u' ');
    QCOMPARE(
        formatCurrency(Currency::fromDouble(-1234.5), l.currencySettings(), l.formatSettings()),
        plainLocale);
}

void TestAsciiLayout::currencyForms_data()
{
    QTest::addColumn<int>("negativeFormat");
    QTest::addColumn<QString>("text");
    // Indexed by negative-format code: for example, code 0 puts the amount in brackets,
    // "($1,234.50)". The texts show the default symbol "$", comma grouping and two decimals.
    const char *const forms[] = {"($1,234.50)", "-$1,234.50",  "$-1,234.50",   "$1,234.50-",
                                 "(1,234.50$)", "-1,234.50$",  "1,234.50-$",   "1,234.50$-",
                                 "-1,234.50 $", "-$ 1,234.50", "1,234.50 $-",  "$ 1,234.50-",
                                 "$ -1,234.50", "1,234.50- $", "($ 1,234.50)", "(1,234.50 $)"};
    for (int code = 0; code < 16; ++code)
        QTest::addRow("%d", code) << code << QString::fromLatin1(forms[code]);
}

// Every negative form is written as its code says and reads back.
void TestAsciiLayout::currencyForms()
{
    QFETCH(int, negativeFormat);
    QFETCH(QString, text);
    CurrencySettings cs;
    cs.negativeFormat = negativeFormat;
    const FormatSettings fs;
    const Currency amount = Currency::fromDouble(-1234.5);
    // The same code and settings must both produce the text and parse it back to exactly -1234.5.
    QCOMPARE(formatCurrency(amount, cs, fs), text);
    QCOMPARE(parseCurrency(text, cs, fs), std::optional<Currency>(amount));
    // A bare number with no sign or symbol parses as positive 1234.5.
    QCOMPARE(parseCurrency(QStringLiteral("1234.5"), cs, fs), std::optional<Currency>(-amount));
    // A symbol with no digits, or trailing junk after the digits, gives no value rather than a
    // partial one.
    QCOMPARE(parseCurrency(QStringLiteral("$"), cs, fs), std::nullopt);
    QCOMPARE(parseCurrency(QStringLiteral("$12x"), cs, fs), std::nullopt);
}

void TestAsciiLayout::templates()
{
    QTemporaryDir data;
    // Set before the store is constructed, so its directory lands under the temporary folder.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    AsciiTemplates store;
    QCOMPARE(store.directory(), data.filePath(QStringLiteral("Harnwick/templates")));
    QVERIFY(store.names().isEmpty());

    const TGlobalAsciiPty full = fullLayout();
    store.save(QStringLiteral("Kupci"), full);
    TGlobalAsciiPty other{QLocale::c()};
    store.save(QStringLiteral("Another"), other);
    // The names come back in alphabetical order, not in the order they were saved.
    QCOMPARE(store.names(), QStringList({"Another", "Kupci"}));
    QVERIFY(store.load(QStringLiteral("Kupci")).sameLayout(full));
    // The file holds exactly the layout's stream.
    QFile file(store.path(QStringLiteral("Kupci")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), streamOf(full));
    file.close();

    // Replacing is asked for; without it the stored template stays.
    QVERIFY_THROWS_EXCEPTION(Error, store.save(QStringLiteral("Kupci"), other));
    QVERIFY(store.load(QStringLiteral("Kupci")).sameLayout(full));
    // With true as the third argument, the existing template is replaced.
    store.save(QStringLiteral("Kupci"), other, true);
    QVERIFY(store.load(QStringLiteral("Kupci")).sameLayout(other));

    store.remove(QStringLiteral("Another"));
    QCOMPARE(store.names(), QStringList({"Kupci"}));
    // Loading a removed name throws instead of returning a default layout.
    QVERIFY_THROWS_EXCEPTION(Error, store.load(QStringLiteral("Another")));

    // Names stay inside the folder.
    for (const char *bad : {"", "../escape", "a/b", ".hidden", "..", "a\\b"}) {
        QVERIFY_THROWS_EXCEPTION(Error, store.save(QString::fromLatin1(bad), other));
        QVERIFY_THROWS_EXCEPTION(Error, store.load(QString::fromLatin1(bad)));
    }
    // Confirms that "../escape" wrote nothing one level above the templates folder.
    QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("Harnwick/escape.layout"))));
}

void TestAsciiLayout::describesItself()
{
    TGlobalAsciiPty l{QLocale::c()};
    TImportFieldDef a;
    a.Name = QStringLiteral("A");
    a.Width = 3;
    TImportFieldDef b = a;
    b.Name = QStringLiteral("B");
    b.Width = 5;
    b.TrimChar = u'\t';
    l.Columns = {a, b};
    QStringList text = describeLayout(l);
    // The record length 8 is the widths 3 + 5.
    QVERIFY(text.contains(QStringLiteral("Record length=8")));
    // Column B's line is tab-separated; the value after the width, 4 here, is given because every
    // column is cut by width.
    QCOMPARE(text.last(),
             QStringLiteral("B\t\tString\t5\t4\tLeft justify\t#9\tColumn width\tNo\tNo\tNo\t#9\t"));
    l.Columns[1].ImportBy = AsciiCut::Terminator;
    text = describeLayout(l);
    // With B cut by a terminator, the description shows the variable-length message, and the value
    // after B's width is left empty.
    QVERIFY(text.contains(QString::fromLatin1(kVariableLengthError)));
    QVERIFY(text.last().startsWith(QStringLiteral("B\t\tString\t5\t\t")));
}

QTEST_GUILESS_MAIN(TestAsciiLayout)
#include "tst_asciilayout.moc"
