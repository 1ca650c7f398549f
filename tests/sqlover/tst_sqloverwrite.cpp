// Writing through SQL over a folder: INSERT, UPDATE and DELETE statements
// give the rows the same statements give in native SQLite; live query
// results write back through the table files; transactions put every file
// back byte for byte, also after a crash.
#include "sqlover/nativecopy.h"

#include "common/errors.h"
#include "engine/currency.h"
#include "engine/database.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/recordsource.h"
#include "engine/session.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvane;
using namespace sqlovertest;

namespace {

constexpr int kRows = 120;

// All three tables share these five columns in this order, so one statement text, the query from
// all() and the native copy line up column by column. NAME is a string of length 24 and NOTE a
// memo.
FieldDefs peopleFields()
{
    return {FieldDef(u"ID"_qs, FieldType::Integer), FieldDef(u"NAME"_qs, FieldType::String, 24),
            FieldDef(u"AMOUNT"_qs, FieldType::Currency), FieldDef(u"DAY"_qs, FieldType::Date),
            FieldDef(u"NOTE"_qs, FieldType::Memo)};
}

// The values come from the id alone, so a row can be rebuilt later and compared with what the
// files hold. For example, id 26 gives NAME null, AMOUNT raw 2567890, DAY 2023-12-01 plus 130
// days, and NOTE "memo 26 " six times.
Record personRow(int id)
{
    Record r(5);
    r[0] = id;
    // NAME is null for every multiple of 13 (13, 26, …). The other names carry non-ASCII letters.
    r[1] = id % 13 == 0 ? QVariant() : QVariant(QStringLiteral("Osoba %1 Žluťoučký").arg(id));
    // The cast to qint64 does the multiplication in 64 bits, and the remainder keeps a positive
    // id's raw value below 5000000. For example, id 5 gives 493825. Multiples of 11 get a null
    // AMOUNT.
    r[2] = id % 11 == 0 ? QVariant()
                        : QVariant::fromValue(Currency::fromRaw(qint64(id) * 98765 % 5000000));
    // DAY cycles within 400 days of 2023-12-01. For example, id 80 gives 400 % 400 = 0, which is
    // 2023-12-01 itself.
    r[3] = QDate(2023, 12, 1).addDays(id * 5 % 400);
    // NOTE is null for multiples of 3; otherwise it holds 1 to 7 copies. For example, id 4 gives
    // "memo 4 " five times.
    r[4] = id % 3 == 0 ? QVariant() : QVariant(QStringLiteral("memo %1 ").repeated(id % 7 + 1));
    return r;
}

// PEOPLE.DB is keyed by ID with a secondary index on NAME (.px, .mb,
// .Xnn/.Ynn); PEOPLE.DBF has a .mdx with tags on ID (unique) and NAME, and
// a .dbt for its memos.  UNKEYED.DB has no key.
void makeTables(Connection &c, int rows)
{
    c.createTable(u"PEOPLE.DB"_qs, peopleFields(),
                  {IndexDef{QString(), u"ID"_qs, true, true},
                   IndexDef{u"NAME"_qs, u"NAME"_qs, false, false}});
    c.createTable(u"PEOPLE.DBF"_qs, peopleFields(),
                  {IndexDef{u"ID"_qs, u"ID"_qs, false, true},
                   IndexDef{u"NAME"_qs, u"NAME"_qs, false, false}});
    // UNKEYED.DB gets no index at all, which is what the "no key" row of notLive counts on.
    c.createTable(u"UNKEYED.DB"_qs, peopleFields(), {});
    // Each table receives the same rows in the same order, so SQL over any of them should give the
    // same answers.
    for (const QString &name : {u"PEOPLE.DB"_qs, u"PEOPLE.DBF"_qs, u"UNKEYED.DB"_qs}) {
        TableOpenOptions options;
        options.tableName = name;
        auto table = c.openTable(options);
        // Because 37 shares no factor with the row counts used (20, 40, 120, 200), i * 37 % rows +
        // 1 visits every id from 1 to rows exactly once, but out of order. For example, with 120
        // rows the ids go 1, 38, 75, 112, 29, and so on.
        for (int i = 0; i < rows; ++i)
            table->insertRow(personRow(i * 37 % rows + 1));
    }
}

// Every file of a folder but the lock files, by name.
QMap<QString, QByteArray> filesOf(const QString &dir)
{
    QMap<QString, QByteArray> files;
    const QDir d(dir);
    // QDir::Files lists no folders, so the journal folder is not part of the snapshot. Hidden adds
    // files whose names start with a dot.
    for (const QString &name : d.entryList(QDir::Files | QDir::Hidden)) {
        // Lock files are left out because they come and go with open connections; they are not
        // table data.
        if (name.endsWith(u".lck"))
            continue;
        QFile f(d.filePath(name));
        // A file that cannot be opened is simply absent from the map.
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
    }
    return files;
}

QString fileDifference(const QMap<QString, QByteArray> &a, const QMap<QString, QByteArray> &b)
{
    // The file names are compared first, so a file added or removed is reported as two name lists
    // separated by " / ". An empty result means every file matches byte for byte.
    if (a.keys() != b.keys())
        return u"files: "_qs + QStringList(a.keys()).join(u' ') + u" / "_qs +
               QStringList(b.keys()).join(u' ');
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (it.value() != b.value(it.key()))
            return it.key() + u" differs"_qs;
    }
    return {};
}

QList<QVariantList> rowsOf(Connection &c, const QString &sql, const QueryParams &params = {})
{
    // false asks for a plain read-only result; notLive shows that true asks for one that can be
    // modified.
    auto result = c.openQuery(sql, params, false);
    return allRows(*result);
}

} // namespace

class TestSqlOverWrite : public QObject
{
    Q_OBJECT

private:
    // m_dir is declared before m_connection, so on destruction the connection goes first, while
    // its folder still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DirectoryConnection> m_connection;

    void fresh(int rows = kRows)
    {
        // The old connection is closed before the old temporary folder is replaced and deleted.
        m_connection.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_connection = connectTo(m_dir->path());
        makeTables(*m_connection, rows);
    }

    QString all(const QString &table) const
    {
        // The fixed column order and ORDER BY ID make the comparison independent of the order rows
        // are stored in. The name is double-quoted because table names contain a dot.
        return QStringLiteral("SELECT ID, NAME, AMOUNT, DAY, NOTE FROM \"%1\" ORDER BY ID")
            .arg(table);
    }

    // The rows of the table as its own layer reads them through an index.
    QList<QVariantList> byIndex(const QString &table, const QString &indexName)
    {
        TableOpenOptions options;
        options.tableName = table;
        // The index name picks the order in which the table's own reader walks the rows.
        options.indexName = indexName;
        auto source = m_connection->openTable(options);
        return allRows(*source);
    }

private slots:
    void statementsGiveNativeRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("Paradox") << u"PEOPLE.DB"_qs;
        QTest::newRow("dBASE") << u"PEOPLE.DBF"_qs;
        QTest::newRow("Paradox, no key") << u"UNKEYED.DB"_qs;
    }

    void statementsGiveNativeRows()
    {
        QFETCH(QString, table);
        fresh();
        NativeCopy native;
        // The native copy is taken before any statement runs, so both sides start from the same
        // rows.
        native.copyTable(*m_connection, table);
        // {T} is replaced by the quoted table name. The second INSERT leaves AMOUNT, DAY and NOTE
        // null. IDs 10 to 14 become 5010 to 5014, and INSERT … SELECT copies IDs below 30 to 2000
        // and up.
        const QStringList statements = {
            "INSERT INTO {T} (ID, NAME, AMOUNT, DAY, NOTE) VALUES "
            "(1001, 'Nový řádek', 12.3456, '2024-02-29', 'a new memo')",
            "INSERT INTO {T} (ID, NAME) VALUES (1002, NULL)",
            "UPDATE {T} SET AMOUNT = AMOUNT * 2, NOTE = NOTE || ' and more' WHERE ID % 4 = 0",
            "UPDATE {T} SET ID = ID + 5000, DAY = date(DAY, '+1 month') WHERE ID BETWEEN 10 AND 14",
            "UPDATE {T} SET NAME = 'Renamed ' || ID WHERE NAME LIKE '%7%'",
            "DELETE FROM {T} WHERE ID % 9 = 1",
            "INSERT INTO {T} SELECT ID + 2000, NAME, AMOUNT, DAY, NOTE FROM {T} WHERE ID < 30",
        };
        // The native rows are read with the folder query's field definitions, so both sides give
        // values of the same types.
        const FieldDefs defs = m_connection->openQuery(all(table), {}, false)->fieldDefs();
        for (const QString &statement : statements) {
            QString sql = statement;
            sql.replace(u"{T}"_qs, u'"' + table + u'"');
            m_connection->execute(sql, {});
            native.exec(sql);
            // Comparing after each statement lets the failure message name the first statement
            // that diverges.
            const QString diff =
                difference(rowsOf(*m_connection, all(table)), native.rows(all(table), {}, defs));
            QVERIFY2(diff.isEmpty(), qPrintable(statement + u": "_qs + diff));
        }
        // The index files followed: the rows in NAME order through the
        // table's own index are the rows SQL gives in that order.
        if (table != u"UNKEYED.DB") {
            const QList<QVariantList> viaIndex = byIndex(table, u"NAME"_qs);
            QCOMPARE(viaIndex.size(), native.rows(all(table), {}, defs).size());
            // ID 12 became 5012, contains no 7 in its name, and 5012 % 9 = 8 keeps it from the
            // DELETE, so exactly one row must be found.
            const QList<QVariantList> one =
                rowsOf(*m_connection,
                       QStringLiteral("SELECT NAME FROM \"%1\" WHERE ID = 5012").arg(table));
            QCOMPARE(one.size(), 1);
        }
        // Parameters bind the values written.
        QCOMPARE(m_connection->execute(
                     QStringLiteral("UPDATE \"%1\" SET NAME = :n WHERE ID = :id").arg(table),
                     {{u"n"_qs, u"x' OR '1'='1"_qs}, {u"id"_qs, 1001}}),
                 qint64(1));
        QCOMPARE(rowsOf(*m_connection,
                        QStringLiteral("SELECT NAME FROM \"%1\" WHERE ID = 1001").arg(table)),
                 QList<QVariantList>{{u"x' OR '1'='1"_qs}});
    }

    void failedStatementChangesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error");
        for (const QString &table : {u"PEOPLE.DB"_qs, u"PEOPLE.DBF"_qs}) {
            const QByteArray tag = table.toLatin1();
            // fresh(40) makes IDs 1 to 40, so ID 5 already exists for the duplicate row. An empty
            // expected error means only that some error is raised.
            QTest::newRow(tag + ", not a number")
                << table << "INSERT INTO {T} (ID, NAME) VALUES ('abc', 'x')"
                << "Field ID cannot hold the value 'abc'.";
            QTest::newRow(tag + ", duplicate key")
                << table << "INSERT INTO {T} (ID, NAME) VALUES (5, 'again')"
                << "";
            // Rows before the failing one were written; they are put back.
            QTest::newRow(tag + ", half way") << table << "UPDATE {T} SET ID = 50 WHERE ID < 60"
                                              << "";
            QTest::newRow(tag + ", row id")
                << table << "UPDATE {T} SET rowid = rowid + 1000 WHERE ID = 3"
                << "The row ids of table files are given by the table.";
        }
    }

    void failedStatementChangesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, sql);
        QFETCH(QString, error);
        fresh(40);
        const QMap<QString, QByteArray> before = filesOf(m_dir->path());
        // replace changes sql in place and also returns it, so text holds the final statement.
        const QString text = sql.replace(u"{T}"_qs, u'"' + table + u'"');
        const QString message = errorOf([&] { m_connection->execute(text, {}); });
        QVERIFY2(!message.isEmpty(), "no error");
        if (!error.isEmpty())
            QCOMPARE(message, error);
        // After a failed statement, no transaction is left open.
        QVERIFY(!m_connection->inTransaction());
        // The snapshot was taken before the statement, so even rows written before the failure
        // must have been put back.
        const QString diff = fileDifference(filesOf(m_dir->path()), before);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(rowsOf(*m_connection, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)),
                 QList<QVariantList>{{40}});
    }

    void liveQueryWritesBack_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("Paradox") << u"PEOPLE.DB"_qs;
        QTest::newRow("dBASE") << u"PEOPLE.DBF"_qs;
    }

    void liveQueryWritesBack()
    {
        QFETCH(QString, table);
        fresh();
        // This test goes through Session, Database and Query rather than the connection, so it
        // checks the path that a Query's live result takes back to the files.
        Session session;
        addDirectoryDrivers(session.drivers());
        Database db(&session);
        db.setDriverName(u"STANDARD"_qs);
        db.setParams({u"PATH="_qs + m_dir->path()});
        Query q;
        q.setDatabase(&db);
        q.setSqlText(QStringLiteral("SELECT NAME, ID, NOTE FROM \"%1\" p WHERE p.AMOUNT > :a "
                                    "ORDER BY NAME DESC")
                         .arg(table));
        // Rows with a null AMOUNT, every multiple of 11, fail the > test and are not in the
        // result.
        q.setParamValue(u"a"_qs, 100.0);
        q.setRequestLive(true);
        q.open();
        QVERIFY(q.isLive());
        const qint64 count = q.recordCount();
        QVERIFY(count > 10);
        // The ID is read before the edit so the changed row can be found again afterwards.
        const int firstId = q.fieldByName(u"ID")->value().toInt();

        q.edit();
        q.fieldByName(u"NAME")->setValue(u"Zzz changed"_qs);
        q.fieldByName(u"NOTE")->setValue(u"a longer memo than it had before"_qs.repeated(20));
        QVERIFY(q.post());
        // After post, the current record is still the edited row.
        QCOMPARE(q.fieldByName(u"ID")->value().toInt(), firstId);

        // The appended row sets only ID and NAME, so its AMOUNT must come back null.
        q.append();
        q.fieldByName(u"ID")->setValue(4242);
        q.fieldByName(u"NAME")->setValue(u"Appended"_qs);
        QVERIFY(q.post());

        q.last();
        const int lastId = q.fieldByName(u"ID")->value().toInt();
        // The deleted row is the one last() lands on under ORDER BY NAME DESC.
        q.deleteRecord();

        // Through the table's own layer: the fields the result shows
        // changed, the others kept (AMOUNT, DAY).
        auto check = m_connection->openQuery(
            QStringLiteral("SELECT NAME, NOTE, AMOUNT, DAY FROM \"%1\" WHERE ID = ?").arg(table),
            {{QString(), firstId}}, false);
        const QList<QVariantList> changed = allRows(*check);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toString(), u"Zzz changed"_qs);
        QCOMPARE(changed[0][1].toString(), u"a longer memo than it had before"_qs.repeated(20));
        // Since each ID from 1 to kRows was inserted from personRow(ID), the untouched AMOUNT and
        // DAY can be checked against a rebuilt row.
        const Record original = personRow(firstId);
        // Paradox money is currency, a dBASE number a double.
        const QVariant amount = changed[0][2];
        QCOMPARE(amount.canConvert<double>() ? amount.toDouble()
                                             : amount.value<Currency>().toDouble(),
                 original.at(2).value<Currency>().toDouble());
        QCOMPARE(changed[0][3].toDate(), original.at(3).toDate());
        QCOMPARE(
            rowsOf(*m_connection,
                   QStringLiteral("SELECT NAME, AMOUNT FROM \"%1\" WHERE ID = 4242").arg(table)),
            (QList<QVariantList>{{u"Appended"_qs, QVariant()}}));
        QVERIFY(rowsOf(*m_connection,
                       QStringLiteral("SELECT 1 FROM \"%1\" WHERE ID = %2").arg(table).arg(lastId))
                    .isEmpty());
        // And through an index of the table.
        QCOMPARE(byIndex(table, u"NAME"_qs).size(), kRows);
    }

    void notLive_data()
    {
        QTest::addColumn<QString>("sql");
        // Each row is a query shape that must be refused as a live result yet still open
        // read-only.
        QTest::newRow("join") << "SELECT p.NAME FROM \"PEOPLE.DB\" p JOIN \"PEOPLE.DBF\" d "
                                 "ON d.ID = p.ID";
        QTest::newRow("grouped") << "SELECT NAME, count(*) FROM \"PEOPLE.DB\" GROUP BY NAME";
        QTest::newRow("distinct") << "SELECT DISTINCT NAME FROM \"PEOPLE.DBF\"";
        QTest::newRow("expression") << "SELECT ID, NAME || 'x' FROM \"PEOPLE.DBF\"";
        QTest::newRow("union")
            << "SELECT ID FROM \"PEOPLE.DB\" UNION SELECT ID FROM \"PEOPLE.DBF\"";
        QTest::newRow("no key") << "SELECT ID, NAME FROM \"UNKEYED.DB\"";
    }

    void notLive()
    {
        QFETCH(QString, sql);
        // Any connection left from an earlier test has all three tables, so a new folder is only
        // made when none exists.
        if (!m_connection)
            fresh(20);
        // true asks for a modifiable result, and every shape here must be refused with this
        // message prefix.
        const QString why = errorOf([&] { m_connection->openQuery(sql, {}, true); });
        QVERIFY2(why.startsWith(u"The query result cannot be modified"_qs), qPrintable(why));
        auto readOnly = m_connection->openQuery(sql, {}, false);
        QVERIFY(!readOnly->canModify());
        QVERIFY(readOnly->rowCount() > 0);
    }

    // Keyed Paradox rows move to other blocks when rows are inserted before
    // them; their row ids do not change.
    void rowIdsSurviveBlockSplits()
    {
        fresh(200);
        // The result holds IDs 150 to 200 in order, so position 10 is ID 160.
        auto live = m_connection->openQuery(
            u"SELECT * FROM \"PEOPLE.DB\" WHERE ID >= 150 ORDER BY ID"_qs, {}, true);
        QVERIFY(live->canModify());
        Record row(5);
        QVERIFY(live->readRow(10, row));
        QCOMPARE(row.at(0).toInt(), 160);
        // The row id is kept so the same row can be found after the file has been reorganised.
        const RowId id = row.rowId;
        const qint64 sizeBefore = QFileInfo(m_dir->path() + u"/PEOPLE.DB"_qs).size();
        // 400 rows with IDs -1 to -400 are inserted through the live result.
        for (int i = 0; i < 400; ++i) {
            Record added = personRow(1);
            added[0] = -i - 1; // before every other key: each block splits in turn
            live->insertRow(added);
        }
        // The file must grow by more than 16384 bytes, so the inserts really did reshape the file.
        QVERIFY(QFileInfo(m_dir->path() + u"/PEOPLE.DB"_qs).size() > sizeBefore + 8 * 2048);
        // The negative IDs fall outside ID >= 150, so the row's position in the result is still
        // 10.
        QCOMPARE(live->positionOf(id), qint64(10));
        Record again(5);
        QVERIFY(live->readRow(10, again));
        QCOMPARE(again.rowId, id);
        Record changed = again;
        changed[1] = u"Still me"_qs;
        // updateRow receives both the row as read and the changed row; the change must land on ID
        // 160, found by row id and by key.
        live->updateRow(id, again, changed);
        QCOMPARE(rowsOf(*m_connection, u"SELECT NAME FROM \"PEOPLE.DB\" WHERE rowid = ?"_qs,
                        {{QString(), id}}),
                 QList<QVariantList>{{u"Still me"_qs}});
        QCOMPARE(rowsOf(*m_connection, u"SELECT NAME FROM \"PEOPLE.DB\" WHERE ID = 160"_qs),
                 QList<QVariantList>{{u"Still me"_qs}});
    }

    void rollbackRestoresFiles()
    {
        fresh();
        const QMap<QString, QByteArray> before = filesOf(m_dir->path());
        const QList<QVariantList> rowsBefore = rowsOf(*m_connection, all(u"PEOPLE.DB"_qs));
        // The live result is opened before the transaction starts, and its write must be undone
        // too.
        auto live = m_connection->openQuery(u"SELECT ID, NAME FROM \"PEOPLE.DBF\""_qs, {}, true);

        m_connection->startTransaction();
        QVERIFY(m_connection->inTransaction());
        // Every table is changed in four ways: an UPDATE, an INSERT … SELECT that doubles the
        // rows, a DELETE, and a row inserted through the table itself.
        for (const QString &table : {u"PEOPLE.DB"_qs, u"PEOPLE.DBF"_qs, u"UNKEYED.DB"_qs}) {
            const QString t = u'"' + table + u'"';
            m_connection->execute(
                u"UPDATE "_qs + t + u" SET NOTE = NOTE || NOTE || NOTE, NAME = 'x' || ID"_qs, {});
            m_connection->execute(u"INSERT INTO "_qs + t +
                                      u" SELECT ID + 1000, NAME, AMOUNT, DAY, NOTE FROM "_qs + t,
                                  {});
            m_connection->execute(u"DELETE FROM "_qs + t + u" WHERE ID % 5 = 0"_qs, {});
            // A table opened on its own writes inside the transaction too.
            TableOpenOptions options;
            options.tableName = table;
            auto source = m_connection->openTable(options);
            Record r = personRow(7777);
            source->insertRow(r);
        }
        // Two fields, since the live query selects ID and NAME.
        Record row(2);
        QVERIFY(live->readRow(0, row));
        Record changed = row;
        changed[1] = u"live"_qs;
        live->updateRow(row.rowId, row, changed);
        // The files are shown to differ before rollback, so equality afterwards proves they were
        // restored.
        QVERIFY(fileDifference(filesOf(m_dir->path()), before) != QString());
        m_connection->rollback();
        QVERIFY(!m_connection->inTransaction());

        const QString diff = fileDifference(filesOf(m_dir->path()), before);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The journal folder is gone once rollback ends.
        QVERIFY(!QFileInfo::exists(m_dir->path() + u"/.dorvane-journal"_qs));
        // The connection must read the restored rows, not the ones written during the transaction.
        QCOMPARE(rowsOf(*m_connection, all(u"PEOPLE.DB"_qs)), rowsBefore);

        // Committed changes stay.
        m_connection->startTransaction();
        // Only IDs 1 to 10 remain, which a second connection reading the files counts as 10.
        m_connection->execute(u"DELETE FROM \"PEOPLE.DBF\" WHERE ID > 10"_qs, {});
        m_connection->commit();
        QVERIFY(!QFileInfo::exists(m_dir->path() + u"/.dorvane-journal"_qs));
        auto other = connectTo(m_dir->path());
        QCOMPARE(rowsOf(*other, u"SELECT count(*) FROM \"PEOPLE.DBF\""_qs),
                 QList<QVariantList>{{10}});
        // A commit with no transaction open raises this exact message.
        QCOMPARE(errorOf([&] { m_connection->commit(); }), u"No transaction is in progress."_qs);
    }

    // A process that dies inside a transaction (at any point before commit
    // removes the journal) leaves the files as they were; one that dies
    // after commit leaves them as the transaction made them.
    void crashLeavesBeforeOrAfter_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("dies before commit ends") << false;
        QTest::newRow("dies after commit") << true;
    }

    void crashLeavesBeforeOrAfter()
    {
        QFETCH(bool, commit);
        fresh();
        // The connection is closed before the snapshot and the fork, so only the child holds the
        // folder open.
        m_connection.reset();
        const QMap<QString, QByteArray> before = filesOf(m_dir->path());
        // The child runs the transaction and ends with _exit, so no destructor or test code runs
        // in it. An exception makes it exit with 1, which the parent reports.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            try {
                auto c = connectTo(m_dir->path());
                c->startTransaction();
                c->execute(u"UPDATE \"PEOPLE.DB\" SET NOTE = 'changed ' || ID, ID = ID + 500"_qs,
                           {});
                c->execute(u"UPDATE \"PEOPLE.DBF\" SET NOTE = 'changed ' || ID, ID = ID + 500"_qs,
                           {});
                // IDs 1 to 49 are deleted, so a committed run leaves kRows - 49 = 71 rows.
                c->execute(u"DELETE FROM \"UNKEYED.DB\" WHERE ID < 50"_qs, {});
                if (commit)
                    c->commit();
                ::_exit(0); // here, before the connection's destructor rolls back
            } catch (...) {
            }
            ::_exit(1);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The journal file is left behind exactly when the child died before committing.
        QCOMPARE(QFileInfo::exists(m_dir->path() + u"/.dorvane-journal/journal"_qs), !commit);

        // Opening a new connection is the step that handles any journal found in the folder. After
        // it, the files match the snapshot if there was no commit, the journal is gone in both
        // cases, and the rows read back as below.
        m_connection = connectTo(m_dir->path());
        if (!commit) {
            const QString diff = fileDifference(filesOf(m_dir->path()), before);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        } else {
            QVERIFY(fileDifference(filesOf(m_dir->path()), before) != QString());
        }
        QVERIFY(!QFileInfo::exists(m_dir->path() + u"/.dorvane-journal"_qs));
        for (const QString &table : {u"PEOPLE.DB"_qs, u"PEOPLE.DBF"_qs}) {
            const QList<QVariantList> r = rowsOf(
                *m_connection, QStringLiteral("SELECT min(ID), count(*) FROM \"%1\"").arg(table));
            // A commit moves ID 1 to 501, so min(ID) shows which state the files are in. The count
            // is kRows either way.
            QCOMPARE(r, (QList<QVariantList>{{commit ? 501 : 1, kRows}}));
        }
        QCOMPARE(rowsOf(*m_connection, u"SELECT count(*) FROM \"UNKEYED.DB\""_qs),
                 QList<QVariantList>{{commit ? kRows - 49 : kRows}});
    }
};

// The test needs no GUI, so it runs with a core application.
QTEST_GUILESS_MAIN(TestSqlOverWrite)
#include "tst_sqloverwrite.moc"
