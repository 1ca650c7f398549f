// Running a query document on the shop in a SQLite file: a run that has
// nothing to do, parameters given, asked and cancelled, the live rule, the
// result fields bound to their columns (equal positions included) with
// their captions and formats, the calculated columns' hooks and the grid
// settings the desktop applies.
#include "common/errors.h"
#include "dbaccess/sqlparamdescriptors.h"
#include "querydoc/docrun.h"
#include "querydoc/sqlgen.h"
#include "sqldriver/sqltestdatabase.h"

#include "docfixture.h"
#include "shopfixture.h"

#include <QtTest>
#include <functional>
#include <memory>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::DocFixture;
using dorvane::test::ShopNames;
using Outcome = TTolmarDoc::RunOutcome;

namespace {

using Build = std::function<void(DocFixture &)>;

// Fetches the fixture's column for table.field at the given level, makes it visible and captions
// it with the field name. It returns the column so a test can go on setting it.
TTolmarColumn *shown(DocFixture &f, const QString &table, const QString &field, int level = 0)
{
    TTolmarColumn *c = f.column(table, field, level);
    c->Visible = true;
    c->Caption = field;
    return c;
}

// Customers and their orders over 100, by name: the worked example.
void customerOrders(DocFixture &f)
{
    // With the relation on CUST_NO and the AMOUNT criterion, the shop yields two rows, Alder|150
    // and Birch|250, as runsOnlyWhenNeeded expects.
    f.doc->AddTable("CUSTOMER");
    f.doc->AddTable("ORDERS")->AddRelation("CUSTOMER", "CUST_NO", "CUST_NO");
    shown(f, "CUSTOMER", "NAME")->SetSortMode(1);
    shown(f, "ORDERS", "AMOUNT")->SetCriteriaSQL({"ORDERS.AMOUNT > 100"});
}

// The same with the least amount a parameter; optional when asked so, which
// lets an empty value drop the condition.
void minimumAmount(DocFixture &f, bool optional = false)
{
    customerOrders(f);
    // The third part of the marker, minamt, is the parameter's name, known afterwards in upper
    // case as MINAMT. Appending ;optional lets an empty value drop the condition.
    f.doc->FindColumn("AMOUNT")->SetCriteriaSQL(
        {QStringLiteral("ORDERS.AMOUNT > :\"Minimum;FLOAT;minamt%1\"")
             .arg(optional ? QStringLiteral(";optional") : QString())});
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a Build function through liveRule's data table.
Q_DECLARE_METATYPE(Build)

class TestDocRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    // Each test gets its own document on the one test database.
    std::unique_ptr<DocFixture> fixture()
    {
        return std::make_unique<DocFixture>(m_db->driverName(), m_db->params().params);
    }

private slots:
    void initTestCase()
    {
        // The shop tables are created once on SQLite, and every later fixture works on them.
        m_db = std::make_unique<TestDatabase>(Backend::Sqlite);
        SQLTEST_REQUIRE(*m_db);
        auto f = fixture();
        test::makeShop(f->database, ShopNames::server(), false);
    }

    // An open query that shows the statement is left alone unless the
    // designer asked for a requery; each result closes with the events it
    // was opened with.
    void runsOnlyWhenNeeded()
    {
        auto f = fixture();
        customerOrders(*f);
        TTolmarDoc &doc = *f->doc;
        f->docs.SetActive(&doc);
        Query *query = doc.ResultQuery();
        QStringList closes;
        DocRunEvents first;
        first.onClose = [&](TTolmarDoc &) { closes << "first"; };
        QCOMPARE(doc.Run(first), Outcome::Opened);
        QCOMPARE(test::shopRows(*query), (QStringList{"Alder|150", "Birch|250"}));
        // OpenedSQL records the text the query was opened with, the lines joined by newlines. The
        // following runs are judged against it.
        QCOMPARE(doc.OpenedSQL, doc.SQLLines.join(u'\n'));

        // Moving to record 2 and setting TotalsDone make a reopen visible. After Unchanged, the
        // cursor and the flag are kept and no close event fires.
        query->next();
        doc.TotalsDone = true;
        QCOMPARE(doc.Run(first), Outcome::Unchanged);
        QVERIFY(query->isActive());
        QCOMPARE(query->recordNumber(), 2);
        QVERIFY(doc.TotalsDone);
        QVERIFY(closes.isEmpty());

        DocRunEvents second;
        second.onClose = [&](TTolmarDoc &) { closes << "second"; };
        // Same statement, but NeedsRequery forces a reopen. The first events' onClose fires, both
        // flags are cleared and the cursor returns to record 1.
        doc.NeedsRequery = true;
        QCOMPARE(doc.Run(second), Outcome::Opened);
        QCOMPARE(closes, QStringList{"first"});
        QVERIFY(!doc.NeedsRequery);
        QVERIFY(!doc.TotalsDone);
        QCOMPARE(query->recordNumber(), 1);

        // A changed criterion changes the text, so the run reopens without NeedsRequery, and this
        // close goes to the second events.
        doc.FindColumn("AMOUNT")->SetCriteriaSQL({"ORDERS.AMOUNT > 200"});
        QCOMPARE(doc.Run(second), Outcome::Opened);
        QCOMPARE(closes, (QStringList{"first", "second"}));
        QCOMPARE(test::shopRows(*query), QStringList{"Birch|250"});

        // A closed query is opened again even though its text still matches OpenedSQL.
        query->close();
        QCOMPARE(doc.Run(DocRunEvents()), Outcome::Opened);
        QVERIFY(query->isActive());
    }

    // Values the desktop gives through OnGetSQLParams, as NAME;value lines.
    void parametersGiven()
    {
        auto f = fixture();
        minimumAmount(*f);
        TTolmarDoc &doc = *f->doc;
        QObject desktop;
        int asked = 0;
        // The desktop is asked once, as sender. It is handed an empty list even though ExtraParams
        // holds STALE;1.
        const TTransferClass::GetSQLParamsHandler handler = [&](QObject *sender, TTolmarDoc &d,
                                                                QStringList &params) {
            ++asked;
            QCOMPARE(sender, &desktop);
            QCOMPARE(&d, &doc);
            QVERIFY(params.isEmpty());
            params << "MINAMT;100";
        };
        // OnGetSQLParams takes the handler's address, so the local must stay alive while Run can
        // call it.
        f->context.OnGetSQLParams = &handler;
        doc.ExtraParams = {"STALE;1"};
        DocRunEvents events;
        events.desktop = &desktop;
        QCOMPARE(doc.Run(events), Outcome::Opened);
        QCOMPARE(asked, 1);
        QCOMPARE(test::shopRows(*doc.ResultQuery()), (QStringList{"Alder|150", "Birch|250"}));
        // The stale entry is gone: the given values replace ExtraParams and are also kept in
        // ParamValues.
        QCOMPARE(doc.ExtraParams, QStringList{"MINAMT;100"});
        QCOMPARE(doc.ParamValues, QStringList{"MINAMT;100"});
        QVERIFY(!doc.OpenedSQL.contains(u":\""));
        // The FLOAT value is written into the text as 100.0 with a space on each side, and no
        // parameter marker remains.
        QVERIFY(doc.OpenedSQL.contains(u"ORDERS.AMOUNT >  100.0 "));
        QCOMPARE(doc.OpenedSQL, doc.ResultQuery()->sqlText());
    }

    // An optional condition whose value is given empty is cut out at the
    // tabs the generator puts around conditions.
    void optionalParameterLeftEmpty()
    {
        auto f = fixture();
        minimumAmount(*f, true);
        const TTransferClass::GetSQLParamsHandler handler =
            [](QObject *, TTolmarDoc &, QStringList &params) { params << "MINAMT;"; };
        f->context.OnGetSQLParams = &handler;
        QCOMPARE(f->doc->Run(DocRunEvents()), Outcome::Opened);
        QStringList rows = test::shopRows(*f->doc->ResultQuery());
        // Sorting is by name only, so one customer's orders may come in either order, and sorting
        // here removes that. All five orders appear, amounts of 100 or less included, so the
        // condition was dropped.
        rows.sort();
        QCOMPARE(rows, (QStringList{"Alder|150", "Alder|80", "Birch|250", "Birch|60", "Cedar|40"}));
    }

    // Without a prompt nobody can be asked: a missing value is an error.
    void parameterMissing()
    {
        auto f = fixture();
        minimumAmount(*f);
        // Run must throw; reaching QFAIL means it returned normally.
        try {
            f->doc->Run(DocRunEvents());
            QFAIL("ran");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("No value was given for the SQL parameter MINAMT"));
        }
        // The failure comes before opening: no query is active and no text is recorded.
        QVERIFY(!f->doc->ResultQuery()->isActive());
        QVERIFY(f->doc->OpenedSQL.isEmpty());
    }

    // The desktop's prompt asks for what was not given; a cancel leaves the
    // query closed and the lists as they were.
    void parametersAsked()
    {
        auto f = fixture();
        minimumAmount(*f);
        TTolmarDoc &doc = *f->doc;
        doc.Props.Caption = "Big orders";
        // The remembered 90 is what the prompt offers as the default, as the defaults list checks.
        doc.ParamValues = {"MINAMT;90"};
        QString typed = "200";
        bool confirm = true;
        QStringList defaults;
        // PromptParams gets the document, the statement text to rewrite, the caption and the
        // remembered and given lists. It returns whether the run goes on.
        f->context.PromptParams = [&](TTolmarDoc &d, QString &sql, const QString &caption,
                                      QStringList *remembered, QStringList *given) {
            // A call for another document or caption answers as a cancel, so the Opened outcome
            // below also proves what was passed in.
            if (&d != &doc || caption != QLatin1String("Big orders"))
                return false;
            const SqlParamPrompt prompt(sql, SqlPromptMode::List, *remembered, *given);
            QStringList values;
            for (const SqlParamField &field : prompt.fields()) {
                defaults << field.name + ':' + field.defaultText;
                values << typed;
            }
            if (!confirm)
                return false;
            // Writes the typed values into the text and merges them into the given list, which is
            // then also remembered. That is how ExtraParams and ParamValues both end up as
            // MINAMT;200.
            sql = prompt.rebuild(values, SqlLiteralStyle(), FormatSettings::standard());
            *given = prompt.givenWithAsked(*given, values);
            *remembered = *given;
            return true;
        };
        QCOMPARE(doc.Run(DocRunEvents()), Outcome::Opened);
        QCOMPARE(defaults, QStringList{"MINAMT:90"});
        QCOMPARE(test::shopRows(*doc.ResultQuery()), QStringList{"Birch|250"});
        QCOMPARE(doc.ExtraParams, QStringList{"MINAMT;200"});
        QCOMPARE(doc.ParamValues, QStringList{"MINAMT;200"});

        // A run with parameters always asks again: the text the query holds
        // has the values written in.
        confirm = false;
        // Refusing the prompt cancels the run: the query stays closed and OpenedSQL is cleared.
        // ParamValues keeps MINAMT;200 because the prompt returned before writing.
        QCOMPARE(doc.Run(DocRunEvents()), Outcome::Cancelled);
        QVERIFY(!doc.ResultQuery()->isActive());
        QVERIFY(doc.OpenedSQL.isEmpty());
        QCOMPARE(doc.ParamValues, QStringList{"MINAMT;200"});
    }

    // The named parameters of criteria and calculators' statements, with
    // the column each stands in, so that an edit can offer its lookup.
    void namedParameters()
    {
        auto f = fixture();
        minimumAmount(*f);
        TTolmarDoc &doc = *f->doc;
        TTolmarColumn *name = doc.FindColumn("NAME");
        // The first criterion's marker has no name part, and the :"x" inside quotes is a string
        // literal. Neither is listed; only PERSON is.
        name->SetCriteriaSQL(
            {"CUSTOMER.NAME = :\"Who;STRING\"",
             "CUSTOMER.NAME = :\"Who;STRING;Person\" OR CUSTOMER.NAME = ':\"x\"'"});
        TTolmarColumn *count = f->statement(
            "ORDERS_OF", "SELECT COUNT(*) FROM ORDERS WHERE CUST_NO = :\"Customer;INTEGER;cust\"");
        // A statement marker that yields no entry in NamedParams.
        TTolmarColumn *broken = f->statement("BROKEN", "SELECT :\"x;TEXT;NAME\"");
        Q_UNUSED(broken)
        doc.CollectNamedParams();
        QStringList pairs;
        for (const TTolmarDoc::NamedParam &p : doc.NamedParams)
            pairs << p.name + '@' + p.column->ColumnId;
        // Names come upper-cased, here in the order the columns were made. Each is paired with the
        // column whose criterion or statement holds it.
        QCOMPARE(pairs, (QStringList{"PERSON@NAME", "MINAMT@AMOUNT", "CUST@ORDERS_OF"}));
        QCOMPARE(doc.NamedParams[2].column, count);
    }

    // Only the single-table query without grouping is expected live. A second table, a grouping, a
    // column at level 1 or an SQL-calculated column each make it not live.
    void liveRule_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<bool>("live");
        QTest::newRow("one table") << Build([](DocFixture &f) {
            f.doc->AddTable("ORDERS");
            shown(f, "ORDERS", "AMOUNT");
        }) << true;
        QTest::newRow("two tables") << Build(customerOrders) << false;
        QTest::newRow("grouping") << Build([](DocFixture &f) {
            f.doc->AddTable("ORDERS");
            shown(f, "ORDERS", "CUST_NO")->SetGrouping(1);
        }) << false;
        QTest::newRow("union") << Build([](DocFixture &f) {
            f.doc->AddTable("ORDERS");
            shown(f, "ORDERS", "AMOUNT");
            shown(f, "ORDERS", "AMOUNT", 1);
        }) << false;
        QTest::newRow("SQL column") << Build([](DocFixture &f) {
            f.doc->AddTable("ORDERS");
            shown(f, "ORDERS", "AMOUNT");
            TTolmarColumn *c = f.doc->AddColumn();
            c->SetKind(TTolmarColumn::SqlCalculated);
            // For an SQL-calculated column, the expression is passed through SetTableName.
            c->SetTableName("ORDERS.AMOUNT * 2");
            c->ColumnId = "DOUBLED";
        }) << false;
    }
    void liveRule()
    {
        QFETCH(Build, build);
        QFETCH(bool, live);
        auto f = fixture();
        build(*f);
        QCOMPARE(f->doc->Run(DocRunEvents()), Outcome::Opened);
        // Both the requested and the reported live state must match the expectation.
        QCOMPARE(f->doc->ResultQuery()->requestLive(), live);
        QCOMPARE(f->doc->ResultQuery()->isLive(), live);
    }

    // Columns at the same position keep their order, so each field takes
    // its own column's values; local calculated columns stand among them as
    // calculated fields that the row hook fills.
    void fieldsFollowTheirColumns()
    {
        auto f = fixture();
        TTolmarDoc &doc = *f->doc;
        doc.AddTable("CUSTOMER");
        doc.AddTable("ORDERS")->AddRelation("CUSTOMER", "CUST_NO", "CUST_NO");
        TTolmarColumn *name = shown(*f, "CUSTOMER", "NAME");
        // The local column's field is calculated, which is why onRowCalculated is counted. It is
        // given a type, which calculatedColumnNeedsAType shows a program column needs, and its
        // Size carries to the field.
        TTolmarColumn *shout = f->statement("SHOUT", "SELECT UPPER([NAME])");
        shout->Visible = true;
        shout->DataType = int(FieldType::String);
        shout->Size = 12;
        TTolmarColumn *city = shown(*f, "CUSTOMER", "CITY");
        // Not visible, so it gets no result field, though a sort mode is set on it below.
        TTolmarColumn *hidden = f->column("ORDERS", "ORDER_NO");
        TTolmarColumn *date = shown(*f, "ORDERS", "DATE");
        TTolmarColumn *amount = shown(*f, "ORDERS", "AMOUNT");
        // Every column sits at position 0 except AMOUNT at -1. AMOUNT comes first and the rest
        // keep the order they were made in.
        for (TTolmarColumn *c : {name, shout, city, hidden, date, amount})
            c->LevelPos = 0;
        amount->LevelPos = -1;
        hidden->SetSortMode(1);
        amount->Caption.clear();
        amount->Style.DataStyle.ArtPower.Alignment = TextAlignment::Right;
        amount->Style.DataStyle.DisplayFormat = "#,##0.00";
        amount->Style.DataStyle.EditFormat = "0.00";
        date->Style.DataStyle.DisplayFormat = "yyyy-mm-dd";
        date->Style.DataStyle.EditFormat = "ddmmyyyy";
        city->Style.DataStyle.DisplayFormat = "not for text";

        int rowsCalculated = 0;
        DocRunEvents events;
        events.onRowCalculated = [&](TTolmarDoc &) { ++rowsCalculated; };
        QCOMPARE(doc.Run(events), Outcome::Opened);

        Query *query = doc.ResultQuery();
        std::vector<TTolmarColumn *> order;
        for (int i = 0; i < query->fieldCount(); ++i)
            order.push_back(reinterpret_cast<TTolmarColumn *>(query->field(i)->tag()));
        QCOMPARE(order, (std::vector<TTolmarColumn *>{amount, name, shout, city, date}));
        for (TTolmarColumn *c : order)
            QCOMPARE(reinterpret_cast<TTolmarColumn *>(c->ResultField->tag()), c);
        QCOMPARE(hidden->ResultField, nullptr);
        // AMOUNT leads the first row, followed by NAME, its upper-cased copy, CITY and DATE.
        QCOMPARE(test::shopRows(*query).first(), QStringLiteral("150|Alder|ALDER|Brno|2024-01-03"));
        QVERIFY(rowsCalculated > 0);

        QCOMPARE(name->ResultField->displayLabel(), QStringLiteral("NAME"));
        QCOMPARE(shout->ResultField->fieldName(), QStringLiteral("SHOUT"));
        QCOMPARE(shout->ResultField->size(), 12);
        QVERIFY(shout->ResultField->isCalculated());
        // Alignment and formats come from the data style. AMOUNT keeps both formats, DATE keeps
        // only its display format, and CITY, a text field, gets none. NAME, given no alignment, is
        // left-aligned.
        QCOMPARE(amount->ResultField->alignment(), Qt::Alignment(Qt::AlignRight));
        QCOMPARE(name->ResultField->alignment(), Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(amount->ResultField->displayFormat(), QStringLiteral("#,##0.00"));
        QCOMPARE(amount->ResultField->editFormat(), QStringLiteral("0.00"));
        QCOMPARE(date->ResultField->displayFormat(), QStringLiteral("yyyy-mm-dd"));
        QCOMPARE(date->ResultField->editFormat(), QString());
        QCOMPARE(city->ResultField->displayFormat(), QString());

        // Another run frees the fields of the last one.
        city->Visible = false;
        doc.NeedsRequery = true;
        QCOMPARE(doc.Run(events), Outcome::Opened);
        // Only four fields are built without CITY, and its ResultField is reset to null rather
        // than left pointing at the old field.
        QCOMPARE(query->fieldCount(), 4);
        QCOMPARE(city->ResultField, nullptr);
        QCOMPARE(test::shopRows(*query).first(), QStringLiteral("150|Alder|ALDER|2024-01-03"));
    }

    // Enough columns at one position that only a stable order keeps them
    // as the designer has them, the SELECT and the fields alike.
    void manyColumnsAtOnePosition()
    {
        auto f = fixture();
        TTolmarDoc &doc = *f->doc;
        doc.AddTable("CUSTOMER");
        doc.AddTable("ORDERS")->AddRelation("CUSTOMER", "CUST_NO", "CUST_NO");
        const QStringList fields = {"CUSTOMER.NAME", "CUSTOMER.CITY", "ORDERS.AMOUNT",
                                    "CUSTOMER.LAST NAME", "ORDERS.ORDER_NO"};
        std::vector<TTolmarColumn *> columns;
        // Thirty data columns cycle through the five sources, and the local column goes in right
        // after the thirteenth (i = 12). That gives 31 columns: columns[13] is the local one and
        // columns[14] is i = 13, CUSTOMER.LAST NAME.
        for (int i = 0; i < 30; ++i) {
            const QString source = fields[i % fields.size()];
            const qsizetype dot = source.indexOf(u'.');
            columns.push_back(shown(*f, source.left(dot), source.mid(dot + 1)));
            if (i == 12) {
                TTolmarColumn *local = f->program(QStringLiteral("LOCAL"), {}, "RESULT = 1;");
                local->Visible = true;
                local->DataType = int(FieldType::Integer);
                columns.push_back(local);
            }
        }
        for (TTolmarColumn *c : columns)
            c->LevelPos = 0;
        // Sorting on ORDER_NO makes the first row the one whose values are listed in first below.
        doc.FindColumn("ORDER_NO")->SetSortMode(1);
        QCOMPARE(doc.Run(DocRunEvents()), Outcome::Opened);

        const QStringList first = {"Alder", "Brno", "150", "Smith", "10"};
        Query *query = doc.ResultQuery();
        QCOMPARE(query->fieldCount(), int(columns.size()));
        for (int i = 0; i < query->fieldCount(); ++i) {
            QCOMPARE(reinterpret_cast<TTolmarColumn *>(query->field(i)->tag()), columns[size_t(i)]);
            const TTolmarColumn *c = columns[size_t(i)];
            // Only data columns have a value in first, picked by the source's position in fields.
            // For example, ORDERS.AMOUNT at index 2 gives 150.
            if (c->Kind() == TTolmarColumn::DataColumn)
                QCOMPARE(test::shopCell(*c->ResultField),
                         first[fields.indexOf(c->TableName() + '.' + c->FieldName)]);
        }
    }

    // A calculator that reads aggregates computes its rows once the pass
    // after the open has gathered them: the desktop hears of no row before.
    void aggregatesAfterOpen()
    {
        auto f = fixture();
        TTolmarDoc &doc = *f->doc;
        doc.AddTable("ORDERS");
        shown(*f, "ORDERS", "AMOUNT");
        // SHARE divides each AMOUNT by the total, so it needs an aggregate gathered over all rows.
        TTolmarColumn *share = f->program("SHARE", {"AMOUNT"}, "RESULT = AMOUNT / SUM(AMOUNT);");
        share->Visible = true;
        share->DataType = int(FieldType::Float);
        int rowsBeforePass = -1;
        int rows = 0;
        DocRunEvents events;
        events.onRowCalculated = [&](TTolmarDoc &) { ++rows; };
        // Records how many rows were calculated when progress first reaches its maximum. A count
        // of 0 means no row was reported before that pass ended.
        events.onProgress = [&](qint64 position, qint64 maximum) {
            if (position == maximum && rowsBeforePass < 0)
                rowsBeforePass = rows;
        };
        QCOMPARE(doc.Run(events), Outcome::Opened);
        QCOMPARE(rowsBeforePass, 0);
        QVERIFY(rows > 0);
        // The orders total 150 + 80 + 250 + 60 + 40 = 580, so the current row, AMOUNT 150, gets
        // 150 / 580.
        QCOMPARE(share->ResultField->asFloat(), 150.0 / 580.0);
    }

    void calculatedColumnNeedsAType()
    {
        auto f = fixture();
        f->doc->AddTable("ORDERS");
        shown(*f, "ORDERS", "AMOUNT");
        // No DataType is set on this program column, so Run throws ConvertError and the query
        // stays closed.
        f->program("SHARE", {"AMOUNT"}, "RESULT = AMOUNT;")->Visible = true;
        QVERIFY_THROWS_EXCEPTION(ConvertError, f->doc->Run(DocRunEvents()));
        QVERIFY(!f->doc->ResultQuery()->isActive());
    }

    // The desktop's before-open and filter events, and Saved as it was
    // whatever the events did to it.
    void desktopEvents()
    {
        auto f = fixture();
        customerOrders(*f);
        TTolmarDoc &doc = *f->doc;
        QObject desktop;
        int beforeOpen = 0;
        DocRunEvents events;
        events.desktop = &desktop;
        events.beforeOpen = [&](QObject *sender, TTolmarDoc &d, Query &query) {
            ++beforeOpen;
            QCOMPARE(sender, &desktop);
            QCOMPARE(&d, &doc);
            QCOMPARE(&query, doc.ResultQuery());
            QVERIFY(!query.isActive());
            // Clears Saved while the query is still closed; the check after Run finds it true
            // again.
            d.Saved = false;
        };
        events.onFilterRecord = [&](DataSet &) {
            return doc.FindColumn("NAME")->ResultField->asString() == QLatin1String("Birch");
        };
        QVERIFY(doc.Saved);
        QCOMPARE(doc.Run(events), Outcome::Opened);
        QCOMPARE(beforeOpen, 1);
        QVERIFY(doc.Saved);
        // Run hands the filter to the document, and the test switches filtering on itself, after
        // which only Birch passes.
        QVERIFY(doc.OnFilterRecord);
        doc.ResultQuery()->setFiltered(true);
        QCOMPARE(test::shopRows(*doc.ResultQuery()), QStringList{"Birch|250"});

        doc.Saved = false;
        // NeedsRequery makes the unchanged statement run again, so beforeOpen is called. This time
        // it sets Saved, and Run puts back the false it found.
        doc.NeedsRequery = true;
        events.beforeOpen = [](QObject *, TTolmarDoc &d, Query &) { d.Saved = true; };
        QCOMPARE(doc.Run(events), Outcome::Opened);
        QVERIFY(!doc.Saved);
    }

    // How the results grid shows each field: titles, alignments and colours
    // from the styles, widths, and editors for memos and looked-up values.
    void gridColumns()
    {
        auto f = fixture();
        TTolmarDoc &doc = *f->doc;
        doc.AddTable("ORDERS");
        TTolmarColumn *number = shown(*f, "ORDERS", "ORDER_NO");
        number->Caption = "Order";
        number->DisplayWidth = 80;
        number->Style.DataStyle.ArtPower.Alignment = TextAlignment::Right;
        number->Style.DataStyle.ArtPower.Color = colors::clYellow;
        // Only the alignment is set on the title style; its colour comes out as clSilver.
        number->Style.TitleStyle.ArtPower.Alignment = TextAlignment::Center;
        TTolmarColumn *notes = shown(*f, "ORDERS", "NOTES");
        notes->Caption.clear();
        notes->Lookup.DoDecode = true;
        QCOMPARE(doc.Run(DocRunEvents()), Outcome::Opened);

        const std::vector<ResultGridColumn> grid = resultGridColumns(doc);
        QCOMPARE(grid.size(), size_t(2));
        QCOMPARE(grid[0].column, number);
        QCOMPARE(grid[0].field, number->ResultField);
        QCOMPARE(grid[0].title, QStringLiteral("Order"));
        QCOMPARE(grid[0].dataAlignment, Qt::Alignment(Qt::AlignRight));
        QCOMPARE(grid[0].dataColor, colors::clYellow);
        // Center on the title style becomes AlignHCenter.
        QCOMPARE(grid[0].titleAlignment, Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(grid[0].titleColor, colors::clSilver);
        QCOMPARE(grid[0].width, 80);
        QVERIFY(!grid[0].ellipsisButton);
        QVERIFY(!grid[0].popup);
        QCOMPARE(grid[1].title, QStringLiteral("NOTES"));
        // NOTES has no caption and no DisplayWidth, so the title falls back to the field name and
        // the width to -1. With a decoding lookup set, it gets both the ellipsis button and the
        // popup.
        QCOMPARE(grid[1].width, -1);
        QVERIFY(grid[1].ellipsisButton);
        QVERIFY(grid[1].popup);
    }
};

QTEST_GUILESS_MAIN(TestDocRun)
#include "tst_docrun.moc"
