/*
 * Exercises the in-memory table driver through the engine's Table and MemoryTable classes. Before
 * each test, init builds a fresh session and MEMORY database holding CITIES.DB, with five rows and
 * five indexes. The rows live in the database, not in a Table object. So every Table that
 * openTable opens later by name sees them, including writes made through another open Table. Tests
 * that need other columns build a standalone MemoryTable instead. Most checks compare the sequence
 * that ids reports in the current order, or an expected error text.
 */
#include "common/errors.h"
#include "engine/contract/testsupport.h"
#include "engine/database.h"
#include "engine/memory/memorytable.h"
#include "engine/session.h"
#include "engine/table.h"

#include <QTest>

using namespace dorvane;
using namespace dorvane::test;

namespace {

// Builds an IndexDef with the flags in the order primary, unique, descending and case-insensitive,
// plus an empty trailing member. The fields argument names one column or several joined by ';', as
// in "CITY;NAME".
IndexDef index(const QString &name, const QString &fields, bool primary = false,
               bool unique = false, bool descending = false, bool caseInsensitive = false)
{
    return IndexDef{name, fields, primary, unique, descending, caseInsensitive, QString()};
}

} // namespace

class TestMemoryTable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void indexOrders_data();
    void indexOrders();
    void changingIndexKeepsRecord();
    void findKey();
    void locateUsesAnyIndexButCurrentOrder();
    void ranges();
    void uniqueIndexRefusesDuplicates();
    void autoIncrement();
    void exclusiveOpen();
    void emptyTable();
    void structureReadableWhileClosed();
    void noReferentialRules();
    void persistentFields();
    void valuesOfEveryType();
    void deletesKeepPositionsAndBookmarks();

private:
    // Opens a new Table on the shared database under the lower-case name "cities.db", so each use
    // also checks that table names match regardless of case. An empty indexName keeps the primary,
    // ID, order.
    std::unique_ptr<Table> openTable(const QString &indexName = QString());

    // Declared before m_database so it is destroyed after it, because the database was built with
    // a raw pointer to this session.
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Database> m_database;
};

// QTest runs this before every test slot, so each test starts from the same five rows whatever the
// previous test changed.
void TestMemoryTable::init()
{
    m_session = std::make_unique<Session>();
    m_database = std::make_unique<Database>(m_session.get());
    m_database->setDriverName(QStringLiteral("MEMORY"));
    QVERIFY(m_database->connect());

    // This Table only creates and fills CITIES.DB. It closes at the end of init, while the rows
    // stay in the database for later opens.
    Table t;
    t.setDatabase(m_database.get());
    t.setTableName(QStringLiteral("CITIES.DB"));
    t.setFieldDefs({FieldDef("ID", FieldType::Integer, 0, true),
                    FieldDef("NAME", FieldType::String, 10),
                    FieldDef("CITY", FieldType::String, 10)});
    // The unnamed primary index is on ID. The three NAME indexes differ only in case handling and
    // direction, and BYCITY sorts by CITY and then by NAME.
    t.setIndexDefs({index(QString(), "ID", true), index("BYNAME", "NAME"),
                    index("BYNAME_CI", "NAME", false, false, false, true),
                    index("BYNAME_DESC", "NAME", false, false, true),
                    index("BYCITY", "CITY;NAME")});
    t.createTable();
    t.open();
    // Slot order (natural order) differs from every index order.
    t.appendRecord({1, "b", "X"});
    t.appendRecord({2, "A", "Y"});
    t.appendRecord({3, "a", "X"});
    t.appendRecord({4, "C", QVariant()});
    t.appendRecord({5, "B", "Y"});
}

std::unique_ptr<Table> TestMemoryTable::openTable(const QString &indexName)
{
    auto t = std::make_unique<Table>();
    t->setDatabase(m_database.get());
    t->setTableName(QStringLiteral("cities.db"));
    t->setIndexName(indexName);
    t->open();
    return t;
}

void TestMemoryTable::indexOrders_data()
{
    QTest::addColumn<QString>("indexName");
    QTest::addColumn<QList<int>>("expected");
    // Rows are (ID, NAME, CITY): 1 b X, 2 A Y, 3 a X, 4 C null, 5 B Y. Case-sensitive order puts
    // capitals first, so A, B, C, a, b gives 2, 5, 4, 3, 1.
    QTest::newRow("primary") << "" << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("case-sensitive") << "BYNAME" << QList<int>{2, 5, 4, 3, 1};
    // Equal keys keep the order they were added in.
    QTest::newRow("case-insensitive") << "byname_ci" << QList<int>{2, 3, 1, 5, 4};
    // Descending is the exact reverse of BYNAME: b, a, C, B, A gives 1, 3, 4, 5, 2. In the row
    // above, A/a gives 2 then 3 and b/B gives 1 then 5, and the lower-case "byname_ci" still finds
    // the index.
    QTest::newRow("descending") << "BYNAME_DESC" << QList<int>{1, 3, 4, 5, 2};
    // The null CITY of ID 4 sorts first. Then come the X rows with names a, b (3, 1), then the Y
    // rows with A, B (2, 5).
    QTest::newRow("two fields, nulls first") << "BYCITY" << QList<int>{4, 3, 1, 2, 5};
}

void TestMemoryTable::indexOrders()
{
    QFETCH(QString, indexName);
    QFETCH(QList<int>, expected);
    auto t = openTable(indexName);
    QCOMPARE(ids(*t), expected);
    // The order holds after a write that moves a row away and back.
    t->first();
    // The first row is renamed "zz" and then given its old name back. For "case-insensitive" that
    // row is ID 2 'A'. It is re-posted after its tie, 3 'a', yet must sort ahead of it again, so
    // the order of ties cannot depend on when an entry was last written.
    const int firstId = currentId(*t);
    const QString name = t->fieldByName(u"NAME")->asString();
    t->edit();
    t->fieldByName(u"NAME")->setValue(QStringLiteral("zz"));
    t->post();
    // After the post the row may sit elsewhere in the order, so it is found again by ID before its
    // name is restored.
    t->locate(QStringLiteral("ID"), firstId);
    t->edit();
    t->fieldByName(u"NAME")->setValue(name);
    t->post();
    QCOMPARE(ids(*t), expected);
}

void TestMemoryTable::changingIndexKeepsRecord()
{
    auto t = openTable();
    // Record numbers are 1-based. Record 3 in ID order is ID 3, which is 4th in BYNAME order (2,
    // 5, 4, 3, 1).
    t->setRecordNumber(3);
    t->setIndexName(QStringLiteral("BYNAME"));
    QCOMPARE(currentId(*t), 3);
    QCOMPARE(t->recordNumber(), 4);
    QCOMPARE(t->indexFieldNames(), QStringList{"NAME"});
    // A failed index change throws and leaves both the index and the current record as they were.
    QCOMPARE(errorText([&] { t->setIndexName(QStringLiteral("NOPE")); }),
             QStringLiteral("Index 'NOPE' not found"));
    QCOMPARE(currentId(*t), 3);
    QCOMPARE(t->indexName(), QStringLiteral("BYNAME"));
}

void TestMemoryTable::findKey()
{
    auto t = openTable(QStringLiteral("BYNAME"));
    // BYNAME compares case-sensitively, so "B" finds ID 5 and not ID 1 'b'.
    QVERIFY(t->findKey({"B"}));
    QCOMPARE(currentId(*t), 5);
    QVERIFY(!t->findKey({"Z"}));
    QCOMPARE(currentId(*t), 5);
    // findNearest goes to the first key not below the one given. After "Bz" in A, B, C, a, b comes
    // "C", which is ID 4.
    t->findNearest({"Bz"});
    QCOMPARE(currentId(*t), 4);
    // A key beyond every entry leaves the cursor on the last row, ID 1 'b', and sets eof.
    t->findNearest({"zzz"});
    QCOMPARE(currentId(*t), 1);
    QVERIFY(t->eof());

    t->setIndexName(QStringLiteral("BYCITY"));
    // A key with fewer values than the index has fields matches on the leading fields. The first
    // CITY 'Y' in BYCITY order is ID 2 'A'.
    QVERIFY(t->findKey({"Y"}));
    QCOMPARE(currentId(*t), 2);
    QVERIFY(t->findKey({"X", "b"}));
    QCOMPARE(currentId(*t), 1);

    // Under a filter the key must be among the records shown.
    t->setFilterText(QStringLiteral("ID <> 2"));
    t->setFiltered(true);
    // ID 2 is filtered out, so the next 'Y' row, ID 5, is found.
    QVERIFY(t->findKey({"Y"}));
    QCOMPARE(currentId(*t), 5);
    QVERIFY(!t->findKey({"X", "A"}));
    QCOMPARE(currentId(*t), 5);

    t->setIndexName(QString());
    // The key is given as text and still matches the integer ID 4.
    QVERIFY(t->findKey({"4"}));
    QCOMPARE(currentId(*t), 4);
}

void TestMemoryTable::locateUsesAnyIndexButCurrentOrder()
{
    // CITY 'X' is first found by the BYCITY index at ID 3, but in ID order
    // the first match is ID 1.
    auto t = openTable();
    QVERIFY(t->locate(QStringLiteral("CITY"), QStringLiteral("X")));
    QCOMPARE(currentId(*t), 1);
    t->setIndexName(QStringLiteral("BYNAME"));
    // locate keeps the current index: ID 1 'b' is fifth, the last, in BYNAME order.
    QVERIFY(t->locate(QStringLiteral("ID"), 1));
    QCOMPARE(t->recordNumber(), 5);
    // With these options "b" matches ID 5 'B', which comes before ID 1 'b' in BYNAME order. So
    // case is ignored, and the first match in the current order wins.
    QVERIFY(t->locate(QStringLiteral("NAME"), QStringLiteral("b"), {true, false}));
    QCOMPARE(currentId(*t), 5);
}

void TestMemoryTable::ranges()
{
    auto t = openTable(QStringLiteral("BYCITY"));
    // setRange takes effect at once and matches a partial key on CITY alone. recordCount then
    // counts only the rows inside the range.
    t->setRange({"X"}, {"X"});
    QVERIFY(t->hasRange());
    QCOMPARE(ids(*t), QList<int>({3, 1}));
    QCOMPARE(t->recordCount(), 2);

    // An empty start leaves the range open below. setRangeStart and setRangeEnd take effect only
    // at applyRange. The end is inclusive, so the range holds null CITY (4) and X 'a' (3).
    t->setRangeStart({});
    t->setRangeEnd({"X", "a"});
    t->applyRange();
    QCOMPARE(ids(*t), QList<int>({4, 3}));

    // An empty end leaves the range open above: from X 'b' (1) through Y 'A' (2) and Y 'B' (5).
    t->setRange({"X", "b"}, {});
    QCOMPARE(ids(*t), QList<int>({1, 2, 5}));
    // A record posted outside the range leaves the view.
    t->locate(QStringLiteral("ID"), 2);
    t->edit();
    // The key (A, A) sorts before the range start (X, b).
    t->fieldByName(u"CITY")->setValue(QStringLiteral("A"));
    t->post();
    QCOMPARE(ids(*t), QList<int>({1, 5}));

    t->setRange({"Y"}, {"Y"});
    t->setFilterText(QStringLiteral("ID > 4"));
    t->setFiltered(true);
    QCOMPARE(ids(*t), QList<int>({5}));
    t->setFiltered(false);

    // Cancelling the range keeps the current record and counts all five rows again.
    t->cancelRange();
    QVERIFY(!t->hasRange());
    QCOMPARE(currentId(*t), 5);
    QCOMPARE(t->recordCount(), 5);

    t->setIndexName(QString());
    // A MemoryTable without index definitions has only its natural order, and a range needs an
    // active index.
    auto natural = std::make_unique<MemoryTable>();
    natural->setFieldDefs({FieldDef("ID", FieldType::Integer)});
    natural->createTable();
    natural->open();
    QCOMPARE(errorText([&] { natural->setRange({1}, {2}); }), QStringLiteral("No index is active"));
}

void TestMemoryTable::uniqueIndexRefusesDuplicates()
{
    MemoryTable t;
    t.setFieldDefs({FieldDef("ID", FieldType::Integer), FieldDef("CODE", FieldType::String, 5)});
    // CODE is unique and case-insensitive, so "ABC" collides with "abc".
    t.setIndexDefs({index(QString(), "ID", true), index("CODE", "CODE", false, true, false, true)});
    t.createTable();
    t.open();
    t.appendRecord({1, "abc"});
    t.appendRecord({2, "def"});
    // The refused append throws, leaves the table in Browse state and adds no row.
    QCOMPARE(errorText([&] { t.appendRecord({3, "ABC"}); }), QStringLiteral("Key violation"));
    QCOMPARE(t.state(), DataSetState::Browse);
    QCOMPARE(t.recordCount(), 2);

    t.first();
    // ID 1 is edited to "DEF", which collides with ID 2 "def"; cancel then drops the refused
    // change.
    t.edit();
    t.fieldByName(u"CODE")->setValue(QStringLiteral("DEF"));
    QCOMPARE(errorText([&] { t.post(); }), QStringLiteral("Key violation"));
    t.cancel();
    // The refused update left both indexes as they were.
    QCOMPARE(ids(t), QList<int>({1, 2}));
    t.setIndexName(QStringLiteral("CODE"));
    QCOMPARE(ids(t), QList<int>({1, 2}));
    // The case-insensitive index finds ID 1 'abc' from "ABC".
    QVERIFY(t.findKey({"ABC"}));
    QCOMPARE(currentId(t), 1);
    // Changing only the case of a case-insensitive unique key is allowed.
    t.edit();
    t.fieldByName(u"CODE")->setValue(QStringLiteral("ABC"));
    QVERIFY(t.post());
}

void TestMemoryTable::autoIncrement()
{
    MemoryTable t;
    t.setFieldDefs({FieldDef("ID", FieldType::AutoInc), FieldDef("NAME", FieldType::String, 5)});
    t.createTable();
    t.open();
    // An AutoInc field is read-only to the user, and its values are assigned at post.
    QVERIFY(t.fieldByName(u"ID")->isReadOnly());
    for (const char *name : {"a", "b", "c"}) {
        t.append();
        t.fieldByName(u"NAME")->setValue(QString::fromLatin1(name));
        t.post();
    }
    QCOMPARE(currentId(t), 3);
    t.deleteRecord();
    // The ID is passed as null and gets assigned. After deleting ID 3 the next value is 4, not 3,
    // so it is not taken from the highest remaining ID.
    t.appendRecord({QVariant(), "d"});
    QCOMPARE(currentId(t), 4);
    // The change is refused already at setValue, before any post. cancel then leaves edit state.
    QCOMPARE(errorText([&] {
                 t.edit();
                 t.fieldByName(u"ID")->setValue(9);
             }),
             QStringLiteral("Field 'ID' cannot be modified"));
    t.cancel();
}

void TestMemoryTable::exclusiveOpen()
{
    auto shared = openTable();
    Table exclusive;
    exclusive.setDatabase(m_database.get());
    exclusive.setTableName(QStringLiteral("CITIES.DB"));
    exclusive.setExclusive(true);
    // An exclusive open fails while another Table has the table open, and it leaves the Table
    // inactive.
    QCOMPARE(errorText([&] { exclusive.open(); }), QStringLiteral("Table CITIES.DB is in use"));
    QVERIFY(!exclusive.isActive());
    shared.reset();
    // Once the shared Table is destroyed, the exclusive open succeeds and in turn blocks shared
    // opens. The message names the table as stored, CITIES.DB, although openTable asks for
    // cities.db.
    exclusive.open();
    QCOMPARE(errorText([&] { openTable(); }), QStringLiteral("Table CITIES.DB is in use"));
    exclusive.close();
    QVERIFY(openTable()->isActive());
}

void TestMemoryTable::emptyTable()
{
    auto t = openTable(QStringLiteral("BYNAME"));
    auto other = openTable();
    // Emptying through one Table clears the rows for the other open Table too, and later appends
    // show in both.
    t->emptyTable();
    QVERIFY(t->isEmpty());
    QCOMPARE(other->recordCount(), 0);
    t->appendRecord({7, "x", "y"});
    QCOMPARE(ids(*t), QList<int>({7}));
    QCOMPARE(ids(*other), QList<int>({7}));
}

// Memory tables know no rules between them: an empty list, not "cannot
// tell"; a table that is not there is still an error.
void TestMemoryTable::noReferentialRules()
{
    const auto rules = m_database->connection()->referentialRules(QStringLiteral("cities.db"));
    QVERIFY(rules.has_value());
    QVERIFY(rules->isEmpty());
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             m_database->connection()->referentialRules(QStringLiteral("NONE")));
}

void TestMemoryTable::structureReadableWhileClosed()
{
    Table t;
    t.setDatabase(m_database.get());
    t.setTableName(QStringLiteral("Cities.db"));
    // Field and index definitions come from the database without opening the Table, found under
    // yet another spelling of the name.
    const FieldDefs defs = t.fieldDefs();
    QCOMPARE(defs.size(), 3);
    QCOMPARE(defs[0], FieldDef("ID", FieldType::Integer, 0, true));
    QCOMPARE(defs[1].size, 10);
    QCOMPARE(t.indexDefs().size(), 5);
    QVERIFY(t.indexDefs()[0].primary);
    // tableNames lists names as stored, and false drops the extension. The patterns match
    // regardless of case, so "c*" finds CITIES.DB.
    QCOMPARE(m_database->tableNames(), QStringList{"CITIES.DB"});
    QCOMPARE(m_database->tableNames(QString(), false), QStringList{"CITIES"});
    QCOMPARE(m_database->tableNames(QStringLiteral("*.txt")), QStringList());
    QCOMPARE(m_database->tableNames(QStringLiteral("c*")), QStringList{"CITIES.DB"});
}

void TestMemoryTable::persistentFields()
{
    auto t = std::make_unique<Table>();
    t->setDatabase(m_database.get());
    t->setTableName(QStringLiteral("CITIES.DB"));
    // Fields created before open are persistent. Open binds only these, in creation order, takes
    // each type from the table, and matches "city" to CITY.
    Field *city = t->createField(QStringLiteral("city"));
    city->setDisplayLabel(QStringLiteral("Town"));
    t->createField(QStringLiteral("ID"));
    t->open();
    QCOMPARE(t->fieldCount(), 2);
    QCOMPARE(t->field(0), city);
    QCOMPARE(city->dataType(), FieldType::String);
    QCOMPARE(city->asString(), QStringLiteral("X"));
    QVERIFY(!t->findField(u"NAME"));
    t->close();
    // Persistent fields and their settings outlive close.
    QCOMPARE(city->displayLabel(), QStringLiteral("Town"));

    t->createField(QStringLiteral("NOPE"));
    // A persistent field naming no column makes open throw and leaves the Table closed.
    // clearFields brings back one field per column.
    QCOMPARE(errorText([&] { t->open(); }), QStringLiteral("Field 'NOPE' not found"));
    QVERIFY(!t->isActive());
    t->clearFields();
    t->open();
    QCOMPARE(t->fieldCount(), 3);
}

void TestMemoryTable::valuesOfEveryType()
{
    MemoryTable t;
    FieldDefs defs;
    // Makes one field for each type code from 1 to kFieldTypeCount - 2, named F<code>, skipping
    // AutoInc, whose values cannot be set. Only String fields get a size.
    for (int code = 1; code < kFieldTypeCount - 1; ++code) {
        const FieldType type = fieldTypeFromCode(code);
        if (type != FieldType::AutoInc)
            defs.append(FieldDef(QStringLiteral("F%1").arg(code), type,
                                 type == FieldType::String ? 40 : 0));
    }
    t.setFieldDefs(defs);
    t.createTable();
    t.open();

    const QByteArray bytes("\0\1\2\377", 4);
    const QString longMemo(300 * 1024, QChar(u'\x0161')); // larger than a shared chunk
    QVariantList values;
    // Each value sits at or near an edge of its type. Types without their own case get the raw
    // bytes, which include a zero byte.
    for (const FieldDef &def : defs) {
        switch (def.type) {
        case FieldType::String:
            values << QStringLiteral("Příliš žluťoučký");
            break;
        case FieldType::SmallInt:
            values << -32768;
            break;
        case FieldType::Integer:
            values << 2147483647;
            break;
        case FieldType::Word:
            values << 65535;
            break;
        case FieldType::Boolean:
            values << false;
            break;
        case FieldType::Float:
            values << -1.25e-300;
            break;
        case FieldType::Currency:
            values << QVariant::fromValue(Currency::fromRaw(-922337203685477580));
            break;
        case FieldType::BCD:
            values << 12.5;
            break;
        case FieldType::Date:
            values << QDate(1, 1, 1);
            break;
        case FieldType::Time:
            values << QTime(23, 59, 59, 999);
            break;
        case FieldType::DateTime:
            values << QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8, 1));
            break;
        case FieldType::Memo:
            values << longMemo;
            break;
        case FieldType::FmtMemo:
            values << QStringLiteral("{\\rtf1}");
            break;
        default:
            values << bytes;
            break;
        }
    }
    t.appendRecord(values);
    // A list of defs.size() invalid QVariants appends a row that is null in every field.
    t.appendRecord(QVariantList(defs.size()));
    t.first();
    for (int i = 0; i < defs.size(); ++i)
        QCOMPARE(t.field(i)->value(), values[i]);
    t.next();
    for (int i = 0; i < defs.size(); ++i)
        QVERIFY2(t.field(i)->isNull(), qPrintable(defs[i].name));

    t.first();
    t.edit();
    // Out-of-range integers are refused at setValue, with the limits in the message. F2 takes the
    // signed 16-bit range and F4 the unsigned one.
    QCOMPARE(errorText([&] { t.fieldByName(u"F2")->setValue(40000); }),
             QStringLiteral("40000 is out of range (-32768 to 32767)"));
    QCOMPARE(errorText([&] { t.fieldByName(u"F4")->setValue(-1); }),
             QStringLiteral("-1 is out of range (0 to 65535)"));
    // A long value replaced by a short one reads back short, and the other fields keep their
    // values through the post.
    t.fieldByName(u"F16")->setValue(QStringLiteral("short now"));
    t.post();
    QCOMPARE(t.fieldByName(u"F16")->asString(), QStringLiteral("short now"));
    QCOMPARE(t.fieldByName(u"F1")->value(), values[0]);
}

void TestMemoryTable::deletesKeepPositionsAndBookmarks()
{
    MemoryTable t;
    t.setFieldDefs({FieldDef("ID", FieldType::Integer)});
    t.createTable();
    t.open();
    // IDs 0 to 999 are stored in natural order, so record number n holds ID n - 1.
    for (int i = 0; i < 1000; ++i)
        t.appendRecord({i});
    t.setRecordNumber(901);
    const Bookmark mark = t.bookmark();
    // This deletes 100 rows, IDs 100 to 199, all before the bookmarked ID 900.
    for (int i = 100; i < 200; ++i) {
        QVERIFY(t.locate(QStringLiteral("ID"), i));
        t.deleteRecord();
    }
    QCOMPARE(t.recordCount(), 900);
    // The bookmark still reaches ID 900, now at record 801, which is 901 - 100.
    t.gotoBookmark(mark);
    QCOMPARE(currentId(t), 900);
    QCOMPARE(t.recordNumber(), 801);
    t.setRecordNumber(100);
    // Record 100 is ID 99, and the next row skips the deleted gap to ID 200.
    QCOMPARE(currentId(t), 99);
    t.next();
    QCOMPARE(currentId(t), 200);
    // Rows added after deletes go to the end of the natural order.
    t.appendRecord({5000});
    t.last();
    QCOMPARE(currentId(t), 5000);
}

// Runs the slots without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMemoryTable)
#include "tst_memorytable.moc"
