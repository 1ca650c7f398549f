// Exporting a table to text files by a layout: the files byte for byte
// against small golden files, read back by the import, and what the
// questions, a cancel and the refusals leave of a file already there.

#include "common/errors.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/session.h"
#include "engine/table.h"
#include "transfer/ascii/asciilayout.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace dorvane;

// Lets a layout be a QTest data column, so the data-driven tests can hand whole layouts to QFETCH.
Q_DECLARE_METATYPE(dorvane::TGlobalAsciiPty)

namespace {

// Every other property of the column keeps its default; callers set trims, captions and default
// values on the returned copy.
TImportFieldDef column(const char *name, AsciiCut cut, int width, AsciiAlign alignment,
                       const QString &terminator = QStringLiteral(";"))
{
    TImportFieldDef c;
    c.Name = QString::fromLatin1(name);
    c.ImportBy = cut;
    c.Width = width;
    c.Alignment = alignment;
    c.TerminatedWith = terminator;
    return c;
}

// Formats of a Central European layout: 1.234,50 €, 05.03.2021.
TGlobalAsciiPty europeanLayout()
{
    // Starts from the C locale; the fields below replace its separators, currency and decimals for
    // the European formats.
    TGlobalAsciiPty l{QLocale::c()};
    l.ThSep = u'.';
    l.DecSep = u',';
    l.DateSep = u'.';
    // The slashes of the pattern come out as DateSep, which gives the 05.03.2021 of the comment
    // above.
    l.ShortDate = QStringLiteral("dd/mm/yyyy");
    l.CurrStr = QStringLiteral("€");
    l.CurrFmt = 3;
    l.NegCurrFmt = 8;
    l.Decimals = 2;
    l.HeaderSpan = 1;
    return l;
}

// Six fixed columns without RATE, so RATE reads back as "-" in readsBack; each line is
// 4+10+10+11+14+6 = 55 characters wide.
TGlobalAsciiPty fixedLayout()
{
    TGlobalAsciiPty l = europeanLayout();
    TImportFieldDef id = column("ID", AsciiCut::ColumnWidth, 4, AsciiAlign::Right);
    // The cut question's text shows ID 2 written as 0002; trimming '0' on the left turns it back
    // into 2 on import.
    id.TrimChar = u'0';
    id.TrimLeft = true;
    TImportFieldDef name = column("NAME", AsciiCut::ColumnWidth, 10, AsciiAlign::Left);
    name.Caption = QStringLiteral("Customer");
    // Row 40 has no NAME, and in this layout it reads back as "(none)".
    name.DefaultVal = QStringLiteral("(none)");
    name.TrimRight = true;
    // Wolverhampton has 13 characters for a width of 10, which brings the one cut question in
    // goldenFiles and reads back as "lverhampto": of the excess of 3, two go at the start and one
    // at the end.
    TImportFieldDef city = column("CITY", AsciiCut::ColumnWidth, 10, AsciiAlign::Center);
    city.Caption = QStringLiteral("City");
    city.TrimChar = u'.';
    city.TrimLeft = city.TrimRight = true;
    TImportFieldDef since = column("SINCE", AsciiCut::ColumnWidth, 11, AsciiAlign::Left);
    since.TrimRight = true;
    TImportFieldDef balance = column("BALANCE", AsciiCut::ColumnWidth, 14, AsciiAlign::Right);
    balance.TrimLeft = true;
    TImportFieldDef active = column("ACTIVE", AsciiCut::ColumnWidth, 6, AsciiAlign::Right);
    active.TrimLeft = true;
    // The order of Columns is the order on the line, not the table's field order.
    l.Columns = {id, name, city, since, balance, active};
    return l;
}

// All seven fields are cut by the default ";" terminator, so every value, however long, reads back
// whole.
TGlobalAsciiPty delimitedLayout()
{
    TGlobalAsciiPty l = europeanLayout();
    for (const char *name : {"ID", "NAME", "CITY", "SINCE", "BALANCE", "RATE", "ACTIVE"})
        l.Columns << column(name, AsciiCut::Terminator, 0, AsciiAlign::Left);
    l.Columns[1].Caption = QStringLiteral("Customer");
    // UTF-8 keeps Å, which the Windows-1250 file of fixedLayout turns into "?".
    l.setEncoding(AsciiEncoding::Utf8);
    return l;
}

// Fixed columns between terminated ones: a terminated column ends at its
// terminator when another follows, a fixed one at its width.
TGlobalAsciiPty mixedLayout()
{
    TGlobalAsciiPty l = europeanLayout();
    // No header line, so the file starts with the first record.
    l.HeaderSpan = 0;
    TImportFieldDef name = column("NAME", AsciiCut::ColumnWidth, 8, AsciiAlign::Left);
    name.TrimRight = true;
    // ID and RATE end in "|", CITY in the two-character "::"; NAME is cut at 8, which O'Brien's 7
    // characters fit, so no cut question comes.
    l.Columns = {column("ID", AsciiCut::Terminator, 0, AsciiAlign::Left, QStringLiteral("|")), name,
                 column("CITY", AsciiCut::Terminator, 0, AsciiAlign::Left, QStringLiteral("::")),
                 column("RATE", AsciiCut::Terminator, 0, AsciiAlign::Left, QStringLiteral("|"))};
    return l;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing file reads as the text "(no file)", which a failed QCOMPARE then shows.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate removes anything longer from an earlier write, so the file holds exactly the given
    // bytes.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QString golden(const QString &name)
{
    // Golden files lie under ascii/ in the folder DORVANE_TEST_DATA names.
    return QDir(qEnvironmentVariable("DORVANE_TEST_DATA"))
        .filePath(QStringLiteral("ascii/") + name);
}

// Renders a value as the expected rows write it: null as "-", Currency by its own text (1234.5,
// -77), dates as ISO (2021-03-05).
QString shown(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("-");
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toString();
    if (v.metaType() == QMetaType::fromType<QDate>())
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

QStringList rowsOf(DataSet &t)
{
    QStringList rows;
    // Walks from the first record to eof, leaving t at its end; each row is its values joined by
    // "|".
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (int i = 0; i < t.fieldCount(); ++i)
            values << shown(t.field(i)->value());
        rows << values.join(u'|');
    }
    return rows;
}

} // namespace

class TestAsciiExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void goldenFiles_data();
    void goldenFiles();
    void readsBack_data();
    void readsBack();
    void paddingAndCutting_data();
    void paddingAndCutting();
    void cutQuestionNoKeepsTheOldFile();
    void breakingValues();
    void cancelKeepsTheOldFile();
    void refusals();

private:
    std::unique_ptr<Table> customers(const QString &name = QStringLiteral("CUSTOMERS"));

    std::unique_ptr<Session> m_session;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before every test function, so each gets a new temporary folder and a new in-memory
// database.
void TestAsciiExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_session = std::make_unique<Session>();
    registerBuiltinDrivers(m_session->drivers());
    m_db = std::make_unique<Database>(m_session.get());
    m_db->setDriverName(QStringLiteral("MEMORY"));
    m_db->setParams({QStringLiteral("DATABASE NAME=export")});
    QVERIFY(m_db->connect());
}

// Every name gets the same seven fields; only CUSTOMERS is filled with the four rows, and any
// other name returns an empty open table for the test to fill or for the import to read into.
std::unique_ptr<Table> TestAsciiExport::customers(const QString &name)
{
    auto t = std::make_unique<Table>();
    t->setDatabase(m_db.get());
    t->setTableName(name);
    t->setFieldDefs({{QStringLiteral("ID"), FieldType::Integer},
                     {QStringLiteral("NAME"), FieldType::String, 20},
                     {QStringLiteral("CITY"), FieldType::String, 20},
                     {QStringLiteral("SINCE"), FieldType::Date},
                     {QStringLiteral("BALANCE"), FieldType::Currency},
                     {QStringLiteral("RATE"), FieldType::Float},
                     {QStringLiteral("ACTIVE"), FieldType::Boolean}});
    t->createTable();
    t->open();
    if (name != QLatin1String("CUSTOMERS"))
        return t;
    t->appendRecord({1, QStringLiteral("Novák"), QStringLiteral("Čačak"), QDate(2021, 3, 5),
                     QVariant::fromValue(Currency::fromDouble(1234.5)), 0.25, true});
    t->appendRecord({2, QStringLiteral("O'Brien"), QStringLiteral("Wolverhampton"),
                     QDate(1999, 12, 31), QVariant::fromValue(Currency::fromDouble(-77)), 12.5,
                     false});
    // Å is no character of Windows-1250.
    t->appendRecord({13, QStringLiteral("Åström"), QStringLiteral("Lund"), QDate(2024, 2, 29),
                     QVariant::fromValue(Currency::fromDouble(1000000)), -3.0, true});
    // A record whose fields are all null except ID shows how nulls are written and read back.
    t->appendRecord({40, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    return t;
}

void TestAsciiExport::goldenFiles_data()
{
    QTest::addColumn<TGlobalAsciiPty>("layout");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("cutQuestions");
    // Only the fixed layout cuts a value (Wolverhampton in CITY), so only it asks once.
    QTest::newRow("fixed, Windows-1250") << fixedLayout() << "fixed.txt" << 1;
    QTest::newRow("terminated, UTF-8") << delimitedLayout() << "delimited.txt" << 0;
    QTest::newRow("mixed") << mixedLayout() << "mixed.txt" << 0;
}

void TestAsciiExport::goldenFiles()
{
    QFETCH(TGlobalAsciiPty, layout);
    QFETCH(QString, file);
    QFETCH(int, cutQuestions);
    std::unique_ptr<Table> t = customers();
    // The cursor starts on a record other than the first, to check at the end that the export puts
    // it back.
    t->setRecordNumber(2);
    int asked = 0;
    QString question;
    qint64 progressMax = -1;
    AsciiCallbacks cb;
    // The maximum is the number of records, 4 for CUSTOMERS.
    cb.beginProgress = [&](const QString &, qint64 maximum) { progressMax = maximum; };
    // Yes to every cut; question keeps the last one asked, to compare its text.
    cb.confirmCut = [&](const QString &field, const QString &text) {
        ++asked;
        question = field + u'|' + text;
        return true;
    };
    layout.setCallbacks(cb);
    const QString out = m_dir->filePath(file);
    QVERIFY(layout.ExportAscii(t.get(), out));
    QCOMPARE(readFile(out), readFile(golden(file)));
    QCOMPARE(asked, cutQuestions);
    // The question ends in the line written so far: ID 2 right-aligned to four with zeros, then
    // O'Brien padded to ten.
    if (asked)
        QCOMPARE(question, QStringLiteral("CITY|Allowed column widths are too small. Cut "
                                          "exceeding text?(CITY)\r\n0002O'Brien   "));
    QCOMPARE(progressMax, 4);
    // The source is where it was.
    QCOMPARE(t->recordNumber(), 2);
}

void TestAsciiExport::readsBack_data()
{
    QTest::addColumn<TGlobalAsciiPty>("layout");
    QTest::addColumn<QStringList>("rows");
    const QStringList all = {"1|Novák|Čačak|2021-03-05|1234.5|0.25|true",
                             "2|O'Brien|Wolverhampton|1999-12-31|-77|12.5|false",
                             "13|Åström|Lund|2024-02-29|1000000|-3|true", "40|-|-|-|-|-|-"};
    QTest::newRow("terminated, UTF-8") << delimitedLayout() << all;
    // Only what the columns hold: a cut city, no rate; Windows-1250 has no Å.
    QTest::newRow("fixed, Windows-1250")
        << fixedLayout()
        << QStringList{"1|Novák|Čačak|2021-03-05|1234.5|-|true",
                       "2|O'Brien|lverhampto|1999-12-31|-77|-|false",
                       "13|?ström|Lund|2024-02-29|1000000|-|true", "40|(none)|-|-|-|-|-"};
    QTest::newRow("mixed") << mixedLayout()
                           << QStringList{"1|Novák|Čačak|-|-|0.25|-",
                                          "2|O'Brien|Wolverhampton|-|-|12.5|-",
                                          "13|?ström|Lund|-|-|-3|-", "40|-|-|-|-|-|-"};
}

// What the export writes, the import reads: the same layout, the header
// line skipped.
void TestAsciiExport::readsBack()
{
    QFETCH(TGlobalAsciiPty, layout);
    QFETCH(QStringList, rows);
    std::unique_ptr<Table> t = customers();
    const QString file = m_dir->filePath(QStringLiteral("out.txt"));
    QVERIFY(layout.ExportAscii(t.get(), file));
    // An empty table of the same fields, which the import fills.
    std::unique_ptr<Table> back = customers(QStringLiteral("BACK"));
    // The import is set to Auto rather than the encoding the export wrote.
    layout.setEncoding(AsciiEncoding::Auto);
    layout.ImportAscii(back.get(), 0, file, false);
    QCOMPARE(rowsOf(*back), rows);
}

void TestAsciiExport::paddingAndCutting_data()
{
    // Alignment as a number (0 left, 1 right, 2 centred, as the row names show), cast to
    // AsciiAlign for the column.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    // Centred padding puts the odd space after: 7 spaces around abc are 3 before and 4 after, 5
    // around abcd are 2 and 3.
    QTest::newRow("centred abc in 10") << 2 << 10 << "abc"
                                       << "   abc    ";
    QTest::newRow("centred abcd in 9") << 2 << 9 << "abcd"
                                       << "  abcd   ";
    QTest::newRow("left") << 0 << 6 << "abc"
                          << "abc   ";
    QTest::newRow("right") << 1 << 6 << "abc"
                           << "   abc";
    QTest::newRow("exact") << 2 << 3 << "abc"
                           << "abc";
    QTest::newRow("left cut") << 0 << 4 << "abcdefg"
                              << "abcd";
    QTest::newRow("right cut") << 1 << 4 << "abcdefg"
                               << "defg";
    // An excess of 3: two dropped at the start, one at the end.
    QTest::newRow("centred cut") << 2 << 4 << "abcdefg"
                                 << "cdef";
    // A width of 0 writes nothing of the value, leaving only the line end.
    QTest::newRow("width 0") << 0 << 0 << "abc"
                             << "";
}

void TestAsciiExport::paddingAndCutting()
{
    QFETCH(int, alignment);
    QFETCH(int, width);
    QFETCH(QString, text);
    QFETCH(QString, line);
    std::unique_ptr<Table> t = customers(QStringLiteral("ONE"));
    // Only ID and NAME are given; the other fields stay null.
    t->appendRecord({1, text});
    TGlobalAsciiPty l{QLocale::c()};
    l.Columns = {column("NAME", AsciiCut::ColumnWidth, width, AsciiAlign(alignment))};
    const QString file = m_dir->filePath(QStringLiteral("one.txt"));
    QVERIFY(l.ExportAscii(t.get(), file));
    // The expected file is only the line and CRLF, so this bare layout writes no header line.
    QCOMPARE(readFile(file), line.toLatin1() + "\r\n");
}

// No to the cut question ends the export and leaves the old file.
void TestAsciiExport::cutQuestionNoKeepsTheOldFile()
{
    std::unique_ptr<Table> t = customers();
    TGlobalAsciiPty l = fixedLayout();
    int asked = 0;
    AsciiCallbacks cb;
    cb.confirmCut = [&](const QString &, const QString &) {
        ++asked;
        return false;
    };
    l.setCallbacks(cb);
    const QString file = m_dir->filePath(QStringLiteral("old.txt"));
    // A file already there, to see whether a failed export leaves it alone.
    writeFile(file, "old contents\r\n");
    QVERIFY(!l.ExportAscii(t.get(), file));
    QCOMPARE(asked, 1);
    QCOMPARE(readFile(file), QByteArray("old contents\r\n"));
    // Only old.txt is left in the folder: the stopped export left no other file behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({"old.txt"}));
    // Without anyone to ask, Yes is the answer.
    l.setCallbacks({});
    QVERIFY(l.ExportAscii(t.get(), file));
    QCOMPARE(readFile(file), readFile(golden(QStringLiteral("fixed.txt"))));
}

// A value holding its column's terminator or a line break: asked once, No
// the default.
void TestAsciiExport::breakingValues()
{
    std::unique_ptr<Table> t = customers(QStringLiteral("BREAKING"));
    t->appendRecord({1, QStringLiteral("a;b")});
    t->appendRecord({2, QStringLiteral("two\nlines")});
    t->appendRecord({3, QStringLiteral("plain")});
    TGlobalAsciiPty l{QLocale::c()};
    l.Columns = {column("ID", AsciiCut::Terminator, 0, AsciiAlign::Left),
                 column("NAME", AsciiCut::Terminator, 0, AsciiAlign::Left)};
    const QString file = m_dir->filePath(QStringLiteral("b.txt"));
    writeFile(file, "old\r\n");
    // Nobody to ask: No.
    QVERIFY(!l.ExportAscii(t.get(), file));
    QCOMPARE(readFile(file), QByteArray("old\r\n"));

    QStringList asked;
    bool answer = false;
    AsciiCallbacks cb;
    cb.confirmBreakingValue = [&](const QString &field, const QString &question) {
        asked << field + u'|' + question;
        return answer;
    };
    l.setCallbacks(cb);
    QVERIFY(!l.ExportAscii(t.get(), file));
    // Both a;b and two\nlines break their lines, yet only one question comes, at the first of
    // them, with the line so far ("1;"); No writes nothing.
    QCOMPARE(asked, QStringList({"NAME|A value of field NAME holds its column's terminator or a "
                                 "line break, so its line will not read back as it was written. "
                                 "Write it anyway?\r\n1;"}));
    QCOMPARE(readFile(file), QByteArray("old\r\n"));
    answer = true;
    asked.clear();
    QVERIFY(l.ExportAscii(t.get(), file));
    // One Yes covers every breaking value of the export.
    QCOMPARE(asked.size(), 1);
    // The values are written as they are: the ";" in a;b and the bare line feed stay, and each
    // record ends in CRLF.
    QCOMPARE(readFile(file), QByteArray("1;a;b\r\n2;two\nlines\r\n3;plain\r\n"));
    // In a fixed column only a line break breaks the line.
    l.Columns[1].ImportBy = AsciiCut::ColumnWidth;
    l.Columns[1].Width = 9;
    asked.clear();
    QVERIFY(l.ExportAscii(t.get(), file));
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().endsWith(QStringLiteral("\r\n2;")));
}

void TestAsciiExport::cancelKeepsTheOldFile()
{
    std::unique_ptr<Table> t = customers(QStringLiteral("MANY"));
    // Enough records for more than one progress report.
    for (int i = 0; i < 2000; ++i)
        t->appendRecord({i, QStringLiteral("n%1").arg(i)});
    TGlobalAsciiPty l{QLocale::c()};
    l.Columns = {column("ID", AsciiCut::Terminator, 0, AsciiAlign::Left)};
    const QString file = m_dir->filePath(QStringLiteral("c.txt"));
    writeFile(file, "old\r\n");
    QList<qint64> positions;
    AsciiCallbacks cb;
    cb.progress = [&](qint64 position, const QString &) {
        positions << position;
        // Returning false on the second report cancels the export.
        return positions.size() < 2;
    };
    l.setCallbacks(cb);
    // A cancel throws an Error, where No to a question makes ExportAscii return false.
    try {
        l.ExportAscii(t.get(), file);
        QFAIL("not cancelled");
    } catch (const Error &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("The export was cancelled; %1 was left as it was.").arg(file));
    }
    // Progress comes every 512 records, so the cancel comes at record 1024.
    QCOMPARE(positions, QList<qint64>({512, 1024}));
    QCOMPARE(readFile(file), QByteArray("old\r\n"));
    // No other file is left in the folder after the cancel.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({"c.txt"}));
}

void TestAsciiExport::refusals()
{
    std::unique_ptr<Table> t = customers();
    const QString file = m_dir->filePath(QStringLiteral("r.txt"));
    writeFile(file, "old\r\n");
    TGlobalAsciiPty l{QLocale::c()};
    // The message an export throws, or an empty string when it writes without throwing.
    auto refused = [&]() -> QString {
        try {
            l.ExportAscii(t.get(), file);
        } catch (const Error &e) {
            return e.message();
        }
        return QString();
    };
    // The checks come in order: no columns, then a column without a name, then a name the table
    // does not have.
    QCOMPARE(refused(), QString::fromLatin1(kNoColumnsError));
    l.Columns = {column("ID", AsciiCut::ColumnWidth, 3, AsciiAlign::Left),
                 column("", AsciiCut::ColumnWidth, 3, AsciiAlign::Left)};
    QCOMPARE(refused(), QString::fromLatin1(kNamelessColumnError));
    l.Columns[1].Name = QStringLiteral("PRICE");
    QCOMPARE(refused(), QStringLiteral("Field 'PRICE' not found"));
    // None of the refusals touched the file already there.
    QCOMPARE(readFile(file), QByteArray("old\r\n"));
    // A folder that does not exist.
    l.Columns.removeLast();
    try {
        l.ExportAscii(t.get(), m_dir->filePath(QStringLiteral("none/r.txt")));
        QFAIL("written into a folder that does not exist");
    } catch (const Error &e) {
        QVERIFY(e.message().startsWith(QStringLiteral("Cannot write file")));
    }
}

// Runs without a GUI application; the callbacks stand where questions would be asked.
QTEST_GUILESS_MAIN(TestAsciiExport)
#include "tst_asciiexport.moc"
