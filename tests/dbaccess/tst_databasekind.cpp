// Database kinds, alias shapes and the parameters of databases opened by
// path.
#include "common/errors.h"
#include "common/registrystore.h"
#include "dbaccess/databasekind.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;

class TestDatabaseKind : public QObject
{
    Q_OBJECT

private slots:
    void driverKinds_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("kind");
        QTest::newRow("standard") << QStringLiteral("STANDARD") << 1;
        QTest::newRow("lower case") << QStringLiteral("intrbase") << 3;
        QTest::newRow("access") << QStringLiteral("MSACCESS") << 2;
        QTest::newRow("sybase") << QStringLiteral("SYBASE") << 4;
        QTest::newRow("oracle") << QStringLiteral("ORACLE") << 5;
        QTest::newRow("informix") << QStringLiteral("INFORMIX") << 6;
        QTest::newRow("ascii") << QStringLiteral("ASCIIDRV") << 7;
        QTest::newRow("foxpro") << QStringLiteral("FOXPRO") << 8;
        QTest::newRow("mssql") << QStringLiteral("MSSQL") << 11;
        QTest::newRow("SQL Server, the other name") << QStringLiteral("SQL Server") << 11;
        QTest::newRow("sqlite is other") << QStringLiteral("SQLITE") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void driverKinds()
    {
        QFETCH(QString, driver);
        QTEST(DriverKind(driver), "kind");
    }

    void aliasShapesAndPaths_data()
    {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("path");
        QTest::newRow("directory") << QStringList{QStringLiteral("PATH=/data/demo"),
                                                  QStringLiteral("DEFAULT DRIVER=PARADOX")}
                                   << 1 << QStringLiteral("/data/demo");
        QTest::newRow("server name with a file path")
            << QStringList{QStringLiteral("SERVER NAME=/srv/db/sales.gdb"),
                           QStringLiteral("USER NAME=SYSDBA")}
            << 3 << QStringLiteral("/srv/db/sales.gdb");
        QTest::newRow("database name")
            << QStringList{QStringLiteral("DATABASE NAME=sales")} << 4 << QString();
        QTest::newRow("other") << QStringList{QStringLiteral("USER NAME=x")} << 0 << QString();
        QTest::newRow("no parameters") << QStringList{} << 0 << QString();
    }
    void aliasShapesAndPaths()
    {
        QFETCH(QStringList, params);
        QFETCH(int, shape);
        QFETCH(QString, path);
        QCOMPARE(AliasShape(params), shape);
        if (shape == 1 || shape == 3) {
            QCOMPARE(AliasPath(params), path);
        } else {
            try {
                AliasPath(params);
                QFAIL("no error");
            } catch (const ConvertError &e) {
                QCOMPARE(e.message(), QStringLiteral("Unknown alias type"));
            }
        }
    }

    void fileKindsAndByPathParams_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("params");
        QTest::newRow(".DB") << QStringLiteral("/d/CUSTOMER.DB") << 1 << QStringLiteral("STANDARD")
                             << QStringList{QStringLiteral("PATH=/d/CUSTOMER.DB")};
        QTest::newRow(".dbf lower case")
            << QStringLiteral("/d/orders.dbf") << 1 << QStringLiteral("STANDARD")
            << QStringList{QStringLiteral("PATH=/d/orders.dbf")};
        QTest::newRow(".mdb") << QStringLiteral("/d/a.mdb") << 2 << QStringLiteral("MSACCESS")
                              << QStringList{QStringLiteral("DATABASE NAME=/d/a.mdb"),
                                             QStringLiteral("USER NAME=ADMIN"),
                                             QStringLiteral("PASSWORD=")};
        QTest::newRow(".gdb") << QStringLiteral("/d/x.gdb") << 3 << QStringLiteral("INTRBASE")
                              << QStringList{QStringLiteral("SERVER NAME=/d/x.gdb"),
                                             QStringLiteral("USER NAME=SYSDBA"),
                                             QStringLiteral("PASSWORD=pw")};
        QTest::newRow(".fdb") << QStringLiteral("/d/x.FDB") << 3 << QStringLiteral("INTRBASE")
                              << QStringList{QStringLiteral("SERVER NAME=/d/x.FDB"),
                                             QStringLiteral("USER NAME=SYSDBA"),
                                             QStringLiteral("PASSWORD=pw")};
        QTest::newRow(".txt") << QStringLiteral("/d/t.txt") << 7 << QStringLiteral("ASCIIDRV")
                              << QStringList{QStringLiteral("PATH=/d/t.txt")};
        QTest::newRow(".mbf") << QStringLiteral("/d/m.mbf") << 11 << QStringLiteral("MSSQL")
                              << QStringList{QStringLiteral("DATABASE NAME=/d/m.mbf"),
                                             QStringLiteral("USER NAME="),
                                             QStringLiteral("PASSWORD=")};
        QTest::newRow(".xls has no driver")
            << QStringLiteral("/d/s.xls") << 9 << QString() << QStringList{};
        QTest::newRow("unknown") << QStringLiteral("/d/readme") << 0 << QString() << QStringList{};
    }
    void fileKindsAndByPathParams()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(QString, driver);
        QFETCH(QStringList, params);
        QCOMPARE(KindOfFile(file), kind);
        QCOMPARE(CanOpenKindByPath(kind), !driver.isEmpty());
        const ByPathConnection c = ByPathParams(kind, file, QStringLiteral("pw"));
        QCOMPARE(c.driverName, driver);
        QCOMPARE(c.params, params);
    }

    // What a path chosen by the user opens, decided on real files: a SQLite
    // file by its header whatever its name, a table file as its folder, and
    // nothing at all for files no driver reads.
    void connectionForPaths()
    {
        QTemporaryDir dir;
        auto file = [&](const QString &name, const QByteArray &bytes) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return f.fileName();
        };
        const QByteArray sqliteHeader = QByteArray("SQLite format 3", 16) + QByteArray(84, '\0');
        const QString sqliteAsDb = file(QStringLiteral("books.db"), sqliteHeader);
        const QString sqlite = file(QStringLiteral("notes.data"), sqliteHeader);
        const QString dbf = file(QStringLiteral("ORDERS.DBF"), QByteArray(32, '\3'));
        const QString xls = file(QStringLiteral("sheet.xls"), QByteArray(64, 'x'));
        const QString text = file(QStringLiteral("readme"), QByteArray("hello"));

        const ByPathConnection folder = connectionForPath(dir.path());
        QCOMPARE(folder.driverName, QStringLiteral("STANDARD"));
        QCOMPARE(folder.params, QStringList{QStringLiteral("PATH=") + dir.path()});
        for (const QString &path : {sqliteAsDb, sqlite}) {
            const ByPathConnection c = connectionForPath(path);
            QCOMPARE(c.driverName, QStringLiteral("SQLITE"));
            QCOMPARE(c.params, QStringList{QStringLiteral("DATABASE NAME=") + path});
        }
        QCOMPARE(connectionForPath(dbf).params, folder.params);
        for (const QString &path :
             {xls, text, dir.filePath(QStringLiteral("missing.db")), QString()})
            QVERIFY2(connectionForPath(path).driverName.isEmpty(), qPrintable(path));
    }

    void interBasePasswordIsASetting()
    {
        // The factory default comes from the program's default settings, and
        // a user's own value wins.
        QVERIFY(!interBaseAdminPassword().isEmpty());
        RegistryStore().writeString(QStringLiteral("Software\\Harnwick\\dorvane"),
                                    QStringLiteral("InterBaseAdminPassword"),
                                    QStringLiteral("other"));
        QCOMPARE(interBaseAdminPassword(), QStringLiteral("other"));
        RegistryStore().deleteValue(QStringLiteral("Software\\Harnwick\\dorvane"),
                                    QStringLiteral("InterBaseAdminPassword"));
        QVERIFY(interBaseAdminPassword() != QStringLiteral("other"));
    }

    void ownerPrefixes()
    {
        QCOMPARE(ShortTableName(QStringLiteral("dbo.customer"), dkMsSql),
                 QStringLiteral("customer"));
        QCOMPARE(ShortTableName(QStringLiteral("sales.dbo.customer"), dkSybase),
                 QStringLiteral("customer"));
        QCOMPARE(ShortTableName(QStringLiteral("dbo.customer"), dkStandard),
                 QStringLiteral("dbo.customer"));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseKind)
#include "tst_databasekind.moc"
