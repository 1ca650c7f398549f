// The demo databases written by `dorvane-cli demo` and tables printed by
// `dorvane-cli print`, run as the program itself.
#include "common/errors.h"
#include "engine/connection.h"
#include "engine/driverregistry.h"
#include "engine/drivers/sql/sqldriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/recordsource.h"
#include "support/cliprocess.h"
#include "support/pdftext.h"
#include "support/requirement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvane;

namespace {

using Run = dorvane::test::CliRun;

// Turns one field value into comparable text: a null becomes "<null>" and bytes become hex. A
// double is printed with exactly four decimals, so 21.25 reads "21.2500" from either store.
QString valueText(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("<null>");
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    if (v.metaType().id() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 4);
    return v.toString();
}

// Every row of a table as text, sorted, so that two stores of the same
// rows compare equal whatever their order.
QStringList rowsOf(Connection &db, const QString &table)
{
    TableOpenOptions open;
    open.tableName = table;
    open.readOnly = true;
    auto source = db.openTable(open);
    // The record is sized to the table's field count. readRow fills it by row index and returns
    // false past the last row, which ends the loop.
    Record record(int(source->fieldDefs().size()));
    QStringList rows;
    for (qint64 i = 0; source->readRow(i, record); ++i) {
        QStringList values;
        for (int f = 0; f < source->fieldDefs().size(); ++f)
            values.append(valueText(record[f]));
        // Each row becomes one string with its fields joined by '|'.
        rows.append(values.join(u'|'));
    }
    rows.sort();
    return rows;
}

QStringList pdfPages(const QString &file)
{
    QStringList pages = support::pdfPages(file);
    // simplified() turns the line breaks and runs of spaces of the extracted text into single
    // spaces, so the patterns below can match across layout breaks.
    for (QString &page : pages)
        page = page.simplified();
    return pages;
}

// A sum as the report prints it: with two decimals, or none for a column
// of whole numbers.
QString money(double value, int decimals)
{
    // The English locale gives comma thousands and a point for decimals, so 1234.5 with 2 decimals
    // is "1,234.50".
    return QLocale(QLocale::English).toString(value, 'f', decimals);
}

} // namespace

// Runs dorvane-cli and the desktop program as child processes. initTestCase writes one demo folder
// into m_demo, and the other tests only read it. m_other holds plain text files and the PDFs the
// tests write.
class TestCliDemo : public QObject
{
    Q_OBJECT

    Run cli(const QStringList &args)
    {
        // As from a login without a desktop session: no display and no
        // runtime folder, which no command needs.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // XDG_RUNTIME_DIR is removed here as well, unlike in desktopWithoutDisplay.
        for (const char *name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
        // Each run may take up to 60000 ms.
        return dorvane::test::runProgram(m_program, args, 60000, env);
    }

    // Group sums of a table of the demo, from the SQLite copy.
    QList<QPair<QString, double>> groupSums(const QString &sql)
    {
        // A named connection keeps these queries apart from any default connection.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sums"));
        db.setDatabaseName(m_demo.filePath(QStringLiteral("dorvane_demo.sqlite")));
        QList<QPair<QString, double>> sums;
        {
            // QVERIFY returns from the function it is in, and this function returns a value, so
            // the check sits in a lambda. On failure the test is marked failed and the caller gets
            // an empty list.
            [&] { QVERIFY(db.open()); }();
            QSqlQuery q(db);
            [&] { QVERIFY2(q.exec(sql), qPrintable(q.lastError().text())); }();
            while (q.next())
                sums.append({q.value(0).toString(), q.value(1).toDouble()});
        }
        // The inner scope has already destroyed the QSqlQuery. Clearing the handle before
        // removeDatabase leaves no copy of the connection in use when it is removed.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("sums"));
        return sums;
    }

private slots:
    void initTestCase()
    {
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
        QVERIFY(m_demo.isValid());
        // The demo is written once, and every later test reads it. demoRefusesAFolderWithItsTables
        // depends on it already being there.
        const Run r = cli({QStringLiteral("demo"), m_demo.path()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(m_other.isValid());
        // Both files hold the same text line. fake.sqlite has a SQLite suffix but no SQLite
        // content, so the program must look at the content, not the name.
        for (const char *name : {"notes.txt", "fake.sqlite"}) {
            QFile text(m_other.filePath(QString::fromLatin1(name)));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("just some text;\n");
        }
    }

    // The SQLite copy holds the same rows as the dBASE and Paradox tables.
    void sqliteCopyMatchesTheTables()
    {
        // Both driver families are registered, so that find() can return the STANDARD driver for
        // the folder and the SQLITE driver for the file.
        DriverRegistry drivers;
        addDirectoryDrivers(drivers);
        addSqlDrivers(drivers);
        ConnectParams folder;
        folder.params = {QStringLiteral("PATH=") + m_demo.path()};
        auto files = drivers.find(QStringLiteral("STANDARD"))->connect(folder);
        ConnectParams file;
        file.params = {QStringLiteral("DATABASE NAME=") +
                       m_demo.filePath(QStringLiteral("dorvane_demo.sqlite"))};
        auto copy = drivers.find(QStringLiteral("SQLITE"))->connect(file);

        const QStringList tables = files->tableNames({});
        // The demo folder holds six tables.
        QCOMPARE(tables.size(), 6);
        for (const QString &table : tables) {
            // The copy names each table without its extension, so "ITEMS.DB" is looked up as
            // "ITEMS" and "ORDERS.DBF" as "ORDERS".
            const QString base = QFileInfo(table).completeBaseName();
            const QStringList original = rowsOf(*files, table);
            // This check keeps two empty lists from passing as equal.
            QVERIFY2(!original.isEmpty(), qPrintable(table));
            QCOMPARE(rowsOf(*copy, base), original);
        }
        // The copy is editable: its tables have primary keys.
        TableOpenOptions open;
        open.tableName = QStringLiteral("ORDERS");
        // ORDERS is opened here without readOnly, and it must still accept changes.
        QVERIFY(copy->openTable(open)->canModify());
    }

    // The demo aliases of the catalog name the folder written, a catalog
    // that was not there is made, and the user's own aliases stay.
    void demoNamesItsAliases()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The config folder does not exist yet, so the first demo must create it.
        const QString catalog = root.filePath(QStringLiteral("config/aliases.conf"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // DORVANE_ALIASES points the program at this catalog instead of the user's own.
        env.insert(QStringLiteral("DORVANE_ALIASES"), catalog);
        auto run = [&](const QStringList &args) {
            return dorvane::test::runProgram(m_program, args, 60000, env);
        };
        Run r = run({QStringLiteral("demo"), root.filePath(QStringLiteral("one"))});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The demo command reports where it wrote the aliases.
        QVERIFY2(r.out.contains(catalog), qPrintable(r.out));
        QFile file(catalog);
        QVERIFY(file.open(QIODevice::Append));
        // Adds an alias of the user's own, named MINE, between the two demo runs.
        file.write("\n[MINE]\nDRIVER=STANDARD\nPATH=/nowhere\n");
        file.close();
        r = run({QStringLiteral("demo"), root.filePath(QStringLiteral("two"))});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = run({QStringLiteral("aliases")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("MINE")), qPrintable(r.out));
        r = run({QStringLiteral("tables"), QStringLiteral("DORVANE_DEMO")});
        // The DORVANE_DEMO alias lists six tables, one per line.
        QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts).size(), 6);
        // The DORVANE_SQLITE alias must open the SQLite copy.
        r = run({QStringLiteral("sql"), QStringLiteral("DORVANE_SQLITE"),
                 QStringLiteral("SELECT count(*) FROM CUSTOMER")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile written(catalog);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        // After the second demo the aliases point to "two", and no path of "one" is left.
        QVERIFY2(text.contains(QStringLiteral("PATH=") + root.filePath(QStringLiteral("two"))),
                 qPrintable(text));
        QVERIFY2(!text.contains(root.filePath(QStringLiteral("one"))), qPrintable(text));
    }

    // A report that cannot be written is an error, and leaves no file.
    void printReportsWhatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("pdf");
        // The three cases are a file that cannot be written, a parent folder that does not exist,
        // and a path that is a folder. {OTHER} is filled in when the test runs.
        QTest::newRow("a file of the kernel") << "/proc/version";
        QTest::newRow("no such folder") << "{OTHER}/missing/orders.pdf";
        QTest::newRow("a folder") << "{OTHER}";
    }
    void printReportsWhatCannotBeWritten()
    {
        QFETCH(QString, pdf);
        pdf.replace(QStringLiteral("{OTHER}"), m_other.path());
        // The entry list taken before the run proves that a failed print leaves nothing behind.
        const QStringList before = QDir(m_other.path()).entryList(QDir::AllEntries);
        const Run r = cli({QStringLiteral("print"), m_demo.path(), QStringLiteral("ORDERS"),
                           QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("dorvane-cli print: Cannot")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(QDir(m_other.path()).entryList(QDir::AllEntries), before);
    }

    // A second run never overwrites what is there.
    void demoRefusesAFolderWithItsTables()
    {
        const QString orders = m_demo.filePath(QStringLiteral("ORDERS.DBF"));
        // If the file cannot be opened, the result is empty, and the check after the run then
        // fails on open.
        const QByteArray before = [&] {
            QFile f(orders);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // Uses the same folder that initTestCase filled.
        const Run r = cli({QStringLiteral("demo"), m_demo.path()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("already holds")), qPrintable(r.err));
        QFile f(orders);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // Grouped by an indexed field (the index orders the rows) and by a field
    // without an index (the rows are sorted first): every group's sum, the
    // grand total and the page numbers.
    void printGroupsWithSums_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("decimals");
        // Sums of AMOUNT print with 2 decimals, and sums of Discount print with none.
        QTest::newRow("dBASE, indexed group")
            << "ORDERS"
            << "CUSTNO"
            << "AMOUNT"
            << "SELECT CAST(CUSTNO AS INTEGER), SUM(AMOUNT) FROM ORDERS GROUP BY 1 ORDER BY 1" << 2;
        QTest::newRow("Paradox, group without index")
            << "ITEMS.DB"
            << "PartNo"
            << "Discount"
            << "SELECT PartNo, SUM(Discount) FROM ITEMS GROUP BY 1 ORDER BY 1" << 0;
    }
    void printGroupsWithSums()
    {
        // The PDF text is read with pdftotext, so this test needs that tool.
        DORVANE_REQUIRE_TOOL("pdftotext");
        QFETCH(QString, table);
        QFETCH(QString, group);
        QFETCH(QString, sum);
        QFETCH(QString, sql);
        QFETCH(int, decimals);
        const QString pdf = m_demo.filePath(table + QStringLiteral(".pdf"));
        const Run r = cli({QStringLiteral("print"), m_demo.path(), table, QStringLiteral("--pdf"),
                           pdf, QStringLiteral("--group"), group, QStringLiteral("--sum"), sum,
                           QStringLiteral("--title"), QStringLiteral("Demo report")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList pages = pdfPages(pdf);
        QVERIFY(!pages.isEmpty());
        // Standard output must state the page count as ": N page", with N from the PDF itself.
        QVERIFY2(r.out.contains(QStringLiteral(": %1 page").arg(pages.size())), qPrintable(r.out));
        QVERIFY(pages.first().startsWith(QLatin1String("Demo report")));
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(
                pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())),
                qPrintable(pages[i]));

        // Joining the pages lets a group that spans a page break still match.
        const QString all = pages.join(u' ');
        const auto sums = groupSums(sql);
        // More than three groups, so the check of their order is meaningful.
        QVERIFY(sums.size() > 3);
        double grand = 0;
        qsizetype at = 0;
        for (const auto &[key, value] : sums) {
            // "Total <key> <sum>" in the order of the keys.
            const QRegularExpression total(
                QStringLiteral("Total %1 (?:[0-9.,]+ )*%2(?![0-9])")
                    .arg(QRegularExpression::escape(key),
                         QRegularExpression::escape(money(value, decimals))));
            // Each match starts where the last one ended, so the totals must appear in the key
            // order given by ORDER BY 1.
            const auto m = total.match(all, at);
            QVERIFY2(m.hasMatch(),
                     qPrintable(QStringLiteral("%1 = %2 in %3")
                                    .arg(key, money(value, decimals), all.mid(at, 400))));
            at = m.capturedEnd();
            grand += value;
        }
        // The grand total must follow the last group total, and it is the sum of every group's
        // sum.
        QVERIFY2(all.mid(at).contains(QStringLiteral("Grand total ") + money(grand, decimals)),
                 qPrintable(all.mid(at)));
    }

    void printErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Without --pdf the program prints its usage.
        QTest::newRow("no pdf") << QStringList{QStringLiteral("ORDERS")} << "usage:";
        QTest::newRow("unknown group")
            << QStringList{QStringLiteral("ORDERS"), QStringLiteral("--pdf"),
                           QStringLiteral("x.pdf"), QStringLiteral("--group"),
                           QStringLiteral("NOSUCH")}
            << "NOSUCH";
        QTest::newRow("unknown sum")
            << QStringList{QStringLiteral("ORDERS"), QStringLiteral("--pdf"),
                           QStringLiteral("x.pdf"), QStringLiteral("--sum"),
                           QStringLiteral("NOSUCH")}
            << "NOSUCH";
        QTest::newRow("unknown table")
            << QStringList{QStringLiteral("NOSUCH"), QStringLiteral("--pdf"),
                           QStringLiteral("x.pdf")}
            << "NOSUCH";
    }
    void printErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = cli(QStringList{QStringLiteral("print"), m_demo.path()} + args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // No x.pdf may be left in the demo folder by any of these cases.
        QVERIFY(!QFile::exists(m_demo.filePath(QStringLiteral("x.pdf"))));
    }

    // What a script sees of each command: standard output (exact, or a
    // pattern when it starts with ^), a line of standard error (nothing
    // at all when empty) and the exit status.  {DEMO} is the demo folder,
    // {SQLITE} its SQLite copy, {OTHER} a folder of plain text files.
    void scriptOutput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("code");
        // The header line of the `fields` command.
        const QString fieldsHeader = u"Field\tType\tSize\tRequired\n"_qs;
        // The first five columns of employee 100, up to the comma before the Photo column.
        const QString employee = u"EmpNo,LastName,FirstName,HireDate,Salary,Photo\n"
                                 "100,Novotná,Jana,2012-01-03,32000,"_qs;

        // Three lines are required: the usage line, an empty line and one more line. `.` does not
        // match a line break, so extra lines would fail the pattern.
        for (const char *command : {"users", "store", "copy", "sql"})
            QTest::addRow("%s --help", command)
                << QStringList{QString::fromLatin1(command), "--help"}
                << QStringLiteral("^Usage: dorvane-cli %1 .+\n\n.+\n$").arg(QLatin1String(command))
                << "" << 0;
        QTest::newRow("failed statement prints nothing")
            << QStringList{"sql", "{SQLITE}", "UPDATE nosuch SET x = 1"} << ""
            << "dorvane-cli sql: no such table: nosuch" << 1;
        // Semicolons inside a string, a comment or a quoted name must not split a statement, and
        // the trailing ";" adds no empty statement. The count of changed rows is expected after
        // both result sets.
        QTest::newRow("statements run in order")
            << QStringList{"sql", "{SQLITE}",
                           "UPDATE PARTS SET ONHAND = ONHAND WHERE PARTNO < 0; SELECT 'a;b' AS "
                           "t -- not; the end\n; SELECT count(*) AS \"n;\" FROM VENDORS;"}
            << "t\na;b\nn;\n6\nRows changed: 0\n"
            << "" << 0;
        // The output of statement 1 is kept, statement 3 does not run, and the message names the
        // failing statement and its position.
        QTest::newRow("statements stop at the first error")
            << QStringList{"sql", "{SQLITE}", "SELECT 1 AS one; SELECT nosuch FROM PARTS; SELECT 3"}
            << "one\n1\n"
            << "dorvane-cli sql: statement 2 of 3 failed (SELECT nosuch FROM PARTS): no such "
               "column: nosuch"
            << 1;
        // The folder's tables are queried by name, ITEMS.DB with its extension quoted. The city
        // must come out with its non-ASCII letter upper-cased.
        QTest::newRow("statements over a folder")
            << QStringList{"sql", "{DEMO}",
                           "SELECT upper(City) AS c FROM VENDORS WHERE VendorNo = 1030; "
                           "SELECT count(*) AS n FROM \"ITEMS.DB\""}
            << "c\nGDAŃSK\nn\n30\n"
            << "" << 0;
        // Comments and a bare semicolon leave nothing to run, so the program fails.
        QTest::newRow("only comments") << QStringList{"sql", "{SQLITE}", " /* nothing; */ ;"} << ""
                                       << "dorvane-cli sql: no statement to run" << 1;

        QTest::newRow("sum of a text field")
            << QStringList{"print",         "{DEMO}", "CUSTOMER", "--pdf",
                           "{OTHER}/x.pdf", "--sum",  "COMPANY"}
            << ""
            << "dorvane-cli print: Field 'COMPANY' is not a number field and cannot be summed" << 1;
        // cli() removes the display variables, so this shows that printing needs no display. The
        // pattern allows any path before the file name.
        QTest::newRow("print without a display")
            << QStringList{"print", "{DEMO}", "CUSTOMER", "--pdf", "{OTHER}/customer.pdf"}
            << "^.*customer\\.pdf: 1 page\n$"
            << "" << 0;

        QTest::newRow("missing folder table")
            << QStringList{"dump", "{DEMO}", "NOSUCH"} << ""
            << "dorvane-cli dump: Table 'NOSUCH' does not exist" << 1;
        QTest::newRow("missing SQLite table")
            << QStringList{"fields", "{SQLITE}", "NOSUCH"} << ""
            << "dorvane-cli fields: Table 'NOSUCH' does not exist" << 1;
        QTest::newRow("missing folder field")
            << QStringList{"print",         "{DEMO}",  "ORDERS", "--pdf",
                           "{OTHER}/x.pdf", "--group", "NOSUCH"}
            << ""
            << "dorvane-cli print: Field 'NOSUCH' not found" << 1;
        QTest::newRow("missing SQLite field")
            << QStringList{"print",         "{SQLITE}", "ORDERS", "--pdf",
                           "{OTHER}/x.pdf", "--sum",    "NOSUCH"}
            << ""
            << "dorvane-cli print: Field 'NOSUCH' not found" << 1;

        // A text file must be refused by its content, whatever its name.
        QTest::newRow("text file") << QStringList{"tables", "{OTHER}/notes.txt"} << ""
                                   << "dorvane-cli tables: {OTHER}/notes.txt is not a database "
                                      "file (SQLite, Firebird, dBASE or Paradox)"
                                   << 1;
        QTest::newRow("text file named as SQLite")
            << QStringList{"dump", "{OTHER}/fake.sqlite", "T"} << ""
            << "dorvane-cli dump: {OTHER}/fake.sqlite is not a database file (SQLite, Firebird, "
               "dBASE or Paradox)"
            << 1;

        // The PRICE size "10,2" gives its width and decimals.
        QTest::newRow("dBASE decimals")
            << QStringList{"fields", "{DEMO}", "PARTS"}
            << fieldsHeader + u"PARTNO\tFloat\t11\t\nDESCRIPT\tString\t30\t\nPRICE\tFloat\t10,2\t\n"
                              "ONHAND\tFloat\t11\t\n\nIndex\tFields\tOptions\n"
                              "PARTNO\tPARTNO\tunique\n"_qs
            << "" << 0;
        // ITEMS.PX is listed as a primary, unique index over two fields.
        QTest::newRow("Paradox primary index")
            << QStringList{"fields", "{DEMO}", "ITEMS.DB"}
            << fieldsHeader + u"OrderNo\tInteger\t0\t\nItemNo\tInteger\t0\t\nPartNo\tInteger\t0\t\n"
                              "Qty\tSmallInt\t0\t\nDiscount\tFloat\t0\t\n\nIndex\tFields\tOptions\n"
                              "ITEMS.PX\tOrderNo;ItemNo\tprimary unique\n"_qs
            << "" << 0;

        // The filter leaves the one row of employee 100.
        const QStringList photo{"dump", "{DEMO}", "EMPLOYEE.DB", "--filter", "EmpNo = 100"};
        // By default a blob is shown only by its size.
        QTest::newRow("blob size") << photo << employee + u"(BLOB 9270 bytes)\n"_qs << "" << 0;
        // 9270 bytes are 18540 hex digits: 8 are given literally and 18532 more are matched.
        QTest::newRow("blob hex") << photo + QStringList{"--blobs", "hex"}
                                  << u"^"_qs + QRegularExpression::escape(employee) +
                                         u"424d3624[0-9a-f]{18532}\n$"_qs
                                  << "" << 0;
        // 9270 bytes are 4 × 3090 = 12360 Base64 characters: 6 are given literally and 12354 more
        // are matched.
        QTest::newRow("blob base64")
            << photo + QStringList{"--blobs=base64"}
            << u"^"_qs + QRegularExpression::escape(employee) + u"Qk02JA[A-Za-z0-9+/]{12354}\n$"_qs
            << "" << 0;
        QTest::newRow("blob output unknown")
            << photo + QStringList{"--blobs", "raw"} << ""
            << "dorvane-cli dump: unknown blob output raw (hex or base64)" << 1;
    }
    void scriptOutput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, code);
        // The same placeholders are filled in the arguments and in the expected error line.
        auto place = [&](QString text) {
            return text.replace(u"{DEMO}"_qs, m_demo.path())
                .replace(u"{SQLITE}"_qs, m_demo.filePath(u"dorvane_demo.sqlite"_qs))
                .replace(u"{OTHER}"_qs, m_other.path());
        };
        for (QString &arg : args)
            arg = place(arg);
        const Run r = cli(args);
        // A leading ^ makes the expected output a regular expression. Only the first 300
        // characters are shown on failure.
        if (out.startsWith(u'^'))
            QVERIFY2(QRegularExpression(out).match(r.out).hasMatch(), qPrintable(r.out.left(300)));
        else
            QCOMPARE(r.out, out);
        if (err.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QVERIFY2(r.err.split(u'\n').contains(place(err)), qPrintable(r.err));
        QCOMPARE(r.code, code);
    }

    // Damaged tables of a folder: a statement or a dump reads what is
    // there, says on standard error what is wrong, and changes no file.
    void damagedTablesWarn_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("warnings");
        const QStringList vendors{
            "dorvane-cli %1: warning: VENDORS.DB is damaged: the header counts 2 records, its "
            "blocks hold 6.",
            "dorvane-cli %1: warning: VENDORS.DB is damaged: its primary index VENDORS.PX does "
            "not match the table."};
        const QStringList orders{"dorvane-cli %1: warning: ORDERS.DBF is cut short: the header "
                                 "says 40 records, the file holds 37."};
        QTest::newRow("Paradox count")
            << QStringList{"sql", "SELECT count(*) AS n FROM VENDORS"} << "n\n6\n"
            << vendors;
        QTest::newRow("Paradox dump") << QStringList{"dump", "VENDORS.DB"} << "" << vendors;
        QTest::newRow("dBASE count")
            << QStringList{"sql", "SELECT count(*) AS n FROM ORDERS"} << "n\n37\n"
            << orders;
        QTest::newRow("dBASE dump") << QStringList{"dump", "ORDERS"} << "" << orders;
    }
    void damagedTablesWarn()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        QFETCH(QStringList, warnings);
        // A private copy holds only the VENDORS and ORDERS files, so the damage never reaches the
        // shared demo folder.
        QTemporaryDir dir;
        for (const QString &name : QDir(m_demo.path()).entryList(QDir::Files))
            if (name.startsWith(u"VENDORS"_qs) || name.startsWith(u"ORDERS"_qs))
                QVERIFY(QFile::copy(m_demo.filePath(name), dir.filePath(name)));
        // The whole file is read, changed in memory, truncated to nothing and written anew, so a
        // shorter result leaves no old tail.
        auto patch = [&](const QString &name, auto change) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            change(bytes);
            QVERIFY(f.resize(0));
            f.write(bytes);
        };
        // A write of VENDORS cut short: the header counts 2 records, the
        // primary index lost its end; 3 records of ORDERS.DBF are gone.
        patch(u"VENDORS.DB"_qs, [](QByteArray &b) { b[6] = 2; });
        patch(u"VENDORS.PX"_qs, [](QByteArray &b) { b.truncate(b.size() / 2); });
        patch(u"ORDERS.DBF"_qs, [](QByteArray &b) {
            // Reads the little-endian 16-bit header size and record size, then cuts the file after
            // 37 records. The warning expects 40 records in the header.
            const int header = quint8(b[8]) | quint8(b[9]) << 8;
            const int record = quint8(b[10]) | quint8(b[11]) << 8;
            b.truncate(header + 37 * record);
        });
        auto files = [&] {
            QMap<QString, QByteArray> all;
            for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
                QFile f(dir.filePath(name));
                // Lock files are left out of the comparison, so they alone may appear or change.
                if (!name.endsWith(u".lck"_qs) && f.open(QIODevice::ReadOnly))
                    all.insert(name, f.readAll());
            }
            return all;
        };
        const QMap<QString, QByteArray> before = files();

        // The folder goes right after the command name.
        args.insert(1, dir.path());
        const Run r = cli(args);
        QCOMPARE(r.code, 0);
        // The dump cases give no exact output. They only need some output.
        if (out.isEmpty())
            QVERIFY(!r.out.isEmpty());
        else
            QCOMPARE(r.out, out);
        QStringList expected;
        for (const QString &warning : warnings)
            expected.append(warning.arg(args.first()));
        // Exactly these warnings, in this order, and nothing else.
        QCOMPARE(r.err.split(u'\n', Qt::SkipEmptyParts), expected);
        QCOMPARE(files(), before);
    }

    // The desktop program started where there is no display says so in one
    // line instead of Qt's abort.
    void desktopWithoutDisplay()
    {
        const QString desktop =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane");
        QVERIFY2(QFile::exists(desktop), qPrintable(desktop));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the display variables are removed here. XDG_RUNTIME_DIR stays.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(desktop, {});
        QVERIFY(p.waitForFinished(60000));
        // A normal exit with code 1 rules out an abort or a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        // Standard error must hold one line that names the lack of a display and suggests
        // xvfb-run.
        const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains("needs a display") && lines[0].contains("xvfb-run dorvane"),
                 lines[0].constData());
    }

    // A report grouped without sums has no total lines.
    void printWithoutSums()
    {
        DORVANE_REQUIRE_TOOL("pdftotext");
        const QString pdf = m_other.filePath(QStringLiteral("groups.pdf"));
        const Run r = cli({QStringLiteral("print"), m_demo.path(), QStringLiteral("ORDERS"),
                           QStringLiteral("--pdf"), pdf, QStringLiteral("--group"),
                           QStringLiteral("CUSTNO")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString all = pdfPages(pdf).join(u' ');
        // The group headings must be there even though there are no total lines.
        QVERIFY2(all.contains(QLatin1String("CUSTNO: 1001")), qPrintable(all));
        QVERIFY2(!all.contains(QLatin1String("Total")), qPrintable(all));
    }

private:
    // Path of dorvane-cli, set in initTestCase.
    QString m_program;
    // The demo folder written once by initTestCase.
    QTemporaryDir m_demo;
    // The plain text files and the PDFs that tests write.
    QTemporaryDir m_other;
};

QTEST_GUILESS_MAIN(TestCliDemo)
#include "tst_clidemo.moc"
