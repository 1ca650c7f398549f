// The QBE grid on a real document: what its cells show, the edit each cell
// runs (alone and over a selection), the grouping and union tabs, and
// moving and sizing its columns.

#include "designer/calcfieldtype.h"
#include "designerfixture.h"
#include "querydoc/docfixture.h"
#include "querydoc/printgroup.h"
#include "querydoc/shopfixture.h"
#include "sqldriver/sqltestdatabase.h"

#include <QTest>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::DesignerFixture;
using dorvane::test::ShopNames;
using Grid = dorvane::QbeGridController;

namespace {

// Grid columns 1 NAME, 2 AMOUNT (one criterion), 3 CITY, 4 TOTAL (a local
// column whose program reads AMOUNT), 5 DOUBLED (an SQL expression); NAME
// sorted.
struct ShopQuery
{
    std::unique_ptr<DesignerFixture> f;
    TTolmarColumn *name = nullptr;
    TTolmarColumn *amount = nullptr;
    TTolmarColumn *city = nullptr;
    TTolmarColumn *total = nullptr;
    TTolmarColumn *doubled = nullptr;

    // Builds the query every test starts from: places CUSTOMER and ORDERS, links them on CUST_NO,
    // then adds the five columns in the order the grid shows them. Tests address grid columns 1 to
    // 5 by number, so changing this order changes what each of those numbers points at.
    explicit ShopQuery(const TestDatabase &db)
        : f(std::make_unique<DesignerFixture>(db.driverName(), db.params().params))
    {
        TTolmarTable *customer = f->place("CUSTOMER");
        TTolmarTable *orders = f->place("ORDERS");
        // Drops ORDERS.CUST_NO onto CUSTOMER.CUST_NO. This links the two tables before any column
        // is added.
        f->designer->DropField(orders, f->fieldIndex(orders, "CUST_NO"), customer,
                               f->fieldIndex(customer, "CUST_NO"));
        name = f->column(customer, "NAME");
        // Sort mode 1 shows as "Ascending" in the sort row, and mode 2 shows as "Descending", as
        // the edit cases check.
        name->SetSortMode(1);
        amount = f->column(orders, "AMOUNT");
        // The criterion text and its SQL are set to the same string here. After an edit through
        // the grid they can differ: criteriaRequest shows the stored SQL re-spaced around
        // parentheses.
        amount->SetCriteriaText({"ORDERS.AMOUNT < 5"});
        amount->SetCriteriaSQL({"ORDERS.AMOUNT < 5"});
        city = f->column(customer, "CITY");
        // TOTAL's program reads AMOUNT. That is why hiding or deleting AMOUNT, alone or inside a
        // selection, is refused in cellEdits.
        total = f->program("TOTAL", {"AMOUNT"}, "RESULT = AMOUNT * 2;");
        // Builds the SQL calculated column by hand. Its expression is kept in TableName, so the
        // grid's table row shows "ORDERS.AMOUNT * 2" for it.
        doubled = f->doc().AddColumn();
        doubled->SetKind(TTolmarColumn::SqlCalculated);
        doubled->SetTableName("ORDERS.AMOUNT * 2");
        doubled->FieldName = "DOUBLED";
        doubled->MakeColumnId();
        doubled->DataType = fieldTypeCode(FieldType::Float);
        doubled->Visible = true;
        // DOUBLED was added straight to the document rather than through the grid. The rebuild is
        // what makes it appear as grid column 5.
        f->grid().RebuildGrid(nullptr);
    }
};

} // namespace

// Each test builds its own ShopQuery, so edits never carry over. All of them use the one SQLite
// database filled in initTestCase.
class TestQbeGrid : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_sqlite;

private slots:
    void initTestCase()
    {
        // If SQLite cannot be opened, this fails the whole run and reports the reason given by
        // unavailable().
        m_sqlite = std::make_unique<TestDatabase>(Backend::Sqlite);
        QVERIFY2(m_sqlite->unavailable().isEmpty(), qPrintable(m_sqlite->unavailable()));
        // A throwaway fixture, used only to create the shop tables once. The tests then open their
        // own fixtures on the same database.
        DesignerFixture f(m_sqlite->driverName(), m_sqlite->params().params);
        test::makeShop(f.database, ShopNames::server(), false);
    }

    void cells()
    {
        ShopQuery q(*m_sqlite);
        DesignerFixture &f = *q.f;
        // Grid column 0 holds the row labels, so five query columns make six grid columns. The
        // tests also click column 0 to act on a whole row.
        QCOMPARE(f.grid().columnCount(), 6);
        QCOMPARE(f.grid().rowCount(), 10);
        QCOMPARE(Grid::rowLabel(Grid::CriteriaRow), QStringLiteral("Criteria:"));
        // gridRow joins the cells of grid columns 1 and up with '|', so each empty cell shows as
        // nothing between two bars.
        QCOMPARE(f.gridRow(Grid::FieldNameRow), QStringLiteral("NAME|AMOUNT|CITY|TOTAL|DOUBLED"));
        QCOMPARE(f.gridRow(Grid::TableNameRow),
                 QStringLiteral("CUSTOMER|ORDERS|CUSTOMER|LOCAL|ORDERS.AMOUNT * 2"));
        QCOMPARE(f.gridRow(Grid::FieldTypeRow),
                 QStringLiteral("String (20)|Float|String (20)|Float|Float"));
        QCOMPARE(f.gridRow(Grid::SortRow), QStringLiteral("Ascending||||"));
        // The visible row is drawn as check boxes, while the caption row holds text.
        QVERIFY(f.grid().isCheckCell(1, Grid::VisibleRow));
        QVERIFY(!f.grid().isCheckCell(1, Grid::CaptionRow));

        QCOMPARE(f.grid().cellColor(1, Grid::FieldTypeRow), colors::clSilver);
        QCOMPARE(f.grid().cellColor(1, Grid::SortRow), TColor(0x00FDBFDE));
        // TOTAL, a local column, gets the same tint in its grouping cell and in its second
        // criteria cell, whereas AMOUNT's criteria cell keeps the default colour.
        QCOMPARE(f.grid().cellColor(4, Grid::GroupingRow), TColor(0x00EBC9B6));
        QCOMPARE(f.grid().cellColor(4, Grid::CriteriaRow + 1), TColor(0x00EBC9B6));
        QCOMPARE(f.grid().cellColor(2, Grid::CriteriaRow), colors::clDefault);
        QCOMPARE(f.grid().cellColor(4, Grid::OptionsRow), TColor(0x00E7B4E9));
        QCOMPARE(f.grid().cellColor(2, Grid::OptionsRow), colors::clDefault);
        // Every totals switch tints the Options cell, the null and zero
        // counts too.
        for (bool TLookupProps::*flag :
             {&TLookupProps::Sum, &TLookupProps::Null, &TLookupProps::Zero, &TLookupProps::Cnt}) {
            // Each flag is set alone and then cleared, so one flag left on cannot make a later
            // check pass. The colour is checked both ways.
            q.amount->Lookup.*flag = true;
            QCOMPARE(f.grid().cellColor(2, Grid::OptionsRow), TColor(0x00E7B4E9));
            q.amount->Lookup.*flag = false;
            QCOMPARE(f.grid().cellColor(2, Grid::OptionsRow), colors::clDefault);
        }

        // The hint ends with the column's SQL name. Names that need it are quoted, as with "LOCAL"
        // here and "LAST NAME" below.
        QCOMPARE(f.grid().cellHint(2, Grid::SortRow),
                 QStringLiteral("Double click to change sort mode  ORDERS.AMOUNT"));
        // A data column's table cell gives no hint, while TOTAL's offers a type change and
        // DOUBLED's an expression edit.
        QCOMPARE(f.grid().cellHint(2, Grid::TableNameRow), QString());
        QCOMPARE(f.grid().cellHint(4, Grid::TableNameRow),
                 QStringLiteral("Double click to change field data type \"LOCAL\".TOTAL"));
        QCOMPARE(f.grid().cellHint(5, Grid::TableNameRow),
                 QStringLiteral("Double click to change Expression ORDERS.AMOUNT * 2"));
        QCOMPARE(f.grid().cellHint(2, Grid::CriteriaRow + 1), QString());

        // f.column makes a further column for LAST NAME. Its delete hint shows the name quoted
        // because it contains a space.
        TTolmarColumn *last = f.column(f.doc().FindTable("CUSTOMER"), "LAST NAME");
        QCOMPARE(f.grid().cellHint(f.gridColumn(last), Grid::FieldTypeRow),
                 QStringLiteral("Double click to delete column  CUSTOMER.\"LAST NAME\""));

        // A data column has no entry in the type menu, so its caption is empty.
        QCOMPARE(f.grid().typeMenuCaption(1), QString());
        QCOMPARE(f.grid().typeMenuCaption(4), QStringLiteral("Field data type..."));
        QCOMPARE(f.grid().typeMenuCaption(5), QStringLiteral("Expression of SQL calc. field..."));

        // The visual properties, options and an SQL column's expression
        // open their windows.
        QVERIFY(f.grid().canEdit(1, Grid::FieldNameRow));
        QVERIFY(f.grid().canEdit(1, Grid::OptionsRow));
        QVERIFY(f.grid().canEdit(5, Grid::TableNameRow));
        QVERIFY(f.grid().canEdit(4, Grid::TableNameRow));
    }

    // One edit per case: the grid column clicked, the row, the selection
    // (none when left is 0), what the user answers, the rows then shown and
    // the refusal expected.  A refusal leaves the document as it was.
    void cellEdits_data()
    {
        // The data columns, in the order each case row streams them in.
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QPoint>("selection");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("refusal");
        // A null point stands for no selection; cellEdits tests it with isNull.
        const QPoint none;
        const QString used = QStringLiteral(
            "Polje AMOUNT ne može biti nevidljivo jer koristi u izrazu Local calculated polja "
            "TOTAL");
        const QString groupBySql =
            QStringLiteral("Cannot apply GROUP BY clause on SQL calculated field!");
        const int vis = Grid::VisibleRow;
        const int grp = Grid::GroupingRow;
        const int srt = Grid::SortRow;
        const int cr = Grid::CriteriaRow;
        // The refusal defaults to empty, which means the edit must go through.
        const auto row = [](const char *tag, int column, int r, QPoint sel, const QString &answer,
                            QList<int> rows, QStringList shown, const QString &refusal = {}) {
            QTest::newRow(tag) << column << r << sel << answer << rows << shown << refusal;
        };
        // clang-format off
        row("visible off", 1, vis, none, "", {vis}, {"0|1|1|1|1"});
        row("visible off, read by a program", 2, vis, none, "", {vis}, {"1|1|1|1|1"}, used);
        // Columns 3 to 5 are hidden together: CITY, TOTAL and DOUBLED.
        row("visible off over a selection", 3, vis, {3, 5}, "", {vis}, {"1|1|0|0|0"});
        // The selection takes in AMOUNT, so the whole edit is refused and even NAME stays visible.
        row("selection holds a column a program reads", 1, vis, {1, 3}, "", {vis}, {"1|1|1|1|1"}, used);
        row("caption over a selection", 1, Grid::CaptionRow, {1, 2}, "Title", {Grid::CaptionRow}, {"Title|Title|||"});
        row("sort descending", 2, srt, none, "2", {srt}, {"Ascending|Descending|||"});
        // Over columns 1 to 5, only the data columns take the sort. TOTAL and DOUBLED stay blank.
        row("sort over a selection: data columns", 2, srt, {1, 5}, "2", {srt}, {"Descending|Descending|Descending||"});
        row("sort of a local column: nothing", 4, srt, none, "1", {srt}, {"Ascending||||"});
        // Clicking the labels column asks for confirmation. A "yes" clears every sort mode and a
        // "no" keeps NAME ascending.
        row("sort cleared from the labels", 0, srt, none, "yes", {srt}, {"||||"});
        row("sort kept when not confirmed", 0, srt, none, "no", {srt}, {"Ascending||||"});
        // A GROUP BY on DOUBLED is refused both alone and inside a selection. In the selection
        // case no other column is changed either.
        row("GROUP BY on an SQL column", 5, grp, none, "1", {grp}, {"||||"}, groupBySql);
        row("GROUP BY on an SQL column in a selection", 5, grp, {1, 5}, "1", {grp}, {"||||"}, groupBySql);
        // Choice 6 shows SUM. DOUBLED takes it alone, but over a selection only NAME, AMOUNT and
        // CITY do.
        row("SUM on an SQL column", 5, grp, none, "6", {grp}, {"||||SUM"});
        row("SUM over a selection: data columns", 1, grp, {1, 5}, "6", {grp}, {"SUM|SUM|SUM||"});
        // Editing the second criteria row adds a criterion below AMOUNT's. Editing the first row
        // replaces AMOUNT's criterion, and an empty answer deletes it.
        row("criteria appended", 2, cr + 1, none, "ORDERS.AMOUNT > 100", {cr, cr + 1}, {"|ORDERS.AMOUNT < 5|||", "|ORDERS.AMOUNT > 100|||"});
        row("criteria replaced", 2, cr, none, "ORDERS.AMOUNT >= 7", {cr, cr + 1}, {"|ORDERS.AMOUNT >= 7|||", "||||"});
        row("criteria deleted", 2, cr, none, "", {cr}, {"||||"});
        // NAME has no criterion, so an empty answer removes nothing and AMOUNT's criterion stays.
        row("no criteria to delete", 1, cr, none, "", {cr}, {"|ORDERS.AMOUNT < 5|||"});
        // The same criterion goes to columns 1 to 3, replacing AMOUNT's criterion and leaving the
        // second row empty.
        row("criteria over a selection", 1, cr, {1, 3}, "CUSTOMER.CITY = \"Brno\"", {cr, cr + 1},
            {"CUSTOMER.CITY = \"Brno\"|CUSTOMER.CITY = \"Brno\"|CUSTOMER.CITY = \"Brno\"||", "||||"});
        // DOUBLED takes a criterion, while local TOTAL ignores the answer.
        row("criteria of an SQL column", 5, cr, none, "ORDERS.AMOUNT > 1", {cr}, {"|ORDERS.AMOUNT < 5|||ORDERS.AMOUNT > 1"});
        row("criteria of a local column: nothing", 4, cr, none, "ORDERS.AMOUNT > 1", {cr}, {"|ORDERS.AMOUNT < 5|||"});
        // A double click on the type row deletes the column once confirmed. Over columns 3 to 5 it
        // removes all three.
        row("column deleted", 3, Grid::FieldTypeRow, none, "yes", {Grid::FieldNameRow}, {"NAME|AMOUNT|TOTAL|DOUBLED"});
        row("columns of a selection deleted", 3, Grid::FieldTypeRow, {3, 5}, "yes", {Grid::FieldNameRow}, {"NAME|AMOUNT"});
        row("delete not confirmed", 3, Grid::FieldTypeRow, none, "no", {Grid::FieldNameRow}, {"NAME|AMOUNT|CITY|TOTAL|DOUBLED"});
        // AMOUNT cannot be deleted while TOTAL's program reads it.
        row("delete of a column a program reads", 2, Grid::FieldTypeRow, none, "yes", {Grid::FieldNameRow},
            {"NAME|AMOUNT|CITY|TOTAL|DOUBLED"}, "You cannot delete field because it is used in expression for field TOTAL");
        // clang-format on
    }
    // Queues the answer in the form the clicked cell asks for, edits once and compares the result.
    // Column 0 is tested first, so a click on the labels' sort cell becomes a confirmation and not
    // a sort choice.
    void cellEdits()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QPoint, selection);
        QFETCH(QString, answer);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, shown);
        QFETCH(QString, refusal);
        ShopQuery q(*m_sqlite);
        DesignerFixture &f = *q.f;
        auto &d = f.dialogs;
        if (row == Grid::FieldTypeRow || column == 0)
            d.confirms.push_back(answer == "yes");
        else if (row == Grid::CaptionRow)
            d.captions.push_back({answer, QString()});
        else if (row == Grid::SortRow || row == Grid::GroupingRow)
            d.choices.push_back(answer.toInt());
        else if (row >= Grid::CriteriaRow)
            d.criteria.push_back(answer);
        // A selection is set only when the case gives one. The third argument to CellEdit then
        // makes the edit act on it.
        if (!selection.isNull())
            f.grid().setSelection(selection.x(), selection.y());
        // The document is marked saved and dumped before the edit, so that a refusal can be shown
        // to leave the dump unchanged.
        f.doc().Saved = true;
        const QString before = test::dumpDoc(f.doc());

        QString raised;
        // A refusal comes as a thrown Error. If nothing is thrown, raised stays empty, which
        // matches cases that expect success.
        try {
            f.grid().CellEdit(column, row, !selection.isNull());
        } catch (const Error &e) {
            raised = e.message();
        }
        QCOMPARE(raised, refusal);
        // Only refused edits compare the dump, because a successful edit changes the document.
        if (!refusal.isEmpty())
            QCOMPARE(test::dumpDoc(f.doc()), before);
        QStringList got;
        for (int r : rows)
            got << f.gridRow(r);
        QCOMPARE(got, shown);
    }

    // The condition window is given the document's fields as SQL names
    // them, the column as EXPR:TYPENAME (wrapped in its aggregate) and the
    // criterion edited.
    void criteriaRequest()
    {
        ShopQuery q(*m_sqlite);
        DesignerFixture &f = *q.f;
        // Grouping 6 is the choice shown as SUM, so the field handed to the condition window is
        // wrapped in SUM.
        q.amount->SetGrouping(6);
        f.dialogs.criteria.push_back("SUM(ORDERS.AMOUNT) > 100");
        f.grid().CellEdit(2, Grid::CriteriaRow, false);
        const auto &request = f.dialogs.lastCriteria;
        QCOMPARE(request.fieldText, QStringLiteral("SUM(ORDERS.AMOUNT):Float"));
        QCOMPARE(request.currentText, QStringLiteral("ORDERS.AMOUNT < 5"));
        QCOMPARE(request.trueFalse, QStringLiteral("YES/NO"));
        QCOMPARE(request.startQuote, QStringLiteral("\""));
        // The list of fields names LAST NAME the way SQL needs it, quoted because of its space,
        // and gives it a string type.
        QVERIFY(std::any_of(request.fields.begin(), request.fields.end(), [](const auto &field) {
            return field.name == "CUSTOMER.\"LAST NAME\"" && field.type == FieldType::String;
        }));
        // The stored SQL is the answer re-spaced around its parentheses. The edit also marks the
        // document for a new query.
        QCOMPARE(q.amount->CriteriaSQL(), QStringList{"SUM ( ORDERS.AMOUNT ) > 100"});
        QVERIFY(f.doc().NeedsRequery);

        f.dialogs.criteria.push_back("ORDERS.AMOUNT > 1");
        f.grid().CellEdit(5, Grid::CriteriaRow, false);
        // For an SQL column, the field text is its expression followed by its type.
        QCOMPARE(f.dialogs.lastCriteria.fieldText, QStringLiteral("ORDERS.AMOUNT * 2:Float"));
    }

    // Sorting while a level above the first is shown warns and still sorts.
    void sortOnUnionLevel()
    {
        ShopQuery q(*m_sqlite);
        DesignerFixture &f = *q.f;
        // Puts CITY on level 1. The tabs count levels from 1, so CITY appears under the second
        // tab, "Union level 2".
        f.designer->SetUnionLevel(q.city, 1);
        f.grid().RebuildGrid(nullptr);
        QCOMPARE(f.grid().unionTabs(), (QStringList{"Union level 1", "Union level 2"}));
        f.grid().SelectUnionTab(1);
        QCOMPARE(f.gridRow(Grid::FieldNameRow), QStringLiteral("CITY"));
        // Choice 2 is descending. The grid warns about it but still stores SortMode 2 on CITY.
        f.dialogs.choices.push_back(2);
        f.grid().CellEdit(1, Grid::SortRow, false);
        QCOMPARE(f.dialogs.informed, QStringList{"Sorting will be ignored if Union level is>1!"});
        QCOMPARE(q.city->SortMode(), 2);

        // A column made while level 2 is shown goes to its end.
        TTolmarColumn *made = f.column(f.doc().FindTable("CUSTOMER"), "LAST NAME");
        // The new column takes the shown level and the position right after CITY. Its field name
        // cell reads LAST_NAME.
        QCOMPARE(made->UnionLevel(), 1);
        QCOMPARE(made->LevelPos, q.city->LevelPos + 1);
        QCOMPARE(f.gridRow(Grid::FieldNameRow), QStringLiteral("CITY|LAST_NAME"));
    }

    // The grouping tabs split the columns; choosing the mode shown again
    // puts them away.  A column made under a tab takes its value.
    void groupingTabs()
    {
        ShopQuery q(*m_sqlite);
        DesignerFixture &f = *q.f;
        // Mode 1 splits the columns by kind, and tab 0 shows only the three data columns.
        f.grid().SetGroupingMode(1);
        QCOMPARE(f.grid().groupTabs(), (QStringList{"Data", "Local Calc", "SQL Calc"}));
        QCOMPARE(f.gridRow(Grid::FieldNameRow), QStringLiteral("NAME|AMOUNT|CITY"));
        f.grid().SelectGroupTab(1);
        QCOMPARE(f.gridRow(Grid::FieldNameRow), QStringLiteral("TOTAL"));

        // Two more print groups are added, making three tabs in mode 4. NAME stays in group 0.
        f.doc().AddPrintGroup();
        f.doc().AddPrintGroup();
        q.amount->PrintGroup = 1;
        q.city->PrintGroup = 2;
        q.total->PrintGroup = 1;
        q.doubled->PrintGroup = 1;
        f.grid().SetGroupingMode(4);
        QCOMPARE(f.grid().groupTabs(),
                 (QStringList{"Print group 0", "Print group 1", "Print group 2"}));
        // Switching modes starts again at the first tab.
        QCOMPARE(f.grid().groupTab(), 0);
        f.grid().SelectGroupTab(2);
        QCOMPARE(f.gridRow(Grid::FieldNameRow), QStringLiteral("CITY"));
        TTolmarColumn *made = f.column(f.doc().FindTable("ORDERS"), "DATE");
        // A column made while tab 2 is shown takes print group 2 and shows there.
        QCOMPARE(made->PrintGroup, 2);
        QCOMPARE(f.gridRow(Grid::FieldNameRow), QStringLiteral("CITY|DATE1"));

        f.grid().SetGroupingMode(2);
        f.grid().SelectGroupTab(0);
        QCOMPARE(f.gridRow(Grid::FieldNameRow), QString());
        // Choosing mode 2 a second time hides the tabs. All seven grid columns then show again:
        // the labels plus six query columns.
        f.grid().SetGroupingMode(2);
        QVERIFY(!f.grid().groupTabsShown());
        QCOMPARE(f.grid().columnCount(), 7);
    }

    // A document without columns ignores double clicks; with columns a
    // double click edits, over the selection when it spans three columns.
    void doubleClick()
    {
        TestDatabase &db = *m_sqlite;
        // This fixture holds no columns, so the double click must ask nothing, even though a
        // confirmation is queued.
        DesignerFixture empty(db.driverName(), db.params().params);
        empty.dialogs.confirms.push_back(true);
        empty.grid().DoubleClick(0, Grid::SortRow);
        QVERIFY(empty.dialogs.asked.isEmpty());

        ShopQuery q(db);
        DesignerFixture &f = *q.f;
        // This selection covers only two columns, so the click on column 3 hides CITY alone and
        // makes 3 the current column.
        f.grid().setSelection(1, 2);
        f.grid().DoubleClick(3, Grid::VisibleRow);
        QCOMPARE(f.gridRow(Grid::VisibleRow), QStringLiteral("1|1|0|1|1"));
        QCOMPARE(f.grid().currentColumn(), 3);
        // This selection spans three columns, so all three take the new value of the clicked cell.
        // CITY goes back on, and TOTAL and DOUBLED stay on.
        f.grid().setSelection(3, 5);
        f.grid().DoubleClick(3, Grid::VisibleRow);
        QCOMPARE(f.gridRow(Grid::VisibleRow), QStringLiteral("1|1|1|1|1"));
        f.dialogs.confirms.push_back(true);
        f.grid().setSelection(5, 5);
        // With the confirmation queued, the delete key removes DOUBLED.
        f.grid().DeleteKey(5);
        QCOMPARE(f.gridRow(Grid::FieldNameRow), QStringLiteral("NAME|AMOUNT|CITY|TOTAL"));
    }

    // "Add calculated field": a local column of the chosen type, made only
    // once the dialog said OK; an SQL one once its definition is given.
    void calculatedField()
    {
        ShopQuery q(*m_sqlite);
        DesignerFixture &f = *q.f;
        const int before = f.doc().ColumnCount();
        const QString ids = f.gridRow(Grid::FieldNameRow);
        // No form is queued, so the dialog does not say OK and no column is made. The dialog was
        // still offered CalcType 0 first.
        QVERIFY(!f.grid().AddCalculatedField());
        QCOMPARE(f.doc().ColumnCount(), before);
        QVERIFY(f.dialogs.lastFormItems.contains(QStringLiteral("calctype.CalcType=0")));
        // Cancel in the definition of an SQL one leaves nothing either.
        f.dialogs.forms.push_back({{"CalcType", "1"}});
        QVERIFY(!f.grid().AddCalculatedField());
        QCOMPARE(f.doc().ColumnCount(), before);
        QCOMPARE(f.gridRow(Grid::FieldNameRow), ids);

        // A local string column of size 30.
        f.dialogs.forms.push_back(
            {{"CalcType", "0"},
             {"DataType", QString::number(calcfieldtype::typeIndex(FieldType::String))},
             {"DataSize", "30"}});
        QVERIFY(f.grid().AddCalculatedField());
        TTolmarColumn *made = f.grid().column(f.grid().currentColumn());
        QCOMPARE(made->Kind(), int(TTolmarColumn::LocalCalculated));
        QCOMPARE(made->DataType, fieldTypeCode(FieldType::String));
        QCOMPARE(made->Size, 30);
        // Numbered as if the cancelled ones never were.
        QCOMPARE(made->ColumnId, QStringLiteral("CalcField"));
        QCOMPARE(f.grid().cellText(f.grid().currentColumn(), Grid::TableNameRow),
                 QStringLiteral("LOCAL"));
        // The new string column is aligned left.
        QCOMPARE(made->Style.DataStyle.ArtPower.Alignment, TextAlignment::Left);

        // Its type row opens the type dialog with the column's own length.
        f.dialogs.forms.push_back(
            {{"DataType", QString::number(calcfieldtype::typeIndex(FieldType::Boolean))}});
        f.grid().CellEdit(f.grid().currentColumn(), Grid::TableNameRow, false);
        QCOMPARE(f.dialogs.asked.last(), QStringLiteral("CalcField Type of calculated field"));
        // The type form is filled from the column as it stands, including its size 30, before the
        // answer changes the type to Boolean.
        QVERIFY(f.dialogs.lastFormItems.contains(QStringLiteral("calctype.DataType=3")));
        QVERIFY(f.dialogs.lastFormItems.contains(QStringLiteral("calctype.DataSize=30")));
        QCOMPARE(made->DataType, fieldTypeCode(FieldType::Boolean));

        // An SQL calculated column, its expression as defined.
        f.dialogs.forms.push_back({{"CalcType", "1"}});
        f.dialogs.sqlDefinitions.push_back(QStringLiteral("ORDERS.AMOUNT * 3"));
        QVERIFY(f.grid().AddCalculatedField());
        made = f.grid().column(f.grid().currentColumn());
        QCOMPARE(made->Kind(), int(TTolmarColumn::SqlCalculated));
        QCOMPARE(made->TableName(), QStringLiteral("ORDERS.AMOUNT * 3"));
        // The definition window opens blank for a new column. A later edit passes it the current
        // expression.
        QCOMPARE(f.dialogs.lastSqlDefinition, QString());
        // Its first row edits the expression from where it stands.
        f.dialogs.sqlDefinitions.push_back(QStringLiteral("ORDERS.AMOUNT * 4"));
        f.grid().CellEdit(f.grid().currentColumn(), Grid::TableNameRow, false);
        QCOMPARE(f.dialogs.lastSqlDefinition, QStringLiteral("ORDERS.AMOUNT * 3"));
        QCOMPARE(made->TableName(), QStringLiteral("ORDERS.AMOUNT * 4"));
    }

    // Options opens the column's field properties; what they apply is the
    // column's, and Cancel changes nothing.
    void optionsOpenFieldProperties()
    {
        ShopQuery q(*m_sqlite);
        DesignerFixture &f = *q.f;
        const int amount = f.gridColumn(q.amount);
        // No form is queued here, so the window opens, nothing is applied and Sum stays off.
        f.grid().DoubleClick(amount, Grid::OptionsRow);
        QCOMPARE(f.dialogs.asked.last(), QStringLiteral("Field properties"));
        QVERIFY(!q.amount->Lookup.Sum);
        // The values applied go to AMOUNT's totals and decode settings, and the Options cell then
        // takes the tint.
        f.dialogs.forms.push_back({{"Sum", "1"}, {"DoDecode", "1"}, {"DecodeValues", "1;One"}});
        f.grid().DoubleClick(amount, Grid::OptionsRow);
        QVERIFY(q.amount->Lookup.Sum);
        QVERIFY(q.amount->Lookup.DoDecode);
        QCOMPARE(q.amount->Lookup.DecodeValues(), QStringLiteral("1;One"));
        QCOMPARE(f.grid().cellColor(amount, Grid::OptionsRow), TColor(0x00E7B4E9));
        // Without the program's dialogs the cell is not offered.
        f.dialogs.formsThere = false;
        QVERIFY(!f.grid().canEdit(amount, Grid::OptionsRow));
    }

    // Row 0 opens "Column properties" on the column's style: a refusal of
    // its OK leaves the document as it was; over a selection the clicked
    // column's style goes to every selected column, but a switch a column's
    // type forbids keeps that column's own value.  Without the program's
    // window the row is not offered.
    void visualProperties()
    {
        ShopQuery q(*m_sqlite);
        DesignerFixture &f = *q.f;
        // Adds a NOTES column, which the later checks treat as a memo, and rebuilds so it has a
        // grid column.
        TTolmarColumn *notes = f.column(f.doc().Tables(1), "NOTES");
        f.grid().RebuildGrid(nullptr);
        const int amount = f.gridColumn(q.amount);
        QVERIFY(f.grid().canEdit(amount, Grid::FieldNameRow));
        f.doc().Saved = true;
        const QString before = test::dumpDoc(f.doc());
        // The style put on a graph without an X axis is refused. The document stays as dumped and
        // still marked saved.
        f.dialogs.columnStyles.push_back(
            [](ColumnStyleEditor &e) { e.copy().FieldInGraph = true; });
        QString refusal;
        try {
            f.grid().DoubleClick(amount, Grid::FieldNameRow);
        } catch (const Error &e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, QStringLiteral("You must choose field for the X axis"));
        QCOMPARE(f.dialogs.asked.last(), QStringLiteral("Column properties"));
        QCOMPARE(test::dumpDoc(f.doc()), before);
        QVERIFY(f.doc().Saved);

        // Cancel changes nothing either.
        f.grid().DoubleClick(amount, Grid::FieldNameRow);
        QCOMPARE(test::dumpDoc(f.doc()), before);
        QVERIFY(f.doc().Saved);

        // The selection runs from NAME to NOTES, so every query column is in it.
        f.grid().setSelection(1, f.gridColumn(notes));
        f.dialogs.columnStyles.push_back([](ColumnStyleEditor &e) {
            e.copy().FieldInGraph = true;
            e.setXAxis(QStringLiteral("NAME"));
            e.copy().AsCheckBox = true;
            e.copy().FalseValue = QStringLiteral("0");
            e.copy().PrintVisible = false;
        });
        // The clicked column's style goes to every selected column. CITY keeps its graph switch
        // off, and NOTES keeps both its graph and check box switches off.
        f.grid().CellEdit(amount, Grid::FieldNameRow, true);
        QVERIFY(!f.doc().Saved);
        QCOMPARE(f.doc().Props.XAxisField, QStringLiteral("NAME"));
        QVERIFY(q.amount->Style.FieldInGraph && q.amount->Style.AsCheckBox);
        QVERIFY(q.doubled->Style.FieldInGraph && q.doubled->Style.AsCheckBox);
        // A string on no graph, a memo shown as no check box.
        QVERIFY(!q.city->Style.FieldInGraph && q.city->Style.AsCheckBox);
        QVERIFY(!notes->Style.FieldInGraph && !notes->Style.AsCheckBox);
        for (TTolmarColumn *c : {q.name, q.city, q.total, q.doubled, notes})
            QVERIFY(!c->Style.PrintVisible);

        // Without the window, the cell is not offered and the designer's visual properties button
        // goes off.
        f.dialogs.columnStyleThere = false;
        QVERIFY(!f.grid().canEdit(amount, Grid::FieldNameRow));
        QVERIFY(!f.designer->UpdateDesignerButtons().visualProperties);
    }

    // A moved grid column moves the document's column and the SELECT
    // order; a sized one keeps its width.
    void moveAndSize()
    {
        ShopQuery q(*m_sqlite);
        DesignerFixture &f = *q.f;
        // Moves CITY from grid column 3 to column 1. The document's first column and the start of
        // the SELECT list follow it, and a rebuild keeps that order.
        f.grid().MoveColumn(3, 1);
        QCOMPARE(f.gridRow(Grid::FieldNameRow), QStringLiteral("CITY|NAME|AMOUNT|TOTAL|DOUBLED"));
        QCOMPARE(f.doc().Columns(0), q.city);
        QVERIFY(f.doc().BuildSQL().first().startsWith("SELECT CUSTOMER.CITY CITY, CUSTOMER.NAME"));
        f.grid().RebuildGrid(nullptr);
        QCOMPARE(f.gridRow(Grid::FieldNameRow), QStringLiteral("CITY|NAME|AMOUNT|TOTAL|DOUBLED"));

        // After the move, grid column 2 is NAME. The new width is stored in NAME's GridWidth, so
        // it survives the rebuild.
        QCOMPARE(f.grid().columnWidth(2), Grid::kDefaultWidth);
        f.grid().ResizeColumn(2, 133);
        f.grid().RebuildGrid(nullptr);
        QCOMPARE(f.grid().columnWidth(2), 133);
        QCOMPARE(q.name->GridWidth, 133);
    }
};

// Runs the tests without a GUI application. The moc include is needed because TestQbeGrid is
// declared in this source file.
QTEST_GUILESS_MAIN(TestQbeGrid)
#include "tst_qbegrid.moc"
