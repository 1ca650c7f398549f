// One table of filters run over the same rows in every kind of table the
// engine opens: a memory table, dBASE and Paradox files, and SQLite,
// PostgreSQL, MariaDB and Firebird tables, where the server evaluates the
// filter itself.  Every kind must select the same rows.
#include "engine/contract/directoryfixture.h"
#include "engine/contract/testsupport.h"
#include "engine/currency.h"
#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqlfilter.h"
#include "engine/query.h"
#include "sqldriver/sqlcontractfixture.h"

#include <QTest>
#include <memory>
#include <vector>

using namespace dorvane;
using namespace dorvane::sqltest;

namespace {

// Dates as a central-European desk would type them, so that the test does
// not depend on the machine's locale.
FormatSettings settings()
{
    FormatSettings fs = FormatSettings::standard();
    fs.shortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

const FieldDefs kFields = {
    FieldDef("ID", FieldType::Integer, 0, true),
    FieldDef("NAME", FieldType::String, 20),
    FieldDef("AMOUNT", FieldType::Float, 12, false, 2),
    FieldDef("BORN", FieldType::Date),
    FieldDef("ACTIVE", FieldType::Boolean),
    FieldDef("STAMP", FieldType::DateTime),
    FieldDef("PRICE", FieldType::Currency),
    FieldDef("NOTE", FieldType::Memo),
};

QVariant at(int h, int m, int s, QDate day)
{
    return QDateTime(day, QTime(h, m, s));
}

QVariant money(const char *text)
{
    return QVariant::fromValue(*Currency::fromString(QString::fromLatin1(text)));
}

QList<QVariantList> rows()
{
    const QVariant null;
    return {
        {1, "O'Brien", 10.5, QDate(2001, 3, 5), true, at(8, 30, 0, QDate(2001, 3, 5)), money("1.5"),
         "first line\nsecond line"},
        {2, "abc_def", 2.5, QDate(1999, 12, 31), false, at(23, 59, 59, QDate(1999, 12, 31)),
         money("0.1"), "paid"},
        {3, "Abcde", -1000.0, null, null, null, money("100"), null},
        {4, null, 0.0, QDate(2020, 2, 29), true, at(0, 0, 0, QDate(2020, 2, 29)), money("0"),
         "Paid late"},
        {5, "abc%x!", 250.25, QDate(2010, 7, 15), false, at(12, 0, 0, QDate(2010, 7, 15)), null,
         null},
        {6, QString::fromUtf8("Zo\u00eb"), 99.99, QDate(2000, 1, 1), true,
         at(0, 0, 1, QDate(2000, 1, 1)), money("19.99"), "paid"},
        {7, "abcdef", 100.0, QDate(2000, 1, 2), null, null, money("2.25"), null},
        {8, "ab", null, QDate(2005, 5, 5), true, at(18, 45, 30, QDate(2005, 5, 5)), money("0.1"),
         "unpaid"},
    };
}

class MemoryFixture : public DatabaseFixture
{
public:
    MemoryFixture()
    {
        m_database.setDriverName(QStringLiteral("MEMORY"));
        m_database.setParams({QStringLiteral("DATABASE NAME=FILTERS")});
        m_database.connect();
    }
};

// A server's tables, and the connection under them so that a table's
// source can be asked to filter directly.
class ServerFixture : public SqlContractFixture
{
public:
    using SqlContractFixture::SqlContractFixture;
    Connection *connection() { return m_database.connection(); }
    Database *database() { return &m_database; }
};

struct TableKind
{
    QString name;
    std::unique_ptr<TestDatabase> database; // servers only
    std::unique_ptr<ContractFixture> fixture;
    ServerFixture *server = nullptr;
    std::unique_ptr<DataSet> table;
    std::unique_ptr<Query> query; // servers: the table's rows as a query result
    QString querySql;
};

QList<int> idsOf(DataSet &ds)
{
    QList<int> ids;
    for (ds.first(); !ds.eof(); ds.next())
        ids.append(int(ds.fieldByName(u"ID")->asInteger()));
    return ids;
}

// The ids a source gives in its order.
QList<int> idsOf(RecordSource &source)
{
    QList<int> ids;
    Record r(int(source.fieldDefs().size()));
    for (qint64 p = 0; source.readRow(p, r); ++p)
        ids.append(r.at(0).toInt());
    return ids;
}

QString listText(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        parts.append(QString::number(id));
    return u'{' + parts.join(u',') + u'}';
}

enum Option { None = 0, CaseInsensitive = 1 };
// Which servers evaluate a filter: all of them, or all but SQLite, whose
// LOWER leaves letters beyond ASCII alone (the data set filters there).
enum Where { AllServers, NotSqlite };

const QString kTable = QStringLiteral("PEOPLE");

} // namespace

class TestFilterSuite : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_kinds.clear(); }
    void serverAvailable_data();
    void serverAvailable();
    void sameRowsEverywhere_data();
    void sameRowsEverywhere();
    void calculatedFieldInTheFilter();
    void valuesAreBoundNotWritten();
    void serverCountsAndReadsOnePage_data();
    void serverCountsAndReadsOnePage();

private:
    void addKind(const QString &name, std::unique_ptr<ContractFixture> fixture);
    void addServer(const QString &name, Backend backend);
    TableKind *kind(const QString &name);

    std::vector<TableKind> m_kinds;
    QMap<QString, QString> m_unavailable; // server, why
};

void TestFilterSuite::addKind(const QString &name, std::unique_ptr<ContractFixture> fixture)
{
    TableKind k;
    k.name = name;
    k.fixture = std::move(fixture);
    m_kinds.push_back(std::move(k));
}

void TestFilterSuite::addServer(const QString &name, Backend backend)
{
    auto database = std::make_unique<TestDatabase>(backend);
    if (!database->unavailable().isEmpty()) {
        m_unavailable.insert(name, database->unavailable());
        return;
    }
    auto fixture = std::make_unique<ServerFixture>(*database);
    ServerFixture *server = fixture.get();
    addKind(name, std::move(fixture));
    m_kinds.back().database = std::move(database);
    m_kinds.back().server = server;
}

TableKind *TestFilterSuite::kind(const QString &name)
{
    for (TableKind &k : m_kinds) {
        if (k.name == name)
            return &k;
    }
    return nullptr;
}

void TestFilterSuite::initTestCase()
{
    addKind(QStringLiteral("memory"), std::make_unique<MemoryFixture>());
    addKind(QStringLiteral("dBASE"),
            std::make_unique<DirectoryFixture>(DirectoryTableFormat::DBase, true));
    addKind(QStringLiteral("Paradox"),
            std::make_unique<DirectoryFixture>(DirectoryTableFormat::Paradox, true));
    addServer(QStringLiteral("SQLite"), Backend::Sqlite);
    addServer(QStringLiteral("PostgreSQL"), Backend::Postgres);
    addServer(QStringLiteral("MariaDB"), Backend::MySql);
    addServer(QStringLiteral("Firebird"), Backend::Firebird);
    for (TableKind &k : m_kinds) {
        k.table = k.fixture->makeTable(kTable, kFields, QStringLiteral("ID"), rows());
        k.table->setFormatSettings(settings());
        QCOMPARE(idsOf(*k.table), QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
        if (!k.server)
            continue;
        k.querySql = k.database->sql(QStringLiteral("SELECT * FROM \"PEOPLE\" ORDER BY \"ID\""));
        k.query = std::make_unique<Query>();
        k.query->setDatabase(k.server->database());
        k.query->setSqlText(k.querySql);
        k.query->setFormatSettings(settings());
        k.query->open();
        QCOMPARE(idsOf(*k.query), QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

void TestFilterSuite::serverAvailable_data()
{
    QTest::addColumn<QString>("server");
    for (const char *name : {"SQLite", "PostgreSQL", "MariaDB", "Firebird"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A server that cannot be reached here leaves its tables out of the other
// tests: skipped here, or a failure in CI.
void TestFilterSuite::serverAvailable()
{
    QFETCH(QString, server);
    DORVANE_REQUIRE(!m_unavailable.contains(server), m_unavailable.value(server));
    QVERIFY(kind(server));
}

void TestFilterSuite::sameRowsEverywhere_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("options");
    QTest::addColumn<QList<int>>("expected"); // ids
    QTest::addColumn<int>("where");

    auto row = [](const char *name, const char *filter, int options, QList<int> expected,
                  Where where = AllServers) {
        QTest::newRow(name) << QString::fromUtf8(filter) << options << expected << int(where);
    };
    row("starts with", "NAME = 'abc*'", None, {2, 5, 7});
    row("starts with, any case", "NAME = 'ABC*'", CaseInsensitive, {2, 3, 5, 7});
    row("does not start with", "NAME <> 'abc*'", None, {1, 3, 6, 8});
    row("starts with a literal _", "NAME = 'abc_*'", None, {2});
    row("starts with a literal %", "NAME = 'abc%*'", None, {5});
    row("equal, with an apostrophe", "NAME = 'O''Brien'", None, {1});
    row("text that reads as SQL", "NAME = 'x'' OR ''a'' = ''a' OR NAME LIKE ''' OR 1 = 1 --'", None,
        {});
    row("equal is exact", "NAME = 'abcde'", None, {});
    row("equal, any case", "NAME = 'abcde'", CaseInsensitive, {3});
    row("equal, any case beyond ASCII", "NAME = 'ZOË'", CaseInsensitive, {6}, NotSqlite);
    row("not equal", "NAME <> 'ab'", None, {1, 2, 3, 5, 6, 7});
    // Text orders by its characters, not by a language's rules.
    row("text range", "NAME >= 'a' AND NAME < 'b'", None, {2, 5, 7, 8});
    // Small letters: '_' comes before them, as when the engine compares.
    row("text range, any case", "NAME > 'ABCD'", CaseInsensitive, {1, 3, 6, 7});
    row("number range", "AMOUNT >= 2.5 AND AMOUNT < 100", None, {1, 2, 6});
    row("negative numbers", "AMOUNT > -1000.5 AND AMOUNT <= 0", None, {3, 4});
    row("integer against a fraction", "ID > 6.5 OR ID <= 2.5", None, {1, 2, 7, 8});
    row("date range", "BORN >= '01.01.2000' AND BORN < '01.01.2006'", None, {1, 6, 7, 8});
    row("leap day", "BORN = '29.02.2020'", None, {4});
    row("date-time range", "STAMP > '31.12.1999 23:59:58' AND STAMP < '01.01.2006'", None,
        {1, 2, 6, 8});
    row("date-time equal", "STAMP = '29.02.2020 00:00:00'", None, {4});
    row("money equal", "PRICE = 0.1", None, {2, 8});
    row("money range", "PRICE >= 1.5 AND PRICE < 100", None, {1, 6, 7});
    row("OR", "ID = 1 OR AMOUNT > 200", None, {1, 5});
    row("AND before OR", "ID < 3 OR ID > 7 AND ACTIVE", None, {1, 2, 8});
    // A comparison with a null is false, so NOT of it is true.
    row("NOT takes in nulls", "NOT (AMOUNT > 50)", None, {1, 2, 3, 4, 8});
    row("NOT of AND", "NOT (ACTIVE AND AMOUNT < 50)", None, {2, 3, 5, 6, 7, 8});
    row("NOT of OR", "NOT (NAME = 'ab' OR BORN < '01.01.2000')", None, {1, 3, 4, 5, 6, 7});
    row("is null", "BORN = NULL", None, {3});
    row("is not null", "NAME <> NULL", None, {1, 2, 3, 5, 6, 7, 8});
    row("NOT is null", "NOT ACTIVE = NULL", None, {1, 2, 4, 5, 6, 8});
    row("LIKE", "NAME LIKE 'abc%'", None, {2, 5, 7});
    row("LIKE, one character", "NAME LIKE 'a_c%'", None, {2, 5, 7});
    row("LIKE anywhere", "NAME LIKE '%e%'", None, {1, 2, 3, 7});
    // Three characters, one of them two bytes in UTF-8.
    row("LIKE counts characters", "NAME LIKE '___'", None, {6});
    row("LIKE with an apostrophe", "NAME LIKE '%''%'", None, {1});
    row("LIKE with the escape character", "NAME LIKE '%!'", None, {5});
    row("LIKE takes * as itself", "NAME LIKE 'abc*'", None, {});
    row("LIKE, any case", "NAME LIKE 'ABC%X!'", CaseInsensitive, {5});
    row("LIKE, any case, wildcards", "NAME LIKE '_BC%'", CaseInsensitive, {2, 3, 5, 7});
    row("NOT LIKE", "NAME NOT LIKE '%c%'", None, {1, 6, 8});
    row("NOT before LIKE", "NOT NAME LIKE '%c%'", None, {1, 4, 6, 8});
    row("UPPER", "UPPER(NAME) = 'ABCDE'", None, {3});
    row("boolean", "ACTIVE", None, {1, 4, 6, 8});
    row("boolean false", "ACTIVE = FALSE", None, {2, 5});
    row("NOT boolean", "NOT ACTIVE", None, {2, 3, 5, 7});
    row("constant", "1 = 1 AND ID < 3", None, {1, 2});
    row("memo equal", "NOTE = 'paid'", None, {2, 6});
    row("memo equal, any case", "NOTE = 'PAID'", CaseInsensitive, {2, 6});
    row("memo LIKE across lines", "NOTE LIKE '%line%line'", None, {1});
    row("memo starts with", "NOTE = 'Paid*'", None, {4});
    row("memo range", "NOTE >= 'p' AND NOTE < 'q'", None, {2, 6});
}

void TestFilterSuite::sameRowsEverywhere()
{
    QFETCH(QString, filter);
    QFETCH(int, options);
    QFETCH(QList<int>, expected);
    QFETCH(int, where);

    FilterOptions opts;
    opts.caseInsensitive = options & CaseInsensitive;
    auto filtered = [&](DataSet &ds) {
        ds.setFiltered(false);
        ds.setFilterOptions(opts);
        ds.setFilterText(filter);
        ds.setFiltered(true);
        return idsOf(ds);
    };
    // A source asked to filter: where it can, the server's WHERE alone gives
    // the rows and their count; where not, it says so and the data set
    // filters instead.
    auto byServer = [&](const TableKind &k, RecordSource &source, bool canServe) {
        FilterExpression e = FilterExpression::parse(filter);
        QList<FilterField> fields;
        const FieldDefs defs = source.fieldDefs();
        for (int i = 0; i < defs.size(); ++i)
            fields.append({defs[i].name, defs[i].type, i});
        e.bind(fields, settings());
        const bool served = canServe && (where == AllServers || k.name != u"SQLite");
        QVERIFY2(source.setFilter(&e, opts) == served, qPrintable(k.name));
        if (served) {
            QVERIFY2(idsOf(source) == expected, qPrintable(k.name));
            QVERIFY2(source.rowCount() == expected.size(), qPrintable(k.name));
        }
    };
    for (TableKind &k : m_kinds) {
        const QList<int> got = filtered(*k.table);
        QVERIFY2(got == expected, qPrintable(k.name + QStringLiteral(" gives ") + listText(got)));
        QVERIFY2(k.table->recordCount() == expected.size(), qPrintable(k.name));
        if (!k.server)
            continue;
        const QList<int> fromQuery = filtered(*k.query);
        QVERIFY2(fromQuery == expected,
                 qPrintable(k.name + QStringLiteral(" query gives ") + listText(fromQuery)));
        QVERIFY2(k.query->recordCount() == expected.size(), qPrintable(k.name));

        auto table = k.server->connection()->openTable({kTable, QString(), false, true});
        byServer(k, *table, true);
        // MariaDB drops the order of a derived table, so a query result
        // cannot be one under a WHERE there.
        auto query = k.server->connection()->openQuery(k.querySql, {}, false);
        byServer(k, *query, k.name != u"MariaDB");
        if (QTest::currentTestFailed())
            return;
    }
}

// No server knows a calculated field: the data set filters the rows itself,
// calculated in full, wherever they come from.
void TestFilterSuite::calculatedFieldInTheFilter()
{
    for (TableKind &k : m_kinds) {
        std::unique_ptr<DataSet> ds = k.fixture->reopen(kTable);
        ds->close();
        ds->createCalculatedField(QStringLiteral("TWICE"), FieldType::Float);
        DataSetEvents events;
        events.onCalcFields = [](DataSet &d) {
            const Field *amount = d.fieldByName(u"AMOUNT");
            if (!amount->value().isNull())
                d.fieldByName(u"TWICE")->setValue(2 * amount->asFloat());
        };
        ds->setEvents(events);
        ds->setFilterText(QStringLiteral("TWICE > 100 AND NAME LIKE 'abc%'"));
        ds->setFiltered(true);
        ds->open();
        const QList<int> got = idsOf(*ds);
        QVERIFY2(got == QList<int>({5, 7}),
                 qPrintable(k.name + QStringLiteral(" gives ") + listText(got)));
    }
}

// Whatever the user writes, the statement holds none of it: every value is
// a parameter.
void TestFilterSuite::valuesAreBoundNotWritten()
{
    const QString hostile = QStringLiteral("x' OR '1' = '1");
    FilterExpression e = FilterExpression::parse(
        QStringLiteral("NAME = 'x'' OR ''1'' = ''1' OR NAME LIKE 'x'' OR ''1'' = ''1' OR "
                       "NAME = 'x'' OR ''1'' = ''1*' OR NAME > 'x'' OR ''1'' = ''1'"));
    e.bind({{"NAME", FieldType::String, 0}}, settings());
    SqlColumn name;
    name.def = FieldDef("NAME", FieldType::String, 20);
    name.quotedName = QStringLiteral("NAME");
    for (const auto &dialect :
         {makeSqliteDialect(), makePostgresDialect(), makeMySqlDialect(), makeFirebirdDialect()}) {
        for (bool caseInsensitive : {false, true}) {
            FilterOptions options;
            options.caseInsensitive = caseInsensitive;
            const auto condition = sqlFilterCondition(*e.root(), options, {name}, *dialect);
            QVERIFY(condition);
            QString sql = condition->sql;
            sql.remove(QStringLiteral("ESCAPE '!'"));
            QVERIFY2(!sql.contains(u'\''), qPrintable(condition->sql));
            QCOMPARE(condition->binds.size(), 4);
            const QString value = caseInsensitive ? hostile.toLower() : hostile;
            for (const QVariant &v : condition->binds)
                QVERIFY2(v.toString().contains(value), qPrintable(v.toString()));
        }
    }
}

void TestFilterSuite::serverCountsAndReadsOnePage_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("SQLite")
        << QStringLiteral("SQLite")
        << QStringList{
               "CREATE TABLE BIG (ID INTEGER PRIMARY KEY, CODE VARCHAR(10), NOTE VARCHAR(20))",
               "INSERT INTO BIG WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
               "WHERE i < 50000) SELECT i, CASE WHEN i % 10 = 0 THEN 'tenth' ELSE 'other' END, "
               "'note ' || i FROM n",
               // json() of text that is no JSON fails when it runs.
               "CREATE VIEW BIGVIEW AS SELECT ID, CODE, CASE WHEN ID <= 20000 THEN NOTE "
               "ELSE json('broken ' || ID) END AS NOTE FROM BIG"};
    QTest::newRow("PostgreSQL")
        << QStringLiteral("PostgreSQL")
        << QStringList{
               "CREATE TABLE big (id INTEGER PRIMARY KEY, code VARCHAR(10), note VARCHAR(20))",
               "INSERT INTO big SELECT i, CASE WHEN i % 10 = 0 THEN 'tenth' ELSE 'other' END, "
               "'note ' || i FROM generate_series(1, 50000) i",
               "CREATE VIEW bigview AS SELECT id, code, CASE WHEN id <= 20000 THEN note "
               "ELSE (1 / (id - id))::text END AS note FROM big"};
}

// A view whose rows past the 20,000th fail to be read: a filtered data set
// over it that counts its 5,000 rows and shows the first of them never has
// the server send a row the filter leaves out, nor more than its first read
// (kFilteredFirstRows, here those up to the 10,240th).
void TestFilterSuite::serverCountsAndReadsOnePage()
{
    QFETCH(QString, server);
    QFETCH(QStringList, statements);
    TableKind *k = kind(server);
    if (!k)
        QSKIP("the server is not available here (see serverAvailable)");
    for (const QString &sql : statements)
        k->server->connection()->execute(sql, {});
    const QString view =
        server == u"SQLite" ? QStringLiteral("BIGVIEW") : QStringLiteral("bigview");
    std::unique_ptr<DataSet> ds = k->fixture->reopen(view);
    // The trap works: reading on through the rows unfiltered fails.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->setRecordNumber(30000));
    ds->close();
    ds->setFormatSettings(settings());
    ds->setFilterText(QStringLiteral("CODE = 'ten*' AND ID > 0"));
    ds->setFiltered(true);
    ds->open();
    QCOMPARE(ds->recordCount(), 5000);
    QCOMPARE(ds->fieldByName(u"ID")->asInteger(), 10);
    QCOMPARE(ds->moveBy(99), 99);
    QCOMPARE(ds->fieldByName(u"ID")->asInteger(), 1000);
    QCOMPARE(ds->fieldByName(u"NOTE")->asString(), QStringLiteral("note 1000"));
}

QTEST_GUILESS_MAIN(TestFilterSuite)
#include "tst_filtersuite.moc"
