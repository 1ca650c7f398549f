// The walk over every record of a table or a result (walkRecords), and
// Delete all on it, on SQLite, PostgreSQL and folders of dBASE and Paradox
// tables: each record visited once however a change moves it, one
// transaction that a failure or Cancel undoes, and the current record and
// the controls as they were.
#include "common/errors.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/recordwalk.h"
#include "engine/session.h"
#include "engine/table.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/requirement.h"

#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;

namespace {

constexpr int kRows = 12;
constexpr int kFailingId = 7;

} // namespace

class TestRecordWalk : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    Session m_session;
    std::unique_ptr<TestDatabase> m_sqlite;
    std::unique_ptr<TestDatabase> m_postgres;
    int m_made = 0;
    // The index by N of the table made last: a name of its own, since a
    // server's index names are one list for all its tables.
    QString m_byN;

    // A database of the kind, with a fresh table WALKn (ID key, N indexed
    // as BYNn, N = 10 * ID): its name.
    QString makeTable(const QString &kind, Database &db)
    {
        QString table = QStringLiteral("WALK%1").arg(++m_made);
        if (kind == u"dBASE" || kind == u"Paradox") {
            const QString folder = m_dir.filePath(table);
            QDir().mkpath(folder);
            db.setDriverName(QStringLiteral("STANDARD"));
            db.setParams({QStringLiteral("PATH=") + folder});
            table += kind == u"dBASE" ? QStringLiteral(".DBF") : QStringLiteral(".DB");
        } else {
            const TestDatabase &server = kind == u"PostgreSQL" ? *m_postgres : *m_sqlite;
            db.setDriverName(server.driverName());
            db.setParams(server.params().params);
        }
        db.setLoginPrompt(false);
        db.connect();
        Table t;
        t.setDatabase(&db);
        t.setTableName(table);
        t.setFieldDefs({FieldDef(QStringLiteral("ID"), FieldType::Integer),
                        FieldDef(QStringLiteral("N"), FieldType::Integer)});
        IndexDef key;
        key.fields = QStringLiteral("ID");
        key.primary = key.unique = true;
        if (kind == u"dBASE")
            key.name = QStringLiteral("ID");
        IndexDef byN;
        m_byN = byN.name = QStringLiteral("BYN%1").arg(m_made);
        byN.fields = QStringLiteral("N");
        t.setIndexDefs({key, byN});
        t.createTable();
        t.open();
        for (int id = 1; id <= kRows; ++id)
            t.appendRecord({id, 10 * id});
        t.close();
        return table;
    }

    // What a table holds, ID -> N, read anew.
    static QMap<int, int> contents(Database &db, const QString &table)
    {
        Table t;
        t.setDatabase(&db);
        t.setTableName(table);
        t.open();
        QMap<int, int> rows;
        for (t.first(); !t.eof(); t.next())
            rows.insert(t.fieldByName(u"ID")->asInteger(), t.fieldByName(u"N")->asInteger());
        return rows;
    }

    static QMap<int, int> original(int added = 0)
    {
        QMap<int, int> rows;
        for (int id = 1; id <= kRows; ++id)
            rows.insert(id, 10 * id + added);
        return rows;
    }

    // A row of a SQL database that refuses to change.
    static void refuseChangesOf(const QString &kind, Database &db, const QString &table)
    {
        Query q;
        q.setDatabase(&db);
        if (kind == u"SQLite") {
            q.setSqlText(QStringLiteral("CREATE TRIGGER STOP_%1 BEFORE UPDATE ON %1 WHEN old.ID = "
                                        "%2 BEGIN SELECT RAISE(ABORT, 'row %2 stays'); END")
                             .arg(table)
                             .arg(kFailingId));
            q.execSql();
            return;
        }
        q.setSqlText(QStringLiteral("CREATE FUNCTION stop_%1() RETURNS trigger AS $$ BEGIN IF "
                                    "OLD.\"ID\" = %2 THEN RAISE EXCEPTION 'row %2 stays'; END IF; "
                                    "RETURN NEW; END $$ LANGUAGE plpgsql")
                         .arg(table.toLower())
                         .arg(kFailingId));
        q.execSql();
        q.setSqlText(QStringLiteral("CREATE TRIGGER stop_%1 BEFORE UPDATE ON \"%2\" FOR EACH ROW "
                                    "EXECUTE FUNCTION stop_%1()")
                         .arg(table.toLower(), table));
        q.execSql();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        registerBuiltinDrivers(m_session.drivers());
        m_sqlite = std::make_unique<TestDatabase>(Backend::Sqlite);
        SQLTEST_REQUIRE(*m_sqlite);
        m_postgres = std::make_unique<TestDatabase>(Backend::Postgres);
    }

    // A post that keeps the row's place in the order reads the row back in
    // place (what a trigger wrote shows, the record number stays, the rows
    // around are as they were); one that changes the ordered field moves the
    // row to its new place.
    void postKeepsItsPlaceOrMoves()
    {
        Database db(&m_session);
        const QString table = makeTable(QStringLiteral("SQLite"), db);
        Query trigger;
        trigger.setDatabase(&db);
        trigger.setSqlText(QStringLiteral("CREATE TRIGGER BUMP_%1 AFTER UPDATE OF N ON %1 BEGIN "
                                          "UPDATE %1 SET N = new.N + 1 WHERE ID = new.ID; END")
                               .arg(table));
        trigger.execSql();
        Table t;
        t.setDatabase(&db);
        t.setTableName(table);
        t.open();
        t.setRecordNumber(5);
        t.edit();
        t.fieldByName(u"N")->setAsInteger(555);
        t.post();
        QCOMPARE(t.recordNumber(), 5);
        QCOMPARE(t.fieldByName(u"ID")->asInteger(), 5);
        QCOMPARE(t.fieldByName(u"N")->asInteger(), 556);
        t.next();
        QCOMPARE(t.fieldByName(u"N")->asInteger(), 60);

        t.setIndexName(m_byN);
        t.last();
        QCOMPARE(t.fieldByName(u"ID")->asInteger(), 5);
        t.edit();
        t.fieldByName(u"N")->setAsInteger(1);
        t.post();
        QCOMPARE(t.fieldByName(u"ID")->asInteger(), 5);
        QCOMPARE(t.fieldByName(u"N")->asInteger(), 2);
        QCOMPARE(t.recordNumber(), 1);
        t.last();
        QCOMPARE(t.fieldByName(u"ID")->asInteger(), kRows);
    }

    // Reading on through a long SQLite table leaves the page cache for one
    // open statement.  A row read so and then posted keeps its place as
    // well: what the trigger wrote shows, and the rows after and before it
    // read on as they were.  Every row of such a table takes a mass update,
    // and once it is done the rows show what the trigger made of them.
    void postOfARowReadOnAndOn()
    {
        constexpr int kLong = 5000;
        constexpr int kEdited = 4000;
        Database db(&m_session);
        const QString table = makeTable(QStringLiteral("SQLite"), db);
        Query q;
        q.setDatabase(&db);
        q.setSqlText(
            QStringLiteral("WITH RECURSIVE c(x) AS (SELECT %2 UNION ALL SELECT x + 1 FROM c "
                           "WHERE x < %3) INSERT INTO %1 SELECT x, 10 * x FROM c")
                .arg(table)
                .arg(kRows + 1)
                .arg(kLong));
        q.execSql();
        q.setSqlText(QStringLiteral("CREATE TRIGGER BUMP_%1 AFTER UPDATE OF N ON %1 BEGIN "
                                    "UPDATE %1 SET N = new.N + 1 WHERE ID = new.ID; END")
                         .arg(table));
        q.execSql();
        Table t;
        t.setDatabase(&db);
        t.setTableName(table);
        t.open();
        for (int id = 1; id < kEdited; ++id)
            t.next();
        QCOMPARE(t.fieldByName(u"ID")->asInteger(), kEdited);
        t.edit();
        t.fieldByName(u"N")->setAsInteger(7);
        t.post();
        QCOMPARE(t.recordNumber(), kEdited);
        QCOMPARE(t.fieldByName(u"ID")->asInteger(), kEdited);
        QCOMPARE(t.fieldByName(u"N")->asInteger(), 8);
        t.next();
        QCOMPARE(t.fieldByName(u"ID")->asInteger(), kEdited + 1);
        QCOMPARE(t.fieldByName(u"N")->asInteger(), 10 * (kEdited + 1));
        t.prior();
        t.prior();
        QCOMPARE(t.fieldByName(u"ID")->asInteger(), kEdited - 1);
        QCOMPARE(t.fieldByName(u"N")->asInteger(), 10 * (kEdited - 1));
        QCOMPARE(t.recordCount(), kLong);

        QCOMPARE(setValuesOnRecords(t, {{QStringLiteral("N"), 1}}), std::optional<qint64>(kLong));
        const QMap<int, int> rows = contents(db, table);
        QCOMPARE(rows.size(), kLong);
        QVERIFY(std::all_of(rows.begin(), rows.end(), [](int n) { return n == 2; }));
        QCOMPARE(t.fieldByName(u"ID")->asInteger(), kEdited - 1);
        QCOMPARE(t.fieldByName(u"N")->asInteger(), 2);
    }

    void walk_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("query");
        QTest::addColumn<QString>("ending");
        for (const char *kind : {"SQLite", "PostgreSQL", "dBASE", "Paradox"}) {
            const bool sql = qstrcmp(kind, "SQLite") == 0 || qstrcmp(kind, "PostgreSQL") == 0;
            for (bool query : {false, true}) {
                if (query && !sql)
                    continue;
                for (const char *ending : {"done", "failure", "cancel"}) {
                    QTest::addRow("%s %s %s", kind, query ? "ORDER BY" : "index order", ending)
                        << QString::fromLatin1(kind) << query << QString::fromLatin1(ending);
                }
            }
        }
    }
    // Every visit moves its record past the others in the order shown (N
    // grows by 1000): each record is visited once all the same.  A failure
    // midway (a trigger on the servers, the visit itself on the folders)
    // and Cancel leave every record as it was; on every ending the current
    // record is the one it was and the controls are back.
    void walk()
    {
        QFETCH(QString, kind);
        QFETCH(bool, query);
        QFETCH(QString, ending);
        if (kind == u"PostgreSQL")
            DORVANE_REQUIRE(m_postgres->unavailable().isEmpty(), m_postgres->unavailable());
        Database db(&m_session);
        const QString table = makeTable(kind, db);
        const bool sql = kind == u"SQLite" || kind == u"PostgreSQL";
        if (ending == u"failure" && sql) {
            try {
                refuseChangesOf(kind, db, table);
            } catch (const Error &e) {
                QFAIL(qPrintable(e.message()));
            }
        }

        std::unique_ptr<DataSet> data;
        if (query) {
            auto q = std::make_unique<Query>();
            q->setDatabase(&db);
            q->setSqlText(QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"N\"").arg(table));
            q->setRequestLive(true);
            data = std::move(q);
        } else {
            auto t = std::make_unique<Table>();
            t->setDatabase(&db);
            t->setTableName(table);
            t->setIndexName(m_byN);
            data = std::move(t);
        }
        data->open();
        QVERIFY(data->canModify());
        QVERIFY(data->locate(QStringLiteral("ID"), 5));

        QList<int> visited;
        const auto visit = [&](DataSet &ds) {
            const int id = ds.fieldByName(u"ID")->asInteger();
            visited << id;
            if (ending == u"failure" && !sql && id == kFailingId)
                throw DatabaseError(QStringLiteral("row %1 stays").arg(kFailingId));
            ds.edit();
            ds.fieldByName(u"N")->setAsInteger(ds.fieldByName(u"N")->asInteger() + 1000);
            ds.post();
        };
        qint64 lastTotal = -1;
        const RecordWalkProgress progress = [&](qint64 done, qint64 total) {
            lastTotal = total;
            return ending != u"cancel" || done < 4;
        };
        bool completed = false;
        QString error;
        try {
            completed = walkRecords(*data, visit, progress);
        } catch (const Error &e) {
            error = e.message();
        }
        QVERIFY(!data->controlsDisabled());
        QVERIFY(!db.inTransaction());
        QVERIFY(data->isActive());
        QCOMPARE(data->fieldByName(u"ID")->asInteger(), 5);
        QCOMPARE(lastTotal, qint64(kRows));
        if (ending == u"done") {
            QVERIFY(completed);
            QVERIFY(error.isEmpty());
            std::sort(visited.begin(), visited.end());
            QList<int> all;
            for (int id = 1; id <= kRows; ++id)
                all << id;
            QCOMPARE(visited, all);
            QCOMPARE(contents(db, table), original(1000));
        } else {
            QVERIFY(!completed);
            if (ending == u"failure")
                QVERIFY2(error.contains(QStringLiteral("row %1 stays").arg(kFailingId)),
                         qPrintable(error));
            else
                QCOMPARE(visited.size(), 4);
            QCOMPARE(contents(db, table), original());
        }
    }

    void deleteAll_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("cancel");
        for (const char *kind : {"SQLite", "PostgreSQL", "dBASE", "Paradox"}) {
            QTest::addRow("%s whole", kind) << QString::fromLatin1(kind) << QString() << false;
            QTest::addRow("%s filtered", kind) << QString::fromLatin1(kind) << "ID > 4" << false;
            QTest::addRow("%s cancelled", kind) << QString::fromLatin1(kind) << "ID > 4" << true;
        }
    }
    // Delete all takes what the table shows, in one transaction; Cancel
    // puts back what went.
    void deleteAll()
    {
        QFETCH(QString, kind);
        QFETCH(QString, filter);
        QFETCH(bool, cancel);
        if (kind == u"PostgreSQL")
            DORVANE_REQUIRE(m_postgres->unavailable().isEmpty(), m_postgres->unavailable());
        Database db(&m_session);
        const QString table = makeTable(kind, db);
        Table t;
        t.setDatabase(&db);
        t.setTableName(table);
        t.open();
        if (!filter.isEmpty()) {
            t.setFilterText(filter);
            t.setFiltered(true);
        }
        const bool done = deleteAllRecords(
            t, [cancel](qint64 deleted, qint64) { return !cancel || deleted < 3; });
        QCOMPARE(done, !cancel);
        QVERIFY(!db.inTransaction());
        QVERIFY(!t.controlsDisabled());
        QMap<int, int> left = original();
        if (!cancel) {
            for (int id = 1; id <= kRows; ++id) {
                if (filter.isEmpty() || id > 4)
                    left.remove(id);
            }
        }
        QCOMPARE(contents(db, table), left);
    }
};

QTEST_MAIN(TestRecordWalk)
#include "tst_recordwalk.moc"
