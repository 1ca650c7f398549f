// The demo databases written by `dorvane-cli demo` and tables printed by
// `dorvane-cli print`, run as the program itself.
#include "common/errors.h"
#include "engine/connection.h"
#include "engine/driverregistry.h"
#include "engine/drivers/sql/sqldriver.h"
#include "engine/drivers/standard/standardformats.h"
#include "engine/recordsource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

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
    Record record(int(source->fieldDefs().size()));
    QStringList rows;
    for (qint64 i = 0; source->readRow(i, record); ++i) {
        QStringList values;
        for (int f = 0; f < source->fieldDefs().size(); ++f)
            values.append(valueText(record[f]));
        rows.append(values.join(u'|'));
    }
    rows.sort();
    return rows;
}

QStringList pdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished();
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString &page : pages)
        page = page.simplified();
    return pages;
}

// A sum as the report prints it: with two decimals, or none for a column
// of whole numbers.
QString money(double value, int decimals)
{
    return QLocale(QLocale::English).toString(value, 'f', decimals);
}

} // namespace

class TestCliDemo : public QObject
{
    Q_OBJECT

    Run cli(const QStringList &args)
    {
        QProcess p;
        p.start(m_program, args);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Group sums of a table of the demo, from the SQLite copy.
    QList<QPair<QString, double>> groupSums(const QString &sql)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sums"));
        db.setDatabaseName(m_demo.filePath(QStringLiteral("dorvane_demo.sqlite")));
        QList<QPair<QString, double>> sums;
        {
            [&] { QVERIFY(db.open()); }();
            QSqlQuery q(db);
            [&] { QVERIFY2(q.exec(sql), qPrintable(q.lastError().text())); }();
            while (q.next())
                sums.append({q.value(0).toString(), q.value(1).toDouble()});
        }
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
        const Run r = cli({QStringLiteral("demo"), m_demo.path()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }

    // The SQLite copy holds the same rows as the dBASE and Paradox tables.
    void sqliteCopyMatchesTheTables()
    {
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
        QCOMPARE(tables.size(), 6);
        for (const QString &table : tables) {
            const QString base = QFileInfo(table).completeBaseName();
            const QStringList original = rowsOf(*files, table);
            QVERIFY2(!original.isEmpty(), qPrintable(table));
            QCOMPARE(rowsOf(*copy, base), original);
        }
        // The copy is editable: its tables have primary keys.
        TableOpenOptions open;
        open.tableName = QStringLiteral("ORDERS");
        QVERIFY(copy->openTable(open)->canModify());
    }

    // A second run never overwrites what is there.
    void demoRefusesAFolderWithItsTables()
    {
        const QString orders = m_demo.filePath(QStringLiteral("ORDERS.DBF"));
        const QByteArray before = [&] {
            QFile f(orders);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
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
        QTest::newRow("dBASE, indexed group")
            << "ORDERS" << "CUSTNO" << "AMOUNT"
            << "SELECT CAST(CUSTNO AS INTEGER), SUM(AMOUNT) FROM ORDERS GROUP BY 1 ORDER BY 1" << 2;
        QTest::newRow("Paradox, group without index")
            << "ITEMS.DB" << "PartNo" << "Discount"
            << "SELECT PartNo, SUM(Discount) FROM ITEMS GROUP BY 1 ORDER BY 1" << 0;
    }
    void printGroupsWithSums()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QFETCH(QString, table);
        QFETCH(QString, group);
        QFETCH(QString, sum);
        QFETCH(QString, sql);
        QFETCH(int, decimals);
        const QString pdf = m_demo.filePath(table + QStringLiteral(".pdf"));
        const Run r = cli({QStringLiteral("print"), m_demo.path(), table, QStringLiteral("--pdf"), pdf,
                           QStringLiteral("--group"), group, QStringLiteral("--sum"), sum,
                           QStringLiteral("--title"), QStringLiteral("Demo report")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList pages = pdfPages(pdf);
        QVERIFY(!pages.isEmpty());
        QVERIFY2(r.out.contains(QStringLiteral(": %1 page").arg(pages.size())), qPrintable(r.out));
        QVERIFY(pages.first().startsWith(QLatin1String("Demo report")));
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())),
                     qPrintable(pages[i]));

        const QString all = pages.join(u' ');
        const auto sums = groupSums(sql);
        QVERIFY(sums.size() > 3);
        double grand = 0;
        qsizetype at = 0;
        for (const auto &[key, value] : sums) {
            // "Total <key> <sum>" in the order of the keys.
            const QRegularExpression total(QStringLiteral("Total %1 (?:[0-9.,]+ )*%2(?![0-9])")
                                               .arg(QRegularExpression::escape(key),
                                                    QRegularExpression::escape(money(value, decimals))));
            const auto m = total.match(all, at);
            QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("%1 = %2 in %3")
                                                  .arg(key, money(value, decimals), all.mid(at, 400))));
            at = m.capturedEnd();
            grand += value;
        }
        QVERIFY2(all.mid(at).contains(QStringLiteral("Grand total ") + money(grand, decimals)),
                 qPrintable(all.mid(at)));
    }

    void printErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no pdf") << QStringList{QStringLiteral("ORDERS")} << "usage:";
        QTest::newRow("unknown group")
            << QStringList{QStringLiteral("ORDERS"), QStringLiteral("--pdf"), QStringLiteral("x.pdf"),
                           QStringLiteral("--group"), QStringLiteral("NOSUCH")}
            << "NOSUCH";
        QTest::newRow("unknown sum")
            << QStringList{QStringLiteral("ORDERS"), QStringLiteral("--pdf"), QStringLiteral("x.pdf"),
                           QStringLiteral("--sum"), QStringLiteral("NOSUCH")}
            << "NOSUCH";
        QTest::newRow("unknown table")
            << QStringList{QStringLiteral("NOSUCH"), QStringLiteral("--pdf"), QStringLiteral("x.pdf")}
            << "NOSUCH";
    }
    void printErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = cli(QStringList{QStringLiteral("print"), m_demo.path()} + args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFile::exists(m_demo.filePath(QStringLiteral("x.pdf"))));
    }

private:
    QString m_program;
    QTemporaryDir m_demo;
};

QTEST_GUILESS_MAIN(TestCliDemo)
#include "tst_clidemo.moc"
