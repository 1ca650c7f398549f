// dorvane-cli script as a script calls it: rows on standard output, each
// failure as FILE:LINE on standard error, the closing count, the exit
// status, what stays in the database, and the memory a long file takes.
#include "support/cliprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

namespace {

using Run = dorvane::test::CliRun;

} // namespace

// init runs before each test function and gives it a fresh folder with t.sqlite holding an empty
// table T; run() starts the program in that folder, so the relative name s.sql is found there and
// failures are reported as s.sql:LINE.
class TestCliScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        QVERIFY(QFile::exists(m_program));
    }

    void init()
    {
        // Assigning a new folder destroys the previous one with its files, so no script or
        // database carries over between tests.
        m_dir = std::make_unique<QTemporaryDir>();
        // A named setup connection; q and db are reset before removeDatabase so nothing still
        // holds the connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "setup");
        db.setDatabaseName(database());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("CREATE TABLE T (A INTEGER, B TEXT)")),
                 qPrintable(q.lastError().text()));
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("setup");
    }

    void runs_data()
    {
        // A null array means no file is written, while an empty one writes a zero-length file,
        // giving the "no file" and "empty file" rows.
        QTest::addColumn<QByteArray>("script"); // null: no file at all
        QTest::addColumn<bool>("stopOnError");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("values"); // of A afterwards

        // The ';' inside 'a;b' does not end a statement, '' inside quotes is one quote, and the
        // last SELECT runs without a closing semicolon: 3 statements, 2 rows inserted, rows
        // printed as comma-separated lines under a header.
        QTest::newRow("rows and count")
            << QByteArray("INSERT INTO T VALUES (1, 'a;b');\n"
                          "INSERT INTO T VALUES (2, 'it''s');\nSELECT A, B FROM T ORDER BY A")
            << false << "A,B\n1,a;b\n2,it's\n"
            << "3 statements, 2 rows changed, 0 failed\n"
            << 0 << "1,2";
        QTest::newRow("failures go on")
            << QByteArray("SELECT nope FROM T;\n\n  INSERT INTO T VALUES (3, 'x');\n.schema\n")
            << false << ""
            << "s.sql:1: no such column: nope\n"
               "s.sql:4: .schema is a command of the sqlite3 shell, not SQL; not run.\n"
               "3 statements, 1 rows changed, 2 failed\n"
            << 1 << "3";
        // The run stops at the first failure, so the INSERT is never counted or run and T stays
        // empty.
        QTest::newRow("--stop-on-error")
            << QByteArray("SELECT nope FROM T;\nINSERT INTO T VALUES (3, 'x');\n") << true << ""
            << "s.sql:1: no such column: nope\n1 statements, 0 rows changed, 1 failed\n"
            << 1 << "";
        QTest::newRow("transaction rolled back and left open")
            << QByteArray("BEGIN;\nINSERT INTO T VALUES (4, 'x');\nROLLBACK;\n"
                          "BEGIN;\nINSERT INTO T VALUES (5, 'y');\n")
            << false << ""
            << "s.sql:5: The script left a transaction open; it was rolled back.\n"
               "5 statements, 0 rows changed, 1 failed\n"
            << 1 << "";
        // Bytes that are not valid UTF-8 are taken as Windows-1250 both when stored and when the
        // SELECT prints them back as UTF-8.
        QTest::newRow("Windows-1250")
            << QByteArray("INSERT INTO T VALUES (6, '\x9Alu\x9Dou\xE8k\xFD');\nSELECT B FROM T;")
            << false << "B\nšluťoučký\n"
            << "2 statements, 1 rows changed, 0 failed\n"
            << 0 << "6";
        // The byte order mark is not part of the first statement, so the SELECT runs and its
        // result prints without it.
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xEF\xBB\xBFSELECT 'žluťoučký' AS Z") << false << "Z\nžluťoučký\n"
            << "1 statements, 0 rows changed, 0 failed\n"
            << 0 << "";
        // The open quote swallows the rest of the file, so SELECT 1 is never counted: 1 statement,
        // 1 failure.
        QTest::newRow("unterminated string")
            << QByteArray("INSERT INTO T VALUES (7, 'x);\nSELECT 1;\n") << false << ""
            << "s.sql:1: Unterminated string.\n1 statements, 0 rows changed, 1 failed\n"
            << 1 << "";
        QTest::newRow("empty file") << QByteArray("") << false << ""
                                    << "0 statements, 0 rows changed, 0 failed\n"
                                    << 0 << "";
        // The message names the file as given on the command line, with the system's reason after
        // it.
        QTest::newRow("no file") << QByteArray() << false << ""
                                 << "dorvane-cli script: cannot read s.sql: No such file or "
                                    "directory\n"
                                 << 1 << "";
    }

    void runs()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, stopOnError);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, code);
        QFETCH(QString, values);
        // The QFile closes at the end of this block, so the script is on disk before the program
        // starts.
        if (!script.isNull()) {
            QFile f(m_dir->filePath(QStringLiteral("s.sql")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(script);
        }
        // The script is named relative to the working directory that run() sets, while the
        // database is an absolute path.
        QStringList args{QStringLiteral("script"), database(), QStringLiteral("s.sql")};
        if (stopOnError)
            args.append(QStringLiteral("--stop-on-error"));
        const Run r = run(args);
        QCOMPARE(r.out, out);
        QCOMPARE(r.err, err);
        QCOMPARE(r.code, code);
        // Read after the program has exited, through a separate connection, so it shows what the
        // script left committed.
        QCOMPARE(valuesOfA(), values);
    }

    // A long file is read in blocks: the program's memory follows the
    // statements, not the file.
    void longFileInBoundedMemory()
    {
        QFile f(m_dir->filePath(QStringLiteral("s.sql")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each repetition is 59 + 23 = 82 bytes, so one block of 14000 is 1,148,000 bytes; the
        // semicolons inside both comment styles must not end a statement.
        const QByteArray comments =
            QByteArray("-- a line of comment; with a semicolon, as dumps have them\n"
                       "/* and a block; too */\n")
                .repeated(14000);
        f.write("BEGIN;\n");
        // 200 inserts between BEGIN and COMMIT give 202 statements and 200 changed rows, the
        // counts expected at 515; the file comes to 200 x 1,148,000, about 230 million bytes.
        constexpr int kBlocks = 200;
        for (int i = 0; i < kBlocks; ++i) {
            f.write(comments);
            f.write(QStringLiteral("INSERT INTO T VALUES (%1, 'x;y');\n").arg(i).toUtf8());
        }
        f.write("COMMIT;\n");
        f.close();
        // Guards the sizes above: the file must really be far larger than the memory bound checked
        // below.
        QVERIFY(f.size() > 190 * 1024 * 1024);

        const Run r = run({QStringLiteral("script"), database(), QStringLiteral("s.sql")});
        QCOMPARE(r.err, QStringLiteral("%1 statements, %2 rows changed, 0 failed\n")
                            .arg(kBlocks + 2)
                            .arg(kBlocks));
        QCOMPARE(r.code, 0);
        // The large file is removed as soon as the run is checked.
        f.remove();
        rusage usage{};
        // RUSAGE_CHILDREN reports the largest peak of any child this process has waited for, so
        // the bound also covers the earlier runs of this test object.
        QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
        // Kilobytes: far below the file's 200 MB, or even a tenth of it.
        QVERIFY2(usage.ru_maxrss < 60 * 1024, QByteArray::number(qint64(usage.ru_maxrss)));
    }

private:
    // Follows m_dir, so each test function gets a different database file.
    QString database() const { return m_dir->filePath(QStringLiteral("t.sqlite")); }

    // The working directory makes relative script names resolve in the test's folder; a crash
    // yields code -1 so it can never match an expected exit status.
    Run run(const QStringList &args) const
    {
        QProcess p;
        p.setWorkingDirectory(m_dir->path());
        p.start(m_program, args);
        // Waits up to ten minutes for the long-file run; the output is read afterwards either way.
        p.waitForFinished(600000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Returns column A in ascending order joined with commas, e.g. "1,2", or an empty string when
    // T has no rows, as several rows expect.
    QString valuesOfA() const
    {
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
            db.setDatabaseName(database());
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT A FROM T ORDER BY A"));
            while (q.next())
                out.append(q.value(0).toString());
        }
        // Removed only after the block has destroyed db and q, so no copy of the connection is
        // still in use.
        QSqlDatabase::removeDatabase("check");
        return out.join(u',');
    }

    QString m_program;
    // Held by pointer so that init can replace the folder before each test function.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// No application window is needed; the test uses SQLite and child processes only.
QTEST_GUILESS_MAIN(TestCliScript)
#include "tst_cliscript.moc"
