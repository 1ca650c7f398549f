// The query document model on a real SQLite database: refusals that leave
// no trace, column identifiers, union levels and print groups moving down
// when their first member goes, tables coming and going, calculators
// resolving the columns they read, the workspace, and the document query's
// close and post hooks.
#include "common/errors.h"
#include "engine/field.h"
#include "engine/query.h"
#include "querydoc/lookupcontrol.h"
#include "querydoc/querynames.h"

#include "docfixture.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace dorvane;
using dorvane::test::DocFixture;
using dorvane::test::dumpDoc;

namespace {

// Returns the message of an Error the action throws, or an empty string when it finishes.
// Exceptions of other types pass on to the test framework.
QString messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

// One refused action: the document it is tried on and the exact message.
struct Refusal
{
    // Row name shown by QTest in the data-driven test.
    const char *name;
    // Sets up the document; the snapshot is taken after it.
    std::function<void(DocFixture &)> build;
    // The action that must throw. It runs after the snapshot, so the second dump can show whether
    // it changed anything.
    std::function<void(DocFixture &)> act;
    // Exact text expected from Error::message().
    QString message;
};

// FindColumn throws Error for an unknown id, as the first refusal row shows, so a mistyped id
// fails the test with that message.
TTolmarColumn *col(DocFixture &f, const char *id)
{
    return f.doc->FindColumn(QString::fromLatin1(id));
}

// The refusal rows compare these texts exactly, so they must match the document's messages
// character for character.
const QString kOnlyInUnion =
    QStringLiteral("Cannot delete field because it is the only one in it`s union group");
const QString kOnlyInPrint =
    QStringLiteral("Cannot delete field because it is the only one in it`s print group");
// Prefix only: each row appends the id of the calculated column that reads the deleted one.
const QString kUsedBy =
    QStringLiteral("You cannot delete field because it is used in expression for field ");

// Levels 0..3 with one column each: A, B, C, D.
void fourLevels(DocFixture &f)
{
    // The third argument is the union level. Deleting B or C would leave an empty level between
    // others, which is refused; D on the top level may go.
    f.column("CUSTOMER", "A", 0);
    f.column("ORDERS", "B", 1);
    f.column("ORDERS", "C", 2);
    f.column("CUSTOMER", "D", 3);
}

const std::vector<Refusal> &refusals()
{
    // Built once on the first call and shared. The _data function stores only an index into it,
    // and the test fetches the row by that index.
    static const std::vector<Refusal> table = {
        {"unknown column name, in capitals", [](DocFixture &f) { f.column("ORDERS", "AMOUNT"); },
         [](DocFixture &f) { f.doc->FindColumn("amount2"); },
         QStringLiteral("Unknown column name: AMOUNT2")},
        {"x axis of the graph",
         [](DocFixture &f) {
             f.column("ORDERS", "SALEDATE");
             f.column("ORDERS", "AMOUNT")->Style.FieldInGraph = true;
             // Naming SALEDATE as the graph's X axis is what blocks its deletion.
             f.doc->Props.XAxisField = "SALEDATE";
         },
         [](DocFixture &f) { f.doc->DeleteColumn(col(f, "SALEDATE")); },
         QStringLiteral("You cannot delete column, because the column is data source for X axis "
                        "of graph")},
        {"only column of union level 1 of 0..3", fourLevels,
         [](DocFixture &f) { f.doc->DeleteColumn(col(f, "B")); }, kOnlyInUnion},
        {"only column of union level 2 of 0..3", fourLevels,
         [](DocFixture &f) { f.doc->DeleteColumn(col(f, "C")); }, kOnlyInUnion},
        {"only column of the middle of three levels",
         [](DocFixture &f) {
             // Three levels rather than four, so level 1 is still in the middle.
             f.column("CUSTOMER", "A", 0);
             f.column("ORDERS", "B", 1);
             f.column("ORDERS", "C", 2);
         },
         [](DocFixture &f) { f.doc->DeleteColumn(col(f, "B")); }, kOnlyInUnion},
        {"only column of a middle print group",
         [](DocFixture &f) {
             // Two AddPrintGroup calls give groups 0 to 2. The fourth argument of column is the
             // print group, so B is alone in the middle group.
             f.doc->AddPrintGroup();
             f.doc->AddPrintGroup();
             f.column("CUSTOMER", "A", 0, 0);
             f.column("CUSTOMER", "B", 0, 1);
             f.column("CUSTOMER", "C", 0, 2);
         },
         [](DocFixture &f) { f.doc->DeleteColumn(col(f, "B")); }, kOnlyInPrint},
        {"read by a program",
         [](DocFixture &f) {
             f.column("ORDERS", "AMOUNT");
             // The list names the columns the program reads. Deleting one of them is refused with
             // the program's id.
             f.program("WITHVAT", {"AMOUNT"}, "RESULT = AMOUNT * 1.21;");
         },
         [](DocFixture &f) { f.doc->DeleteColumn(col(f, "AMOUNT")); }, kUsedBy + "WITHVAT"},
        {"aggregated by a program",
         [](DocFixture &f) {
             f.column("ORDERS", "AMOUNT");
             // A column read only through SUM still counts as used.
             f.program("SHARE", {"AMOUNT"}, "RESULT = 100 / SUM(AMOUNT);");
         },
         [](DocFixture &f) { f.doc->DeleteColumn(col(f, "AMOUNT")); }, kUsedBy + "SHARE"},
        {"read by an SQL statement",
         [](DocFixture &f) {
             f.column("ORDERS", "CUSTNO");
             // [CustNo] names the CUSTNO column in another case, since bracketed names are matched
             // without regard to case.
             f.statement("NAME", "SELECT COMPANY FROM CUSTOMER WHERE CUSTNO = [CustNo]");
         },
         [](DocFixture &f) { f.doc->DeleteColumn(col(f, "CUSTNO")); }, kUsedBy + "NAME"},
        // Refused before levels or groups move: the only column of level 0
        // and of print group 0, read by a program on level 1 and group 1.
        {"refused before anything moves down",
         [](DocFixture &f) {
             // AMOUNT is alone in level 0 and in print group 0, so its deletion would make levels
             // and groups move down. The program on level 1 and group 1 makes the delete fail
             // first, and the snapshot shows that nothing moved.
             f.doc->AddPrintGroup();
             f.column("ORDERS", "AMOUNT", 0, 0);
             TTolmarColumn *p = f.program("DOUBLE", {"AMOUNT"}, "RESULT = AMOUNT * 2;");
             p->SetUnionLevel(1);
             p->PrintGroup = 1;
             // One flag per level, for levels 0 and 1.
             f.doc->UnionFlags = {0, 1};
         },
         [](DocFixture &f) { f.doc->DeleteColumn(col(f, "AMOUNT")); }, kUsedBy + "DOUBLE"},
        {"a table whose later column is read by a program",
         [](DocFixture &f) {
             f.doc->AddTable("ORDERS");
             // ORDERNO comes first, so the refusal comes after an earlier column of the table has
             // been reached, and the document must still be unchanged.
             f.column("ORDERS", "ORDERNO");
             f.column("ORDERS", "AMOUNT");
             f.program("WITHVAT", {"AMOUNT"}, "RESULT = AMOUNT * 1.21;");
         },
         [](DocFixture &f) { f.doc->RemoveTable("orders"); }, kUsedBy + "WITHVAT"},
        // Taking B1 leaves B2 alone in level 1, between levels 0 and 2.
        {"a table whose columns empty a middle level",
         [](DocFixture &f) {
             f.doc->AddTable("CUSTOMER");
             f.doc->AddTable("ORDERS");
             // The relation is part of the snapshot too, so a refused RemoveTable must keep it.
             f.doc->Tables(0)->AddRelation("ORDERS", "CUSTNO", "CUSTNO");
             f.column("CUSTOMER", "A", 0);
             f.column("ORDERS", "B1", 1);
             f.column("ORDERS", "B2", 1);
             f.column("CUSTOMER", "C", 2);
         },
         [](DocFixture &f) { f.doc->RemoveTable("ORDERS"); }, kOnlyInUnion},
        {"a table the database lacks", [](DocFixture &) {},
         [](DocFixture &f) { f.doc->AddTable("NOSUCH"); },
         QStringLiteral("Table 'NOSUCH' does not exist")},
        {"grouping above 6", [](DocFixture &f) { f.column("ORDERS", "AMOUNT"); },
         [](DocFixture &f) { col(f, "AMOUNT")->SetGrouping(7); },
         QStringLiteral("Grouping must be from 0 to 6, not 7")},
        {"sort mode above 2", [](DocFixture &f) { f.column("ORDERS", "AMOUNT"); },
         [](DocFixture &f) { col(f, "AMOUNT")->SetSortMode(3); },
         QStringLiteral("SortMode must be from 0 to 2, not 3")},
        {"kind above 2", [](DocFixture &f) { f.column("ORDERS", "AMOUNT"); },
         [](DocFixture &f) { col(f, "AMOUNT")->SetKind(3); },
         QStringLiteral("Kind must be from 0 to 2, not 3")},
        {"negative kind", [](DocFixture &f) { f.column("ORDERS", "AMOUNT"); },
         [](DocFixture &f) { col(f, "AMOUNT")->SetKind(-1); },
         QStringLiteral("Kind must be from 0 to 2, not -1")},
        {"reset above 2", [](DocFixture &f) { f.column("ORDERS", "AMOUNT"); },
         [](DocFixture &f) { col(f, "AMOUNT")->SetReset(3); },
         QStringLiteral("Reset must be from 0 to 2, not 3")},
        {"negative union level", [](DocFixture &f) { f.column("ORDERS", "AMOUNT"); },
         [](DocFixture &f) { col(f, "AMOUNT")->SetUnionLevel(-1); },
         QStringLiteral("UnionLevel must be from 0 to 32767, not -1")},
        {"calculator mode above 2", [](DocFixture &f) { f.program("P", {}, "RESULT = 1;"); },
         [](DocFixture &f) { col(f, "P")->Calculator()->SetMode(3); },
         QStringLiteral("Mode must be from 0 to 2, not 3")},
        {"criteria row over 255 bytes", [](DocFixture &f) { f.column("ORDERS", "AMOUNT"); },
         [](DocFixture &f) {
             // 256 copies of a letter outside ASCII; the message reports 256, the character count.
             col(f, "AMOUNT")->SetCriteriaText({"> 1", QString(256, u'č')});
         },
         QStringLiteral("CriteriaText must not be longer than 255 characters, not 256")},
        {"criteria SQL row over 255 bytes", [](DocFixture &f) { f.column("ORDERS", "AMOUNT"); },
         [](DocFixture &f) { col(f, "AMOUNT")->SetCriteriaSQL({QString(300, u'x')}); },
         QStringLiteral("CriteriaSQL must not be longer than 255 characters, not 300")},
        {"SQL expression over 255 bytes",
         [](DocFixture &f) {
             TTolmarColumn *c = f.doc->AddColumn();
             c->ColumnId = "EXPR";
             // The kind is set before the text, so the 255 limit already applies when the long
             // text is set.
             c->SetKind(TTolmarColumn::SqlCalculated);
             c->SetTableName("ORDERS.AMOUNT * 2");
         },
         [](DocFixture &f) { col(f, "EXPR")->SetTableName(QString(256, u'1')); },
         QStringLiteral("SQL expression must not be longer than 255 characters, not 256")},
        {"long text kept while becoming an SQL expression",
         [](DocFixture &f) {
             TTolmarColumn *c = f.doc->AddColumn();
             c->ColumnId = "EXPR";
             // Without the SqlCalculated kind, the 256-character text is accepted. SetKind then
             // checks the text already held and refuses.
             c->SetTableName(QString(256, u'1'));
         },
         [](DocFixture &f) { col(f, "EXPR")->SetKind(TTolmarColumn::SqlCalculated); },
         QStringLiteral("SQL expression must not be longer than 255 characters, not 256")},
        {"report change of no kind", [](DocFixture &) {},
         [](DocFixture &f) { f.doc->AddChange(20); },
         QStringLiteral("Unknown report element kind 20")},
    };
    return table;
}

} // namespace

// Every test makes a fresh fixture through fixture(), all on the one shop database file that
// initTestCase creates.
class TestQueryDocument : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of shop.sqlite inside m_dir. It is set in initTestCase, so fixture() is only usable
    // after that.
    QString m_file;

    // A new workspace and document on the SQLITE driver, pointed at m_file. The unique_ptr lets
    // each test own and free its fixture.
    std::unique_ptr<DocFixture> fixture()
    {
        return std::make_unique<DocFixture>(QStringLiteral("SQLITE"),
                                            QStringList{QStringLiteral("DATABASE NAME=") + m_file});
    }

    // Column ids in document order.
    static QStringList ids(const TTolmarDoc &doc)
    {
        QStringList out;
        for (int i = 0; i < doc.ColumnCount(); ++i)
            out << doc.Columns(i)->ColumnId;
        return out;
    }

    // Union level of each column in document order, used to check how levels are renumbered after
    // a delete.
    static QList<int> levels(const TTolmarDoc &doc)
    {
        QList<int> out;
        for (int i = 0; i < doc.ColumnCount(); ++i)
            out << doc.Columns(i)->UnionLevel();
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("shop.sqlite"));
        // makeShopDatabase reports failure as a non-empty message rather than by throwing.
        const QString error = test::makeShopDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void refusalsLeaveNoTrace_data()
    {
        QTest::addColumn<int>("row");
        // Each row carries only an index into refusals(), named after the Refusal.
        for (size_t i = 0; i < refusals().size(); ++i)
            QTest::newRow(refusals()[i].name) << int(i);
    }
    void refusalsLeaveNoTrace()
    {
        QFETCH(int, row);
        const Refusal &refusal = refusals()[size_t(row)];
        auto f = fixture();
        refusal.build(*f);
        // The snapshot is taken after build, so only changes made by the refused action could show
        // up in the second dump.
        const QString before = dumpDoc(*f->doc);
        QCOMPARE(messageOf([&] { refusal.act(*f); }), refusal.message);
        QCOMPARE(dumpDoc(*f->doc), before);
    }

    void columnIds_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("expected");
        // Ids keep the field's case, but uniqueness is checked without it, so NAME becomes NAME1.
        QTest::newRow("case kept, uniqueness ignores it")
            << QStringList{"Name", "NAME"} << QStringList{"Name", "NAME1"};
        QTest::newRow("three of a name")
            << QStringList{"NAME", "NAME", "NAME"} << QStringList{"NAME", "NAME1", "NAME2"};
        // NAME1 is already taken when the third NAME arrives, so the counter moves on to NAME2.
        // The second NAME keeps the plain name.
        QTest::newRow("a taken number is skipped")
            << QStringList{"NAME1", "NAME", "NAME"} << QStringList{"NAME1", "NAME", "NAME2"};
        // Leading underscores are stripped and a blank becomes an underscore: '_ORDER NO' gives
        // ORDER_NO.
        QTest::newRow("leading underscore and a blank")
            << QStringList{"_ORDER NO"} << QStringList{"ORDER_NO"};
        QTest::newRow("every leading underscore") << QStringList{"__X"} << QStringList{"X"};
        // A reserved word never stands bare, so even the first DATE is numbered, as DATE1.
        QTest::newRow("reserved word twice")
            << QStringList{"DATE", "DATE"} << QStringList{"DATE1", "DATE2"};
        // 'Order' and 'ORDER' both count as the reserved word and share one counter, so they get 1
        // and 2 while each keeps its own case.
        QTest::newRow("reserved word in any case")
            << QStringList{"Order", "ORDER"} << QStringList{"Order1", "ORDER2"};
        // A leading digit gets an F in front.
        QTest::newRow("leading digit") << QStringList{"2ND PRICE"} << QStringList{"F2ND_PRICE"};
        // An empty name, or one with no usable character, falls back to FIELD and is numbered like
        // any other name.
        QTest::newRow("empty name") << QStringList{"", ""} << QStringList{"FIELD", "FIELD1"};
        QTest::newRow("nothing but signs") << QStringList{"#%"} << QStringList{"FIELD"};
        // Each character outside A-Z becomes '_' before leading underscores are stripped. 'Číslo'
        // gives '__slo', which leaves 'slo'.
        QTest::newRow("letters outside A-Z")
            << QStringList{"Cena Kč", "Číslo"} << QStringList{"Cena_K_", "slo"};
        // The emoji is a surrogate pair in UTF-16 but yields a single '_', so the replacement
        // works on code points.
        QTest::newRow("a character outside the basic plane is one")
            << QStringList{QStringLiteral("A\U0001F600B")} << QStringList{"A_B"};
    }
    void columnIds()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, expected);
        auto f = fixture();
        for (const QString &field : fields)
            f->column("T", field);
        QCOMPARE(ids(*f->doc), expected);
    }

    void newColumnsFollowTheirLevelAndGroup()
    {
        auto f = fixture();
        TTolmarColumn *a = f->doc->AddColumn();
        QCOMPARE(a->LevelPos, 0);
        QCOMPARE(a->GroupPos, 0);
        // Defaults of a new column: position 0 in its level and group, Reset 2 and DisplayWidth
        // -1.
        QCOMPARE(a->Reset(), 2);
        QCOMPARE(a->DisplayWidth, -1);
        // Positions are set directly, so the next column on level 0 and group 0 is placed after
        // them.
        a->LevelPos = 4;
        a->GroupPos = 7;
        TTolmarColumn *b = f->doc->AddColumn();
        // b sits on level 1 and in print group 1, so its larger positions must not affect c.
        b->SetUnionLevel(1);
        b->LevelPos = 20;
        b->PrintGroup = 1;
        b->GroupPos = 30;
        TTolmarColumn *c = f->doc->AddColumn();
        // Only level 0 and print group 0 count.
        QCOMPARE(c->LevelPos, 5);
        QCOMPARE(c->GroupPos, 8);
        // b's SetUnionLevel(1) grew UnionFlags to two entries.
        QCOMPARE(f->doc->UnionFlags.size(), size_t(2));
    }

    void unionFlagsFollowTheHighestLevel()
    {
        auto f = fixture();
        // With no columns the highest level is -100000, yet UnionFlags still holds the one entry
        // for level 0.
        QCOMPARE(f->doc->HighestLevel(), -100000);
        QCOMPARE(f->doc->UnionFlags, std::vector<quint8>{0});
        TTolmarColumn *a = f->column("T", "A");
        // Raising a level grows UnionFlags to the highest level plus one entries; the new entries
        // are 0.
        a->SetUnionLevel(3);
        QCOMPARE(f->doc->UnionFlags.size(), size_t(4));
        f->doc->UnionFlags[1] = 1;
        // Lowering the highest level to 2 trims the vector to three entries and keeps the flag set
        // at index 1.
        a->SetUnionLevel(2);
        QCOMPARE(f->doc->UnionFlags, (std::vector<quint8>{0, 1, 0}));
        // SetUnionCount does not shrink below the highest level plus one, so asking for 1 leaves
        // three entries.
        f->doc->SetUnionCount(1);
        QCOMPARE(f->doc->UnionFlags.size(), size_t(3));
        // A larger count appends zero flags.
        f->doc->SetUnionCount(5);
        QCOMPARE(f->doc->UnionFlags, (std::vector<quint8>{0, 1, 0, 0, 0}));
    }

    // The only column of level 0 goes: the other levels move down and each
    // keeps its Distinct flag.
    void levelZeroGoes()
    {
        auto f = fixture();
        TTolmarColumn *a = f->column("T", "A", 0);
        f->column("T", "B", 1);
        f->column("T", "C", 2);
        f->column("T", "D", 2);
        // When level 0 goes, its flag goes with it. Levels 1 and 2 become 0 and 1 and carry their
        // flags, giving {1, 0}.
        f->doc->UnionFlags = {0, 1, 0};
        f->doc->DeleteColumn(a);
        QCOMPARE(ids(*f->doc), (QStringList{"B", "C", "D"}));
        QCOMPARE(levels(*f->doc), (QList<int>{0, 1, 1}));
        QCOMPARE(f->doc->UnionFlags, (std::vector<quint8>{1, 0}));
        QCOMPARE(f->doc->HighestLevel(), 1);
    }

    void lastLevelMayGo()
    {
        auto f = fixture();
        fourLevels(*f);
        // D is alone on the top level 3 and may go, because no higher level would have to move
        // down.
        f->doc->DeleteColumn(col(*f, "D"));
        QCOMPARE(levels(*f->doc), (QList<int>{0, 1, 2}));
        // The only column of the whole document.
        auto g = fixture();
        g->doc->DeleteColumn(g->column("T", "A"));
        QCOMPARE(g->doc->ColumnCount(), 0);
        // Deleting the last column brings UnionFlags back to its one-entry start.
        QCOMPARE(g->doc->UnionFlags, std::vector<quint8>{0});
    }

    void printGroupZeroGoes()
    {
        auto f = fixture();
        TPrintGroup *first = f->doc->PrintGroups(0);
        TPrintGroup *second = f->doc->AddPrintGroup();
        TPrintGroup *detail = f->doc->AddPrintGroup();
        TTolmarColumn *a = f->column("T", "A", 0, 0);
        TTolmarColumn *b = f->column("T", "B", 0, 1);
        TTolmarColumn *c = f->column("T", "C", 0, 2);
        Q_UNUSED(first)
        f->doc->DeleteColumn(a);
        QCOMPARE(f->doc->PrintGroupCount(), 2);
        QCOMPARE(f->doc->PrintGroups(0), second);
        QCOMPARE(f->doc->PrintGroups(1), detail);
        QCOMPARE(b->PrintGroup, 0);
        QCOMPARE(c->PrintGroup, 1);
    }

    void lastPrintGroupIsReplaced()
    {
        auto f = fixture();
        TPrintGroup *only = f->doc->PrintGroups(0);
        only->Expression = QStringLiteral("CITY");
        only->Totals = false;
        // The last column of the only print group takes the group with it. The new default group
        // has an empty Expression and Totals back on.
        f->doc->DeleteColumn(f->column("T", "A"));
        QCOMPARE(f->doc->PrintGroupCount(), 1);
        QVERIFY(f->doc->PrintGroups(0)->Expression.isEmpty());
        QVERIFY(f->doc->PrintGroups(0)->Totals);
        QCOMPARE(f->doc->PrintGroups(0)->Doc, f->doc);

        // DeletePrintGroup on the last group also leaves one group. ClearPrintGroups empties the
        // list, and Clear restores a single group.
        f->doc->DeletePrintGroup(f->doc->PrintGroups(0));
        QCOMPARE(f->doc->PrintGroupCount(), 1);
        f->doc->ClearPrintGroups();
        QCOMPARE(f->doc->PrintGroupCount(), 0);
        f->doc->Clear();
        QCOMPARE(f->doc->PrintGroupCount(), 1);
    }

    void tablesComeAndGo()
    {
        auto f = fixture();
        QStringList created;
        // Called once per AddTable, in the order the tables are added.
        f->context.OnTableGridCreated = [&](TTolmarTable &t) { created << t.TableName; };
        TTolmarTable *orders = f->doc->AddTable("ORDERS");
        TTolmarTable *customer = f->doc->AddTable("CUSTOMER");
        QCOMPARE(created, (QStringList{"ORDERS", "CUSTOMER"}));
        // CUSTOMER is listed before ORDERS, although ORDERS was added first.
        QCOMPARE(f->doc->TableNames(), (QStringList{"CUSTOMER", "ORDERS"}));
        QCOMPARE(f->doc->FindTable("orders"), orders);
        orders->AddRelation("CUSTOMER", "CUSTNO", "CUSTNO");
        customer->AddRelation("ORDERS", "CUSTNO", "CUSTNO");
        // FindRelation matches all three names without regard to case.
        QCOMPARE(orders->FindRelation("customer", "custno", "CustNo"), orders->Relations(0));
        QVERIFY(!orders->FindRelation("CUSTOMER", "CUSTNO", "ORDERNO"));
        f->column("CUSTOMER", "COMPANY");
        f->column("ORDERS", "AMOUNT");
        // 'orders' in lower case binds to the ORDERS table too, so RemoveTable takes this column
        // as well.
        f->column("orders", "SALEDATE");

        // Removing ORDERS takes its AMOUNT and SALEDATE columns, as well as CUSTOMER's relation to
        // ORDERS.
        f->doc->RemoveTable("Orders");
        QCOMPARE(ids(*f->doc), QStringList{"COMPANY"});
        QCOMPARE(f->doc->TableCount(), 1);
        QCOMPARE(f->doc->Tables(0), customer);
        QCOMPARE(customer->RelationCount(), 0);
        QCOMPARE(f->doc->TableNames(), QStringList{"CUSTOMER"});
    }

    void calculatorsResolveTheirColumns()
    {
        auto f = fixture();
        TTolmarColumn *amount = f->column("ORDERS", "AMOUNT");
        TTolmarColumn *qty = f->column("ORDERS", "QTY");
        TTolmarColumn *p = f->program(
            "SHARE", {"AMOUNT", "QTY"},
            "{ share of the total } IF (QTY > 0) THEN RESULT = AMOUNT / SUM(amount) * 2.5; "
            "ENDIF;");
        const TTolmarCalculator *calc = p->Calculator();
        // One entry per use in the text, in order of appearance: QTY in the condition, AMOUNT,
        // then amount inside SUM, which still resolves in lower case. The braced comment is
        // skipped.
        QCOMPARE(calc->References(), (std::vector<TTolmarColumn *>{qty, amount, amount}));
        // SUM(amount) yields one aggregate definition, with function code 0, on AMOUNT.
        QCOMPARE(calc->AggrDefs().size(), size_t(1));
        QCOMPARE(calc->AggrDefs()[0].Function, 0);
        QCOMPARE(calc->AggrDefs()[0].Column, amount);
        int aggregates = 0;
        // Code items are numbered from 1. ItemColumn gives AMOUNT for the aggregate item and
        // nullptr for plain values.
        for (int i = 1; i <= calc->Code().Count(); ++i) {
            const TEEItem &item = calc->Code().At(i);
            if (item.code == EEAggregate) {
                ++aggregates;
                QCOMPARE(calc->ItemColumn(i), amount);
            } else if (item.code == EEValue) {
                QCOMPARE(calc->ItemColumn(i), nullptr);
            }
        }
        QCOMPARE(aggregates, 1);
        // ColumnUsedInProgram returns the calculated column that reads the given one; no column
        // reads p itself.
        QCOMPARE(f->doc->ColumnUsedInProgram(amount), p);
        QCOMPARE(f->doc->ColumnUsedInProgram(qty), p);
        QCOMPARE(f->doc->ColumnUsedInProgram(p), nullptr);

        // Neither mode reads nothing; back in program mode it reads again.
        p->Calculator()->SetMode(TTolmarCalculator::Neither);
        QCOMPARE(f->doc->ColumnUsedInProgram(amount), nullptr);
        p->Calculator()->SetMode(TTolmarCalculator::IsProgram);
        QCOMPARE(f->doc->ColumnUsedInProgram(amount), p);
    }

    // "." is the decimal separator of stored programs whatever the machine
    // uses, and the calculator's own settings are left as they were.
    void programsUsePointDecimals()
    {
        auto f = fixture();
        TTolmarColumn *p = f->program("P", {}, "RESULT = 1;");
        TTolmarCalculator *calc = p->Calculator();
        RegionalSettings comma;
        comma.decimalSeparator = u',';
        // Comma regionals are set on the calculator before compiling, to show they do not change
        // how the program text is read.
        calc->SetRegionals(comma);
        double assigned = 0;
        // Receives each value the program assigns; here RESULT gets 12.5 * 2 = 25.
        calc->OnAssignVar = [&](TeeProg &, int, double value) { assigned = value; };
        calc->SetExpression("RESULT = 12.5 * 2;");
        calc->Run();
        QCOMPARE(assigned, 25.0);
        // '1,5' is read as 1 followed by a comma, so the compiler wants ';' there.
        QCOMPARE(messageOf([&] { calc->SetExpression("RESULT = 1,5;"); }),
                 QStringLiteral("; expected!"));
        QCOMPARE(calc->Regionals().decimalSeparator, QChar(u','));
    }

    void prepareErrors_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Mode 0 sets the program text directly. Mode 1 stores SQL text and then switches to
        // IsSQLexpr, where the bracketed names are resolved. RESULT may only be assigned, so
        // reading it is an unknown column.
        QTest::newRow("program reads Result") << 0 << "RESULT = RESULT + AMOUNT;"
                                              << "Unknown column name: RESULT";
        QTest::newRow("program aggregates a name without a column")
            << 0 << "RESULT = SUM(Missing);"
            << "Unknown column name: MISSING";
        QTest::newRow("program does not compile") << 0 << "RESULT = ;"
                                                  << "Float expected!";
        QTest::newRow("statement names a missing column")
            << 1 << "SELECT 1 FROM ORDERS WHERE CUSTNO = [CustomerNo]"
            << "Unknown column name: CUSTOMERNO";
        QTest::newRow("statement bracket without a name") << 1 << "SELECT [1]"
                                                          << "Identifier expected!";
        QTest::newRow("statement bracket left open") << 1 << "SELECT [AMOUNT"
                                                     << "] expected!";
    }
    void prepareErrors()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto f = fixture();
        TTolmarColumn *amount = f->column("ORDERS", "AMOUNT");
        // Missing in the list is not a column, but only the names the text uses are resolved, so
        // this starting program compiles and reads AMOUNT.
        TTolmarColumn *p = f->program("P", {"AMOUNT", "Missing"}, "RESULT = AMOUNT;");
        TTolmarCalculator *calc = p->Calculator();
        QCOMPARE(f->doc->ColumnUsedInProgram(amount), p);
        QString error;
        if (mode == 0) {
            error = messageOf([&] { calc->SetExpression(text); });
            // A failed SetExpression still keeps the new text.
            QCOMPARE(calc->Expression(), text);
        } else {
            // SetSQLExpr only stores the text; the error comes when SetMode parses it.
            calc->SetSQLExpr(text);
            error = messageOf([&] { calc->SetMode(TTolmarCalculator::IsSQLexpr); });
        }
        QCOMPARE(error, message);
        // Nothing half-resolved is left behind.
        QVERIFY(calc->References().empty());
        QVERIFY(calc->SQLTokens().empty());
        QVERIFY(!calc->Compiled());
        // The failure also drops the references of the program that compiled before, so AMOUNT is
        // no longer in use.
        QCOMPARE(f->doc->ColumnUsedInProgram(amount), nullptr);
    }

    void statementTokens()
    {
        auto f = fixture();
        TTolmarColumn *custno = f->column("ORDERS", "CUSTNO");
        TTolmarColumn *city = f->column("CUSTOMER", "CITY");
        // Brackets inside single or double quotes stay text. NÁZEV and 1.5 pass through unchanged,
        // and only [custno] and [CITY] become column tokens.
        TTolmarColumn *s = f->statement(
            "NAME", "SELECT COMPANY || '[CITY]' FROM CUSTOMER\n WHERE CUSTNO=[custno] AND "
                    "CITY <> \"[X]\" AND NÁZEV = 1.5 AND CITY = [CITY]");
        const std::vector<TSQLToken> &tokens = s->Calculator()->SQLTokens();
        // Text and column tokens alternate: text, CUSTNO, text, CITY.
        QCOMPARE(tokens.size(), size_t(4));
        QCOMPARE(tokens[0].Text, QStringLiteral("SELECT COMPANY || '[CITY]' FROM CUSTOMER\n "
                                                "WHERE CUSTNO="));
        QCOMPARE(tokens[0].Column, nullptr);
        QCOMPARE(tokens[1].Column, custno);
        QCOMPARE(tokens[2].Text,
                 QStringLiteral(" AND CITY <> \"[X]\" AND NÁZEV = 1.5 AND CITY = "));
        QCOMPARE(tokens[3].Column, city);
        // One reference per bracketed column outside quotes, in order of appearance.
        QCOMPARE(s->Calculator()->References(), (std::vector<TTolmarColumn *>{custno, city}));
        QCOMPARE(f->doc->ColumnUsedInProgram(city), s);
    }

    void calculatorsFollowKind()
    {
        auto f = fixture();
        TTolmarColumn *a = f->doc->AddColumn();
        // LocalCalculated creates a calculator bound to the column and to the document's AuxQuery.
        // Setting the same kind again keeps it; another kind frees it and takes it off the
        // document's list.
        a->SetKind(TTolmarColumn::LocalCalculated);
        TTolmarCalculator *first = a->Calculator();
        QVERIFY(first);
        QCOMPARE(first->Column, a);
        QVERIFY(first->AllowDates());
        QCOMPARE(first->AuxQuery, f->doc->AuxQuery());
        a->SetKind(TTolmarColumn::LocalCalculated);
        QCOMPARE(a->Calculator(), first);
        a->SetKind(TTolmarColumn::SqlCalculated);
        QCOMPARE(a->Calculator(), nullptr);
        QCOMPARE(f->doc->CalculatorCount(), 0);

        TTolmarColumn *b = f->doc->AddColumn();
        TTolmarColumn *c = f->doc->AddColumn();
        b->SetKind(TTolmarColumn::LocalCalculated);
        c->SetKind(TTolmarColumn::LocalCalculated);
        // New calculators are numbered in order: b gets 0 and c gets 1.
        QCOMPARE(b->Calculator()->CalcOrder, 0);
        QCOMPARE(c->Calculator()->CalcOrder, 1);
        // b moves to group 1 with order 0. d is still numbered after b and c.
        b->Calculator()->CalcGroup = 1;
        b->Calculator()->CalcOrder = 0;
        TTolmarColumn *d = f->doc->AddColumn();
        d->SetKind(TTolmarColumn::LocalCalculated);
        QCOMPARE(d->Calculator()->CalcOrder, 2);
        // Orders far beyond 65536 keep their group's place.
        c->Calculator()->CalcOrder = 70000;
        // Group 0 comes before group 1, and lower order first within a group: d (2), then c
        // (70000), then b.
        f->doc->SortCalculators();
        QCOMPARE(f->doc->Calculators(0), d->Calculator());
        QCOMPARE(f->doc->Calculators(1), c->Calculator());
        QCOMPARE(f->doc->Calculators(2), b->Calculator());

        // Deleting a calculated column removes its calculator as well.
        f->doc->DeleteColumn(c);
        QCOMPARE(f->doc->CalculatorCount(), 2);
    }

    void designChanges()
    {
        auto f = fixture();
        // ElementKindOf reads back the kind given to AddChange; 0 and 19 are accepted here, and 20
        // is refused in the refusal table.
        TWBasicCtrl *label = f->doc->AddChange(0);
        QCOMPARE(ElementKindOf(label), 0);
        QCOMPARE(ElementKindOf(f->doc->AddChange(19)), 19);
        QCOMPARE(f->doc->ChangeCount(), 2);
        QCOMPARE(f->doc->Changes(0), label);
        f->doc->ClearChanges();
        QCOMPARE(f->doc->ChangeCount(), 0);
    }

    void workspace()
    {
        auto f = fixture();
        TTolmarDocs &docs = f->docs;
        // DocID stays -1 until SetDocID.
        QCOMPARE(docs.DocID(), -1);
        QCOMPARE(f->doc->Props.Caption, QStringLiteral("Untitled1"));
        TTolmarDoc *second = docs.NewDoc();
        QCOMPARE(second->Props.Caption, QStringLiteral("Untitled2"));
        // Each result query takes the first free QueryN object name.
        QCOMPARE(f->doc->ResultQuery()->objectName(), QStringLiteral("Query0"));
        QCOMPARE(second->ResultQuery()->objectName(), QStringLiteral("Query1"));
        QCOMPARE(docs.UniqueQueryName(), QStringLiteral("Query2"));
        QCOMPARE(f->doc->ResultQuery()->database(), &f->database);

        int changes = 0;
        docs.OnActiveChange = [&](TTolmarDocs &sender) {
            QCOMPARE(&sender, &docs);
            ++changes;
        };
        // OnActiveChange fires on SetActive and passes the workspace itself.
        docs.SetActive(f->doc);
        QCOMPARE(changes, 1);
        // The window layer frees the pop-ups of the columns that go.
        f->column("T", "A")->Lookup.DoDecode = true;
        f->column("T", "B");
        second->AddColumn()->ColumnId = "S";
        QStringList freed;
        // Called once with Kind::None for each column of a deleted document, in column order.
        f->context.LookupBuilder = [&](TTolmarColumn &column, const LookupPopupDescription &popup) {
            QCOMPARE(popup.kind, LookupPopupDescription::Kind::None);
            freed << column.ColumnId;
        };
        // Deleting the active document leaves no active document.
        docs.Delete(0);
        QCOMPARE(freed, (QStringList{"A", "B"}));
        QCOMPARE(docs.ActiveDoc(), nullptr);
        QCOMPARE(docs.Count(), 1);
        // The count names the caption, so it can repeat; the freed query
        // name is taken again.
        TTolmarDoc *third = docs.NewDoc();
        QCOMPARE(third->Props.Caption, QStringLiteral("Untitled2"));
        QCOMPARE(third->ResultQuery()->objectName(), QStringLiteral("Query0"));
        // Names compare exactly.
        second->ResultQuery()->setObjectName(QStringLiteral("query2"));
        third->ResultQuery()->setObjectName(QStringLiteral("Query1"));
        // Query0 is free, since second now holds 'query2' and third holds Query1.
        QCOMPARE(docs.UniqueQueryName(), QStringLiteral("Query0"));
        second->ResultQuery()->setObjectName(QStringLiteral("Query0"));
        // Query0 and Query1 are taken, and 'query2' differs in case, so Query2 is free.
        QCOMPARE(docs.UniqueQueryName(), QStringLiteral("Query2"));

        // Applies to every open document and to documents created later.
        docs.SetDocID(42);
        QCOMPARE(second->DocID, 42);
        QCOMPARE(third->DocID, 42);
        QCOMPARE(docs.NewDoc()->DocID, 42);

        QVERIFY(docs.AllSaved());
        third->Saved = false;
        QVERIFY(!docs.AllSaved());
        // Sets Saved on each document.
        docs.MarkAllSaved();
        QVERIFY(docs.AllSaved());

        docs.SetActive(third);
        third->AddColumn()->ColumnId = "C";
        freed.clear();
        // Clear deletes every document, leaves no active document, and AllSaved is true
        // afterwards.
        docs.Clear();
        QCOMPARE(freed, (QStringList{"C", "S"})); // from the last document
        QCOMPARE(docs.Count(), 0);
        QCOMPARE(docs.ActiveDoc(), nullptr);
        QVERIFY(docs.AllSaved());
    }

    void decodedAndLookedUpText()
    {
        auto f = fixture();
        Query *query = f->doc->ResultQuery();
        query->setSqlText("SELECT ORDERNO, CUSTNO FROM ORDERS ORDER BY ORDERNO");
        // The query is opened before the columns are bound, and each ResultField is taken by hand
        // from the open query.
        query->open();
        TTolmarColumn *decoded = f->column("ORDERS", "CUSTNO");
        decoded->Lookup.DoDecode = true;
        // Decode values are 'value;text' pairs separated by commas.
        decoded->Lookup.SetDecodeValues("1;One,2;Two");
        TTolmarColumn *looked = f->column("ORDERS", "CUSTNO");
        looked->Lookup.DoLookup = true;
        // Shows CUSTOMER.COMPANY for the customer whose CUSTNO equals this column's value.
        looked->Lookup.LookupTable = "CUSTOMER";
        looked->Lookup.LookKey = "CUSTNO";
        looked->Lookup.LookRep = "COMPANY";
        TTolmarColumn *plain = f->column("ORDERS", "ORDERNO");
        for (TTolmarColumn *c : {decoded, looked, plain})
            c->ResultField = query->fieldByName(c->FieldName);
        QCOMPARE(f->doc->DecodeText(decoded), QStringLiteral("One"));
        QCOMPARE(f->doc->DecodeText(looked), QStringLiteral("Alder"));
        // A plain column gives its field's text. ORDER BY fixes which row comes first.
        QCOMPARE(f->doc->DecodeText(plain), QStringLiteral("10"));
        // Moving to the next row changes every DecodeText result.
        query->next();
        QCOMPARE(f->doc->DecodeText(decoded), QStringLiteral("Two"));
        QCOMPARE(f->doc->DecodeText(looked), QStringLiteral("Birch"));
        QCOMPARE(f->doc->DecodeText(plain), QStringLiteral("11"));
        // Without a result field the text is empty, which decodes to the
        // default.
        decoded->ResultField = nullptr;
        decoded->Lookup.SetDefaultVal("none");
        QCOMPARE(f->doc->DecodeText(decoded), QStringLiteral("none"));
    }

    void clearedDocument()
    {
        auto f = fixture();
        f->doc->AddTable("ORDERS");
        f->column("ORDERS", "AMOUNT", 1);
        f->program("P", {}, "RESULT = 1;");
        f->doc->AddPrintGroup();
        f->doc->AddChange(1);
        f->doc->Props.Caption = "Sales";
        f->doc->TotalsDone = true;
        f->doc->Saved = false;
        // Each part of the document is filled in, so the checks below show what Clear resets.
        f->doc->ScriptText = "SELECT 1";
        f->doc->Clear();
        QCOMPARE(f->doc->TableCount(), 0);
        QVERIFY(f->doc->TableNames().isEmpty());
        QCOMPARE(f->doc->ColumnCount(), 0);
        QCOMPARE(f->doc->CalculatorCount(), 0);
        QCOMPARE(f->doc->ChangeCount(), 0);
        // Clear leaves one default print group and one union flag, the same start as a new
        // document.
        QCOMPARE(f->doc->PrintGroupCount(), 1);
        QCOMPARE(f->doc->UnionFlags, std::vector<quint8>{0});
        // The caption goes back to 'Untitled', without the number that the workspace adds.
        QCOMPARE(f->doc->Props.Caption, QStringLiteral("Untitled"));
        QVERIFY(!f->doc->TotalsDone);
        QVERIFY(f->doc->Saved);
        QVERIFY(f->doc->ScriptText.isEmpty());
    }

    // Closing the query of the active document forgets the results its
    // calculators kept and calls the desktop's close event once.
    void queryCloses()
    {
        auto f = fixture();
        // A statement calculator. Its kept result lives in ConstantValue, which the close must
        // reset.
        TTolmarCalculator *calc = f->statement("C", "SELECT COUNT(*) FROM ORDERS")->Calculator();
        Query *query = f->doc->ResultQuery();
        query->setSqlText("SELECT * FROM ORDERS");
        int closes = 0;
        f->doc->OnClose = [&](TTolmarDoc &doc) {
            QCOMPARE(&doc, f->doc);
            ++closes;
        };

        query->open();
        calc->ConstantValue = 2;
        f->doc->NeedsRequery = true;
        // Closing clears ConstantValue and NeedsRequery even when the document is not active.
        query->close();
        QCOMPARE(closes, 0); // not the active document: the event waits
        QVERIFY(!calc->ConstantValue.isValid());
        QVERIFY(!f->doc->NeedsRequery);

        f->docs.SetActive(f->doc);
        query->open();
        query->close();
        QCOMPARE(closes, 1);
        // The close event is called once and then cleared, so later closes do not call it again.
        QVERIFY(!f->doc->OnClose);
        query->open();
        query->close();
        QCOMPARE(closes, 1);
    }

    void postedRowRecalculates()
    {
        auto f = fixture();
        int passes = 0;
        f->doc->RecalcAggregates = [&](TTolmarDoc &doc) {
            QCOMPARE(&doc, f->doc);
            ++passes;
        };
        Query *query = f->doc->ResultQuery();
        query->setSqlText("SELECT ORDERNO, AMOUNT FROM ORDERS");
        // A live query is needed so that edit and post reach the table.
        query->setRequestLive(true);
        query->open();
        QVERIFY(query->isLive());
        auto post = [&](double amount) {
            query->edit();
            query->fieldByName(u"AMOUNT")->setValue(amount);
            query->post();
        };
        // RecalcAggregates runs after a post only when the document is active and the fixture's
        // recalcAfterPost is on.
        f->recalcAfterPost = true;
        post(1);
        QCOMPARE(passes, 0); // not active
        f->docs.SetActive(f->doc);
        f->recalcAfterPost = false;
        post(2);
        QCOMPARE(passes, 0); // the desktop's switch is off
        f->recalcAfterPost = true;
        post(3);
        QCOMPARE(passes, 1);
    }

    void tableNameEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("flag");
        // The entry is 'name;flag'. The flag is true only when the text after the first ';' is
        // TRUE, in any case.
        QTest::newRow("no flag") << "ORDERS"
                                 << "ORDERS" << false;
        QTest::newRow("TRUE") << "ORDERS.DB;TRUE"
                              << "ORDERS.DB" << true;
        QTest::newRow("any case") << "orders;True"
                                  << "orders" << true;
        QTest::newRow("another word") << "ORDERS;FALSE"
                                      << "ORDERS" << false;
        // 'TRUEX' gives false: the word must be TRUE, not merely begin with it.
        QTest::newRow("five characters compared") << "ORDERS;TRUEX"
                                                  << "ORDERS" << false;
        // Text after a second ';' makes the flag false, since 'TRUE;B' is not TRUE.
        QTest::newRow("only the first semicolon") << "A;TRUE;B"
                                                  << "A" << false;
    }
    void tableNameEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(bool, flag);
        // parse splits at the first ';' only; the name keeps its case.
        const TableNameEntry parsed = TableNameEntry::parse(entry);
        QCOMPARE(parsed.name, name);
        QCOMPARE(parsed.flag, flag);
    }
};

QTEST_GUILESS_MAIN(TestQueryDocument)
#include "tst_querydocument.moc"
