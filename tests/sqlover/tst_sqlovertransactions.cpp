// Writers of one folder through SQL: transaction statements do on table
// files what they do in SQLite, a second writer waits for the first (or
// gives up with the locked message, changing nothing), and two processes
// incrementing one row lose no increment.
#include "sqlover/nativecopy.h"

#include "common/errors.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/recordsource.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvane;
using namespace sqlovertest;

namespace {

// Three columns: NAME is a string of width 12.
FieldDefs partFields()
{
    return {FieldDef(u"PARTNO"_qs, FieldType::Integer), FieldDef(u"ONHAND"_qs, FieldType::Integer),
            FieldDef(u"NAME"_qs, FieldType::String, 12)};
}

// PARTS.DB keyed by PARTNO, PARTS.DBF with a unique PARTNO tag.
void makeParts(Connection &c)
{
    // The same columns are stored as a Paradox table keyed on PARTNO and as a dBASE table with a
    // unique PARTNO tag. Duplicate PARTNO inserts are therefore refused in either format.
    c.createTable(u"PARTS.DB"_qs, partFields(), {IndexDef{QString(), u"PARTNO"_qs, true, true}});
    c.createTable(u"PARTS.DBF"_qs, partFields(),
                  {IndexDef{u"PARTNO"_qs, u"PARTNO"_qs, false, true}});
    for (const QString &name : {u"PARTS.DB"_qs, u"PARTS.DBF"_qs}) {
        TableOpenOptions options;
        options.tableName = name;
        auto table = c.openTable(options);
        // Row i gets PARTNO 900+10·i and ONHAND i, so PARTNO 900 starts at 0 and ONHAND rises by 1
        // per row in PARTNO order. Later checks rely on both facts.
        for (int i = 0; i < 10; ++i) {
            Record r(3);
            r[0] = 900 + 10 * i;
            r[1] = i;
            r[2] = QStringLiteral("part %1").arg(i);
            table->insertRow(r);
        }
    }
}

// The ORDER BY makes the result order fixed, so lists from two connections or from the native copy
// can be compared directly.
QList<QVariantList> rowsOf(Connection &c, const QString &table)
{
    auto result = c.openQuery(
        QStringLiteral("SELECT PARTNO, ONHAND, NAME FROM \"%1\" ORDER BY PARTNO").arg(table), {},
        false);
    return allRows(*result);
}

int onhandOf(Connection &c, const QString &table, int partno)
{
    auto result = c.openQuery(
        QStringLiteral("SELECT ONHAND FROM \"%1\" WHERE PARTNO = %2").arg(table).arg(partno), {},
        false);
    Record r(1);
    // Reads only the first result row. The result is -1 when no row has that PARTNO.
    return result->readRow(0, r) ? r.at(0).toInt() : -1;
}

bool journalLeft(const QString &dir)
{
    // A journal file still present means a write was neither committed nor rolled back.
    return QFileInfo::exists(dir + u"/.dorvane-journal/journal"_qs);
}

} // namespace

// Each test function runs against its own temporary folder holding the two PARTS tables.
// Connections are made with connectTo, and one NativeCopy per test replays the same statements in
// SQLite.
class TestSqlOverTransactions : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    void fresh()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder by
        // default, so every test starts from the ten-row tables.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The connection that creates the tables ends with this function, before the test's own
        // connections are opened.
        auto c = connectTo(m_dir->path());
        makeParts(*c);
    }

private slots:
    // Qt Test calls init before each test function and each data row, so no row sees another row's
    // changes.
    void init() { fresh(); }

    void scriptsAsInSqlite_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("script");
        // Each script ends with no transaction open. The scripts cover ROLLBACK, COMMIT, END,
        // savepoints outside and inside BEGIN, and a table used again after a rollback.
        const QStringList scripts[] = {
            {"BEGIN", "UPDATE T SET ONHAND = ONHAND + 100", "ROLLBACK"},
            {"BEGIN TRANSACTION", "UPDATE T SET ONHAND = ONHAND + 100 WHERE PARTNO > 950",
             "DELETE FROM T WHERE PARTNO = 900", "INSERT INTO T VALUES (1, 1, 'new')",
             "ROLLBACK TRANSACTION"},
            {"BEGIN", "UPDATE T SET ONHAND = ONHAND + 100", "COMMIT"},
            {"BEGIN", "UPDATE T SET ONHAND = 7 WHERE PARTNO = 900", "END"},
            {"SAVEPOINT a", "UPDATE T SET ONHAND = ONHAND * 2", "RELEASE a"},
            {"SAVEPOINT a", "UPDATE T SET ONHAND = ONHAND * 2", "ROLLBACK"},
            {"BEGIN", "SAVEPOINT a", "RELEASE SAVEPOINT a", "DELETE FROM T WHERE ONHAND > 5",
             "ROLLBACK"},
            {"BEGIN", "SAVEPOINT a", "ROLLBACK TO a", "UPDATE T SET NAME = 'x'", "COMMIT"},
            {"UPDATE T SET ONHAND = ONHAND - 1", "BEGIN", "UPDATE T SET ONHAND = 0", "ROLLBACK"},
            // The table is used again after the rollback that undid its
            // first use.
            {"BEGIN", "UPDATE T SET ONHAND = ONHAND + 100", "ROLLBACK",
             "UPDATE T SET ONHAND = ONHAND + 1 WHERE PARTNO = 900"},
            {"SAVEPOINT a", "DELETE FROM T WHERE PARTNO > 950", "ROLLBACK", "BEGIN",
             "DELETE FROM T WHERE PARTNO = 910", "COMMIT"},
        };
        // Every script runs once on each format.
        for (const QString &table : {u"PARTS.DB"_qs, u"PARTS.DBF"_qs}) {
            int n = 0;
            for (const QStringList &script : scripts) {
                // The row name joins the table, a running number and the script text, so a failure
                // points to one script.
                QTest::addRow("%s %d: %s", qPrintable(table), ++n, qPrintable(script.join(u"; ")))
                    << table << script;
            }
        }
    }

    void scriptsAsInSqlite()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, script);
        auto c = connectTo(m_dir->path());
        NativeCopy native;
        native.copyTable(*c, table);
        // The loop variable is a copy, so replacing T does not change the data row. " T " needs
        // spaces on both sides, which every script provides.
        for (QString statement : script) {
            statement.replace(u" T "_qs, QStringLiteral(" \"%1\" ").arg(table));
            c->execute(statement, {});
            // The same statement runs on the SQLite copy right after it runs on the files, so both
            // go through the same transaction states.
            native.exec(statement);
        }
        // After the script ends, the transaction is closed on the connection and no journal
        // remains on disk.
        QVERIFY(!c->inTransaction());
        QVERIFY(!journalLeft(m_dir->path()));
        // Another connection reads the files as they are now.
        auto reader = connectTo(m_dir->path());
        // The connection's rows are compared with what SQLite holds after the same statements.
        // difference gives an empty text only when they match.
        const QString diff = difference(
            rowsOf(*reader, table),
            native.rows(QStringLiteral("SELECT PARTNO, ONHAND, NAME FROM \"%1\" ORDER BY PARTNO")
                            .arg(table),
                        {}, partFields()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Statements that would change only SQL's own copy of the folder, or
    // reach files outside it, are refused before they run; a transaction
    // in progress goes on.
    void schemaStatementsAreRefused_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        // Every row but "view" checks the statement name followed by "cannot" or the ATTACH/DETACH
        // text. The "view" row looks for "TEMP forms" instead.
        QTest::newRow("create") << "CREATE TABLE NEWT (A INTEGER)"
                                << "CREATE TABLE cannot";
        QTest::newRow("create as") << "CREATE TABLE NEWT AS SELECT * FROM \"PARTS.DB\""
                                   << "CREATE TABLE cannot";
        QTest::newRow("drop") << "DROP TABLE \"PARTS.DBF\""
                              << "DROP TABLE cannot";
        QTest::newRow("alter") << "ALTER TABLE \"PARTS.DB\" RENAME TO X"
                               << "ALTER TABLE cannot";
        QTest::newRow("view") << "CREATE VIEW V AS SELECT 1"
                              << "TEMP forms";
        QTest::newRow("virtual table") << "CREATE VIRTUAL TABLE V USING dorvane_file('/etc/passwd')"
                                       << "CREATE TABLE cannot";
        QTest::newRow("attach") << "ATTACH 'elsewhere.sqlite' AS e"
                                << "ATTACH and DETACH";
    }
    void schemaStatementsAreRefused()
    {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        // The files of the folder's tables (an open table's lock file apart).
        auto tableFiles = [this] {
            // Lock files are left out because an open table may add one. Only table files must
            // stay the same.
            QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
            files.removeIf([](const QString &f) { return f.endsWith(u".lck"_qs); });
            return files;
        };
        const QStringList files = tableFiles();
        auto c = connectTo(m_dir->path());
        // A write inside an open transaction comes first, so the test can show that the refusal
        // neither ends the transaction nor loses the write.
        c->execute(u"BEGIN"_qs, {});
        c->execute(u"UPDATE \"PARTS.DBF\" SET ONHAND = 42 WHERE PARTNO = 900"_qs, {});
        const QString error = errorOf([&] { c->execute(statement, {}); });
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(c->inTransaction());
        c->execute(u"COMMIT"_qs, {});
        // The update made before the refused statement is committed: ONHAND of part 900 is 42.
        QCOMPARE(onhandOf(*c, u"PARTS.DBF"_qs, 900), 42);
        QCOMPARE(tableFiles(), files);
        QVERIFY(!QFileInfo::exists(m_dir->filePath(u"elsewhere.sqlite"_qs)));
        // Tables of this session alone still come and go.
        c->execute(u"CREATE TEMP TABLE x (a)"_qs, {});
        // Temporary tables are still allowed, and the INSERT reports all 10 parts.
        QCOMPARE(c->execute(u"INSERT INTO x SELECT PARTNO FROM \"PARTS.DB\""_qs, {}), qint64(10));
        c->execute(u"DROP TABLE x"_qs, {});
    }

    // A write after a savepoint makes ROLLBACK TO fail with a message naming it. The transaction
    // stays open, and a full ROLLBACK still restores every row.
    void rollbackToAfterAWriteIsRefused()
    {
        // The files cannot go back to a savepoint: refused, the transaction
        // goes on, and ROLLBACK undoes all of it.
        auto c = connectTo(m_dir->path());
        const QList<QVariantList> before = rowsOf(*c, u"PARTS.DBF"_qs);
        c->execute(u"BEGIN"_qs, {});
        c->execute(u"SAVEPOINT a"_qs, {});
        c->execute(u"UPDATE \"PARTS.DBF\" SET ONHAND = 99"_qs, {});
        QVERIFY(errorOf([&] { c->execute(u"ROLLBACK TO a"_qs, {}); }).contains(u"ROLLBACK TO"_qs));
        QVERIFY(c->inTransaction());
        c->execute(u"ROLLBACK"_qs, {});
        QCOMPARE(rowsOf(*c, u"PARTS.DBF"_qs), before);
    }

    void failedStatementEndsTheTransaction()
    {
        auto c = connectTo(m_dir->path());
        const QList<QVariantList> before = rowsOf(*c, u"PARTS.DB"_qs);
        c->execute(u"BEGIN"_qs, {});
        c->execute(u"UPDATE \"PARTS.DB\" SET ONHAND = 99"_qs, {});
        // PARTNO 900 already exists in the keyed table, so the insert fails. The error text must
        // end by saying the whole transaction, including the ONHAND=99 update, was rolled back.
        const QString error = errorOf(
            [&] { c->execute(u"INSERT INTO \"PARTS.DB\" VALUES (900, 1, 'twice')"_qs, {}); });
        QVERIFY2(error.endsWith(u"The transaction was rolled back."_qs), qPrintable(error));
        QVERIFY(!c->inTransaction());
        QVERIFY(!journalLeft(m_dir->path()));
        QCOMPARE(rowsOf(*c, u"PARTS.DB"_qs), before);
        // The connection goes on working.
        QCOMPARE(c->execute(u"UPDATE \"PARTS.DB\" SET ONHAND = 5 WHERE PARTNO = 900"_qs, {}),
                 qint64(1));
        // After the failed transaction, the connection commits a new statement on its own: one row
        // changed, and ONHAND reads 5.
        QCOMPARE(onhandOf(*c, u"PARTS.DB"_qs, 900), 5);
    }

    void secondWriterWaitsOrGivesUp()
    {
        auto first = connectTo(m_dir->path());
        // The second connection is opened with 200 as connectTo's extra argument, unlike the
        // first.
        auto second = connectTo(m_dir->path(), 200);
        first->execute(u"BEGIN"_qs, {});
        first->execute(u"UPDATE \"PARTS.DBF\" SET ONHAND = ONHAND + 1 WHERE PARTNO = 900"_qs, {});
        // Another table of the folder too: one writer at a time per folder.
        for (const QString &table : {u"PARTS.DBF"_qs, u"PARTS.DB"_qs}) {
            const QString error = errorOf([&] {
                second->execute(QStringLiteral("UPDATE \"%1\" SET ONHAND = 50").arg(table), {});
            });
            // Both tables are refused while the first transaction is open, not only the table the
            // first writer changed.
            QVERIFY2(error.contains(u"locked by another user"_qs), qPrintable(error));
        }
        // The refused update leaves no transaction open on the second connection.
        QVERIFY(!second->inTransaction());
        first->execute(u"COMMIT"_qs, {});
        // Once the first writer commits, the second sees 0+1 in PARTS.DBF, and PARTS.DB keeps its
        // starting 0 because both updates of the second were refused.
        QCOMPARE(onhandOf(*second, u"PARTS.DBF"_qs, 900), 1);
        QCOMPARE(onhandOf(*second, u"PARTS.DB"_qs, 900), 0);
        QCOMPARE(second->execute(
                     u"UPDATE \"PARTS.DBF\" SET ONHAND = ONHAND + 1 WHERE PARTNO = 900"_qs, {}),
                 qint64(1));
        // The second connection's increment is visible to the first: 0+1+1 = 2.
        QCOMPARE(onhandOf(*first, u"PARTS.DBF"_qs, 900), 2);
    }

    void twoProcessesIncrementOneRow_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("dBASE") << u"PARTS.DBF"_qs;
        QTest::newRow("Paradox") << u"PARTS.DB"_qs;
    }

    // Two forked children each run kRuns single-row increments, each on a new connection, and
    // report through a pipe how many rows their statements changed. The sum must be the final
    // ONHAND and also 2·kRuns = 120.
    void twoProcessesIncrementOneRow()
    {
        QFETCH(QString, table);
        constexpr int kRuns = 60;
        const QString sql =
            QStringLiteral("UPDATE \"%1\" SET ONHAND = ONHAND + 1 WHERE PARTNO = 900").arg(table);
        pid_t children[2];
        int pipes[2][2];
        for (int k = 0; k < 2; ++k) {
            QVERIFY(::pipe(pipes[k]) == 0);
            // The child continues from here with its own copy of the parent's state, including the
            // open pipe ends.
            children[k] = ::fork();
            QVERIFY(children[k] >= 0);
            if (children[k] == 0) {
                // A new connection per statement, as separate commands are.
                int done = 0;
                for (int i = 0; i < kRuns; ++i) {
                    try {
                        auto c = connectTo(m_dir->path());
                        // execute returns the changed-row count, which is 1 per increment. A
                        // DatabaseError is logged and not counted, so a refused statement makes
                        // the total below 120 and fails the last check.
                        done += int(c->execute(sql, {}));
                    } catch (const DatabaseError &e) {
                        qWarning("writer %d: %s", k, qPrintable(e.message()));
                    }
                }
                // The count goes to the parent as the raw bytes of an int. _exit ends the child
                // without running atexit handlers or flushing stdio buffers inherited from the
                // parent.
                const bool written =
                    ::write(pipes[k][1], &done, sizeof done) == ssize_t(sizeof done);
                ::_exit(written ? 0 : 1);
            }
        }
        int total = 0;
        for (int k = 0; k < 2; ++k) {
            int done = 0;
            // read blocks until the child has written its count, so the counts are collected in
            // child order.
            QCOMPARE(::read(pipes[k][0], &done, sizeof done), ssize_t(sizeof done));
            int status = -1;
            // The child must be reaped and must have exited with 0, which shows its pipe write
            // succeeded.
            QCOMPARE(::waitpid(children[k], &status, 0), children[k]);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            total += done;
            ::close(pipes[k][0]);
            ::close(pipes[k][1]);
        }
        // Every acknowledged increment is in the table, and with a writer
        // waiting for the other none was refused.
        auto c = connectTo(m_dir->path());
        // Part 900 starts at 0, so its ONHAND must equal the sum of acknowledged increments.
        QCOMPARE(onhandOf(*c, table, 900), total);
        QCOMPARE(total, 2 * kRuns);
    }

    void killedWriterLosesNothingOfTheOther()
    {
        // Two writers, one per table of the folder, each adding 1 to every
        // row per statement and telling each statement that returned.  One
        // of them is killed at a random moment; afterwards every table holds
        // whole statements only, the survivor's all of them, the victim's
        // every one it saw return (and perhaps the one it was killed after).
        const QString tables[2] = {u"PARTS.DBF"_qs, u"PARTS.DB"_qs};
        // Each round forks two writers, one per table. Each writer runs up to kStatements
        // increments of every row in its table.
        constexpr int kRounds = 8;
        constexpr int kStatements = 25;
        // A fixed seed makes the choice of victim and the sleep times the same on every run.
        quint32 seed = 12345;
        // ONHAND of row i equals i + base[k] at the start of each round, because every whole
        // statement adds 1 to all ten rows.
        int base[2] = {0, 0}; // statements in each table so far
        for (int round = 0; round < kRounds; ++round) {
            pid_t pids[2];
            int pipes[2][2];
            // The ends not used by each side are closed: the child closes the read end and the
            // parent closes the write end.
            for (int k = 0; k < 2; ++k) {
                QVERIFY(::pipe(pipes[k]) == 0);
                pids[k] = ::fork();
                QVERIFY(pids[k] >= 0);
                if (pids[k] == 0) {
                    ::close(pipes[k][0]);
                    const QString sql =
                        QStringLiteral("UPDATE \"%1\" SET ONHAND = ONHAND + 1").arg(tables[k]);
                    for (int i = 0; i < kStatements; ++i) {
                        try {
                            auto c = connectTo(m_dir->path());
                            c->execute(sql, {});
                            // One byte is written after each statement returns, so the number of
                            // bytes the parent reads is the number of acknowledged statements.
                            const char ack = 'a';
                            // If the ack cannot be written, the child exits with code 2. A
                            // database error gives code 3. Only the survivor's exit code is
                            // checked.
                            if (::write(pipes[k][1], &ack, 1) != 1)
                                ::_exit(2);
                        } catch (const DatabaseError &) {
                            ::_exit(3);
                        }
                    }
                    ::_exit(0);
                }
                ::close(pipes[k][1]);
            }
            // Advances a linear congruential generator. Its high bits choose the victim and give a
            // sleep of 1000 to 40999 microseconds before the kill.
            seed = seed * 1103515245u + 12345u;
            const int victim = int(seed >> 16) % 2;
            ::usleep(useconds_t(1000 + (seed >> 8) % 40000));
            ::kill(pids[victim], SIGKILL);
            // Each read loop ends at end of file once the child has exited or been killed. The
            // parent's own write end is already closed, so the read cannot block forever.
            int acks[2] = {0, 0};
            for (int k = 0; k < 2; ++k) {
                char buffer[64];
                ssize_t got;
                while ((got = ::read(pipes[k][0], buffer, sizeof buffer)) > 0)
                    acks[k] += int(got);
                ::close(pipes[k][0]);
                int status = -1;
                QCOMPARE(::waitpid(pids[k], &status, 0), pids[k]);
                // The victim may have finished all its statements before the kill. In that case
                // its acks are 25, and the offset check below still holds.
                if (k != victim)
                    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                             qPrintable(QStringLiteral("writer %1 status %2").arg(k).arg(status)));
            }
            // Opening the folder rolls back what the victim left.
            auto c = connectTo(m_dir->path());
            for (int k = 0; k < 2; ++k) {
                const QList<QVariantList> rows = rowsOf(*c, tables[k]);
                QCOMPARE(rows.size(), 10);
                // Row 0 holds 0 + base, so its ONHAND minus base gives the statements applied this
                // round. For example, with base 25 and ONHAND 37, the offset is 12, and row 3 must
                // then read 40.
                const int offset = rows[0][1].toInt() - 0 - base[k];
                // Every row must have moved by the same offset. A statement cut off part-way would
                // leave some rows one behind.
                for (int i = 0; i < rows.size(); ++i)
                    QCOMPARE(rows[i][1].toInt(), i + base[k] + offset); // whole statements only
                // The victim may be killed after a statement took effect but before its ack byte
                // was written. That is why offset may be one more than the acks.
                if (k == victim)
                    QVERIFY2(offset == acks[k] || offset == acks[k] + 1,
                             qPrintable(QStringLiteral("%1 applied, %2 acknowledged")
                                            .arg(offset)
                                            .arg(acks[k])));
                else
                    QCOMPARE(offset, kStatements);
                // The base carries over, so the next round checks against the values this round
                // left.
                base[k] += offset;
            }
            // Opening the folder has cleared any journal the victim left behind.
            QVERIFY(!journalLeft(m_dir->path()));
        }
    }
};

QTEST_GUILESS_MAIN(TestSqlOverTransactions)
#include "tst_sqlovertransactions.moc"
