// SQL scripts run on every kind of database: transactions the script opens
// and closes go through the database's own calls, so that nothing a
// rollback undid stays, a transaction left open is rolled back, and a
// COMMIT the server refused counts as failed.
#include "dbaccess/sqlscriptrunner.h"

#include "engine/database.h"
#include "engine/drivers/sql/sqldriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "sqldriver/sqltestdatabase.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using sqltest::Backend;

namespace {

// A database of one kind holding an empty table T (A integer, B text).
struct ScriptDatabase
{
    explicit ScriptDatabase(const QString &kind)
    {
        addDirectoryDrivers(session.drivers());
        addSqlDrivers(session.drivers());
        if (kind == u"dBASE folder") {
            db.setDriverName(QStringLiteral("STANDARD"));
            db.setParams({QStringLiteral("PATH=") + dir.path()});
        } else {
            server =
                std::make_unique<sqltest::TestDatabase>(kind == u"SQLite"       ? Backend::Sqlite
                                                        : kind == u"PostgreSQL" ? Backend::Postgres
                                                                                : Backend::MySql);
            if (!server->unavailable().isEmpty())
                return;
            const ConnectParams params = server->params();
            db.setDriverName(server->driverName());
            db.setParams(params.params);
            if (!params.password.isEmpty())
                db.setParams(params.params +
                             QStringList{QStringLiteral("PASSWORD=") + params.password});
        }
        db.setLoginPrompt(false);
        db.connect();
        if (!server) {
            Table t;
            t.setDatabase(&db);
            t.setTableName(QStringLiteral("T.DBF"));
            t.setFieldDefs(
                {FieldDef("A", FieldType::Integer), FieldDef("B", FieldType::String, 10)});
            t.createTable();
        } else {
            Query create;
            create.setDatabase(&db);
            create.setSqlText(QStringLiteral("CREATE TABLE T (A INTEGER, B VARCHAR(10))"));
            create.execSql();
        }
    }
    QString unavailable() const { return server ? server->unavailable() : QString(); }

    // The values of A in T, in order.
    QString values()
    {
        Query q;
        q.setDatabase(&db);
        q.setSqlText(QStringLiteral("SELECT A FROM T ORDER BY A"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out.append(q.field(0)->asString());
        return out.join(u',');
    }

    Session session;
    QTemporaryDir dir;
    std::unique_ptr<sqltest::TestDatabase> server;
    Database db{&session};
};

// Errors as "LINE: message".
struct Recorded
{
    QStringList errors;
    void attach(SqlScriptRunner &runner)
    {
        runner.setErrorHandler([this](int line, const QString &message) {
            errors.append(QString::number(line) + QStringLiteral(": ") + message);
        });
    }
};

} // namespace

class TestSqlScriptRunner : public QObject
{
    Q_OBJECT

private slots:
    void transactions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("SQLite") << "SQLite";
        QTest::newRow("dBASE folder") << "dBASE folder";
        QTest::newRow("PostgreSQL") << "PostgreSQL";
        QTest::newRow("MariaDB") << "MariaDB";
    }

    // What ROLLBACK undid stays undone, and so does a transaction the
    // script leaves open; what ran alone and what was committed stays.
    void transactions()
    {
        QFETCH(QString, kind);
        ScriptDatabase d(kind);
        DORVANE_REQUIRE(d.unavailable().isEmpty(), d.unavailable());
        QVERIFY(d.db.isConnected());

        SqlScriptRunner runner(d.db);
        Recorded recorded;
        recorded.attach(runner);
        const bool allRan = runner.runScript(QStringLiteral("INSERT INTO T VALUES (1, 'a;b');\n"
                                                            "BEGIN;\n"
                                                            "INSERT INTO T VALUES (2, 'x');\n"
                                                            "ROLLBACK;\n"
                                                            "START TRANSACTION;\n"
                                                            "INSERT INTO T VALUES (3, 'it''s');\n"
                                                            "COMMIT;\n"
                                                            "BEGIN;\n"
                                                            "INSERT INTO T VALUES (4, 'open');\n"));
        QVERIFY(!allRan);
        QCOMPARE(recorded.errors,
                 QStringList{"9: The script left a transaction open; it was rolled back."});
        QCOMPARE(runner.statements(), 9);
        QCOMPARE(runner.failed(), 1);
        QCOMPARE(runner.rowsChanged(), qint64(2));
        QVERIFY(!d.db.inTransaction());
        QCOMPARE(d.values(), QStringLiteral("1,3"));
    }

    // Going on past failures: each is reported on its line, and the
    // statements after it still run.
    void goesOnPastFailures()
    {
        ScriptDatabase d(QStringLiteral("SQLite"));
        SqlScriptRunner runner(d.db);
        runner.setStopOnError(false);
        Recorded recorded;
        recorded.attach(runner);
        int rowSets = 0;
        runner.setRowsHandler([&](DataSet &rows) {
            ++rowSets;
            QCOMPARE(rows.field(0)->asInteger(), 5);
        });
        QVERIFY(!runner.runScript(QStringLiteral("INSERT INTO T VALUES (5, 'x');\n"
                                                 "INSERT INTO nowhere VALUES (1);\n"
                                                 ".dump\n"
                                                 "COMMIT;\n"
                                                 "SELECT A FROM T;\n")));
        QCOMPARE(recorded.errors.size(), 3);
        QVERIFY(recorded.errors[0].startsWith(u"2: "));
        QVERIFY(recorded.errors[1].startsWith(u"3: .dump"));
        QCOMPARE(recorded.errors[2], QStringLiteral("4: No transaction is in progress."));
        QCOMPARE(rowSets, 1);
        QCOMPARE(runner.statements(), 5);
        QCOMPARE(runner.failed(), 3);

        // Stopping at the first failure runs nothing after it.
        SqlScriptRunner stopping(d.db);
        QVERIFY(!stopping.runScript(
            QStringLiteral("INSERT INTO nowhere VALUES (1);\nINSERT INTO T VALUES (6, 'y');")));
        QCOMPARE(stopping.statements(), 1);
        QCOMPARE(d.values(), QStringLiteral("5"));
    }

    // A SAVEPOINT outside a transaction begins one; releasing it commits,
    // rolling back to it undoes only what followed it.
    void savepoints()
    {
        ScriptDatabase d(QStringLiteral("SQLite"));
        SqlScriptRunner runner(d.db);
        Recorded recorded;
        recorded.attach(runner);
        QVERIFY2(runner.runScript(QStringLiteral("SAVEPOINT outer;\n"
                                                 "INSERT INTO T VALUES (7, 'x');\n"
                                                 "SAVEPOINT inner;\n"
                                                 "INSERT INTO T VALUES (8, 'y');\n"
                                                 "ROLLBACK TO inner;\n"
                                                 "RELEASE outer;\n")),
                 qPrintable(recorded.errors.join(u'\n')));
        QVERIFY(!d.db.inTransaction());
        QCOMPARE(d.values(), QStringLiteral("7"));
        QCOMPARE(runner.rowsChanged(), qint64(1));
    }

    // PostgreSQL ends a transaction that had an error with a rollback even
    // when asked to commit: that COMMIT failed.
    void abortedCommitFails()
    {
        ScriptDatabase d(QStringLiteral("PostgreSQL"));
        DORVANE_REQUIRE(d.unavailable().isEmpty(), d.unavailable());
        SqlScriptRunner runner(d.db);
        runner.setStopOnError(false);
        Recorded recorded;
        recorded.attach(runner);
        QVERIFY(!runner.runScript(QStringLiteral("BEGIN;\n"
                                                 "INSERT INTO T VALUES (9, 'x');\n"
                                                 "SELECT nope FROM T;\n"
                                                 "COMMIT;\n"
                                                 "INSERT INTO T VALUES (10, 'after');\n")));
        QCOMPARE(recorded.errors.size(), 2);
        QVERIFY(recorded.errors[0].startsWith(u"3: "));
        QCOMPARE(
            recorded.errors[1],
            QStringLiteral("4: Could not commit transaction. The transaction was rolled back."));
        QVERIFY(!d.db.inTransaction());
        QCOMPARE(d.values(), QStringLiteral("10"));
        QCOMPARE(runner.rowsChanged(), qint64(1));
    }

    void runsAsWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("script");
        // Each result as its row count and its first row, NAME=value.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("values"); // of A in T afterwards

        // As its shell does, SQLite takes a parameter nobody set for null.
        QTest::newRow("SQLite parameters in writes")
            << "SQLite"
            << "INSERT INTO T VALUES (:x, 'a');\n"
               "INSERT INTO T SELECT 5, ? WHERE ?2 IS NULL AND @y IS NULL;"
            << QStringList() << ",5";
        QTest::newRow("SQLite parameters in a result")
            << "SQLite"
            << "SELECT :x IS NULL AS n1, ? IS NULL AS n2, $z IS NULL AS n3, 'a:b' AS \":n\";"
            << QStringList{"1:n1=1|n2=1|n3=1|:n=a:b"} << "";
        // PostgreSQL's casts, its jsonb ? operator and array slices a[1:n]
        // are the server's; so is := in a body.
        QTest::newRow("PostgreSQL result")
            << "PostgreSQL"
            << "SELECT ('7'::int + 1)::text || CASE WHEN '{\"a\":1}'::jsonb ? 'a' THEN 'y' END || "
               "((ARRAY[1,2,3])[2:n])::text AS r, 'x' AS \":n\" FROM (SELECT 3 AS n) s;"
            << QStringList{"1:r=8y{2,3}|:n=x"} << "";
        QTest::newRow("PostgreSQL writes")
            << "PostgreSQL"
            << "DO $$ DECLARE v int; BEGIN v := 4; INSERT INTO T VALUES (v, 'do'); END $$;\n"
               "INSERT INTO T SELECT ((ARRAY[6,7])[1:n])[n], 's' FROM (SELECT 2 AS n) s\n"
               "  WHERE '{\"a\":1}'::jsonb ? 'a';"
            << QStringList() << "4,7";
    }
    // A script's statements go to the server as written: a colon or a
    // question mark in them is never taken for the program's parameter.
    void runsAsWritten()
    {
        QFETCH(QString, kind);
        QFETCH(QString, script);
        QFETCH(QStringList, rows);
        QFETCH(QString, values);
        ScriptDatabase d(kind);
        DORVANE_REQUIRE(d.unavailable().isEmpty(), d.unavailable());
        SqlScriptRunner runner(d.db);
        Recorded recorded;
        recorded.attach(runner);
        QStringList got;
        runner.setRowsHandler([&got](DataSet &result) {
            QStringList fields;
            for (int i = 0; i < result.fieldCount(); ++i)
                fields << result.field(i)->fieldName() + u'=' + result.field(i)->asString();
            got << QString::number(result.recordCount()) + u':' + fields.join(u'|');
        });
        QVERIFY2(runner.runScript(script), qPrintable(recorded.errors.join(u'\n')));
        QCOMPARE(got, rows);
        QCOMPARE(d.values(), values);
    }

    // Cancelling stops before the next statement and rolls back.
    void cancel()
    {
        ScriptDatabase d(QStringLiteral("SQLite"));
        SqlScriptRunner runner(d.db);
        runner.setProgress([](int done) { return done < 2; });
        QVERIFY(!runner.runScript(QStringLiteral(
            "BEGIN;\nINSERT INTO T VALUES (11, 'x');\nINSERT INTO T VALUES (12, 'y');\nCOMMIT;")));
        QVERIFY(runner.cancelled());
        QCOMPARE(runner.statements(), 2);
        QVERIFY(!d.db.inTransaction());
        QCOMPARE(d.values(), QString());
    }
};

QTEST_GUILESS_MAIN(TestSqlScriptRunner)
#include "tst_sqlscriptrunner.moc"
