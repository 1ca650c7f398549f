#include "engine/currency.h"
#include "engine/text/delimitedtext.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/requirement.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

using namespace dorvane;
using namespace dorvane::sqltest;

// dorvane-cli's browsing commands, run as the program they are, on a SQLite
// file, a Firebird file and aliases; and the CSV and TSV they write.
class TestCli : public QObject
{
    Q_OBJECT
public:
    TestCli() : m_sqlite(Backend::Sqlite), m_firebird(Backend::Firebird) {}

private slots:
    void initTestCase()
    {
        SQLTEST_REQUIRE(m_sqlite);
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
        QSqlDatabase db = m_sqlite.qtConnection(QStringLiteral("cli-fill"));
        QSqlQuery q(db);
        for (const char *sql : {
                 "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, "
                 "note TEXT, price MONEY, made DATE, ok BOOLEAN)",
                 "CREATE UNIQUE INDEX items_name ON items (name DESC)",
                 "INSERT INTO items VALUES (1, 'plain', NULL, 1.5, '2024-02-29', 1)",
                 "INSERT INTO items VALUES (2, 'comma, here', '', 0.0001, NULL, 0)",
                 "INSERT INTO items VALUES (3, 'say \"hi\"', 'two\nlines', -2, '1999-12-31', NULL)",
                 "INSERT INTO items VALUES (4, 'tab\there', 'back\\slash ž', NULL, NULL, NULL)",
             })
            QVERIFY2(q.exec(QString::fromUtf8(sql)), sql);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("cli-fill"));

        // An alias catalog of this test's own.
        m_aliases = m_sqlite.tempPath(QStringLiteral("aliases.conf"));
        QFile catalog(m_aliases);
        QVERIFY(catalog.open(QIODevice::WriteOnly));
        catalog.write(QStringLiteral("[ITEMS_DB]\nDRIVER=SQLITE\nDATABASE NAME=%1\n")
                          .arg(m_sqlite.filePath())
                          .toUtf8());
    }

    void delimitedValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("tsv");
        QTest::newRow("null") << QVariant() << ""
                              << "";
        QTest::newRow("empty text") << QVariant(QString(u""_qs)) << "\"\""
                                    << "";
        QTest::newRow("plain") << QVariant(u"abc"_qs) << "abc"
                               << "abc";
        QTest::newRow("comma") << QVariant(u"a,b"_qs) << "\"a,b\""
                               << "a,b";
        QTest::newRow("quote") << QVariant(u"say \"x\""_qs) << "\"say \"\"x\"\"\""
                               << "say \"x\"";
        QTest::newRow("line break") << QVariant(u"a\nb\r"_qs) << "\"a\nb\r\""
                                    << "a\\nb\\r";
        QTest::newRow("tab and backslash") << QVariant(u"a\tb\\c"_qs) << "a\tb\\c"
                                           << "a\\tb\\\\c";
        QTest::newRow("accents") << QVariant(u"Žluťoučký"_qs) << "Žluťoučký"
                                 << "Žluťoučký";
        QTest::newRow("integer") << QVariant(-42) << "-42"
                                 << "-42";
        QTest::newRow("float") << QVariant(0.1) << "0.1"
                               << "0.1";
        QTest::newRow("small float") << QVariant(-0.0002) << "-0.0002"
                                     << "-0.0002";
        QTest::newRow("large float") << QVariant(123456789012.5) << "123456789012.5"
                                     << "123456789012.5";
        QTest::newRow("huge float") << QVariant(1e300) << "1e+300"
                                    << "1e+300";
        QTest::newRow("currency") << QVariant::fromValue(Currency::fromRaw(-123450)) << "-12.345"
                                  << "-12.345";
        QTest::newRow("boolean") << QVariant(true) << "true"
                                 << "true";
        QTest::newRow("date") << QVariant(QDate(2024, 2, 9)) << "2024-02-09"
                              << "2024-02-09";
        QTest::newRow("time") << QVariant(QTime(7, 5, 3, 20)) << "07:05:03.020"
                              << "07:05:03.020";
        QTest::newRow("date-time")
            << QVariant(QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5))) << "2001-01-02 03:04:05"
            << "2001-01-02 03:04:05";
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\xff", 2)) << "00ff"
                               << "00ff";
    }
    void delimitedValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, csv);
        QFETCH(QString, tsv);
        for (const auto format : {DelimitedWriter::Format::Csv, DelimitedWriter::Format::Tsv}) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            {
                DelimitedWriter writer(buffer, format);
                Record r(2);
                r[0] = value;
                r[1] = 1;
                writer.writeRecord(r, 2);
            }
            const QString expected =
                format == DelimitedWriter::Format::Csv ? csv + u",1\n"_qs : tsv + u"\t1\n"_qs;
            QCOMPARE(QString::fromUtf8(buffer.data()), expected);
        }
    }

    void dump()
    {
        const Run run = cli({QStringLiteral("dump"), m_sqlite.filePath(), QStringLiteral("items")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("id,name,note,price,made,ok\n"
                                         "1,plain,,1.5,2024-02-29,true\n"
                                         "2,\"comma, here\",\"\",0.0001,,false\n"
                                         "3,\"say \"\"hi\"\"\",\"two\nlines\",-2,1999-12-31,\n"
                                         "4,tab\there,back\\slash ž,,,\n"));
    }

    void dumpOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("out");
        QTest::newRow("index") << QStringList{"--index", "items_name"} << "id\n4\n3\n1\n2\n";
        QTest::newRow("filter") << QStringList{"--filter", "ID > 2"} << "id\n3\n4\n";
        QTest::newRow("both") << QStringList{"--index=items_name", "--filter", "id < 3"}
                              << "id\n1\n2\n";
    }
    void dumpOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, out);
        const Run run = cli(QStringList{QStringLiteral("dump"), QStringLiteral("ITEMS_DB"),
                                        QStringLiteral("items"), QStringLiteral("--format=tsv")} +
                            options);
        QCOMPARE(run.exitCode, 0);
        QStringList ids;
        for (const QString &line : run.out.split(u'\n'))
            ids.append(line.section(u'\t', 0, 0));
        QCOMPARE(ids.join(u'\n'), out);
    }

    void tsvDump()
    {
        const Run run = cli({QStringLiteral("dump"), m_sqlite.filePath(), QStringLiteral("items"),
                             QStringLiteral("--format"), QStringLiteral("tsv"),
                             QStringLiteral("--filter"), QStringLiteral("id >= 3")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("id\tname\tnote\tprice\tmade\tok\n"
                                         "3\tsay \"hi\"\ttwo\\nlines\t-2\t1999-12-31\t\n"
                                         "4\ttab\\there\tback\\\\slash ž\t\t\t\n"));
    }

    void fields()
    {
        const Run run =
            cli({QStringLiteral("fields"), QStringLiteral("ITEMS_DB"), QStringLiteral("items")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("Field\tType\tSize\tRequired\n"
                                         "id\tInteger\t0\t\n"
                                         "name\tString\t20\trequired\n"
                                         "note\tMemo\t0\t\n"
                                         "price\tCurrency\t0\t\n"
                                         "made\tDate\t0\t\n"
                                         "ok\tBoolean\t0\t\n"
                                         "\nIndex\tFields\tOptions\n"
                                         "\tid\tprimary unique\n"
                                         "items_name\tname\tunique descending\n"));
    }

    void tablesAndAliases()
    {
        Run run = cli({QStringLiteral("tables"), QStringLiteral("ITEMS_DB")});
        QCOMPARE(run.out, QStringLiteral("items\n"));
        run = cli({QStringLiteral("tables"), m_sqlite.filePath(), QStringLiteral("--system")});
        QVERIFY(run.out.split(u'\n').contains(QStringLiteral("sqlite_master")));
        run = cli({QStringLiteral("aliases")});
        QCOMPARE(run.out, QStringLiteral("ITEMS_DB\tSQLITE\n"));
    }

    void sqlStatements()
    {
        Run run = cli({QStringLiteral("sql"), QStringLiteral("ITEMS_DB"),
                       QStringLiteral(
                           "SELECT name, price * 2 AS twice FROM items WHERE id < 3 ORDER BY id")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("name,twice\nplain,3\n\"comma, here\",0.0002\n"));
        run = cli({QStringLiteral("sql"), QStringLiteral("ITEMS_DB"),
                   QStringLiteral("UPDATE items SET ok = 1 WHERE ok = 0 OR ok IS NULL")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("Rows changed: 3\n"));
    }

    void firebirdFile()
    {
        DORVANE_REQUIRE(m_firebird.unavailable().isEmpty(), m_firebird.unavailable());
        // By its extension, through the embedded engine.
        Run run =
            cli({QStringLiteral("sql"), m_firebird.filePath(),
                 QStringLiteral("CREATE TABLE T (A INTEGER NOT NULL PRIMARY KEY, B VARCHAR(5))")});
        QCOMPARE(run.exitCode, 0);
        cli({QStringLiteral("sql"), m_firebird.filePath(),
             QStringLiteral("INSERT INTO T VALUES (1, 'x')")});
        run = cli({QStringLiteral("dump"), m_firebird.filePath(), QStringLiteral("t")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("A,B\n1,x\n"));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("server message")
            << QStringList{"sql", "ITEMS_DB", "SELECT nosuchcolumn FROM items"}
            << "dorvane-cli sql: no such column: nosuchcolumn";
        QTest::newRow("no table") << QStringList{"dump", "ITEMS_DB", "missing"}
                                  << "dorvane-cli dump: Table 'missing' does not exist";
        QTest::newRow("not a database") << QStringList{"tables", "/no/such/place"}
                                        << "dorvane-cli tables: /no/such/place is neither an alias "
                                           "nor a database directory or file";
        QTest::newRow("unknown option") << QStringList{"tables", "ITEMS_DB", "--sytem"}
                                        << "dorvane-cli tables: unknown option --sytem; usage: "
                                           "dorvane-cli tables ALIAS [--system]";
        QTest::newRow("missing argument")
            << QStringList{"fields", "ITEMS_DB"}
            << "dorvane-cli fields: usage: dorvane-cli fields ALIAS TABLE [--code-page CP]";
        QTest::newRow("bad format") << QStringList{"dump", "ITEMS_DB", "items", "--format", "xml"}
                                    << "dorvane-cli dump: unknown format xml (csv or tsv)";
    }
    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run run = cli(args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.split(u'\n').contains(message), qPrintable(run.err));
    }

private:
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run cli(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DORVANE_ALIASES"), m_aliases);
        p.setProcessEnvironment(env);
        p.start(m_program, args);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    TestDatabase m_sqlite;
    TestDatabase m_firebird;
    QString m_program;
    QString m_aliases;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestCli test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cli.moc"
