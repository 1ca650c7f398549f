// Stored workspaces through dorvane-cli, run as the program itself: sqlgen
// prints a document's statement line by line exactly as generated, run
// writes its rows on SQLite, PostgreSQL, Firebird and a folder of tables,
// a file cut short is refused, and so is a connection that names more than
// a database.  The workspace files are written here field by field from the
// stream's layout, not by the program.
#include "common/errors.h"
#include "common/streams.h"
#include "querydoc/workspacestream.h"
#include "report/cellstyle.h"
#include "report/reportelements.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/cliprocess.h"
#include "support/markerlibrary.h"
#include "support/requirement.h"

#include "docfixture.h"
#include "shopfixture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::ShopNames;

namespace {

void cellStyles(QIODevice &b, int count)
{
    for (int i = 0; i < count; ++i)
        TCellStyle().WriteToStream(b);
}

// A column on a table field: visible, at LevelPos pos, with a sort and
// criteria rows.
void column(QIODevice &b, const QString &table, const QString &field, int pos, qint16 sort,
            const QStringList &criteria)
{
    cellStyles(b, 3);                // title, data, total styles
    for (quint8 v : {0, 1, 0, 0, 0}) // FieldType .. AsCheckBox
        WriteByte(v, b);
    WriteShortStr(QString(), b); // FalseValue
    WriteShortStr(QString(), b); // TrueValue
    WriteByte(0, b);             // FieldInGraph
    WriteByte(0, b);             // ShowLabels
    WriteInt32(0, b);            // SeriesColor
    WriteInt16(1, b);            // GraphType: area, nothing more
    WriteByte(0, b);             // Equidistant
    WriteInt16(0, b);            // LabelStyle
    WriteByte(0, b);             // XValueAsCnt
    for (int i = 0; i < 8; ++i)  // Sum .. Zero, DoDecode
        WriteByte(0, b);
    WriteShortStr(QString(), b);  // DecodeValues
    WriteShortStr(QString(), b);  // DefaultVal
    for (quint8 v : {1, 1, 0, 1}) // HeadLine, Field2, AllDBFields, Limit
        WriteByte(v, b);
    WriteInt32(400, b);
    WriteInt32(300, b);
    WriteByte(0, b); // DoLookup
    for (int i = 0; i < 3; ++i)
        WriteShortStr(QString(), b);
    WriteShortStr(table, b);
    WriteShortStr(field, b);
    WriteShortStr(field, b); // Caption
    WriteByte(1, b);         // Visible
    WriteInt16(0, b);        // Grouping
    WriteInt16(sort, b);
    WriteInt32(0, b);   // Size
    WriteInt16(0, b);   // DataType
    WriteByte(2, b);    // Reset
    WriteInt32(0, b);   // PrintGroup
    WriteInt32(pos, b); // GroupPos
    WriteInt32(0, b);   // UnionLevel
    WriteInt32(pos, b); // LevelPos
    WriteShortStr(field, b);
    WriteLongStr(QString(), b); // Comment
    WriteInt16(0, b);           // Kind
    WriteStrings(criteria, b);  // CriteriaText
    WriteStrings(criteria, b);  // CriteriaSQL
    WriteInt32(-1, b);          // DisplayWidth
    WriteInt16(0, b);           // GridWidth
}

void printGroup(QIODevice &b)
{
    for (quint8 v : {0, 1, 0}) // Reset, Totals, Counter
        WriteByte(v, b);
    for (double v : {0.0, 0.0, 100.0}) // ColGap, Indent, GroupW
        WriteDouble(v, b);
    WriteInt16(0, b);
    for (int i = 0; i < 4; ++i) // ForceNewColumn .. GraphReset
        WriteByte(0, b);
    WriteDouble(100, b);
    WriteDouble(25, b);
    for (quint8 v : {0, 1, 1, 0}) // Graph3d .. ShowGrad
        WriteByte(v, b);
    WriteInt32(0xFFFFFF, b);
    WriteInt32(0x0000FF, b);
    WriteShortStr(QString(), b); // Expression
    WriteByte(1, b);             // UseDefaultEx
    for (int i = 0; i < 3; ++i)
        TWGradientBand().WriteToStream(b);
    cellStyles(b, 2);
    WriteByte(1, b); // AsNextField
}

// The worked example: customers and their orders over 100, by name.  The
// criterion is SQL as the condition window wrote it for the database.  The
// workspace names its database by alias, or else by driver and parameters.
QByteArray workspace(const ShopNames &names, const QString &driver, const QStringList &params,
                     const QString &criterion = QStringLiteral("ORDERS.AMOUNT > 100"),
                     const QString &alias = QString())
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    WriteInt32(1, b); // version
    WriteInt16(0, b); // printer orientation
    WriteShortStr(alias, b);
    if (alias.isEmpty()) { // driver and parameters follow
        WriteShortStr(driver, b);
        WriteStrings(params, b);
    }
    WriteStrings({}, b); // TableNames
    WriteByte(0, b);     // UseForeignMoney
    WriteShortStr(QStringLiteral("\""), b);
    WriteShortStr(QStringLiteral("\""), b);
    WriteInt32(1, b); // documents

    WriteShortStr(QString(), b);     // MoneyDate
    WriteByte(1, b);                 // CResize
    WriteInt16(1, b);                // RowCnt
    for (quint8 v : {1, 0, 1, 1, 1}) // PageNum .. InCompReport
        WriteByte(v, b);
    WriteShortStr(QStringLiteral("Orders over 100"), b);
    WriteShortStr(QString(), b); // XAxisField
    for (double v : {12.7, 12.7, 12.7, 15.0})
        WriteDouble(v, b);
    WriteInt16(1, b);  // ColCount
    WriteDouble(0, b); // ColGap
    WriteByte(0, b);   // TotalGraph
    WriteInt16(0, b);  // Orientation

    WriteInt32(2, b); // tables
    WriteShortStr(names.customer, b);
    WriteInt32(0, b);
    for (qint32 v : {10, 10, 132, 90})
        WriteInt32(v, b);
    WriteShortStr(names.orders, b);
    WriteInt32(1, b);
    WriteShortStr(names.customer, b);
    WriteShortStr(QStringLiteral("CUST_NO"), b);
    WriteShortStr(QStringLiteral("CUST_NO"), b);
    for (qint32 v : {200, 10, 132, 90})
        WriteInt32(v, b);

    WriteInt32(2, b); // columns
    column(b, names.customer, QStringLiteral("NAME"), 0, 1, {});
    column(b, names.orders, QStringLiteral("AMOUNT"), 1, 0, {criterion});
    WriteInt32(1, b); // print groups
    printGroup(b);
    WriteInt32(0, b); // design changes
    WriteInt32(1, b); // union flags
    WriteByte(0, b);
    WriteStrings({}, b); // ParamValues
    WriteInt32(0, b);    // FilterMode
    WriteInt32(0, b);    // FilterTab
    WriteInt32(-1, b);   // UnionTab
    return b.data();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestCliWorkspace : public QObject
{
    Q_OBJECT

    // The program with the test's alias catalog, document store and ODBC
    // data sources.
    test::CliRun cli(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DORVANE_ALIASES"),
                   m_dir.filePath(QStringLiteral("aliases.conf")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("ODBCINI"), m_dir.filePath(QStringLiteral("odbc.ini")));
        return test::runProgram(m_program, args, 120000, env);
    }

    // The rows `run` writes, header first, with numbers as the shop
    // compares them (150 and 150.0 are one value).
    static QStringList rows(const QString &csv)
    {
        QStringList lines = csv.split(u'\n', Qt::SkipEmptyParts);
        for (QString &line : lines) {
            QStringList cells = line.split(u',');
            for (QString &cell : cells) {
                bool ok = false;
                const double v = cell.toDouble(&ok);
                if (ok)
                    cell = QString::number(v, 'g', 12);
            }
            line = cells.join(u',');
        }
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dorvane-cli");
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
        QFile catalog(m_dir.filePath(QStringLiteral("aliases.conf")));
        QVERIFY(catalog.open(QIODevice::WriteOnly));
        for (auto [alias, db] : {std::pair{"SHOP_SQLITE", &m_sqlite},
                                 {"SHOP_PG", &m_postgres},
                                 {"SHOP_FB", &m_firebird}}) {
            if (!db->unavailable().isEmpty())
                continue;
            test::DocFixture f(db->driverName(), db->params().params);
            test::makeShop(f.database, ShopNames::server(), false);
            catalog.write(QStringLiteral("[%1]\nDRIVER=%2\n%3\n")
                              .arg(QString::fromLatin1(alias), db->driverName(),
                                   db->params().params.join(u'\n'))
                              .toUtf8());
        }
        test::DocFixture folder(QStringLiteral("STANDARD"),
                                {QStringLiteral("PATH=") + m_folder.path()});
        test::makeShop(folder.database, ShopNames::folder(), true);

        // The shop through ODBC: a data source the user configured, and an
        // alias whose connection string the user wrote.  A file data source
        // names the marker library as its driver.
        m_marker = test::setMarker(QDir(m_dir.path()));
        if (m_sqlite.unavailable().isEmpty()) {
            catalog.write(QStringLiteral("[SHOP_ODBC]\nDRIVER=ODBC\nODBC DSN=DRIVER={SQLite3};"
                                         "DATABASE=%1\n")
                              .arg(m_sqlite.filePath())
                              .toUtf8());
        }
        catalog.close();
        writeFile(m_dir.filePath(QStringLiteral("odbc.ini")),
                  QStringLiteral("[DorvaneShop]\nDriver=SQLite3\nDatabase=%1\n")
                      .arg(m_sqlite.filePath())
                      .toUtf8());
        writeFile(m_dir.filePath(QStringLiteral("planted.dsn")),
                  "[ODBC]\nDRIVER=" + test::markerLibrary().toLocal8Bit() + '\n');
    }

    // Printed exactly: six lines, the empty GROUP BY and HAVING lines kept,
    // the tabs and blanks of the WHERE line as generated.
    void sqlgenPrintsTheStatement()
    {
        QVERIFY2(m_sqlite.unavailable().isEmpty(), qPrintable(m_sqlite.unavailable()));
        const QString file = m_dir.filePath(QStringLiteral("example.tws"));
        writeFile(file,
                  workspace(ShopNames::server(), m_sqlite.driverName(), m_sqlite.params().params));
        const test::CliRun r = cli({QStringLiteral("sqlgen"), file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("SELECT CUSTOMER.NAME NAME, ORDERS.AMOUNT AMOUNT\n"
                                       "FROM CUSTOMER,ORDERS\n"
                                       "WHERE\t(CUSTOMER.CUST_NO=ORDERS.CUST_NO)\t    AND "
                                       "(ORDERS.AMOUNT > 100)\n"
                                       "\n"
                                       "\n"
                                       "ORDER BY CUSTOMER.NAME ASC\n"));
        const test::CliRun none = cli({QStringLiteral("sqlgen"), file, "--document", "2"});
        QCOMPARE(none.code, 1);
        QVERIFY2(none.err.contains(QStringLiteral("no document 2")), qPrintable(none.err));
    }

    void runWritesTheRows_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("folder");
        QTest::newRow("SQLite") << "SHOP_SQLITE" << false;
        QTest::newRow("PostgreSQL") << "SHOP_PG" << false;
        QTest::newRow("Firebird") << "SHOP_FB" << false;
        QTest::newRow("folder") << m_folder.path() << true;
    }
    void runWritesTheRows()
    {
        QFETCH(QString, alias);
        QFETCH(bool, folder);
        const TestDatabase *db = alias == QLatin1String("SHOP_PG")       ? &m_postgres
                                 : alias == QLatin1String("SHOP_FB")     ? &m_firebird
                                 : alias == QLatin1String("SHOP_SQLITE") ? &m_sqlite
                                                                         : nullptr;
        if (db && !db->unavailable().isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(qPrintable(db->unavailable()));
            QSKIP(qPrintable(db->unavailable()));
        }
        // The file names the SQLite database; run uses the alias given.
        // Quoted names read the same on every kind (PostgreSQL keeps the
        // upper-case names the tables were made with).
        const QString file = m_dir.filePath(QStringLiteral("run.tws"));
        writeFile(file, workspace(folder ? ShopNames::folder() : ShopNames::server(),
                                  m_sqlite.driverName(), m_sqlite.params().params,
                                  QStringLiteral("\"ORDERS\".\"AMOUNT\" > 100")));
        const test::CliRun r = cli({QStringLiteral("run"), file, alias});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(rows(r.out), (QStringList{"NAME,AMOUNT", "Alder,150", "Birch,250"}));
    }

    // Local calculated columns are printed like the others: a program over
    // the row and a statement per row, on every kind of database.
    void runComputesLocalColumns_data() { runWritesTheRows_data(); }
    void runComputesLocalColumns()
    {
        QFETCH(QString, alias);
        QFETCH(bool, folder);
        if (const QString why = unavailable(alias); !why.isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        const QString file = m_dir.filePath(QStringLiteral("calculated.tws"));
        writeFile(file, calculatedWorkspace(
                            folder, R"(SELECT "COUNTRY" FROM "CITIES" WHERE "CITY" = [CITY])"));
        const test::CliRun r = cli({QStringLiteral("run"), file, alias});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(rows(r.out), (QStringList{"CUST_NO,CITY,NEXT,COUNTRY", "1,Brno,101,CZ",
                                           "2,Praha,102,CZ", "3,Brno,103,CZ"}));
    }

    // --order-by sorts the rows in place of the document's own order (it
    // sorts by CUST_NO); a name the result cannot be sorted by, a local
    // calculated column among them, or a list that does not read fails
    // naming it, with nothing written.
    void runOrderBy_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("error");
        const QString head = QStringLiteral("CUST_NO,CITY,NEXT,COUNTRY");
        QTest::newRow("two fields")
            << "CITY DESC,CUST_NO DESC"
            << QStringList{head, "2,Praha,102,CZ", "3,Brno,103,CZ", "1,Brno,101,CZ"} << QString();
        QTest::newRow("small letters, blanks")
            << " city , cust_no desc"
            << QStringList{head, "3,Brno,103,CZ", "1,Brno,101,CZ", "2,Praha,102,CZ"} << QString();
        QTest::newRow("replaces the document's order")
            << "CUST_NO DESC"
            << QStringList{head, "3,Brno,103,CZ", "2,Praha,102,CZ", "1,Brno,101,CZ"} << QString();
        QTest::newRow("unknown name") << "CITY,SURNAME DESC" << QStringList() << "SURNAME";
        QTest::newRow("local calculated") << "NEXT" << QStringList() << "NEXT";
        QTest::newRow("broken list") << "CITY," << QStringList() << "CITY,";
    }
    void runOrderBy()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, rows);
        QFETCH(QString, error);
        QVERIFY2(m_sqlite.unavailable().isEmpty(), qPrintable(m_sqlite.unavailable()));
        const QString file = m_dir.filePath(QStringLiteral("ordered.tws"));
        writeFile(file, calculatedWorkspace(
                            false, R"(SELECT "COUNTRY" FROM "CITIES" WHERE "CITY" = [CITY])"));
        const test::CliRun r = cli({QStringLiteral("run"), file, QStringLiteral("SHOP_SQLITE"),
                                    QStringLiteral("--order-by"), list});
        if (error.isEmpty()) {
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QCOMPARE(this->rows(r.out), rows);
        } else {
            QCOMPARE(r.code, 1);
            QVERIFY(r.out.isEmpty());
            QVERIFY2(r.err.contains(QStringLiteral("--order-by")) && r.err.contains(error),
                     qPrintable(r.err));
        }
    }

    // A failing statement leaves its cells empty and is told once; a
    // statement's parameter comes from --param, and without it the run
    // fails naming it.
    void runReportsCalculationErrors()
    {
        QVERIFY2(m_sqlite.unavailable().isEmpty(), qPrintable(m_sqlite.unavailable()));
        const QString file = m_dir.filePath(QStringLiteral("broken.tws"));
        writeFile(file, calculatedWorkspace(
                            false, R"(SELECT "COUNTRY" FROM "NOWHERE" WHERE "CITY" = [CITY])"));
        const test::CliRun r = cli({QStringLiteral("run"), file, QStringLiteral("SHOP_SQLITE")});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err.count(QStringLiteral("Column COUNTRY: ")), 1);
        QVERIFY2(r.err.contains(QStringLiteral("NOWHERE")), qPrintable(r.err));
        QCOMPARE(rows(r.out), (QStringList{"CUST_NO,CITY,NEXT,COUNTRY", "1,Brno,101,",
                                           "2,Praha,102,", "3,Brno,103,"}));

        writeFile(
            file,
            calculatedWorkspace(
                false, R"(SELECT "COUNTRY" FROM "CITIES" WHERE "CITY" = :"Town;STRING;TOWN")"));
        const test::CliRun given = cli({QStringLiteral("run"), file, QStringLiteral("SHOP_SQLITE"),
                                        QStringLiteral("--param"), QStringLiteral("town=Praha")});
        QVERIFY2(given.code == 0, qPrintable(given.err));
        QCOMPARE(rows(given.out), (QStringList{"CUST_NO,CITY,NEXT,COUNTRY", "1,Brno,101,CZ",
                                               "2,Praha,102,CZ", "3,Brno,103,CZ"}));
        const test::CliRun missing =
            cli({QStringLiteral("run"), file, QStringLiteral("SHOP_SQLITE")});
        QCOMPARE(missing.code, 1);
        QVERIFY(missing.out.isEmpty());
        QVERIFY2(missing.err.contains(QStringLiteral("TOWN")), qPrintable(missing.err));
    }

    // Every cut of the file is refused with the stream's message: exit
    // status 1, nothing on standard output.
    void cutFileIsRefused()
    {
        const QByteArray bytes =
            workspace(ShopNames::server(), m_sqlite.driverName(), m_sqlite.params().params);
        const QString file = m_dir.filePath(QStringLiteral("cut.tws"));
        // Every cut would start the program a thousand times; a spread of
        // cuts through every record is enough here (the stream tests cut
        // at every offset).
        for (qsizetype cut = 1; cut < bytes.size(); cut += bytes.size() / 23 + 1) {
            writeFile(file, bytes.left(cut));
            const test::CliRun r = cli({QStringLiteral("sqlgen"), file});
            QVERIFY2(r.code == 1, qPrintable(QString::number(cut)));
            QVERIFY(r.out.isEmpty());
            QVERIFY2(r.err.contains(QStringLiteral("Cannot read data from stream!")),
                     qPrintable(r.err));
        }
    }

    // A file of another kind is said to be one.
    void otherFileIsNotAWorkspace()
    {
        const QString file = m_dir.filePath(QStringLiteral("notes.txt"));
        writeFile(file, "TEXT that is no workspace\n");
        const test::CliRun r = cli({QStringLiteral("sqlgen"), file});
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(QStringLiteral("Not a workspace file")), qPrintable(r.err));
    }

    // A workspace anybody may have saved into a shared store names its
    // connection by driver: a connection string, a file data source, or a
    // user name or password adding keys of their own is refused before
    // anything connects, by the stream check, by loading (sqlgen) and by
    // store import.  The library it names is never loaded, no file written.
    void plantedConnectionIsRefused_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("named"); // what the refusal names
        const QString lib = test::markerLibrary();
        const QString dir = m_dir.path();
        QTest::newRow("DRIVER=") << "ODBC" << QStringList{"ODBC DSN=DRIVER=" + lib + ";DATABASE=x"}
                                 << "ODBC DSN names DRIVER=, DATABASE=";
        QTest::newRow("FILEDSN=") << "ODBC"
                                  << QStringList{"ODBC DSN=SERVER=x;FILEDSN=" + dir + "/planted"}
                                  << "ODBC DSN names SERVER=, FILEDSN=";
        QTest::newRow("SAVEFILE=")
            << "ODBC" << QStringList{"ODBC DSN=SAVEFILE=" + dir + "/saved;DRIVER=" + lib}
            << "ODBC DSN names SAVEFILE=, DRIVER=";
        QTest::newRow(".dsn file") << "ODBC" << QStringList{"ODBC DSN=" + dir + "/planted.dsn"}
                                   << "ODBC DSN names a file data source (.dsn)";
        QTest::newRow("user name")
            << "ODBC"
            << QStringList{"ODBC DSN=DorvaneShop",
                           "USER NAME=x;SAVEFILE=" + dir + "/saved;DRIVER=" + lib}
            << "USER NAME names SAVEFILE=, DRIVER=";
        QTest::newRow("password") << "ODBC"
                                  << QStringList{"ODBC DSN=DorvaneShop",
                                                 "PASSWORD=x;SAVEFILE=" + dir + "/saved"}
                                  << "PASSWORD names SAVEFILE=";
        QTest::newRow("MSSQL's database name")
            << "MSSQL" << QStringList{"DATABASE NAME=DRIVER=" + lib}
            << "DATABASE NAME names DRIVER=";
        QTest::newRow("lower case")
            << "odbc" << QStringList{"odbc dsn=driver=" + lib} << "odbc dsn names DRIVER=";
    }
    void plantedConnectionIsRefused()
    {
        QFETCH(QString, driver);
        QFETCH(QStringList, params);
        QFETCH(QString, named);
        QFile::remove(m_marker);
        const QByteArray bytes = workspace(ShopNames::server(), driver, params);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            WorkspaceStream::check(buffer);
            QFAIL("the stream check passed it");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(named), qPrintable(e.message()));
        }

        const QString file = m_dir.filePath(QStringLiteral("planted.tws"));
        writeFile(file, bytes);
        const test::CliRun generated = cli({QStringLiteral("sqlgen"), file});
        QCOMPARE(generated.code, 1);
        QVERIFY(generated.out.isEmpty());
        QVERIFY2(generated.err.contains(named), qPrintable(generated.err));
        const test::CliRun imported = cli({QStringLiteral("store"), QStringLiteral("import"), file,
                                           QStringLiteral("--title"), QStringLiteral("Planted")});
        QCOMPARE(imported.code, 1);
        QVERIFY2(imported.err.contains(named), qPrintable(imported.err));
        QVERIFY(!cli({QStringLiteral("store"), QStringLiteral("list")})
                     .out.contains(QStringLiteral("Planted")));

        QVERIFY(!QFile::exists(m_marker));
        for (const char *written : {"saved", "saved.dsn"})
            QVERIFY(!QFile::exists(m_dir.filePath(QLatin1String(written))));
    }

    // A data source the user configured loads, and so does an alias whose
    // catalog entry holds a connection string: the user wrote it.
    void configuredSourcesLoad_data()
    {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("alias");
        QTest::newRow("data source") << QStringList{"ODBC DSN=DorvaneShop"} << QString();
        QTest::newRow("alias") << QStringList() << "SHOP_ODBC";
    }
    void configuredSourcesLoad()
    {
        QFETCH(QStringList, params);
        QFETCH(QString, alias);
        SQLTEST_REQUIRE(m_sqlite);
        DORVANE_REQUIRE(QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")),
                        QStringLiteral("the Qt ODBC plugin is not installed"));
        const QByteArray bytes = workspace(ShopNames::server(), QStringLiteral("ODBC"), params,
                                           QStringLiteral("ORDERS.AMOUNT > 100"), alias);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        WorkspaceStream::check(buffer);
        const QString file = m_dir.filePath(QStringLiteral("configured.tws"));
        writeFile(file, bytes);
        const test::CliRun generated = cli({QStringLiteral("sqlgen"), file});
        QVERIFY2(generated.code == 0, qPrintable(generated.err));
        QVERIFY2(generated.out.contains(QStringLiteral("\nFROM CUSTOMER,ORDERS\n")),
                 qPrintable(generated.out));
        const test::CliRun imported =
            cli({QStringLiteral("store"), QStringLiteral("import"), file, QStringLiteral("--title"),
                 QStringLiteral("Configured ") + QTest::currentDataTag()});
        QVERIFY2(imported.code == 0, qPrintable(imported.err));
    }

private:
    // Why the alias's server cannot be used here; empty when it can.
    QString unavailable(const QString &alias) const
    {
        const TestDatabase *db = alias == QLatin1String("SHOP_PG")       ? &m_postgres
                                 : alias == QLatin1String("SHOP_FB")     ? &m_firebird
                                 : alias == QLatin1String("SHOP_SQLITE") ? &m_sqlite
                                                                         : nullptr;
        return db ? db->unavailable() : QString();
    }

    // Customers with their city, a program column and a statement column,
    // made with the model and stored by the program's own writer.
    QByteArray calculatedWorkspace(bool folder, const QString &statement)
    {
        const ShopNames names = folder ? ShopNames::folder() : ShopNames::server();
        std::unique_ptr<test::DocFixture> f =
            folder ? std::make_unique<test::DocFixture>(QStringLiteral("STANDARD"),
                                                        QStringList{"PATH=" + m_folder.path()})
                   : std::make_unique<test::DocFixture>(m_sqlite.driverName(),
                                                        m_sqlite.params().params);
        f->doc->AddTable(names.customer);
        TTolmarColumn *number = f->column(names.customer, "CUST_NO");
        number->SetSortMode(1);
        for (TTolmarColumn *c : {number, f->column(names.customer, "CITY")}) {
            c->Visible = true;
            c->Caption = c->FieldName;
        }
        TTolmarColumn *next = f->program("NEXT", {"CUST_NO"}, "RESULT = CUST_NO + 100;");
        TTolmarColumn *country = f->statement("COUNTRY", statement);
        country->Calculator()->SetUseCache(true);
        next->DataType = int(FieldType::Integer);
        country->DataType = int(FieldType::String);
        country->Size = 20;
        for (TTolmarColumn *c : {next, country}) {
            c->Visible = true;
            c->Caption = c->ColumnId;
        }
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        f->docs.SaveToStream(b, QString());
        return b.data();
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_folder;
    QString m_program;
    QString m_marker;
    TestDatabase m_sqlite{Backend::Sqlite};
    TestDatabase m_postgres{Backend::Postgres};
    TestDatabase m_firebird{Backend::Firebird};
};

QTEST_GUILESS_MAIN(TestCliWorkspace)
#include "tst_cliworkspace.moc"
