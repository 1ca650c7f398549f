// The SQL a query document generates: one table of documents with the lines
// each gives (tabs shown as "→"), then every statement run on SQLite, the
// test PostgreSQL server, a Firebird file and a folder of Paradox and dBASE
// tables holding the same shop, its rows compared with the expected ones.
// Names are quoted the way each database needs, refusals leave the last
// statement as it was.
#include "common/errors.h"
#include "querydoc/docrun.h"
#include "querydoc/sqlgen.h"
#include "sqldriver/sqltestdatabase.h"

#include "docfixture.h"
#include "shopfixture.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::DocFixture;
using dorvane::test::ShopNames;

namespace {

// A document being built on one of the shop databases.
struct Shop
{
    // The fixture is held by reference, so it must outlive the Shop. Each test builds the Shop as
    // a temporary around a fixture that it owns.
    DocFixture &f;
    // Table names for the backend in use. ShopNames::server() is used for the SQL servers and
    // ShopNames::folder() for the Paradox and dBASE folder, so one Build lambda can serve both.
    ShopNames n;

    // Dereferences the fixture's document without a check, so the fixture must already hold one.
    TTolmarDoc &doc() const { return *f.doc; }
    // Returns the placed table so a caller can chain AddRelation onto it.
    TTolmarTable *place(const QString &table) const { return doc().AddTable(table); }
    // Customers and orders placed, each order related to its customer.
    void customersAndOrders() const
    {
        place(n.customer);
        // Relates ORDERS.CUST_NO to CUSTOMER.CUST_NO. The expected lines show this relation as the
        // first WHERE term, "(CUSTOMER.CUST_NO=ORDERS.CUST_NO)", ahead of any criteria.
        place(n.orders)->AddRelation(n.customer, "CUST_NO", "CUST_NO");
    }
    // Columns come from the fixture at a given union level and are forced visible. The refusal
    // cases count only visible columns, so a test that needs a hidden column clears Visible
    // afterwards.
    TTolmarColumn *column(const QString &table, const QString &field, int level = 0) const
    {
        TTolmarColumn *c = f.column(table, field, level);
        c->Visible = true;
        return c;
    }
    // An SQL-calculated column keeps its SQL text through SetTableName. ColumnId becomes its
    // alias: "AMT" ends the expression in "... END AMT".
    TTolmarColumn *expression(const QString &id, const QString &sql, int level = 0) const
    {
        TTolmarColumn *c = doc().AddColumn();
        c->SetKind(TTolmarColumn::SqlCalculated);
        c->SetTableName(sql);
        c->ColumnId = id;
        c->SetUnionLevel(level);
        c->Visible = true;
        return c;
    }
    // Builds the qualified, quoted name the way the document writes it. Criteria built from it
    // therefore match the generated text on every backend's quoting.
    QString q(const QString &table, const QString &field) const
    {
        return doc().QualifiedName(table, field);
    }
    // Returns the quoted bare name, used for expressions that carry no table prefix.
    QString name(const QString &text) const { return doc().QuoteName(text); }
};

using Build = std::function<void(const Shop &)>;

// Makes expected lines readable. "WHERE\t(X)" becomes "WHERE→(X)", and an empty line stays empty.
QStringList visibleTabs(const QStringList &lines)
{
    QStringList out;
    // The loop variable is a copy, so replace edits it and the caller's list stays as it was.
    for (QString line : lines)
        out << line.replace(u'\t', QStringLiteral("→"));
    return out;
}

} // namespace

// Registers the std::function type so it can serve as a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Build)

class TestSqlGen : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_sqlite;
    // Optional backend. If its server cannot be reached, shopOn leaves it without a shop and its
    // run cases go through SQLTEST_REQUIRE.
    std::unique_ptr<TestDatabase> m_postgres;
    std::unique_ptr<TestDatabase> m_firebird;
    // Holds the Paradox and dBASE folder. The directory is removed when the test object is
    // destroyed.
    QTemporaryDir m_folder;

    // Builds the shop only on a backend whose unavailable() text is empty.
    static void shopOn(const TestDatabase &db)
    {
        if (!db.unavailable().isEmpty())
            return;
        DocFixture f(db.driverName(), db.params().params);
        // Server databases get the server table names with false. The folder in initTestCase
        // passes true.
        test::makeShop(f.database, ShopNames::server(), false);
    }

    // Appends values in the order of the four addColumn calls in addCases. That order must not
    // change.
    static void addCase(const char *tag, const Build &build, const QStringList &lines,
                        const QStringList &rows, bool ordered)
    {
        QTest::newRow(tag) << build << lines << rows << ordered;
    }

    // With runs, only the documents whose statements the shop can run.
    static void addCases(bool runs)
    {
        // Columns: the document builder, the expected lines, the expected rows as "field|field"
        // strings, and whether row order matters.
        QTest::addColumn<Build>("build");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("ordered");
        // A document whose statement names what the shop does not have.
        const auto addTextCase = [runs](const char *tag, const Build &build,
                                        const QStringList &lines) {
            // Text-only cases get no rows and are added only when runs is false, so the four run
            // tests never execute them.
            if (!runs)
                addCase(tag, build, lines, {}, false);
        };

        // Two placed tables give every column an alias. Sort mode 1 writes ASC. The criterion
        // follows the relation after a tab and four blanks. Each level always yields six lines, so
        // the empty GROUP BY and HAVING lines stay in as "".
        addCase(
            "worked example",
            [](const Shop &s) {
                s.customersAndOrders();
                s.column(s.n.customer, "NAME")->SetSortMode(1);
                s.column(s.n.orders, "AMOUNT")
                    ->SetCriteriaSQL({s.q(s.n.orders, "AMOUNT") + " > 100"});
            },
            {"SELECT CUSTOMER.NAME NAME, ORDERS.AMOUNT AMOUNT", "FROM CUSTOMER,ORDERS",
             "WHERE→(CUSTOMER.CUST_NO=ORDERS.CUST_NO)→    AND (ORDERS.AMOUNT > 100)", "", "",
             "ORDER BY CUSTOMER.NAME ASC"},
            {"Alder|150", "Birch|250"}, true);

        // Grouping 1 puts NAME in GROUP BY, and grouping 6 wraps AMOUNT in SUM under the alias
        // AGGR_AMOUNT. The AMOUNT criterion moves from WHERE to HAVING and is written against SUM.
        // The rows show per-customer totals such as Alder 230, not single orders over 100.
        addCase(
            "worked example grouped",
            [](const Shop &s) {
                s.customersAndOrders();
                TTolmarColumn *name = s.column(s.n.customer, "NAME");
                name->SetSortMode(1);
                name->SetGrouping(1);
                TTolmarColumn *amount = s.column(s.n.orders, "AMOUNT");
                amount->SetCriteriaSQL({s.q(s.n.orders, "AMOUNT") + " > 100"});
                amount->SetGrouping(6);
            },
            {"SELECT CUSTOMER.NAME NAME, SUM(ORDERS.AMOUNT) AGGR_AMOUNT", "FROM CUSTOMER,ORDERS",
             "WHERE→(CUSTOMER.CUST_NO=ORDERS.CUST_NO)", "GROUP BY CUSTOMER.NAME",
             "HAVING→(SUM(ORDERS.AMOUNT) > 100)", "ORDER BY CUSTOMER.NAME ASC"},
            {"Alder|230", "Birch|310"}, true);

        // One table without grouping, union or SQL column: no aliases.
        addCase(
            "one table",
            [](const Shop &s) {
                // Orders 11, 13 and 14 are the ones under 100. They come back in ORDER_NO order
                // because of the ASC sort.
                s.place(s.n.orders);
                s.column(s.n.orders, "ORDER_NO")->SetSortMode(1);
                s.column(s.n.orders, "AMOUNT")
                    ->SetCriteriaSQL({s.q(s.n.orders, "AMOUNT") + " < 100"});
            },
            {"SELECT ORDERS.ORDER_NO, ORDERS.AMOUNT", "FROM ORDERS", "WHERE→(ORDERS.AMOUNT < 100)",
             "", "", "ORDER BY ORDERS.ORDER_NO ASC"},
            {"11|80", "13|40", "14|60"}, true);

        // Criteria rows of a column are alternatives; a tab in one would
        // let the parameter prompt cut the condition apart.
        addCase(
            "criteria rows",
            [](const Shop &s) {
                // Sort mode 2 writes DESC, so 13 precedes 12. The blank criteria row " " drops
                // out, and the tab in the first row becomes a blank.
                s.place(s.n.orders);
                s.column(s.n.orders, "ORDER_NO")->SetSortMode(2);
                const QString amount = s.q(s.n.orders, "AMOUNT");
                s.column(s.n.orders, "AMOUNT")
                    ->SetCriteriaSQL({amount + "\t< 50", " ", amount + " > 200"});
            },
            {"SELECT ORDERS.ORDER_NO, ORDERS.AMOUNT", "FROM ORDERS",
             "WHERE→(ORDERS.AMOUNT < 50 OR ORDERS.AMOUNT > 200)", "", "",
             "ORDER BY ORDERS.ORDER_NO DESC"},
            {"13|40", "12|250"}, true);

        // "LAST NAME" is quoted and aliased LAST_NAME. DATE is quoted and aliased DATE1. ColumnIds
        // ORDER and ROWS become ORDER1 and ROWS1, so a reserved alias gets a trailing 1.
        addCase(
            "quoted names",
            [](const Shop &s) {
                s.customersAndOrders();
                s.column(s.n.customer, "LAST NAME");
                s.column(s.n.orders, "DATE")->SetSortMode(1);
                // Setting ColumnId replaces the alias, so CITY is written with the alias ORDER1
                // instead of CITY.
                s.column(s.n.customer, "CITY")->ColumnId = "ORDER";
                s.column(s.n.orders, "ORDER_NO")->ColumnId = "ROWS";
            },
            // One list of reserved words: ROWS, which only some servers
            // reserve, is renamed as DATE and ORDER are.
            {"SELECT CUSTOMER.\"LAST NAME\" LAST_NAME, ORDERS.\"DATE\" DATE1, CUSTOMER.CITY "
             "ORDER1, "
             "ORDERS.ORDER_NO ROWS1",
             "FROM CUSTOMER,ORDERS", "WHERE→(CUSTOMER.CUST_NO=ORDERS.CUST_NO)", "", "",
             "ORDER BY ORDERS.\"DATE\" ASC"},
            {"Smith|2024-01-03|Brno|10", "Smith|2024-01-08|Brno|11", "Novak|2024-02-01|Praha|12",
             "Dvorak|2024-02-11|Brno|13", "Novak|2024-03-05|Praha|14"},
            true);

        // A level marked Distinct is joined by UNION, any other by UNION
        // ALL; only level 0 sorts, so a sort of level 1 goes nowhere.
        addCase(
            "union distinct",
            [](const Shop &s) {
                // The level-1 sort is set but does not appear in the expected lines. Rows are
                // compared unordered, and Brno shows once because UNION drops duplicates across
                // the whole result.
                s.place(s.n.customer);
                s.column(s.n.customer, "NAME");
                s.column(s.n.customer, "CITY", 1)->SetSortMode(1);
                // UnionFlags is indexed by union level. A value of 1 both selects UNION before the
                // level and adds DISTINCT to its SELECT.
                s.doc().UnionFlags[1] = 1;
            },
            {"SELECT CUSTOMER.NAME NAME", "FROM CUSTOMER", "", "", "", "", "UNION",
             "SELECT DISTINCT CUSTOMER.CITY CITY", "FROM CUSTOMER", "", "", "", ""},
            {"Alder", "Birch", "Cedar", "Brno", "Praha"}, false);
        // With no flag the levels join by UNION ALL, so Brno appears twice, once for each customer
        // in Brno.
        addCase(
            "union all",
            [](const Shop &s) {
                s.place(s.n.customer);
                s.column(s.n.customer, "NAME");
                s.column(s.n.customer, "CITY", 1);
            },
            {"SELECT CUSTOMER.NAME NAME", "FROM CUSTOMER", "", "", "", "", "UNION ALL",
             "SELECT CUSTOMER.CITY CITY", "FROM CUSTOMER", "", "", "", ""},
            {"Alder", "Birch", "Cedar", "Brno", "Praha", "Brno"}, false);
        // Across levels the names differ, so the sort is written by position. "ORDER BY 1 DESC"
        // closes the last level's six lines.
        addCase(
            "union sorted by level 0",
            [](const Shop &s) {
                s.place(s.n.customer);
                // CUST_NO is hidden, so NAME is the first visible column and the sort reads 1, not
                // 2.
                s.column(s.n.customer, "CUST_NO")->Visible = false;
                s.column(s.n.customer, "NAME")->SetSortMode(2);
                s.column(s.n.customer, "CITY", 1);
            },
            {"SELECT CUSTOMER.NAME NAME", "FROM CUSTOMER", "", "", "", "", "UNION ALL",
             "SELECT CUSTOMER.CITY CITY", "FROM CUSTOMER", "", "", "", "ORDER BY 1 DESC"},
            {"Praha", "Cedar", "Brno", "Brno", "Birch", "Alder"}, true);

        // An aggregate sorts by its position among the visible columns; an
        // invisible one cannot.
        addCase(
            "aggregate sorted by position",
            [](const Shop &s) {
                // SUM(AMOUNT) is the second visible column, hence "ORDER BY 2 DESC". The hidden
                // COUNT column appears neither in SELECT nor in ORDER BY.
                s.customersAndOrders();
                s.column(s.n.customer, "NAME")->SetGrouping(1);
                TTolmarColumn *amount = s.column(s.n.orders, "AMOUNT");
                amount->SetGrouping(6);
                amount->SetSortMode(2);
                TTolmarColumn *count = s.column(s.n.orders, "ORDER_NO");
                count->SetGrouping(3);
                count->SetSortMode(1);
                count->Visible = false;
            },
            {"SELECT CUSTOMER.NAME NAME, SUM(ORDERS.AMOUNT) AGGR_AMOUNT", "FROM CUSTOMER,ORDERS",
             "WHERE→(CUSTOMER.CUST_NO=ORDERS.CUST_NO)", "GROUP BY CUSTOMER.NAME", "",
             "ORDER BY 2 DESC"},
            {"Birch|310", "Alder|230", "Cedar|40"}, true);

        // Conditions on grouped columns are joined by a tab and one blank,
        // the others by a tab and four.
        addCase(
            "grouping joiners",
            [](const Shop &s) {
                // Conditions on GROUP BY columns stay in WHERE, and conditions on aggregates go to
                // HAVING. Only Alder in Brno passes all four: two orders totalling 230.
                s.customersAndOrders();
                TTolmarColumn *name = s.column(s.n.customer, "NAME");
                name->SetGrouping(1);
                name->SetCriteriaSQL({s.q(s.n.customer, "NAME") + " <> 'Cedar'"});
                TTolmarColumn *city = s.column(s.n.customer, "CITY");
                city->SetGrouping(1);
                city->SetCriteriaSQL({s.q(s.n.customer, "CITY") + " = 'Brno'"});
                TTolmarColumn *amount = s.column(s.n.orders, "AMOUNT");
                amount->SetGrouping(6);
                amount->SetCriteriaSQL({s.q(s.n.orders, "AMOUNT") + " > 100"});
                TTolmarColumn *count = s.column(s.n.orders, "ORDER_NO");
                count->SetGrouping(3);
                // Grouping 3 gives COUNT, and its criterion reaches HAVING as
                // "COUNT(ORDERS.ORDER_NO) > 1".
                count->SetCriteriaSQL({s.q(s.n.orders, "ORDER_NO") + " > 1"});
            },
            {"SELECT CUSTOMER.NAME NAME, CUSTOMER.CITY CITY, SUM(ORDERS.AMOUNT) AGGR_AMOUNT, "
             "COUNT(ORDERS.ORDER_NO) AGGR_ORDER_NO",
             "FROM CUSTOMER,ORDERS",
             "WHERE→(CUSTOMER.CUST_NO=ORDERS.CUST_NO)→    AND (CUSTOMER.NAME <> 'Cedar')→ AND "
             "(CUSTOMER.CITY = 'Brno')",
             "GROUP BY CUSTOMER.NAME, CUSTOMER.CITY",
             "HAVING→(SUM(ORDERS.AMOUNT) > 100)→    AND (COUNT(ORDERS.ORDER_NO) > 1)", ""},
            {"Alder|Brno|230|2"}, false);

        // Orders point at the customers used, so they join in without a
        // column; customers point at their cities, which follow.
        addCase(
            "related tables join in",
            [](const Shop &s) {
                // CITIES is placed first, so it leads the FROM list. Relation terms are joined on
                // one line by " AND ", unlike criteria. The join repeats a customer once per
                // order: Alder and Birch twice, Cedar once.
                s.place(s.n.cities);
                s.customersAndOrders();
                // FindTable returns the customer table placed by customersAndOrders, which then
                // gains the relation to CITIES.
                s.doc().FindTable(s.n.customer)->AddRelation(s.n.cities, "CITY", "CITY");
                s.column(s.n.customer, "NAME");
            },
            {"SELECT CUSTOMER.NAME NAME", "FROM CITIES,CUSTOMER,ORDERS",
             "WHERE→(CITIES.CITY=CUSTOMER.CITY) AND (CUSTOMER.CUST_NO=ORDERS.CUST_NO)", "", "", ""},
            {"Alder", "Alder", "Birch", "Birch", "Cedar"}, false);

        // UnionFlags[0] puts DISTINCT on the only level. With one table and nothing else, no alias
        // is written.
        addCase(
            "distinct level 0",
            [](const Shop &s) {
                s.place(s.n.customer);
                s.column(s.n.customer, "CITY")->SetSortMode(1);
                s.doc().UnionFlags[0] = 1;
            },
            {"SELECT DISTINCT CUSTOMER.CITY", "FROM CUSTOMER", "", "", "",
             "ORDER BY CUSTOMER.CITY ASC"},
            {"Brno", "Praha"}, true);

        // An aggregated SQL column: its criteria read the aggregate where
        // they name the bare expression.
        const auto totals = [](const QString &criteria) {
            // The criteria template is copied before replace because replace edits in place and
            // the captured value is const. Replacing AMOUNT with the quoted name keeps the text
            // valid on backends that quote it.
            return [criteria](const Shop &s) {
                s.place(s.n.orders);
                TTolmarColumn *customer = s.column(s.n.orders, "CUST_NO");
                customer->SetGrouping(1);
                customer->SetSortMode(1);
                // The expression names AMOUNT with no table prefix. FROM still reads ORDERS only
                // because ORDERS was placed.
                TTolmarColumn *total = s.expression("TOTAL", s.name("AMOUNT"));
                total->SetGrouping(6);
                total->SetCriteriaSQL({QString(criteria).replace("AMOUNT", s.name("AMOUNT"))});
            };
        };
        // The WHERE line is empty because there is no relation and the only criterion belongs to
        // the aggregate. Index 4 is the HAVING line.
        const QStringList totalsLines = {"SELECT ORDERS.CUST_NO CUST_NO, SUM(AMOUNT) TOTAL",
                                         "FROM ORDERS",
                                         "",
                                         "GROUP BY ORDERS.CUST_NO",
                                         "HAVING→(SUM(AMOUNT)>100)",
                                         "ORDER BY ORDERS.CUST_NO ASC"};
        // The bare "AMOUNT>100" becomes "SUM(AMOUNT)>100", wrapped without changing its spacing.
        addCase("having reads the aggregate", totals("AMOUNT>100"), totalsLines, {"1|230", "2|310"},
                true);
        // A copy of the shared lines. Each following case rewrites only the HAVING line, index 4.
        QStringList written = totalsLines;
        written[4] = "HAVING→(SUM(AMOUNT) > 100)";
        // Text already wrapped as SUM(AMOUNT) is not wrapped a second time.
        addCase("having already aggregated", totals("SUM(AMOUNT) > 100"), written,
                {"1|230", "2|310"}, true);
        written[4] = "HAVING→('AMOUNT' <> 'X' AND SUM(AMOUNT)>100)";
        // The quoted literal 'AMOUNT' is left as it stands. Only the bare name outside quotes is
        // wrapped.
        addCase("having leaves literals", totals("'AMOUNT' <> 'X' AND AMOUNT>100"), written,
                {"1|230", "2|310"}, true);
        // AMOUNTX, AMOUNT_2, T.AMOUNT and AMOUNT.X all stay unwrapped, and only the final bare
        // AMOUNT changes. The names do not exist in the shop, so the case is text only.
        written[4] = "HAVING→(AMOUNTX>1 OR AMOUNT_2>1 OR T.AMOUNT>1 OR AMOUNT.X>1 OR "
                     "SUM(AMOUNT)>100)";
        addTextCase("having leaves longer names",
                    totals("AMOUNTX>1 OR AMOUNT_2>1 OR T.AMOUNT>1 OR AMOUNT.X>1 OR AMOUNT>100"),
                    written);

        // Tables of the context's list that an SQL expression names join the
        // FROM list wherever they stand before a ".", and a table is one
        // entry however it is written.
        addCase(
            "expression tables",
            [](const Shop &s) {
                // No table is placed. ORDERS enters FROM only because ORDERS.AMOUNT appears in the
                // expression, and it is listed once despite the 'ORDERS' literal. CUSTOMER, though
                // listed, is never named before a "." and stays out.
                s.f.tableNames = {"ORDERS;TRUE", "CUSTOMER"};
                s.expression("AMT", "CASE WHEN 'ORDERS' = 'X' THEN 0 ELSE " +
                                        s.q(s.n.orders, "AMOUNT") + " END")
                    ->SetSortMode(1);
            },
            {"SELECT CASE WHEN 'ORDERS' = 'X' THEN 0 ELSE ORDERS.AMOUNT END AMT", "FROM ORDERS", "",
             "", "", "ORDER BY AMT ASC"},
            {"40", "60", "80", "150", "250"}, true);
        addCase(
            "one table however named",
            [](const Shop &s) {
                // The context lists the table in lower case with an extension, yet FROM still
                // holds a single ORDERS entry.
                s.f.tableNames = {"orders.db"};
                s.place(s.n.orders);
                s.column(s.n.orders, "ORDER_NO")->SetSortMode(1);
                // An SQL column on the level brings aliases back, so ORDER_NO now carries one.
                s.expression("DOUBLED", s.q(s.n.orders, "AMOUNT") + " * 2");
            },
            {"SELECT ORDERS.ORDER_NO ORDER_NO, ORDERS.AMOUNT * 2 DOUBLED", "FROM ORDERS", "", "",
             "", "ORDER BY ORDERS.ORDER_NO ASC"},
            {"10|300", "11|160", "12|500", "13|80", "14|120"}, true);
        // XORDERS does not count as ORDERS, and 'ORDERS.X' sits inside a literal. "CUSTOMER .
        // CUST_NO", with blanks around the dot, still brings in CUSTOMER.
        addTextCase("expression tables by whole names",
                    [](const Shop &s) {
                        s.f.tableNames = {"ORDERS", "CUSTOMER.DB;TRUE"};
                        s.expression("E", "XORDERS.A + CUSTOMER . CUST_NO + 'ORDERS.X'");
                    },
                    {"SELECT XORDERS.A + CUSTOMER . CUST_NO + 'ORDERS.X' E", "FROM CUSTOMER", "",
                     "", "", ""});
    }

    // The case built on a database of the shop, run, and its rows compared.
    void runCase(const TestDatabase *db, const ShopNames &names)
    {
        // The expected lines are not fetched here. The run cases check only the rows.
        QFETCH(Build, build);
        QFETCH(QStringList, rows);
        QFETCH(bool, ordered);
        std::unique_ptr<DocFixture> f;
        if (db) {
            // The backend is checked before any connection is attempted.
            SQLTEST_REQUIRE(*db);
            f = std::make_unique<DocFixture>(db->driverName(), db->params().params);
        } else {
            // The folder connects through the STANDARD driver, with the directory passed as the
            // PATH parameter.
            f = std::make_unique<DocFixture>(QStringLiteral("STANDARD"),
                                             QStringList{"PATH=" + m_folder.path()});
        }
        // The Shop temporary lives only for this call. The fixture it references outlives it.
        build(Shop{*f, names});
        // Run must report that the result query opened before any row is read.
        QCOMPARE(f->doc->Run(DocRunEvents()), TTolmarDoc::RunOutcome::Opened);
        // shopRows renders each result row as "field|field" text to match the expected strings.
        QStringList got = test::shopRows(*f->doc->ResultQuery());
        // For unordered cases both sides are sorted. rows is a local copy from QFETCH, so sorting
        // it changes no data row.
        if (!ordered) {
            got.sort();
            rows.sort();
        }
        QCOMPARE(got, rows);
    }

private slots:
    // The folder must exist first. SQLite is mandatory, while Postgres and Firebird are tried and
    // skipped quietly by shopOn if absent.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_sqlite = std::make_unique<TestDatabase>(Backend::Sqlite);
        m_postgres = std::make_unique<TestDatabase>(Backend::Postgres);
        m_firebird = std::make_unique<TestDatabase>(Backend::Firebird);
        // generatedText, clausesAndAliases and refusals all connect to SQLite without any check,
        // so its absence fails the whole run here.
        QVERIFY2(m_sqlite->unavailable().isEmpty(), qPrintable(m_sqlite->unavailable()));
        shopOn(*m_sqlite);
        shopOn(*m_postgres);
        shopOn(*m_firebird);
        DocFixture folder(QStringLiteral("STANDARD"), {"PATH=" + m_folder.path()});
        test::makeShop(folder.database, ShopNames::folder(), true);
    }

    // The text test takes every case, including the text-only ones that would not run.
    void generatedText_data() { addCases(false); }
    // The document is built on the SQLite connection with the server names, but only its text is
    // compared, never executed.
    void generatedText()
    {
        QFETCH(Build, build);
        QFETCH(QStringList, lines);
        DocFixture f(m_sqlite->driverName(), m_sqlite->params().params);
        build(Shop{f, ShopNames::server()});
        QCOMPARE(visibleTabs(f.doc->BuildSQL()), lines);
        // BuildSQL stores its lines in SQLLines. A second build must match what the first one
        // stored.
        QCOMPARE(f.doc->SQLLines, f.doc->BuildSQL());
    }

    // The same case table runs on each backend. The text-only rows are excluded by addCases(true).
    void rowsOnSqlite_data() { addCases(true); }
    void rowsOnSqlite() { runCase(m_sqlite.get(), ShopNames::server()); }
    void rowsOnPostgres_data() { addCases(true); }
    void rowsOnPostgres() { runCase(m_postgres.get(), ShopNames::server()); }
    void rowsOnFirebird_data() { addCases(true); }
    void rowsOnFirebird() { runCase(m_firebird.get(), ShopNames::server()); }
    void rowsOnFolder_data() { addCases(true); }
    // A null database selects the folder fixture in runCase.
    void rowsOnFolder() { runCase(nullptr, ShopNames::folder()); }

    // What the generator leaves besides the lines: the clause texts of a
    // single level, none after a union, and the aliases of aggregates.
    void clausesAndAliases()
    {
        // Literal "CUSTOMER" and "ORDERS" are used here. They match the server names that the
        // expected strings spell out.
        DocFixture f(m_sqlite->driverName(), m_sqlite->params().params);
        const Shop s{f, ShopNames::server()};
        s.customersAndOrders();
        TTolmarColumn *name = s.column("CUSTOMER", "NAME");
        name->SetGrouping(1);
        TTolmarColumn *amount = s.column("ORDERS", "AMOUNT");
        // Grouping 5 wraps AMOUNT in MIN. Grouping 4 on the expression wraps it in MAX, and its id
        // "Doubled" appears upper-cased as DOUBLED.
        amount->SetGrouping(5);
        amount->SetSortMode(1);
        amount->SetCriteriaSQL({"ORDERS.AMOUNT > 0"});
        TTolmarColumn *doubled = s.expression("Doubled", "ORDERS.AMOUNT * 2");
        doubled->SetGrouping(4);
        f.doc->BuildSQL();
        // Six clause texts in order: select list, FROM, WHERE, GROUP BY, HAVING and ORDER BY. The
        // sort on the aggregated AMOUNT is written by position, as "2 ASC".
        QCOMPARE(f.doc->ClauseTexts,
                 (std::array<QString, 6>{
                     "CUSTOMER.NAME NAME, MIN(ORDERS.AMOUNT) AGGR_AMOUNT, MAX(ORDERS.AMOUNT * 2) "
                     "DOUBLED",
                     "CUSTOMER,ORDERS", "(CUSTOMER.CUST_NO=ORDERS.CUST_NO)", "CUSTOMER.NAME",
                     "(MIN(ORDERS.AMOUNT) > 0)", "2 ASC"}));
        // A GROUP BY column gets no aggregate alias. An aggregated field gets "AGGR_" plus its
        // field name, and an expression keeps its upper-cased id.
        QCOMPARE(name->AggrAlias, QString());
        QCOMPARE(amount->AggrAlias, QStringLiteral("AGGR_AMOUNT"));
        QCOMPARE(doubled->AggrAlias, QStringLiteral("DOUBLED"));

        // Ungrouped, the aliases go; a second level clears the clauses.
        name->SetGrouping(0);
        amount->SetGrouping(0);
        doubled->SetGrouping(0);
        // Adding level-1 columns makes a union. The expected level-1 line shows NAME aliased NAME1
        // and the repeated CITY aliased CITY1.
        s.column("CUSTOMER", "CITY", 1);
        s.column("CUSTOMER", "NAME", 1);
        s.column("CUSTOMER", "CITY", 1);
        f.doc->BuildSQL();
        QCOMPARE(amount->AggrAlias, QString());
        QCOMPARE(f.doc->ClauseTexts, (std::array<QString, 6>{}));
        // Two levels of six lines plus the UNION line make 13. The last one sorts by position:
        // AMOUNT is the second visible column after NAME.
        QCOMPARE(f.doc->SQLLines.size(), 13);
        QCOMPARE(f.doc->SQLLines.at(12), QStringLiteral("ORDER BY 2 ASC"));

        // BuildLevel appends the lines of one level.
        TTolmarDoc &doc = *f.doc;
        // BuildLevel appends without clearing, so "kept" stays first. This level is built directly
        // with DISTINCT and no UNION line ahead of it.
        doc.SQLLines = {"kept"};
        doc.BuildLevel(1, true);
        QCOMPARE(doc.SQLLines,
                 (QStringList{"kept",
                              "SELECT DISTINCT CUSTOMER.CITY CITY, CUSTOMER.NAME NAME1, "
                              "CUSTOMER.CITY CITY1",
                              "FROM CUSTOMER,ORDERS", "WHERE\t(CUSTOMER.CUST_NO=ORDERS.CUST_NO)",
                              "", "", ""}));
    }

    // Each row pairs a document with the exact ConvertError message BuildSQL must throw.
    void refusals_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("message");
        QTest::newRow("no column")
            << Build([](const Shop &) {}) << "The query has no visible column";
        // A local-calculated column does not count as visible for SQL, even with Visible set.
        QTest::newRow("only local and invisible columns") << Build([](const Shop &s) {
            s.place("ORDERS");
            s.column("ORDERS", "AMOUNT")->Visible = false;
            TTolmarColumn *local = s.f.doc->AddColumn();
            local->SetKind(TTolmarColumn::LocalCalculated);
            local->Visible = true;
        }) << "The query has no visible column";
        // Level 0 is valid, but level 1 holds only a hidden column, and the message names that
        // level.
        QTest::newRow("union level") << Build([](const Shop &s) {
            s.place("ORDERS");
            s.column("ORDERS", "AMOUNT");
            s.column("ORDERS", "ORDER_NO", 1)->Visible = false;
        }) << "Union level 1 has no visible column";
        // Once one column is aggregated, a visible column with neither GROUP BY nor an aggregate
        // is refused.
        QTest::newRow("ungrouped visible column")
            << Build([](const Shop &s) {
                   s.place("ORDERS");
                   s.column("ORDERS", "AMOUNT")->SetGrouping(6);
                   s.column("ORDERS", "ORDER_NO");
               })
            << "When Group By is used, every field must have GROUP BY or aggregate function "
               "defined (SUM,AVG ...)";
        // A grouped SQL-calculated column is refused even while hidden.
        QTest::newRow("grouped SQL column") << Build([](const Shop &s) {
            s.place("ORDERS");
            s.column("ORDERS", "AMOUNT")->SetGrouping(6);
            TTolmarColumn *e = s.expression("E", "ORDERS.ORDER_NO + 1");
            e->SetGrouping(1);
            e->Visible = false;
        }) << "You cannot use \"Calculated\" field while grouping exists!";
    }
    void refusals()
    {
        QFETCH(Build, build);
        QFETCH(QString, message);
        DocFixture f(m_sqlite->driverName(), m_sqlite->params().params);
        build(Shop{f, ShopNames::server()});
        // Sentinels are set before the build, so the check can tell whether a refused build
        // touched SQLLines or the aliases.
        f.doc->SQLLines = {"SELECT 1"};
        for (int i = 0; i < f.doc->ColumnCount(); ++i)
            f.doc->Columns(i)->AggrAlias = "KEPT";
        try {
            f.doc->BuildSQL();
            QFAIL("built");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(f.doc->SQLLines, QStringList{"SELECT 1"});
        for (int i = 0; i < f.doc->ColumnCount(); ++i)
            QCOMPARE(f.doc->Columns(i)->AggrAlias, QStringLiteral("KEPT"));
        // Run throws the same error type for the same document, and the result query stays
        // inactive.
        QVERIFY_THROWS_EXCEPTION(ConvertError, f.doc->Run(DocRunEvents()));
        QVERIFY(!f.doc->ResultQuery()->isActive());
    }

    // Names as each database reads them: capitals on SQLite and folders,
    // the catalog's case where quoted names are case-sensitive, bare only in
    // the server's own case.
    void quoting_data()
    {
        // Each row gives a backend tag, an input name and the quoted form expected.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        const auto row = [](const char *backend, const char *name, const char *quoted) {
            QTest::addRow("%s %s", backend, name) << backend << name << quoted;
        };
        // On SQLite a name with a blank is upper-cased and quoted, while a plain name such as City
        // is only upper-cased.
        row("sqlite", "Last Name", "\"LAST NAME\"");
        row("sqlite", "City", "CITY");
        // A leading underscore or digit, a reserved word, an embedded quote (doubled) and
        // non-ASCII letters each force quoting.
        row("sqlite", "_NOTE", "\"_NOTE\"");
        row("sqlite", "date", "\"DATE\"");
        row("sqlite", "rows", "\"ROWS\"");     // the engine's reserved words
        row("sqlite", "active", "\"ACTIVE\""); // the document model's
        row("sqlite", "1ST", "\"1ST\"");
        row("sqlite", "a\"b", "\"A\"\"B\"");
        row("sqlite", "KŘÍŽ", "\"KŘÍŽ\"");
        // Postgres leaves lower case bare and quotes any other case as written. The reserved word
        // "order" is quoted even in lower case.
        row("postgres", "amount", "amount");
        row("postgres", "AMOUNT", "\"AMOUNT\"");
        row("postgres", "Amount", "\"Amount\"");
        row("postgres", "order", "\"order\"");
        row("postgres", "a\"b", "\"a\"\"b\"");
        // Firebird leaves upper case bare and quotes other case unchanged. PASSWORD is quoted as
        // reserved.
        row("firebird", "AMOUNT", "AMOUNT");
        row("firebird", "amount", "\"amount\"");
        row("firebird", "Last Name", "\"Last Name\"");
        row("firebird", "PASSWORD", "\"PASSWORD\"");
        // The folder follows the SQLite rules: upper-case everything and quote only when needed.
        row("folder", "Last Name", "\"LAST NAME\"");
        row("folder", "amount", "AMOUNT");
    }
    void quoting()
    {
        QFETCH(QString, backend);
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        std::unique_ptr<DocFixture> f;
        // Any tag other than the three servers selects the folder fixture.
        const TestDatabase *db = backend == "sqlite"     ? m_sqlite.get()
                                 : backend == "postgres" ? m_postgres.get()
                                 : backend == "firebird" ? m_firebird.get()
                                                         : nullptr;
        if (db) {
            SQLTEST_REQUIRE(*db);
            f = std::make_unique<DocFixture>(db->driverName(), db->params().params);
        } else {
            f = std::make_unique<DocFixture>(QStringLiteral("STANDARD"),
                                             QStringList{"PATH=" + m_folder.path()});
        }
        QCOMPARE(f->doc->QuoteName(name), quoted);
        // The qualified name drops the table's extension and quotes the table with the same rules,
        // so "t.db" gives QuoteName("t").
        QCOMPARE(f->doc->QualifiedName("t.db", name), f->doc->QuoteName("t") + '.' + quoted);
    }

    // The context marks are pointers to these locals, so the locals must outlive every call made
    // below.
    void contextQuotationMarks()
    {
        DocFixture f(m_sqlite->driverName(), m_sqlite->params().params);
        QString open = "[";
        QString close = "]";
        f.context.StartQuotationMark = &open;
        f.context.endQuotationMark = &close;
        QCOMPARE(f.doc->QualifiedName("customer.db", "Last Name"),
                 QStringLiteral("CUSTOMER.[LAST NAME]"));
        // The closing mark is doubled inside the name, turning "a]b" into "[A]]B]".
        QCOMPARE(f.doc->QuoteName("a]b"), QStringLiteral("[A]]B]"));
    }

    // On a folder where two files share the base name CUSTOMER, the FROM
    // list names the file and keeps the base name for qualified columns.
    void folderFromList()
    {
        // The folder holds CUSTOMER.DB alongside another file with the base name CUSTOMER, so the
        // FROM list must name the file.
        DocFixture f(QStringLiteral("STANDARD"), {"PATH=" + m_folder.path()});
        const Shop s{f, ShopNames::folder()};
        s.customersAndOrders();
        s.column(s.n.customer, "NAME")->SetSortMode(1);
        s.column(s.n.orders, "AMOUNT");
        QCOMPARE(visibleTabs(f.doc->BuildSQL()),
                 (QStringList{"SELECT CUSTOMER.NAME NAME, ORDERS.AMOUNT AMOUNT",
                              "FROM \"CUSTOMER.DB\" CUSTOMER,ORDERS",
                              "WHERE→(CUSTOMER.CUST_NO=ORDERS.CUST_NO)", "", "",
                              "ORDER BY CUSTOMER.NAME ASC"}));
        // fromTablesOf gives the file names that level 0 reads from: the Paradox CUSTOMER.DB and
        // the dBASE ORDERS.DBF.
        QCOMPARE(fromTablesOf(*f.doc, 0), (QStringList{"CUSTOMER.DB", "ORDERS.DBF"}));
    }
};

// The tests run without a GUI application. The moc include is needed because the QObject class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSqlGen)
#include "tst_sqlgen.moc"
