// dorvane-cli users as a script runs it: passwords a line each on standard
// input, never printed, never stored in clear.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Outcome of one run: exit code plus all of standard output and standard error.
struct Run
{
    // Stays -1 when the process did not end normally, so a crash never reads as success or as an
    // ordinary failure.
    int code = -1;
    QString out;
    QString err;
};

// Runs the users command of the tool in ../bin beside the test binary, feeding input on standard
// input; configHome, when given, is where the tool keeps its settings.
Run cli(const QStringList &args, const QByteArray &input = QByteArray(),
        const QString &configHome = QString())
{
    QProcess p;
    // Only with configHome set is XDG_CONFIG_HOME replaced, so settings written by init stay
    // inside the temporary folder and carry over between runs of one test.
    if (!configHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        p.setProcessEnvironment(env);
    }
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli"),
            QStringList{QStringLiteral("users")} + args);
    // All input is written, then standard input is closed, so the tool sees end of input after the
    // given lines.
    p.write(input);
    p.closeWriteChannel();
    // Waits at most 120000 ms, two minutes.
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestCliUsers : public QObject
{
    Q_OBJECT

private slots:
    void endToEnd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("sqlite file") << "sqlite";
    }
    void endToEnd()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString where = dir.filePath(QStringLiteral("demo"));
        if (kind == QLatin1String("sqlite")) {
            where = dir.filePath(QStringLiteral("users.sqlite"));
            {
                // Creates a SQLite file holding an unrelated table, so init has to add its table
                // to an existing database; the connection is named after kind and dropped once it
                // goes out of scope.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kind);
                db.setDatabaseName(where);
                QVERIFY(db.open());
                QSqlQuery(db).exec(QStringLiteral("CREATE TABLE other (x INTEGER)"));
            }
            QSqlDatabase::removeDatabase(kind);
        } else {
            QVERIFY(QDir().mkpath(where));
        }

        // The owner's password is typed twice, as entry and confirmation.
        Run r = cli({"init", where, "USERS", "--owner", "boss"}, "Boss-Pw1\nBoss-Pw1\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The settings now name the table: no --alias or --table needed.
        r = cli({"add", "alice", "--priority", "2", "--user", "BOSS"},
                "boss-pw1\nAlice-Pw2\nAlice-Pw2\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QLatin1String("ID 2")));
        // The new password and its confirmation differ, so the tool refuses it.
        r = cli({"add", "alice2", "--priority", "2", "--user", "boss"}, "Boss-Pw1\nx\ny\n");
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QLatin1String("New password is not accepted")));
        // ALICE differs from the existing alice only in case, and the add must fail.
        r = cli({"add", "ALICE", "--priority", "1", "--user", "boss"}, "Boss-Pw1\nz\nz\n");
        QCOMPARE(r.code, 1);

        r = cli({"list", "--user", "boss"}, "Boss-Pw1\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Tab-separated listing: a header line, then one line per user, with the owner shown as
        // Owner.
        QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{"ID\tName\tPriority\tApplication\tAccessRights\tTransferAR",
                              "1\tboss\tOwner\tTolmar\t-1\t-1", "2\talice\tUser\tTolmar\t0\t0"}));
        QVERIFY(!r.out.contains(QLatin1String("argon")));

        // alice changes her own password, typing her old one in lower case.
        r = cli({"passwd", "alice", "--user", "alice"}, "alice-pw2\nNew-Pw3\nNew-Pw3\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Her old password no longer opens the table.
        r = cli({"list", "--user", "alice"}, "Alice-Pw2\n");
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err.trimmed(),
                 QStringLiteral("dorvane-cli users: Unknown password! Access denied!"));
        r = cli({"list", "--user", "alice"}, "new-pw3\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Two lines, the header and alice's own row: the owner's row is hidden from her.
        QCOMPARE(r.out.count(u'\n'), 2); // a user sees no owner
        // An ordinary user may not change the owner's password.
        r = cli({"passwd", "boss", "--user", "alice"}, "new-pw3\nq\nq\n");
        QCOMPARE(r.code, 1);

        QStringList files = {where};
        if (kind == QLatin1String("folder")) {
            files.clear();
            for (const QString &f : QDir(where).entryList(QDir::Files))
                files << QDir(where).filePath(f);
        }
        for (const QString &file : files) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Upper-casing the bytes catches any typed password stored in clear, whatever its
            // case.
            const QByteArray bytes = f.readAll().toUpper();
            for (const char *typed : {"BOSS-PW1", "ALICE-PW2", "NEW-PW3"})
                QVERIFY2(!bytes.contains(typed), typed);
        }
    }

    // Names longer than the field are refused before anything is asked or
    // made; the table's files are private; a folder others may write is
    // warned of.
    void namesAndFolders()
    {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString folder = dir.filePath(QStringLiteral("private"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        Run r = cli({"init", folder, "USERS", "--owner", "Maximilian_Berger"}, "pw\npw\n", config);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err.trimmed(), QStringLiteral("dorvane-cli users: The user name "
                                                 "Maximilian_Berger is too long: a user name "
                                                 "has at most 15 characters."));
        // The refused name leaves no file behind in the folder.
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());

        r = cli({"init", folder, "USERS", "--owner", "boss"}, "Boss-Pw1\nBoss-Pw1\n", config);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1String("warning")), qPrintable(r.err));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString &file : files)
            QVERIFY2(
                QFileInfo(QDir(folder).filePath(file)).permissions() ==
                    (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                qPrintable(file));
        // Two names sharing their first 15 characters: the longer one is
        // refused before its password is asked for.
        r = cli({"add", "Maximilian_Berg", "--priority", "2", "--user", "boss"},
                "Boss-Pw1\nMax-Pw1\nMax-Pw1\n", config);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Only the owner's password is fed: the name is refused before a new password is read.
        r = cli({"add", "Maximilian_Berger", "--priority", "2", "--user", "boss"}, "Boss-Pw1\n",
                config);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("at most 15 characters")), qPrintable(r.err));
        r = cli({"list", "--user", "boss"}, "Boss-Pw1\n", config);
        // Only Maximilian_Berg was added.
        QCOMPARE(r.out.count(QLatin1String("Maximilian")), 1);

        const QString open = dir.filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkpath(open));
        // 0x7777 sets every permission bit in Qt's flags, so everyone may write to this folder.
        QVERIFY(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
        r = cli({"init", open, "USERS", "--owner", "boss"}, "Boss-Pw1\nBoss-Pw1\n", config);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // init still succeeds, but standard error carries a warning about the open folder.
        QVERIFY2(r.err.contains(QLatin1String("warning: ")) &&
                     r.err.contains(QLatin1String("may be written by everyone")),
                 qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCliUsers)
#include "tst_cliusers.moc"
