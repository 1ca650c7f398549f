// The designer's table area and documents on real databases: tables placed
// from the combo, relations by dropping one field on another, columns made
// from table windows, and the document commands.

#include "designer/designerlevels.h"
#include "designer/propforms.h"
#include "designer/tablewindows.h"
#include "designerfixture.h"
#include "dialogs/leveleditor.h"
#include "engine/query.h"
#include "engine/table.h"
#include "querydoc/docfixture.h"
#include "querydoc/docrun.h"
#include "querydoc/documentstore.h"
#include "querydoc/printgroup.h"
#include "querydoc/shopfixture.h"
#include "sqldriver/sqltestdatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::DesignerFixture;
using dorvane::test::ShopNames;

namespace {

QStringList visibleTabs(const QStringList &lines)
{
    QStringList out;
    for (QString line : lines)
        out << line.replace(u'\t', QStringLiteral("→"));
    return out;
}

} // namespace

class TestDesignerController : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_sqlite;
    QTemporaryDir m_folder;

    std::unique_ptr<DesignerFixture> shop(bool folder) const
    {
        if (folder)
            return std::make_unique<DesignerFixture>(QStringLiteral("STANDARD"),
                                                     QStringList{"PATH=" + m_folder.path()});
        return std::make_unique<DesignerFixture>(m_sqlite->driverName(), m_sqlite->params().params);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_sqlite = std::make_unique<TestDatabase>(Backend::Sqlite);
        QVERIFY2(m_sqlite->unavailable().isEmpty(), qPrintable(m_sqlite->unavailable()));
        DesignerFixture sqlite(m_sqlite->driverName(), m_sqlite->params().params);
        test::makeShop(sqlite.database, ShopNames::server(), false);
        DesignerFixture folder(QStringLiteral("STANDARD"), {"PATH=" + m_folder.path()});
        test::makeShop(folder.database, ShopNames::folder(), true);
    }

    // Customers and orders placed from the combo, the order's CUST_NO
    // dropped on the customer's, NAME sorted and a criterion typed on
    // AMOUNT: the statement of the worked example, and its rows.  Dropping
    // the same pair again takes the join away.
    void workedExample_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("from");
        QTest::newRow("sqlite") << false << "FROM CUSTOMER,ORDERS";
        QTest::newRow("dbase folder") << true << "FROM \"CUSTOMER.DB\" CUSTOMER,ORDERS";
    }
    void workedExample()
    {
        QFETCH(bool, folder);
        QFETCH(QString, from);
        auto f = shop(folder);
        const ShopNames names = folder ? ShopNames::folder() : ShopNames::server();
        QVERIFY(f->designer->tablesComboItems().contains(names.customer));
        QVERIFY(f->designer->tablesComboItems().contains(names.orders));
        TTolmarTable *customer = f->place(names.customer);
        TTolmarTable *orders = f->place(names.orders);
        QVERIFY(customer && orders);

        const int ordersKey = f->fieldIndex(orders, "CUST_NO");
        const int customerKey = f->fieldIndex(customer, "CUST_NO");
        QCOMPARE(f->designer->DropField(orders, ordersKey, customer, customerKey),
                 DesignerController::DropResult::Added);
        QCOMPARE(f->designer->RelationArrows().size(), size_t(1));

        TTolmarColumn *name = f->column(customer, "NAME");
        TTolmarColumn *amount = f->column(orders, "AMOUNT");
        f->dialogs.choices.push_back(1);
        f->grid().CellEdit(f->gridColumn(name), QbeGridController::SortRow, false);
        f->dialogs.criteria.push_back("ORDERS.AMOUNT > 100");
        f->grid().CellEdit(f->gridColumn(amount), QbeGridController::CriteriaRow, false);
        QCOMPARE(f->gridRow(QbeGridController::SortRow), QStringLiteral("Ascending|"));
        QCOMPARE(f->gridRow(QbeGridController::CriteriaRow),
                 QStringLiteral("|ORDERS.AMOUNT > 100"));

        QCOMPARE(
            visibleTabs(f->designer->CloseDesigner()),
            (QStringList{"SELECT CUSTOMER.NAME NAME, ORDERS.AMOUNT AMOUNT", from,
                         "WHERE→(CUSTOMER.CUST_NO=ORDERS.CUST_NO)→    AND (ORDERS.AMOUNT > 100)",
                         "", "", "ORDER BY CUSTOMER.NAME ASC"}));
        QCOMPARE(f->doc().Run(DocRunEvents()), TTolmarDoc::RunOutcome::Opened);
        QCOMPARE(test::shopRows(*f->doc().ResultQuery()), (QStringList{"Alder|150", "Birch|250"}));

        QCOMPARE(f->designer->DropField(orders, ordersKey, customer, customerKey),
                 DesignerController::DropResult::Removed);
        QCOMPARE(orders->RelationCount(), 0);
        QVERIFY(f->designer->RelationArrows().empty());
        QCOMPARE(visibleTabs(f->doc().BuildSQL()).at(2),
                 QStringLiteral("WHERE→(ORDERS.AMOUNT > 100)"));
    }

    // A date field dropped on an integer field is refused and leaves no
    // relation; on a float field it makes one.
    void incompatibleDrop()
    {
        auto f = shop(false);
        TTolmarTable *orders = f->place("ORDERS");
        TTolmarTable *customer = f->place("CUSTOMER");
        const int date = f->fieldIndex(orders, "DATE");
        QCOMPARE(f->designer->DropField(orders, date, customer, f->fieldIndex(customer, "CUST_NO")),
                 DesignerController::DropResult::Refused);
        QCOMPARE(orders->RelationCount(), 0);
        QCOMPARE(f->designer->DropField(orders, date, orders, f->fieldIndex(orders, "AMOUNT")),
                 DesignerController::DropResult::Added);
        QCOMPARE(orders->RelationCount(), 1);
    }

    // The pairs of field types a relation may join: source (dragged) first.
    void compatibility_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("accepted");
        const auto row = [](const char *tag, FieldType s, FieldType t, bool ok) {
            QTest::newRow(tag) << fieldTypeCode(s) << fieldTypeCode(t) << ok;
        };
        using T = FieldType;
        row("string-string", T::String, T::String, true);
        row("string-date", T::String, T::Date, true);
        row("string-blob", T::String, T::Blob, false);
        row("memo-string", T::Memo, T::String, false);
        row("unknown-string", T::Unknown, T::String, false);
        row("bytes-bytes", T::Bytes, T::Bytes, false);
        row("varbytes-string", T::VarBytes, T::String, false);
        row("string-cursor", T::String, T::Cursor, false);
        row("integer-integer", T::Integer, T::Integer, true);
        row("integer-float", T::Integer, T::Float, true);
        row("integer-string", T::Integer, T::String, true);
        row("smallint-boolean", T::SmallInt, T::Boolean, false);
        row("currency-date", T::Currency, T::Date, false);
        row("bcd-datetime", T::BCD, T::DateTime, true);
        row("boolean-boolean", T::Boolean, T::Boolean, true);
        row("boolean-word", T::Boolean, T::Word, false);
        row("boolean-currency", T::Boolean, T::Currency, false);
        row("boolean-date", T::Boolean, T::Date, false);
        row("boolean-time", T::Boolean, T::Time, true);
        row("boolean-string", T::Boolean, T::String, true);
        row("date-float", T::Date, T::Float, true);
        row("date-integer", T::Date, T::Integer, false);
        row("date-boolean", T::Date, T::Boolean, false);
        row("date-bcd", T::Date, T::BCD, false);
        row("date-date", T::Date, T::Date, true);
        row("date-time", T::Date, T::Time, true);
        row("date-datetime", T::Date, T::DateTime, true);
        row("datetime-integer", T::DateTime, T::Integer, true);
        row("autoinc-date", T::AutoInc, T::Date, true);
        row("time-boolean", T::Time, T::Boolean, true);
    }
    void compatibility()
    {
        QFETCH(int, source);
        QFETCH(int, target);
        QFETCH(bool, accepted);
        QCOMPARE(relationTypesCompatible(fieldTypeFromCode(source), fieldTypeFromCode(target)),
                 accepted);
    }

    // Tables from the combo go in a row, each kSpacing right of the one
    // placed before, fitted to their names (10 pixels a character here) and
    // fields: a short one takes kWidth, a long table name widens its window,
    // a field name wider than kMaxWidth is cut there and 40 fields show 15.
    // One that would cross the area's edge starts a row below the row's
    // tallest window, and a window moved into the way is passed.  Read back
    // from the stream every window keeps its bounds, a narrowed one its
    // hidden type column.  A placed table is not placed again; a table the
    // database lacks is refused with its name.
    void placement()
    {
        TestDatabase db(Backend::Sqlite);
        QVERIFY2(db.unavailable().isEmpty(), qPrintable(db.unavailable()));
        {
            DesignerFixture maker(db.driverName(), db.params().params);
            const FieldDef id("ID", FieldType::Integer);
            for (const char *name : {"A", "B", "C"})
                test::makeShopTable(maker.database, QString::fromLatin1(name), {id}, QString(), {});
            test::makeShopTable(maker.database, QStringLiteral("CUSTOMER_ADDRESSES"),
                                {id, FieldDef("STREET", FieldType::String, 20)}, QString(), {});
            FieldDefs many;
            for (int i = 1; i <= 40; ++i)
                many.append(
                    FieldDef(QStringLiteral("F%1").arg(i, 2, 10, QChar(u'0')), FieldType::Integer));
            test::makeShopTable(maker.database, QStringLiteral("MANY"), many, QString(), {});
            test::makeShopTable(
                maker.database, QStringLiteral("WIDE"),
                {FieldDef("A_FIELD_NAME_LONGER_THAN_ANY_WINDOW", FieldType::String, 10)}, QString(),
                {});
        }
        DesignerFixture f(db.driverName(), db.params().params);
        f.designer->setTextWidth([](const QString &text) { return 10 * int(text.size()); });
        f.designer->setTableAreaWidth(700);
        const auto bounds = [&f](const QString &name) {
            return f.designer->tableWindow(f.doc().FindTable(name))->bounds;
        };
        using namespace tablewindow;
        QVERIFY(f.place("A"));
        QCOMPARE(bounds("A"), QRect(kSpacing, kSpacing, kWidth, 45));
        f.place("CUSTOMER_ADDRESSES");
        QCOMPARE(bounds("CUSTOMER_ADDRESSES"), QRect(152, 10, 2 + 14 + 180 + 6 + 40, 60));
        f.place("MANY");
        QCOMPARE(bounds("MANY"), QRect(404, 10, kWidth, 15 * kMaxFieldRows + 30));
        TTolmarTable *wide = f.place("WIDE");
        QCOMPARE(bounds("WIDE"), QRect(10, 264 + 1 + kSpacing, kMaxWidth, 45));
        QCOMPARE(QRect(wide->GridLeft, wide->GridTop, wide->GridWidth, wide->GridHeight),
                 bounds("WIDE"));

        f.designer->SetWindowBounds(f.doc().FindTable("A"), QRect(350, 280, kWidth, 45));
        f.place("B");
        QCOMPARE(bounds("B").topLeft(), QPoint(481 + 1 + kSpacing, 275));
        f.place("C");
        QCOMPARE(bounds("C").topLeft(), QPoint(10, 324 + 1 + kSpacing));
        const std::vector<TTolmarTable *> placed = f.designer->tablesOnArea();
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                QVERIFY2(!f.designer->tableWindow(placed[i])->bounds.intersects(
                             f.designer->tableWindow(placed[j])->bounds),
                         qPrintable(placed[i]->TableName + u' ' + placed[j]->TableName));

        QCOMPARE(f.place("a"), nullptr);
        QCOMPARE(f.doc().TableCount(), 6);
        const QString before = test::dumpDoc(f.doc());
        try {
            f.place("MISSING_TABLE");
            QFAIL("a table the database lacks was placed");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains("MISSING_TABLE", Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        QCOMPARE(test::dumpDoc(f.doc()), before);

        f.designer->ToggleDataTypes(f.doc().FindTable("CUSTOMER_ADDRESSES"));
        std::map<QString, QRect> stored;
        for (TTolmarTable *table : f.designer->tablesOnArea())
            stored[table->TableName] = f.designer->tableWindow(table)->bounds;
        DesignerFixture reader(db.driverName(), db.params().params);
        reader.designer->setTextWidth([](const QString &text) { return 10 * int(text.size()); });
        QBuffer written;
        written.open(QIODevice::WriteOnly);
        f.designer->docs().SaveToStream(written, QString());
        loadStoredWorkspace(reader.designer->docs(), written.data(), 1);
        reader.designer->WorkspaceLoaded();
        QCOMPARE(reader.designer->tablesOnArea().size(), size_t(6));
        for (TTolmarTable *table : reader.designer->tablesOnArea()) {
            const DesignerController::TableWindow *window = reader.designer->tableWindow(table);
            QCOMPARE(window->bounds, stored[table->TableName]);
            QCOMPARE(window->typesShown, table->TableName != QLatin1String("CUSTOMER_ADDRESSES"));
        }
    }

    // Where a new window goes (area 450 wide, windows 150 x 100): kSpacing
    // right of the last one, or at the left of a row below every window
    // reaching into the last one's row; past any window in the way.
    void nextPlace_data()
    {
        QTest::addColumn<QList<QRect>>("windows"); // the last one placed last
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("place");
        const QSize size(150, 100);
        QTest::newRow("empty area") << QList<QRect>{} << size << QPoint(10, 10);
        QTest::newRow("right of the last")
            << QList<QRect>{{10, 10, 150, 100}} << size << QPoint(170, 10);
        QTest::newRow("wraps below the row")
            << QList<QRect>{{10, 10, 150, 100}, {170, 10, 150, 60}} << size << QPoint(10, 120);
        QTest::newRow("below the row's tallest")
            << QList<QRect>{{10, 10, 150, 200}, {170, 10, 150, 60}} << size << QPoint(10, 220);
        QTest::newRow("past a window in the way")
            << QList<QRect>{{200, 50, 100, 100}, {10, 10, 150, 100}} << QSize(100, 100)
            << QPoint(310, 10);
        QTest::newRow("in the way, then wraps")
            << QList<QRect>{{200, 50, 100, 100}, {10, 10, 150, 100}} << size << QPoint(10, 160);
        QTest::newRow("wider than the area, at its left")
            << QList<QRect>{} << QSize(600, 100) << QPoint(10, 10);
        QTest::newRow("wider than the area, below the last")
            << QList<QRect>{{10, 10, 150, 100}} << QSize(600, 100) << QPoint(10, 120);
        QTest::newRow("last moved far down")
            << QList<QRect>{{10, 10, 150, 100}, {300, 400, 150, 50}} << size << QPoint(10, 460);
    }
    void nextPlace()
    {
        QFETCH(QList<QRect>, windows);
        QFETCH(QSize, size);
        QFETCH(QPoint, place);
        const std::vector<QRect> all(windows.begin(), windows.end());
        const QRect *last = all.empty() ? nullptr : &all.back();
        const QPoint at = tablewindow::nextPlace(all, last, size, 450);
        QCOMPARE(at, place);
        for (const QRect &w : all)
            QVERIFY(!QRect(at, size).intersects(w));
    }

    // Whether a stored window shows its type column, from its width and the
    // width its table's new window has.
    void typesShownAt_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("fitted");
        QTest::addColumn<bool>("shown");
        QTest::newRow("unfitted") << 132 << 200 << true;
        QTest::newRow("unfitted, narrowed") << 92 << 132 << false;
        QTest::newRow("narrowed, old rule") << 92 << 60 << false;
        QTest::newRow("fitted") << 200 << 200 << true;
        QTest::newRow("fitted, narrowed") << 160 << 200 << false;
        QTest::newRow("narrowed, other font") << 170 << 200 << false;
        QTest::newRow("widened") << 250 << 200 << true;
        QTest::newRow("a little narrower") << 180 << 200 << true;
    }
    void typesShownAt()
    {
        QFETCH(int, width);
        QFETCH(int, fitted);
        QFETCH(bool, shown);
        QCOMPARE(tablewindow::typesShownAt(width, fitted), shown);
    }

    // Tables of the context list marked ";TRUE" start every new document,
    // placed in the list's order as tables from the combo are.
    void initialTables()
    {
        auto f = shop(false);
        f->tableNames = QStringList{"CITIES", "CUSTOMER;TRUE", "ORDERS;true"};
        f->dialogs.names.push_back("Second");
        QVERIFY(f->designer->AddNewDocument());
        QCOMPARE(f->doc().Props.Caption, QStringLiteral("Second"));
        QCOMPARE(f->doc().TableCount(), 2);
        const QRect customer = f->designer->tableWindow(f->doc().FindTable("CUSTOMER"))->bounds;
        QCOMPARE(customer.topLeft(), QPoint(tablewindow::kSpacing, tablewindow::kSpacing));
        QCOMPARE(f->designer->tableWindow(f->doc().FindTable("ORDERS"))->bounds.topLeft(),
                 QPoint(customer.right() + 1 + tablewindow::kSpacing, tablewindow::kSpacing));
        f->designer->FillTablesCombo();
        QCOMPARE(f->designer->tablesComboItems(), (QStringList{"CITIES", "CUSTOMER", "ORDERS"}));
        QCOMPARE(f->designer->tablesDropDownCount(), 3);
    }

    // A column of a dBASE number shows as many decimals as its field, as
    // the pane showing the table does: none for N(10,0), three for N(8,3).
    void columnFormatsFollowTheFieldsDecimals()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DesignerFixture f(QStringLiteral("STANDARD"), {"PATH=" + dir.path()});
        Table stock;
        stock.setDatabase(&f.database);
        stock.setTableName(QStringLiteral("STOCK.DBF"));
        stock.setFieldDefs({FieldDef("QTY", FieldType::Float, 10, false, 0),
                            FieldDef("RATE", FieldType::Float, 8, false, 3)});
        stock.createTable();
        stock.open();
        stock.append();
        stock.fieldByName(u"QTY")->setAsFloat(900);
        stock.fieldByName(u"RATE")->setAsFloat(1.5);
        stock.post();

        TTolmarTable *table = f.place(QStringLiteral("STOCK.DBF"));
        QVERIFY(table);
        QCOMPARE(f.column(table, "QTY")->Style.DataStyle.DisplayFormat, QStringLiteral(",#0"));
        QCOMPARE(f.column(table, "RATE")->Style.DataStyle.DisplayFormat, QStringLiteral(",#0.000"));
        f.designer->CloseDesigner();
        QCOMPARE(f.doc().Run(DocRunEvents()), TTolmarDoc::RunOutcome::Opened);
        Query *result = f.doc().ResultQuery();
        stock.first();
        for (const char *name : {"QTY", "RATE"}) {
            const QString shown = result->fieldByName(QString::fromLatin1(name))->text();
            QCOMPARE(shown, stock.fieldByName(QString::fromLatin1(name))->text());
        }
        QCOMPARE(result->fieldByName(u"QTY")->text(), QStringLiteral("900"));
        QCOMPARE(result->fieldByName(u"RATE")->text(), QStringLiteral("1.500"));
    }

    // A column made from a field: visible, no sort or grouping, the field's
    // type and size, alignment and format by type; the type column's
    // double click makes one per field.
    void columnsFromFields()
    {
        auto f = shop(false);
        TTolmarTable *orders = f->place("ORDERS");
        TTolmarColumn *amount = f->column(orders, "AMOUNT");
        QVERIFY(amount->Visible);
        QCOMPARE(amount->FieldName, QStringLiteral("AMOUNT"));
        QCOMPARE(amount->DataType, fieldTypeCode(FieldType::Float));
        QCOMPARE(amount->Style.DataStyle.DisplayFormat, QStringLiteral(",#0.00"));
        QCOMPARE(amount->Style.TitleStyle.ArtPower.Alignment, TextAlignment::Right);
        QCOMPARE(f->grid().currentColumn(), f->gridColumn(amount));
        QVERIFY(!f->doc().Saved);

        f->designer->AddAllColumns(orders);
        QCOMPARE(f->doc().ColumnCount(), 1 + orders->FieldCount());
        QCOMPARE(f->gridRow(QbeGridController::FieldNameRow),
                 QStringLiteral("AMOUNT|ORDER_NO|CUST_NO|AMOUNT1|DATE1|NOTES"));
        QCOMPARE(f->grid().currentColumn(), f->grid().columnCount() - 1);
    }

    // Hiding a table whose column a program reads is refused and changes
    // nothing: the workspace streams to the same bytes, the window stays.
    // Allowed, it takes the table's columns and relations with it.
    void hideTable()
    {
        auto f = shop(false);
        TTolmarTable *customer = f->place("CUSTOMER");
        TTolmarTable *orders = f->place("ORDERS");
        f->designer->DropField(orders, f->fieldIndex(orders, "CUST_NO"), customer,
                               f->fieldIndex(customer, "CUST_NO"));
        f->column(customer, "NAME");
        f->column(orders, "ORDER_NO");
        f->column(orders, "AMOUNT");
        f->program("TOTAL", {"AMOUNT"}, "RESULT = AMOUNT * 2;");
        const QByteArray before = f->streamBytes();
        try {
            f->designer->HideTable(orders);
            QFAIL("hiding a table a program reads was not refused");
        } catch (const Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("You cannot delete field because it is used in expression for "
                                    "field TOTAL"));
        }
        QCOMPARE(f->streamBytes(), before);
        QVERIFY(f->designer->tableWindow(orders));
        QCOMPARE(f->grid().columnCount(), 5);

        f->designer->HideTable(customer);
        QCOMPARE(f->doc().TableCount(), 1);
        QCOMPARE(orders->RelationCount(), 0);
        QCOMPARE(f->gridRow(QbeGridController::FieldNameRow),
                 QStringLiteral("ORDER_NO|AMOUNT|TOTAL"));
        QCOMPARE(f->designer->tablesOnArea(), std::vector<TTolmarTable *>{orders});
    }

    // Delete all with five documents leaves the first, emptied, with one
    // print group; "No" keeps them all.
    void deleteAll()
    {
        auto f = shop(false);
        TTolmarDoc *first = &f->doc();
        f->column(f->place("ORDERS"), "AMOUNT");
        first->AddPrintGroup();
        for (int i = 0; i < 4; ++i) {
            f->dialogs.names.push_back(QStringLiteral("Doc %1").arg(i));
            QVERIFY(f->designer->AddNewDocument());
            f->column(f->place("CUSTOMER"), "NAME");
        }
        QCOMPARE(f->designer->docs().Count(), 5);
        QVERIFY(f->designer->UpdateDesignerButtons().changeActive);

        f->dialogs.confirms.push_back(false);
        QVERIFY(!f->designer->DeleteAllDocuments());
        QCOMPARE(f->designer->docs().Count(), 5);

        f->dialogs.confirms.push_back(true);
        QVERIFY(f->designer->DeleteAllDocuments());
        QCOMPARE(f->dialogs.asked.last(),
                 QStringLiteral("You are about to delete ALL Tolmar documents. Are You sure?"));
        QCOMPARE(f->designer->docs().Count(), 1);
        QCOMPARE(&f->doc(), first);
        QCOMPARE(first->TableCount(), 0);
        QCOMPARE(first->ColumnCount(), 0);
        QCOMPARE(first->PrintGroupCount(), 1);
        QCOMPARE(f->grid().columnCount(), 1);
        QVERIFY(f->designer->tablesOnArea().empty());
        const DesignerButtons buttons = f->designer->UpdateDesignerButtons();
        QVERIFY(!buttons.changeActive);
        QVERIFY(!buttons.calcField);
    }

    // Deleting the active one of several documents makes the first active;
    // the only document is emptied instead.
    void deleteActive()
    {
        auto f = shop(false);
        TTolmarDoc *first = &f->doc();
        f->dialogs.names.push_back("Second");
        f->designer->AddNewDocument();
        f->column(f->place("ORDERS"), "AMOUNT");
        f->dialogs.confirms.push_back(true);
        QVERIFY(f->designer->DeleteActiveDocument());
        QCOMPARE(f->designer->docs().Count(), 1);
        QCOMPARE(&f->doc(), first);
        f->column(f->place("ORDERS"), "AMOUNT");
        f->dialogs.confirms.push_back(true);
        QVERIFY(f->designer->DeleteActiveDocument());
        QCOMPARE(f->designer->docs().Count(), 1);
        QCOMPARE(first->ColumnCount(), 0);
        QCOMPARE(first->TableCount(), 0);
    }

    // Two documents with one caption: the row chosen is the document made
    // active, and the rows' order becomes the workspace's.
    void changeActiveSameCaption()
    {
        auto f = shop(false);
        TTolmarDoc *first = &f->doc();
        first->Props.Caption = "Same";
        f->place("ORDERS");
        f->dialogs.names.push_back("Same");
        f->designer->AddNewDocument();
        TTolmarDoc *second = &f->doc();
        f->place("CUSTOMER");
        QCOMPARE(f->designer->Caption(), QStringLiteral("Tolmar Designer -  [Same]"));

        f->dialogs.activeChoices.push_back({{1, 0}, 1});
        QVERIFY(f->designer->ChangeActiveDocument());
        QCOMPARE(&f->doc(), first);
        QCOMPARE(f->designer->docs().Items(0), second);
        QCOMPARE(f->designer->docs().Items(1), first);
        QCOMPARE(f->designer->tablesOnArea(),
                 std::vector<TTolmarTable *>{first->FindTable("ORDERS")});

        f->dialogs.activeChoices.push_back({{0, 1}, 0});
        QVERIFY(f->designer->ChangeActiveDocument());
        QCOMPARE(&f->doc(), second);
    }

    // The union-level setter's refusals name the column; a column back on
    // level 0 goes to the end of print group 0.
    void unionLevels()
    {
        auto f = shop(false);
        TTolmarTable *orders = f->place("ORDERS");
        TTolmarColumn *number = f->column(orders, "ORDER_NO");
        TTolmarColumn *amount = f->column(orders, "AMOUNT");
        TTolmarColumn *date = f->column(orders, "DATE");
        TTolmarColumn *total = f->program("TOTAL", {"AMOUNT"}, "RESULT = AMOUNT * 2;");
        f->doc().Props.XAxisField = "DATE1";
        date->Style.FieldInGraph = true;
        const QString before = test::dumpDoc(f->doc());
        const auto refusal = [&](TTolmarColumn *c) {
            try {
                f->designer->SetUnionLevel(c, 1);
            } catch (const Error &e) {
                return e.message();
            }
            return QString();
        };
        QCOMPARE(refusal(total),
                 QStringLiteral("Cannot change union level of local calculated field:TOTAL"));
        QCOMPARE(refusal(amount), QStringLiteral("Cannot change field`s union level bacause the "
                                                 "field is used in expression for TOTAL"));
        QCOMPARE(
            refusal(date),
            QStringLiteral("Cannot move the graph's X axis column above union level 0: DATE1"));
        QCOMPARE(test::dumpDoc(f->doc()), before);

        f->designer->SetUnionLevel(number, 1);
        number->PrintGroup = 2;
        QCOMPARE(f->doc().UnionFlags.size(), size_t(2));
        f->grid().RebuildGrid(nullptr);
        QCOMPARE(f->grid().unionTabs(), (QStringList{"Union level 1", "Union level 2"}));
        f->designer->SetUnionLevel(number, 0);
        QCOMPARE(number->PrintGroup, 0);
        QCOMPARE(number->GroupPos, 3);
    }

    // Union definition in the level editor over a document with a local
    // calculated column.  A move the setter refuses part way (after another
    // column already took its new place) leaves the workspace as it was,
    // byte for byte, and still saved.
    void unionDefinitionRefusedWhole()
    {
        auto f = shop(false);
        TTolmarTable *orders = f->place("ORDERS");
        TTolmarColumn *number = f->column(orders, "ORDER_NO");
        f->column(orders, "AMOUNT");
        f->column(orders, "DATE");
        f->program("TOTAL", {"AMOUNT"}, "RESULT = AMOUNT * 2;");
        f->designer->SetUnionLevel(number, 1);
        LevelEditor editor(designerlevels::unionItems(f->doc()));
        QCOMPARE(editor.cell(3, 1), QStringLiteral("TOTAL"));
        QCOMPARE(editor.cell(4, 2), QStringLiteral("ORDER_NO"));
        f->doc().Saved = true;
        const QByteArray before = f->streamBytes();
        const QString dump = test::dumpDoc(f->doc());
        // DATE down from level 0: it takes order 0 there, then AMOUNT, read
        // by TOTAL's program, would rise to level 1.
        QCOMPARE(editor.cell(2, 1), QStringLiteral("DATE1"));
        QString told;
        try {
            editor.changeLevel(2, -1);
        } catch (const Error &e) {
            told = e.message();
        }
        QCOMPARE(told, QStringLiteral("Cannot change field`s union level bacause the field is "
                                      "used in expression for TOTAL"));
        QCOMPARE(f->streamBytes(), before);
        QCOMPARE(test::dumpDoc(f->doc()), dump);
        QVERIFY(f->doc().Saved);
        QCOMPARE(editor.cell(2, 1), QStringLiteral("DATE1"));

        // ORDER_NO back down to level 0 with its order 0 (after AMOUNT, first
        // in the list): the end of print group 0, one union flag left.
        QCOMPARE(editor.changeLevel(4, -1), 2);
        designerlevels::unionDone(f->doc());
        QCOMPARE(number->UnionLevel(), 0);
        QCOMPARE(number->LevelPos, 1);
        QCOMPARE(number->PrintGroup, 0);
        QCOMPARE(number->GroupPos, 3);
        QCOMPARE(f->doc().UnionFlags.size(), size_t(1));
        QVERIFY(!f->doc().Saved);
    }

    // A level's properties in the level editor: Group properties of that
    // print group (the groups first brought in line with the levels; the
    // last one, the detail, has no Expression page) and Union properties of
    // that union level.
    void levelPropertiesOpenTheirForms()
    {
        auto f = shop(false);
        TTolmarTable *orders = f->place("ORDERS");
        TTolmarColumn *amount = f->column(orders, "AMOUNT");
        f->column(orders, "DATE");
        QStringList shown;
        auto runner = [&shown](PropForm &form) {
            shown << form.title() + u'|' + (form.has(QStringLiteral("Expression")) ? "E" : "-");
            return false;
        };
        LevelEditor groups(designerlevels::printGroupingItems(f->doc(), runner));
        QVERIFY(groups.hasProperties());
        amount->PrintGroup = 1;
        groups.normalise();
        for (int level : {0, 1}) {
            groups.headerPressed(level + 1, false);
            QCOMPARE(f->doc().PrintGroupCount(), 2);
        }
        QCOMPARE(shown, (QStringList{"Group 0|E", "Group 1|-"}));

        shown.clear();
        LevelEditor unions(designerlevels::unionItems(f->doc(), runner));
        unions.headerPressed(1, false);
        QCOMPARE(shown, QStringList{"Level 0|-"});
        // Without a runner a level has no properties.
        QVERIFY(!LevelEditor(designerlevels::unionItems(f->doc())).hasProperties());
    }

    // Calculation order: entries named after their columns; a new order
    // re-sorts the calculators the rows are computed by.
    void calculationOrderSortsCalculators()
    {
        auto f = shop(false);
        TTolmarTable *orders = f->place("ORDERS");
        f->column(orders, "AMOUNT");
        TTolmarColumn *total = f->program("TOTAL", {"AMOUNT"}, "RESULT = AMOUNT * 2;");
        total->Caption = QStringLiteral("Total");
        TTolmarColumn *twice = f->program("TWICE", {"TOTAL"}, "RESULT = TOTAL * 2;");
        QCOMPARE(f->doc().Calculators(0), total->Calculator());
        LevelEditor editor(designerlevels::calculationOrderItems(f->doc()));
        QCOMPARE(editor.cell(1, 1), QStringLiteral("Calc:TOTAL (Total)"));
        QCOMPARE(editor.cell(2, 1), QStringLiteral("Calc:TWICE"));
        QCOMPARE(editor.moveRow(2, 1), 1);
        designerlevels::calculationOrderDone(f->doc());
        QCOMPARE(f->doc().Calculators(0), twice->Calculator());
        QCOMPARE(f->doc().Calculators(1), total->Calculator());
        // TOTAL a pass later: it stays behind TWICE.
        QCOMPARE(editor.changeLevel(2, 1), 2);
        designerlevels::calculationOrderDone(f->doc());
        QCOMPARE(total->Calculator()->CalcGroup, 1);
        QCOMPARE(twice->Calculator()->CalcGroup, 0);
        QCOMPARE(f->doc().Calculators(1), total->Calculator());
        QVERIFY(f->doc().NeedsRequery);
    }

    // Print groups follow the visible, print-visible columns.
    void printGroupsInLine()
    {
        auto f = shop(false);
        TTolmarTable *orders = f->place("ORDERS");
        TTolmarColumn *a = f->column(orders, "AMOUNT");
        TTolmarColumn *b = f->column(orders, "DATE");
        a->PrintGroup = 2;
        b->PrintGroup = 4;
        b->Style.PrintVisible = false;
        f->designer->AlignPrintGroups();
        QCOMPARE(f->doc().PrintGroupCount(), 3);
        a->PrintGroup = 0;
        f->designer->AlignPrintGroups();
        QCOMPARE(f->doc().PrintGroupCount(), 1);
    }

    // A statement that cannot be built is refused on close with the
    // generator's message; one that can closes a query opened on another.
    void closeDesigner()
    {
        auto f = shop(false);
        TTolmarTable *orders = f->place("ORDERS");
        try {
            f->designer->CloseDesigner();
            QFAIL("a document without columns closed with a statement");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("The query has no visible column"));
        }
        f->column(orders, "AMOUNT");
        QCOMPARE(f->doc().Run(DocRunEvents()), TTolmarDoc::RunOutcome::Opened);
        QVERIFY(f->doc().ResultQuery()->isActive());
        QCOMPARE(f->designer->CloseDesigner(), f->doc().SQLLines);
        QVERIFY(f->doc().ResultQuery()->isActive());
        f->column(orders, "DATE");
        QCOMPARE(f->designer->CloseDesigner().first(),
                 QStringLiteral("SELECT ORDERS.AMOUNT, ORDERS.\"DATE\""));
        QVERIFY(!f->doc().ResultQuery()->isActive());
        QVERIFY(!f->doc().NeedsRequery);
    }

    // What the table windows show and do.
    void tableWindowLook()
    {
        auto f = shop(false);
        TTolmarTable *customer = f->place("CUSTOMER");
        TTolmarTable *orders = f->place("ORDERS");
        f->designer->DropField(orders, f->fieldIndex(orders, "CUST_NO"), customer,
                               f->fieldIndex(customer, "CUST_NO"));
        using namespace tablewindow;
        QCOMPARE(cellText(*orders, 0, 1), QStringLiteral("ORDERS"));
        QCOMPARE(cellText(*orders, 3, 2), QStringLiteral("Float"));
        QCOMPARE(cellLook(*orders, 0, 1, false).background, kTitleNameColor);
        QCOMPARE(cellLook(*orders, 0, 2, false).background, kTitleTypeColor);
        const CellLook key = cellLook(*customer, 1, 1, true);
        QCOMPARE(key.background, kKeyColor);
        QVERIFY(key.bold);
        QCOMPARE(cellLook(*orders, 2, 1, false).background, kRelationColor); // CUST_NO
        QCOMPARE(cellLook(*orders, 3, 1, false).background, colors::clDefault);
        QCOMPARE(cellLook(*customer, 2, 1, false).background, colors::clDefault);

        f->designer->ToggleDataTypes(orders);
        QVERIFY(!f->designer->tableWindow(orders)->typesShown);
        QCOMPARE(orders->GridWidth, kWidth - kTypeWidth);
        f->designer->ToggleDataTypes(orders);
        QCOMPARE(orders->GridWidth, kWidth);
    }

    void hitZones_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("zone");
        using Z = tablewindow::Zone;
        const auto row = [](const char *tag, QPoint p, int r, int c, Z z) {
            QTest::newRow(tag) << p << r << c << int(z);
        };
        // A window 132 x 90.
        row("left edge", {4, 40}, 2, 0, Z::Left);
        row("inside left", {5, 40}, 2, 0, Z::Cell);
        row("right edge", {128, 40}, 2, 2, Z::Right);
        row("inside right", {127, 40}, 2, 2, Z::Cell);
        row("top edge", {60, 0}, 0, 1, Z::Top);
        row("bottom edge", {60, 86}, 5, 1, Z::Bottom);
        row("top left", {2, 3}, 0, 0, Z::TopLeft);
        row("top right", {131, 4}, 0, 2, Z::TopRight);
        row("bottom left", {0, 89}, 5, 0, Z::BottomLeft);
        row("bottom right", {130, 88}, 5, 2, Z::BottomRight);
        row("title number", {8, 8}, 0, 0, Z::Caption);
        row("title name", {40, 8}, 0, 1, Z::Caption);
        row("title type", {100, 8}, 0, 2, Z::Cell);
        row("field", {40, 30}, 1, 1, Z::Cell);
    }
    void hitZones()
    {
        QFETCH(QPoint, point);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, zone);
        QCOMPARE(int(tablewindow::hitZone(QSize(132, 90), point, row, column)), zone);
    }

    // Arrows leave and reach the nearest sides; a table related to itself
    // uses its right edge twice.
    void arrows()
    {
        const QRect left(0, 0, 132, 90);
        const QRect right(300, 50, 132, 90);
        RelationArrow a = relationArrow(left, 22, right, 82, false);
        QVERIFY(a.sourceRight);
        QVERIFY(!a.targetRight);
        QCOMPARE(a.start, QPoint(132, 22));
        QCOMPARE(a.out, QPoint(139, 22));
        QCOMPARE(a.bend, QPoint(289, 83));
        QCOMPARE(a.neck, QPoint(291, 83));
        QCOMPARE(a.tip[0], QPoint(300, 82));
        QCOMPARE(a.tip[1], QPoint(291, 78));
        QCOMPARE(a.tip[2], QPoint(291, 86));

        a = relationArrow(right, 82, left, 22, false);
        QVERIFY(!a.sourceRight);
        QVERIFY(a.targetRight);
        QCOMPARE(a.out, QPoint(293, 82));

        a = relationArrow(left, 22, left, 52, true);
        QVERIFY(a.sourceRight && a.targetRight);
        QCOMPARE(a.tip[1], QPoint(141, 48));

        // One above the other: left-left comes first among equals.
        a = relationArrow(QRect(0, 0, 132, 90), 22, QRect(0, 200, 132, 90), 222, false);
        QVERIFY(!a.sourceRight && !a.targetRight);
    }
};

QTEST_GUILESS_MAIN(TestDesignerController)
#include "tst_designercontroller.moc"
