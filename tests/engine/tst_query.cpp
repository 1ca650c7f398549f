/*
 * Tests how Query finds named parameters in SQL text, binds them as separate values, and hands
 * statements to a driver. A stub RESULTS driver, reached through ResultServer, appends each
 * statement it gets to a shared SeenQuery list. It answers every open with the three rows of its
 * table T and every execution with a count of 3, and it refuses live opens. The tests then inspect
 * the last entries of that list. The last test uses the MEMORY driver to check the errors a Query
 * gets there.
 */
#include "common/errors.h"
#include "engine/database.h"
#include "engine/memory/memorydriver.h"
#include "engine/query.h"
#include "engine/recordsource.h"
#include "engine/session.h"
#include "engine/sqlparams.h"
#include "sqltext/sqltokens.h"

#include <QTest>

using namespace dorvane;

namespace {

// A statement as the driver got it.
struct SeenQuery
{
    // The text, bound values and asWritten flag as the connection received them.
    SqlBoundText statement;
    // Whether an updatable result was asked for.
    bool live;
};

// A server that runs one kind of query: any SELECT gives the rows of its
// table T, read-only; a live result is refused, as for a join.
class ResultConnection : public MemoryConnection
{
public:
    // seen is not owned and must outlive the connection.
    ResultConnection(std::shared_ptr<MemoryCatalog> catalog, QList<SeenQuery> *seen)
        : MemoryConnection(std::move(catalog)), m_seen(seen)
    {}

protected:
    // Records the request before deciding, so a refused live open still shows in seen. The result
    // is T whatever the statement says.
    std::unique_ptr<RecordSource> openStatement(const SqlBoundText &statement, bool live) override
    {
        m_seen->append({statement, live});
        if (live)
            throw DatabaseError(QStringLiteral("Result is not updatable"));
        return openTable({QStringLiteral("T"), QString(), false, true});
    }
    // Records the statement and reports 3 affected rows for any statement.
    qint64 executeStatement(const SqlBoundText &statement) override
    {
        m_seen->append({statement, false});
        return 3;
    }

private:
    QList<SeenQuery> *m_seen;
};

class ResultDriver : public Driver
{
public:
    explicit ResultDriver(QList<SeenQuery> *seen) : m_seen(seen) {}
    QString name() const override { return QStringLiteral("RESULTS"); }
    // Each connect starts a new catalog holding T with A = 1, 2, 3, so every ResultServer sees the
    // same three rows.
    std::unique_ptr<Connection> connect(const ConnectParams &) override
    {
        auto c = std::make_unique<ResultConnection>(std::make_shared<MemoryCatalog>(), m_seen);
        c->createTable(QStringLiteral("T"), {FieldDef("A", FieldType::Integer)}, {});
        auto cursor = c->openTable({QStringLiteral("T"), QString(), false, false});
        Record r(1);
        for (int i = 1; i <= 3; ++i) {
            r[0] = i;
            cursor->insertRow(r);
        }
        return c;
    }

private:
    QList<SeenQuery> *m_seen;
};

// A session with the results server connected as one database.
struct ResultServer
{
    // Declared first so it is destroyed last, after the session and database whose connection
    // points at it.
    QList<SeenQuery> seen;
    Session session;
    Database db{&session};

    ResultServer()
    {
        // The driver must be registered before the database selects it by name.
        session.drivers().add(std::make_unique<ResultDriver>(&seen));
        db.setDriverName(QStringLiteral("RESULTS"));
    }
};

} // namespace

class TestQuery : public QObject
{
    Q_OBJECT
private slots:
    void paramNames_data();
    void paramNames();
    void paramsAreBoundNotPasted();
    void withoutParamCheckRunsAsWritten();
    void liveOpenFallsBackToReadOnly();
    void memoryDatabasesRefuseSql();
};

void TestQuery::paramNames_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");
    // Names keep the spelling of their first use and are listed once. Colons inside strings,
    // quoted identifiers, comments, dollar bodies, :: casts and a colon followed by a space are
    // not parameters.
    QTest::newRow("two") << "SELECT * FROM T WHERE A = :A AND B > :b_2" << QStringList{"A", "b_2"};
    QTest::newRow("repeated, any case") << "WHERE A = :id OR B = :ID" << QStringList{"id"};
    QTest::newRow("in text") << "WHERE A = ':x' AND B = :y" << QStringList{"y"};
    QTest::newRow("quoted name") << "SELECT \":not\" FROM T" << QStringList{};
    QTest::newRow("cast") << "SELECT a::text, :p FROM t" << QStringList{"p"};
    QTest::newRow("comments") << "SELECT 1 -- :x\n/* :y */ FROM T WHERE :z" << QStringList{"z"};
    QTest::newRow("time literal") << "WHERE T = '12:30'" << QStringList{};
    QTest::newRow("colon alone") << "WHERE A = : B" << QStringList{};
    QTest::newRow("dollar body") << "SELECT $$ :inside $$, :outside" << QStringList{"outside"};
    QTest::newRow("tagged dollar body")
        << "DO $fn$ BEGIN PERFORM :x; END $fn$; SELECT :y" << QStringList{"y"};
    QTest::newRow("cast then parameter") << "SELECT a::int+:p, b::text" << QStringList{"p"};
    // A doubled quote stays inside the string, so :not is text.
    QTest::newRow("doubled quote") << "WHERE A = 'it''s :not' AND B = :b" << QStringList{"b"};
    // An unterminated block comment runs to the end of the text and hides :b.
    QTest::newRow("unterminated comment") << "SELECT :a /* :b" << QStringList{"a"};
}

void TestQuery::paramNames()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    QCOMPARE(sqlParamNames(sql), names);
    // The driver binds exactly the listed names: a value for each is all
    // it asks for, and it binds one for every place a name stands.
    QueryParams params;
    // Each name is bound to its own name in capitals, so every bound value tells which parameter
    // filled that place. For "repeated, any case", both :id and :ID receive "ID".
    for (const QString &name : names)
        params.append({name, name.toUpper()});
    const SqlBoundText bound = bindSqlParams(sql, params);
    QSet<QString> boundNames;
    for (const QVariant &value : bound.values)
        boundNames.insert(value.toString());
    QSet<QString> listed;
    for (const QString &name : names)
        listed.insert(name.toUpper());
    // Equal sets mean each listed name was bound at least once and nothing else was bound.
    QCOMPARE(boundNames, listed);
}

void TestQuery::paramsAreBoundNotPasted()
{
    ResultServer server;
    QList<SeenQuery> &seen = server.seen;
    Query q;
    q.setDatabase(&server.db);
    // The lines are joined with a newline into one statement.
    q.setSql({QStringLiteral("SELECT A FROM T"), QStringLiteral("WHERE NAME = :NAME")});
    QCOMPARE(q.paramNames(), QStringList{"NAME"});
    const QString hostile = QStringLiteral("x' OR '1'='1");
    // Parameter names match regardless of case.
    q.setParamValue(QStringLiteral("name"), hostile);
    q.open();
    // The value travels apart from the text, which holds only a ?, so its quotes never become SQL.
    QCOMPARE(seen.last().statement.text, QStringLiteral("SELECT A FROM T\nWHERE NAME = ?"));
    QCOMPARE(seen.last().statement.values, QVariantList{hostile});
    QVERIFY(!seen.last().statement.asWritten);

    // New text keeps values of names it still uses.
    q.setSql({QStringLiteral("DELETE FROM T WHERE NAME = :name OR CODE = :CODE")});
    // Changing the text closes the query. NAME keeps its value under the new spelling :name, while
    // CODE starts unset and is bound as null.
    QVERIFY(!q.isActive());
    QCOMPARE(q.paramValue(QStringLiteral("NAME")), QVariant(hostile));
    QVERIFY(!q.paramValue(QStringLiteral("CODE")).isValid());
    QCOMPARE(q.execSql(), 3);
    QCOMPARE(seen.last().statement.values, QVariantList({hostile, QVariant()}));
    try {
        // Setting a value for a name the text does not use throws.
        q.setParamValue(QStringLiteral("OTHER"), 1);
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("Parameter 'OTHER' not found"));
    }
}

// Without the parameter check a statement has no parameters: its text
// reaches the driver as written, to open and to run, whatever colons and
// question marks it holds; the check back on finds them again.
void TestQuery::withoutParamCheckRunsAsWritten()
{
    ResultServer server;
    QList<SeenQuery> &seen = server.seen;
    const QString text = QStringLiteral("SELECT A FROM T WHERE B = :b AND C ? 'k';");
    Query q;
    q.setDatabase(&server.db);
    q.setParamCheck(false);
    q.setSqlText(text);
    QVERIFY(q.paramNames().isEmpty());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.setParamValue(QStringLiteral("b"), 1));
    // With the check off, the text reaches the driver minus its trailing semicolon, with no values
    // and marked asWritten. This holds both for open and for execSql.
    q.open();
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(seen.last().statement.text, text.chopped(1));
    QVERIFY(seen.last().statement.values.isEmpty());
    QVERIFY(seen.last().statement.asWritten);
    q.close();
    QCOMPARE(q.execSql(), 3);
    QCOMPARE(seen.last().statement.text, text.chopped(1));
    QVERIFY(seen.last().statement.asWritten);

    q.setParamCheck(true);
    QCOMPARE(q.paramNames(), QStringList{"b"});
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.execSql()); // the ? has no value
}

void TestQuery::liveOpenFallsBackToReadOnly()
{
    ResultServer server;
    QList<SeenQuery> &seen = server.seen;
    Query q;
    q.setDatabase(&server.db);
    q.setSqlText(QStringLiteral("SELECT A FROM T, U"));
    q.setRequestLive(true);
    // The stub refuses the live request, and open retries once without it. That makes two
    // requests, the first one live, and the query ends active but read-only.
    q.open();
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].live);
    QVERIFY(!seen[1].live);
    QVERIFY(q.isActive());
    QVERIFY(!q.isLive());
    QVERIFY(!q.canModify());
    QCOMPARE(q.recordCount(), 3);
}

void TestQuery::memoryDatabasesRefuseSql()
{
    Session session;
    Database db(&session);
    db.setDriverName(QStringLiteral("MEMORY"));
    Query q;
    q.setDatabase(&db);
    try {
        // An empty text is refused before the driver is asked.
        q.open();
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("No SQL statement given"));
    }
    q.setSqlText(QStringLiteral("SELECT 1"));
    // With text present, the MEMORY driver refuses to run it, and asking for a live result does
    // not change that. The query stays closed.
    q.setRequestLive(true);
    try {
        q.open();
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("In-memory databases do not run SQL"));
    }
    QVERIFY(!q.isActive());
}

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
