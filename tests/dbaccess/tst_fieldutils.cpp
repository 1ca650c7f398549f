// Field and table routines over real in-memory tables of the engine.
#include "common/errors.h"
#include "dbaccess/databasekind.h"
#include "dbaccess/fieldutils.h"
#include "engine/aliascatalog.h"
#include "engine/currency.h"
#include "engine/database.h"
#include "engine/field.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QtTest>

using namespace dorvane;

class TestFieldUtils : public QObject
{
    Q_OBJECT

    std::unique_ptr<Session> m_session;
    std::unique_ptr<Database> m_database;

    // Returns a new, still closed Table object bound to PEOPLE, so each caller decides whether to
    // open it; pictureAndMemoFields relies on it being closed at first.
    std::unique_ptr<Table> people()
    {
        auto t = std::make_unique<Table>();
        t->setDatabase(m_database.get());
        t->setTableName(QStringLiteral("PEOPLE"));
        return t;
    }

private slots:
    // Qt Test calls init before every test function, so each test starts from a new session,
    // database and PEOPLE table with the same five records. setValuesOnAllRecords turns every CITY
    // into Plzen, yet the later tests still expect three Brno records, which only holds because of
    // this rebuild.
    void init()
    {
        m_session = std::make_unique<Session>();
        m_database = std::make_unique<Database>(m_session.get());
        m_database->setDriverName(QStringLiteral("MEMORY"));
        QVERIFY(m_database->connect());
        auto t = people();
        // Six fields: three plain ones, then a graphic, a memo and a bytes field.
        // FieldNamesOfTable with true returns only the first three, and pictureAndMemoFields uses
        // PHOTO and NOTE.
        t->setFieldDefs(
            {FieldDef("ID", FieldType::Integer, 0, true), FieldDef("NAME", FieldType::String, 20),
             FieldDef("CITY", FieldType::String, 20), FieldDef("PHOTO", FieldType::Graphic),
             FieldDef("NOTE", FieldType::Memo), FieldDef("RAW", FieldType::Bytes, 4)});
        // The second, unnamed index over ID is the one keysAndFieldNames expects FirstPrimaryIndex
        // to report, as position 1, with PrimaryKeyFieldList giving "ID".
        t->setIndexDefs({IndexDef{"BYNAME", "NAME", false, false, false, false, QString()},
                         IndexDef{QString(), "ID", true, true, false, false, QString()}});
        t->createTable();
        t->open();
        // Each record fills only ID, NAME and CITY, and the other fields stay null. Odd IDs get
        // Brno and even ones Praha, so IDs 1, 3 and 5 make the three Brno records that the filter
        // test counts.
        for (int i = 1; i <= 5; ++i)
            t->appendRecord({i, QStringLiteral("n%1").arg(i),
                             i % 2 ? QStringLiteral("Brno") : QStringLiteral("Praha")});
    }

    void variantTypes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("type");
        QTest::newRow("string") << 1 << int(QMetaType::QString);
        QTest::newRow("small int") << 2 << int(QMetaType::Short);
        QTest::newRow("word") << 4 << int(QMetaType::Int);
        QTest::newRow("autoinc") << 14 << int(QMetaType::Int);
        QTest::newRow("float is real") << 6 << int(QMetaType::Double);
        QTest::newRow("bcd is real") << 8 << int(QMetaType::Double);
        QTest::newRow("time is a date") << 10 << int(QMetaType::QDateTime);
        QTest::newRow("bytes unsupported") << 12 << -1;
        QTest::newRow("memo unsupported") << 16 << -1;
        QTest::newRow("unknown unsupported") << 0 << -1;
    }
    void variantTypes()
    {
        QFETCH(int, code);
        QFETCH(int, type);
        // A negative expected type marks the rows where VariantTypeOfFieldType must throw a
        // ConvertError; QFAIL is reached only if the call returns normally.
        if (type < 0) {
            try {
                VariantTypeOfFieldType(code);
                QFAIL("no error");
            } catch (const ConvertError &e) {
                QCOMPARE(e.message(), QStringLiteral("Unsupported Variant Format"));
            }
            return;
        }
        QCOMPARE(VariantTypeOfFieldType(code).id(), type);
    }

    // Text is parsed into the type that the code asks for, and an invalid QVariant stays invalid.
    // The currency row stores 1.25 as raw 12500, so the raw value is the amount times 10000. Text
    // that does not parse and a byte array for code 12 throw a ConvertError.
    void conversions()
    {
        QCOMPARE(ConvertToFieldType(QStringLiteral("12"), 3).toInt(), 12);
        QCOMPARE(ConvertToFieldType(QStringLiteral("2.5"), 6).toDouble(), 2.5);
        QCOMPARE(ConvertToFieldType(1.25, 7).value<Currency>(), Currency::fromRaw(12500));
        QVERIFY(!ConvertToFieldType(QVariant(), 3).isValid());
        QVERIFY_THROWS_EXCEPTION(ConvertError, ConvertToFieldType(QStringLiteral("abc"), 7));
        QVERIFY_THROWS_EXCEPTION(ConvertError, ConvertToFieldType(QByteArray("x"), 12));
    }

    void typeNames()
    {
        QCOMPARE(FieldTypeName(1), QStringLiteral("String"));
        QCOMPARE(FieldTypeName(18), QStringLiteral("Fmt memo"));
        QCOMPARE(FieldTypeName(22), QStringLiteral("Cursor"));
    }

    // Works on a closed table, so the keys and field names come from the definitions set up in
    // init.
    void keysAndFieldNames()
    {
        auto t = people();
        QCOMPARE(FirstPrimaryIndex(t.get()), 1);
        QCOMPARE(PrimaryKeyFieldList(t.get()), QStringLiteral("ID"));
        QCOMPARE(FieldNamesOfTable(t.get(), false),
                 QStringList({"ID", "NAME", "CITY", "PHOTO", "NOTE", "RAW"}));
        QCOMPARE(FieldNamesOfTable(t.get(), true), QStringList({"ID", "NAME", "CITY"}));
    }

    void fieldByNameIgnoringCase()
    {
        auto t = people();
        t->open();
        // The part before the dot is dropped and case is ignored, so "q.name" finds NAME; a
        // missing name throws an Error whose message has two blanks after "Field".
        QCOMPARE(FieldByNameIgnoringCase(t.get(), QStringLiteral("q.name"))->fieldName(),
                 QStringLiteral("NAME"));
        try {
            FieldByNameIgnoringCase(t.get(), QStringLiteral("T.MISSING"));
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Field  MISSING Not found"));
        }
    }

    void pictureAndMemoFields()
    {
        auto t = people();
        QVERIFY(
            !IsPictureField(t->findField(QStringLiteral("PHOTO")), false)); // closed: no fields yet
        t->open();
        // Once the table is open the fields exist, and PHOTO counts as a picture field when the
        // second argument is true.
        QVERIFY(IsPictureField(t->fieldByName(QStringLiteral("PHOTO")), true));
        QVERIFY(!IsPictureField(t->fieldByName(QStringLiteral("NOTE")), false));
        QVERIFY(IsMemoField(t->fieldByName(QStringLiteral("NOTE"))));
        QVERIFY(!IsMemoField(t->fieldByName(QStringLiteral("NAME"))));
    }

    // Names and values are both lists split on ';', and pairs match by position. The empty text
    // after "Plzen;" makes NAME null in every record. Progress ends at 100, and the current record
    // goes back to number 3 once the update is done.
    void setValuesOnAllRecords()
    {
        auto t = people();
        t->open();
        t->setRecordNumber(3);
        int lastProgress = 0;
        SetValuesOnAllRecords(t.get(), QStringLiteral("CITY;NAME"), QStringLiteral("Plzen;"), true,
                              [&](int p) { lastProgress = p; });
        QCOMPARE(lastProgress, 100);
        QCOMPARE(t->recordNumber(), 3);
        for (t->first(); !t->eof(); t->next()) {
            QCOMPARE(t->fieldByName(QStringLiteral("CITY"))->asString(), QStringLiteral("Plzen"));
            QVERIFY(t->fieldByName(QStringLiteral("NAME"))->isNull());
        }
    }

    void setValuesWhereRecordsLeaveTheFilter()
    {
        // Records that stop matching the filter drop out of the data set;
        // none of the others may be skipped.
        auto t = people();
        t->open();
        t->setFilterText(QStringLiteral("CITY = 'Brno'"));
        t->setFiltered(true);
        // With the filter on, only the three Brno records (IDs 1, 3 and 5) remain.
        QCOMPARE(t->recordCount(), 3);
        // Each record that is changed stops matching the filter and leaves the data set at once;
        // moving to the next record anyway would skip one, and the count of 3 Ostrava records
        // checked below would fail.
        SetValuesOnAllRecords(t.get(), QStringLiteral("CITY"), QStringLiteral("Ostrava"), true);
        QCOMPARE(t->recordCount(), 0);
        t->setFiltered(false);
        int ostrava = 0;
        for (t->first(); !t->eof(); t->next())
            ostrava +=
                t->fieldByName(QStringLiteral("CITY"))->asString() == QLatin1String("Ostrava");
        QCOMPARE(ostrava, 3);
    }

    // Two names against three values are refused before any record is written, so the first record
    // still shows Brno after the error.
    void unequalListsChangeNothing()
    {
        auto t = people();
        t->open();
        try {
            SetValuesOnAllRecords(t.get(), QStringLiteral("CITY;NAME"), QStringLiteral("a;b;c"),
                                  true);
            QFAIL("no error");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("The field count is not equal to value count"));
        }
        t->first();
        QCOMPARE(t->fieldByName(QStringLiteral("CITY"))->asString(), QStringLiteral("Brno"));
    }

    // Columns in grid order; the ones a condition cannot use are left out,
    // a column shown twice is listed twice.
    void gridFieldListText()
    {
        Table t;
        t.setDatabase(m_database.get());
        t.setTableName(QStringLiteral("ITEMS"));
        t.setFieldDefs({FieldDef("ID", FieldType::Integer),
                        FieldDef("LABEL", FieldType::String, 20), FieldDef("DATA", FieldType::Blob),
                        FieldDef("RAW", FieldType::Bytes, 4),
                        FieldDef("VRAW", FieldType::VarBytes, 8), FieldDef("NOTE", FieldType::Memo),
                        FieldDef("PRICE", FieldType::Currency)});
        t.createTable();
        // TOTAL is added through CreateField after the table has been created, and the expected
        // text below leaves it out, as it does DATA, RAW, VRAW and the column without a field.
        QVERIFY(CreateField(6, &t, QStringLiteral("TOTAL")));
        t.open();
        auto field = [&](const char *name) { return t.fieldByName(QString::fromLatin1(name)); };
        const QList<GridColumnField> columns{
            {field("PRICE"), QStringLiteral("Price")}, {field("ID"), QStringLiteral("Number")},
            {field("DATA"), QStringLiteral("Data")},   {field("RAW"), QStringLiteral("Raw")},
            {field("VRAW"), QStringLiteral("Raw 2")},  {nullptr, QStringLiteral("Picture")},
            {field("TOTAL"), QStringLiteral("Total")}, {field("NOTE"), QString()},
            {field("LABEL"), QStringLiteral("Label")}, {field("ID"), QStringLiteral("Id again")}};
        // Each kept column gives name:type:title, and the columns are joined by ';'. NOTE has an
        // empty title and so keeps its trailing colon, and ID appears twice because two columns
        // show it.
        QCOMPARE(GridFieldListText(columns),
                 QStringLiteral("PRICE:Currency:Price;ID:Integer:Number;NOTE:Memo:;"
                                "LABEL:String:Label;ID:Integer:Id again"));
        QCOMPARE(GridFieldListText({}), QString());
    }

    void kindsOfDatabases()
    {
        Alias sales;
        sales.name = QStringLiteral("SALES");
        sales.driverName = QStringLiteral("MSSQL");
        sales.params = {QStringLiteral("DATABASE NAME=sales")};
        m_session->aliases().set(sales);
        // The alias is stored as SALES but found as "sales", so looking up an alias ignores case.
        QCOMPARE(AliasKind(*m_session, QStringLiteral("sales")), int(dkMsSql));
        Database db(m_session.get());
        db.setAliasName(QStringLiteral("SALES"));
        // A database with only an alias name takes its kind from the alias's MSSQL driver.
        QCOMPARE(DatabaseKindOf(&db), int(dkMsSql));
        // For an MS SQL database the owner prefix before the dot is removed from the entry.
        QCOMPARE(TableNameOfEntry(QStringLiteral("dbo.orders"), &db), QStringLiteral("orders"));
        // Setting a driver name after the alias changes the kind that is reported, so the driver
        // name takes precedence.
        db.setDriverName(QStringLiteral("INTRBASE"));
        QCOMPARE(DatabaseKindOf(&db), int(dkInterBase));
        // A null database and the MEMORY database both give 0, which is no known kind.
        QCOMPARE(DatabaseKindOf(nullptr), 0);
        QCOMPARE(DatabaseKindOf(m_database.get()), 0);
    }
};

QTEST_MAIN(TestFieldUtils)
#include "tst_fieldutils.moc"
