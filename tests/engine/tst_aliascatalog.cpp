#include "common/errors.h"
#include "engine/aliascatalog.h"
#include "engine/contract/testsupport.h"
#include "engine/database.h"
#include "engine/memory/memorydriver.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvane;
using namespace dorvane::test;

namespace {

// A server-like driver: in-memory tables behind a login, remembering what
// it was asked to connect with.
class LoginDriver : public MemoryDriver
{
public:
    explicit LoginDriver(QList<ConnectParams> *seen) : m_seen(seen) {}
    QString name() const override { return QStringLiteral("LOGINSRV"); }
    bool usesLogin() const override { return true; }
    std::unique_ptr<Connection> connect(const ConnectParams &params) override
    {
        m_seen->append(params);
        if (params.password != u"secret")
            throw DatabaseError(QStringLiteral("Your user name and password are not defined"));
        return MemoryDriver::connect(params);
    }

private:
    QList<ConnectParams> *m_seen;
};

const char *kCatalog = R"(# test catalog
[Sales]
DRIVER=MEMORY
DATABASE NAME=SALES
USER NAME=clerk

; a second one
[  FILES  ]
driver = STANDARD
PATH = /data/files
SERVER NAME=unused=with=equals
)";

} // namespace

class TestAliasCatalog : public QObject
{
    Q_OBJECT
private slots:
    void parses();
    void errors_data();
    void errors();
    void secretsOfParameters_data();
    void secretsOfParameters();
    void savesWithoutPasswords();
    void createsDemoCatalogOnce();
    void defaultFileName();
    void databaseConnectsThroughAlias();
    void connectFailuresLeaveDisconnected();
    void loginPrompt();
    void disconnectClosesDataSets();
    void sessionOpensDatabasesByName();
};

void TestAliasCatalog::parses()
{
    const AliasCatalog catalog = AliasCatalog::fromText(QString::fromLatin1(kCatalog));
    QCOMPARE(catalog.names(), QStringList({"Sales", "FILES"}));
    const Alias *sales = catalog.find(QStringLiteral("SALES"));
    QVERIFY(sales);
    QCOMPARE(sales->driverName, QStringLiteral("MEMORY"));
    QCOMPARE(sales->params, QStringList({"DATABASE NAME=SALES", "USER NAME=clerk"}));
    const Alias *files = catalog.find(QStringLiteral("files"));
    QCOMPARE(files->driverName, QStringLiteral("STANDARD"));
    QCOMPARE(files->params.first(), QStringLiteral("PATH=/data/files"));
    QCOMPARE(files->param(QStringLiteral("server name")), QStringLiteral("unused=with=equals"));
    QVERIFY(!catalog.find(QStringLiteral("Other")));
}

void TestAliasCatalog::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no driver") << "[A]\nPATH=/x\n"
                               << "cat, line 2: alias A must start with DRIVER=";
    QTest::newRow("empty section") << "[A]\n[B]\nDRIVER=X"
                                   << "cat, line 1: alias A has no DRIVER line";
    QTest::newRow("section at the end") << "[A]\nDRIVER=X\n[B]\n"
                                        << "cat, line 3: alias B has no DRIVER line";
    QTest::newRow("outside a section") << "PATH=/x"
                                       << "cat, line 1: parameter outside an alias section";
    QTest::newRow("not NAME=value") << "[A]\nDRIVER=X\njunk"
                                    << "cat, line 3: expected NAME=value";
    QTest::newRow("twice") << "[A]\nDRIVER=X\n[a]\nDRIVER=Y"
                           << "cat, line 3: alias a appears twice";
    QTest::newRow("open bracket") << "[A\nDRIVER=X"
                                  << "cat, line 1: missing ']'";
}

void TestAliasCatalog::errors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(errorText([&] { AliasCatalog::fromText(text, QStringLiteral("cat")); }), message);
}

void TestAliasCatalog::secretsOfParameters_data()
{
    QTest::addColumn<QString>("param");
    QTest::addColumn<QString>("kept");
    QTest::newRow("password") << "PASSWORD=x"
                              << "";
    QTest::newRow("any case, blanks") << "password = x"
                                      << "";
    QTest::newRow("PWD") << "PWD=x"
                         << "";
    QTest::newRow("secret") << "CLIENT SECRET=x"
                            << "";
    QTest::newRow("plain") << "USER NAME=SYSDBA"
                           << "USER NAME=SYSDBA";
    QTest::newRow("a word in a value") << "PATH=/home/password-files"
                                       << "PATH=/home/password-files";
    QTest::newRow("connection string") << "ODBC DSN=DSN=sales;UID=clerk;PWD=hunter2;PORT=5432"
                                       << "ODBC DSN=DSN=sales;UID=clerk;PORT=5432";
    QTest::newRow("braced value with ;") << "ODBC DSN=DRIVER={A;B};Password={x;y};UID=u"
                                         << "ODBC DSN=DRIVER={A;B};UID=u";
    QTest::newRow("last part") << "CONNECTION=Host=h;Pwd=p"
                               << "CONNECTION=Host=h";
    QTest::newRow("no secret part") << "ODBC DSN=DSN=sales;UID=clerk"
                                    << "ODBC DSN=DSN=sales;UID=clerk";
}

void TestAliasCatalog::secretsOfParameters()
{
    QFETCH(QString, param);
    QFETCH(QString, kept);
    QCOMPARE(paramWithoutSecrets(param), kept);
}

void TestAliasCatalog::savesWithoutPasswords()
{
    QTemporaryDir dir;
    AliasCatalog catalog = AliasCatalog::fromText(QString::fromLatin1(kCatalog));
    catalog.set({QStringLiteral("SRV"),
                 QStringLiteral("POSTGRESQL"),
                 {QStringLiteral("SERVER NAME=db"), QStringLiteral("password=hunter2"),
                  QStringLiteral("USER NAME=me")}});
    catalog.set(
        {QStringLiteral("ODBCSRC"),
         QStringLiteral("ODBC"),
         {QStringLiteral("ODBC DSN=DRIVER={PostgreSQL Unicode};SERVER=db;UID=me;PWD=hunter2"),
          QStringLiteral("PWD=hunter2")}});
    const QString file = dir.filePath(QStringLiteral("sub/aliases.conf"));
    catalog.save(file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains("hunter2"));
    const AliasCatalog again = AliasCatalog::load(file);
    QCOMPARE(again.names(), QStringList({"Sales", "FILES", "SRV", "ODBCSRC"}));
    QCOMPARE(again.find(QStringLiteral("SRV"))->params,
             QStringList({"SERVER NAME=db", "USER NAME=me"}));
    QCOMPARE(again.find(QStringLiteral("ODBCSRC"))->params,
             QStringList({"ODBC DSN=DRIVER={PostgreSQL Unicode};SERVER=db;UID=me"}));
    QCOMPARE(*again.find(QStringLiteral("FILES")), *catalog.find(QStringLiteral("FILES")));
}

void TestAliasCatalog::createsDemoCatalogOnce()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Harnwick/aliases.conf"));
    const AliasCatalog created = AliasCatalog::loadOrCreate(file);
    QCOMPARE(created.names(), QStringList({"DORVANE_DEMO", "DORVANE_SQLITE"}));
    QCOMPARE(created.find(QStringLiteral("DORVANE_DEMO"))->driverName, QStringLiteral("STANDARD"));
    QCOMPARE(created.find(QStringLiteral("DORVANE_DEMO"))->params,
             QStringList{QStringLiteral("PATH=") + AliasCatalog::demoDirectory()});
    QCOMPARE(created.find(QStringLiteral("DORVANE_SQLITE"))->params,
             QStringList{QStringLiteral("DATABASE NAME=") + AliasCatalog::demoSqliteFile()});
    QVERIFY(QFile::exists(file));

    // An existing catalog is read, not replaced.
    AliasCatalog edited = created;
    edited.remove(QStringLiteral("DORVANE_SQLITE"));
    edited.save(file);
    QCOMPARE(AliasCatalog::loadOrCreate(file).names(), QStringList{"DORVANE_DEMO"});
    QVERIFY(errorText([&] {
                AliasCatalog::load(dir.filePath(QStringLiteral("none.conf")));
            }).startsWith(QStringLiteral("Cannot read the alias catalog ")));
}

void TestAliasCatalog::defaultFileName()
{
    QTemporaryDir dir;
    const QByteArray savedAliases = qgetenv("DORVANE_ALIASES");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("DORVANE_ALIASES", QByteArray("/tmp/elsewhere.conf"));
    QCOMPARE(AliasCatalog::defaultFileName(), QStringLiteral("/tmp/elsewhere.conf"));
    qunsetenv("DORVANE_ALIASES");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QCOMPARE(AliasCatalog::defaultFileName(),
             dir.path() + QStringLiteral("/Harnwick/aliases.conf"));
    qputenv("DORVANE_ALIASES", savedAliases);
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

void TestAliasCatalog::databaseConnectsThroughAlias()
{
    Session session(AliasCatalog::fromText(QString::fromLatin1(kCatalog)));
    Database db(&session);
    db.setAliasName(QStringLiteral("sales"));
    db.setParams({QStringLiteral("USER NAME=boss"), QStringLiteral("EXTRA=1")});
    QCOMPARE(db.effectiveDriverName(), QStringLiteral("MEMORY"));
    QCOMPARE(db.effectiveParams(),
             QStringList({"DATABASE NAME=SALES", "USER NAME=boss", "EXTRA=1"}));
    QVERIFY(db.connect());
    QVERIFY(db.isConnected());

    // Another database on the same alias shares the tables.
    Table t;
    t.setDatabase(&db);
    t.setTableName(QStringLiteral("T"));
    t.setFieldDefs({FieldDef("A", FieldType::Integer)});
    t.createTable();
    Database second(&session);
    second.setDriverName(QStringLiteral("memory"));
    second.setParams({QStringLiteral("DATABASE NAME=sales")});
    QVERIFY(second.connect());
    QCOMPARE(second.tableNames(), QStringList{"T"});

    QCOMPARE(errorText([&] { db.setAliasName(QStringLiteral("FILES")); }),
             QStringLiteral("Cannot perform this operation on a connected database"));
    QCOMPARE(errorText([&] { db.startTransaction(); }),
             QStringLiteral("In-memory databases do not support transactions"));
    QVERIFY(!db.inTransaction());
}

void TestAliasCatalog::connectFailuresLeaveDisconnected()
{
    Session session(AliasCatalog::fromText(QString::fromLatin1(kCatalog)));
    Database db(&session);
    db.setAliasName(QStringLiteral("NOWHERE"));
    QCOMPARE(errorText([&] { db.connect(); }), QStringLiteral("Unknown database: NOWHERE"));
    db.setAliasName(QStringLiteral("FILES"));
    QCOMPARE(errorText([&] { db.connect(); }), QStringLiteral("Driver STANDARD is not available"));
    QVERIFY(!db.isConnected());
    QCOMPARE(errorText([&] { db.tableNames(); }),
             QStringLiteral("Database FILES is not connected"));
    db.setAliasName(QString());
    QCOMPARE(errorText([&] { db.connect(); }), QStringLiteral("No alias or driver name given"));
}

void TestAliasCatalog::loginPrompt()
{
    QList<ConnectParams> seen;
    Session session;
    session.drivers().add(std::make_unique<LoginDriver>(&seen));
    session.setNetFileDir(QStringLiteral("/net/dir"));
    Database db(&session);
    db.setDriverName(QStringLiteral("LOGINSRV"));
    db.setParams({QStringLiteral("SERVER NAME=host"), QStringLiteral("USER NAME=sysdba")});

    QStringList offered;
    std::optional<LoginCredentials> answer;
    db.setLoginHandler([&](const Database &, const QString &user) {
        offered << user;
        return answer;
    });
    QVERIFY(!db.connect());
    QVERIFY(seen.isEmpty());
    QCOMPARE(offered, QStringList{"sysdba"});

    answer = LoginCredentials{QStringLiteral("admin"), QStringLiteral("wrong")};
    QCOMPARE(errorText([&] { db.connect(); }),
             QStringLiteral("Your user name and password are not defined"));
    QVERIFY(!db.isConnected());

    answer = LoginCredentials{QStringLiteral("admin"), QStringLiteral("secret")};
    QVERIFY(db.connect());
    QCOMPARE(seen.last().userName, QStringLiteral("admin"));
    QCOMPARE(seen.last().password, QStringLiteral("secret"));
    QCOMPARE(seen.last().netFileDir, QStringLiteral("/net/dir"));
    // The password went to the driver only.
    QVERIFY(!db.params().join(u';').contains(QStringLiteral("secret")));
    QVERIFY(!db.effectiveParams().join(u';').contains(QStringLiteral("secret")));

    // Without the prompt switch, or with a password given, nobody is asked.
    db.disconnect();
    offered.clear();
    db.setLoginPrompt(false);
    QVERIFY(!errorText([&] { db.connect(); }).isEmpty());
    db.setLoginPrompt(true);
    db.setParams({QStringLiteral("PASSWORD=secret")});
    QVERIFY(db.connect());
    QVERIFY(offered.isEmpty());
}

void TestAliasCatalog::disconnectClosesDataSets()
{
    Session session;
    auto db = std::make_unique<Database>(&session);
    db->setDriverName(QStringLiteral("MEMORY"));
    QVERIFY(db->connect());
    Table t;
    t.setDatabase(db.get());
    t.setTableName(QStringLiteral("T"));
    t.setFieldDefs({FieldDef("A", FieldType::Integer)});
    t.createTable();
    t.open();
    QCOMPARE(db->dataSets(), std::vector<DataSet *>{&t});
    db->disconnect();
    QVERIFY(!t.isActive());
    // Opening connects on demand; the private tables of the old
    // connection are gone with it.
    QCOMPARE(errorText([&] { t.open(); }), QStringLiteral("Table 'T' does not exist"));
    QVERIFY(db->isConnected());
    db.reset();
    QVERIFY(!t.database());
    QCOMPARE(errorText([&] { t.open(); }), QStringLiteral("Table T has no database"));
}

void TestAliasCatalog::sessionOpensDatabasesByName()
{
    Session session(AliasCatalog::fromText(QString::fromLatin1(kCatalog)));
    Database named(&session);
    named.setDatabaseName(QStringLiteral("LeftDataBase"));
    named.setDriverName(QStringLiteral("MEMORY"));
    QCOMPARE(session.findDatabase(QStringLiteral("leftdatabase")), &named);
    QCOMPARE(session.openDatabase(QStringLiteral("LEFTDATABASE")), &named);
    QVERIFY(named.isConnected());

    Database *sales = session.openDatabase(QStringLiteral("Sales"));
    QVERIFY(sales->isConnected());
    QCOMPARE(session.openDatabase(QStringLiteral("SALES")), sales);
    QCOMPARE(session.tableNames(QStringLiteral("Sales")), QStringList());
    QCOMPARE(errorText([&] { session.openDatabase(QStringLiteral("Nope")); }),
             QStringLiteral("Unknown database: Nope"));
}

QTEST_GUILESS_MAIN(TestAliasCatalog)
#include "tst_aliascatalog.moc"
