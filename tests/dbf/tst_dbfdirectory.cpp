// The directory database: its parameters, table names with and without
// extensions, patterns, names in any letter case, names that try to leave
// the folder, creating and deleting tables with their companion files.
#include "dbf/dbftestutil.h"

#include "common/errors.h"
#include "demo/dbfdemo.h"
#include "engine/driverregistry.h"
#include "engine/drivers/standard/sqlover/standardformats.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using namespace dbftest;

namespace {

// Writes the same one-field table (A, character width 1, one record "x") under five names; only
// three of them end in .dbf in some letter case, so every test that expects three tables relies on
// notes.txt and old.dbf.bak being ignored.
void makeTables(const QTemporaryDir &dir)
{
    TableImage t;
    t.fields = {{"A", 'C', 1}};
    // The leading blank is the record's deletion flag, followed by the single byte of field A,
    // which matches recordLength() of 2.
    t.records = {" x"};
    for (const char *name : {"Customer.DBF", "orders.dbf", "PARTS.dbf", "notes.txt", "old.dbf.bak"})
        writeFile(dir.filePath(QString::fromLatin1(name)), t.bytes());
}

} // namespace

class TestDbfDirectory : public QObject
{
    Q_OBJECT

private slots:
    void registersBothDrivers();
    void parameters_data();
    void parameters();
    void tableNames_data();
    void tableNames();
    void namesInAnyLetterCase_data();
    void namesInAnyLetterCase();
    void namesOutsideTheFolderAreRefused_data();
    void namesOutsideTheFolderAreRefused();
    void createAndDeleteWithCompanions();
    void createNamesTheFileAfterTheDriver_data();
    void createNamesTheFileAfterTheDriver();
    void demoDatabase();
};

// The lookup with "standard" in lower case expects driver names to be found in any letter case;
// the FOXPRO driver must list the same three .dbf files as the dBASE one.
void TestDbfDirectory::registersBothDrivers()
{
    DriverRegistry registry;
    addDirectoryDrivers(registry);
    QVERIFY(registry.find(u"standard"_qs));
    QVERIFY(registry.find(u"FOXPRO"_qs));
    QTemporaryDir dir;
    makeTables(dir);
    ConnectParams params;
    params.params = {u"PATH="_qs + dir.path()};
    auto db = registry.find(u"FOXPRO"_qs)->connect(params);
    QCOMPARE(db->tableNames({}).size(), 3);
}

// An '@' in a parameter is replaced by the temporary folder's path before connecting; an empty
// message means the connection must succeed, otherwise the DatabaseError thrown must contain the
// message.
void TestDbfDirectory::parameters_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("message"); // empty: connects
    QTest::newRow("no PATH") << QStringList{u"DEFAULT DRIVER=DBASE"_qs} << u"no PATH parameter"_qs;
    QTest::newRow("missing folder")
        << QStringList{u"PATH=/no/such/folder"_qs} << u"does not exist"_qs;
    // A PATH that names a file is reported with the same words as a folder that is missing.
    QTest::newRow("a file, not a folder")
        << QStringList{u"PATH=@/Customer.DBF"_qs} << u"does not exist"_qs;
    // The parameter name in lower case, with blanks around the name and the value, must still be
    // read as PATH.
    QTest::newRow("lower-case name, blanks") << QStringList{u" path = @ "_qs} << QString();
}

void TestDbfDirectory::parameters()
{
    QFETCH(QStringList, params);
    QFETCH(QString, message);
    QTemporaryDir dir;
    makeTables(dir);
    for (QString &p : params)
        p.replace(u'@', dir.path());
    DirectoryDriver driver(u"STANDARD"_qs, DbfFlavour::DBase);
    ConnectParams cp;
    cp.aliasName = u"DEMO"_qs;
    cp.params = params;
    // If connect succeeds while a message was expected, QVERIFY2 fails on "connected" and the test
    // returns there.
    try {
        auto db = driver.connect(cp);
        QVERIFY2(message.isEmpty(), "connected");
        QCOMPARE(db->tableNames({}).size(), 3);
    } catch (const DatabaseError &e) {
        QVERIFY2(!message.isEmpty() && e.message().contains(message), qPrintable(e.message()));
    }
}

// An empty pattern lists everything; with extensions false the names come back without ".dbf",
// even when the pattern itself names the extension, and "c*" matching "Customer" shows that
// patterns ignore letter case.
void TestDbfDirectory::tableNames_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("extensions");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("all, with extensions")
        << QString() << true << QStringList{u"Customer.DBF"_qs, u"orders.dbf"_qs, u"PARTS.dbf"_qs};
    QTest::newRow("all, without") << u"*.*"_qs << false
                                  << QStringList{u"Customer"_qs, u"orders"_qs, u"PARTS"_qs};
    QTest::newRow("pattern on the base name") << u"c*"_qs << false << QStringList{u"Customer"_qs};
    QTest::newRow("pattern with extension, names without")
        << u"*.DBF"_qs << false << QStringList{u"Customer"_qs, u"orders"_qs, u"PARTS"_qs};
    QTest::newRow("single-character wildcard")
        << u"?arts.dbf"_qs << true << QStringList{u"PARTS.dbf"_qs};
    QTest::newRow("no match") << u"x*"_qs << true << QStringList{};
}

void TestDbfDirectory::tableNames()
{
    QFETCH(QString, pattern);
    QFETCH(bool, extensions);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    makeTables(dir);
    // Lock files of open tables are no tables.
    auto db = connectDirectory(dir.path());
    // The source is kept in a variable until the end of the test, so the table stays open during
    // both listings.
    auto open = openTable(*db, u"orders"_qs);
    TableListOptions options;
    options.pattern = pattern;
    options.extensions = extensions;
    QCOMPARE(db->tableNames(options), names);
    // Asking for system tables as well must not change the list for this folder.
    options.systemTables = true;
    QCOMPARE(db->tableNames(options), names);
}

// A table is found whatever the letter case and with or without its extension, but only files with
// a .dbf extension count as tables.
void TestDbfDirectory::namesInAnyLetterCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("as stored") << u"Customer.DBF"_qs << true;
    QTest::newRow("upper") << u"CUSTOMER.DBF"_qs << true;
    QTest::newRow("lower, no extension") << u"customer"_qs << true;
    QTest::newRow("mixed") << u"pArTs.DbF"_qs << true;
    QTest::newRow("other extension") << u"notes.txt"_qs << false;
    QTest::newRow("other extension, base name") << u"notes"_qs << false;
    QTest::newRow("backup file") << u"old.dbf.bak"_qs << false;
    QTest::newRow("missing") << u"missing"_qs << false;
}

void TestDbfDirectory::namesInAnyLetterCase()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    makeTables(dir);
    auto db = connectDirectory(dir.path());
    QCOMPARE(db->tableExists(name), exists);
    if (exists) {
        auto table = openTable(*db, name);
        // The first field of the first row must be the "x" that makeTables wrote.
        QCOMPARE(readAll(*table).value(0).value(0).toString(), u"x"_qs);
        QCOMPARE(db->tableFieldDefs(name).value(0).name, u"A"_qs);
    } else {
        // A name that is not a table must make openTable throw rather than return an empty source.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, openTable(*db, name));
    }
}

void TestDbfDirectory::namesOutsideTheFolderAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << u"../outside.dbf"_qs;
    QTest::newRow("absolute path") << u"/etc/passwd"_qs;
    QTest::newRow("sub folder") << u"sub/inner"_qs;
    QTest::newRow("backslash") << u"..\\outside"_qs;
    QTest::newRow("dot dot") << u".."_qs;
    QTest::newRow("empty") << QString();
}

void TestDbfDirectory::namesOutsideTheFolderAreRefused()
{
    QFETCH(QString, name);
    // Both outside.dbf and db/sub/inner.dbf exist, so each refusal cannot be put down to the file
    // being absent.
    QTemporaryDir root;
    QDir(root.path()).mkdir(u"db"_qs);
    QDir(root.path()).mkdir(u"db/sub"_qs);
    TableImage t;
    t.fields = {{"A", 'C', 1}};
    writeFile(root.filePath(u"outside.dbf"_qs), t.bytes());
    writeFile(root.filePath(u"db/sub/inner.dbf"_qs), t.bytes());
    auto db = connectDirectory(root.filePath(u"db"_qs));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db->tableExists(name));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, openTable(*db, name));
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             db->createTable(name, {FieldDef("A", FieldType::String, 1)}, {}));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db->deleteTable(name));
    // Refusing is not enough: the files outside the folder must also survive the deleteTable
    // attempt.
    QVERIFY(QFileInfo::exists(root.filePath(u"outside.dbf"_qs)));
    QVERIFY(QFileInfo::exists(root.filePath(u"db/sub/inner.dbf"_qs)));
}

void TestDbfDirectory::createAndDeleteWithCompanions()
{
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path());
    IndexDef byName;
    byName.name = u"NAME"_qs;
    byName.fields = u"NAME"_qs;
    // A memo field and an index make the driver write the memo and production index files beside
    // the table, named in the same letter case as the table.
    db->createTable(u"CLIENTS"_qs,
                    {FieldDef("NAME", FieldType::String, 10), FieldDef("NOTE", FieldType::Memo)},
                    {byName});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{u"CLIENTS.DBF"_qs, u"CLIENTS.DBT"_qs, u"CLIENTS.MDX"_qs}));
    // Creating a table that already exists fails whether the name differs only in letter case or
    // carries the .dbf extension.
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError, db->createTable(u"clients"_qs, {FieldDef("A", FieldType::String, 1)}, {}));
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError,
        db->createTable(u"clients.dbf"_qs, {FieldDef("A", FieldType::String, 1)}, {}));
    QCOMPARE(db->tableIndexDefs(u"clients"_qs), IndexDefs{byName});

    {
        // Opened read-only inside a block: while the source lives, deleting must fail, and once
        // the block ends and the source is destroyed, deleting must remove every CLIENTS file.
        auto open = openTable(*db, u"clients"_qs, true);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db->deleteTable(u"clients"_qs));
    }
    db->deleteTable(u"clients"_qs);
    QCOMPARE(QDir(dir.path()).entryList({u"CLIENTS*"_qs}, QDir::Files), QStringList());
    QVERIFY(!db->tableExists(u"clients"_qs));
    // Deleting a table that no longer exists throws.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db->deleteTable(u"clients"_qs));
}

// In each row the memo file's extension takes the same letter case as the table file, and the
// FoxPro driver writes .fpt where dBASE writes .dbt.
void TestDbfDirectory::createNamesTheFileAfterTheDriver_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("dBASE, lower case") << u"STANDARD"_qs << QStringList{} << u"memo"_qs
                                       << QStringList{u"memo.dbf"_qs, u"memo.dbt"_qs};
    QTest::newRow("default driver named")
        << u"STANDARD"_qs << QStringList{u"DEFAULT DRIVER=DBASE"_qs} << u"MEMO"_qs
        << QStringList{u"MEMO.DBF"_qs, u"MEMO.DBT"_qs};
    QTest::newRow("FoxPro") << u"FOXPRO"_qs << QStringList{} << u"Memo.dbf"_qs
                            << QStringList{u"Memo.dbf"_qs, u"Memo.fpt"_qs};
}

void TestDbfDirectory::createNamesTheFileAfterTheDriver()
{
    QFETCH(QString, driver);
    QFETCH(QStringList, params);
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    auto db = connectDirectory(dir.path(), driver, params);
    db->createTable(name, {FieldDef("M", FieldType::Memo)}, {});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
    // A name with an extension that is not .dbf is refused when creating a table.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             db->createTable(u"x.csv"_qs, {FieldDef("M", FieldType::Memo)}, {}));
}

// The demo tables are counted through dbfread, a reader independent of this code, so the counts of
// 12, 10 and 40 records check the files as written.
void TestDbfDirectory::demoDatabase()
{
    QTemporaryDir dir;
    createDbaseDemo(dir.path());
    auto db = connectDirectory(dir.path());
    QCOMPARE(db->tableNames({}),
             (QStringList{u"CUSTOMER.DBF"_qs, u"ORDERS.DBF"_qs, u"PARTS.DBF"_qs}));
    QCOMPARE(dbfreadRecords(dir.filePath(u"CUSTOMER.DBF"_qs)).size(), 12);
    QCOMPARE(dbfreadRecords(dir.filePath(u"PARTS.DBF"_qs)).size(), 10);
    const QJsonArray orders = dbfreadRecords(dir.filePath(u"ORDERS.DBF"_qs));
    QCOMPARE(orders.size(), 40);
    QCOMPARE(orders[1].toObject().value(u"NOTES"_qs).toString(),
             u"Ship to the shop in Ljubljana."_qs);

    // The orders of one customer through the customer index.
    auto table = openTable(*db, u"orders"_qs);
    table->setIndexName(u"CUSTNO"_qs);
    // With the CUSTNO index active, a range from 1002 to 1002 must yield only rows whose second
    // field is 1002.
    table->setRange({1002}, {1002});
    const QList<QVariantList> rows = readAll(*table);
    QVERIFY(!rows.isEmpty());
    for (const QVariantList &r : rows)
        QCOMPARE(r[1].toInt(), 1002);
    // A second call on a folder that already holds the demo tables must throw.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, createDbaseDemo(dir.path()));
}

QTEST_GUILESS_MAIN(TestDbfDirectory)
#include "tst_dbfdirectory.moc"
