// `dorvane-cli export`, `import` and `layout` run as the program itself:
// tables written to text files and read back, tables made from a layout,
// what a failed import tells on standard error and leaves behind, and the
// refusals.
#include "dbaccess/userstore.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/documentstore.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/cliprocess.h"
#include "support/connecteddatabase.h"
#include "support/pdftext.h"
#include "support/requirement.h"
#include "transfer/ascii/asciilayout.h"
#include "transfer/ascii/asciitemplates.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <limits>
#include <memory>

using namespace dorvane;

namespace {

using Run = dorvane::test::CliRun;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// A layout (formats of the C locale) of these columns, each ended by ';'.
TGlobalAsciiPty semicolonColumns(const QList<std::pair<QString, FieldType>> &columns)
{
    TGlobalAsciiPty layout{QLocale::c()};
    for (const auto &[name, type] : columns) {
        TImportFieldDef c;
        c.Name = name;
        c.DataType = type;
        c.ImportBy = AsciiCut::Terminator;
        c.TerminatedWith = QStringLiteral(";");
        layout.Columns << c;
    }
    return layout;
}

} // namespace

class TestCliAscii : public QObject
{
    Q_OBJECT

    // {DB}: the SQLite file (SRC with five rows, EMPTY of the same fields,
    // KEYED with a key ID and a number); {DIR}: a folder of dBASE tables;
    // {ROOT}: the folder around both.
    QString place(QString text) const
    {
        return text.replace(u"{DB}"_qs, m_db)
            .replace(u"{DIR}"_qs, m_dir)
            .replace(u"{ROOT}"_qs, m_root->path());
    }

    Run cli(QStringList args) const
    {
        for (QString &arg : args)
            arg = place(arg);
        return dorvane::test::runProgram(m_program, args);
    }

    // A table of the folder {DIR} with those rows.
    void makeFolderTable(const QString &name, const FieldDefs &fields, const IndexDefs &indexes,
                         const QList<QVariantList> &rows) const
    {
        Session session;
        registerBuiltinDrivers(session.drivers());
        const std::unique_ptr<Database> folder = support::connectedDatabase(
            &session, QStringLiteral("STANDARD"), QStringLiteral("PATH=") + m_dir);
        Table t;
        t.setDatabase(folder.get());
        t.setTableName(name);
        t.setFieldDefs(fields);
        t.setIndexDefs(indexes);
        t.createTable();
        t.open();
        for (const QVariantList &row : rows)
            t.appendRecord(row);
        t.close();
    }

    // The rows of a table as `dump` writes them, without the header, sorted.
    QStringList rows(const QString &alias, const QString &table) const
    {
        return dorvane::test::dumpedRows(m_program, place(alias), place(table));
    }

private slots:
    void initTestCase();
    void init();
    void exportThenImportCreate_data();
    void exportThenImportCreate();
    void importCreateKeepsDecimals_data();
    void importCreateKeepsDecimals();
    void importIntoTheTable_data();
    void importIntoTheTable();
    void failedImport_data();
    void failedImport();
    void folderImportLeavesNothing_data();
    void folderImportLeavesNothing();
    void importAgainIntoCreatedTable_data();
    void importAgainIntoCreatedTable();
    void killedImportCreateLeavesNothing();
    void exportMemoFields();
    void exportFiltered();
    void exportQuestionsStop();
    void layoutShown();
    void layoutPrinted();
    void refused_data();
    void refused();

private:
    QString m_program;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_db;
    QString m_dir;
};

void TestCliAscii::initTestCase()
{
    m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
    QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
}

void TestCliAscii::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_db = m_root->filePath(QStringLiteral("db.sqlite"));
    m_dir = m_root->filePath(QStringLiteral("tables"));
    QVERIFY(QDir().mkpath(m_dir));
    QFile(m_db).open(QIODevice::WriteOnly);
    const QString aliases = m_root->filePath(QStringLiteral("aliases.conf"));
    QFile(aliases).open(QIODevice::WriteOnly);
    qputenv("DORVANE_ALIASES", aliases.toLocal8Bit());
    // Templates, problem files of read-only folders, and formats of the C
    // locale whatever the machine's.
    qputenv("XDG_DATA_HOME", m_root->filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("LC_ALL", "C");

    Session session;
    registerBuiltinDrivers(session.drivers());
    Database sqlite(&session);
    sqlite.setDriverName(QStringLiteral("SQLITE"));
    sqlite.setParams({QStringLiteral("DATABASE NAME=") + m_db});
    sqlite.connect();
    const FieldDefs defs = {FieldDef(QStringLiteral("ID"), FieldType::Integer, 0, true),
                            FieldDef(QStringLiteral("NAME"), FieldType::String, 30),
                            FieldDef(QStringLiteral("AMOUNT"), FieldType::Float),
                            FieldDef(QStringLiteral("DAY"), FieldType::Date),
                            FieldDef(QStringLiteral("FLAG"), FieldType::Boolean)};
    IndexDef key;
    key.fields = QStringLiteral("ID");
    key.primary = key.unique = true;
    for (const char *name : {"SRC", "EMPTY"}) {
        Table t;
        t.setDatabase(&sqlite);
        t.setTableName(QString::fromLatin1(name));
        t.setFieldDefs(defs);
        t.setIndexDefs({key});
        t.createTable();
        if (QByteArray(name) != "SRC")
            continue;
        t.open();
        t.appendRecord({1, QStringLiteral("Čačak"), 1.5, QDate(2021, 3, 5), true});
        t.appendRecord(
            {2, QStringLiteral("Wolverhampton Wanderers"), -0.125, QDate(1999, 12, 31), false});
        t.appendRecord({3, QVariant(), 1234567.75, QVariant(), QVariant()});
        t.appendRecord({4, QStringLiteral("O'Brien & \"Sons\""), 0.1, QDate(2024, 2, 29), true});
        t.appendRecord({5, QStringLiteral("Åström"), -42, QDate(1900, 1, 1), false});
    }
}

void TestCliAscii::exportThenImportCreate_data()
{
    QTest::addColumn<QStringList>("how");       // layout options
    QTest::addColumn<QStringList>("exporting"); // export options
    QTest::addColumn<QString>("dest");          // database and table made by the import
    QTest::addColumn<QString>("table");
    QTest::newRow("tab, SQLite") << QStringList() << QStringList() << "{DB}"
                                 << "NEW";
    QTest::newRow("semicolon, UTF-8")
        << QStringList{"--delimiter", ";"} << QStringList{"--encoding", "utf-8"} << "{DB}"
        << "NEW";
    QTest::newRow("fixed, SQLite") << QStringList{"--fixed"} << QStringList() << "{DB}"
                                   << "NEW";
    QTest::newRow("fixed, dBASE") << QStringList{"--fixed"} << QStringList() << "{DIR}"
                                  << "NEW.DBF";
}

// A layout file made from the table, the table exported by it with a title
// line, and a new table made from the layout and filled from the file:
// the rows come back (Windows-1250 has no Å).
void TestCliAscii::exportThenImportCreate()
{
    QFETCH(QStringList, how);
    QFETCH(QStringList, exporting);
    QFETCH(QString, dest);
    QFETCH(QString, table);
    Run r = cli(QStringList{"layout", "{DB}", "SRC", "--out", "{ROOT}/src.layout"} + how);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = cli(QStringList{"export", "{DB}", "SRC", "{ROOT}/src.txt", "--layout", "{ROOT}/src.layout",
                        "--header", "--cut"} +
            exporting);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QString());
    const QByteArray text = readFile(place(QStringLiteral("{ROOT}/src.txt")));
    QVERIFY(text.left(text.indexOf("\r\n")).trimmed().startsWith("ID"));
    QCOMPARE(text.count("\r\n"), 6);

    r = cli({"import", dest, table, "{ROOT}/src.txt", "--layout", "{ROOT}/src.layout", "--create",
             "--header-lines", "1"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.err, QStringLiteral("Lines processed: 6\n"));
    QStringList expected = rows(QStringLiteral("{DB}"), QStringLiteral("SRC"));
    if (!exporting.contains(QStringLiteral("utf-8")))
        expected.replaceInStrings(QStringLiteral("Åström"), QStringLiteral("?ström"));
    QCOMPARE(rows(dest, table), expected);
}

void TestCliAscii::importCreateKeepsDecimals_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}

// A table made from a layout keeps the layout's decimals in its numbers,
// so that no amount is rounded on the way in.
void TestCliAscii::importCreateKeepsDecimals()
{
    QFETCH(bool, server);
    std::unique_ptr<sqltest::TestDatabase> postgres;
    QString dest = QStringLiteral("{DB}");
    if (server) {
        postgres = std::make_unique<sqltest::TestDatabase>(sqltest::Backend::Postgres);
        SQLTEST_REQUIRE(*postgres);
        writeFile(
            place(QStringLiteral("{ROOT}/aliases.conf")),
            ("[PG]\nDRIVER=POSTGRESQL\n" + postgres->params().params.join(u'\n') + u'\n').toUtf8());
        dest = QStringLiteral("PG");
    }
    TGlobalAsciiPty layout = semicolonColumns(
        {{QStringLiteral("ID"), FieldType::Integer}, {QStringLiteral("AMOUNT"), FieldType::BCD}});
    layout.Decimals = 3;
    layout.Columns[1].Width = 20;
    AsciiTemplates::saveFile(place(QStringLiteral("{ROOT}/amounts.layout")), layout);
    writeFile(place(QStringLiteral("{ROOT}/amounts.txt")),
              "1;12.345\r\n2;-0.005\r\n3;1234567.891\r\n");

    Run r = cli({"import", dest, "AMOUNTS", "{ROOT}/amounts.txt", "--layout",
                 "{ROOT}/amounts.layout", "--create"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = cli({"fields", dest, "AMOUNTS"});
    QVERIFY2(r.out.split(u'\n').contains(QStringLiteral("AMOUNT\tBCD\t18,3\t")), qPrintable(r.out));
    QCOMPARE(rows(dest, QStringLiteral("AMOUNTS")),
             (QStringList{"1,12.345", "2,-0.005", "3,1234567.891"}));
}

void TestCliAscii::importIntoTheTable_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("err");
    const QByteArray tabs = "ID\tNAME\tAMOUNT\tDAY\tFLAG\r\n"
                            "7\tseven\t7.5\t3 Mar 2020\tTrue\n"
                            "8\teight\t-8\t\tFalse\n";
    QTest::newRow("tabs, a title line")
        << QStringList{"--header-lines", "1"} << tabs
        << QStringList{"7,seven,7.5,2020-03-03,true", "8,eight,-8,,false"}
        << "Lines processed: 3\n";
    QTest::newRow("limit") << QStringList{"--header-lines", "1", "--limit", "1"} << tabs
                           << QStringList{"7,seven,7.5,2020-03-03,true"} << "Lines processed: 2\n";
    QTest::newRow("Windows-1250 asked for")
        << QStringList{"--delimiter", "#59", "--encoding", "cp1250"}
        << QStringLiteral("9;Čačak;1;;\r\n").toUtf8() << QStringList{"9,ÄŚaÄŤak,1,,"}
        << "Lines processed: 1\n";
    QTest::newRow("found to be Windows-1250")
        << QStringList{"--delimiter", ";"}
        << QByteArray("9;\xC8"
                      "a\xE8"
                      "ak;1;;\r\n")
        << QStringList{"9,Čačak,1,,"} << "Lines processed: 1\n";
}

// Without --layout the table's own fields make it.
void TestCliAscii::importIntoTheTable()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, after);
    QFETCH(QString, err);
    writeFile(place(QStringLiteral("{ROOT}/in.txt")), file);
    const Run r = cli(QStringList{"import", "{DB}", "EMPTY", "{ROOT}/in.txt"} + args);
    QCOMPARE(r.err, err);
    QCOMPARE(r.code, 0);
    QCOMPARE(rows(QStringLiteral("{DB}"), QStringLiteral("EMPTY")), after);
}

void TestCliAscii::failedImport_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<int>("firstProblemLine");
    QTest::addColumn<QString>("problemFile");
    QTest::newRow("append keeps the lines before")
        << QStringList{"--append"} << 5 + 56 << 57 << "{ROOT}/problemText0.txt";
    QTest::newRow("replacing takes everything back")
        << QStringList() << 5 << 1 << "{ROOT}/problemText0.txt";
    QTest::newRow("problem file named")
        << QStringList{"--append", "--problem-file", "{ROOT}/left.txt"} << 5 + 56 << 57
        << "{ROOT}/left.txt";
}

void TestCliAscii::failedImport()
{
    QFETCH(QStringList, args);
    QFETCH(int, rowsAfter);
    QFETCH(int, firstProblemLine);
    QFETCH(QString, problemFile);
    QByteArray text;
    for (int i = 1; i <= 100; ++i)
        text += (i == 57 ? QByteArray("x") : QByteArray::number(100 + i)) + "\tname\t1\t\t\r\n";
    writeFile(place(QStringLiteral("{ROOT}/in.txt")), text);
    const Run r = cli(QStringList{"import", "{DB}", "SRC", "{ROOT}/in.txt"} + args);
    QCOMPARE(r.code, 1);
    const QString problem = place(problemFile);
    QCOMPARE(r.err.split(u'\n'),
             QStringList({"Lines processed: 57",
                          "An error occured while importing data. Unimported data will be "
                          "saved in file: " +
                              problem,
                          "dorvane-cli import: Line 57: 'x' is not a valid integer value", ""}));
    QCOMPARE(rows(QStringLiteral("{DB}"), QStringLiteral("SRC")).size(), rowsAfter);
    QCOMPARE(readFile(problem), text.mid(text.indexOf(firstProblemLine == 57 ? "x\t" : "101\t")));
}

void TestCliAscii::folderImportLeavesNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("create");
    QTest::newRow("new dBASE table") << "NEW.DBF" << true;
    QTest::newRow("new Paradox table") << "NEW.DB" << true;
    QTest::newRow("indexed dBASE table replaced") << "PARTS.DBF" << false;
}

// An import into a folder that fails takes back everything it did: the
// table it made, the records it replaced, the files it wrote beside them;
// so its problem file holds every line.
void TestCliAscii::folderImportLeavesNothing()
{
    QFETCH(QString, table);
    QFETCH(bool, create);
    Run r = cli({"layout", "{DB}", "SRC", "--out", "{ROOT}/src.layout"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    if (!create) {
        IndexDef byId;
        byId.name = byId.fields = QStringLiteral("ID");
        byId.unique = true;
        makeFolderTable(table,
                        {FieldDef(QStringLiteral("ID"), FieldType::Integer),
                         FieldDef(QStringLiteral("NAME"), FieldType::String, 30),
                         FieldDef(QStringLiteral("AMOUNT"), FieldType::Float, 10, false, 2),
                         FieldDef(QStringLiteral("DAY"), FieldType::Date),
                         FieldDef(QStringLiteral("FLAG"), FieldType::Boolean)},
                        {byId}, {{1, QStringLiteral("one"), 1.0, QVariant(), true}});
    }
    const QStringList files = QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot);
    const QStringList before = create ? QStringList() : rows(QStringLiteral("{DIR}"), table);
    QByteArray text;
    for (int i = 1; i <= 100; ++i)
        text += (i == 57 ? QByteArray("x") : QByteArray::number(100 + i)) + "\tname\t1\t\t\r\n";
    writeFile(place(QStringLiteral("{ROOT}/in.txt")), text);
    QStringList args{"import", "{DIR}", table, "{ROOT}/in.txt", "--layout", "{ROOT}/src.layout"};
    if (create)
        args << "--create";
    r = cli(args);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("'x' is not a valid")), qPrintable(r.err));
    QCOMPARE(QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot),
             files);
    if (!create)
        QCOMPARE(rows(QStringLiteral("{DIR}"), table), before);
    QCOMPARE(readFile(place(QStringLiteral("{ROOT}/problemText0.txt"))), text);
}

void TestCliAscii::importAgainIntoCreatedTable_data()
{
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("table");
    QTest::newRow("SQLite") << "{DB}"
                            << "CUST2";
    QTest::newRow("dBASE") << "{DIR}"
                           << "CUST2.DBF";
}

// A table import --create made has no key; importing into it again
// replaces its records all the same, and --append adds to them.
void TestCliAscii::importAgainIntoCreatedTable()
{
    QFETCH(QString, dest);
    QFETCH(QString, table);
    Run r = cli({"layout", "{DB}", "SRC", "--out", "{ROOT}/src.layout"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    r = cli(
        {"export", "{DB}", "SRC", "{ROOT}/src.txt", "--layout", "{ROOT}/src.layout", "--header"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList import{"import",         dest,       table,
                             "{ROOT}/src.txt", "--layout", "{ROOT}/src.layout",
                             "--header-lines", "1"};
    r = cli(import + QStringList{"--create"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList once = rows(dest, table);
    QCOMPARE(once.size(), 5);
    r = cli(import);
    QCOMPARE(r.err, QStringLiteral("Lines processed: 6\n"));
    QCOMPARE(r.code, 0);
    QCOMPARE(rows(dest, table), once);
    r = cli(import + QStringList{"--append"});
    QCOMPARE(r.code, 0);
    QStringList twice = once + once;
    twice.sort();
    QCOMPARE(rows(dest, table), twice);
}

// Without a layout, export writes the fields a layout has columns for and
// names the memo fields it leaves out; a layout with a column for a memo
// field writes the memo's text, and a line break in it stops the export.
void TestCliAscii::exportMemoFields()
{
    makeFolderTable(QStringLiteral("NOTES.DBF"),
                    {FieldDef(QStringLiteral("ID"), FieldType::Integer),
                     FieldDef(QStringLiteral("NOTE"), FieldType::Memo)},
                    {}, {{1, QStringLiteral("one line")}, {2, QStringLiteral("two\r\nlines")}});
    Run r = cli({"export", "{DIR}", "NOTES.DBF", "{ROOT}/notes.txt"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QStringLiteral("dorvane-cli export: warning: memo fields left out: NOTE (a "
                                   "--layout with a column for each writes their text, one line "
                                   "per record)\n"));
    QCOMPARE(readFile(place(QStringLiteral("{ROOT}/notes.txt"))), QByteArray("1\r\n2\r\n"));

    const TGlobalAsciiPty layout = semicolonColumns(
        {{QStringLiteral("ID"), FieldType::Integer}, {QStringLiteral("NOTE"), FieldType::String}});
    AsciiTemplates::saveFile(place(QStringLiteral("{ROOT}/notes.layout")), layout);
    r = cli({"export", "{DIR}", "NOTES.DBF", "{ROOT}/notes.txt", "--layout", "{ROOT}/notes.layout",
             "--filter", "ID = 1"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(readFile(place(QStringLiteral("{ROOT}/notes.txt"))), QByteArray("1;one line\r\n"));
    r = cli(
        {"export", "{DIR}", "NOTES.DBF", "{ROOT}/notes.txt", "--layout", "{ROOT}/notes.layout"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("a value of field NOTE holds its column's terminator or "
                                           "a line break")),
             qPrintable(r.err));
    QCOMPARE(readFile(place(QStringLiteral("{ROOT}/notes.txt"))), QByteArray("1;one line\r\n"));
}

// Killed while it fills a table it made, import leaves no table: the next
// program to open the folder rolls its transaction back.
void TestCliAscii::killedImportCreateLeavesNothing()
{
    Run r = cli({"layout", "{DB}", "SRC", "--out", "{ROOT}/src.layout"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Enough lines that the import runs for a while however fast it is:
    // each round kills it at another point after its table appears.
    QByteArray text;
    for (int i = 1; i <= 2000000; ++i)
        text += QByteArray::number(i) + "\tname\t1\t\tTrue\r\n";
    writeFile(place(QStringLiteral("{ROOT}/in.txt")), text);
    const auto entries = [this] {
        return QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot);
    };
    for (int round = 0; round < 3; ++round) {
        QProcess import;
        import.start(m_program,
                     {QStringLiteral("import"), m_dir, QStringLiteral("NEW.DBF"),
                      place(QStringLiteral("{ROOT}/in.txt")), QStringLiteral("--layout"),
                      place(QStringLiteral("{ROOT}/src.layout")), QStringLiteral("--create")});
        QVERIFY(import.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!entries().isEmpty(), 20000);
        QTest::qSleep(150 * round);
        ::kill(pid_t(import.processId()), SIGKILL);
        import.waitForFinished();
        QVERIFY(import.exitStatus() == QProcess::CrashExit);
        r = cli({"tables", "{DIR}"});
        QCOMPARE(r.out, QString());
        QCOMPARE(entries(), QStringList());
    }
}

// The records the filter lets through, each field as it shows, ended by
// the delimiter; Windows-1250 has no Å.
void TestCliAscii::exportFiltered()
{
    const Run r =
        cli({"export", "{DB}", "SRC", "{ROOT}/f.txt", "--filter", "ID > 3", "--delimiter", ";"});
    QCOMPARE(r.code, 0);
    QCOMPARE(readFile(place(QStringLiteral("{ROOT}/f.txt"))),
             QByteArray("4;O'Brien & \"Sons\";0.1;29 Feb 2024;True\r\n"
                        "5;?str\xF6m;-42;1 Jan 1900;False\r\n"));
}

// A value too long for its fixed column stops the export unless --cut; a
// value holding the delimiter stops it always; either leaves the old file.
void TestCliAscii::exportQuestionsStop()
{
    const QString file = place(QStringLiteral("{ROOT}/out.txt"));
    writeFile(file, "old\r\n");
    Run r = cli({"layout", "{DB}", "SRC", "--out", "{ROOT}/f.layout", "--fixed"});
    QCOMPARE(r.code, 0);
    // NAME is 30 wide; the title line fits, a shorter layout does not.
    r = cli({"export", "{DB}", "SRC", "{ROOT}/out.txt", "--fixed"});
    QCOMPARE(r.code, 0);
    QByteArray fixed = readFile(file);
    QCOMPARE(fixed.count("\r\n"), 5);
    writeFile(file, "old\r\n");

    r = cli({"export", "{DB}", "SRC", "{ROOT}/out.txt", "--delimiter", "a"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("dorvane-cli export: a value of field NAME holds its "
                                   "column's terminator or a line break and would not read "
                                   "back; choose another --delimiter or --fixed; %1 was left "
                                   "as it was\n")
                        .arg(file));
    QCOMPARE(readFile(file), QByteArray("old\r\n"));

    r = cli({"export", "{DB}", "SRC", "{ROOT}/out.txt", "--delimiter", "O'"});
    QCOMPARE(r.code, 1);
    QCOMPARE(readFile(file), QByteArray("old\r\n"));

    // A template with a NAME 10 wide.
    QDir().mkpath(place(QStringLiteral("{ROOT}/data/Harnwick/templates")));
    r = cli({"layout", "--show", "{ROOT}/f.layout"});
    QVERIFY(r.out.contains(QStringLiteral("Record length=")));
    QByteArray layout = readFile(place(QStringLiteral("{ROOT}/f.layout")));
    // The NAME column's width, after its name and caption: 30 becomes 10.
    const qsizetype at = layout.indexOf("\x04NAME\x04NAME") + 10 + 4;
    QCOMPARE(layout.mid(at, 4).toHex(), QByteArray("1e000000"));
    layout.replace(at, 4, QByteArray::fromHex("0a000000"));
    writeFile(place(QStringLiteral("{ROOT}/data/Harnwick/templates/Short.layout")), layout);
    r = cli({"export", "{DB}", "SRC", "{ROOT}/out.txt", "--layout", "Short"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("dorvane-cli export: a value of field NAME is longer than its "
                                   "column; give --cut to cut such values; %1 was left as it "
                                   "was\n")
                        .arg(file));
    QCOMPARE(readFile(file), QByteArray("old\r\n"));
    r = cli({"export", "{DB}", "SRC", "{ROOT}/out.txt", "--layout", "Short", "--cut"});
    QCOMPARE(r.code, 0);
    QVERIFY(readFile(file).contains("Wolverhamp"));
    QVERIFY(!readFile(file).contains("Wolverhampton"));
}

void TestCliAscii::layoutShown()
{
    Run r = cli({"layout", "{DB}", "SRC", "--out", "{ROOT}/t.layout", "--delimiter", "|"});
    QCOMPARE(r.code, 0);
    QDir().mkpath(place(QStringLiteral("{ROOT}/data/Harnwick/templates")));
    QFile::copy(place(QStringLiteral("{ROOT}/t.layout")),
                place(QStringLiteral("{ROOT}/data/Harnwick/templates/Pipes.layout")));
    for (const char *which : {"{ROOT}/t.layout", "Pipes"}) {
        r = cli({"layout", "--show", QString::fromLatin1(which)});
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split(u'\n');
        QVERIFY(lines.contains(QStringLiteral("The record length is variable")));
        QVERIFY(lines.contains(QStringLiteral("Short date format\td mmm yyyy")));
        QVERIFY(lines.contains(QStringLiteral("NAME\tNAME\tString\t30\t\tLeft justify\t|\t"
                                              "column terminator\tNo\tNo\tNo\t#32\t")));
    }
    r = cli({"layout", "--show", "Nothing"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QStringLiteral("is neither a layout file nor a template")));
    // Looking a name up made no document store.
    QVERIFY(!QFileInfo::exists(place(QStringLiteral("{ROOT}/data/Harnwick/store"))));
    // A template the text files window keeps in the document store is found
    // by its name too; a workspace of the same title is passed over.
    const auto fileInStore = [](int taskGroup, const QByteArray &bytes, const QString &title) {
        Session session;
        registerBuiltinDrivers(session.drivers());
        const StoreLocation where = StoreLocation::configured();
        const std::unique_ptr<Database> db = openStoreDatabase(session, where);
        DocumentStoreOptions options;
        options.taskGroup = taskGroup;
        DocumentStore(*db, where.table, options).saveNew(bytes, title, QString());
    };
    const QByteArray layout = readFile(place(QStringLiteral("{ROOT}/t.layout")));
    fileInStore(kTaskGroupTolmar, QByteArray("not a layout"), QStringLiteral("Kept"));
    fileInStore(kTaskGroupTolmar, layout, QStringLiteral("Kept"));
    r = cli({"layout", "--show", "kept"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.split(u'\n').contains(QStringLiteral("The record length is variable")));
    // dorvane-cli exports by a layout file itself and hands an export by a
    // stored template to the program that reads the store: the same lines.
    r = cli({"export", "{DB}", "SRC", "{ROOT}/byfile.txt", "--layout", "{ROOT}/t.layout"});
    QCOMPARE(r.code, 0);
    r = cli({"export", "{DB}", "SRC", "{ROOT}/bystore.txt", "--layout", "kept"});
    QCOMPARE(r.code, 0);
    QVERIFY(!readFile(place(QStringLiteral("{ROOT}/byfile.txt"))).isEmpty());
    QCOMPARE(readFile(place(QStringLiteral("{ROOT}/bystore.txt"))),
             readFile(place(QStringLiteral("{ROOT}/byfile.txt"))));
    // As the window files its templates now: among the commander's
    // documents.
    fileInStore(kTaskGroupCommander, layout, QStringLiteral("Window's"));
    r = cli({"layout", "--show", "window's"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.split(u'\n').contains(QStringLiteral("The record length is variable")));
    // A file of another kind is no layout.
    r = cli({"layout", "--show", "{DB}"});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("dorvane-cli layout: Cannot read data from stream!\n"));
}

void TestCliAscii::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    QTest::newRow("--create of an existing table")
        << QStringList{"import",          "{DB}",    "SRC", "{ROOT}/in.txt", "--layout",
                       "{ROOT}/l.layout", "--create"}
        << "dorvane-cli import: table SRC exists already; --create makes a new one";
    QTest::newRow("--create without a layout")
        << QStringList{"import", "{DB}", "NEW", "{ROOT}/in.txt", "--create"}
        << "dorvane-cli import: --create needs --layout: the table is made from the layout's "
           "columns";
    QTest::newRow("--fixed and --delimiter")
        << QStringList{"export", "{DB}", "SRC", "{ROOT}/out.txt", "--fixed", "--delimiter", ";"}
        << "dorvane-cli export: choose --delimiter or --fixed, not both";
    QTest::newRow("--layout and --fixed")
        << QStringList{"import",          "{DB}",   "SRC", "{ROOT}/in.txt", "--layout",
                       "{ROOT}/l.layout", "--fixed"}
        << "dorvane-cli import: --layout goes alone: the layout says how columns are cut";
    QTest::newRow("unknown encoding")
        << QStringList{"import", "{DB}", "SRC", "{ROOT}/in.txt", "--encoding", "latin1"}
        << "dorvane-cli import: unknown encoding latin1 (auto, cp1250 or utf-8)";
    QTest::newRow("missing file") << QStringList{"import", "{DB}", "SRC", "{ROOT}/none.txt"}
                                  << "dorvane-cli import: File {ROOT}/none.txt does not exist";
    QTest::newRow("empty delimiter")
        << QStringList{"export", "{DB}", "SRC", "{ROOT}/out.txt", "--delimiter", ""}
        << "dorvane-cli export: the delimiter is empty";
    QTest::newRow("negative limit")
        << QStringList{"import", "{DB}", "SRC", "{ROOT}/in.txt", "--limit", "-1"}
        << "dorvane-cli import: --limit takes a whole number of 0 or more, not \"-1\"";
    const QString tooWide = QStringLiteral("Column NAME is 2147483647 characters wide; a line "
                                           "holds at most 16777216");
    QTest::newRow("export by a layout wider than a line")
        << QStringList{"export", "{DB}", "SRC", "{ROOT}/out.txt", "--layout", "{ROOT}/wide.layout"}
        << "dorvane-cli export: " + tooWide;
    QTest::newRow("import --create by a layout wider than a line")
        << QStringList{"import",  "{DB}", "NEW", "{ROOT}/in.txt", "--layout", "{ROOT}/wide.layout",
                       "--create"}
        << "dorvane-cli import: " + tooWide;
}

// Refused before anything changes: SRC keeps its rows and no file is made.
void TestCliAscii::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    QCOMPARE(cli({"layout", "{DB}", "SRC", "--out", "{ROOT}/l.layout"}).code, 0);
    // A damaged or hostile layout: every NAME would be padded to 2 GB.
    TGlobalAsciiPty wide = AsciiTemplates::loadFile(place(QStringLiteral("{ROOT}/l.layout")));
    wide.Columns[1].Width = std::numeric_limits<qint32>::max();
    AsciiTemplates::saveFile(place(QStringLiteral("{ROOT}/wide.layout")), wide);
    writeFile(place(QStringLiteral("{ROOT}/in.txt")), "9\tnine\t9\t\t\r\n");
    const QStringList before = rows(QStringLiteral("{DB}"), QStringLiteral("SRC"));
    const Run r = cli(args);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, place(err) + u'\n');
    QCOMPARE(rows(QStringLiteral("{DB}"), QStringLiteral("SRC")), before);
    QVERIFY(!QFile::exists(place(QStringLiteral("{ROOT}/out.txt"))));
    QVERIFY(!QFile::exists(place(QStringLiteral("{ROOT}/problemText0.txt"))));
    QCOMPARE(cli({"fields", "{DB}", "NEW"}).code, 1);
}

// The Print template of a layout into a PDF file: heading, settings, one
// row per column, the program title and the page number, landscape unless
// asked otherwise; a damaged layout prints nothing.
void TestCliAscii::layoutPrinted()
{
    DORVANE_REQUIRE_TOOL("pdftotext");
    TGlobalAsciiPty layout{QLocale::c()};
    for (int i = 0; i < 60; ++i) {
        TImportFieldDef c;
        c.Name = QStringLiteral("FIELD_%1").arg(i);
        c.Caption = QStringLiteral("Caption %1").arg(i);
        c.Width = 10;
        layout.Columns << c;
    }
    layout.CurrStr = QStringLiteral("Kc");
    AsciiTemplates::saveFile(place(QStringLiteral("{ROOT}/orders.layout")), layout);

    for (bool portrait : {false, true}) {
        QStringList args{"layout", "--show", "{ROOT}/orders.layout", "--pdf", "{ROOT}/orders.pdf"};
        if (portrait)
            args << QStringLiteral("--portrait");
        const Run r = cli(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.endsWith(QStringLiteral(" pages\n")), qPrintable(r.out));
        const QStringList pages = support::pdfPages(place(QStringLiteral("{ROOT}/orders.pdf")));
        QVERIFY(pages.size() >= 2);
        QCOMPARE(r.out, place(QStringLiteral("{ROOT}/orders.pdf: %1 pages\n")).arg(pages.size()));
        QVERIFY(pages[0].contains(QStringLiteral("Template: orders")));
        QVERIFY(pages[0].contains(QStringLiteral("Currency symbol")));
        QVERIFY(pages[0].contains(QStringLiteral("Kc")));
        QVERIFY(pages[0].contains(QStringLiteral("Field name")));
        QVERIFY(pages[0].contains(QStringLiteral("FIELD_0")));
        QVERIFY(pages[0].contains(QStringLiteral("Position")));
        QVERIFY(pages.last().contains(QStringLiteral("FIELD_59")));
        QVERIFY(pages.last().contains(QStringLiteral("Dorvane v1.1")));
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY(pages[i].contains(QStringLiteral("page %1").arg(i + 1)));
        // Lines run across the page: longer ones in landscape.
        int longest = 0;
        for (const QString &line : pages[0].split(u'\n'))
            longest = std::max(longest, int(line.size()));
        QVERIFY2(portrait ? longest < 170 : longest > 120, qPrintable(QString::number(longest)));
    }

    writeFile(place(QStringLiteral("{ROOT}/bad.layout")), "not a layout");
    QFile::remove(place(QStringLiteral("{ROOT}/bad.pdf")));
    const Run bad = cli({"layout", "--show", "{ROOT}/bad.layout", "--pdf", "{ROOT}/bad.pdf"});
    QCOMPARE(bad.code, 1);
    QVERIFY(!bad.err.isEmpty());
    QVERIFY(!QFile::exists(place(QStringLiteral("{ROOT}/bad.pdf"))));
    QCOMPARE(cli({"layout", "--show", "{ROOT}/orders.layout", "--portrait"}).code, 1);
}

QTEST_GUILESS_MAIN(TestCliAscii)
#include "tst_cliascii.moc"
