// dorvane-cli sql over the demo folder gives the rows the sqlite3 shell
// gives over the same rows in a native SQLite file.
#include "sqlover/nativecopy.h"

#include "demo/dbfdemo.h"
#include "demo/paradoxdemo.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "support/requirement.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using namespace sqlovertest;

namespace {

// RFC 4180 rows: quoted fields with doubled quotes, line breaks inside
// quotes.
QList<QStringList> parseCsv(const QString &text)
{
    // Builds rows one character at a time: `quoted` says whether the scan is inside a quoted
    // field. `any` says whether the current line has content. For example, text that is a, a
    // quoted b""c, then a line feed gives one row ["a", "b\"c"] and no empty row after it.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, two quotes in a row stand for one literal quote, and the second quote
            // is skipped.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                // A single quote ends the quoted part, but not the field. Text up to the next
                // comma or line break is still added to it.
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
            // An opening quote counts as content, so an empty quoted field on a last line with no
            // line break still produces a row.
            any = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\n' || c == u'\r') {
            // A CR LF pair is one line break, and a lone CR or LF also ends the row, so output
            // with either line ending parses the same.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Keeps a last line that has no line break after it. Text ending in a line break leaves
    // nothing here, so no trailing empty row is added.
    if (any || !field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

// The shell writes 1.0 and 1 where the program writes 1 and true.
QString normal(const QString &cell)
{
    // Boolean text maps to the 0/1 integers the shell prints for the same column.
    if (cell == u"true")
        return QStringLiteral("1");
    if (cell == u"false")
        return QStringLiteral("0");
    bool ok = false;
    // Any cell that parses as a number is rewritten with 15 significant digits, so "1.0" and "1"
    // both become "1" and compare equal. Cells that do not parse, including empty ones, are
    // compared as they are.
    const double d = cell.toDouble(&ok);
    return ok ? QString::number(d, 'g', 15) : cell;
}

} // namespace

// Runs the same SQL through dorvane-cli over the demo folder and through the sqlite3 shell over a
// SQLite copy of the folder's tables, then compares the CSV they print.
class TestSqlOverCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Folder holding the demo dBASE and Paradox tables, inside m_dir.
    QString m_folder;
    // SQLite file filled with copies of every table listed in m_folder.
    QString m_native;
    QString m_program;
    QString m_shell;

    // Gives the process's standard output. If the process does not finish within 60 s or exits
    // with a non-zero code, it gives "failed: " followed by standard error instead, and callers
    // test for that prefix.
    QString run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return u"failed: "_qs + QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        // The CLI is looked for in a bin directory that is a sibling of the test executable's
        // directory. The test fails at once if the CLI is not there.
        m_program = QCoreApplication::applicationDirPath() + u"/../bin/dorvane-cli"_qs;
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
        // findExecutable searches PATH and returns an empty string when sqlite3 is not found.
        m_shell = QStandardPaths::findExecutable(u"sqlite3"_qs);
        DORVANE_REQUIRE(
            !m_shell.isEmpty(),
            QStringLiteral(
                "the sqlite3 shell is not installed (scripts/install-deps.sh installs it)"));
        m_folder = m_dir.filePath(u"demo"_qs);
        QVERIFY(QDir().mkpath(m_folder));
        // Both demo formats go into one folder, so queries can join dBASE and Paradox tables.
        createDbaseDemo(m_folder);
        writeParadoxDemoTables(m_folder);

        // Lock files are kept in the table folder itself, as the CLI does when given only the
        // folder.
        DirectoryContext context;
        context.directory = m_folder;
        context.lockDirectory = m_folder;
        DirectoryConnection connection(context, standardTableFormats(DbfFlavour::DBase),
                                       u"PARADOX"_qs);
        // Each table the connection lists is copied into the native file, so the shell sees the
        // same rows under the same quoted table names.
        m_native = m_dir.filePath(u"native.sqlite"_qs);
        NativeCopy native(m_native);
        TableListOptions all;
        for (const QString &table : connection.tableNames(all))
            native.copyTable(connection, table);
    }

    // Each row is one SQL text that both programs must accept. The queries cover joins with
    // grouping, a join across the two formats, UNION, date/currency/null columns, and boolean/memo
    // columns.
    void sameRowsAsShell_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("join, grouping, having")
            << "SELECT c.COMPANY, count(*) AS n, sum(o.AMOUNT) AS total, max(o.SALEDATE) "
               "FROM \"CUSTOMER.DBF\" c JOIN \"ORDERS.DBF\" o ON o.CUSTNO = c.CUSTNO "
               "GROUP BY c.COMPANY HAVING count(*) > 3 ORDER BY total DESC, c.COMPANY";
        QTest::newRow("across formats")
            << "SELECT i.OrderNo, i.ItemNo, p.DESCRIPT, i.Qty * p.PRICE FROM \"ITEMS.DB\" i "
               "LEFT JOIN \"PARTS.DBF\" p ON p.PARTNO = i.PartNo ORDER BY i.OrderNo DESC, i.ItemNo";
        QTest::newRow("union") << "SELECT City AS place FROM \"VENDORS.DB\" UNION "
                                  "SELECT CITY FROM \"CUSTOMER.DBF\" ORDER BY 1";
        QTest::newRow("dates, currency and nulls")
            << "SELECT EmpNo, LastName, HireDate, Salary, Photo IS NULL FROM \"EMPLOYEE.DB\" "
               "WHERE HireDate >= '2010-01-01' ORDER BY Salary DESC";
        QTest::newRow("booleans and memos") << "SELECT ORDERNO, PAID, NOTES FROM \"ORDERS.DBF\" "
                                               "WHERE ORDERNO BETWEEN 5005 AND 5030 "
                                               "ORDER BY ORDERNO";
    }

    void sameRowsAsShell()
    {
        QFETCH(QString, sql);
        // The CLI takes the folder and the SQL as arguments. The shell is given -csv and -header
        // so that both outputs have a header line followed by CSV rows.
        const QString ours = run(m_program, {u"sql"_qs, m_folder, sql});
        const QString theirs = run(m_shell, {u"-csv"_qs, u"-header"_qs, m_native, sql});
        QVERIFY2(!ours.startsWith(u"failed"_qs), qPrintable(ours));
        QVERIFY2(!theirs.startsWith(u"failed"_qs), qPrintable(theirs));
        const QList<QStringList> a = parseCsv(ours);
        const QList<QStringList> b = parseCsv(theirs);
        // At least one data row after the header is required, so two empty outputs cannot pass as
        // equal.
        QVERIFY2(a.size() > 1, qPrintable(ours));
        QCOMPARE(a.size(), b.size());
        for (qsizetype r = 0; r < a.size(); ++r) {
            QCOMPARE(a[r].size(), b[r].size());
            // Compares cell by cell after normal(). The message names the row and column and shows
            // both raw values.
            for (qsizetype c = 0; c < a[r].size(); ++c)
                QVERIFY2(normal(a[r][c]) == normal(b[r][c]),
                         qPrintable(QStringLiteral("row %1 column %2: %3 vs %4")
                                        .arg(r)
                                        .arg(c)
                                        .arg(a[r][c], b[r][c])));
        }
    }

    // Scripts that write: the count at the end is of the rows changed for
    // good, a transaction left open is rolled back and fails the run, and
    // statements that would change only SQL's own copy are refused.
    void scriptsCountWhatLasts_data()
    {
        // Each row lists the script, the expected exit code, the last stdout line, text expected
        // in stderr, and the "count,sum" of P afterwards. P starts as (1,1),(2,2),(3,3), which is
        // "3,6".
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("changed"); // the last line of standard output
        QTest::addColumn<QString>("error");   // in standard error
        QTest::addColumn<QString>("after");   // count and sum of Q afterwards

        // The ROLLBACK undoes the +1 on all three rows, so only the later update counts: Q becomes
        // 11,2,3, giving "3,16" and 1 row changed.
        QTest::newRow("rolled back, then the table is used again")
            << "BEGIN; UPDATE P SET Q = Q + 1; ROLLBACK; UPDATE P SET Q = Q + 10 WHERE ID = 1" << 0
            << "Rows changed: 1"
            << ""
            << "3,16";
        // Three updated rows plus one deleted row is 4 changes. The remaining rows are Q=2 and
        // Q=3, giving "2,5".
        QTest::newRow("committed") << "BEGIN; UPDATE P SET Q = Q + 1; DELETE FROM P WHERE ID = 3; "
                                      "COMMIT"
                                   << 0 << "Rows changed: 4"
                                   << ""
                                   << "2,5";
        QTest::newRow("savepoint released")
            << "SAVEPOINT a; UPDATE P SET Q = 0; RELEASE a" << 0 << "Rows changed: 3"
            << ""
            << "3,0";
        // The first update sets Q to the value it already had, so it still counts 1 row while the
        // sum stays 6. The open DELETE is undone and the exit code is 1.
        QTest::newRow("left open")
            << "UPDATE P SET Q = 1 WHERE ID = 1; BEGIN; DELETE FROM P" << 1 << "Rows changed: 1"
            << "transaction left open: rolled back"
            << "3,6";
        // The refused CREATE stops the script, so no "Rows changed" line is printed and no NEWT
        // file is made.
        QTest::newRow("create table")
            << "CREATE TABLE NEWT (A INTEGER); INSERT INTO NEWT VALUES (1)" << 1 << ""
            << "CREATE TABLE cannot make a table file"
            << "3,6";
        QTest::newRow("drop table") << "DROP TABLE P" << 1 << ""
                                    << "DROP TABLE cannot delete a table file"
                                    << "3,6";
        QTest::newRow("attach") << "ATTACH 'elsewhere.sqlite' AS e" << 1 << ""
                                << "ATTACH and DETACH are not available"
                                << "3,6";
        // The three rows inserted into the session-only temporary table are counted, but P is left
        // unchanged.
        QTest::newRow("temporary table")
            << "CREATE TEMP TABLE x (a); INSERT INTO x SELECT Q FROM P; "
               "DROP TABLE x"
            << 0 << "Rows changed: 3"
            << ""
            << "3,6";
    }
    void scriptsCountWhatLasts()
    {
        QFETCH(QString, script);
        QFETCH(int, code);
        QFETCH(QString, changed);
        QFETCH(QString, error);
        QFETCH(QString, after);
        // Every row gets a fresh folder, so the "after" numbers always start from "3,6".
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        {
            // The braces end the connection's lifetime before the CLI opens the same folder.
            DirectoryContext context;
            context.directory = dir.path();
            context.lockDirectory = dir.path();
            DirectoryConnection c(context, standardTableFormats(DbfFlavour::DBase), u"DBASE"_qs);
            c.createTable(
                u"P.DBF"_qs,
                {FieldDef(u"ID"_qs, FieldType::Integer), FieldDef(u"Q"_qs, FieldType::Integer)},
                {});
            c.execute(u"INSERT INTO P VALUES (1, 1), (2, 2), (3, 3)"_qs, {});
        }
        // This listing is taken after P.DBF exists, so the final comparison catches any file a
        // script created or removed.
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        QProcess p;
        // The working directory is the table folder, so a relative ATTACH target would appear in
        // the compared listing.
        p.setWorkingDirectory(dir.path());
        p.start(m_program, {u"sql"_qs, dir.path(), script});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), code);
        const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        // An empty expectation means no count may be printed at all. Otherwise the count must be
        // the last non-empty stdout line.
        if (changed.isEmpty())
            QVERIFY2(!out.contains(u"Rows changed"_qs), qPrintable(out));
        else
            QVERIFY2(!lines.isEmpty() && lines.back() == changed, qPrintable(out));
        if (error.isEmpty())
            QVERIFY2(err.isEmpty(), qPrintable(err));
        else
            QVERIFY2(err.contains(error), qPrintable(err));
        // Reads P with a new CLI run, so the value is what the files hold after the first process
        // has ended.
        const QString state =
            run(m_program, {u"sql"_qs, dir.path(), u"SELECT count(*), sum(Q) FROM P"_qs});
        QCOMPARE(state.split(u'\n', Qt::SkipEmptyParts).value(1), after);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
    }
};

QTEST_GUILESS_MAIN(TestSqlOverCli)
#include "tst_sqlovercli.moc"
