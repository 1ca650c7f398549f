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
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\n' || c == u'\r') {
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
    if (any || !field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

// The shell writes 1.0 and 1 where the program writes 1 and true.
QString normal(const QString &cell)
{
    if (cell == u"true")
        return QStringLiteral("1");
    if (cell == u"false")
        return QStringLiteral("0");
    bool ok = false;
    const double d = cell.toDouble(&ok);
    return ok ? QString::number(d, 'g', 15) : cell;
}

} // namespace

class TestSqlOverCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_native;
    QString m_program;
    QString m_shell;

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
        m_program = QCoreApplication::applicationDirPath() + u"/../bin/dorvane-cli"_qs;
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
        m_shell = QStandardPaths::findExecutable(u"sqlite3"_qs);
        DORVANE_REQUIRE(
            !m_shell.isEmpty(),
            QStringLiteral(
                "the sqlite3 shell is not installed (scripts/install-deps.sh installs it)"));
        m_folder = m_dir.filePath(u"demo"_qs);
        QVERIFY(QDir().mkpath(m_folder));
        createDbaseDemo(m_folder);
        writeParadoxDemoTables(m_folder);

        DirectoryContext context;
        context.directory = m_folder;
        context.lockDirectory = m_folder;
        DirectoryConnection connection(context, standardTableFormats(DbfFlavour::DBase),
                                       u"PARADOX"_qs);
        m_native = m_dir.filePath(u"native.sqlite"_qs);
        NativeCopy native(m_native);
        TableListOptions all;
        for (const QString &table : connection.tableNames(all))
            native.copyTable(connection, table);
    }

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
        const QString ours = run(m_program, {u"sql"_qs, m_folder, sql});
        const QString theirs = run(m_shell, {u"-csv"_qs, u"-header"_qs, m_native, sql});
        QVERIFY2(!ours.startsWith(u"failed"_qs), qPrintable(ours));
        QVERIFY2(!theirs.startsWith(u"failed"_qs), qPrintable(theirs));
        const QList<QStringList> a = parseCsv(ours);
        const QList<QStringList> b = parseCsv(theirs);
        QVERIFY2(a.size() > 1, qPrintable(ours));
        QCOMPARE(a.size(), b.size());
        for (qsizetype r = 0; r < a.size(); ++r) {
            QCOMPARE(a[r].size(), b[r].size());
            for (qsizetype c = 0; c < a[r].size(); ++c)
                QVERIFY2(normal(a[r][c]) == normal(b[r][c]),
                         qPrintable(QStringLiteral("row %1 column %2: %3 vs %4")
                                        .arg(r)
                                        .arg(c)
                                        .arg(a[r][c], b[r][c])));
        }
    }
};

QTEST_GUILESS_MAIN(TestSqlOverCli)
#include "tst_sqlovercli.moc"
