// Setting a value on every record of a data set whose order the change
// disturbs: an index on the changed field, a live query sorted by it.  Each
// record must change exactly once, on every kind of database.
#include "dbaccess/fieldutils.h"

#include "common/errors.h"
#include "engine/database.h"
#include "engine/drivers/sql/sqldriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;

namespace {

// Forty rows make the CUSTNO formula below yield forty distinct keys, and it is the count that
// both the returned change count and the read-back record count must match.
constexpr int kRows = 40;

// Registers both driver families on one session, because the data rows use the STANDARD driver as
// well as the SQLITE driver.
std::unique_ptr<Session> makeSession()
{
    auto session = std::make_unique<Session>();
    addDirectoryDrivers(session->drivers());
    addSqlDrivers(session->drivers());
    return session;
}

} // namespace

class TestSetValues : public QObject
{
    Q_OBJECT

private slots:
    // Each row names a driver, a table and an optional SQL text; with no text the table itself is
    // used, ordered by its BYCUST index, and with text the update goes through a live query
    // instead.
    void everyRecordOnce_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("query"); // empty: the table on its CUSTNO index
        QTest::newRow("dBASE index") << "STANDARD"
                                     << "ORDERS.DBF"
                                     << "";
        QTest::newRow("Paradox secondary index") << "STANDARD"
                                                 << "ORDERS.DB"
                                                 << "";
        QTest::newRow("SQLite index") << "SQLITE"
                                      << "ORDERS"
                                      << "";
        QTest::newRow("SQLite live query") << "SQLITE"
                                           << "ORDERS"
                                           << "SELECT * FROM ORDERS ORDER BY CUSTNO";
        QTest::newRow("folder live query") << "STANDARD"
                                           << "ORDERS.DBF"
                                           << "SELECT * FROM \"ORDERS.DBF\" ORDER BY CUSTNO";
    }

    void everyRecordOnce()
    {
        QFETCH(QString, driver);
        QFETCH(QString, table);
        QFETCH(QString, query);
        QTemporaryDir dir;
        // An empty file is an empty SQLite database.
        QFile(dir.filePath(QStringLiteral("t.sqlite"))).open(QIODevice::WriteOnly);
        auto session = makeSession();
        Database db(session.get());
        db.setDriverName(driver);
        // SQLite is given the path of the empty database file, while the other driver is given the
        // temporary folder that holds its table files.
        db.setParams(
            {driver == QLatin1String("SQLITE")
                 ? QStringLiteral("DATABASE NAME=") + dir.filePath(QStringLiteral("t.sqlite"))
                 : QStringLiteral("PATH=") + dir.path()});
        QVERIFY(db.connect());

        Table t;
        t.setDatabase(&db);
        t.setTableName(table);
        t.setFieldDefs({FieldDef("ORDERNO", FieldType::Integer, 0, true),
                        FieldDef("CUSTNO", FieldType::Integer),
                        FieldDef("NOTE", FieldType::String, 10)});
        // The BYCUST index over CUSTNO supplies the order that the update disturbs, since every
        // record it touches gets a new CUSTNO.
        t.setIndexDefs({IndexDef{QString(), "ORDERNO", true, true, false, false, QString()},
                        IndexDef{"BYCUST", "CUSTNO", false, false, false, false, QString()}});
        t.createTable();
        t.open();
        // CUSTNO is 1000 + (7i mod 40); because 7 and 40 share no factor this covers 1000..1039
        // once each, for example i=1 gives 1007, i=6 gives 1002 and i=40 gives 1000, so index
        // order differs from insertion order.
        for (int i = 1; i <= kRows; ++i)
            t.appendRecord({i, 1000 + (i * 7) % kRows, QStringLiteral("n%1").arg(i)});

        std::unique_ptr<Query> q;
        DataSet *ds = &t;
        if (query.isEmpty()) {
            // In CUSTNO order, each record set to 9999 jumps to the end of the order, past the
            // records not yet visited.
            t.setIndexName(QStringLiteral("BYCUST"));
        } else {
            // The table is closed before a query over the same table is opened.
            t.close();
            q = std::make_unique<Query>();
            q->setDatabase(&db);
            q->setSqlText(query);
            q->setRequestLive(true);
            q->open();
            // The update has to run through the query, so the query must really be live rather
            // than a read-only result.
            QVERIFY(q->isLive());
            ds = q.get();
        }
        // The cursor is left on the second record before the call, so a full count also shows that
        // records before the cursor position are reached.
        ds->first();
        ds->next();
        const qint64 changed = SetValuesOnAllRecords(ds, QStringLiteral("CUSTNO;NOTE"),
                                                     QStringLiteral("9999;x"), true);
        // A record visited again after it moved would push the count above forty, and a record
        // skipped would leave it below.
        QCOMPARE(changed, qint64(kRows));
        // The call must end with no transaction left open.
        QVERIFY(!db.inTransaction());

        // Read back through a fresh table: every record once, all changed.
        Table check;
        // A new table with no index name set reads the stored records independently of the data
        // set that was updated.
        check.setDatabase(&db);
        check.setTableName(table);
        check.open();
        // Forty records shows that none were duplicated or lost; the loop then checks that each
        // one holds both new values.
        QCOMPARE(check.recordCount(), qint64(kRows));
        for (check.first(); !check.eof(); check.next()) {
            QCOMPARE(check.fieldByName(QStringLiteral("CUSTNO"))->asInteger(), 9999);
            QCOMPARE(check.fieldByName(QStringLiteral("NOTE"))->asString(), QStringLiteral("x"));
        }
    }

    // One more record is used after this point so that the loop below can confirm rows 1..5 in
    // order.
    void failureRollsBackEveryChange()
    {
        // A value that cannot be stored stops the run; what it had changed
        // before is undone, so the table is as it was.
        QTemporaryDir dir;
        auto session = makeSession();
        Database db(session.get());
        db.setDriverName(QStringLiteral("STANDARD"));
        db.setParams({QStringLiteral("PATH=") + dir.path()});
        QVERIFY(db.connect());
        Table t;
        t.setDatabase(&db);
        t.setTableName(QStringLiteral("KEYED.DB"));
        t.setFieldDefs(
            {FieldDef("ID", FieldType::Integer, 0, true), FieldDef("N", FieldType::Integer)});
        t.setIndexDefs({IndexDef{QString(), "ID", true, true, false, false, QString()}});
        t.createTable();
        t.open();
        // Five rows with ID and N equal, so any change made before the failure would show up as a
        // mismatch.
        for (int i = 1; i <= 5; ++i)
            t.appendRecord({i, i});
        // Setting the key to one value: the second record is a key violation.
        QVERIFY_THROWS_EXCEPTION(
            Error, SetValuesOnAllRecords(&t, QStringLiteral("N;ID"), QStringLiteral("0;77"), true));
        // The failure must not leave a transaction open.
        QVERIFY(!db.inTransaction());
        Table check;
        check.setDatabase(&db);
        check.setTableName(QStringLiteral("KEYED.DB"));
        check.open();
        int i = 1;
        for (check.first(); !check.eof(); check.next(), ++i) {
            QCOMPARE(check.fieldByName(QStringLiteral("ID"))->asInteger(), i);
            QCOMPARE(check.fieldByName(QStringLiteral("N"))->asInteger(), i);
        }
        // After five records the counter has advanced to six, which proves exactly five records
        // were read back.
        QCOMPARE(i, 6);
    }
};

QTEST_MAIN(TestSetValues)
#include "tst_setvalues.moc"
