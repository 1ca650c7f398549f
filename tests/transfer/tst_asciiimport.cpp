// Importing text files by a layout into real tables: how lines are cut,
// filtered and converted (into an in-memory table), and what a failed,
// refused or cancelled import leaves in SQLite, dBASE and Paradox tables
// and in the problem file.

#include "common/errors.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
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
#include <unistd.h>

using namespace dorvane;

// Registers TGlobalAsciiPty with the meta-type system so it can be a QtTest data column and be
// fetched by value.
Q_DECLARE_METATYPE(dorvane::TGlobalAsciiPty)

namespace {

// A column cut by width, with every other setting left at its TImportFieldDef default.
TImportFieldDef fixed(const char *name, int width)
{
    TImportFieldDef c;
    c.Name = QString::fromLatin1(name);
    c.Width = width;
    return c;
}

// A column that ends at the first occurrence of terminator. The terminator is given as the
// characters themselves, so "\t" here is a real tab rather than "#9".
TImportFieldDef ended(const char *name, const QString &terminator)
{
    TImportFieldDef c;
    c.Name = QString::fromLatin1(name);
    c.ImportBy = AsciiCut::Terminator;
    c.TerminatedWith = terminator;
    return c;
}

// The layout takes its base settings from the C locale, so only what a test row changes differs
// between rows.
TGlobalAsciiPty layoutOf(const QList<TImportFieldDef> &columns)
{
    TGlobalAsciiPty l{QLocale::c()};
    l.Columns = columns;
    return l;
}

// Turns a field value into comparable text. A null shows as "-", currency uses its own toString,
// dates use ISO form, and doubles use up to 15 significant digits, so 3.0 shows as "3" and 1.5 as
// "1.5".
QString shown(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("-");
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toString();
    if (v.metaType() == QMetaType::fromType<QDate>())
        return v.toDate().toString(Qt::ISODate);
    if (v.metaType() == QMetaType::fromType<double>())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Every record, its named fields' values joined by '|'.
QStringList rowsOf(DataSet &t, const QStringList &fieldNames)
{
    QStringList rows;
    // Leaves the cursor past the last record, so callers must not rely on its position afterwards.
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (const QString &name : fieldNames)
            values << shown(t.fieldByName(name)->value());
        rows << values.join(u'|');
    }
    return rows;
}

// Returns the path so the call can stand as an argument to ImportAscii; any earlier content is
// truncated.
QString writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// A file that cannot be opened reads as "(no file)", so a missing problem file fails a comparison
// visibly instead of matching an empty expectation.
QByteArray readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
}

// Selects the driver and file kind that Places::make builds.
enum class Kind { Sqlite, Dbase, Paradox };

// A SQLite file and a folder of table files, with one table ID (key),
// NAME, AMOUNT in the kind asked for, holding three records.
class Places
{
public:
    // The SQLite file is created empty before connecting. The "tables" folder is made for the
    // STANDARD driver, which holds the dBASE and Paradox files.
    Places()
    {
        registerBuiltinDrivers(m_session.drivers());
        const QString file = m_dir.filePath(QStringLiteral("db.sqlite"));
        QFile(file).open(QIODevice::WriteOnly);
        m_sqlite.setDriverName(QStringLiteral("SQLITE"));
        m_sqlite.setParams({QStringLiteral("DATABASE NAME=") + file});
        m_sqlite.connect();
        QDir().mkpath(m_dir.filePath(QStringLiteral("tables")));
        m_folder.setDriverName(QStringLiteral("STANDARD"));
        m_folder.setParams({QStringLiteral("PATH=") + m_dir.filePath(QStringLiteral("tables"))});
        m_folder.connect();
    }

    // Input files and problem files share this folder, since a problem file is written beside the
    // file read.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    Database &sqlite() { return m_sqlite; }

    // Each call builds table T with three records, IDs 1001 to 1003, matching kOldRows below; the
    // caller owns the returned table.
    std::unique_ptr<Table> make(Kind kind)
    {
        auto t = std::make_unique<Table>();
        t->setDatabase(kind == Kind::Sqlite ? &m_sqlite : &m_folder);
        t->setTableName(kind == Kind::Sqlite  ? QStringLiteral("T")
                        : kind == Kind::Dbase ? QStringLiteral("T.DBF")
                                              : QStringLiteral("T.DB"));
        t->setFieldDefs({FieldDef(QStringLiteral("ID"), FieldType::Integer, 0, true),
                         FieldDef(QStringLiteral("NAME"), FieldType::String, 20),
                         FieldDef(QStringLiteral("AMOUNT"), FieldType::Float)});
        IndexDef key;
        key.fields = QStringLiteral("ID");
        key.unique = true;
        // dBASE gets a unique index named "ID" instead of a primary key, and after createTable it
        // is opened on that index.
        key.primary = kind != Kind::Dbase;
        key.name = kind == Kind::Dbase ? QStringLiteral("ID") : QString();
        t->setIndexDefs({key});
        t->createTable();
        if (kind == Kind::Dbase)
            t->setIndexName(QStringLiteral("ID"));
        t->open();
        // i * 1.5 gives the amounts 1.5, 3 and 4.5.
        for (int i = 1; i <= 3; ++i)
            t->appendRecord({1000 + i, QStringLiteral("old%1").arg(i), i * 1.5});
        return t;
    }

private:
    // Members are built in this order and destroyed in reverse, so both databases go before the
    // session and the temporary folder goes last.
    QTemporaryDir m_dir;
    Session m_session;
    Database m_sqlite{&m_session};
    Database m_folder{&m_session};
};

// The three records make() adds, as shown() prints them.
const QStringList kOldRows = {"1001|old1|1.5", "1002|old2|3", "1003|old3|4.5"};
const QStringList kPlaceFields = {"ID", "NAME", "AMOUNT"};

// "ID;NAME;AMOUNT" lines 1 to count, one line wrong where asked; the IDs
// count from firstId.
QByteArray numberedLines(int count, int faultLine = 0, const char *faultId = nullptr,
                         int firstId = 1)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i) {
        const QByteArray id =
            i == faultLine ? QByteArray(faultId) : QByteArray::number(firstId - 1 + i);
        out += id + ";name " + QByteArray::number(i) + ";" + QByteArray::number(i) + ".25\r\n";
    }
    return out;
}

// Rebuilds the text from 1-based line first onward. Splitting at '\n' keeps each '\r', the '\n' is
// added back, and the empty piece after the last newline is dropped.
QByteArray linesFrom(const QByteArray &text, int first)
{
    const QList<QByteArray> lines = text.split('\n');
    QByteArray out;
    for (qsizetype i = first - 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty())
            out += lines[i] + '\n';
    }
    return out;
}

// AMOUNT's ';' never appears on a line, so AMOUNT, as the last column, takes the rest.
TGlobalAsciiPty placeLayout()
{
    return layoutOf({ended("ID", QStringLiteral(";")), ended("NAME", QStringLiteral(";")),
                     ended("AMOUNT", QStringLiteral(";"))});
}

} // namespace

// Most tests build their own Places for SQLite, dBASE or Paradox tables; cutsFiltersAndConverts
// uses the in-memory database that init makes.
class TestAsciiImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cutsFiltersAndConverts_data();
    void cutsFiltersAndConverts();
    void appendsOrReplaces();
    void failureAtLine57_data();
    void failureAtLine57();
    void failureInALaterBatch_data();
    void failureInALaterBatch();
    void problemFileHonoursTheLimit();
    void cancelLeavesTheTable();
    void refusedBeforeAnyChange_data();
    void refusedBeforeAnyChange();
    void failedRecordOfADataSetIsTakenBack();
    void problemFileWhereTheFolderIsReadOnly();

private:
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Database> m_memory;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest calls init before every test function and every data row, so each starts with a new
// temporary folder, session and memory database.
void TestAsciiImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_session = std::make_unique<Session>();
    registerBuiltinDrivers(m_session->drivers());
    m_memory = std::make_unique<Database>(m_session.get());
    m_memory->setDriverName(QStringLiteral("MEMORY"));
    m_memory->setParams({QStringLiteral("DATABASE NAME=import-")});
    QVERIFY(m_memory->connect());
}

void TestAsciiImport::cutsFiltersAndConverts_data()
{
    QTest::addColumn<TGlobalAsciiPty>("layout");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("rows");
    // LinesRead counts every line taken from the file, including header, blank and filtered lines.
    QTest::addColumn<qint64>("linesRead");
    const QString semi = QStringLiteral(";");

    // Widths 3 and 5 cut "ABCDEFGH" into "ABC" and "DEFGH".
    QTest::newRow("fixed 3 and 5")
        << layoutOf({fixed("A", 3), fixed("B", 5)}) << QByteArray("ABCDEFGH\r\n")
        << QStringList{"ABC|DEFGH"} << qint64(1);
    // After "ABC", B gets the one character left and C gets nothing, which reads as null.
    QTest::newRow("fixed, line shorter than the columns")
        << layoutOf({fixed("A", 3), fixed("B", 5), fixed("C", 0)}) << QByteArray("ABCD\r\n")
        << QStringList{"ABC|D|-"} << qint64(1);
    // A and B end at the first and second ';'; the "c" beyond the last column is dropped.
    QTest::newRow("terminated ; on a;b;c")
        << layoutOf({ended("A", semi), ended("B", semi)}) << QByteArray("a;b;c\r\n")
        << QStringList{"a|b"} << qint64(1);
    // B's "|" is not found, and since B is last it takes "b;c".
    QTest::newRow("terminated ;, the last takes the rest")
        << layoutOf({ended("A", semi), ended("B", QStringLiteral("|"))}) << QByteArray("a;b;c\r\n")
        << QStringList{"a|b;c"} << qint64(1);
    // The second "::" column finds no terminator: it is empty and the last
    // column starts on the same rest.
    QTest::newRow("terminated :: on a::b")
        << layoutOf({ended("A", QStringLiteral("::")), ended("B", QStringLiteral("::")),
                     ended("C", QStringLiteral("#"))})
        << QByteArray("a::b\r\n") << QStringList{"a|-|b"} << qint64(1);
    // A finds no ';', so A is null and the whole line passes on to B.
    QTest::newRow("terminator missing before the last")
        << layoutOf({ended("A", semi), ended("B", semi)}) << QByteArray("xyz\r\n")
        << QStringList{"-|xyz"} << qint64(1);
    // A fixed column may follow a terminated one: the tab ends "first", then B takes 2 characters
    // and C takes 3.
    QTest::newRow("fixed after terminated")
        << layoutOf({ended("A", QStringLiteral("\t")), fixed("B", 2), fixed("C", 3)})
        << QByteArray("first\tXXyyy\r\n") << QStringList{"first|XX|yyy"} << qint64(1);
    {
        TGlobalAsciiPty l = layoutOf({fixed("A", 10)});
        l.HeaderSpan = 2;
        // The first two lines are skipped as header although they are empty. After that, "   " and
        // the empty line count as blank and are dropped, so 6 lines read give 2 records.
        QTest::newRow("header lines skipped even when empty, blank lines later")
            << l << QByteArray("\r\n\r\nA\r\n   \r\n\r\nB\r\n") << QStringList{"A", "B"}
            << qint64(6);
        // Asking for two header lines from a one-line file reads that line and stores nothing.
        QTest::newRow("header longer than the file")
            << l << QByteArray("only\r\n") << QStringList() << qint64(1);
    }
    // The four lines read are A, B, an empty line and one of spaces; only the first two become
    // records.
    QTest::newRow("blank lines at the end add no record")
        << layoutOf({fixed("A", 10)}) << QByteArray("A\r\nB\r\n\r\n   \r\n")
        << QStringList{"A", "B"} << qint64(4);
    {
        TGlobalAsciiPty l = layoutOf({fixed("A", 10)});
        l.EmptyLines = false;
        // With EmptyLines off, a blank line becomes a record whose field is null; the final CRLF
        // does not start a third line.
        QTest::newRow("blank lines kept")
            << l << QByteArray("A\r\n\r\n") << QStringList{"A", "-"} << qint64(2);
    }
    {
        TGlobalAsciiPty l = layoutOf({fixed("A", 10)});
        l.StartWith = true;
        l.StartWithStr = QStringLiteral("--");
        // The last line, "-- z", has no CRLF yet is still read and skipped, which makes 5 lines.
        QTest::newRow("last lines all start with the text")
            << l << QByteArray("A\r\n--x\r\nB\r\n--y\r\n-- z") << QStringList{"A", "B"}
            << qint64(5);
        l.StartWithStr = QStringLiteral("rem");
        // CaseSen is off by default, so "rem" also skips "REM x".
        QTest::newRow("starting with, without case")
            << l << QByteArray("REM x\r\nkeep\r\n") << QStringList{"keep"} << qint64(2);
        l.CaseSen = true;
        // With CaseSen on, "rem" matches only "rem y".
        QTest::newRow("starting with, with case")
            << l << QByteArray("REM x\r\nrem y\r\n") << QStringList{"REM x"} << qint64(2);
    }
    {
        TGlobalAsciiPty l = layoutOf({fixed("A", 10)});
        l.Contain = true;
        l.ContainStr = QStringLiteral("total");
        // Contain matches anywhere in the line, here "TOTAL" inside "sub TOTAL".
        QTest::newRow("containing, without case")
            << l << QByteArray("a\r\nsub TOTAL\r\nb\r\n") << QStringList{"a", "b"} << qint64(3);
        l.CaseSen = true;
        QTest::newRow("containing, with case")
            << l << QByteArray("TOTAL\r\ntotal\r\n") << QStringList{"TOTAL"} << qint64(2);
    }
    {
        // With '.' for thousands and ',' for decimals, "1.234" into integer N gives 1234,
        // "1.234,5" into X gives 1234.5, and "-7,5" into integer N gives -8. M reads an amount
        // with its symbol after a space, under CurrFmt 3 and NegCurrFmt 8.
        TGlobalAsciiPty l = layoutOf({ended("N", semi), ended("X", semi), ended("M", semi)});
        l.ThSep = u'.';
        l.DecSep = u',';
        l.CurrStr = QStringLiteral("€");
        l.CurrFmt = 3;
        l.NegCurrFmt = 8;
        QTest::newRow("thousand separator . in numbers")
            << l << QByteArray("1.234;1.234,5;-1.234,50 \x80\r\n-7,5;0,125;12\r\n")
            << QStringList{"1234|1234.5|-1234.5", "-8|0.125|12"} << qint64(2);
    }
    {
        // N trims leading '0' characters, so "0042" becomes 42 and "0000" becomes empty, hence
        // null. D reads "31122024" without separators as 31 December 2024, and "1.2.2023" with the
        // '.' separator as 1 February 2023.
        TGlobalAsciiPty l = layoutOf({fixed("N", 4), fixed("D", 8)});
        l.ShortDate = QStringLiteral("dd/mm/yyyy");
        l.DateSep = u'.';
        TImportFieldDef n = l.Columns[0];
        n.TrimLeft = true;
        n.TrimChar = u'0';
        l.Columns[0] = n;
        QTest::newRow("packed date, zeros trimmed")
            << l << QByteArray("004231122024\r\n00001.2.2023\r\n")
            << QStringList{"42|2024-12-31", "-|2023-02-01"} << qint64(2);
    }
    {
        // RemoveSpaces turns " 1 2 3  " into "123", and an all-space N falls back to DefaultVal 7.
        // A has width 0, so it is always empty and gets "none". F is last, so it takes "False"
        // even without its ';'.
        TImportFieldDef n = fixed("N", 8);
        n.RemoveSpaces = true;
        n.DefaultVal = QStringLiteral("7");
        TImportFieldDef f = ended("F", QStringLiteral(";"));
        TImportFieldDef a = fixed("A", 0);
        a.DefaultVal = QStringLiteral("none");
        QTest::newRow("spaces removed, defaults")
            << layoutOf({n, a, f}) << QByteArray(" 1 2 3  True;\r\n        False\r\n")
            << QStringList{"123|none|true", "7|none|false"} << qint64(2);
    }
    // The length 9 is passed explicitly because the text holds NUL bytes; the three NULs come out
    // as spaces in A.
    QTest::newRow("NUL in a fixed line, Windows-1250")
        << layoutOf({fixed("A", 4), fixed("B", 3)}) << QByteArray("\x8A\0\0\0ab\xE8\r\n", 9)
        << QStringList{"Š   |abč"} << qint64(1);
    // The same widths applied to UTF-8 text: 4 and 3 count characters, not bytes.
    QTest::newRow("UTF-8, widths count characters")
        << layoutOf({fixed("A", 4), fixed("B", 3)}) << QStringLiteral("ŠŠŠŠčćž\r\n").toUtf8()
        << QStringList{"ŠŠŠŠ|čćž"} << qint64(1);
}

// The memory table has a field for every column name and type the rows use, and each row compares
// only its own layout's column names.
void TestAsciiImport::cutsFiltersAndConverts()
{
    QFETCH(TGlobalAsciiPty, layout);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, rows);
    QFETCH(qint64, linesRead);
    Table t;
    t.setDatabase(m_memory.get());
    t.setTableName(QStringLiteral("T"));
    t.setFieldDefs({{QStringLiteral("A"), FieldType::String, 20},
                    {QStringLiteral("B"), FieldType::String, 20},
                    {QStringLiteral("C"), FieldType::String, 20},
                    {QStringLiteral("N"), FieldType::Integer},
                    {QStringLiteral("X"), FieldType::Float},
                    {QStringLiteral("M"), FieldType::Currency},
                    {QStringLiteral("D"), FieldType::Date},
                    {QStringLiteral("F"), FieldType::Boolean}});
    t.createTable();
    QStringList names;
    for (const TImportFieldDef &c : layout.Columns)
        names << c.Name;
    qint64 told = -1;
    AsciiCallbacks cb;
    // Keeps the last line count reported, which must equal LinesRead.
    cb.linesProcessed = [&](qint64 lines) { told = lines; };
    layout.setCallbacks(cb);
    // Limit 0 imports every line (appendsOrReplaces contrasts it with limit 2); append is on, onto
    // the empty table.
    layout.ImportAscii(&t, 0, writeText(m_dir->filePath(QStringLiteral("in.txt")), file), true);
    // The import leaves the table open, although it was only created here.
    QVERIFY(t.isActive());
    QCOMPARE(rowsOf(t, names), rows);
    QCOMPARE(layout.LinesRead, linesRead);
    QCOMPARE(told, linesRead);
    QVERIFY(layout.problemFileWritten().isEmpty());
    QCOMPARE(layout.target(), &t);
}

// Without append the table's records are replaced; a record limit stops
// early.
void TestAsciiImport::appendsOrReplaces()
{
    Places places;
    std::unique_ptr<Table> t = places.make(Kind::Sqlite);
    TGlobalAsciiPty l = placeLayout();
    const QString file = writeText(places.path(QStringLiteral("in.txt")), numberedLines(3));
    // Appending keeps the three old records; the expected order puts the new IDs 1 to 3 before the
    // old 1001 to 1003.
    l.ImportAscii(t.get(), 0, file, true);
    QCOMPARE(rowsOf(*t, kPlaceFields),
             QStringList({"1|name 1|1.25", "2|name 2|2.25", "3|name 3|3.25"}) + kOldRows);
    // Without append the old records go, and limit 2 stops after two lines.
    l.ImportAscii(t.get(), 2, file, false);
    QCOMPARE(rowsOf(*t, kPlaceFields), QStringList({"1|name 1|1.25", "2|name 2|2.25"}));
    QCOMPARE(l.LinesRead, 2);
}

void TestAsciiImport::failureAtLine57_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QByteArray>("faultId");
    for (const auto &[kind, name] :
         {std::pair{Kind::Sqlite, "SQLite"}, std::pair{Kind::Dbase, "dBASE"},
          std::pair{Kind::Paradox, "Paradox"}}) {
        QTest::addRow("%s, append, no number", name) << kind << true << QByteArray("x57");
        QTest::addRow("%s, replace, no number", name) << kind << false << QByteArray("x57");
        QTest::addRow("%s, append, key of line 5", name) << kind << true << QByteArray("5");
        QTest::addRow("%s, replace, key of line 5", name) << kind << false << QByteArray("5");
    }
}

// With append the 56 records before line 57 stay and the problem file
// holds line 57 on; a replacing import takes everything back, and the
// problem file holds every line.
void TestAsciiImport::failureAtLine57()
{
    QFETCH(Kind, kind);
    QFETCH(bool, append);
    QFETCH(QByteArray, faultId);
    Places places;
    std::unique_ptr<Table> t = places.make(kind);
    const QByteArray text = numberedLines(100, 57, faultId);
    const QString file = writeText(places.path(QStringLiteral("in.txt")), text);
    // A problemText0.txt of earlier: the next free number is taken.
    writeText(places.path(QStringLiteral("problemText0.txt")), "earlier");
    TGlobalAsciiPty l = placeLayout();
    QString told;
    AsciiCallbacks cb;
    cb.problemFileSaved = [&](const QString &message, const QString &) { told = message; };
    l.setCallbacks(cb);
    bool keyViolation = false;
    try {
        l.ImportAscii(t.get(), 0, file, append);
        QFAIL("the import went through");
    } catch (const ConvertError &e) {
        // dBASE numbers are floats.  The error names its line.
        QCOMPARE(e.message(),
                 kind == Kind::Dbase
                     ? QStringLiteral("Line 57: 'x57' is not a valid floating point value")
                     : QStringLiteral("Line 57: 'x57' is not a valid integer value"));
    } catch (const DatabaseError &e) {
        QCOMPARE(e.kind(), DatabaseErrorKind::KeyViolation);
        QVERIFY2(e.message().startsWith(QStringLiteral("Line 57: ")), qPrintable(e.message()));
        keyViolation = true;
    }
    // Only the repeated ID gives a key violation; "x57" fails conversion instead.
    QCOMPARE(keyViolation, faultId == "5");
    // Reading stops at the failing line.
    QCOMPARE(l.LinesRead, 57);

    QStringList expected = kOldRows;
    if (append) {
        for (int i = 1; i <= 56; ++i)
            expected << QStringLiteral("%1|name %1|%1.25").arg(i);
    }
    QStringList rows = rowsOf(*t, kPlaceFields);
    // Both lists are sorted so the check does not depend on the order in which the table returns
    // records.
    rows.sort();
    expected.sort();
    QCOMPARE(rows, expected);
    // The table reads the same when opened afresh.
    t->close();
    t->open();
    rows = rowsOf(*t, kPlaceFields);
    rows.sort();
    QCOMPARE(rows, expected);

    // Number 0 is taken, so the problem file gets number 1 beside in.txt.
    const QString problem = places.path(QStringLiteral("problemText1.txt"));
    QCOMPARE(l.problemFileWritten(), problem);
    // The problem-file callback receives kProblemFileMessage followed by the path.
    QCOMPARE(told, QString::fromLatin1(kProblemFileMessage) + problem);
    QCOMPARE(readText(problem), linesFrom(text, append ? 57 : 1));
    QCOMPARE(readText(places.path(QStringLiteral("problemText0.txt"))), QByteArray("earlier"));
}

void TestAsciiImport::failureInALaterBatch_data()
{
    QTest::addColumn<QByteArray>("faultId");
    QTest::addColumn<bool>("keyViolation");
    QTest::newRow("no number") << QByteArray("x") << false;
    QTest::newRow("key of line 5") << QByteArray("2004") << true;
}

// Lines are read ahead of the rows written: a fault far into the file is
// still found at its line, with every line before it stored.
void TestAsciiImport::failureInALaterBatch()
{
    QFETCH(QByteArray, faultId);
    QFETCH(bool, keyViolation);
    Places places;
    std::unique_ptr<Table> t = places.make(Kind::Sqlite);
    const QByteArray text = numberedLines(60000, 40001, faultId, 2000);
    const QString file = writeText(places.path(QStringLiteral("in.txt")), text);
    TGlobalAsciiPty l = placeLayout();
    try {
        l.ImportAscii(t.get(), 0, file, true);
        QFAIL("the import went through");
    } catch (const DatabaseError &e) {
        QVERIFY(keyViolation);
        QCOMPARE(e.kind(), DatabaseErrorKind::KeyViolation);
        QVERIFY2(e.message().startsWith(QStringLiteral("Line 40001: ")), qPrintable(e.message()));
    } catch (const ConvertError &e) {
        QVERIFY(!keyViolation);
        QCOMPARE(e.message(), QStringLiteral("Line 40001: 'x' is not a valid integer value"));
    }
    QCOMPARE(l.LinesRead, 40001);
    QCOMPARE(t->recordCount(), 3 + 40000);
    QVERIFY(t->locate(QStringLiteral("ID"), 2000 + 39999));
    QVERIFY(!t->locate(QStringLiteral("ID"), 2000 + 40001));
    // No earlier problem file exists here, so number 0 is used.
    QCOMPARE(readText(places.path(QStringLiteral("problemText0.txt"))), linesFrom(text, 40001));
}

// The problem file holds no more lines than the limit would have read.
void TestAsciiImport::problemFileHonoursTheLimit()
{
    Places places;
    std::unique_ptr<Table> t = places.make(Kind::Sqlite);
    // Line 3 is a comment the filters skip; line 5 has no number.
    const QByteArray text = "1;a;1\r\n2;b;2\r\n-- note\r\n3;c;3\r\nx;d;4\r\n5;e;5\r\n6;f;6\r\n"
                            "7;g;7\r\n";
    const QString file = writeText(places.path(QStringLiteral("in.txt")), text);
    TGlobalAsciiPty l = placeLayout();
    l.StartWith = true;
    l.StartWithStr = QStringLiteral("--");
    // A problem file named here is used in place of the numbered problemText name.
    l.setProblemFile(places.path(QStringLiteral("left.txt")));
    QVERIFY_THROWS_EXCEPTION(ConvertError, l.ImportAscii(t.get(), 5, file, true));
    QCOMPARE(l.LinesRead, 5);
    QCOMPARE(rowsOf(*t, kPlaceFields).size(), 3 + 3);
    // Records 4 and 5 of the five: lines x and 5.
    QCOMPARE(readText(places.path(QStringLiteral("left.txt"))), QByteArray("x;d;4\r\n5;e;5\r\n"));
    QCOMPARE(l.problemFileWritten(), places.path(QStringLiteral("left.txt")));
}

void TestAsciiImport::cancelLeavesTheTable()
{
    Places places;
    // Both a replacing and an appending import are cancelled, and each pass makes and deletes its
    // own T.
    for (const bool append : {false, true}) {
        std::unique_ptr<Table> t = places.make(Kind::Sqlite);
        const QString file =
            writeText(places.path(QStringLiteral("in.txt")), numberedLines(20000, 0, "", 5000));
        TGlobalAsciiPty l = placeLayout();
        int calls = 0;
        AsciiCallbacks cb;
        qint64 maximum = 0;
        cb.beginProgress = [&](const QString &caption, qint64 max) {
            QCOMPARE(caption, QStringLiteral("Importing..."));
            maximum = max;
        };
        // Cancelled at the second report, once rows were read.
        cb.progress = [&](qint64, const QString &) { return ++calls < 2; };
        l.setCallbacks(cb);
        try {
            l.ImportAscii(t.get(), 0, file, append);
            QFAIL("not cancelled");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("The import was cancelled; nothing was changed."));
        }
        QCOMPARE(calls, 2);
        // The progress maximum is the file size in bytes.
        QCOMPARE(maximum, QFileInfo(file).size());
        // More than one line had been read, yet no new record remains: a cancelled import changes
        // nothing, even when appending.
        QVERIFY(l.LinesRead > 1);
        QCOMPARE(rowsOf(*t, kPlaceFields), kOldRows);
        QVERIFY(l.problemFileWritten().isEmpty());
        // A cancelled import writes no problem file.
        QVERIFY(!QFileInfo::exists(places.path(QStringLiteral("problemText0.txt"))));
        t->close();
        // Deleting T lets the next pass create it again in the same SQLite file.
        t->deleteTable();
    }
}

void TestAsciiImport::refusedBeforeAnyChange_data()
{
    QTest::addColumn<TGlobalAsciiPty>("layout");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("message");
    // Each row breaks one thing in a good layout, and the import must throw before it changes the
    // table.
    const TGlobalAsciiPty good = placeLayout();
    const QString in = QStringLiteral("in.txt");
    TGlobalAsciiPty l = good;
    l.ThSep = l.DecSep = u',';
    QTest::newRow("equal separators")
        << l << in << "The thousand separator and the decimal separator must differ";
    l = good;
    // Column 1 is NAME.
    l.Columns[1].TerminatedWith.clear();
    QTest::newRow("empty terminator")
        << l << in << "Column NAME ends at its terminator, which is empty";
    QTest::newRow("no columns") << layoutOf({}) << in
                                << "You must define at least one field of Export table";
    l = good;
    // A name made only of spaces counts as no name.
    l.Columns[2].Name = QStringLiteral("  ");
    QTest::newRow("column without a name") << l << in << "You must enter field name";
    // {FILE} stands for the full path, which the test fills in.
    QTest::newRow("missing file") << good << "none.txt"
                                  << "File {FILE} does not exist";
    l = good;
    // T has no PRICE field.
    l.Columns[2].Name = QStringLiteral("PRICE");
    QTest::newRow("no such field") << l << in << "Field 'PRICE' not found";
}

void TestAsciiImport::refusedBeforeAnyChange()
{
    QFETCH(TGlobalAsciiPty, layout);
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    Places places;
    std::unique_ptr<Table> t = places.make(Kind::Sqlite);
    writeText(places.path(QStringLiteral("in.txt")), numberedLines(3));
    try {
        // A replacing import is used, so any change would have removed the old records.
        layout.ImportAscii(t.get(), 0, places.path(fileName), false);
        QFAIL("the import was not refused");
    } catch (const Error &e) {
        QCOMPARE(e.message(), message.replace(QStringLiteral("{FILE}"), places.path(fileName)));
    }
    QCOMPARE(rowsOf(*t, kPlaceFields), kOldRows);
    QVERIFY(layout.problemFileWritten().isEmpty());
}

// A data set without a table behind it (a live query) takes its records
// one by one: the record of a line that does not convert is not left half
// filled.
void TestAsciiImport::failedRecordOfADataSetIsTakenBack()
{
    Places places;
    // The returned Table is dropped at once, but table T stays in the SQLite file for the query to
    // read.
    places.make(Kind::Sqlite);
    Query q;
    q.setDatabase(&places.sqlite());
    q.setSqlText(QStringLiteral("SELECT * FROM T"));
    // A live query lets the import add records through the query itself.
    q.setRequestLive(true);
    q.open();
    TGlobalAsciiPty l = placeLayout();
    const QString file = writeText(places.path(QStringLiteral("in.txt")),
                                   "1;a;1\r\n2;b;2\r\n3;c;three\r\n4;d;4\r\n");
    QVERIFY_THROWS_EXCEPTION(ConvertError, l.ImportAscii(&q, 0, file, true));
    // After the failure the query is back in Browse, with no insert left pending.
    QCOMPARE(q.state(), DataSetState::Browse);
    QStringList rows = rowsOf(q, kPlaceFields);
    rows.sort();
    QCOMPARE(rows, kOldRows + QStringList({"1|a|1", "2|b|2"}));
    // The problem file beside in.txt holds the failing line and every line after it.
    QCOMPARE(readText(places.path(QStringLiteral("problemText0.txt"))),
             QByteArray("3;c;three\r\n4;d;4\r\n"));
}

// Beside the file read, else in the program's data folder.
void TestAsciiImport::problemFileWhereTheFolderIsReadOnly()
{
    Places places;
    std::unique_ptr<Table> t = places.make(Kind::Sqlite);
    QTemporaryDir data;
    // Points the program's data folder into a temporary folder, where the problem file is expected
    // under "Harnwick".
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QString file;
    QByteArray lines;
    const QString folder = places.path(QStringLiteral("readonly"));
    // An effective user ID of 0 means root, whose writes ignore folder permissions.
    if (geteuid() == 0) {
        // Root writes into read-only folders, but not into /proc.
        file = QStringLiteral("/proc/version");
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            QSKIP("no /proc/version to read from a folder nobody writes into");
        // The test expects that single line back, trimmed and ending in CRLF; it fails conversion
        // as the first ID.
        lines = f.readAll().trimmed() + "\r\n";
    } else {
        QDir().mkpath(folder);
        file = writeText(folder + QStringLiteral("/in.txt"), "1;a;1\r\nx;b;2\r\n");
        // The owner may read and enter the folder but not create files in it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        lines = "x;b;2\r\n";
    }
    TGlobalAsciiPty l = placeLayout();
    QVERIFY_THROWS_EXCEPTION(ConvertError, l.ImportAscii(t.get(), 0, file, true));
    // Write permission is restored so the temporary folder can be removed; in the root branch this
    // folder was never made.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString problem = data.filePath(QStringLiteral("Harnwick/problemText0.txt"));
    QCOMPARE(l.problemFileWritten(), problem);
    QCOMPARE(readText(problem), lines);
}

// Runs the tests under a QCoreApplication; the moc include is needed for the Q_OBJECT class
// declared in this file.
QTEST_GUILESS_MAIN(TestAsciiImport)
#include "tst_asciiimport.moc"
