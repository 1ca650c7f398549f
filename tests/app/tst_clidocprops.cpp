// `dorvane-cli docprops` run as the program itself on a workspace saved
// here on a SQLite shop: the values of every property dialog listed, values
// set as the dialogs take them and the workspace written (to another file,
// or in place) and read back, and a refused value leaving the file as it
// was.
#include "querydoc/docfixture.h"
#include "querydoc/shopfixture.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/cliprocess.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The prefixes of dump lines, each once, in order.
QStringList prefixes(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        const QString prefix = line.section(u'=', 0, 0).section(u'.', 0, -2);
        if (out.isEmpty() || out.last() != prefix)
            out << prefix;
    }
    return out;
}

} // namespace

class TestCliDocProps : public QObject
{
    Q_OBJECT

    QString m_program;
    QTemporaryDir m_dir;
    TestDatabase m_sqlite{Backend::Sqlite};
    QByteArray m_workspace;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    test::CliRun cli(const QStringList &args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DORVANE_ALIASES"), path(QStringLiteral("aliases.conf")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        return test::runProgram(m_program, QStringList{QStringLiteral("docprops")} + args, 120000,
                                env);
    }

    // A copy of the workspace under a name of its own.
    QString workspace(const QString &name) const
    {
        const QString file = path(name);
        QFile::remove(file);
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(m_workspace);
        return file;
    }

    QStringList dump(const QString &file) const
    {
        const test::CliRun r = cli({file});
        if (r.code != 0)
            return {QStringLiteral("docprops failed: ") + r.err};
        return r.out.split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_sqlite.unavailable().isEmpty(), qPrintable(m_sqlite.unavailable()));
        QFile catalog(path(QStringLiteral("aliases.conf")));
        QVERIFY(catalog.open(QIODevice::WriteOnly));

        // Customers' names and their order amounts in two print groups, a
        // local column doubling the amount; the workspace names its
        // database by driver and parameters.
        test::DocFixture f(m_sqlite.driverName(), m_sqlite.params().params);
        test::makeShop(f.database, test::ShopNames::server(), false);
        f.doc->AddTable(QStringLiteral("CUSTOMER"));
        f.doc->AddTable(QStringLiteral("ORDERS"));
        for (TTolmarColumn *c : {f.column(QStringLiteral("CUSTOMER"), QStringLiteral("NAME")),
                                 f.column(QStringLiteral("ORDERS"), QStringLiteral("AMOUNT"))})
            c->Visible = true;
        f.doc->FindColumn(QStringLiteral("AMOUNT"))->DataType = fieldTypeCode(FieldType::Float);
        TTolmarColumn *total = f.program(QStringLiteral("TOTAL"), {QStringLiteral("AMOUNT")},
                                         QStringLiteral("RESULT = AMOUNT * 2;"));
        total->DataType = fieldTypeCode(FieldType::Float);
        total->Visible = true;
        f.doc->AddPrintGroup();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        f.docs.SaveToStream(buffer, QString());
        m_workspace = buffer.data();
    }

    // One line per value of each dialog: the document, each print group,
    // each union level, each column's field properties.
    void dumpsEveryDialog()
    {
        const QStringList lines = dump(workspace(QStringLiteral("dump.tws")));
        QCOMPARE(prefixes(lines), (QStringList{"global", "group.0", "group.1", "union.0",
                                               "column.NAME", "column.AMOUNT", "column.TOTAL"}));
        for (const char *line :
             {"global.Caption=Untitled1", "global.RowCnt=1", "global.LMargin=12.70",
              "group.0.UseDefaultEx=1", "group.1.GradColorTo=#ff0000", "union.0.Distinct=0",
              "column.AMOUNT.Sum=0", "column.TOTAL.ProgExpr=RESULT = AMOUNT * 2;",
              "column.TOTAL.IsSQLexpr=0"})
            QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
        // The detail level has no expression; a text column no totals.
        QVERIFY(!lines.contains(QStringLiteral("group.1.Expression=")));
        QVERIFY(std::none_of(lines.begin(), lines.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("column.NAME.Sum="));
        }));
    }

    // Values set as the dialogs take them: the workspace written to --out
    // lists exactly those values changed (a table lookup's fields offered
    // once its table is chosen, a program over two lines), and the same
    // settings written in place leave no other file in the folder.
    void setWritesTheWorkspace()
    {
        const QString source = workspace(QStringLiteral("source.tws"));
        const QString out = path(QStringLiteral("out.tws"));
        const QList<std::pair<QString, QString>> sets = {
            {"global.RowCnt", "3"},
            {"group.0.UseDefaultEx", "0"},
            {"group.0.Expression", "NAME"},
            {"union.0.Distinct", "1"},
            {"column.AMOUNT.DoLookup", "1"},
            {"column.AMOUNT.LookupTable", "CUSTOMER"},
            {"column.AMOUNT.LookKey", "CUST_NO"},
            {"column.AMOUNT.LookRep", "NAME"},
            {"column.TOTAL.ProgExpr", "RESULT = AMOUNT * 3;\\nRESULT = AMOUNT + 1;"},
        };
        QStringList args{source, QStringLiteral("--out"), out};
        for (const auto &[key, value] : sets)
            args << QStringLiteral("--set") << key + u'=' + value;
        const test::CliRun r = cli(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(readFile(source), m_workspace);

        QStringList expected = dump(source);
        for (const auto &[key, value] : sets) {
            const auto line = std::find_if(expected.begin(), expected.end(), [&](const QString &l) {
                return l.startsWith(key + u'=');
            });
            QVERIFY2(line != expected.end(), qPrintable(key));
            *line = key + u'=' + value;
        }
        QCOMPARE(dump(out), expected);

        args[0] = workspace(QStringLiteral("inplace.tws"));
        args.remove(1, 2);
        const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
        const test::CliRun inPlace = cli(args);
        QVERIFY2(inPlace.code == 0, qPrintable(inPlace.err));
        QCOMPARE(readFile(args[0]), readFile(out));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    }

    // Values set to what they are: the workspace written is the one read,
    // byte for byte.
    void unchangedValuesKeepTheBytes()
    {
        const QString file = workspace(QStringLiteral("same.tws"));
        const test::CliRun r =
            cli({file, QStringLiteral("--set"), QStringLiteral("global.RowCnt=1"),
                 QStringLiteral("--set"), QStringLiteral("group.0.GroupW=100"),
                 QStringLiteral("--set"), QStringLiteral("column.AMOUNT.Sum=0"),
                 QStringLiteral("--set"), QStringLiteral("column.TOTAL.IsProgram=1")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(readFile(file), m_workspace);
    }

    // A value a dialog refuses, or a key no dialog has: the message, exit
    // status 1, and nothing written, even for the values given before it.
    void refusalWritesNothing_data()
    {
        QTest::addColumn<QStringList>("sets");
        QTest::addColumn<QString>("error");
        QTest::newRow("row height 31")
            << QStringList{"global.RowCnt=31"} << "Row height must be between 1 and 30";
        QTest::newRow("after a good value")
            << QStringList{"global.RowCnt=2", "column.AMOUNT.DoDecode=1"}
            << "You must enter decoding values";
        QTest::newRow("program that does not compile")
            << QStringList{"column.TOTAL.ProgExpr=RESULT = NOSUCH;"} << "Unknown identifier";
        QTest::newRow("unknown column")
            << QStringList{"column.NOSUCH.Sum=1"} << "unknown key column.NOSUCH.Sum";
        QTest::newRow("item without a value")
            << QStringList{"column.TOTAL.ProgFields=x"} << "unknown key column.TOTAL.ProgFields";
        QTest::newRow("no totals for text")
            << QStringList{"column.NAME.Sum=1"} << "unknown key column.NAME.Sum";
        QTest::newRow("no expression for the detail level")
            << QStringList{"group.1.Expression=NAME"} << "unknown key group.1.Expression";
        QTest::newRow("not KEY=VALUE") << QStringList{"global"} << "--set takes KEY=VALUE";
    }
    void refusalWritesNothing()
    {
        QFETCH(QStringList, sets);
        QFETCH(QString, error);
        const QString file = workspace(QStringLiteral("refused.tws"));
        const QString out = path(QStringLiteral("refused-out.tws"));
        QStringList args{file};
        for (const QString &set : sets)
            args << QStringLiteral("--set") << set;
        for (const QStringList &extra :
             {QStringList{QStringLiteral("--out"), out}, QStringList{}}) {
            const test::CliRun r = cli(args + extra);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.startsWith(QStringLiteral("dorvane-cli docprops: ") + error),
                     qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
            QCOMPARE(readFile(file), m_workspace);
            QVERIFY(!QFile::exists(out));
        }
    }

    // A link planted where the workspace is written, in place or by --out,
    // is refused: the file it points to keeps its bytes.
    void plantedLinkIsNotWrittenThrough()
    {
        const QString victim = path(QStringLiteral("victim.txt"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep");
        v.close();
        const QString link = path(QStringLiteral("planted.tws"));
        QVERIFY(QFile::link(victim, link));
        const QString source = workspace(QStringLiteral("linked-source.tws"));
        const test::CliRun out =
            cli({source, QStringLiteral("--set"), QStringLiteral("global.RowCnt=2"),
                 QStringLiteral("--out"), link});
        QCOMPARE(out.code, 1);
        QVERIFY2(out.err.contains(QStringLiteral("symbolic link")), qPrintable(out.err));
        QCOMPARE(readFile(victim), QByteArray("keep"));
        QCOMPARE(readFile(source), m_workspace);
        QVERIFY(QFileInfo(link).isSymLink());
    }
};

QTEST_MAIN(TestCliDocProps)
#include "tst_clidocprops.moc"
