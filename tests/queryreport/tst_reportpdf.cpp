// The sales by region printed to PDF from a SQLite file, the test
// PostgreSQL server and a folder of dBASE tables, and read back with
// pdftotext: group titles, numbering that restarts after each region's
// footer, the totals of each region and of all, decoded values, and the
// chart of each region holding that region's points only.  A report run
// twice gives the same pages.
#include "queryreport/documentreport.h"
#include "queryreport/tolmarreportfactory.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/report.h"
#include "reportengine/reportrunner.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/pdftext.h"
#include "support/requirement.h"

#include "reportfixture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::DocFixture;

namespace {

// The text between two marks, from the first mark found at or after from.
QString between(const QString &text, const QString &start, const QString &end, qsizetype from = 0)
{
    // Searches for the end mark only after the whole start mark. The result keeps the start mark
    // and drops the end mark, and it is empty if either mark is missing. For example, in "Region
    // North 1 Region South 2", between(text, "Region North", "Region South") gives "Region North 1
    // ".
    const qsizetype a = text.indexOf(start, from);
    const qsizetype b = a < 0 ? -1 : text.indexOf(end, a + start.size());
    return a < 0 || b < 0 ? QString() : text.mid(a, b - a);
}

} // namespace

// m_dir lives as long as the test object, so it holds the PDFs of every row and the dBASE table
// folder.
class TestReportPdf : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The PDFs are read back only through pdftotext, so the tool is required before any row
        // runs.
        DORVANE_REQUIRE_TOOL("pdftotext");
        QVERIFY(m_dir.isValid());
    }

    // Each row runs the same report against another backend, and all rows must print the same rows
    // and totals.
    void salesByRegion_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgres") << QStringLiteral("postgres");
        QTest::newRow("dbase") << QStringLiteral("dbase");
    }

    void salesByRegion()
    {
        QFETCH(QString, backend);
        std::unique_ptr<TestDatabase> server;
        std::unique_ptr<DocFixture> f;
        QString table = QStringLiteral("SALES");
        // dBASE tables are files in a folder, so the fixture is opened on a fresh folder inside
        // m_dir and the table name carries the .DBF extension.
        if (backend == u"dbase") {
            const QString folder = m_dir.filePath(QStringLiteral("folder"));
            QVERIFY(QDir().mkpath(folder));
            f = std::make_unique<DocFixture>(QStringLiteral("STANDARD"),
                                             QStringList{QStringLiteral("PATH=") + folder,
                                                         QStringLiteral("DEFAULT DRIVER=DBASE")});
            table = QStringLiteral("SALES.DBF");
            test::makeSales(f->database, table, false);
        } else {
            // The SQLite and PostgreSQL rows go through a test server, and the row stops with the
            // server's own message when it cannot be reached.
            server = std::make_unique<TestDatabase>(backend == u"sqlite" ? Backend::Sqlite
                                                                         : Backend::Postgres);
            DORVANE_REQUIRE(server->unavailable().isEmpty(), server->unavailable());
            f = std::make_unique<DocFixture>(server->driverName(), server->params().params);
            test::makeSales(f->database, table);
        }
        TTolmarDoc &doc = *f->doc;
        test::salesChart(doc, table);
        // FinalTotal adds the totals over all regions, which are checked below as "Sum 18 307.00"
        // and "Average 43.86".
        doc.Props.FinalTotal = true;
        test::run(doc);

        TTolmarReportFactory factory;
        Report *report = GenerateDocumentReport(factory, doc);
        ReportRunner runner(report);
        // A fixed clock keeps any printed date or time equal in both runs, so the two texts can be
        // compared whole.
        runner.clock = [] { return QDateTime(QDate(2024, 5, 1), QTime(9, 0)); };
        QStringList texts;
        // The same runner is prepared twice and each run is written to its own PDF. simplified()
        // collapses the line breaks and spacing from pdftotext into single blanks, so rows match
        // as one-line strings.
        for (int run = 0; run < 2; ++run) {
            runner.prepare();
            const QString pdf = m_dir.filePath(QStringLiteral("%1-%2.pdf").arg(backend).arg(run));
            writePdf(*runner.pageStore(), pdf);
            texts << support::pdfText(pdf).simplified();
        }
        factory.ReleaseReport(doc);
        // The second run must print exactly what the first did.
        QCOMPARE(texts.at(1), texts.at(0));
        const QString text = texts.at(0);

        // north runs from its title to South's title. south runs to the end of the text, so it
        // also holds the grand totals.
        const QString north =
            between(text, QStringLiteral("Region North"), QStringLiteral("Region South"));
        const QString south = text.mid(text.indexOf(QStringLiteral("Region South")));
        QVERIFY2(!north.isEmpty() && !south.isEmpty(), qPrintable(text));
        // North's numbering starts at 1. Its totals are the quantities 2+1+3=6 and the amounts
        // 40+64+89=193.00, and 193/3 gives the average 64.33.
        for (const char *row :
             {"1. 1 Brno Mask 2 40.00 New", "2. 2 Brno Fins 1 64.00 Shipped",
              "3. 3 Praha Light 3 89.00 Shipped", "Sum 6 193.00", "Average 64.33"})
            QVERIFY2(north.contains(QLatin1String(row)),
                     qPrintable(QLatin1String(row) + QStringLiteral(" in ") + north));
        // South's numbering restarts at 1 and reaches 4, so it has four rows with 114/4=28.50. The
        // grand totals are 6+12=18 and 193+114=307.00, and 307/7 gives 43.86.
        for (const char *row : {"1. 4 Wien Gloves 5 20.00 New", "4. 7 Graz Knife 4 15.50 Shipped",
                                "Sum 12 114.00", "Average 28.50", "Sum 18 307.00", "Average 43.86"})
            QVERIFY2(south.contains(QLatin1String(row)),
                     qPrintable(QLatin1String(row) + QStringLiteral(" in ") + south));

        // Each region's chart follows its totals and shows its items only.
        const QString northChart = north.mid(north.lastIndexOf(QStringLiteral("Average")));
        // South's chart lies between South's average and the grand sum, which keeps the grand
        // totals out of the text checked.
        const QString southChart =
            between(south, QStringLiteral("Average 28.50"), QStringLiteral("Sum 18"));
        for (const char *item : {"Mask", "Fins", "Light"}) {
            QVERIFY2(northChart.contains(QLatin1String(item)), qPrintable(northChart));
            QVERIFY2(!southChart.contains(QLatin1String(item)), qPrintable(southChart));
        }
        for (const char *item : {"Gloves", "Belt", "Compass", "Knife"})
            QVERIFY2(southChart.contains(QLatin1String(item)), qPrintable(southChart));
    }
};

// QTEST_MAIN builds the QApplication and runs each private slot, once per data row.
QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
