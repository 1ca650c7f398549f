// The property forms without their windows, on a real SQLite database: the
// items each form builds from the model, what the controls' events change,
// the values refused (with the workspace left byte for byte as it was) and
// what confirming writes, read back from the stream.

#include "common/errors.h"
#include "designer/propforms.h"
#include "designer/propitems.h"
#include "designerfixture.h"
#include "engine/query.h"
#include "querydoc/lookupcontrol.h"
#include "querydoc/lookupsource.h"
#include "querydoc/printgroup.h"
#include "querydoc/shopfixture.h"
#include "report/cellstyle.h"
#include "report/lookeditor.h"
#include "sqldriver/sqltestdatabase.h"

#include <QTest>
#include <functional>

using namespace dorvane;
using dorvane::propitems::refusalOf;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::DesignerFixture;
using dorvane::test::ShopNames;

namespace {

// A document of customers and their orders: NAME, CITY (text), AMOUNT
// (float, captioned), DATE1 (date, the column of the reserved word DATE)
// and two local calculated columns, TOTAL (float program reading AMOUNT)
// and LABEL (string, an SQL statement).  Two print groups.
struct Shop
{
    std::unique_ptr<DesignerFixture> f;
    TTolmarColumn *name = nullptr;
    TTolmarColumn *city = nullptr;
    TTolmarColumn *amount = nullptr;
    // Placed from the database column DATE; the document names it DATE1, and that is the name
    // FindColumn, the field lists and the rows below use.
    TTolmarColumn *date = nullptr;
    TTolmarColumn *total = nullptr;
    TTolmarColumn *label = nullptr;

    // Each Shop builds a fresh document on the shared SQLite database. CUSTOMER is placed before
    // ORDERS, so the columns come in the order NAME, CITY, AMOUNT, DATE1, then the local TOTAL and
    // LABEL. That is the order the expected field lists in the tests spell out.
    explicit Shop(const TestDatabase &db)
        : f(std::make_unique<DesignerFixture>(db.driverName(), db.params().params))
    {
        TTolmarTable *customer = f->place(QStringLiteral("CUSTOMER"));
        TTolmarTable *orders = f->place(QStringLiteral("ORDERS"));
        name = f->column(customer, QStringLiteral("NAME"));
        city = f->column(customer, QStringLiteral("CITY"));
        amount = f->column(orders, QStringLiteral("AMOUNT"));
        // The caption is what makes the lists show "AMOUNT:Amount" and what the form title appends
        // after the colon.
        amount->Caption = QStringLiteral("Amount");
        date = f->column(orders, QStringLiteral("DATE"));
        // TOTAL reads AMOUNT, so its calculator's variable list holds AMOUNT. It keeps the float
        // type that gives it the Calculation and Program pages.
        total = f->program(QStringLiteral("TOTAL"), {QStringLiteral("AMOUNT")},
                           QStringLiteral("RESULT = AMOUNT * 2;"));
        // LABEL starts as an empty program with no inputs. It is then made a 40-character string
        // in SQL mode, so its form has the SQL expression page but neither Calculation nor
        // Program.
        label = f->program(QStringLiteral("LABEL"), {}, QString());
        label->DataType = fieldTypeCode(FieldType::String);
        label->Size = 40;
        label->Calculator()->SetSQLExpr(QStringLiteral("SELECT NAME FROM CUSTOMER"));
        label->Calculator()->SetMode(TTolmarCalculator::IsSQLexpr);
        // Adds a second print group. The tests then rely on exactly two: group 0 groups by an
        // expression, group 1 is the detail level, and index 2 is refused.
        doc().AddPrintGroup();
        // Marked saved, so the tests can check two things: a refusal leaves the flag set, and a
        // confirmation clears it.
        doc().Saved = true;
    }
    // The document is owned by the fixture, so the column pointers above are valid only while f
    // lives.
    TTolmarDoc &doc() const { return f->doc(); }
    // The streamed workspace. Tests compare these bytes before and after to prove that a form
    // changed nothing.
    QByteArray bytes() const { return f->streamBytes(); }
};

// Collects the captions of the Page items in the order the form built them. For a plain text
// column this gives "Lookup options", "Decoding".
QStringList pages(const PropForm &form)
{
    QStringList out;
    // Only Page items count here; every other kind is skipped.
    for (const PropItem &item : form.items()) {
        if (item.kind == PropItem::Kind::Page)
            out << item.caption;
    }
    return out;
}

} // namespace

class TestPropForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_sqlite;

private slots:
    // Runs once for the whole class. If SQLite is unavailable, every test fails with the reason
    // unavailable() gives.
    void initTestCase()
    {
        m_sqlite = std::make_unique<TestDatabase>(Backend::Sqlite);
        QVERIFY2(m_sqlite->unavailable().isEmpty(), qPrintable(m_sqlite->unavailable()));
        // A throwaway fixture is used only to create the shop tables (CUSTOMER, ORDERS, CITIES
        // among them). Each test then builds its own Shop on those tables.
        DesignerFixture f(m_sqlite->driverName(), m_sqlite->params().params);
        test::makeShop(f.database, ShopNames::server(), false);
    }

    // The pages of the field properties follow the column's kind, type
    // and grouping.
    void fieldPropsPages_data()
    {
        // The column named here is looked up by its document name, so the date column is DATE1.
        QTest::addColumn<QString>("column");
        // The value is handed as is to SetGrouping before the form is built.
        QTest::addColumn<int>("grouping");
        QTest::addColumn<QStringList>("pages");
        // Every row ends with these two pages; the other pages are added before or after them.
        const QStringList lookup{"Lookup options", "Decoding"};
        QTest::newRow("text") << "NAME" << 0 << lookup;
        // On the same text column, grouping 3 adds the Calculation page in front, while grouping 1
        // in the next row does not.
        QTest::newRow("text counted") << "NAME" << 3 << QStringList{"Calculation"} + lookup;
        QTest::newRow("text grouped by") << "NAME" << 1 << lookup;
        // A float column has the Calculation page even without grouping.
        QTest::newRow("float") << "AMOUNT" << 0 << QStringList{"Calculation"} + lookup;
        QTest::newRow("date") << "DATE1" << 0 << lookup;
        // A local float column has all four kinds of page: Calculation, the lookup pages, then
        // Program and SQL expression.
        QTest::newRow("local float")
            << "TOTAL" << 0
            << QStringList{"Calculation"} + lookup + QStringList{"Program", "SQL expression"};
        // A local string column gets the SQL expression page but neither Calculation nor Program.
        QTest::newRow("local string") << "LABEL" << 0 << lookup + QStringList{"SQL expression"};
    }
    // Each row builds its own Shop, so one row's grouping never reaches the next.
    void fieldPropsPages()
    {
        QFETCH(QString, column);
        QFETCH(int, grouping);
        QFETCH(QStringList, pages);
        Shop s(*m_sqlite);
        TTolmarColumn *c = s.doc().FindColumn(column);
        c->SetGrouping(grouping);
        FieldPropsForm form(*c);
        QCOMPARE(::pages(form), pages);
        // The key prefix is "column." plus the document name. It is the same prefix dump() writes,
        // as dumpEscapes reads back "column.TOTAL.ProgExpr=".
        QCOMPARE(form.keyPrefix(), QStringLiteral("column.") + column);
        // The title is the name, a colon, then the caption. NAME has no caption and shows "NAME:",
        // while AMOUNT shows "AMOUNT:Amount".
        QCOMPARE(form.title(), column + u':' + c->Caption);
    }

    // Every item of the field properties of a local float column, as the
    // window shows it: names, captions and values from the model.  The
    // captions of the two "don't count" switches say what each does.
    // Building the form leaves the calculator's name lists alone.
    void fieldPropsItems()
    {
        Shop s(*m_sqlite);
        // The settings are made through a reference, so they land on TOTAL's own lookup properties
        // before the form reads them.
        TLookupProps &p = s.total->Lookup;
        p.Sum = true;
        p.Null = true;
        // The model holds the pairs comma-separated. The form shows them one per line, as the
        // DecodeValues row of the expected list has "1;One\n2;Two".
        p.SetDecodeValues(QStringLiteral("1;One,2;Two"));
        p.LookupTable = QStringLiteral("CUSTOMER");
        p.LookKey = QStringLiteral("CUST_NO");
        p.LookRep = QStringLiteral("NAME");
        // The stored reset mode 1 shows up as the value of Reset, next to its three choices.
        s.total->SetReset(1);
        s.total->Calculator()->ResultRow = 2;
        // Taken before the form is built, so the check further down proves building the form left
        // the name list unchanged.
        const QStringList vars = s.total->Calculator()->Vars();

        FieldPropsForm form(*s.total);
        QStringList shown;
        // Items of kind Line are left out. Each other item becomes name|caption|value, plus
        // |choices joined with commas when it has any.
        for (const PropItem &item : form.items()) {
            if (item.kind == PropItem::Kind::Line)
                continue;
            QString text = item.name + u'|' + item.caption + u'|' + item.value;
            if (!item.choices.isEmpty())
                text += u'|' + item.choices.join(u',');
            shown << text;
        }
        // The LookupTable choices begin with an empty entry, so no table can be chosen. ProgFields
        // lists only AMOUNT and DATE1, while SQLFields also lists NAME, CITY and LABEL; neither
        // includes TOTAL itself.
        QCOMPARE(shown, (QStringList{
                            "PageCalculation|Calculation|",
                            "Sum|Sum column|1",
                            "Min|Find column minimum|0",
                            "Max|Find column maximum|0",
                            "Avg|Find average of column|0",
                            "Cnt|Count rows|0",
                            "Null|Don`t count \"null\" values|1",
                            "Zero|Don`t count zero values|0",
                            "Reset|Totals print mode|1|Reset after print,Cumulative,Group default",
                            "PageLookupoptions|Lookup options|",
                            "HeadLine|Show caption|1",
                            "Field2|Search by description field|1",
                            "Limit|Limit values to lookup|1",
                            "AllDBFields|Show all fields from lookup table|0",
                            "LookW|Lookup table width|400",
                            "LookKeyW|Description column width|300",
                            "PageDecoding|Decoding|",
                            "DoDecode|Decode values|0",
                            "DecodeValues||1;One\n2;Two",
                            "DoLookup|Table Lookup|0",
                            "LookupTable|Lookup table|CUSTOMER|,CITIES,CUSTOMER,ORDERS",
                            "LookKey|Lookup key field|CUST_NO|CUST_NO,NAME,CITY,LAST NAME",
                            "LookRep|Lookup field|NAME|CUST_NO,NAME,CITY,LAST NAME",
                            "DefaultVal|Default value|",
                            "PageProgram|Program|",
                            "IsProgram|Field as program|1",
                            "ProgLabel|Program|",
                            "ProgExpr||RESULT = AMOUNT * 2;",
                            "ProgFieldsLabel|Available fields|",
                            "ProgFields|||AMOUNT:Amount,DATE1",
                            "AggrFunctionsLabel|Available functions|",
                            "AggrFunctions|||SUM,COUNT,AVG,MIN,MAX",
                            "CalcList1|Calculation order|",
                            "PageSQLexpression|SQL expression|",
                            "IsSQLexpr|Field as SQL expression|0",
                            "UseCache|Use \"cache\"|0",
                            "ResultRow|SQL result column|2",
                            "SQLLabel|Expression|",
                            "SQLExpr||",
                            "SQLFieldsLabel|Available fields|",
                            "SQLFields|||NAME,CITY,AMOUNT:Amount,DATE1,LABEL",
                            "CalcList2|Calculation order|",
                            "DBStructure|Database structure|",
                        }));
        // find matches names without regard to case: "lookw" finds LookW. Its range of 50 to 1000
        // is the one the refusal for 49 quotes.
        const PropItem *spin = form.find(QStringLiteral("lookw"));
        QVERIFY(spin && spin->hasRange && spin->min == 50 && spin->max == 1000);
        // Memo and list geometry, such as the program memo's font and the field list's height of
        // 50, are part of the items too.
        QVERIFY(form.find(QStringLiteral("ProgExpr"))->fontName == QStringLiteral("Courier new"));
        QCOMPARE(form.find(QStringLiteral("ProgFields"))->height, 50);
        // The calculation-order and database-structure buttons are enabled while another local
        // calculated column exists.
        for (const char *button : {"CalcList1", "CalcList2", "DBStructure"})
            QVERIFY(form.find(QString::fromLatin1(button))->enabled);
        QCOMPARE(s.total->Calculator()->Vars(), vars);
        QVERIFY(!form.has(QStringLiteral("NoSuchItem")));
        // Reading an unknown item throws. refusalOf catches the throw and returns its message,
        // which names the form and the item.
        QCOMPARE(refusalOf([&] { form.value(QStringLiteral("NoSuchItem")); }),
                 QStringLiteral("Field properties has no item NoSuchItem"));

        // With one local calculated column there is no order to choose.
        s.doc().DeleteColumn(s.label);
        FieldPropsForm alone(*s.total);
        // A fresh form is built after the deletion, since the items are fixed when the form is
        // built.
        QVERIFY(!alone.has(QStringLiteral("CalcList1")) && !alone.has(QStringLiteral("CalcList2")));
    }

    // The other forms' items: pages, where the style panels sit, the
    // numbers as the form writes them.
    void otherFormsItems()
    {
        Shop s(*m_sqlite);
        // The group is held by reference, so the values set below are the ones the form reads.
        TPrintGroup &g = *s.doc().PrintGroups(0);
        // Stored with more decimals than the form shows. The form reads the width back as "33" and
        // the gap 2.26 as "2.3".
        g.GroupW = 33.4;
        g.ColGap = 2.26;
        // The stored value 0x0000FF is written as #ff0000: the low byte goes into the red
        // position.
        g.GradColorFrom = 0x0000FF; // red
        g.Expression = QStringLiteral("NAME");
        GroupPropsForm group(s.doc(), 0);
        QCOMPARE(pages(group),
                 (QStringList{"Common", "Numbering", "Bands", "Graph", "Expression"}));
        // The caption is fixed text, while the title names the group's index.
        QCOMPARE(group.formCaption(), QStringLiteral("Group properties:"));
        QCOMPARE(group.title(), QStringLiteral("Group 0"));
        QCOMPARE(group.value(QStringLiteral("GroupW")), QStringLiteral("33"));
        QCOMPARE(group.value(QStringLiteral("ColGap")), QStringLiteral("2.3"));
        QCOMPARE(group.value(QStringLiteral("GradColorFrom")), QStringLiteral("#ff0000"));
        QCOMPARE(group.value(QStringLiteral("Expression")), QStringLiteral("NAME"));
        const PropItem *button = group.find(QStringLiteral("HeaderButton"));
        // find returns a pointer into the form's item list, so the item built just before the
        // button can be reached by pointer arithmetic.
        QVERIFY(button && button->flat && button->left == 275 && button->width == 25 &&
                button->height == 50 && button->enabled);
        // This relies on each style panel being built immediately before its button in items().
        const PropItem &panel = *(button - 1);
        QCOMPARE(panel.name, QStringLiteral("HeaderPanel"));
        // The panel is as wide as the button's left edge, 275, so the button sits right after it.
        QVERIFY(panel.kind == PropItem::Kind::StylePanel && panel.width == 275);
        QVERIFY(group.find(QStringLiteral("ExprBtn"))->enabled);
        QCOMPARE(group.find(QStringLiteral("Totals"))->left, 110);
        // The expression list offers all six columns, local ones included, in document order.
        QCOMPARE(group.expressionFields(),
                 (QStringList{"NAME", "CITY", "AMOUNT", "DATE1", "TOTAL", "LABEL"}));
        // The detail level groups nothing.
        GroupPropsForm last(s.doc(), 1);
        // Group 1, the last level, gets no Expression page and no Expression item.
        QCOMPARE(pages(last), (QStringList{"Common", "Numbering", "Bands", "Graph"}));
        QVERIFY(!last.has(QStringLiteral("Expression")));
        // Only indexes 0 and 1 exist. Asking for 2 throws, and the message quotes how many groups
        // the document has.
        QCOMPARE(refusalOf([&] { GroupPropsForm(s.doc(), 2); }),
                 QStringLiteral("There is no print group 2: the document has 2"));

        // With MoneyDate cleared, its choice list still offers the one date column, as DATE.
        s.doc().Props.MoneyDate = QString();
        GlobalPropsForm global(s.doc());
        QCOMPARE(pages(global), (QStringList{"Common", "Report"}));
        QCOMPARE(global.title(), s.doc().Props.Caption);
        QCOMPARE(global.find(QStringLiteral("MoneyDate"))->choices, QStringList{"DATE"});
        // The left margin is shown with two decimals.
        QCOMPARE(global.value(QStringLiteral("LMargin")), QStringLiteral("12.70"));
        QCOMPARE(global.value(QStringLiteral("Totalgraph")), QStringLiteral("0"));

        // The DISTINCT list keeps its size until the form is confirmed.
        s.amount->SetUnionLevel(2);
        // Flags exist only for levels 0 and 1, so level 2 has no entry yet.
        s.doc().UnionFlags = {0, 1};
        UnionLevelForm level2(s.doc(), 2);
        // A level with no entry reads as "0".
        QCOMPARE(level2.value(QStringLiteral("Distinct")), QStringLiteral("0"));
        // Building the level-2 form does not grow the vector.
        QCOMPARE(s.doc().UnionFlags.size(), size_t(2));
        UnionLevelForm level1(s.doc(), 1);
        // Dump lines are prefix, item name, '=', value. Level 1's stored flag 1 shows here.
        QCOMPARE(level1.dump(), QStringList{"union.1.Distinct=1"});
        level2.setValue(QStringLiteral("Distinct"), QStringLiteral("1"));
        level2.apply();
        // Applying level 2 grows the vector to three entries and writes the new flag at index 2.
        QCOMPARE(s.doc().UnionFlags, (std::vector<quint8>{0, 1, 1}));

        // The caption is whatever string the caller passes. The form holds only the Calculation
        // page.
        TotalsForm totals(*s.amount, QStringLiteral("AMOUNT:Amount"));
        QCOMPARE(totals.formCaption(), QStringLiteral("AMOUNT:Amount"));
        QCOMPARE(totals.title(), QStringLiteral("Local calculation"));
        QCOMPARE(pages(totals), QStringList{"Calculation"});
        totals.setValue(QStringLiteral("Cnt"), QStringLiteral("1"));
        totals.setValue(QStringLiteral("Reset"), QStringLiteral("0"));
        // Only apply writes the edited switches to the column.
        totals.apply();
        QVERIFY(s.amount->Lookup.Cnt);
        QCOMPARE(s.amount->Reset(), 0);
        // The untouched Sum stays 0, and the totals form's dump lines start with "totals.".
        QCOMPARE(totals.dump().first(), QStringLiteral("totals.Sum=0"));
    }

    // What a control's change does to the other items.
    void changedEvents()
    {
        Shop s(*m_sqlite);
        FieldPropsForm form(*s.total);
        // Each setValue is followed by changed(), as a control's event would be. The form reacts
        // only in changed().
        form.setValue(QStringLiteral("DoDecode"), QStringLiteral("1"));
        form.changed(QStringLiteral("DoDecode"));
        form.setValue(QStringLiteral("DoLookup"), QStringLiteral("1"));
        // The item name in changed() is also matched without regard to case.
        form.changed(QStringLiteral("dolookup"));
        // Turning on table lookup clears decoding, and the next three lines show the reverse also
        // holds: at most one of the two stays on.
        QCOMPARE(form.value(QStringLiteral("DoDecode")), QStringLiteral("0"));
        form.setValue(QStringLiteral("DoDecode"), QStringLiteral("1"));
        form.changed(QStringLiteral("DoDecode"));
        QCOMPARE(form.value(QStringLiteral("DoLookup")), QStringLiteral("0"));

        // Choosing a table refills the LookKey choices with that table's columns; CITIES offers
        // CITY and COUNTRY.
        form.setValue(QStringLiteral("LookupTable"), QStringLiteral("CITIES"));
        form.changed(QStringLiteral("LookupTable"));
        QCOMPARE(form.find(QStringLiteral("LookKey"))->choices, (QStringList{"CITY", "COUNTRY"}));
        form.setValue(QStringLiteral("LookKey"), QStringLiteral("CITY"));
        // After the table changes to ORDERS, the key CITY chosen for CITIES is cleared, and
        // LookRep offers ORDERS's five columns.
        form.setValue(QStringLiteral("LookupTable"), QStringLiteral("ORDERS"));
        form.changed(QStringLiteral("LookupTable"));
        QCOMPARE(form.value(QStringLiteral("LookKey")), QString());
        QCOMPARE(form.find(QStringLiteral("LookRep"))->choices.size(), 5);
        // An empty table leaves both field lists with no choices.
        form.setValue(QStringLiteral("LookupTable"), QString());
        form.changed(QStringLiteral("LookupTable"));
        QVERIFY(form.find(QStringLiteral("LookKey"))->choices.isEmpty());
        QVERIFY(form.find(QStringLiteral("LookRep"))->choices.isEmpty());

        // Program and SQL expression exclude each other in the same way that decoding and lookup
        // do.
        form.setValue(QStringLiteral("IsSQLexpr"), QStringLiteral("1"));
        form.changed(QStringLiteral("IsSQLexpr"));
        QCOMPARE(form.value(QStringLiteral("IsProgram")), QStringLiteral("0"));
        form.setValue(QStringLiteral("IsProgram"), QStringLiteral("1"));
        form.changed(QStringLiteral("IsProgram"));
        QCOMPARE(form.value(QStringLiteral("IsSQLexpr")), QStringLiteral("0"));
        // Without a program page the SQL switch stands alone.
        FieldPropsForm text(*s.label);
        // LABEL's form has no IsProgram item, so changing its SQL switch touches nothing else and
        // does not throw.
        text.setValue(QStringLiteral("IsSQLexpr"), QStringLiteral("0"));
        text.changed(QStringLiteral("IsSQLexpr"));
        QVERIFY(!text.has(QStringLiteral("IsProgram")));
    }

    // A double click on a list box puts its entry into the memo at the
    // caret (a column's name; in a statement its value's reference);
    // functions go to the end; the caret follows the text.
    void doubleClicks()
    {
        Shop s(*m_sqlite);
        FieldPropsForm form(*s.total);
        // Builds the caret callback doubleClicked asks for. It ignores the memo's text and returns
        // a fixed position.
        const auto caretAt = [](int caret) { return [caret](const QString &) { return caret; }; };
        form.setValue(QStringLiteral("ProgExpr"), QStringLiteral("RESULT =  * 2;"));
        // Entry 0 is "AMOUNT:Amount", but only the name is inserted. At caret 9, just after
        // "RESULT = ", the memo becomes "RESULT = AMOUNT * 2;".
        auto insertion =
            form.doubleClicked(QStringLiteral("ProgFields"), 0, caretAt(9)); // "AMOUNT:Amount"
        QVERIFY(insertion);
        QCOMPARE(insertion->memo, QStringLiteral("ProgExpr"));
        QCOMPARE(form.value(QStringLiteral("ProgExpr")), QStringLiteral("RESULT = AMOUNT * 2;"));
        // The caret returned is 20, the length of the new 20-character text.
        QCOMPARE(insertion->caret, 20);
        // Entry 1 of the function list is COUNT. A function goes to the end whatever the caret,
        // and 20 + 5 gives the new caret of 25.
        insertion = form.doubleClicked(QStringLiteral("AggrFunctions"), 1, caretAt(0));
        QCOMPARE(form.value(QStringLiteral("ProgExpr")),
                 QStringLiteral("RESULT = AMOUNT * 2;COUNT"));
        QCOMPARE(insertion->caret, 25);
        form.setValue(QStringLiteral("SQLExpr"), QStringLiteral("SELECT  FROM ORDERS"));
        // In the SQL memo, entry 2, AMOUNT, is inserted in brackets as [AMOUNT], at 7, just after
        // "SELECT ".
        insertion = form.doubleClicked(QStringLiteral("SQLFields"), 2, caretAt(7));
        QCOMPARE(insertion->memo, QStringLiteral("SQLExpr"));
        QCOMPARE(form.value(QStringLiteral("SQLExpr")),
                 QStringLiteral("SELECT [AMOUNT] FROM ORDERS"));
        // A caret past the text inserts at its end.
        form.doubleClicked(QStringLiteral("SQLFields"), 0, caretAt(500));
        // A caret of 500 lies past the end of the text, so [NAME] is appended.
        QVERIFY(form.value(QStringLiteral("SQLExpr")).endsWith(QStringLiteral("ORDERS[NAME]")));
        // Index 9 lies past SQLFields's five entries, and DoDecode is not a list, so no insertion
        // is returned for either.
        QVERIFY(!form.doubleClicked(QStringLiteral("SQLFields"), 9, caretAt(0)));
        QVERIFY(!form.doubleClicked(QStringLiteral("DoDecode"), 0, caretAt(0)));

        form.setValue(QStringLiteral("SQLExpr"), QStringLiteral("SELECT * FROM"));
        // The table name is taken from the tree node's text "ORDERS.DB (table)", and "SELECT *
        // FROM" becomes "SELECT * FROM ORDERS".
        QVERIFY(form.appendStructureNode(QStringLiteral("ORDERS.DB (table)")));
        QCOMPARE(form.value(QStringLiteral("SQLExpr")), QStringLiteral("SELECT * FROM ORDERS"));
        FieldPropsForm data(*s.amount);
        // AMOUNT's form has no SQL expression memo, so the node is not taken.
        QVERIFY(!data.appendStructureNode(QStringLiteral("ORDERS")));
    }

    // Each refusal comes from validate() and from apply(), which then
    // changes nothing: the workspace streams to the same bytes and stays
    // saved.  A form closed without apply() (cancelled) changes nothing
    // either, whatever its values.
    void refusals()
    {
        // One refusal or cancellation: how to build the form, what to type into it, and the
        // message expected.
        struct Case
        {
            const char *name;
            // The factory takes the case's own Shop, so every case builds its form on a fresh
            // document.
            std::function<std::unique_ptr<PropForm>(Shop &)> form;
            QList<std::pair<QString, QString>> values;
            // An empty message marks a form closed without apply().
            QString refusal; // empty: cancelled
        };
        // The id points to a string literal in the table below, so the inner lambda can capture
        // the pointer itself.
        const auto column = [](const char *id) {
            return [id](Shop &s) {
                return std::make_unique<FieldPropsForm>(
                    *s.doc().FindColumn(QString::fromLatin1(id)));
            };
        };
        const auto global = [](Shop &s) { return std::make_unique<GlobalPropsForm>(s.doc()); };
        const auto group = [](Shop &s) { return std::make_unique<GroupPropsForm>(s.doc(), 0); };
        // A form for a new column with no offered kinds. Choosing kind 1 is then refused as not
        // offered.
        const auto newColumn = [](Shop &) { return std::make_unique<CalcTypeForm>(nullptr); };
        // Decoding lines are counted from 1, blank lines included. In "1;One\n\nTwo" the blank
        // second line passes and the third is refused.
        const QString line = QStringLiteral("Decoding line %1: ");
        // 300 characters against DefaultVal's limit of 255. The decoding case counts the same way:
        // 30 lines of 15 characters plus 29 line breaks make the 479 it quotes.
        const QString longText(300, u'x');
        // clang-format off
        const std::vector<Case> cases = {
            {"decoding without values", column("NAME"), {{"DoDecode", "1"}, {"DecodeValues", "\n \n"}},
             "You must enter decoding values"},
            {"decoding line without ;", column("NAME"), {{"DecodeValues", "1;One\n\nTwo"}},
             line.arg(3) + "use the format Value;Description"},
            {"decoding line with two ;", column("NAME"), {{"DecodeValues", "1;One;Uno"}},
             line.arg(1) + "use the format Value;Description"},
            {"decoding value with ,", column("NAME"), {{"DecodeValues", "1;One\n2,3;Two"}},
             line.arg(2) + "\",\" and \";\" are not allowed in a value"},
            {"decoding description with ,", column("NAME"), {{"DecodeValues", "1;One, first"}},
             line.arg(1) + "\",\" is not allowed in a description"},
            {"decoding over 255", column("NAME"),
             {{"DecodeValues", QStringList(30, "123;Description").join(u'\n')}},
             "DecodeValues must not be longer than 255 characters, not 479"},
            {"lookup field missing", column("NAME"),
             {{"DoLookup", "1"}, {"LookupTable", "CUSTOMER"}, {"LookRep", "NAME"}},
             "You must enter values in all lookup related fields"},
            {"lookup field not offered", column("NAME"), {{"LookKey", "NOWHERE"}},
             "\"NOWHERE\" is not a choice of \"Lookup key field\""},
            {"default value over 255", column("NAME"), {{"DefaultVal", longText}},
             "DefaultVal must not be longer than 255 characters, not 300"},
            {"program that does not compile", column("TOTAL"),
             {{"ProgExpr", "RESULT = NOSUCH * 2;"}}, "Unknown identifier"},
            {"statement of an unknown column", column("LABEL"),
             {{"SQLExpr", "SELECT NAME FROM CUSTOMER WHERE CITY = [NOSUCH]"}},
             "Unknown column name: NOSUCH"},
            {"lookup width below range", column("AMOUNT"), {{"LookW", "49"}},
             "Lookup table width must be between 50 and 1000"},
            {"row height 0", global, {{"RowCnt", "0"}}, "Row height must be between 1 and 30"},
            {"row height 31", global, {{"RowCnt", "31"}}, "Row height must be between 1 and 30"},
            {"row height not a number", global, {{"RowCnt", "1x"}},
             "\"Row height\" takes only the characters 1234567890, not \"x\""},
            {"caption missing", global, {{"Caption", ""}}, "You must enter value in \"Document caption\""},
            {"margin over 200", global, {{"LMargin", "200.01"}}, "Left margin [mm] must be between 0 and 200"},
            {"group expression that does not parse", group,
             {{"UseDefaultEx", "0"}, {"Expression", "SUM(AMOUNT"}}, "Syntax error in expression \"SUM(AMOUNT\" at position 11"},
            {"colour not #rrggbb", group, {{"GradColorTo", "red"}},
             "\"End color\" takes a colour written #rrggbb, not \"red\""},
            {"group width below 5", group, {{"GroupW", "4"}}, "Useful group width % must be between 5 and 100"},
            {"kind not offered", newColumn, {{"CalcType", "1"}},
             "A field of the type \"SQL Calculated\" cannot be added here"},
            {"no data type", newColumn, {{"DataType", "-1"}},
             "You must enter value in \"Field data type (Local calculated)\""},
            {"string length 256", newColumn, {{"DataSize", "256"}},
             "String length must be between 1 and 255"},
            {"cancelled field properties", column("TOTAL"),
             {{"Sum", "1"}, {"ProgExpr", "RESULT = 1;"}, {"DoDecode", "1"}, {"DecodeValues", "1;A"}}, ""},
            {"cancelled group properties", group,
             {{"GradColorFrom", "#123456"}, {"GroupW", "50"}, {"Expression", "CITY"}}, ""},
        };
        // clang-format on
        for (const Case &c : cases) {
            // A new Shop per case, so values typed into one case never reach the next.
            Shop s(*m_sqlite);
            const QByteArray before = s.bytes();
            std::unique_ptr<PropForm> form = c.form(s);
            // Values are set and their changed() events fired in the listed order, so reactions
            // such as decoding clearing lookup happen as in the window.
            for (const auto &[item, value] : c.values) {
                form->setValue(item, value);
                form->changed(item);
            }
            // A cancelled case only destroys the form. Its bytes must match even though the values
            // were never valid.
            if (c.refusal.isEmpty()) {
                form.reset();
                QVERIFY2(s.bytes() == before, c.name);
                continue;
            }
            // validate() returns the first refusal as text, and apply() must throw that same text.
            const QString refusal = form->validate();
            QVERIFY2(refusal == c.refusal,
                     qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + refusal));
            QCOMPARE(refusalOf([&] { form->apply(); }), refusal);
            // A refused apply() leaves the saved flag set and the stream byte for byte as it was.
            QVERIFY2(s.doc().Saved, c.name);
            QVERIFY2(s.bytes() == before, c.name);
        }
    }

    // Opening any form and confirming it changes nothing: numbers shown
    // rounded and colours the palette names keep their stored values.
    void confirmedUnchanged()
    {
        // Values are chosen to differ from how the forms show them: more decimals than shown, and
        // a palette colour rather than an RGB value.
        Shop s(*m_sqlite);
        TPrintGroup &g = *s.doc().PrintGroups(0);
        g.GroupW = 33.4;
        g.ColGap = 2.25;
        g.GraphHeight = 12.345;
        g.GradColorFrom = colors::clBtnFace;
        s.doc().Props.LMargin = 12.345;
        s.amount->Lookup.SetDecodeValues(QStringLiteral("1;One,2;Two"));
        const QByteArray before = s.bytes();
        // Each form is built and confirmed at once, with no edits.
        GlobalPropsForm(s.doc()).apply();
        GroupPropsForm(s.doc(), 0).apply();
        GroupPropsForm(s.doc(), 1).apply();
        // UnionLevelForm at level 0 joins the forms confirmed without edits, like the global,
        // group and column ones.
        UnionLevelForm(s.doc(), 0).apply();
        for (TTolmarColumn *c : {s.name, s.city, s.amount, s.date})
            FieldPropsForm(*c).apply();
        // Confirming clears the saved flag even though nothing changed.
        QVERIFY(!s.doc().Saved);
        // Yet the stream is unchanged: the rounded 33, the shown ColGap and the palette colour did
        // not overwrite the stored values.
        QVERIFY(s.bytes() == before);

        // An edited number is written as edited.
        GroupPropsForm group(s.doc(), 0);
        // Only edited values are written: ColGap becomes 3.5 while GroupW keeps 33.4, not the 33
        // shown.
        group.setValue(QStringLiteral("ColGap"), QStringLiteral("3.5"));
        group.setValue(QStringLiteral("GradColorTo"), QStringLiteral("#00ff00"));
        group.apply();
        QCOMPARE(g.ColGap, 3.5);
        QCOMPARE(g.GroupW, 33.4);
        // #00ff00 is stored as the palette's lime, and the untouched GradColorFrom keeps its
        // palette colour.
        QCOMPARE(g.GradColorTo, colors::clLime);
        QCOMPARE(g.GradColorFrom, colors::clBtnFace);
    }

    // The style buttons edit the form's copies of the group's styles: a
    // band's frame, colour, gradient and enabled flag in the smaller look
    // window, a numbering cell's text look in the text window; the group
    // takes them only with apply().
    void styleLooks()
    {
        Shop s(*m_sqlite);
        TPrintGroup &g = *s.doc().PrintGroups(0);
        const QByteArray before = s.bytes();
        GroupPropsForm form(s.doc(), 0);
        // ExprBtn is not a style button, so no look is returned.
        QVERIFY(!form.styleLook(QStringLiteral("ExprBtn")));
        // The header button opens the gradient look window. Its panel is the item built just
        // before it.
        const auto header = form.styleLook(QStringLiteral("HeaderButton"));
        QVERIFY(header);
        QCOMPARE(header->window, LookWindow::Gradient);
        QCOMPARE(header->panel, QStringLiteral("HeaderPanel"));
        // The references point into the form's own copy of the styles, not into the group.
        QVERIFY(header->refs.gradient == &form.styles().header.GradPower);
        // A band look has no font reference.
        QVERIFY(!header->refs.font);
        // Names are again matched without regard to case. The numbering cell's button opens the
        // text window on that cell's text look.
        const auto counter = form.styleLook(QStringLiteral("counterdbutton"));
        QVERIFY(counter && counter->window == LookWindow::Text);
        QVERIFY(counter->refs.textLook == &form.styles().counterData.ArtPower);

        // The editor writes through the references on accept(), so the edits reach only the form's
        // copies.
        LookEditor band(header->refs, header->window);
        band.setValue(QStringLiteral("BackGradient"), true);
        band.setValue(QStringLiteral("CellColor"), QVariant::fromValue(colors::clAqua));
        band.accept();
        LookEditor cell(counter->refs, counter->window);
        cell.setValue(QStringLiteral("HorzAlign"), 1);
        cell.accept();
        // The workspace is still unchanged after both editors accepted.
        QVERIFY(s.bytes() == before);
        form.apply();
        // apply() copies the styles back: the header button's copy lands on TitleBand, and
        // HorzAlign 1 becomes right alignment.
        QVERIFY(g.TitleBand.GradPower.UseGradient);
        QCOMPARE(g.TitleBand.Color, colors::clAqua);
        QCOMPARE(g.CounterDataStyle.ArtPower.Alignment, TextAlignment::Right);
    }

    // Field properties confirmed, the workspace streamed and loaded again:
    // the loaded column has the settings and the calculator that were
    // confirmed, and its form shows the same values.
    void fieldPropsRoundTrip()
    {
        // Declared before s so it is destroyed after the workspace, whose lookup builder captures
        // it by reference.
        std::vector<LookupPopupDescription::Kind> built; // outlives the workspace
        Shop s(*m_sqlite);
        // Records the kind of every lookup pop-up built for a column.
        s.f->context.LookupBuilder = [&](TTolmarColumn &, const LookupPopupDescription &popup) {
            built.push_back(popup.kind);
        };
        FieldPropsForm amount(*s.amount);
        // Setting DoLookup also clears decoding, and the decoding text given below keeps a blank
        // line.
        for (const auto &[item, value] : QList<std::pair<QString, QString>>{
                 {"Sum", "1"},
                 {"Zero", "1"},
                 {"Reset", "1"},
                 {"LookW", "500"},
                 {"DoLookup", "1"},
                 {"LookupTable", "CUSTOMER"},
                 {"LookKey", "CUST_NO"},
                 {"LookRep", "NAME"},
                 {"DefaultVal", "none"},
                 {"DecodeValues", "1;One\n\n2;Two"},
             }) {
            amount.setValue(item, value);
            amount.changed(item);
        }
        // Confirming a table lookup builds one pop-up, and only one, and opens the column's lookup
        // source.
        amount.apply();
        QCOMPARE(built, std::vector<LookupPopupDescription::Kind>{
                            LookupPopupDescription::Kind::TableLookup});
        QVERIFY(s.amount->Lookup.lookupSource().isOpen());
        // The blank line is dropped and the pairs are stored comma-separated.
        QCOMPARE(s.amount->Lookup.DecodeValues(), QStringLiteral("1;One,2;Two"));

        FieldPropsForm total(*s.total);
        // The new program reads AMOUNT and DATE1. The SQL fields are edited too, though the mode
        // stays program.
        total.setValue(QStringLiteral("ProgExpr"), QStringLiteral("RESULT = AMOUNT + DATE1;"));
        total.setValue(QStringLiteral("UseCache"), QStringLiteral("1"));
        total.setValue(QStringLiteral("ResultRow"), QStringLiteral("1"));
        total.setValue(QStringLiteral("SQLExpr"),
                       QStringLiteral("SELECT COUNT(*), MAX(AMOUNT) FROM ORDERS WHERE AMOUNT < "
                                      "[AMOUNT]"));
        // Cleared first, so the later check proves that applying a changed calculator sets it
        // again.
        s.doc().NeedsRequery = false;
        total.apply();
        TTolmarCalculator *calc = s.total->Calculator();
        // The stored calculator stays in program mode, and its variables now follow the new
        // program.
        QCOMPARE(calc->Mode(), int(TTolmarCalculator::IsProgram));
        QCOMPARE(calc->References().size(), size_t(2));
        QCOMPARE(calc->Vars(), (QStringList{"RESULT", "AMOUNT", "DATE1"}));
        QVERIFY(s.doc().NeedsRequery);

        FieldPropsForm label(*s.label);
        // Switching LABEL's statement off, with no program page, leaves its calculator in mode
        // Neither.
        label.setValue(QStringLiteral("IsSQLexpr"), QStringLiteral("0"));
        label.changed(QStringLiteral("IsSQLexpr"));
        label.apply();
        QCOMPARE(s.label->Calculator()->Mode(), int(TTolmarCalculator::Neither));

        // The three forms' dumps are taken before streaming, to be compared with forms built on
        // the loaded columns.
        const QStringList dumps = FieldPropsForm(*s.amount).dump() +
                                  FieldPropsForm(*s.total).dump() + FieldPropsForm(*s.label).dump();
        const QByteArray bytes = s.bytes();

        // A second fixture loads the streamed bytes into a workspace of its own.
        DesignerFixture other(m_sqlite->driverName(), m_sqlite->params().params);
        other.context.KeepDatabase = true;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // Once loaded, the document is the first item of the second designer's list.
        other.designer->docs().LoadFromStream(buffer);
        TTolmarDoc &loaded = *other.designer->docs().Items(0);
        const TTolmarColumn *amount2 = loaded.FindColumn(QStringLiteral("AMOUNT"));
        const TLookupProps &p = amount2->Lookup;
        // DoDecode is off because turning on DoLookup cleared it before apply.
        QVERIFY(p.Sum && p.Zero && !p.Min && p.DoLookup && !p.DoDecode);
        QCOMPARE(amount2->Reset(), 1);
        QCOMPARE(p.LookW, 500);
        QCOMPARE(p.LookupTable + p.LookKey + p.LookRep, QStringLiteral("CUSTOMERCUST_NONAME"));
        QCOMPARE(p.DefaultVal(), QStringLiteral("none"));
        const TTolmarCalculator *calc2 = loaded.FindColumn(QStringLiteral("TOTAL"))->Calculator();
        // The calculator's program, statement, mode, result column, cache switch and variables all
        // survive the round trip.
        QCOMPARE(calc2->Expression(), calc->Expression());
        QCOMPARE(calc2->SQLExpr(), calc->SQLExpr());
        QCOMPARE(calc2->Mode(), calc->Mode());
        QCOMPARE(calc2->ResultRow, 1);
        QVERIFY(calc2->UseCache());
        QCOMPARE(calc2->Vars(), calc->Vars());
        QCOMPARE(loaded.FindColumn(QStringLiteral("LABEL"))->Calculator()->Mode(),
                 int(TTolmarCalculator::Neither));
        // Forms built on the loaded columns dump exactly what the confirmed ones did.
        QCOMPARE(FieldPropsForm(*loaded.FindColumn(QStringLiteral("AMOUNT"))).dump() +
                     FieldPropsForm(*loaded.FindColumn(QStringLiteral("TOTAL"))).dump() +
                     FieldPropsForm(*loaded.FindColumn(QStringLiteral("LABEL"))).dump(),
                 dumps);
    }

    // The lookup table dropped while the form is open: confirming fails
    // with the engine's error naming it, and the column keeps every
    // setting it had; choosing the table again fails the same way and
    // leaves no field names offered.
    void lookupTableVanishes()
    {
        // Declared before s for the same reason as built in fieldPropsRoundTrip: the builder
        // captures it by reference.
        int built = 0; // outlives the workspace
        Shop s(*m_sqlite);
        // COLORS is created after the Shop exists, with one row keyed by CODE.
        test::makeShopTable(s.f->database, QStringLiteral("COLORS"),
                            {FieldDef("CODE", FieldType::Integer, 0, true),
                             FieldDef("COLOR", FieldType::String, 20)},
                            QStringLiteral("CODE"), {{1, "red"}});
        s.f->context.LookupBuilder = [&](TTolmarColumn &, const LookupPopupDescription &) {
            ++built;
        };
        // AMOUNT starts with decoding on. That is the state the failed confirmation must leave in
        // place.
        s.amount->Lookup.SetDecodeValues(QStringLiteral("1;One"));
        s.amount->Lookup.DoDecode = true;
        // The designer offers the tables of its combo, which knows the new one.
        FieldPropsSources sources;
        // The form asks this callback for table names, so COLORS, made after the Shop, is offered.
        sources.tables = [&] { return s.f->database.tableNames(); };
        FieldPropsForm form(*s.amount, sources);
        for (const auto &[item, value] : QList<std::pair<QString, QString>>{
                 {"Sum", "1"},
                 {"DoLookup", "1"},
                 {"LookupTable", "COLORS"},
                 {"LookKey", "CODE"},
                 {"LookRep", "COLOR"},
             }) {
            form.setValue(item, value);
            form.changed(item);
        }
        // Choosing table lookup cleared decoding in the form only. The column keeps it until
        // apply.
        QCOMPARE(form.value(QStringLiteral("DoDecode")), QStringLiteral("0"));
        // validate() passes while COLORS still exists.
        QCOMPARE(form.validate(), QString());
        const QByteArray before = s.bytes();
        Query drop;
        drop.setDatabase(&s.f->database);
        drop.setSqlText(QStringLiteral("DROP TABLE COLORS"));
        // The table is dropped behind the open form.
        drop.execSql();

        // apply() throws an engine error naming COLORS. The stream is unchanged and the column
        // keeps decoding, no lookup, no Sum and no table; the builder ran once.
        const QString refusal = refusalOf([&] { form.apply(); });
        QVERIFY2(refusal.contains(QStringLiteral("COLORS")), qPrintable(refusal));
        QVERIFY(s.bytes() == before);
        const TLookupProps &p = s.amount->Lookup;
        QVERIFY(p.DoDecode && !p.DoLookup && !p.Sum && p.LookupTable.isEmpty());
        // The pop-up shown is the decoding list it was.
        QCOMPARE(built, 1);

        // Choosing the vanished table again throws from changed(). It offers no key fields and
        // leaves LookRep empty.
        form.setValue(QStringLiteral("LookupTable"), QStringLiteral("COLORS"));
        const QString gone = refusalOf([&] { form.changed(QStringLiteral("LookupTable")); });
        QVERIFY2(gone.contains(QStringLiteral("COLORS")), qPrintable(gone));
        QVERIFY(form.find(QStringLiteral("LookKey"))->choices.isEmpty());
        QCOMPARE(form.value(QStringLiteral("LookRep")), QString());
    }

    // The totals switches of a column without the Calculation page are
    // cleared on confirming; a local string column's statement switched
    // off leaves its calculator computing nothing.
    void totalsClearedWithoutPage()
    {
        Shop s(*m_sqlite);
        // Every totals switch is turned on, on a text column without grouping, which therefore has
        // no Calculation page.
        TLookupProps &p = s.name->Lookup;
        p.Sum = p.Min = p.Max = p.Avg = p.Cnt = p.Null = p.Zero = true;
        s.name->SetReset(0);
        FieldPropsForm form(*s.name);
        QVERIFY(!form.has(QStringLiteral("Sum")));
        // Confirming clears all seven switches, even though the form showed none of them, and the
        // reset mode stays 0.
        form.apply();
        QVERIFY(!p.Sum && !p.Min && !p.Max && !p.Avg && !p.Cnt && !p.Null && !p.Zero);
        QCOMPARE(s.name->Reset(), 0);
    }

    // The data type of a calculated column: "logical" makes it boolean and
    // is chosen again when the form opens next; the string length starts
    // at the column's own.
    void calcType()
    {
        Shop s(*m_sqlite);
        // Editing an existing column: the caption starts with its name, and no CalcType item is
        // offered.
        CalcTypeForm edit(s.label);
        QCOMPARE(edit.formCaption(), QStringLiteral("LABEL Type of calculated field"));
        QCOMPARE(edit.title(), QStringLiteral("Calculated field data type"));
        QVERIFY(!edit.has(QStringLiteral("CalcType")));
        // LABEL, a 40-character string, shows as type 3 and size 40.
        QCOMPARE(edit.value(QStringLiteral("DataType")), QStringLiteral("3"));
        QCOMPARE(edit.value(QStringLiteral("DataSize")), QStringLiteral("40"));
        // Type 4 makes the column boolean, keeps its size 40 and centres its data.
        edit.setValue(QStringLiteral("DataType"), QStringLiteral("4"));
        edit.apply();
        QCOMPARE(s.label->DataType, fieldTypeCode(FieldType::Boolean));
        QCOMPARE(s.label->Size, 40);
        QCOMPARE(s.label->Style.DataStyle.ArtPower.Alignment, TextAlignment::Center);
        // A new form on the same column reads the boolean type back as 4.
        QCOMPARE(CalcTypeForm(s.label).value(QStringLiteral("DataType")), QStringLiteral("4"));

        s.total->Size = 0;
        // A column of size 0 shows a string length of 10.
        QCOMPARE(CalcTypeForm(s.total).value(QStringLiteral("DataSize")), QStringLiteral("10"));

        // A new column with kinds 0 and 1 offered has a CalcType item, which starts at 0, as does
        // DataType.
        CalcTypeForm fresh(nullptr, {0, 1});
        QCOMPARE(fresh.formCaption(), QStringLiteral("Calculated field data type"));
        QCOMPARE(fresh.value(QStringLiteral("CalcType")), QStringLiteral("0"));
        QCOMPARE(fresh.value(QStringLiteral("DataType")), QStringLiteral("0"));
        fresh.setValue(QStringLiteral("CalcType"), QStringLiteral("1"));
        fresh.setValue(QStringLiteral("DataType"), QStringLiteral("1"));
        fresh.setValue(QStringLiteral("DataSize"), QStringLiteral("12"));
        const QByteArray before = s.bytes();
        // apply() on a new column only fills answer(): kind 1 becomes SqlCalculated, type 1
        // Integer and size 12, and the workspace bytes stay the same.
        fresh.apply();
        QCOMPARE(fresh.answer().kind, int(TTolmarColumn::SqlCalculated));
        QCOMPARE(fresh.answer().dataType, fieldTypeCode(FieldType::Integer));
        QCOMPARE(fresh.answer().size, 12);
        QVERIFY(s.bytes() == before);
    }

    // dump() keeps every value on its line; valueFromDump reads it back.
    void dumpEscapes()
    {
        Shop s(*m_sqlite);
        FieldPropsForm form(*s.total);
        // The program holds real line breaks and a literal backslash followed by n. The dump must
        // tell the two apart.
        const QString program = QStringLiteral("RESULT = 1;\n{ a\\n }\nRESULT = 2;");
        form.setValue(QStringLiteral("ProgExpr"), program);
        const QStringList lines = form.dump();
        const QString prefix = QStringLiteral("column.TOTAL.ProgExpr=");
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const QString &l) { return l.startsWith(prefix); });
        QVERIFY(line != lines.end());
        // A line break is written as \n and a backslash is doubled. So the literal "\n" in the
        // program becomes "\\n" and no dump line holds a real line break.
        QCOMPARE(*line, prefix + QStringLiteral("RESULT = 1;\\n{ a\\\\n }\\nRESULT = 2;"));
        // valueFromDump reverses both escapes on the text after the '=' and gives back the exact
        // program.
        QCOMPARE(PropForm::valueFromDump(line->mid(prefix.size())), program);
        QVERIFY(std::none_of(lines.begin(), lines.end(),
                             [](const QString &l) { return l.contains(u'\n'); }));
    }
};

// Creates the test application and runs every private slot in order: initTestCase first, then each
// test, with the _data rows for fieldPropsPages.
QTEST_MAIN(TestPropForms)
#include "tst_propforms.moc"
