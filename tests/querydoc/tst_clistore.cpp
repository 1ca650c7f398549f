// dorvane-cli store run as the program itself, on a settings folder and a
// data folder of its own: the default store made on first use, export and
// import giving the same bytes, damaged files refused before any write,
// tables made in folders, and the login a users table asks for.
#include "common/registrystore.h"
#include "dbaccess/usersettings.h"
#include "dbaccess/userstore.h"
#include "engine/drivers/builtindrivers.h"
#include "querydoc/documentstore.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/cliprocess.h"
#include "transfer/ascii/asciitemplates.h"

#include "docfixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;

namespace {

// A file that cannot be opened reads as the bytes "(unreadable)" rather than as an empty array, so
// a failing QCOMPARE shows that text in place of the file's contents.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

} // namespace

// The slots run in declaration order and share one temporary home, so their state carries over.
// initTestCase writes w.bin, and every later test imports it. exportImportRoundTrip leaves DocIDs
// 1 and 2 in the default store, refusals adds nothing, and usersTable therefore expects its three
// imports to become 3, 4 and 5.
class TestCliStore : public QObject
{
    Q_OBJECT

    QProcessEnvironment environment() const
    {
        // Both XDG folders and the alias catalog point inside m_home, so the program's settings
        // and default store land there. That is why the store appears under data/Harnwick/store
        // and why usersTable writes config/Harnwick/registry.conf.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("DORVANE_ALIASES"), m_home.filePath(QStringLiteral("aliases")));
        return env;
    }

    test::CliRun cli(const QStringList &args, const QByteArray &input = QByteArray())
    {
        // Each call starts a fresh process that runs "dorvane-cli store" followed by the given
        // arguments.
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(m_program, QStringList{QStringLiteral("store")} + args);
        // The input goes to standard input, which is then closed, so a password prompt reads
        // exactly the given line and then meets end of input instead of waiting.
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        // A crash or abnormal exit is reported as code -1, which can never match the 0 or 1 the
        // tests expect.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QString path(const QString &name) const { return m_home.filePath(name); }

    // With a non-empty user, --user is added and input should carry that user's password line.
    QStringList listed(const QByteArray &input = QByteArray(), const QString &user = QString())
    {
        QStringList args = {QStringLiteral("list"), QStringLiteral("--format"),
                            QStringLiteral("tsv")};
        if (!user.isEmpty())
            args << QStringLiteral("--user") << user;
        const test::CliRun r = cli(args, input);
        // A failed run returns a single entry starting "failed: " and the error text, so a
        // QCOMPARE on the list prints why it failed.
        if (r.code != 0)
            return {QStringLiteral("failed: ") + r.err};
        QStringList titles;
        // The first line of the tsv output is skipped as the header. The first and third
        // tab-separated fields are joined by a space, giving entries such as "1 Copy".
        for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts).mid(1))
            titles << line.section(u'\t', 0, 0) + u' ' + line.section(u'\t', 2, 2);
        return titles;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The program is looked up in the bin folder beside the test binary's folder, and the
        // whole test stops here if it was not built.
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
        // A workspace of two documents on a SQLite file.
        SQLTEST_REQUIRE(m_shop);
        // The fixture's two documents are given captions and saved into w.bin, the reference bytes
        // for all the round-trip comparisons.
        test::DocFixture f(m_shop.driverName(), m_shop.params().params);
        f.doc->Props.Caption = QStringLiteral("Orders by month");
        f.docs.NewDoc()->Props.Caption = QStringLiteral("Customers");
        QFile w(path(QStringLiteral("w.bin")));
        QVERIFY(w.open(QIODevice::WriteOnly));
        f.docs.SaveToStream(w, QString());
        // NOTDOCS has only a DocID field and lives in the same SQLite file; createAndForeignTables
        // uses it as the table the store must refuse.
        f.database.connection()->createTable(QStringLiteral("NOTDOCS"),
                                             {FieldDef("DocID", FieldType::Integer)}, {});
    }

    // import → export → import → export: the same bytes every time, in the
    // default store made on first use.
    void exportImportRoundTrip()
    {
        // The first import into an unused home creates the default store table TOLMARDEF.DB and
        // prints the new DocID, 1.
        const test::CliRun first = cli({QStringLiteral("import"), path(QStringLiteral("w.bin")),
                                        QStringLiteral("--title"), QStringLiteral("Copy")});
        QVERIFY2(first.code == 0, qPrintable(first.err));
        QCOMPARE(first.out.trimmed(), QStringLiteral("1"));
        QVERIFY(QFile::exists(path(QStringLiteral("data/Harnwick/store/TOLMARDEF.DB"))));

        const test::CliRun out1 =
            cli({QStringLiteral("export"), QStringLiteral("1"), path(QStringLiteral("one.bin"))});
        QVERIFY2(out1.code == 0, qPrintable(out1.err));
        // The exported document must equal w.bin byte for byte, so storing loses nothing.
        QCOMPARE(readFile(path(QStringLiteral("one.bin"))),
                 readFile(path(QStringLiteral("w.bin"))));
        // Importing the export again, filed under document 1, prints DocID 2. Exporting that one
        // must also match w.bin, which makes two full rounds.
        const test::CliRun second = cli({QStringLiteral("import"), path(QStringLiteral("one.bin")),
                                         QStringLiteral("--title"), QStringLiteral("Again"),
                                         QStringLiteral("--parent"), QStringLiteral("1")});
        QVERIFY2(second.code == 0, qPrintable(second.err));
        QCOMPARE(second.out.trimmed(), QStringLiteral("2"));
        QVERIFY(
            cli({QStringLiteral("export"), QStringLiteral("2"), path(QStringLiteral("two.bin"))})
                .code == 0);
        QCOMPARE(readFile(path(QStringLiteral("two.bin"))),
                 readFile(path(QStringLiteral("w.bin"))));
        QCOMPARE(listed(), (QStringList{"1 Copy", "2 Again"}));

        // Replace keeps the title when none is given.
        const test::CliRun replaced = cli({QStringLiteral("import"), path(QStringLiteral("w.bin")),
                                           QStringLiteral("--replace"), QStringLiteral("2")});
        // The listing still shows "2 Again" after --replace 2 without --title, so the replaced
        // record kept its title.
        QVERIFY2(replaced.code == 0, qPrintable(replaced.err));
        QCOMPARE(listed(), (QStringList{"1 Copy", "2 Again"}));
    }

    // Damaged and foreign files are refused before anything is written; an
    // export of a missing document leaves no file.
    void refusals()
    {
        // Three bad inputs are built: w.bin with its last 7 bytes cut off, a plain layout text
        // file, and w.bin with four extra bytes appended. All three must exit with 1 and "is not a
        // workspace".
        const QByteArray whole = readFile(path(QStringLiteral("w.bin")));
        QFile cut(path(QStringLiteral("cut.bin")));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(whole.left(whole.size() - 7));
        cut.close();
        QFile layout(path(QStringLiteral("orders.layout")));
        QVERIFY(layout.open(QIODevice::WriteOnly));
        layout.write("[Layout]\nName=Orders\nSeparator=;\n");
        layout.close();
        QFile tail(path(QStringLiteral("tail.bin")));
        QVERIFY(tail.open(QIODevice::WriteOnly));
        tail.write(whole + "more");
        tail.close();
        const QStringList before = listed();
        for (const char *name : {"cut.bin", "orders.layout", "tail.bin"}) {
            const test::CliRun r = cli({QStringLiteral("import"), path(QLatin1String(name)),
                                        QStringLiteral("--title"), QStringLiteral("Bad")});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QLatin1String("is not a workspace")), qPrintable(r.err));
        }
        // An 81-character title is one past the limit, and the error must name 80.
        const test::CliRun longTitle = cli({QStringLiteral("import"), path(QStringLiteral("w.bin")),
                                            QStringLiteral("--title"), QString(81, u'T')});
        QCOMPARE(longTitle.code, 1);
        QVERIFY2(longTitle.err.contains(QLatin1String("80")), qPrintable(longTitle.err));
        // Comparing with the listing taken before the imports shows that none of the refused
        // imports added a record.
        QCOMPARE(listed(), before);

        const test::CliRun missing =
            cli({QStringLiteral("export"), QStringLiteral("77"), path(QStringLiteral("no.bin"))});
        QCOMPARE(missing.code, 1);
        QVERIFY(!QFile::exists(path(QStringLiteral("no.bin"))));
    }

    // create makes a keyed table once; a table without the document fields
    // is refused, naming them.
    void createAndForeignTables()
    {
        QDir(m_home.path()).mkdir(QStringLiteral("other"));
        // An explicit --alias folder and --table select a store other than the default one.
        const QStringList where = {QStringLiteral("--alias"), path(QStringLiteral("other")),
                                   QStringLiteral("--table"), QStringLiteral("DOCS.DB")};
        const test::CliRun made = cli(QStringList{QStringLiteral("create")} + where);
        QVERIFY2(made.code == 0, qPrintable(made.err));
        // A second create on the same table must fail with "exists already" rather than empty or
        // replace it.
        const test::CliRun again = cli(QStringList{QStringLiteral("create")} + where);
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains(QLatin1String("exists already")), qPrintable(again.err));
        const test::CliRun saved =
            cli(QStringList{QStringLiteral("import"), path(QStringLiteral("w.bin")),
                            QStringLiteral("--title"), QStringLiteral("Elsewhere")} +
                where);
        QVERIFY2(saved.code == 0, qPrintable(saved.err));
        // The import prints DocID 1 because this table numbers its documents on its own, apart
        // from the default store.
        QCOMPARE(saved.out.trimmed(), QStringLiteral("1"));

        SQLTEST_REQUIRE(m_shop);
        // Pointed at the shop's SQLite file and NOTDOCS, list must fail and name the missing
        // document fields.
        const test::CliRun foreign =
            cli({QStringLiteral("list"), QStringLiteral("--alias"), m_shop.filePath(),
                 QStringLiteral("--table"), QStringLiteral("NOTDOCS")});
        QCOMPARE(foreign.code, 1);
        QVERIFY2(foreign.err.contains(QLatin1String("ParentID, ShortDescription")),
                 qPrintable(foreign.err));
    }

    // create in a folder: a name without an extension makes a Paradox
    // table (dBASE would keep 254 characters of a description), its files
    // private; a dBASE name is refused before any file is made.  A template
    // an earlier version kept among the workspaces is not listed.
    void createInFolder()
    {
        const QString folder = path(QStringLiteral("bare"));
        QVERIFY(QDir().mkpath(folder));
        const QStringList where = {QStringLiteral("--alias"), folder, QStringLiteral("--table"),
                                   QStringLiteral("DOCS")};
        // "DOCS" has no extension, so create must make a Paradox table and report it as DOCS.DB.
        const test::CliRun made = cli(QStringList{QStringLiteral("create")} + where);
        QVERIFY2(made.code == 0, qPrintable(made.err));
        QCOMPARE(made.out.trimmed(), QStringLiteral("Document table DOCS.DB made"));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QVERIFY(files.contains(QStringLiteral("DOCS.DB")));
        // Every file in the folder, not only DOCS.DB, must carry exactly owner read and write
        // permissions.
        for (const QString &file : files)
            QVERIFY2(
                QFileInfo(QDir(folder).filePath(file)).permissions() ==
                    (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                qPrintable(file));
        // A .DBF name must fail naming the Description field, print nothing to standard output and
        // leave the folder's file list unchanged.
        const test::CliRun dbase = cli({QStringLiteral("create"), QStringLiteral("--alias"), folder,
                                        QStringLiteral("--table"), QStringLiteral("OLD.DBF")});
        QCOMPARE(dbase.code, 1);
        QCOMPARE(dbase.out, QString());
        QVERIFY2(dbase.err.contains(QLatin1String("field Description")), qPrintable(dbase.err));
        QCOMPARE(QDir(folder).entryList(QDir::Files), files);

        const test::CliRun saved =
            cli(QStringList{QStringLiteral("import"), path(QStringLiteral("w.bin")),
                            QStringLiteral("--title"), QStringLiteral("Workspace")} +
                where);
        QVERIFY2(saved.code == 0, qPrintable(saved.err));
        {
            // In its own scope, this process saves an AsciiTemplates layout titled "Layout"
            // straight into DOCS with task group kTaskGroupTolmar. The scope closes the session
            // before the program reads the table.
            Session session;
            registerBuiltinDrivers(session.drivers());
            Database db(&session);
            db.setDriverName(QStringLiteral("STANDARD"));
            db.setParams({QStringLiteral("PATH=") + folder});
            DocumentStoreOptions earlier;
            earlier.taskGroup = kTaskGroupTolmar;
            DocumentStore(db, QStringLiteral("DOCS"), earlier)
                .saveNew(AsciiTemplates::toBytes(TGlobalAsciiPty()), QStringLiteral("Layout"),
                         QString());
        }
        const test::CliRun list = cli(QStringList{QStringLiteral("list")} + where);
        QVERIFY2(list.code == 0, qPrintable(list.err));
        // The listing must show the imported "Workspace" but leave out the "Layout" record.
        QVERIFY2(list.out.contains(QLatin1String("Workspace")) &&
                     !list.out.contains(QLatin1String("Layout")),
                 qPrintable(list.out));
    }

    // With a users table set, nobody logged in is refused; a plain user
    // sees owners' documents and his own, not another plain user's.
    void usersTable()
    {
        SQLTEST_REQUIRE(m_users);
        const QString usersFile = m_users.filePath();
        {
            Session session;
            registerBuiltinDrivers(session.drivers());
            Database db(&session);
            db.setDriverName(m_users.driverName());
            db.setParams(m_users.params().params);
            db.setLoginPrompt(false);
            db.connect();
            UserStore::createTable(db, QStringLiteral("USERS"));
            UserStore users(db, QStringLiteral("USERS"));
            users.addUser({QStringLiteral("Boss"), QStringLiteral("bossPw"), kPriorityOwner, 15});
            users.addUser({QStringLiteral("Uwe"), QStringLiteral("uwePw"), kPriorityUser, 15});
            users.addUser({QStringLiteral("Ola"), QStringLiteral("olaPw"), kPriorityUser, 15});
        }
        // The program reads UsersAlias and UsersTable from the registry file under the test's
        // config folder. sync writes them to disk before any process starts.
        RegistryStore settings(path(QStringLiteral("config/Harnwick/registry.conf")));
        settings.writeString(usersettings::key(), QStringLiteral("UsersAlias"), usersFile);
        settings.writeString(usersettings::key(), QStringLiteral("UsersTable"),
                             QStringLiteral("USERS"));
        settings.sync();

        // With a users table set and no --user given, even list is refused.
        const test::CliRun nobody = cli({QStringLiteral("list")});
        QCOMPARE(nobody.code, 1);
        QVERIFY2(nobody.err.contains(QLatin1String("Log in to use the document store")),
                 qPrintable(nobody.err));
        const QString w = path(QStringLiteral("w.bin"));
        // Each user imports w.bin and answers the password prompt on standard input. The new
        // DocIDs are 3, 4 and 5, in that order.
        for (const auto &[user, password] :
             {std::pair{"Boss", "bossPw"}, {"Uwe", "uwePw"}, {"Ola", "olaPw"}}) {
            const test::CliRun r = cli({QStringLiteral("import"), w, QStringLiteral("--title"),
                                        QStringLiteral("%1's").arg(QLatin1String(user)),
                                        QStringLiteral("--user"), QLatin1String(user)},
                                       QByteArray(password) + '\n');
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
        // Uwe sees the owner's document 3 and his own document 4, but not Ola's document 5.
        const QStringList seen = listed("uwePw\n", QStringLiteral("Uwe"));
        QVERIFY2(seen.contains(QLatin1String("3 Boss's")) &&
                     seen.contains(QLatin1String("4 Uwe's")) &&
                     !seen.contains(QLatin1String("5 Ola's")),
                 qPrintable(seen.join(u';')));
        // A wrong password must make the run fail.
        const test::CliRun wrong = cli(
            {QStringLiteral("list"), QStringLiteral("--user"), QStringLiteral("Uwe")}, "nope\n");
        QCOMPARE(wrong.code, 1);
        // Uwe may not replace Ola's document, nor file one under it or
        // under a DocID that does not exist.
        const QStringList all = listed("bossPw\n", QStringLiteral("Boss"));
        // Uwe's attempt to replace Ola's document 5 must be refused.
        const test::CliRun replace =
            cli({QStringLiteral("import"), w, QStringLiteral("--replace"), QStringLiteral("5"),
                 QStringLiteral("--user"), QStringLiteral("Uwe")},
                "uwePw\n");
        QCOMPARE(replace.code, 1);
        // A parent Uwe cannot see (5) and one that does not exist (99) give the same message, so
        // the refusal does not reveal which case applies.
        for (const char *parent : {"5", "99"}) {
            const test::CliRun under =
                cli({QStringLiteral("import"), w, QStringLiteral("--title"),
                     QStringLiteral("Hidden"), QStringLiteral("--parent"), QLatin1String(parent),
                     QStringLiteral("--user"), QStringLiteral("Uwe")},
                    "uwePw\n");
            QCOMPARE(under.code, 1);
            QCOMPARE(under.err.trimmed(),
                     QStringLiteral("dorvane-cli store: There is no document %1 to save under.")
                         .arg(QLatin1String(parent)));
        }
        // Boss's full listing is unchanged, so none of Uwe's refused imports added or altered a
        // record.
        QCOMPARE(listed("bossPw\n", QStringLiteral("Boss")), all);
    }

private:
    // This single home holds the config, data and alias folders plus every file the tests write,
    // and the files persist from slot to slot.
    QTemporaryDir m_home;
    QString m_program;
    // These are two separate SQLite test databases: one holds the shop document and NOTDOCS, the
    // other the users table. SQLTEST_REQUIRE checks each before use.
    sqltest::TestDatabase m_shop{sqltest::Backend::Sqlite};
    sqltest::TestDatabase m_users{sqltest::Backend::Sqlite};
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which initTestCase needs for applicationDirPath.
QTEST_GUILESS_MAIN(TestCliStore)
#include "tst_clistore.moc"
