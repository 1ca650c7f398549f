// `dorvane-cli crosstab` run as the program itself: the cross-tab of a
// grouped statement on a SQLite file, arranged and binned by its options,
// and the names, statements and queries it refuses.
#include "support/cliprocess.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvane;

namespace {

// The grouped statement every case runs unless it brings its own. It has three dimensions (CUSTNO,
// SALEDATE, PAYMENT) and two summaries (TOTAL, N). The refusals name these columns, so renaming
// one here changes what they expect.
const QString kSelect = QStringLiteral(
    "SELECT CUSTNO, SALEDATE, PAYMENT, SUM(AMOUNT) AS TOTAL, COUNT(*) AS N FROM ORDERS "
    "GROUP BY CUSTNO, SALEDATE, PAYMENT");

} // namespace

class TestCliCrosstab : public QObject
{
    Q_OBJECT

    QString m_program;
    // Holds the SQLite file for the whole run. QTemporaryDir removes the folder and file when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    QString m_file;

    test::CliRun crosstab(const QStringList &options, const QString &sql = kSelect) const
    {
        return test::runProgram(m_program,
                                QStringList{QStringLiteral("crosstab"), m_file, sql} + options);
    }

private slots:
    void initTestCase()
    {
        // The program is expected in ../bin beside the folder of the test binary.
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        m_file = m_dir.filePath(QStringLiteral("orders.sqlite"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(m_file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE ORDERS (CUSTNO INTEGER, SALEDATE DATE, "
                                      "PAYMENT VARCHAR(10), AMOUNT NUMERIC(10,2))")));
        // The two Credit rows of 1221 on 2024-04-01 fold into one group with TOTAL 21.25 and N 2.
        // The NULL SALEDATE of 1351 becomes the "(null)" column in every expected output.
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO ORDERS VALUES (1221, '2024-03-31', 'Cash', 10.5), "
            "(1221, '2024-04-01', 'Credit', 20), (1221, '2024-04-01', 'Credit', 1.25), "
            "(1231, '2024-01-02', 'Cash', 100), (1231, '2023-06-30', 'Check', 7), "
            "(1351, NULL, 'Cash', 3)")));
    }

    // The window's opening arrangement by default; options arrange it as
    // the window's pivot bar would.
    void arrangements_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        // PAYMENT is on neither axis here, so its groups add up per cell: 1221 on 2024-04-01 is 20
        // + 1.25 = 21.25.
        QTest::newRow("default") << QStringList{}
                                 << "CUSTNO,(null),2023-06-30,2024-01-02,2024-03-31,2024-04-01\n"
                                    "1221,,,,10.5,21.25\n"
                                    "1231,,7,100,,\n"
                                    "1351,3,,,,\n";
        // The cells add the group counts: 1221's 2024 Q2 cell is 2 from its one Credit group of
        // two orders, and its 2024-03-31 sale falls into Q1. The field is named in lower case here
        // and in upper case below, so both spellings must be accepted.
        QTest::newRow("quarters, counted")
            << QStringList{"--bin", "saledate=quarter", "--summary", "N"}
            << "CUSTNO,(null),2023 Q2,2024 Q1,2024 Q2\n"
               "1221,,,1,2\n"
               "1231,,1,1,\n"
               "1351,1,,,\n";
        // With no column dimension there is one TOTAL column. Cash is 10.5 + 100 + 3 = 113.5.
        QTest::newRow("rows only, tab separated")
            << QStringList{"--rows", "PAYMENT", "--format", "tsv"}
            << "PAYMENT\tTOTAL\nCash\t113.5\nCheck\t7\nCredit\t21.25\n";
        // Rows come out sorted by PAYMENT first and then CUSTNO, and the dates are binned into
        // years.
        QTest::newRow("two on rows, years on columns")
            << QStringList{"--rows",   "PAYMENT,CUSTNO", "--columns",
                           "SALEDATE", "--bin",          "SALEDATE=year"}
            << "PAYMENT,CUSTNO,(null),2023,2024\n"
               "Cash,1221,,,10.5\n"
               "Cash,1231,,,100\n"
               "Cash,1351,3,,\n"
               "Check,1231,,7,\n"
               "Credit,1221,,,21.25\n";
    }
    void arrangements()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        const test::CliRun r = crosstab(options);
        // Standard error is shown when the exit code is not 0, so the program's own message
        // appears in the failure.
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, expected);
    }

    // Bad input: exit 1, the name or the database's message on standard
    // error, nothing on standard output.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // REGION is not a column of the statement, so the message must name it.
        QTest::newRow("unknown row")
            << QStringList{"--rows", "CUSTNO,REGION"} << kSelect << "REGION";
        QTest::newRow("summary on columns")
            << QStringList{"--columns", "TOTAL"} << kSelect << "TOTAL is a summary";
        QTest::newRow("dimension as summary")
            << QStringList{"--summary", "PAYMENT"} << kSelect << "PAYMENT is a dimension";
        QTest::newRow("bin of text")
            << QStringList{"--bin", "PAYMENT=year"} << kSelect << "PAYMENT is no date dimension";
        QTest::newRow("bin unknown") << QStringList{"--bin", "SALEDATE=week"} << kSelect << "week";
        // The summary column has no alias, so the message must quote it as written, AVG(AMOUNT).
        QTest::newRow("average") << QStringList{}
                                 << "SELECT CUSTNO, AVG(AMOUNT) FROM ORDERS GROUP BY CUSTNO"
                                 << "AVG(AMOUNT)";
        // The database's own error text must reach standard error.
        QTest::newRow("failing statement")
            << QStringList{} << "SELECT CUSTNO, SUM(AMOUNT) FROM NOWHERE GROUP BY CUSTNO"
            << "no such table";
    }
    void refusals()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        const test::CliRun r = crosstab(options, sql);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A refused run must not print even part of a table.
        QCOMPARE(r.out, QString());
    }
};

QTEST_GUILESS_MAIN(TestCliCrosstab)
#include "tst_clicrosstab.moc"
