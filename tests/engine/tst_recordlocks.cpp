// Two editors of one record of a dBASE or Paradox table, in one process
// and in two: the second is refused while the first edits, and an edit
// always starts from what is stored, so neither change is lost.
#include "common/errors.h"
#include "engine/database.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/drivers/standard/tablefilelock.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvane;

namespace {

// Exact text of every lock refusal. A refused SQL UPDATE is only checked to contain it.
const QString kLocked = QStringLiteral("Record locked by another user.");

// Returns the message of the Error that f throws, or an empty string when it throws none. A
// comparison with kLocked therefore fails if nothing was refused.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

// Each Folder has its own session and its own database on the STANDARD driver at one path. So two
// Folders, or one in each forked process, act as separate users of the same table files.
struct Folder
{
    explicit Folder(const QString &path)
    {
        session = std::make_unique<Session>();
        addDirectoryDrivers(session->drivers());
        db = std::make_unique<Database>(session.get());
        db->setDriverName(QStringLiteral("STANDARD"));
        db->setParams({QStringLiteral("PATH=") + path});
        db->connect();
    }
    std::unique_ptr<Table> open(const QString &name)
    {
        auto t = std::make_unique<Table>();
        t->setDatabase(db.get());
        t->setTableName(name);
        t->open();
        return t;
    }
    qint64 update(const QString &sql)
    {
        Query q;
        q.setDatabase(db.get());
        q.setSqlText(sql);
        return q.execSql();
    }
    // Declared before db, so the database is destroyed before the session it was built with.
    std::unique_ptr<Session> session;
    std::unique_ptr<Database> db;
};

QStringList lockFiles(const QString &dir)
{
    // Lists the lock files of the tables, hidden ones included.
    return QDir(dir).entryList({QStringLiteral("*.lck")}, QDir::Files | QDir::Hidden);
}

int qtyOf(Table &t)
{
    return int(t.fieldByName(QStringLiteral("QTY"))->asInteger());
}

} // namespace

class TestRecordLocks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // m_dir is shared by all tests, so each test starts by emptying and recreating it. It then
    // writes the dBASE and Paradox ORDERS tables with five rows each, and record 1 starts with QTY
    // 10.
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        Folder f(m_dir.path());
        for (const QString &name : {QStringLiteral("ORDERS.DBF"), QStringLiteral("ORDERS.DB")}) {
            Table t;
            t.setDatabase(f.db.get());
            t.setTableName(name);
            t.setFieldDefs({FieldDef("ORDERNO", FieldType::Integer, 0, true),
                            FieldDef("QTY", FieldType::Integer),
                            FieldDef("NOTE", FieldType::String, 20)});
            // The Paradox primary index is unnamed, and the dBASE one is named ORDERNO.
            t.setIndexDefs({IndexDef{
                name.endsWith(QLatin1String(".DB")) ? QString() : QStringLiteral("ORDERNO"),
                "ORDERNO", true, true, false, false, QString()}});
            t.createTable();
            t.open();
            for (int i = 1; i <= 5; ++i)
                t.appendRecord({i, 10 * i, QStringLiteral("n%1").arg(i)});
        }
    }

    void tables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("dBASE") << "ORDERS.DBF";
        QTest::newRow("Paradox") << "ORDERS.DB";
    }

    void secondEditorInProcess_data() { tables_data(); }
    void secondEditorInProcess()
    {
        QFETCH(QString, table);
        Folder f(m_dir.path());
        auto a = f.open(table);
        auto b = f.open(table);
        // a and b are two Tables on one database, and both read record 1 before a starts editing.
        a->first();
        b->first();
        a->edit();
        a->fieldByName(QStringLiteral("QTY"))->setAsInteger(11);

        // Editing, deleting or updating the record elsewhere is refused
        // while it is being edited; other records are free.
        QCOMPARE(errorOf([&] { b->edit(); }), kLocked);
        QCOMPARE(b->state(), DataSetState::Browse);
        QCOMPARE(errorOf([&] { b->deleteRecord(); }), kLocked);
        QVERIFY(errorOf([&] {
                    f.update(
                        QStringLiteral("UPDATE \"%1\" SET QTY = 99 WHERE ORDERNO = 1").arg(table));
                }).contains(kLocked));
        // Record 2 can be edited and cancelled while record 1 stays locked.
        b->next();
        b->edit();
        b->cancel();
        b->first();

        // The post releases the lock; the other editor starts from the
        // posted values, not from what it read before.
        a->post();
        b->edit();
        // b read QTY 10 before a posted, but its edit starts from the stored 11.
        QCOMPARE(qtyOf(*b), 11);
        b->fieldByName(QStringLiteral("NOTE"))->setAsString(QStringLiteral("second"));
        QCOMPARE(errorOf([&] { a->edit(); }), kLocked);
        b->post();
        auto check = f.open(table);
        QCOMPARE(qtyOf(*check), 11);
        QCOMPARE(check->fieldByName(QStringLiteral("NOTE"))->asString(), QStringLiteral("second"));

        // Cancel and close release it too.
        a->edit();
        a->cancel();
        b->edit();
        // Closing a Table in the middle of an edit also drops its lock.
        b->close();
        a->edit();
        a->cancel();
    }

    void secondEditorInAnotherProcess_data() { tables_data(); }
    void secondEditorInAnotherProcess()
    {
        QFETCH(QString, table);
        // The child signals on toParent once it holds the edit on record 1, then waits on toChild
        // before posting. So the parent's checks run while the lock is held.
        int toParent[2];
        int toChild[2];
        QVERIFY(::pipe(toParent) == 0 && ::pipe(toChild) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Edits record 1 until told, then posts QTY + 5.
            int code = 1;
            // Exits with 0 only if both pipe steps and the post succeed, and any exception leaves
            // 1. _exit skips the test framework's cleanup in the child.
            try {
                Folder f(m_dir.path());
                auto t = f.open(table);
                t->first();
                t->edit();
                char c = 'e';
                if (::write(toParent[1], &c, 1) == 1 && ::read(toChild[0], &c, 1) == 1) {
                    t->fieldByName(QStringLiteral("QTY"))->setAsInteger(qtyOf(*t) + 5);
                    t->post();
                    code = 0;
                }
            } catch (...) {
            }
            ::_exit(code);
        }
        Folder f(m_dir.path());
        auto mine = f.open(table);
        mine->first(); // read before the other process's change
        char c = 0;
        QCOMPARE(::read(toParent[0], &c, 1), ssize_t(1));
        QCOMPARE(errorOf([&] { mine->edit(); }), kLocked);
        QVERIFY(
            errorOf([&] {
                f.update(
                    QStringLiteral("UPDATE \"%1\" SET QTY = QTY + 1 WHERE ORDERNO = 1").arg(table));
            }).contains(kLocked));
        // Lets the child post QTY 10 + 5 = 15, then waits until it has exited.
        QCOMPARE(::write(toChild[1], &c, 1), ssize_t(1));
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        // Free again, and the edit sees the other process's post.
        mine->edit();
        QCOMPARE(qtyOf(*mine), 15);
        // 15 + 1 = 16 is posted, and the SQL UPDATE then adds 1 to the single matching row, giving
        // 17.
        mine->fieldByName(QStringLiteral("QTY"))->setAsInteger(qtyOf(*mine) + 1);
        mine->post();
        QCOMPARE(
            f.update(
                QStringLiteral("UPDATE \"%1\" SET QTY = QTY + 1 WHERE ORDERNO = 1").arg(table)),
            qint64(1));
        auto check = f.open(table);
        QCOMPARE(qtyOf(*check), 17);
        for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
            ::close(fd);
    }

    void killedEditorLeavesNoLock_data() { tables_data(); }
    void killedEditorLeavesNoLock()
    {
        QFETCH(QString, table);
        int toParent[2];
        QVERIFY(::pipe(toParent) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            Folder f(m_dir.path());
            auto t = f.open(table);
            t->first();
            // The child holds the edit, signals, then sleeps until killed, so it never cancels or
            // closes.
            t->edit();
            char c = 'e';
            (void)::write(toParent[1], &c, 1);
            ::pause();
            ::_exit(0);
        }
        char c = 0;
        QCOMPARE(::read(toParent[0], &c, 1), ssize_t(1));
        Folder f(m_dir.path());
        auto mine = f.open(table);
        mine->first();
        QCOMPARE(errorOf([&] { mine->edit(); }), kLocked);
        ::kill(child, SIGKILL);
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        mine->edit();
        mine->cancel();
        ::close(toParent[0]);
        ::close(toParent[1]);
    }

    // The lock file of a table lives while someone uses the table: the last
    // one out removes it, also when two processes come and go at once.
    void lockFilesGoWithTheirLastUser_data() { tables_data(); }
    void lockFilesGoWithTheirLastUser()
    {
        QFETCH(QString, table);
        {
            Folder f(m_dir.path());
            auto a = f.open(table);
            auto b = f.open(table);
            a->first();
            a->edit();
            // An edit makes one lock file for the table, and b's open keeps it after a closes.
            QCOMPARE(lockFiles(m_dir.path()).size(), 1);
            a->cancel();
            a->close();
            QCOMPARE(lockFiles(m_dir.path()).size(), 1); // b still has it open
            f.update(QStringLiteral("UPDATE \"%1\" SET QTY = QTY + 1").arg(table));
        }
        // Leaving the block destroys b, then a, then the Folder, which were the last users, so no
        // lock file remains.
        QCOMPARE(lockFiles(m_dir.path()), QStringList());
    }

    void writersExcludeEachOtherWhileLockFilesComeAndGo()
    {
        // Each process adds 1 to a counter kept beside the table, under the
        // table's write lock, taking a new lock (and so a lock file that
        // may have just been removed) every time.  A lock file removed
        // under a user would let both in at once and lose additions.
        const QString tablePath = m_dir.filePath(QStringLiteral("ORDERS.DBF"));
        const QString counterPath = m_dir.filePath(QStringLiteral("counter"));
        const auto addOne = [&] {
            // Each call takes a new lock object for the table file and holds the write guard until
            // it returns, around the whole read, pause and rewrite.
            TableFileLock lock(QString(), tablePath);
            TableWriteGuard guard(lock);
            QFile counter(counterPath);
            if (!counter.open(QIODevice::ReadWrite))
                return false;
            // The ReadWrite open creates the counter file on first use, and an empty file reads as
            // 0.
            const int value = counter.readAll().toInt();
            ::usleep(50);
            counter.resize(0);
            counter.seek(0);
            return counter.write(QByteArray::number(value + 1)) > 0;
        };
        constexpr int kRounds = 300;
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Exit code 1 means the counter could not be opened or written, and 2 means an
            // exception was thrown.
            int code = 0;
            try {
                for (int i = 0; i < kRounds && code == 0; ++i)
                    code = addOne() ? 0 : 1;
            } catch (...) {
                code = 2;
            }
            ::_exit(code);
        }
        bool added = true;
        for (int i = 0; i < kRounds && added; ++i)
            added = addOne();
        // The child is reaped before any check that could end the test early.
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(added);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QFile counter(counterPath);
        QVERIFY(counter.open(QIODevice::ReadOnly));
        // Only 600, which is 2 × 300, shows that no two additions overlapped.
        QCOMPARE(counter.readAll().toInt(), 2 * kRounds);
        QCOMPARE(lockFiles(m_dir.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRecordLocks)
#include "tst_recordlocks.moc"
