// `dorvane-cli relations` run as the program itself on a SQLite file: the
// rules as tab-separated lines, masters first; a table without rules
// says so on standard error and succeeds; a missing table fails.
#include "support/cliprocess.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvane;

// shop.sqlite is built once in initTestCase; each test runs the relations subcommand on it and
// checks only the process's output and exit status.
class TestCliRelations : public QObject
{
    Q_OBJECT

    QString m_program;
    QTemporaryDir m_dir;
    // Full path of the database file inside the temporary folder, passed to the program as its
    // first argument after "relations".
    QString m_file;

private slots:
    void initTestCase()
    {
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        m_file = m_dir.filePath(QStringLiteral("shop.sqlite"));
        {
            // A named connection keeps the default one untouched; db and q live in the inner block
            // so they are gone before removeDatabase, which needs no copies of the connection left
            // in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), u"make"_qs);
            db.setDatabaseName(m_file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // ORDERS refers to CUSTOMER with ON DELETE CASCADE and to itself through FK_PREV,
            // whose REFERENCES names no column and so means ORDERS's primary key NO; LONE has no
            // keys at all.
            for (const char *sql :
                 {"CREATE TABLE CUSTOMER (ID INTEGER PRIMARY KEY, NAME TEXT)",
                  "CREATE TABLE ORDERS (NO INTEGER PRIMARY KEY, CUST INTEGER, PREV INTEGER, "
                  "CONSTRAINT FK_CUST FOREIGN KEY (CUST) REFERENCES CUSTOMER (ID) "
                  "ON DELETE CASCADE, CONSTRAINT FK_PREV FOREIGN KEY (PREV) REFERENCES ORDERS)",
                  "CREATE TABLE LONE (A INTEGER)"})
                QVERIFY2(q.exec(QLatin1String(sql)), sql);
        }
        QSqlDatabase::removeDatabase(u"make"_qs);
    }

    void rulesAsLines_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("lines");
        // The lower-case name shows the table is found whatever its letter case; the fields run
        // role, rule name, other table, two rules (CASCADE from ON DELETE in the fifth), this
        // table's column, the other table's column.
        QTest::newRow("master") << "customer"
                                << QStringList{
                                       u"master\tFK_CUST\tORDERS\tNO ACTION\tCASCADE\tID\tCUST"_qs};
        // Through FK_PREV, ORDERS is master and dependant of itself, so it gives one master line
        // and two dependant lines, the master line first.
        QTest::newRow("masters first")
            << "ORDERS"
            << QStringList{u"master\tFK_PREV\tORDERS\tNO ACTION\tNO ACTION\tNO\tPREV"_qs,
                           u"dependant\tFK_CUST\tCUSTOMER\tNO ACTION\tCASCADE\tCUST\tID"_qs,
                           u"dependant\tFK_PREV\tORDERS\tNO ACTION\tNO ACTION\tPREV\tNO"_qs};
    }
    void rulesAsLines()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, lines);
        const test::CliRun r = test::runProgram(m_program, {u"relations"_qs, m_file, table});
        QCOMPARE(r.code, 0);
        // Splitting drops the empty piece after the final newline; the list comparison also checks
        // the order of the lines.
        QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts), lines);
        QCOMPARE(r.err, QString());
    }

    void noRules()
    {
        const test::CliRun r = test::runProgram(m_program, {u"relations"_qs, m_file, u"LONE"_qs});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString());
        // Trimmed, so only the message's words count and not a trailing newline.
        QCOMPARE(r.err.trimmed(), u"Table LONE has no defined relations"_qs);
    }

    void missingTable()
    {
        const test::CliRun r = test::runProgram(m_program, {u"relations"_qs, m_file, u"GONE"_qs});
        // Only the exit status and the table's name in the message are checked, not the message's
        // wording.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(u"GONE"), qPrintable(r.err));
    }
};

// No application window is needed: the test only runs the program and uses the SQLite driver.
QTEST_GUILESS_MAIN(TestCliRelations)
#include "tst_clirelations.moc"
