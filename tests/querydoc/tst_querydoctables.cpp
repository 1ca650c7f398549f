// Tables placed on a query document, read from real databases: a SQLite
// file, the test PostgreSQL server, a Firebird file and a folder of Paradox
// and dBASE tables.  The offered table list, field types, sizes, required
// and key flags and display formats.
#include "engine/fielddef.h"
#include "engine/indexdef.h"
#include "engine/table.h"
#include "sqldriver/sqltestdatabase.h"

#include "docfixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::DocFixture;

namespace {

IndexDef primaryKey(const QString &fields)
{
    IndexDef key;
    key.fields = fields;
    key.primary = true;
    key.unique = true;
    return key;
}

// ITEMS, keyed on ORDERNO and LINE, and CUSTOMER, made through the engine so
// that every database gets the same definitions in its own types.
void makeTables(Database &database, const QString &items, const QString &customer)
{
    Table t;
    t.setDatabase(&database);
    t.setTableName(items);
    t.setFieldDefs({FieldDef("ORDERNO", FieldType::Integer, 0, true),
                    FieldDef("LINE", FieldType::SmallInt, 0, true),
                    FieldDef("PART", FieldType::String, 20, true),
                    FieldDef("PRICE", FieldType::Float), FieldDef("PAID", FieldType::Boolean),
                    FieldDef("SOLD", FieldType::Date), FieldDef("NOTE", FieldType::Memo)});
    t.setIndexDefs({primaryKey(QStringLiteral("ORDERNO;LINE"))});
    t.createTable();

    Table c;
    c.setDatabase(&database);
    c.setTableName(customer);
    c.setFieldDefs({FieldDef("CUSTNO", FieldType::Integer, 0, true),
                    FieldDef("COMPANY", FieldType::String, 30)});
    c.setIndexDefs({primaryKey(QStringLiteral("CUSTNO"))});
    c.createTable();
}

QString describe(const TMyFieldDef &f)
{
    return QStringLiteral("%1 %2(%3)%4%5 '%6'%7")
        .arg(f.FieldName, fieldTypeName(fieldTypeFromCode(f.DataType)))
        .arg(f.Size)
        .arg(f.Required ? QStringLiteral(" required") : QString())
        .arg(f.InPrimaryKey ? QStringLiteral(" key") : QString())
        .arg(f.DefaultFormat)
        .arg(f.HasFormat ? QStringLiteral(" formatted") : QString());
}

} // namespace

class TestQueryDocTables : public QObject
{
    Q_OBJECT

    // The fields of ITEMS.  A Paradox memo has a size: the bytes of it kept
    // in the table itself.
    static QStringList expectedItems(int memoSize = 0)
    {
        return {
            QStringLiteral("ORDERNO Integer(0) required key '0' formatted"),
            QStringLiteral("LINE SmallInt(0) required key '0' formatted"),
            QStringLiteral("PART String(20) required ''"),
            QStringLiteral("PRICE Float(0) ',#0.00' formatted"),
            QStringLiteral("PAID Boolean(0) '' formatted"),
            QStringLiteral("SOLD Date(0) '' formatted"),
            QStringLiteral("NOTE Memo(%1) ''").arg(memoSize),
        };
    }

    // Places ITEMS and checks its fields; then the table list, with the
    // context's names empty (filled from the database) and given.
    void checkDocument(DocFixture &f, const QString &items, const QStringList &expected)
    {
        TTolmarTable *table = f.doc->AddTable(items);
        QCOMPARE(table->TableName, items);
        QCOMPARE(table->ShortName, QStringLiteral("ITEMS"));
        QStringList fields;
        for (int i = 0; i < table->FieldCount(); ++i) {
            QCOMPARE(table->Fields(i)->Table, table);
            fields << describe(*table->Fields(i));
        }
        QCOMPARE(fields, expected);
        QCOMPARE(table->FindField(QStringLiteral("price")), table->Fields(3));
        QVERIFY(!table->FindField(QStringLiteral("PRICES")));

        QCOMPARE(f.doc->TableList(), (QStringList{"CUSTOMER", "ITEMS"}));
        QCOMPARE(f.tableNames, (QStringList{"CUSTOMER", "ITEMS"}));
        // Given names are kept as written when the database has the table
        // named up to their first ".".
        f.tableNames = {"items;TRUE", "MISSING", "Customer.DB;x", "ITEMSX"};
        QCOMPARE(f.doc->TableList(), (QStringList{"Customer.DB", "items"}));
    }

private slots:
    void sqlite()
    {
        TestDatabase db(Backend::Sqlite);
        SQLTEST_REQUIRE(db);
        DocFixture f(db.driverName(), db.params().params);
        makeTables(f.database, "ITEMS", "CUSTOMER");
        checkDocument(f, "ITEMS", expectedItems());
    }

    void postgres()
    {
        TestDatabase db(Backend::Postgres);
        SQLTEST_REQUIRE(db);
        DocFixture f(db.driverName(), db.params().params);
        makeTables(f.database, "ITEMS", "CUSTOMER");
        checkDocument(f, "ITEMS", expectedItems());
    }

    void firebird()
    {
        TestDatabase db(Backend::Firebird);
        SQLTEST_REQUIRE(db);
        DocFixture f(db.driverName(), db.params().params);
        makeTables(f.database, "ITEMS", "CUSTOMER");
        checkDocument(f, "ITEMS", expectedItems());
    }

    // A Paradox table with its compound key and a dBASE table, which has
    // neither a primary index nor required fields, and keeps integers as
    // numbers of 11 digits and no decimals, which their format shows none
    // of.
    void folder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DocFixture f(QStringLiteral("STANDARD"), {QStringLiteral("PATH=") + dir.path()});
        makeTables(f.database, "ITEMS.DB", "CUSTOMER.DBF");
        checkDocument(f, "ITEMS.DB", expectedItems(1));

        TTolmarTable *customer = f.doc->AddTable("CUSTOMER.DBF");
        QCOMPARE(customer->ShortName, QStringLiteral("CUSTOMER"));
        QStringList fields;
        for (int i = 0; i < customer->FieldCount(); ++i)
            fields << describe(*customer->Fields(i));
        QCOMPARE(fields,
                 (QStringList{"CUSTNO Float(11) ',#0' formatted", "COMPANY String(30) ''"}));
    }

    void missingTable()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DocFixture f(QStringLiteral("STANDARD"), {QStringLiteral("PATH=") + dir.path()});
        try {
            f.doc->AddTable(QStringLiteral("GHOST.DB"));
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QLatin1String("GHOST")), qPrintable(e.message()));
        }
        QCOMPARE(f.doc->TableCount(), 0);
        QVERIFY(f.doc->TableNames().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQueryDocTables)
#include "tst_querydoctables.moc"
