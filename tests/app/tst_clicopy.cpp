// `dorvane-cli copy` run as the program itself: records from a folder of
// dBASE tables into a SQLite file, a folder and the test PostgreSQL
// server, what scripts read of it (exit status, report, messages) and what
// the destination holds afterwards.
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "engine/table.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/cliprocess.h"
#include "support/requirement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace dorvane;

namespace {

using Run = dorvane::test::CliRun;

QVariantList row(int id, const QString &name, double amount, bool flag)
{
    return {id, name, amount, flag};
}

// ID, NAME of nameSize characters, AMOUNT, FLAG, keyed by ID.  A dBASE
// number reads back as Float, so the SQLite tables' ID is one too: the
// fields then pair by name and type without --map.
void makeTable(Database &db, const QString &name, bool dbase, int nameSize,
               const QList<QVariantList> &rows)
{
    Table t;
    t.setDatabase(&db);
    t.setTableName(name);
    t.setFieldDefs(
        {FieldDef(QStringLiteral("ID"), dbase ? FieldType::Integer : FieldType::Float),
         FieldDef(QStringLiteral("NAME"), FieldType::String, nameSize),
         FieldDef(QStringLiteral("AMOUNT"), FieldType::Float, dbase ? 10 : 0, false, dbase ? 2 : 0),
         FieldDef(QStringLiteral("FLAG"), FieldType::Boolean)});
    IndexDef key;
    key.fields = QStringLiteral("ID");
    key.unique = true;
    key.primary = !dbase;
    key.name = dbase ? QStringLiteral("ID") : QString();
    t.setIndexDefs({key});
    t.createTable();
    t.open();
    for (const QVariantList &r : rows)
        t.appendRecord(r);
    t.close();
}

QList<QVariantList> sourceRows(int count = 5)
{
    static const char *const names[] = {"one", "two", "three", "four", "five"};
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows << row(i, QString::fromLatin1(names[(i - 1) % 5]), i + 0.5, i % 2 == 1);
    return rows;
}

// What the destinations hold before a run, as `dump` prints them.
const QStringList kDst = {"4,FOUR,0,false", "5,FIVE,0,false"};
const QStringList kWide = {"9,nine,9,true"};
const QStringList kSource = {"1,one,1.5,true", "2,two,2.5,false", "3,three,3.5,true",
                             "4,four,4.5,false", "5,five,5.5,true"};

} // namespace

class TestCliCopy : public QObject
{
    Q_OBJECT

    // {DIR}: the dBASE folder (SRC.DBF, EMPTY.DBF, BIG.DBF of 2,000 rows);
    // {DB}: the SQLite file (DST, DST2 empty, WIDE with NAME of 30
    // characters, SHORT with NAME of 4); {ROOT}: the folder around both.
    QString place(QString text) const
    {
        return text.replace(u"{DIR}"_qs, m_dir)
            .replace(u"{DB}"_qs, m_db)
            .replace(u"{ROOT}"_qs, m_root->path());
    }

    Run cli(QStringList args) const
    {
        for (QString &arg : args)
            arg = place(arg);
        return dorvane::test::runProgram(m_program, args);
    }

    // The rows of a table as `dump` writes them, without the header, sorted.
    QStringList rows(const QString &alias, const QString &table) const
    {
        return dorvane::test::dumpedRows(m_program, place(alias), place(table));
    }

private slots:
    void initTestCase()
    {
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
    }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_dir = m_root->filePath(QStringLiteral("tables"));
        m_db = m_root->filePath(QStringLiteral("db.sqlite"));
        QVERIFY(QDir().mkpath(m_dir));
        QFile(m_db).open(QIODevice::WriteOnly); // an empty file is an empty database
        // A catalog of this test's own, empty unless a test adds an alias.
        m_aliases = m_root->filePath(QStringLiteral("aliases.conf"));
        QFile(m_aliases).open(QIODevice::WriteOnly);
        qputenv("DORVANE_ALIASES", m_aliases.toLocal8Bit());

        Session session;
        registerBuiltinDrivers(session.drivers());
        Database folder(&session);
        folder.setDriverName(QStringLiteral("STANDARD"));
        folder.setParams({QStringLiteral("PATH=") + m_dir});
        folder.connect();
        makeTable(folder, QStringLiteral("SRC.DBF"), true, 20, sourceRows());
        makeTable(folder, QStringLiteral("EMPTY.DBF"), true, 20, {});
        Database sqlite(&session);
        sqlite.setDriverName(QStringLiteral("SQLITE"));
        sqlite.setParams({QStringLiteral("DATABASE NAME=") + m_db});
        sqlite.connect();
        makeTable(sqlite, QStringLiteral("DST"), false, 20,
                  {row(4, "FOUR", 0, false), row(5, "FIVE", 0, false)});
        makeTable(sqlite, QStringLiteral("DST2"), false, 20, {});
        makeTable(sqlite, QStringLiteral("WIDE"), false, 30, {row(9, "nine", 9, true)});
        makeTable(sqlite, QStringLiteral("SHORT"), false, 4, {});
        if (QByteArray(QTest::currentTestFunction()) == "interrupt" ||
            QByteArray(QTest::currentTestFunction()) == "replaceInFolderKilled")
            makeTable(folder, QStringLiteral("BIG.DBF"), true, 20, sourceRows(2000));
    }

    // Each run: its exit status, lines the report on standard output holds
    // one after the other (none: nothing on standard output), a line of
    // standard error (empty: nothing there), and the rows of a table
    // afterwards ("ALIAS TABLE").
    void copies_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("report");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("after");
        const QStringList src{"copy", "{DIR}", "SRC.DBF"};
        const QStringList none;
        auto add = [](const char *name, const QStringList &args, int code,
                      const QStringList &report, const QString &err, const QString &table,
                      const QStringList &after) {
            QTest::newRow(name) << args << code << report << err << table << after;
        };
        QStringList merged = kSource;
        merged.replace(3, kDst[0]);
        merged.replace(4, kDst[1]);

        add("append with key violations", src + QStringList{"{DB}", "DST"}, 2,
            {"Moved records          \t3", "Key violation records  \t2",
             "Problem records        \t0", "", "Key violation errors: Key values", "ID\t", "4\t",
             "5\t"},
            "", "{DB} DST", merged);
        add("append, nothing set aside", src + QStringList{"{DB}", "DST2"}, 0,
            {"Changed records        \t0", "Moved records          \t5",
             "Key violation records  \t0"},
            "", "{DB} DST2", kSource);
        add("append within one folder", src + QStringList{"{DIR}", "EMPTY.DBF"}, 0,
            {"Moved records          \t5"}, "", "{DIR} EMPTY.DBF", kSource);
        add("append from SQLite into the folder",
            QStringList{"copy", "{DB}", "DST", "{DIR}", "SRC.DBF"}, 2,
            {"Key violation records  \t2", "Problem records        \t0", "",
             "Key violation errors: Key values", "ID\t", "4\t", "5\t"},
            "", "{DIR} SRC.DBF", kSource);
        add("update by key", src + QStringList{"{DB}", "DST", "--mode", "update"}, 0,
            {"Changed records        \t2", "Moved records          \t0"}, "", "{DB} DST",
            kSource.mid(3));
        add("append / update", src + QStringList{"{DB}", "DST", "--mode=appendupdate"}, 0,
            {"Changed records        \t2", "Moved records          \t3"}, "", "{DB} DST", kSource);
        add("delete by key", src + QStringList{"{DB}", "DST", "--mode", "delete"}, 0,
            {"Deleted records        \t2"}, "", "{DB} DST", none);

        add("unassigned field", src + QStringList{"{DB}", "WIDE"}, 1, none, "\tNAME(STRING[20])",
            "{DB} WIDE", kWide);
        add("pairs by --map",
            src + QStringList{"{DB}", "WIDE", "--map", "ID=ID", "--map", "NAME=NAME", "--map",
                              "FLAG=FLAG"},
            0, {"Moved records          \t5"}, "", "{DB} WIDE",
            QStringList{"1,one,,true", "2,two,,false", "3,three,,true", "4,four,,false",
                        "5,five,,true", "9,nine,9,true"});
        add("--map names an unknown destination field",
            src + QStringList{"{DB}", "DST", "--map", "ID=ID", "--map", "NOPE=NAME"}, 1, none,
            "dorvane-cli copy: Field 'NOPE' not found in table DST", "{DB} DST", kDst);
        add("--map names an unknown source field",
            src + QStringList{"{DB}", "DST", "--map", "ID=ID", "--map", "NAME=NOPE"}, 1, none,
            "dorvane-cli copy: Source field 'NOPE' not found", "{DB} DST", kDst);
        add("--map names a destination field twice",
            src + QStringList{"{DB}", "DST2", "--map", "ID=ID", "--map", "NAME=NAME", "--map",
                              "name=ID"},
            1, none, "dorvane-cli copy: Destination field 'name' is mapped more than once",
            "{DB} DST2", none);

        const QStringList narrow{"{DB}", "SHORT", "--map", "ID=ID", "--map", "NAME=NAME"};
        add("text too long set aside", src + narrow, 2,
            {"Problem records        \t1", "", "Truncation problems: Key values", "ID\t", "3\t"},
            "", "{DB} SHORT", QStringList{"1,one,,", "2,two,,", "4,four,,", "5,five,,"});
        add("text too long cut", src + narrow + QStringList{"--trim"}, 0,
            {"Changed records        \t0", "Moved records          \t5",
             "Key violation records  \t0", "Problem records        \t0",
             "Values were cut to fit in 1 of the records changed or moved"},
            "", "{DB} SHORT",
            QStringList{"1,one,,", "2,two,,", "3,thre,,", "4,four,,", "5,five,,"});

        add("copy onto a table that exists", src + QStringList{"{DB}", "DST", "--mode", "copy"}, 1,
            none, "dorvane-cli copy: table DST exists already; give --replace to replace it",
            "{DB} DST", kDst);
        add("copy replacing a table",
            src + QStringList{"{DB}", "DST", "--mode", "copy", "--replace"}, 0,
            {"Moved records          \t5"}, "", "{DB} DST", kSource);
        add("copy into a new table", src + QStringList{"{DB}", "NEWT", "--mode", "copy"}, 0,
            {"Moved records          \t5"}, "", "{DB} NEWT", kSource);
        add("copy of some fields",
            src + QStringList{"{DIR}", "NEW.DBF", "--mode", "copy", "--map", "KEY=ID", "--map",
                              "NAME=NAME"},
            0, {"Moved records          \t5"}, "", "{DIR} NEW.DBF",
            QStringList{"1,one", "2,two", "3,three", "4,four", "5,five"});
        add("copy to a name with a folder",
            src + QStringList{"{DIR}", "../evil.dbf", "--mode", "copy", "--replace"}, 1, none,
            "dorvane-cli copy: \"../evil.dbf\" is not a table name: give the name alone, "
            "without a folder.",
            "{DIR} SRC.DBF", kSource);

        add("unknown mode", src + QStringList{"{DB}", "DST", "--mode", "merge"}, 1, none,
            "dorvane-cli copy: unknown mode merge (append, update, appendupdate, delete or copy)",
            "{DB} DST", kDst);
        add("missing destination table", src + QStringList{"{DB}", "NOSUCH"}, 1, none,
            "dorvane-cli copy: Table 'NOSUCH' does not exist", "{DB} DST", kDst);
    }
    void copies()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, report);
        QFETCH(QString, err);
        QFETCH(QString, table);
        QFETCH(QStringList, after);
        const Run r = cli(args);
        if (err.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QVERIFY2(r.err.split(u'\n').contains(err), qPrintable(r.err));
        if (report.isEmpty()) {
            QCOMPARE(r.out, QString());
        } else {
            const QStringList lines = r.out.split(u'\n');
            const qsizetype at = lines.indexOf(report.first());
            QVERIFY2(at >= 0, qPrintable(r.out));
            QCOMPARE(lines.mid(at, report.size()), report);
        }
        QCOMPARE(r.code, code);
        QCOMPARE(rows(place(table.section(u' ', 0, 0)), table.section(u' ', 1)), after);
        // Nothing is ever written outside the folder named.
        QVERIFY(!QFile::exists(m_root->filePath(QStringLiteral("evil.dbf"))));
    }

    // The result tables stay in the folder given, and the report says
    // where they are; a folder that cannot be made stops the copy before it
    // starts.
    void keepResults()
    {
        const Run refused =
            cli({"copy", "{DIR}", "SRC.DBF", "{DB}", "DST", "--keep-results", "{DB}/kept"});
        QCOMPARE(refused.code, 1);
        QCOMPARE(refused.out, QString());
        QVERIFY2(refused.err.contains(
                     QStringLiteral("Cannot keep the result tables in %1/kept: the folder cannot "
                                    "be made")
                         .arg(m_db)),
                 qPrintable(refused.err));
        QCOMPARE(rows(u"{DB}"_qs, u"DST"_qs), kDst);

        const QString kept = m_root->filePath(QStringLiteral("kept"));
        const Run r = cli({"copy", "{DIR}", "SRC.DBF", "{DB}", "DST", "--keep-results", kept});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.out.split(u'\n').contains(
                     QStringLiteral("KeyViol table is kept as \"%1/KeyViol.db\"").arg(kept)),
                 qPrintable(r.out));
        QVERIFY2(!r.out.contains(QStringLiteral("before close of this dialog")), qPrintable(r.out));
        QVERIFY(QFile::exists(QDir(kept).filePath(QStringLiteral("KeyViol.db"))));
        const Run dump = cli({"dump", kept, "KeyViol.db"});
        QCOMPARE(dump.code, 0);
        QCOMPARE(dump.out.split(u'\n', Qt::SkipEmptyParts).mid(1),
                 (QStringList{"4,four,4.5,false", "5,five,5.5,true"}));
    }

    // A Russian DOS table whose header records no code page: read as
    // Windows-1250 with a warning on standard error, read right with
    // --code-page, its text written only when the code page is given; and
    // the bytes outside the field written stay as they were.
    void codePageOfTablesThatRecordNone()
    {
        const QString path = QDir(m_dir).filePath(QStringLiteral("RUS.DBF"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray header(32, '\0');
            header[0] = 0x03;
            header[4] = 1;
            header[8] = char(32 + 2 * 32 + 1);
            header[10] = 1 + 8 + 3;
            QByteArray name(32, '\0');
            name.replace(0, 4, "NAME");
            name[11] = 'C';
            name[16] = 8;
            QByteArray qty(32, '\0');
            qty.replace(0, 3, "QTY");
            qty[11] = 'N';
            qty[16] = 3;
            f.write(header + name + qty + "\r" + " \x91\x85\x90\x83\x85\x89    5" + "\x1a");
        }
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        const Run guessed = cli({"dump", "{DIR}", "RUS.DBF"});
        QCOMPARE(guessed.code, 0);
        QVERIFY2(guessed.err.contains(u"dorvane-cli dump: warning: RUS.DBF: code page not "
                                      "recorded; shown as Windows-1250."_qs),
                 qPrintable(guessed.err));
        const Run given = cli({"dump", "{DIR}", "RUS.DBF", "--code-page", "866"});
        QCOMPARE(given.code, 0);
        QCOMPARE(given.err, QString());
        QCOMPARE(given.out.split(u'\n', Qt::SkipEmptyParts).value(1), u"СЕРГЕЙ,5"_qs);
        const Run selected = cli({"sql", "{DIR}", "SELECT NAME FROM RUS WHERE NAME = 'СЕРГЕЙ'",
                                  "--code-page", "OEM 866"});
        QCOMPARE(selected.out.split(u'\n', Qt::SkipEmptyParts).value(1), u"СЕРГЕЙ"_qs);
        QCOMPARE(cli({"dump", "{DIR}", "RUS.DBF", "--code-page", "9999"}).code, 1);

        const Run refused = cli({"sql", "{DIR}", "UPDATE RUS SET NAME = NAME || 'x'"});
        QVERIFY(refused.code != 0);
        QVERIFY2(refused.err.contains(u"--code-page"_qs), qPrintable(refused.err));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();

        const Run written =
            cli({"sql", "{DIR}", "UPDATE RUS SET NAME = NAME || 'x'", "--code-page", "866"});
        QVERIFY2(written.code == 0, qPrintable(written.err));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray after = f.readAll();
        const int record = 32 + 2 * 32 + 1;
        QCOMPARE(after.mid(record + 1, 8), QByteArray("\x91\x85\x90\x83\x85\x89x "));
        after.replace(1, 3, before.mid(1, 3)); // the date of last update
        after.replace(record + 1, 8, before.mid(record + 1, 8));
        QCOMPARE(after, before);
    }

    // To a server by alias: a new table made by copy takes the source's key,
    // so that appending the same rows again sets every one aside.
    void postgres()
    {
        sqltest::TestDatabase server(sqltest::Backend::Postgres);
        DORVANE_REQUIRE(server.unavailable().isEmpty(), server.unavailable());
        QFile catalog(m_aliases);
        QVERIFY(catalog.open(QIODevice::WriteOnly));
        catalog.write(
            ("[PG]\nDRIVER=POSTGRESQL\n" + server.params().params.join(u'\n') + u'\n').toUtf8());
        catalog.close();

        Run r = cli({"copy", "{DIR}", "SRC.DBF", "PG", "copied", "--mode", "copy"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(rows(QStringLiteral("PG"), QStringLiteral("copied")), kSource);
        r = cli({"copy", "{DIR}", "SRC.DBF", "PG", "copied"});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.out.split(u'\n').contains(QStringLiteral("Key violation records  \t5")),
                 qPrintable(r.out));
        QCOMPARE(rows(QStringLiteral("PG"), QStringLiteral("copied")), kSource);
    }

    // Ctrl+C while the copy runs: the copy is cancelled and the
    // destination left as it was.  The progress line shows on a terminal.
    void interrupt_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("before");
        QTest::newRow("append") << QStringList{"{DB}", "DST2"} << "DST2" << QStringList();
        QTest::newRow("append / update")
            << QStringList{"{DB}", "DST", "--mode", "appendupdate"} << "DST" << kDst;
        QTest::newRow("copy replacing a table")
            << QStringList{"{DB}", "DST", "--mode", "copy", "--replace"} << "DST" << kDst;
    }
    void interrupt()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, table);
        QFETCH(QStringList, before);
        QByteArrayList argv{m_program.toLocal8Bit(), "copy", m_dir.toLocal8Bit(), "BIG.DBF"};
        for (const QString &arg : args)
            argv << place(arg).toLocal8Bit();
        const TerminalRun r = interruptedOnTerminal(argv);
        DORVANE_REQUIRE(r.unavailable.isEmpty(), r.unavailable);
        QVERIFY2(r.status == 1, qPrintable(QString::number(r.status) + u' ' + r.terminal));
        QVERIFY2(r.terminal.contains(QLatin1String("  0%")), qPrintable(r.terminal));
        QVERIFY2(r.terminal.contains(
                     QLatin1String("dorvane-cli copy: The copy was cancelled; nothing was "
                                   "changed.")),
                 qPrintable(r.terminal));
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(rows(m_db, table), before);
        const Run tables = cli({"tables", "{DB}"});
        QCOMPARE(tables.out, QStringLiteral("DST\nDST2\nSHORT\nWIDE\n"));
    }

    // Killed at any moment while it replaces a table of a folder, copy
    // leaves the old table or the new one whole, and once the folder is
    // opened again no other table and no file of the copy's.
    void replaceInFolderKilled_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("dBASE") << "DST.DBF";
        QTest::newRow("Paradox") << "DST.DB";
    }
    void replaceInFolderKilled()
    {
        QFETCH(QString, table);
        {
            Session session;
            registerBuiltinDrivers(session.drivers());
            Database folder(&session);
            folder.setDriverName(QStringLiteral("STANDARD"));
            folder.setParams({QStringLiteral("PATH=") + m_dir});
            folder.connect();
            makeTable(folder, table, table.endsWith(u"F"_qs), 20,
                      {row(4, "FOUR", 0, false), row(5, "FIVE", 0, false)});
        }
        const QStringList old = rows(u"{DIR}"_qs, table);
        QCOMPARE(old.size(), 2);
        const QStringList files = QDir(m_dir).entryList(QDir::Files | QDir::Hidden);
        const QStringList tables = cli({"tables", "{DIR}"}).out.split(u'\n', Qt::SkipEmptyParts);
        int kept = 0;
        int replaced = 0;
        for (int round = 0; round < 10; ++round) {
            QProcess copy;
            copy.start(m_program, {QStringLiteral("copy"), m_dir, QStringLiteral("BIG.DBF"), m_dir,
                                   table, QStringLiteral("--mode"), QStringLiteral("copy"),
                                   QStringLiteral("--replace")});
            QVERIFY(copy.waitForStarted());
            QTest::qSleep(QRandomGenerator::global()->bounded(20, 400));
            ::kill(pid_t(copy.processId()), SIGKILL);
            copy.waitForFinished();
            const QStringList now = rows(u"{DIR}"_qs, table);
            QVERIFY2(now == old || now.size() == 2000, qPrintable(now.mid(0, 3).join(u' ')));
            (now == old ? kept : replaced)++;
            QCOMPARE(cli({"tables", "{DIR}"}).out.split(u'\n', Qt::SkipEmptyParts), tables);
            QCOMPARE(QDir(m_dir).entryList(QDir::Files | QDir::Hidden), files);
            if (now != old) {
                // Back to the old rows for the next round.
                QFile::remove(m_dir + u'/' + table);
                for (const QString &file : QDir(m_dir).entryList({u"DST.*"_qs}, QDir::Files))
                    QFile::remove(m_dir + u'/' + file);
                Session session;
                registerBuiltinDrivers(session.drivers());
                Database folder(&session);
                folder.setDriverName(QStringLiteral("STANDARD"));
                folder.setParams({QStringLiteral("PATH=") + m_dir});
                folder.connect();
                makeTable(folder, table, table.endsWith(u"F"_qs), 20,
                          {row(4, "FOUR", 0, false), row(5, "FIVE", 0, false)});
            }
        }
        qInfo("old table kept %d times, replaced %d times", kept, replaced);
    }

private:
    struct TerminalRun
    {
        int status = -1;
        QString unavailable; // why no terminal could be made
        QString terminal;    // what the program wrote to its terminal
        QByteArray out;
    };

    // Runs the program with standard error on a terminal of its own, as a
    // background job there with TOSTOP set, so that it stops at its first
    // write to the terminal: the progress line, drawn once the copy runs.
    // Stopped there, it gets SIGINT (what Ctrl+C sends), is brought to the
    // foreground and continued.  No waiting on a clock: the stop is the
    // cue.
    TerminalRun interruptedOnTerminal(const QByteArrayList &args)
    {
        TerminalRun result;
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            result.unavailable = QStringLiteral("no pseudo-terminal can be opened here");
            return result;
        }
        const QByteArray slaveName = ptsname(master);
        // Held open here so that the terminal's output stays readable after
        // the program ends.
        const int keep = ::open(slaveName.constData(), O_RDWR | O_NOCTTY);
        QTemporaryFile out;
        if (keep < 0 || !out.open()) {
            ::close(master);
            return result;
        }
        std::vector<char *> argv;
        for (const QByteArray &a : args)
            argv.push_back(const_cast<char *>(a.constData()));
        argv.push_back(nullptr);
        const int outFd = out.handle();

        // Only calls that are safe after fork from here on, in the child.
        const pid_t leader = fork();
        if (leader == 0) {
            // A session whose controlling terminal is the new one.
            setsid();
            const int tty = ::open(slaveName.constData(), O_RDWR);
            termios mode;
            tcgetattr(tty, &mode);
            mode.c_lflag |= TOSTOP;
            tcsetattr(tty, TCSANOW, &mode);
            const pid_t job = fork();
            if (job == 0) {
                setpgid(0, 0);
                dup2(tty, STDERR_FILENO);
                dup2(outFd, STDOUT_FILENO);
                execv(argv[0], argv.data());
                _exit(127);
            }
            setpgid(job, job);
            int status = 0;
            if (waitpid(job, &status, WUNTRACED) != job || !WIFSTOPPED(status))
                _exit(100);
            kill(job, SIGINT);
            tcsetpgrp(tty, job);
            kill(job, SIGCONT);
            if (waitpid(job, &status, 0) != job || !WIFEXITED(status))
                _exit(101);
            _exit(WEXITSTATUS(status));
        }
        int status = 0;
        if (leader > 0 && waitpid(leader, &status, 0) == leader && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        QByteArray terminal;
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            terminal.append(buffer, n);
        ::close(keep);
        ::close(master);
        result.terminal = QString::fromLocal8Bit(terminal);
        out.seek(0);
        result.out = out.readAll();
        return result;
    }

    QString m_program;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_dir;
    QString m_db;
    QString m_aliases;
};

QTEST_GUILESS_MAIN(TestCliCopy)
#include "tst_clicopy.moc"
