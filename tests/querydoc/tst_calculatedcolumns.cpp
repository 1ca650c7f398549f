// Local calculated columns on the rows of a run: programs over the row and
// the column aggregates on SQLite, statements per row with their values
// bound on SQLite, PostgreSQL, a Firebird file and a folder of Paradox and
// dBASE tables, the cache and the kept values counted by the statements the
// auxiliary query opens, errors told once, and rows edited in a live result.
#include "common/errors.h"
#include "engine/query.h"
#include "querydoc/docrun.h"
#include "sqldriver/sqltestdatabase.h"

#include "docfixture.h"
#include "shopfixture.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace dorvane;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;
using dorvane::test::DocFixture;
using dorvane::test::ShopNames;
using Outcome = TTolmarDoc::RunOutcome;

namespace {

// Adds a data column through DocFixture::column, which puts it at union level 0 and print group 0,
// and marks it visible. The tests use it for every column whose values they read or sort by.
TTolmarColumn *shown(DocFixture &f, const QString &table, const QString &field)
{
    TTolmarColumn *c = f.column(table, field);
    c->Visible = true;
    return c;
}

// Returns the same column so it can wrap the fixture's program and statement calls. Size stays 0
// for numeric and date types; string columns pass their width (10, 20 or 40 below).
TTolmarColumn *typed(TTolmarColumn *column, FieldType type, int size = 0)
{
    column->Visible = true;
    column->DataType = fieldTypeCode(type);
    column->Size = size;
    return column;
}

// The values of one column on every row, in row order.
QStringList cells(TTolmarDoc &doc, TTolmarColumn *column)
{
    // Walks the document's result query from the first row to eof, reading the column's
    // ResultField at each row. This moves the shared cursor and leaves it at eof, so a caller that
    // edits a row must move to it again first, as editedRows does.
    QStringList out;
    Query &query = *doc.ResultQuery();
    for (query.first(); !query.eof(); query.next())
        out << test::shopCell(*column->ResultField);
    return out;
}

// The same read backwards from the last row, put in row order again.
QStringList cellsBackwards(TTolmarDoc &doc, TTolmarColumn *column)
{
    // For the three customer rows in executions, the result has two entries. That test reads the
    // rows again after cells() has read them forward.
    QStringList out;
    Query &query = *doc.ResultQuery();
    for (query.last(); !query.bof(); query.prior())
        out.prepend(test::shopCell(*column->ResultField));
    // Puts the shared cursor back on the first row before the list is trimmed.
    query.first();
    out.removeLast(); // the first row is met twice when prior() stops there
    return out;
}

// Statements the document's auxiliary query opened, by their text.
struct Executions
{
    // Keeps every statement the auxiliary query opens, in order, and is never cleared. Counts
    // therefore add up over several runs of the same document, as in executions, where 2 becomes 4
    // after the second run.
    QStringList texts;
    explicit Executions(TTolmarDoc &doc)
    {
        // Copies the query's current events and replaces only afterOpen, so any other handlers
        // stay in place. The handler captures this, so the object must outlive every run it
        // counts.
        DataSetEvents events = doc.AuxQuery()->events();
        events.afterOpen = [this](DataSet &query) {
            texts << static_cast<Query &>(query).sqlText();
        };
        doc.AuxQuery()->setEvents(events);
    }
    // Counts the texts that contain part as a substring, so each statement is told apart by a
    // fragment only it has. For example, "\"COUNTRY\" FROM" matches the COUNTRY statement but not
    // UNCACHED, whose text has "\"COUNTRY\" AS C2".
    int count(const QString &part) const
    {
        return int(std::count_if(texts.begin(), texts.end(),
                                 [&](const QString &t) { return t.contains(part); }));
    }
};

// Numbers with a null here and there, and a column of nulls only.
void makeNumbers(Database &database)
{
    // Made on SQLite only and read only through sqlite(). AMOUNT sums to 60 over three rows. QTY
    // has two values, 3 and 5, so SUM 8, AVG 4, MIN 3, MAX 5. BLANK gives every aggregate nothing
    // to work on.
    test::makeShopTable(database, QStringLiteral("NUMS"),
                        {FieldDef("ID", FieldType::Integer, 0, true),
                         FieldDef("AMOUNT", FieldType::Float), FieldDef("QTY", FieldType::Integer),
                         FieldDef("SOLD", FieldType::Date), FieldDef("BLANK", FieldType::Float)},
                        QStringLiteral("ID"),
                        {{1, 10.0, 3, QDate(2024, 1, 1), QVariant()},
                         {2, 20.0, QVariant(), QDate(2024, 1, 2), QVariant()},
                         {3, 30.0, 5, QVariant(), QVariant()}});
}

// Texts SQL would misread if they were pasted in, a date, a number with
// decimals, and a row of nulls.
void makeNotes(Database &database, const QString &name)
{
    // Called with NOTES on a server and NOTES.DB on the folder. Row 3 is all null, so every
    // statement keyed on it must come back null.
    test::makeShopTable(database, name,
                        {FieldDef("ID", FieldType::Integer, 0, true),
                         FieldDef("TXT", FieldType::String, 30), FieldDef("D", FieldType::Date),
                         FieldDef("AMOUNT", FieldType::Float)},
                        QStringLiteral("ID"),
                        {{1, "O'Brien", QDate(2024, 2, 29), 1.5},
                         {2, "say \"hi\"; --", QDate(2023, 12, 31), 2.25},
                         {3, QVariant(), QVariant(), QVariant()}});
}

} // namespace

// Each test builds its own DocFixture on databases whose tables initTestCase makes once, so
// documents never share state between tests.
class TestCalculatedColumns : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_sqlite;
    // May be unavailable; backend() then makes the test skip, or stop under CI.
    std::unique_ptr<TestDatabase> m_postgres;
    std::unique_ptr<TestDatabase> m_firebird;
    // Holds the Paradox and dBASE tables for the whole test object; it is removed with the object.
    QTemporaryDir m_folder;

    // A fresh session, database connection and document on the SQLite test database, so the tables
    // made in initTestCase are reused.
    std::unique_ptr<DocFixture> sqlite() const
    {
        return std::make_unique<DocFixture>(m_sqlite->driverName(), m_sqlite->params().params);
    }

    // The shop and the notes on one of the databases of the test's row.
    std::unique_ptr<DocFixture> backend(ShopNames &names)
    {
        // QFETCH needs a "backend" column in the current data row, so only tests whose _data
        // function calls backends() may use this.
        QFETCH(QString, backend);
        // The folder uses the STANDARD driver with a PATH parameter, and the names are switched to
        // file names with extensions.
        if (backend == QLatin1String("folder")) {
            names = ShopNames::folder();
            return std::make_unique<DocFixture>(QStringLiteral("STANDARD"),
                                                QStringList{"PATH=" + m_folder.path()});
        }
        names = ShopNames::server();
        // Any name other than postgres or firebird falls to SQLite.
        const TestDatabase *db = backend == QLatin1String("postgres")   ? m_postgres.get()
                                 : backend == QLatin1String("firebird") ? m_firebird.get()
                                                                        : m_sqlite.get();
        // A non-empty message means the server could not be used. Under CI that stops the run;
        // elsewhere the null return makes the caller QSKIP.
        if (!db->unavailable().isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                qFatal("%s", qPrintable(db->unavailable()));
            return nullptr;
        }
        return std::make_unique<DocFixture>(db->driverName(), db->params().params);
    }

    // Four rows, one per database kind, fed to every test that calls backend().
    static void backends()
    {
        QTest::addColumn<QString>("backend");
        for (const char *name : {"sqlite", "postgres", "firebird", "folder"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // NUMS by ID with its columns shown; errors of the run collected.
    struct Numbers
    {
        // Owns the fixture, so the document and its connection live as long as the Numbers object.
        std::unique_ptr<DocFixture> f;
        QStringList errors;
        // Kept so tests can edit AMOUNT in the result and read its statistics.
        TTolmarColumn *amount = nullptr;

        // Sorting by ID puts the rows in the order 1, 2, 3 that every expected list in
        // programs_data assumes.
        explicit Numbers(std::unique_ptr<DocFixture> fixture) : f(std::move(fixture))
        {
            f->doc->AddTable(QStringLiteral("NUMS"));
            shown(*f, "NUMS", "ID")->SetSortMode(1);
            amount = shown(*f, "NUMS", "AMOUNT");
            for (const char *field : {"QTY", "SOLD", "BLANK"})
                shown(*f, "NUMS", field);
        }
        // Every program may read the four NUMS value columns, plus any names in alsoReads, such as
        // another calculated column's id.
        TTolmarColumn *program(const QString &id, FieldType type, const QString &text,
                               const QStringList &alsoReads = {})
        {
            return typed(
                f->program(id, QStringList{"AMOUNT", "QTY", "SOLD", "BLANK"} + alsoReads, text),
                type);
        }
        // Errors go to the errors list instead of failing the run, so a test can check both the
        // outcome and what was told.
        Outcome run()
        {
            DocRunEvents events;
            events.onError = [this](TTolmarDoc &, const QString &message) { errors << message; };
            return f->doc->Run(events);
        }
    };

private slots:
    // SQLite is required, and the other servers are filled only when reachable. Every database
    // gets the shop and the notes, but only SQLite gets NUMS.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_sqlite = std::make_unique<TestDatabase>(Backend::Sqlite);
        m_postgres = std::make_unique<TestDatabase>(Backend::Postgres);
        m_firebird = std::make_unique<TestDatabase>(Backend::Firebird);
        SQLTEST_REQUIRE(*m_sqlite);
        for (const TestDatabase *db : {m_sqlite.get(), m_postgres.get(), m_firebird.get()}) {
            if (!db->unavailable().isEmpty())
                continue;
            DocFixture f(db->driverName(), db->params().params);
            test::makeShop(f.database, ShopNames::server(), false);
            makeNotes(f.database, QStringLiteral("NOTES"));
            if (db == m_sqlite.get())
                makeNumbers(f.database);
        }
        // The folder's shop includes the extra CUSTOMER.DBF, and its notes use the Paradox name
        // NOTES.DB.
        DocFixture folder(QStringLiteral("STANDARD"), {"PATH=" + m_folder.path()});
        test::makeShop(folder.database, ShopNames::folder(), true);
        makeNotes(folder.database, QStringLiteral("NOTES.DB"));
    }

    // Rows: AMOUNT 10, 20, 30; QTY 3, null, 5; SOLD 2024-01-01, 2024-01-02,
    // null; BLANK null throughout.
    void programs_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QStringList>("values");
        auto row = [](const char *tag, const char *program, FieldType type,
                      const QStringList &values) {
            QTest::newRow(tag) << QString::fromLatin1(program) << type << values;
        };
        // SUM 60 over a COUNT of 3 gives 20 on every row.
        row("average", "RESULT = AVG(AMOUNT);", FieldType::Float, {"20", "20", "20"});
        // MAX is 30, so the rows give 30 minus 10, 20 and 30.
        row("maximum less the row", "RESULT = MAX(AMOUNT) - AMOUNT;", FieldType::Float,
            {"20", "10", "0"});
        // The null QTY is not counted.
        row("count of values", "RESULT = COUNT(QTY);", FieldType::Float, {"2", "2", "2"});
        // 8 + 4/100 + 5 - 3 gives 10.04; the null row takes no part in any aggregate.
        row("nulls left out", "RESULT = SUM(QTY) + AVG(QTY) / 100 + MAX(QTY) - MIN(QTY);",
            FieldType::Float, {"10.04", "10.04", "10.04"});
        // Row 2 has no QTY and reads it as 0, so 0 + 1 = 1.
        row("null reads as 0", "RESULT = QTY + 1;", FieldType::Float, {"4", "1", "6"});
        row("average of no values", "RESULT = AVG(BLANK);", FieldType::Float,
            {"null", "null", "null"});
        // The null minimum carries through the addition.
        row("minimum of no values", "RESULT = 1 + MIN(BLANK);", FieldType::Float,
            {"null", "null", "null"});
        row("maximum of no values", "RESULT = MAX(BLANK);", FieldType::Float,
            {"null", "null", "null"});
        // Unlike AVG, MIN and MAX, SUM and COUNT of no values act as 0, so 0 + 0 + 1 = 1.
        row("sum and count of no values", "RESULT = SUM(BLANK) + COUNT(BLANK) + 1;",
            FieldType::Float, {"1", "1", "1"});
        // The row with AMOUNT 20 never assigns RESULT and stays null.
        row("one branch", "IF (AMOUNT <> 20) THEN RESULT = AMOUNT; ENDIF;", FieldType::Float,
            {"10", "null", "30"});
        // 10/4 = 2.5 gives 2, and 30/4 = 7.5 gives 8, so halves go to the even neighbour.
        row("integers round half to even", "RESULT = AMOUNT / 4;", FieldType::Integer,
            {"2", "5", "8"});
        row("negative halves too", "RESULT = 0 - AMOUNT / 4;", FieldType::SmallInt,
            {"-2", "-5", "-8"});
        // A date is added as a number of days. The null SOLD reads as day 0, and 31 days on gives
        // the expected 1900-01-30.
        row("dates are day numbers", "RESULT = SOLD + 31;", FieldType::Date,
            {"2024-02-01", "2024-02-02", "1900-01-30"});
        row("string columns get nothing", "RESULT = AMOUNT;", FieldType::String,
            {"null", "null", "null"});
    }
    // The program is set before the type, and a string column gets a width of 10 because typed
    // leaves Size at 0.
    void programs()
    {
        QFETCH(QString, program);
        QFETCH(FieldType, type);
        QFETCH(QStringList, values);
        Numbers n(sqlite());
        TTolmarColumn *calc = n.program(QStringLiteral("CALC"), type, program);
        if (type == FieldType::String)
            calc->Size = 10;
        QCOMPARE(n.run(), Outcome::Opened);
        QCOMPARE(cells(*n.f->doc, calc), values);
        QCOMPARE(n.errors, QStringList());
    }

    // In calculation order a program sees the columns computed before it
    // on the same row and nothing yet (0) of those after it.
    void calculationOrder()
    {
        Numbers n(sqlite());
        TTolmarColumn *early = n.program("EARLY", FieldType::Float, "RESULT = 1;");
        TTolmarColumn *middle = n.program("MIDDLE", FieldType::Float, "RESULT = AMOUNT;");
        TTolmarColumn *late = n.program("LATE", FieldType::Float, "RESULT = 1;");
        // Only the names change: EARLY and LATE keep reading the NUMS fields and gain MIDDLE,
        // added before the expression that reads it is set.
        early->Calculator()->SetVars({"Result", "MIDDLE"});
        early->Calculator()->SetExpression("RESULT = MIDDLE + 1;");
        late->Calculator()->SetVars({"Result", "MIDDLE"});
        late->Calculator()->SetExpression("RESULT = MIDDLE * 2;");
        QCOMPARE(n.run(), Outcome::Opened);
        QCOMPARE(cells(*n.f->doc, early), (QStringList{"1", "1", "1"}));
        QCOMPARE(cells(*n.f->doc, middle), (QStringList{"10", "20", "30"}));
        QCOMPARE(cells(*n.f->doc, late), (QStringList{"20", "40", "60"}));
    }

    // A later group's aggregate over a column whose own program reads an
    // aggregate: the first pass completes SUM(AMOUNT) before the second
    // evaluates SHARE on every row.
    void groupsInPasses()
    {
        // SHARE is AMOUNT / 60 * 6, giving 1, 2, 3. GAP is MAX(SHARE) - SHARE, giving 3 minus
        // those, so 2, 1, 0.
        Numbers n(sqlite());
        TTolmarColumn *share =
            n.program("SHARE", FieldType::Float, "RESULT = AMOUNT / SUM(AMOUNT) * 6;");
        TTolmarColumn *gap =
            n.program("GAP", FieldType::Float, "RESULT = MAX(SHARE) - SHARE;", {"SHARE"});
        // Puts GAP in a later group, so its MAX(SHARE) sees SHARE on all three rows and not only
        // on those computed so far.
        gap->Calculator()->CalcGroup = 1;
        QList<qint64> progress;
        DocRunEvents events;
        events.onProgress = [&](qint64 position, qint64 maximum) {
            // The maximum is 6 for three rows and two calculation groups, and the last position
            // reaches it.
            QCOMPARE(maximum, 6);
            progress << position;
        };
        QCOMPARE(n.f->doc->Run(events), Outcome::Opened);
        QCOMPARE(cells(*n.f->doc, share), (QStringList{"1", "2", "3"}));
        QCOMPARE(cells(*n.f->doc, gap), (QStringList{"2", "1", "0"}));
        QCOMPARE(progress.last(), 6);
        // Statistics are gathered per column during the run: the largest SHARE is 3, and AMOUNT
        // was counted on all three rows.
        QCOMPARE(share->Stats.Max, 3.0);
        QCOMPARE(n.amount->Stats.Count, 3.0);
    }

    void programErrors()
    {
        Numbers n(sqlite());
        // Only RESULT is the row's value: another name is refused at once.
        try {
            // SetExpression rejects the program while program() builds the column. AddColumn has
            // already added OTHER, so it is deleted below.
            n.program("OTHER", FieldType::Float, "IF (AMOUNT > 1) THEN AMOUNT = 1; ENDIF;");
            QFAIL("an assignment to a column was taken");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Only RESULT can be assigned: AMOUNT"));
        }
        n.f->doc->DeleteColumn(n.f->doc->FindColumn("OTHER"));
        // A value beyond the column's type fails its row, told once.
        TTolmarColumn *big = n.program("BIG", FieldType::SmallInt, "RESULT = AMOUNT * 2000;");
        // The SmallInt column takes 10 * 2000 = 20000, while 40000 and 60000 do not fit. Both
        // failing rows become null, but only the first is told.
        QCOMPARE(n.run(), Outcome::Opened);
        QCOMPARE(cells(*n.f->doc, big), (QStringList{"20000", "null", "null"}));
        QCOMPARE(n.errors, QStringList{"Column BIG: The value 40000 is out of range"});
    }

    // Each reference is a bound parameter of the column's type: quotes,
    // apostrophes and comment marks stay data, NULL matches nothing, dates
    // and decimals compare as values whatever the regional settings, and
    // the text between references reaches the database as written.
    void statements_data() { backends(); }
    void statements()
    {
        ShopNames names;
        auto f = backend(names);
        if (!f)
            QSKIP("the database is not available here");
        // The folder's notes are the Paradox file, yet the statements below name "NOTES" as
        // written.
        const QString notes = names.customer.endsWith(".DB") ? "NOTES.DB" : "NOTES";
        TTolmarDoc &doc = *f->doc;
        doc.AddTable(notes);
        shown(*f, notes, "ID")->SetSortMode(1);
        shown(*f, notes, "TXT");
        shown(*f, notes, "D");
        shown(*f, notes, "AMOUNT");
        const QLocale before;
        // A locale with a decimal comma is set, so a value pasted in as text would read
        // differently; the guard restores the old default even on failure.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        TTolmarColumn *byText =
            typed(f->statement("BYTEXT", "SELECT \"ID\" FROM \"NOTES\" WHERE \"TXT\" = [TXT]"),
                  FieldType::Integer);
        TTolmarColumn *byDate =
            typed(f->statement("BYDATE", "SELECT \"ID\" FROM \"NOTES\" WHERE \"D\" = [D]"),
                  FieldType::Integer);
        TTolmarColumn *byAmount = typed(
            f->statement("BYAMOUNT",
                         "SELECT \"AMOUNT\" * 1.5 FROM \"NOTES\" WHERE \"AMOUNT\" = [AMOUNT]"),
            FieldType::Float);
        TTolmarColumn *glued =
            typed(f->statement("GLUED", "SELECT \"TXT\"||' A  B' FROM \"NOTES\" WHERE \"ID\"=[ID]"),
                  FieldType::String, 40);
        QStringList errors;
        DocRunEvents events;
        events.onError = [&](TTolmarDoc &, const QString &message) { errors << message; };
        QCOMPARE(doc.Run(events), Outcome::Opened);
        // Each reference becomes a named parameter between blanks, and the text around it is kept,
        // including the two blanks inside the quoted literal.
        QCOMPARE(glued->Calculator()->StatementText(),
                 QStringLiteral("SELECT \"TXT\"||' A  B' FROM \"NOTES\" WHERE \"ID\"= "
                                ":DORVANE_COLUMN0 "));
        QCOMPARE(cells(doc, byText), (QStringList{"1", "2", "null"}));
        QCOMPARE(cells(doc, byDate), (QStringList{"1", "2", "null"}));
        // The amounts are matched as bound values: 1.5 * 1.5 = 2.25 and 2.25 * 1.5 = 3.375. The
        // null row matches nothing.
        QCOMPARE(cells(doc, byAmount), (QStringList{"2.25", "3.375", "null"}));
        QCOMPARE(cells(doc, glued), (QStringList{"O'Brien A  B", "say \"hi\"; -- A  B", "null"}));
        QCOMPARE(errors, QStringList());
    }

    // With the cache a statement runs once per distinct key, and again
    // after the result reopens; a statement without references runs once
    // per opening; without the cache once per row, however often the rows
    // are read.
    void executions_data() { backends(); }
    void executions()
    {
        ShopNames names;
        auto f = backend(names);
        if (!f)
            QSKIP("the database is not available here");
        TTolmarDoc &doc = *f->doc;
        // Three customers in Brno, Praha and Brno, so the city key has two distinct values.
        doc.AddTable(names.customer);
        shown(*f, names.customer, "CUST_NO")->SetSortMode(1);
        shown(*f, names.customer, "CITY");
        TTolmarColumn *country = typed(
            f->statement("COUNTRY", "SELECT \"COUNTRY\" FROM \"CITIES\" WHERE \"CITY\" = [CITY]"),
            FieldType::String, 20);
        country->Calculator()->SetUseCache(true);
        TTolmarColumn *cities =
            typed(f->statement("CITYCOUNT", "SELECT COUNT(*) FROM \"CITIES\""), FieldType::Integer);
        cities->Calculator()->SetUseCache(true);
        TTolmarColumn *uncached =
            typed(f->statement("UNCACHED",
                               "SELECT \"COUNTRY\" AS C2 FROM \"CITIES\" WHERE \"CITY\" = [CITY]"),
                  FieldType::String, 20);
        // Installed after the columns are made and before the first run, so every statement the
        // run opens is counted.
        Executions runs(doc);

        QCOMPARE(doc.Run(DocRunEvents()), Outcome::Opened);
        const QStringList czech = {"CZ", "CZ", "CZ"};
        QCOMPARE(cells(doc, country), czech);
        QCOMPARE(cellsBackwards(doc, country), QStringList({"CZ", "CZ"}));
        QCOMPARE(cells(doc, cities), (QStringList{"2", "2", "2"}));
        QCOMPARE(cells(doc, uncached), czech);
        // The cache runs COUNTRY once per distinct city, 2. COUNT(*) has no reference and runs
        // once, and the uncached statement runs once per row, 3. Reading the rows again, forwards
        // and backwards, adds nothing, because values are kept per row.
        QCOMPARE(runs.count("\"COUNTRY\" FROM"), 2);
        QCOMPARE(runs.count("COUNT(*)"), 1);
        QCOMPARE(runs.count("AS C2"), 3);

        // Closing the result makes the next Run open it again, which empties the cache, so each
        // count doubles to 4, 2 and 6.
        doc.ResultQuery()->close();
        QCOMPARE(doc.Run(DocRunEvents()), Outcome::Opened);
        QCOMPARE(cells(doc, country), czech);
        QCOMPARE(runs.count("\"COUNTRY\" FROM"), 4);
        QCOMPARE(runs.count("COUNT(*)"), 2);
        QCOMPARE(runs.count("AS C2"), 6);
    }

    void statementErrors()
    {
        auto f = sqlite();
        TTolmarDoc &doc = *f->doc;
        doc.AddTable("CUSTOMER");
        shown(*f, "CUSTOMER", "CUST_NO")->SetSortMode(1);
        TTolmarColumn *broken =
            typed(f->statement("BROKEN", "SELECT NOPE FROM CUSTOMER WHERE CUST_NO = [CUST_NO]"),
                  FieldType::String, 20);
        TTolmarColumn *wide =
            typed(f->statement("WIDE", "SELECT NAME FROM CUSTOMER WHERE CUST_NO = [CUST_NO]"),
                  FieldType::String, 20);
        // Asks for a second result column from a statement that returns one.
        wide->Calculator()->ResultRow = 2;
        TTolmarColumn *good =
            typed(f->statement("GOOD", "SELECT NAME FROM CUSTOMER WHERE CUST_NO = [CUST_NO]"),
                  FieldType::String, 20);
        QStringList errors;
        DocRunEvents events;
        events.onError = [&](TTolmarDoc &, const QString &message) { errors << message; };
        QCOMPARE(doc.Run(events), Outcome::Opened);
        const QStringList empty = {"null", "null", "null"};
        QCOMPARE(cells(doc, broken), empty);
        QCOMPARE(cells(doc, wide), empty);
        QCOMPARE(cells(doc, good), (QStringList{"Alder", "Birch", "Cedar"}));
        // Three rows fail for each broken column, yet each column is told once: two messages in
        // all, in column order.
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].startsWith("Column BROKEN: ") && errors[0].contains("NOPE"),
                 qPrintable(errors[0]));
        QCOMPARE(errors[1],
                 QStringLiteral("Column WIDE: The statement has no result column 2: it gives 1 "
                                "columns"));

        // Found when prepared, not per row.
        try {
            // statement() sets the mode, which checks references against the document's columns
            // and throws before any row is read.
            f->statement("MISSING", "SELECT [NOPE]");
            QFAIL("a reference to no column was taken");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Unknown column name: NOPE"));
        }
        TTolmarColumn *picture = f->column("CUSTOMER", "NAME");
        // The graphic type is set on the data column that BYPICTURE's reference reads.
        picture->DataType = fieldTypeCode(FieldType::Graphic);
        TTolmarColumn *byPicture = typed(doc.AddColumn(), FieldType::String, 10);
        byPicture->ColumnId = "BYPICTURE";
        byPicture->SetKind(TTolmarColumn::LocalCalculated);
        byPicture->Calculator()->SetUseCache(true);
        byPicture->Calculator()->SetSQLExpr("SELECT 1 WHERE [NAME] IS NULL");
        try {
            // With the cache on, switching to statement mode refuses a reference whose type cannot
            // serve as a cache key.
            byPicture->Calculator()->SetMode(TTolmarCalculator::IsSQLexpr);
            QFAIL("a key the cache cannot keep was taken");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Unsupported Variant type 8209"));
        }
    }

    // A statement's :"..." prompt is filled once per run from the values
    // the document has; a cancelled prompt leaves the result closed.
    void statementParameters()
    {
        auto f = sqlite();
        TTolmarDoc &doc = *f->doc;
        doc.AddTable("CUSTOMER");
        shown(*f, "CUSTOMER", "CUST_NO")->SetSortMode(1);
        TTolmarColumn *sameCity =
            typed(f->statement("SAMECITY",
                               "SELECT COUNT(*) FROM CUSTOMER WHERE CITY = :\"City;STRING;TOWN\""),
                  FieldType::Integer);
        // The handler answers with name;value pairs, here TOWN as Brno, which matches two of the
        // three customers. The context keeps only a pointer, so given must live through the run.
        const TTransferClass::GetSQLParamsHandler given =
            [](QObject *, TTolmarDoc &, QStringList &params) { params << "TOWN;Brno"; };
        f->context.OnGetSQLParams = &given;
        QCOMPARE(doc.Run(DocRunEvents()), Outcome::Opened);
        QCOMPARE(cells(doc, sameCity), (QStringList{"2", "2", "2"}));

        // Without the handler, the value must come from PromptParams.
        f->context.OnGetSQLParams = nullptr;
        int asked = 0;
        f->context.PromptParams = [&](TTolmarDoc &, QString &, const QString &,
                                      QStringList *remembered, QStringList *) {
            // The document's own statement names no parameter; the
            // column's is cancelled.
            if (remembered)
                return true;
            ++asked;
            return false;
        };
        doc.NeedsRequery = true;
        QCOMPARE(doc.Run(DocRunEvents()), Outcome::Cancelled);
        QCOMPARE(asked, 1);
        QVERIFY(!doc.ResultQuery()->isActive());
    }

    // What the designer offers a program: the other visible numeric and
    // date columns of union level 0, and the five aggregates.
    void programNames()
    {
        // LABEL is a string, OTHERLEVEL is on union level 1, and BLANK is hidden below, so none of
        // them may be offered.
        Numbers n(sqlite());
        TTolmarColumn *text = n.f->column("NUMS", "ID");
        text->ColumnId = "LABEL";
        typed(text, FieldType::String, 10);
        TTolmarColumn *elsewhere = typed(n.f->column("NUMS", "AMOUNT", 1), FieldType::Float);
        elsewhere->ColumnId = "OTHERLEVEL";
        // Gives the data columns the types the designer filters on: SOLD a date, the rest numbers.
        for (const char *id : {"ID", "AMOUNT", "QTY", "SOLD", "BLANK"}) {
            TTolmarColumn *c = n.f->doc->FindColumn(id);
            c->DataType =
                fieldTypeCode(QByteArray(id) == "SOLD" ? FieldType::Date : FieldType::Float);
        }
        n.f->doc->FindColumn("BLANK")->Visible = false;
        TTolmarColumn *own = n.program("OWN", FieldType::Float, "RESULT = 1;");
        const ProgramNames names = defaultProgramNames(*own);
        // OWN itself is left out, and the names follow column order.
        QCOMPARE(names.fields, (QStringList{"ID", "AMOUNT", "QTY", "SOLD"}));
        QCOMPARE(names.vars, (QStringList{"Result", "ID", "AMOUNT", "QTY", "SOLD"}));
        QCOMPARE(names.aggFunctions, (QStringList{"SUM", "COUNT", "AVG", "MIN", "MAX"}));
    }

    // Values are kept per row: a posted row is computed again, and with the
    // desktop's switch on the aggregates over the edited column too.
    void editedRows_data()
    {
        QTest::addColumn<bool>("recalcAfterPost");
        QTest::addColumn<QString>("share");
        // Row 1's AMOUNT goes from 10 to 40. Without recalculation, row 2's PART keeps 20/60; with
        // it, the total becomes 90 and row 2 gives 20/90.
        QTest::newRow("switch off") << false << "0.333333333333";
        QTest::newRow("switch on") << true << "0.222222222222";
    }
    void editedRows()
    {
        QFETCH(bool, recalcAfterPost);
        QFETCH(QString, share);
        Numbers n(sqlite());
        // The edit is stored: the next case starts from the rows as made.
        const auto restore = qScopeGuard([&] {
            Query undo;
            undo.setDatabase(&n.f->database);
            undo.setSqlText("UPDATE NUMS SET AMOUNT = 10 WHERE ID = 1");
            undo.execSql();
        });
        TTolmarColumn *twice = n.program("TWICE", FieldType::Float, "RESULT = AMOUNT * 2;");
        TTolmarColumn *part = n.program("PART", FieldType::Float, "RESULT = AMOUNT / SUM(AMOUNT);");
        n.f->recalcAfterPost = recalcAfterPost;
        n.f->docs.SetActive(n.f->doc);
        QCOMPARE(n.run(), Outcome::Opened);
        Query &query = *n.f->doc->ResultQuery();
        // Only a live result accepts the edit and post below.
        QVERIFY(query.isLive());
        QCOMPARE(cells(*n.f->doc, part).at(1), QStringLiteral("0.333333333333"));

        // cells() left the cursor at eof, so this returns it to ID 1 before editing.
        query.first();
        query.edit();
        n.amount->ResultField->setValue(40.0);
        // While typing, the row shows what the typed values give.
        QCOMPARE(twice->ResultField->asFloat(), 80.0);
        QVERIFY(query.post());
        // Only the edited row's TWICE changes: 40 * 2 = 80, while the others stay at 20 * 2 and 30
        // * 2.
        QCOMPARE(cells(*n.f->doc, twice), (QStringList{"80", "40", "60"}));
        QCOMPARE(cells(*n.f->doc, part).at(1), share);
        QCOMPARE(n.errors, QStringList());
    }
};

// Runs every slot with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCalculatedColumns)
#include "tst_calculatedcolumns.moc"
