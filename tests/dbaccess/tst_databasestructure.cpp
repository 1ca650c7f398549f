// The structure tree's nodes over real databases: the texts users read, and
// the names a double click inserts, quoted as the database's SQL needs them.
#include "dbaccess/databasestructure.h"

#include "engine/database.h"
#include "engine/drivers/sql/sqldriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;

namespace {

std::unique_ptr<Session> makeSession()
{
    auto session = std::make_unique<Session>();
    addDirectoryDrivers(session->drivers());
    addSqlDrivers(session->drivers());
    return session;
}

QStringList tableNames(const DatabaseStructure &tree)
{
    QStringList names;
    for (int i = 0; i < tree.tableCount(); ++i)
        names << tree.table(i).name;
    return names;
}

QStringList texts(const DatabaseStructure::TableNode &table, bool inserts)
{
    QStringList out;
    for (const auto &field : table.fields)
        out << (inserts ? field.insertText : field.text);
    return out;
}

void createTable(Database &db, const QString &name, const FieldDefs &defs)
{
    Table t;
    t.setDatabase(&db);
    t.setTableName(name);
    t.setFieldDefs(defs);
    t.createTable();
}

} // namespace

class TestDatabaseStructure : public QObject
{
    Q_OBJECT

private slots:
    void sqliteNodesAndQuoting()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.sqlite"));
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "setup");
            raw.setDatabaseName(file);
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            QVERIFY(q.exec("CREATE TABLE people (ID INTEGER, \"LAST NAME\" VARCHAR(30), "
                           "\"Order\" INTEGER, \"A (B)\" REAL)"));
            QVERIFY(q.exec("CREATE TABLE \"Zeta Items\" (N INTEGER)"));
            QVERIFY(q.exec("CREATE TABLE alpha (X INTEGER)"));
            // A view over a table that is gone: listed, but its columns
            // cannot be read.
            QVERIFY(q.exec("CREATE TABLE gone (Y INTEGER)"));
            QVERIFY(q.exec("CREATE VIEW broken AS SELECT Y FROM gone"));
            QVERIFY(q.exec("DROP TABLE gone"));
            raw.close();
        }
        QSqlDatabase::removeDatabase("setup");

        auto session = makeSession();
        Database db(session.get());
        db.setDriverName(QStringLiteral("SQLITE"));
        db.setParams({QStringLiteral("DATABASE NAME=") + file});
        DatabaseStructure tree(db);

        // Sorted without regard to case; no field read before it is asked.
        const QStringList names = tableNames(tree);
        QVERIFY2(names.indexOf("alpha") < names.indexOf("people") &&
                     names.indexOf("people") < names.indexOf("Zeta Items"),
                 qPrintable(names.join(',')));
        QVERIFY(!names.contains("sqlite_master"));
        for (int i = 0; i < tree.tableCount(); ++i)
            QVERIFY(!tree.table(i).fieldsRead);

        const auto &people = tree.readFields(names.indexOf("people"));
        QVERIFY(people.unreadableReason.isEmpty());
        QCOMPARE(texts(people, false), (QStringList{"ID (Integer)", "LAST NAME (String[30])",
                                                    "Order (Integer)", "A (B) (Float)"}));
        // Bare where the SQL reads the name as written; quoted for a blank,
        // a reserved word, a parenthesis; capitals, since SQLite ignores the
        // case of names.
        QCOMPARE(texts(people, true), (QStringList{"PEOPLE.ID", "PEOPLE.\"LAST NAME\"",
                                                   "PEOPLE.\"ORDER\"", "PEOPLE.\"A (B)\""}));
        const auto &zeta = tree.readFields(names.indexOf("Zeta Items"));
        QCOMPARE(texts(zeta, true), QStringList{"\"ZETA ITEMS\".N"});

        const auto &broken = tree.readFields(names.indexOf("broken"));
        QVERIFY(broken.fieldsRead);
        QVERIFY(broken.fields.isEmpty());
        QVERIFY2(broken.unreadableReason.contains("gone"), qPrintable(broken.unreadableReason));
    }

    void folderTablesSharingABaseName()
    {
        QTemporaryDir dir;
        auto session = makeSession();
        Database db(session.get());
        db.setDriverName(QStringLiteral("STANDARD"));
        db.setParams({QStringLiteral("PATH=") + dir.path()});
        QVERIFY(db.connect());
        createTable(
            db, "ORDERS.DB",
            {FieldDef("ORDERNO", FieldType::Integer), FieldDef("NOTE", FieldType::String, 12)});
        createTable(db, "ORDERS.DBF", {FieldDef("CUSTNO", FieldType::Float, 8)});
        createTable(db, "CUSTOMER.DBF", {FieldDef("NAME", FieldType::String, 20)});
        // A file with a table's extension but no table inside.
        QFile bad(dir.filePath("BROKEN.DBF"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a table at all");
        bad.close();

        DatabaseStructure tree(db);
        const QStringList names = tableNames(tree);
        QCOMPARE(names, (QStringList{"BROKEN.DBF", "CUSTOMER.DBF", "ORDERS.DB", "ORDERS.DBF"}));

        QCOMPARE(texts(tree.readFields(1), true), QStringList{"CUSTOMER.NAME"});
        QCOMPARE(texts(tree.readFields(1), false), QStringList{"NAME (String[20])"});
        // Two files share ORDERS: the file name says which one is meant.
        QCOMPARE(texts(tree.readFields(2), true),
                 (QStringList{"\"ORDERS.DB\".ORDERNO", "\"ORDERS.DB\".NOTE"}));
        QCOMPARE(texts(tree.readFields(3), true), QStringList{"\"ORDERS.DBF\".CUSTNO"});
        // The names work in the folder's SQL as inserted.
        Query q;
        q.setDatabase(&db);
        q.setSqlText(QStringLiteral("SELECT \"ORDERS.DB\".NOTE, CUSTOMER.NAME FROM \"ORDERS.DB\", "
                                    "CUSTOMER"));
        q.open();
        QCOMPARE(q.fieldCount(), 2);
        q.close();
        // A FROM list names the file and keeps the base name as correlation.
        const SqlNameStyle style = SqlNameStyle::forDatabase(&db);
        QCOMPARE(style.fromItem("ORDERS.DB"), QStringLiteral("\"ORDERS.DB\" ORDERS"));
        QCOMPARE(style.fromItem("CUSTOMER.DBF"), QStringLiteral("CUSTOMER"));

        const auto &broken = tree.readFields(0);
        QVERIFY(broken.fields.isEmpty());
        QVERIFY(!broken.unreadableReason.isEmpty());
        // The other tables are not disturbed by the one that failed.
        QCOMPARE(tree.table(3).fields.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseStructure)
#include "tst_databasestructure.moc"
