/*
 * Runs the SQL driver through ODBC against PostgreSQL and SQLite, each as a data row of the same
 * tests. initTestCase writes an odbc.ini and a file data source into a temporary directory, points
 * ODBCINI at the ini, then fills ODBC_T with 600 rows through each server's own Qt driver. Later
 * tests read that shared table; those that change it restore its rows. servers() hands each test a
 * TestDatabase pointer, which ODBC_CONNECT uses to connect or skip the row. outsideParams builds
 * its own Database per row to check which parameter lists may connect at all.
 */
#include "common/errors.h"
#include "engine/database.h"
#include "engine/drivers/sql/sqldriver.h"
#include "engine/recordsource.h"
#include "engine/session.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/markerlibrary.h"
#include "support/requirement.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Connects to the row's database, or skips (fails in CI) the row with why
// the database cannot be made here.
#define ODBC_CONNECT(conn)                                                                         \
    TestDatabase *db_ = database();                                                                \
    DORVANE_REQUIRE(db_->unavailable().isEmpty(), db_->unavailable());                             \
    auto conn = db_->connect()

using namespace dorvane;
using namespace dorvane::sqltest;

// The ODBC drivers (MSSQL, ORACLE, ... go the same way) against PostgreSQL,
// which Qt recognises behind ODBC, and SQLite, which it does not: there the
// driver knows nothing of the server and uses ODBC's own catalog calls and
// reads rows in sequence.
class TestOdbc : public QObject
{
    Q_OBJECT
public:
    // Each TestDatabase is built for its backend; whether it could be made is reported through
    // unavailable().
    TestOdbc() : m_postgres(Backend::OdbcPostgres), m_sqlite(Backend::OdbcSqlite) {}

private slots:
    void initTestCase()
    {
        // The data-source files are written before anything connects, so the ODBCINI setting is in
        // place for every connection.
        plantDataSources();
        SQLTEST_REQUIRE(m_sqlite);
        for (TestDatabase *db : {&m_postgres, &m_sqlite}) {
            // A database that could not be made is left unfilled here; its rows are skipped later
            // by ODBC_CONNECT.
            if (!db->unavailable().isEmpty())
                continue;
            // The table is made and filled by the server's own Qt driver.
            QSqlDatabase raw = db->qtConnection(QStringLiteral("odbc-fill"));
            QSqlQuery q(raw);
            QVERIFY(q.exec(
                QStringLiteral("CREATE TABLE ODBC_T (ID INTEGER PRIMARY KEY, "
                               "NAME VARCHAR(20) NOT NULL, BORN DATE, AMOUNT NUMERIC(10,2))")));
            // All inserts run in one transaction, committed once at the end.
            raw.transaction();
            q.prepare(QStringLiteral("INSERT INTO ODBC_T VALUES (?, ?, ?, ?)"));
            for (int i = 0; i < kRows; ++i) {
                // Ids are (i * 37) % 600 + 1, covering 1 to 600 once each because 37 shares no
                // factor with 600: i = 0 gives 1, i = 1 gives 38. Each id gets the name n<id>, the
                // date 2000-01-01 plus id days and the amount id / 4.
                const int id = (i * 37) % kRows + 1; // out of key order
                q.addBindValue(id);
                q.addBindValue(QStringLiteral("n%1").arg(id));
                q.addBindValue(QDate(2000, 1, 1).addDays(id));
                q.addBindValue(id / 4.0);
                QVERIFY(q.exec());
            }
            raw.commit();
            raw.close();
            // The handle is emptied before the connection is removed by name.
            raw = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("odbc-fill"));
        }
    }

    void catalog_data() { servers(); }
    void catalog()
    {
        ODBC_CONNECT(conn);
        // The catalog may report names in another case, so the table name is matched without
        // regard to case.
        QVERIFY(conn->tableNames({}).contains(QStringLiteral("ODBC_T"), Qt::CaseInsensitive));
        const FieldDefs defs = conn->tableFieldDefs(QStringLiteral("ODBC_T"));
        // Columns come back in declared order: NAME keeps its size 20 and NOT NULL, and AMOUNT
        // NUMERIC(10,2) becomes BCD.
        QCOMPARE(defs.size(), 4);
        QCOMPARE(defs[0].type, FieldType::Integer);
        QCOMPARE(defs[1].type, FieldType::String);
        QCOMPARE(defs[1].size, 20);
        QVERIFY(defs[1].required);
        QCOMPARE(defs[2].type, FieldType::Date);
        QCOMPARE(defs[3].type, FieldType::BCD);
        const IndexDefs indexes = conn->tableIndexDefs(QStringLiteral("ODBC_T"));
        QVERIFY(!indexes.isEmpty());
        // The first index is the primary key on ID, compared in upper case.
        QVERIFY(indexes[0].primary);
        QCOMPARE(indexes[0].fields.toUpper(), QStringLiteral("ID"));
    }

    void paging_data() { servers(); }
    void paging()
    {
        ODBC_CONNECT(conn);
        auto forward = conn->openTable(opening());
        // Rows come back in key order though they were inserted out of order, so position i holds
        // id i + 1.
        QCOMPARE(forward->rowCount(), qint64(kRows));
        Record r(4);
        for (int i = 0; i < kRows; ++i) {
            QVERIFY(forward->readRow(i, r));
            QCOMPARE(r.at(0).toInt(), i + 1);
        }
        // Reading past the end fails and leaves r holding the last row: id 600, dated 2000-01-01
        // plus 600 days, amount 150.
        QVERIFY(!forward->readRow(kRows, r));
        QCOMPARE(r.at(2), QVariant(QDate(2000, 1, 1).addDays(kRows)));
        QCOMPARE(r.at(3).toDouble(), kRows / 4.0);

        // Fresh tables read backward from the end and by jumps, each starting with nothing read.
        auto backward = conn->openTable(opening());
        for (int i = kRows - 1; i >= 0; --i) {
            QVERIFY(backward->readRow(i, r));
            QCOMPARE(r.at(0).toInt(), i + 1);
        }
        auto jumping = conn->openTable(opening());
        // Positions 599, 0, 300 and 5 must give ids 600, 1, 301 and 6; a failed read counts as -1.
        for (int p : {kRows - 1, 0, kRows / 2, 5})
            QCOMPARE(jumping->readRow(p, r) ? r.at(0).toInt() : -1, p + 1);
        // With ids 1 to 600 in key order, id 100 sits at position 99 and id 250 at 249.
        QCOMPARE(jumping->findKey({100}, false), qint64(99));
        QCOMPARE(jumping->positionOf(QVariant(250)), qint64(249));
    }

    void writes_data() { servers(); }
    void writes()
    {
        ODBC_CONNECT(conn);
        auto table = conn->openTable(opening());
        QVERIFY(table->canModify());
        Record r(4);
        // The new row takes id 601, above every filled id, and only ID and NAME are set.
        r[0] = kRows + 1;
        r[1] = QStringLiteral("added");
        const RowId id = table->insertRow(r);
        // A key above all others places the inserted row at the end, position 600.
        QCOMPARE(table->positionOf(id), qint64(kRows));
        Record got(4);
        QVERIFY(table->readRow(kRows, got));
        Record changed = got;
        changed[1] = QStringLiteral("changed");
        table->updateRow(got.rowId, got, changed);
        QVERIFY(table->readRow(kRows, got));
        QCOMPARE(got.at(1).toString(), QStringLiteral("changed"));
        // Deleting the added row brings the count back to 600 for the other tests.
        table->deleteRow(got.rowId, got);
        QCOMPARE(table->rowCount(), qint64(kRows));

        // Undone with the transaction.
        conn->startTransaction();
        // The same record inserted inside a transaction and rolled back; refresh makes the count
        // read from the database again, and it must still be 600.
        table->insertRow(r);
        conn->rollback();
        table->refresh();
        QCOMPARE(table->rowCount(), qint64(kRows));
    }

    void queries_data() { servers(); }
    void queries()
    {
        ODBC_CONNECT(conn);
        // The bound value contains quotes, but as a parameter it compares as one literal string,
        // so no row matches.
        auto bound =
            conn->openQuery(QStringLiteral("SELECT ID, NAME FROM ODBC_T WHERE NAME = :n"),
                            {{QStringLiteral("n"), QStringLiteral("n7' OR 'x'='x")}}, false);
        QCOMPARE(bound->rowCount(), qint64(0));
        auto ordered = conn->openQuery(
            QStringLiteral("SELECT ID, NAME FROM ODBC_T ORDER BY ID DESC"), {}, false);
        QCOMPARE(ordered->rowCount(), qint64(kRows));
        Record r(2);
        // Descending order puts id 1 last and id 600 first.
        QVERIFY(ordered->readRow(kRows - 1, r));
        QCOMPARE(r.at(0).toInt(), 1);
        QVERIFY(ordered->readRow(0, r));
        QCOMPARE(r.at(0).toInt(), kRows);

        // Of ids 1 and 2 in ID order, position 1 is id 2; the update goes through the live query's
        // single NAME column.
        auto live = conn->openQuery(
            QStringLiteral("SELECT NAME FROM ODBC_T WHERE ID < 3 ORDER BY ID"), {}, true);
        QVERIFY(live->canModify());
        QVERIFY(live->readRow(1, r));
        Record changed = r;
        changed[0] = QStringLiteral("live");
        live->updateRow(r.rowId, r, changed);
        // A separate query confirms the new name reached the table.
        auto check =
            conn->openQuery(QStringLiteral("SELECT NAME FROM ODBC_T WHERE ID = 2"), {}, false);
        QVERIFY(check->readRow(0, r));
        QCOMPARE(r.at(0).toString(), QStringLiteral("live"));
        // Restores n2, the name initTestCase gave id 2; execute reports one affected row.
        QCOMPARE(conn->execute(QStringLiteral("UPDATE ODBC_T SET NAME = 'n2' WHERE ID = 2"), {}),
                 qint64(1));
    }

    // Parameters from outside input (a workspace) name a configured data
    // source only: a connection string, a file data source or a user name
    // that adds keys of its own is refused before the driver manager sees
    // it, so the library it names is never loaded and no file is written.
    // The user's own connection string (an alias's) still connects.
    void outsideParams_data()
    {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<bool>("outside");
        QTest::addColumn<QString>("login");   // the user name the login gives
        QTest::addColumn<QString>("refused"); // what the refusal names; empty: connects
        const QString lib = test::markerLibrary();
        const QString saved = m_dir.filePath(QStringLiteral("saved"));
        // The DRIVER= key is hidden inside the value of DATABASE NAME.
        QTest::newRow("DRIVER=") << QStringList{"DATABASE NAME=DRIVER=" + lib + ";DATABASE=x"}
                                 << true << QString() << "DRIVER=";
        // A path ending in .dsn names a file data source, here the planted one naming the marker
        // library.
        QTest::newRow("file data source")
            << QStringList{"ODBC DSN=" + m_dir.filePath(QStringLiteral("planted.dsn"))} << true
            << QString() << ".dsn";
        // The user name parameter carries ;DSN= after a configured data source.
        QTest::newRow("user name") << QStringList{"ODBC DSN=DorvaneOdbc", "USER NAME=x;DSN="}
                                   << true << QString() << "USER NAME";
        // The parameters alone would connect, but the login handler returns a user name carrying
        // SAVEFILE= and DRIVER= keys; the refusal must name both.
        QTest::newRow("login's user name")
            << QStringList{"ODBC DSN=DorvaneOdbc"} << true
            << "x;SAVEFILE=" + saved + ";DRIVER=" + lib << "SAVEFILE=, DRIVER=";
        // A configured data source alone connects.
        QTest::newRow("configured data source")
            << QStringList{"ODBC DSN=DorvaneOdbc"} << true << QString() << QString();
        // The SQLite database's own parameters, marked as coming from the user rather than
        // outside.
        QTest::newRow("the user's connection string")
            << m_sqlite.params().params << false << QString() << QString();
    }
    void outsideParams()
    {
        QFETCH(QStringList, params);
        QFETCH(bool, outside);
        QFETCH(QString, login);
        QFETCH(QString, refused);
        SQLTEST_REQUIRE(m_sqlite);
        // The marker file is removed first and must still be absent after the row, whatever the
        // outcome.
        QFile::remove(m_marker);
        Session session;
        addSqlDrivers(session.drivers());
        Database db(&session);
        db.setDriverName(QStringLiteral("ODBC"));
        // The origin decides which checks apply: Outside for the first five rows, User for the
        // last.
        db.setParams(params, outside ? ParamsOrigin::Outside : ParamsOrigin::User);
        // A login prompt is requested only when the row gives a login; the handler then answers
        // with that user name and an empty password.
        db.setLoginPrompt(!login.isEmpty());
        db.setLoginHandler([&](const Database &, const QString &) {
            return std::optional<LoginCredentials>(LoginCredentials{login, QString()});
        });
        if (refused.isEmpty()) {
            QVERIFY(db.connect());
            QVERIFY(db.tableNames().contains(QStringLiteral("ODBC_T"), Qt::CaseInsensitive));
        } else {
            // connect() must throw a DatabaseError whose message names the refused part; returning
            // normally fails the row.
            try {
                db.connect();
                QFAIL("connected");
            } catch (const DatabaseError &e) {
                QVERIFY2(e.message().contains(refused), qPrintable(e.message()));
            }
            // A refused connect leaves the database disconnected.
            QVERIFY(!db.isConnected());
        }
        QVERIFY(!QFile::exists(m_marker));
        // Neither a saved file nor a saved.dsn may have been written.
        for (const char *file : {"saved", "saved.dsn"})
            QVERIFY(!QFile::exists(m_dir.filePath(QLatin1String(file))));
    }

private:
    // Rows in ODBC_T, ids 1 to 600.
    static constexpr int kRows = 600;

    // A data source of the SQLite database, as the user would configure
    // it, and a file data source naming the marker library as its driver.
    void plantDataSources()
    {
        QVERIFY(m_dir.isValid());
        // The marker path set for the temporary directory is the file outsideParams checks for.
        m_marker = test::setMarker(QDir(m_dir.path()));
        // The ini defines DorvaneOdbc on the SQLite3 driver and the SQLite file; ODBCINI points
        // the driver manager at it.
        QFile ini(m_dir.filePath(QStringLiteral("odbc.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[DorvaneOdbc]\nDriver=SQLite3\nDatabase=%1\n")
                      .arg(m_sqlite.filePath())
                      .toUtf8());
        ini.close();
        qputenv("ODBCINI", ini.fileName().toLocal8Bit());
        // planted.dsn names the marker library as its driver, for the file data source row.
        QFile dsn(m_dir.filePath(QStringLiteral("planted.dsn")));
        QVERIFY(dsn.open(QIODevice::WriteOnly));
        dsn.write("[ODBC]\nDRIVER=" + test::markerLibrary().toLocal8Bit() + '\n');
    }

    void servers()
    {
        // The TestDatabase travels as void *, a type QTest can carry in a column; database() casts
        // it back.
        QTest::addColumn<void *>("database");
        QTest::newRow("PostgreSQL") << static_cast<void *>(&m_postgres);
        QTest::newRow("SQLite") << static_cast<void *>(&m_sqlite);
    }
    // The row's database; see unavailable() for whether it could be made.
    TestDatabase *database()
    {
        QFETCH(void *, database);
        return static_cast<TestDatabase *>(database);
    }
    // Only the table name is set; every other option keeps its default.
    static TableOpenOptions opening()
    {
        TableOpenOptions options;
        options.tableName = QStringLiteral("ODBC_T");
        return options;
    }

    TestDatabase m_postgres;
    TestDatabase m_sqlite;
    // Holds odbc.ini, planted.dsn and the marker; QTemporaryDir deletes the directory when
    // destroyed.
    QTemporaryDir m_dir;
    QString m_marker;
};

int main(int argc, char **argv)
{
    // QCoreApplication is created before qExec runs the slots.
    QCoreApplication app(argc, argv);
    TestOdbc test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_odbc.moc"
