#include "sqldriver/sqldriversuite.h"

#include "common/errors.h"
#include "engine/currency.h"
#include "engine/driverregistry.h"
#include "engine/drivers/sql/sqldriver.h"
#include "engine/recordsource.h"
#include "engine/sqlparams.h"
#include "sqldriver/sqltestdatabase.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <functional>

namespace dorvane::sqltest {

namespace {

constexpr int kBigRows = 2500;

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

QVariant money(const char *text)
{
    return QVariant::fromValue(*Currency::fromString(QString::fromLatin1(text)));
}

IndexDef primaryKey(const QString &fields)
{
    IndexDef ix;
    ix.fields = fields;
    ix.primary = true;
    ix.unique = true;
    return ix;
}

IndexDef index(const QString &name, const QString &fields, bool unique = false,
               bool descending = false)
{
    IndexDef ix;
    ix.name = name;
    ix.fields = fields;
    ix.unique = unique;
    ix.descending = descending;
    return ix;
}

// The big table's group: a few values, repeated, with NULLs among them.
QVariant groupOf(int id)
{
    return id % 11 == 0 ? QVariant() : QVariant(id % 7);
}

int idAt(RecordSource &source, qint64 position)
{
    Record r(int(source.fieldDefs().size()));
    if (!source.readRow(position, r))
        return -1;
    return r.at(0).toInt();
}

QList<int> readForward(RecordSource &source)
{
    QList<int> ids;
    Record r(int(source.fieldDefs().size()));
    for (qint64 i = 0; source.readRow(i, r); ++i)
        ids.append(r.at(0).toInt());
    return ids;
}

QList<int> readBackward(RecordSource &source)
{
    QList<int> ids;
    Record r(int(source.fieldDefs().size()));
    for (qint64 i = source.rowCount() - 1; i >= 0; --i) {
        if (!source.readRow(i, r))
            return {};
        ids.prepend(r.at(0).toInt());
    }
    return ids;
}

TableOpenOptions opening(const QString &table, const QString &index = QString())
{
    TableOpenOptions options;
    options.tableName = table;
    options.indexName = index;
    return options;
}

// A uniquely named Qt connection to the test database, removed when done.
class QtConnection
{
public:
    explicit QtConnection(const TestDatabase &db)
        : m_name(QStringLiteral("sqltest-raw-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        m_db = db.qtConnection(m_name);
    }
    ~QtConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace
} // namespace dorvane::sqltest

using namespace dorvane;
using namespace dorvane::sqltest;

SqlDriverSuite::SqlDriverSuite(TestDatabase &database) : m_db(database) {}

SqlDriverSuite::~SqlDriverSuite() = default;

void SqlDriverSuite::initTestCase()
{
    SQLTEST_REQUIRE(m_db);
    m_conn = m_db.connect();
    QVERIFY(m_conn);
}

void SqlDriverSuite::cleanupTestCase()
{
    m_conn.reset();
}

void SqlDriverSuite::makeTable(const QString &name, const FieldDefs &fields,
                               const IndexDefs &indexes)
{
    if (m_conn->tableExists(name))
        m_conn->deleteTable(name);
    m_conn->createTable(name, fields, indexes);
}

void SqlDriverSuite::makePeople()
{
    makeTable(QStringLiteral("PEOPLE"),
              {FieldDef("ID", FieldType::Integer, 0, true),
               FieldDef("NAME", FieldType::String, 20, true),
               FieldDef("CITY", FieldType::String, 20), FieldDef("BORN", FieldType::Date)},
              {primaryKey(QStringLiteral("ID"))});
    const QList<QVariantList> rows = {{3, "Clark", "Boston", QDate(1990, 12, 31)},
                                      {1, "Adams", "Boston", QDate(1970, 1, 15)},
                                      {2, "Baker", "Chicago", QVariant()},
                                      {4, "Davis", QVariant(), QDate(2001, 3, 5)}};
    for (const QVariantList &row : rows)
        m_conn->execute(
            m_db.sql(QStringLiteral(
                R"(INSERT INTO "PEOPLE" ("ID", "NAME", "CITY", "BORN") VALUES (?, ?, ?, ?))")),
            {{QString(), row[0]}, {QString(), row[1]}, {QString(), row[2]}, {QString(), row[3]}});
}

void SqlDriverSuite::makeBig()
{
    if (m_bigMade)
        return;
    makeTable(QStringLiteral("BIG"),
              {FieldDef("ID", FieldType::Integer, 0, true), FieldDef("GRP", FieldType::Integer),
               FieldDef("NAME", FieldType::String, 20, true)},
              {primaryKey(QStringLiteral("ID")),
               index(QStringLiteral("GRP_IX"), QStringLiteral("GRP")),
               index(QStringLiteral("GRP_DESC"), QStringLiteral("GRP"), false, true),
               index(QStringLiteral("NAME_IX"), QStringLiteral("NAME"), true)});
    m_conn->startTransaction();
    // Stored out of key order, so that reading in key order is the index's doing.
    for (int i = 0; i < kBigRows; ++i) {
        const int id = int((qint64(i) * 7919) % kBigRows) + 1;
        m_conn->execute(
            m_db.sql(QStringLiteral(
                R"(INSERT INTO "BIG" ("ID", "GRP", "NAME") VALUES (:id, :grp, :name))")),
            {{QStringLiteral("id"), id},
             {QStringLiteral("grp"), groupOf(id)},
             {QStringLiteral("name"),
              QStringLiteral("n%1").arg(kBigRows - id, 5, 10, QLatin1Char('0'))}});
    }
    m_conn->commit();
    m_bigMade = true;
}

QList<int> SqlDriverSuite::serverIds(const QString &sql)
{
    QtConnection raw(m_db);
    QSqlQuery q(raw.db());
    if (!q.exec(m_db.sql(sql)))
        qWarning() << q.lastError().text();
    QList<int> ids;
    while (q.next())
        ids.append(q.value(0).toInt());
    return ids;
}

void SqlDriverSuite::createdTableCatalog()
{
    const FieldDefs written = {
        FieldDef("K", FieldType::Integer, 0, true),
        FieldDef("S", FieldType::String, 30, true),
        FieldDef("SI", FieldType::SmallInt),
        FieldDef("W", FieldType::Word),
        FieldDef("B", FieldType::Boolean),
        FieldDef("F", FieldType::Float),
        FieldDef("C", FieldType::Currency),
        FieldDef("N", FieldType::BCD, 2, false, 10),
        FieldDef("D", FieldType::Date),
        FieldDef("T", FieldType::Time),
        FieldDef("DT", FieldType::DateTime),
        FieldDef("BY", FieldType::Bytes, 8),
        FieldDef("VB", FieldType::VarBytes, 16),
        FieldDef("BL", FieldType::Blob),
        FieldDef("M", FieldType::Memo),
        FieldDef("G", FieldType::Graphic),
    };
    makeTable(QStringLiteral("CATALOG_T"), written,
              {primaryKey(QStringLiteral("K")),
               index(QStringLiteral("CAT_S"), QStringLiteral("S;D"), true),
               index(QStringLiteral("CAT_F"), QStringLiteral("F"), false, true)});

    // What each server keeps of the types it has no exact counterpart for.
    const bool sqlite = m_db.isSqlite();
    const bool pg = m_db.isPostgres();
    QList<FieldDef> expected = written;
    expected[3].type = FieldType::Integer; // Word
    // An exact decimal, with all the digits of the amount where the server
    // has them.
    if (!sqlite)
        expected[6] = FieldDef("C", FieldType::BCD, 4, false, m_db.isMySql() ? 19 : 18);
    if (pg) {
        expected[11] = FieldDef("BY", FieldType::Blob);
        expected[12] = FieldDef("VB", FieldType::Blob);
    }
    expected[15].type = FieldType::Blob; // Graphic

    const FieldDefs stored = m_conn->tableFieldDefs(QStringLiteral("CATALOG_T"));
    QCOMPARE(stored.size(), expected.size());
    for (int i = 0; i < stored.size(); ++i) {
        FieldDef got = stored[i];
        QCOMPARE(got.name.toUpper(), expected[i].name);
        got.name = expected[i].name;
        QCOMPARE(got, expected[i]);
    }

    const IndexDefs indexes = m_conn->tableIndexDefs(QStringLiteral("CATALOG_T"));
    QCOMPARE(indexes.size(), 3);
    QVERIFY(indexes[0].primary);
    QCOMPARE(indexes[0].fields.toUpper(), QStringLiteral("K"));
    const int s = findIndexDef(indexes, QStringLiteral("CAT_S"));
    const int f = findIndexDef(indexes, QStringLiteral("CAT_F"));
    QVERIFY(s > 0 && f > 0);
    QCOMPARE(indexes[s].fields.toUpper(), QStringLiteral("S;D"));
    QVERIFY(indexes[s].unique && !indexes[s].primary && !indexes[s].descending);
    QCOMPARE(indexes[f].fields.toUpper(), QStringLiteral("F"));
    QVERIFY(!indexes[f].unique && indexes[f].descending);
}

void SqlDriverSuite::valuesRoundTrip_data()
{
    QTest::addColumn<FieldDef>("field");
    QTest::addColumn<QVariant>("value");
    QByteArray blob(70000, '\0');
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char((i * 31 + 7) & 0xff);
    const QString memo = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy. ").repeated(1000);
    QTest::newRow("text") << FieldDef("V", FieldType::String, 40)
                          << QVariant(QStringLiteral(R"(Žluťoučký kůň 'quoted' "x")"));
    QTest::newRow("smallint") << FieldDef("V", FieldType::SmallInt) << QVariant(-32768);
    QTest::newRow("integer max") << FieldDef("V", FieldType::Integer) << QVariant(2147483647);
    QTest::newRow("integer min") << FieldDef("V", FieldType::Integer) << QVariant(-2147483647 - 1);
    QTest::newRow("true") << FieldDef("V", FieldType::Boolean) << QVariant(true);
    QTest::newRow("false") << FieldDef("V", FieldType::Boolean) << QVariant(false);
    QTest::newRow("float") << FieldDef("V", FieldType::Float) << QVariant(1.0 / 3.0);
    QTest::newRow("currency") << FieldDef("V", FieldType::Currency) << money("123456789.1234");
    QTest::newRow("negative currency") << FieldDef("V", FieldType::Currency) << money("-0.0001");
    QTest::newRow("bcd") << FieldDef("V", FieldType::BCD, 2, false, 10) << QVariant(-12345.67);
    QTest::newRow("date") << FieldDef("V", FieldType::Date) << QVariant(QDate(2024, 2, 29));
    QTest::newRow("time") << FieldDef("V", FieldType::Time) << QVariant(QTime(13, 45, 7, 250));
    QTest::newRow("date-time") << FieldDef("V", FieldType::DateTime)
                               << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 125)));
    QTest::newRow("bytes") << FieldDef("V", FieldType::Bytes, 4)
                           << QVariant(QByteArray("\x00\xff\x01\x80", 4));
    QTest::newRow("blob") << FieldDef("V", FieldType::Blob) << QVariant(blob);
    QTest::newRow("memo") << FieldDef("V", FieldType::Memo) << QVariant(memo);
    QTest::newRow("null") << FieldDef("V", FieldType::Date) << QVariant();
}

void SqlDriverSuite::valuesRoundTrip()
{
    QFETCH(FieldDef, field);
    QFETCH(QVariant, value);
    makeTable(QStringLiteral("VALS"), {FieldDef("K", FieldType::Integer, 0, true), field},
              {primaryKey(QStringLiteral("K"))});
    auto table = m_conn->openTable(opening(QStringLiteral("VALS")));
    Record row(2);
    row[0] = 1;
    row[1] = value;
    table->insertRow(row);

    auto reread = m_conn->openTable(opening(QStringLiteral("VALS")));
    Record got(2);
    QVERIFY(reread->readRow(0, got));
    // A server without a money type keeps the amount as an exact decimal.
    QVariant expected = value;
    if (m_conn->tableFieldDefs(QStringLiteral("VALS"))[1].type == FieldType::BCD &&
        field.type == FieldType::Currency)
        expected = value.value<Currency>().toDouble();
    QCOMPARE(got.at(1).isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(got.at(1).typeName(), expected.typeName());
        QCOMPARE(got.at(1), expected);
    }
    // The same value as a query result.
    auto query =
        m_conn->openQuery(m_db.sql(QStringLiteral(R"(SELECT "K", "V" FROM "VALS")")), {}, false);
    QVERIFY(query->readRow(0, got));
    if (m_db.isFirebird() && field.type == FieldType::Bytes)
        QEXPECT_FAIL("", "Qt's Firebird driver hands binary strings of a query over as text",
                     Continue);
    QCOMPARE(got.at(1), expected);

    // The value as read identifies the row: a change made from it is not
    // taken for another user's (the update compares what was read).
    if (expected.isValid()) {
        Record cleared = got;
        cleared[1] = QVariant();
        QVERIFY(reread->readRow(0, got));
        reread->updateRow(got.rowId, got, cleared);
        auto after = m_conn->openTable(opening(QStringLiteral("VALS")));
        QVERIFY(after->readRow(0, got));
        QVERIFY(!got.at(1).isValid());
    }
}

void SqlDriverSuite::changesOfAnotherUserAreNotOverwritten()
{
    makePeople();
    // Another user: a connection of its own, as another program has.
    const std::unique_ptr<Connection> otherUser = m_db.connect();
    QVERIFY(otherUser);
    auto mine = m_conn->openTable(opening(QStringLiteral("PEOPLE")));
    auto theirs = otherUser->openTable(opening(QStringLiteral("PEOPLE")));
    Record read(4);
    QVERIFY(mine->readRow(0, read)); // Adams of Boston, read by both
    QCOMPARE(read.at(1).toString(), QStringLiteral("Adams"));

    Record their = read;
    their[2] = QStringLiteral("Denver");
    theirs->updateRow(read.rowId, read, their);

    // The same field from the stale values: refused, nothing written.
    Record stale = read;
    stale[2] = QStringLiteral("Austin");
    QCOMPARE(errorOf([&] { mine->updateRow(read.rowId, read, stale); }),
             QStringLiteral("Record changed by another user."));
    // Another field: the row still holds what was read of it.
    Record other = read;
    other[1] = QStringLiteral("Adamson");
    mine->updateRow(read.rowId, read, other);
    QCOMPARE(serverIds(QStringLiteral(
                 R"(SELECT "ID" FROM "PEOPLE" WHERE "NAME" = 'Adamson' AND "CITY" = 'Denver')")),
             QList<int>({1}));
    // A field that was NULL when read and is not any more.
    QVERIFY(mine->readRow(3, read)); // Davis, no city
    QVERIFY(!read.at(2).isValid());
    their = read;
    their[2] = QStringLiteral("Reno");
    theirs->updateRow(read.rowId, read, their);
    stale = read;
    stale[2] = QStringLiteral("Tulsa");
    QCOMPARE(errorOf([&] { mine->updateRow(read.rowId, read, stale); }),
             QStringLiteral("Record changed by another user."));
}

void SqlDriverSuite::pagingReachesEveryRow()
{
    makeBig();
    QList<int> expected;
    for (int id = 1; id <= kBigRows; ++id)
        expected.append(id);

    auto forward = m_conn->openTable(opening(QStringLiteral("BIG")));
    QCOMPARE(forward->rowCount(), qint64(kBigRows));
    QCOMPARE(readForward(*forward), expected);
    QCOMPARE(forward->rowCount(), qint64(kBigRows));

    // From the last row backwards on a fresh source: the last page comes
    // first, then the pages before it.
    auto backward = m_conn->openTable(opening(QStringLiteral("BIG")));
    QCOMPARE(readBackward(*backward), expected);

    auto jumping = m_conn->openTable(opening(QStringLiteral("BIG")));
    for (qint64 p :
         {qint64(kBigRows - 1), qint64(0), qint64(kBigRows / 2), qint64(kBigRows / 2 - 1),
          qint64(kBigRows - 2), qint64(3), qint64(kBigRows * 2 / 3), qint64(kBigRows - 1)})
        QCOMPARE(idAt(*jumping, p), int(p + 1));
    Record r(3);
    QVERIFY(!jumping->readRow(kBigRows, r));
    QVERIFY(!jumping->readRow(-1, r));
    for (int id : {1, 777, kBigRows})
        QCOMPARE(jumping->positionOf(QVariant(id)), qint64(id - 1));
    QCOMPARE(jumping->positionOf(QVariant(kBigRows + 5)), qint64(-1));

    // Past the end without a count first: the end is found, not guessed.
    auto past = m_conn->openTable(opening(QStringLiteral("BIG")));
    QVERIFY(!past->readRow(kBigRows + 100, r));
    QCOMPARE(past->rowCount(), qint64(kBigRows));
}

void SqlDriverSuite::indexOrder_data()
{
    QTest::addColumn<QString>("indexName");
    QTest::addColumn<QString>("orderBy");
    QTest::newRow("nullable, repeated") << "GRP_IX"
                                        << R"("GRP", "ID")";
    QTest::newRow("descending") << "GRP_DESC"
                                << R"("GRP" DESC, "ID")";
    QTest::newRow("unique") << "NAME_IX"
                            << R"("NAME")";
    QTest::newRow("primary") << ""
                             << R"("ID")";
}

void SqlDriverSuite::indexOrder()
{
    QFETCH(QString, indexName);
    QFETCH(QString, orderBy);
    makeBig();
    const QList<int> expected =
        serverIds(QStringLiteral(R"(SELECT "ID" FROM "BIG" ORDER BY )") + orderBy);
    QCOMPARE(expected.size(), kBigRows);

    auto forward = m_conn->openTable(opening(QStringLiteral("BIG"), indexName));
    QCOMPARE(readForward(*forward), expected);
    auto backward = m_conn->openTable(opening(QStringLiteral("BIG")));
    backward->setIndexName(indexName);
    QCOMPARE(readBackward(*backward), expected);

    auto positions = m_conn->openTable(opening(QStringLiteral("BIG"), indexName));
    for (int p : {0, 1, 500, 1234, kBigRows - 1})
        QCOMPARE(positions->positionOf(QVariant(expected[p])), qint64(p));
}

void SqlDriverSuite::findKeyAndRange()
{
    makeBig();
    const QList<int> order =
        serverIds(QStringLiteral(R"(SELECT "ID" FROM "BIG" ORDER BY "GRP", "ID")"));
    auto table = m_conn->openTable(opening(QStringLiteral("BIG"), QStringLiteral("GRP_IX")));
    QCOMPARE(table->indexFieldNames().join(u';').toUpper(), QStringLiteral("GRP"));

    auto firstWith = [&](const QVariant &grp) -> qint64 {
        for (int p = 0; p < order.size(); ++p) {
            if (groupOf(order[p]) == grp && groupOf(order[p]).isNull() == grp.isNull())
                return p;
        }
        return -1;
    };
    QCOMPARE(table->findKey({3}, false), firstWith(3));
    QCOMPARE(table->findKey({3}, true), firstWith(3));
    QCOMPARE(table->findKey({QVariant()}, false), firstWith(QVariant()));
    QCOMPARE(table->findKey({100}, false), qint64(-1));
    QCOMPARE(idAt(*table, firstWith(5)), order[firstWith(5)]);
    // Nearest: the first row at or after the key in the index order.
    const qint64 nearest = table->findKey({QVariant(-1)}, true);
    QCOMPARE(nearest, firstWith(0));
    QCOMPARE(table->findKey({QVariant(-1)}, false), qint64(-1));
    QVERIFY(!errorOf([&] { table->findKey({1, 2}, false); }).isEmpty());

    table->setRange({2}, {4});
    QList<int> inRange;
    for (int id : order) {
        const QVariant g = groupOf(id);
        if (!g.isNull() && g.toInt() >= 2 && g.toInt() <= 4)
            inRange.append(id);
    }
    QCOMPARE(table->rowCount(), qint64(inRange.size()));
    QCOMPARE(readForward(*table), inRange);
    QCOMPARE(table->findKey({3}, false), qint64(inRange.indexOf(order[firstWith(3)])));
    QCOMPARE(table->positionOf(QVariant(order[firstWith(6)])), qint64(-1));
    table->setRange({5}, {});
    QCOMPARE(idAt(*table, 0), order[firstWith(5)]);
    table->cancelRange();
    QCOMPARE(table->rowCount(), qint64(kBigRows));

    auto natural = m_conn->openTable(opening(QStringLiteral("BIG")));
    natural->setIndexName(QString());
    QVERIFY(!natural->indexFieldNames().isEmpty()); // the primary key
    QVERIFY(!errorOf([&] { natural->setIndexName(QStringLiteral("NO_SUCH")); }).isEmpty());
}

void SqlDriverSuite::writesByKey()
{
    makePeople();
    auto table = m_conn->openTable(opening(QStringLiteral("PEOPLE")));
    QVERIFY(table->canModify());

    Record row(4);
    row[0] = 7;
    row[1] = QStringLiteral("Evans");
    row[3] = QDate(1980, 5, 6);
    const RowId id = table->insertRow(row);
    QCOMPARE(table->positionOf(id), qint64(4));
    Record got(4);
    QVERIFY(table->readRow(4, got));
    QCOMPARE(got.at(1).toString(), QStringLiteral("Evans"));
    QVERIFY(got.isNull(2));
    QCOMPARE(got.rowId, id);

    // A plain change keeps the id; a key change moves the row.
    Record changed = got;
    changed[2] = QStringLiteral("Denver");
    QCOMPARE(table->updateRow(id, got, changed), id);
    QVERIFY(table->readRow(4, got));
    QCOMPARE(got.at(2).toString(), QStringLiteral("Denver"));

    QVERIFY(table->readRow(0, got)); // ID 1
    const RowId oldId = got.rowId;
    changed = got;
    changed[0] = 10;
    const RowId newId = table->updateRow(oldId, got, changed);
    QVERIFY(newId != oldId);
    QCOMPARE(table->positionOf(newId), qint64(4));
    QCOMPARE(table->positionOf(oldId), qint64(-1));
    QCOMPARE(idAt(*table, 0), 2);

    table->deleteRow(newId, changed);
    QCOMPARE(table->rowCount(), qint64(4));
    QCOMPARE(table->positionOf(newId), qint64(-1));
    QCOMPARE(errorOf([&] { table->deleteRow(newId, changed); }),
             QStringLiteral("Record not found"));
    QCOMPARE(errorOf([&] { table->updateRow(newId, changed, row); }),
             QStringLiteral("Record changed by another user."));
    QCOMPARE(serverIds(QStringLiteral(R"(SELECT "ID" FROM "PEOPLE" ORDER BY "ID")")),
             QList<int>({2, 3, 4, 7}));

    table->emptyTable();
    QCOMPARE(table->rowCount(), qint64(0));
    QVERIFY(!table->readRow(0, got));
}

void SqlDriverSuite::autoIncrementKey()
{
    makeTable(QStringLiteral("NUMBERED"),
              {FieldDef("ID", FieldType::AutoInc), FieldDef("NAME", FieldType::String, 10)},
              {primaryKey(QStringLiteral("ID"))});
    QCOMPARE(m_conn->tableFieldDefs(QStringLiteral("NUMBERED"))[0].type, FieldType::AutoInc);
    auto table = m_conn->openTable(opening(QStringLiteral("NUMBERED")));
    Record row(2);
    row[1] = QStringLiteral("one");
    const RowId first = table->insertRow(row);
    row[1] = QStringLiteral("two");
    const RowId second = table->insertRow(row);
    QVERIFY(first.isValid() && second.isValid() && first != second);
    Record got(2);
    QVERIFY(table->readRow(table->positionOf(second), got));
    QCOMPARE(got.at(1).toString(), QStringLiteral("two"));
    QCOMPARE(got.rowId, second);
    QVERIFY(got.at(0).toInt() > 0);
}

void SqlDriverSuite::readOnlyTables()
{
    makeTable(QStringLiteral("NOKEY"),
              {FieldDef("A", FieldType::Integer), FieldDef("B", FieldType::String, 10)}, {});
    for (int i = 0; i < 3; ++i)
        m_conn->execute(
            m_db.sql(QStringLiteral(R"(INSERT INTO "NOKEY" ("A", "B") VALUES (?, 'x'))")),
            {{QString(), i}});
    auto keyless = m_conn->openTable(opening(QStringLiteral("NOKEY")));
    QVERIFY(!keyless->canModify());
    QCOMPARE(keyless->rowCount(), qint64(3));
    Record r(2);
    QVERIFY(keyless->readRow(2, r));
    QCOMPARE(keyless->positionOf(r.rowId), qint64(2));
    const QString why = errorOf([&] { keyless->insertRow(r); });
    QVERIFY2(why.contains(QStringLiteral("no primary key")), qPrintable(why));
    QCOMPARE(keyless->rowCount(), qint64(3));
    // Emptying names no row: a table without a key is emptied whole (an
    // import replacing its records).
    QCOMPARE(errorOf([&] { keyless->emptyTable(); }), QString());
    QCOMPARE(keyless->rowCount(), qint64(0));

    makePeople();
    TableOpenOptions options = opening(QStringLiteral("PEOPLE"));
    options.readOnly = true;
    auto readOnly = m_conn->openTable(options);
    QVERIFY(!readOnly->canModify());
    r.resize(4);
    QVERIFY(readOnly->readRow(0, r));
    QCOMPARE(errorOf([&] { readOnly->deleteRow(r.rowId, r); }),
             QStringLiteral("Cannot modify a read-only dataset"));
    QCOMPARE(errorOf([&] { readOnly->emptyTable(); }),
             QStringLiteral("Cannot modify a read-only dataset"));
    QCOMPARE(readOnly->rowCount(), qint64(4));

    m_conn->execute(
        m_db.sql(QStringLiteral(
            R"(CREATE VIEW "BOSTON" AS SELECT "ID", "NAME" FROM "PEOPLE" WHERE "CITY" = 'Boston')")),
        {});
    auto view = m_conn->openTable(opening(QStringLiteral("BOSTON")));
    QVERIFY(!view->canModify());
    QCOMPARE(view->rowCount(), qint64(2));
    m_conn->deleteTable(QStringLiteral("BOSTON"));
    QVERIFY(!m_conn->tableExists(QStringLiteral("BOSTON")));
}

// The server's words as Qt's driver hands them over, without the SQLSTATE
// in brackets that Qt's PostgreSQL driver appends (the code is the error's
// kind, not part of its message).
static QString serverWords(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    const QString code = u'(' + error.nativeErrorCode() + u')';
    return text.endsWith(code) ? text.chopped(code.size()).trimmed() : text;
}

void SqlDriverSuite::serverMessagesUnchanged()
{
    makePeople();
    QString expected;
    {
        QtConnection raw(m_db);
        QSqlQuery q(raw.db());
        QVERIFY(!q.exec(
            m_db.sql(QStringLiteral(R"(INSERT INTO "PEOPLE" ("ID", "NAME") VALUES (1, 'Twin'))"))));
        expected = serverWords(q.lastError());
    }
    QVERIFY(!expected.isEmpty());
    auto table = m_conn->openTable(opening(QStringLiteral("PEOPLE")));
    Record row(4);
    row[0] = 1;
    row[1] = QStringLiteral("Twin");
    QCOMPARE(errorOf([&] { table->insertRow(row); }), expected);
    QCOMPARE(table->rowCount(), qint64(4));

    const QString bad =
        m_db.sql(QStringLiteral(R"(SELECT "NAME" FROM "PEOPLE" WHERE NO_SUCH_COLUMN = 1)"));
    QString badExpected;
    {
        QtConnection raw(m_db);
        QSqlQuery q(raw.db());
        QVERIFY(!q.exec(bad));
        badExpected = serverWords(q.lastError());
    }
    QCOMPARE(errorOf([&] { m_conn->openQuery(bad, {}, false); }), badExpected);
    QCOMPARE(errorOf([&] { m_conn->openTable(opening(QStringLiteral("NO_SUCH_TABLE"))); }),
             QStringLiteral("Table 'NO_SUCH_TABLE' does not exist"));
}

void SqlDriverSuite::transactions()
{
    makePeople();
    auto table = m_conn->openTable(opening(QStringLiteral("PEOPLE")));
    Record row(4);
    m_conn->startTransaction();
    QVERIFY(m_conn->inTransaction());
    row[0] = 20;
    row[1] = QStringLiteral("Inside");
    table->insertRow(row);
    row[0] = 1; // taken
    QVERIFY(!errorOf([&] { table->insertRow(row); }).isEmpty());
    // The failed write undid itself alone: the transaction goes on.
    QVERIFY(m_conn->inTransaction());
    row[0] = 21;
    table->insertRow(row);
    QCOMPARE(table->rowCount(), qint64(6));
    QVERIFY(!errorOf([&] { m_conn->startTransaction(); }).isEmpty());
    m_conn->rollback();
    QVERIFY(!m_conn->inTransaction());
    table->refresh();
    QCOMPARE(table->rowCount(), qint64(4));
    QCOMPARE(serverIds(QStringLiteral(R"(SELECT "ID" FROM "PEOPLE" ORDER BY "ID")")),
             QList<int>({1, 2, 3, 4}));

    m_conn->startTransaction();
    row[0] = 30;
    table->insertRow(row);
    m_conn->commit();
    QCOMPARE(serverIds(QStringLiteral(R"(SELECT "ID" FROM "PEOPLE" WHERE "ID" = 30)")),
             QList<int>({30}));
    QVERIFY(!errorOf([&] { m_conn->commit(); }).isEmpty());
    QVERIFY(!errorOf([&] { m_conn->rollback(); }).isEmpty());
}

void SqlDriverSuite::readOnlyQueries()
{
    makePeople();
    makeBig();
    auto joined = m_conn->openQuery(
        m_db.sql(QStringLiteral(
            R"(SELECT "P"."NAME", "P"."BORN", "B"."GRP" FROM "PEOPLE" "P" JOIN "BIG" "B" ON "B"."ID" = "P"."ID" ORDER BY "P"."ID")")),
        {}, false);
    QVERIFY(!joined->canModify());
    const FieldDefs defs = joined->fieldDefs();
    QCOMPARE(defs.size(), 3);
    QCOMPARE(defs[1].type, FieldType::Date); // known from the catalog
    QCOMPARE(joined->rowCount(), qint64(4));
    Record r(3);
    QVERIFY(joined->readRow(0, r));
    QCOMPARE(r.at(0).toString(), QStringLiteral("Adams"));
    QCOMPARE(r.at(1), QVariant(QDate(1970, 1, 15)));
    QCOMPARE(errorOf([&] { joined->deleteRow(r.rowId, r); }),
             QStringLiteral("Cannot modify a read-only dataset"));

    // A big result: counted, read to the end, and its last rows reached
    // directly.
    const QString sql = m_db.sql(
        QStringLiteral(R"(SELECT "ID", "NAME" FROM "BIG" WHERE "ID" > :low ORDER BY "ID" DESC)"));
    auto big = m_conn->openQuery(sql, {{QStringLiteral("low"), 100}}, false);
    QCOMPARE(big->rowCount(), qint64(kBigRows - 100));
    QCOMPARE(idAt(*big, kBigRows - 101), 101);
    QCOMPARE(idAt(*big, 0), kBigRows);
    auto sequential = m_conn->openQuery(sql, {{QStringLiteral("low"), 100}}, false);
    const QList<int> all = readForward(*sequential);
    QCOMPARE(all.size(), kBigRows - 100);
    QCOMPARE(all.front(), kBigRows);
    QCOMPARE(all.back(), 101);
    QCOMPARE(sequential->positionOf(QVariant(qint64(5))), qint64(5));
    QCOMPARE(idAt(*sequential, 10), kBigRows - 10);

    auto aggregate =
        m_conn->openQuery(m_db.sql(QStringLiteral(R"(SELECT COUNT(*) FROM "BIG")")), {}, false);
    QCOMPARE(aggregate->rowCount(), qint64(1));
    QVERIFY(aggregate->readRow(0, r));
    QCOMPARE(r.at(0).toLongLong(), qint64(kBigRows));
}

void SqlDriverSuite::queryParametersAreBound()
{
    makePeople();
    const QString sql = m_db.sql(
        QStringLiteral(R"(SELECT "ID" FROM "PEOPLE" WHERE "NAME" = :Name OR "CITY" = :name)"));
    auto hostile =
        m_conn->openQuery(sql, {{QStringLiteral("NAME"), QStringLiteral("x' OR '1'='1")}}, false);
    QCOMPARE(hostile->rowCount(), qint64(0));
    auto adams = m_conn->openQuery(sql, {{QStringLiteral("name"), QStringLiteral("Adams")}}, false);
    QCOMPARE(readForward(*adams), QList<int>({1}));
    auto positional = m_conn->openQuery(
        m_db.sql(QStringLiteral(
            R"(SELECT "ID" FROM "PEOPLE" WHERE "ID" > ? AND "ID" < ? ORDER BY "ID")")),
        {{QString(), 1}, {QString(), 4}}, false);
    QCOMPARE(readForward(*positional), QList<int>({2, 3}));
    // Text that looks like a parameter inside quotes is text.
    auto literal = m_conn->openQuery(
        m_db.sql(
            QStringLiteral(R"(SELECT "ID" FROM "PEOPLE" WHERE "NAME" <> ':name' ORDER BY "ID")")),
        {}, false);
    QCOMPARE(literal->rowCount(), qint64(4));
    QCOMPARE(errorOf([&] { m_conn->openQuery(sql, {}, false); }),
             QStringLiteral("No value for parameter 'Name'"));
    QCOMPARE(serverIds(QStringLiteral(R"(SELECT COUNT(*) FROM "PEOPLE")")), QList<int>({4}));
}

// The connection's SQL style writes names and literals the server reads
// back as the same values: a statement written only with it stores a row
// that the driver then reads as it was given.
void SqlDriverSuite::styleWritesWhatTheServerReads()
{
    makePeople();
    const SqlStyle style = m_conn->sqlStyle();
    const QVariantList values = {7, QStringLiteral("it's \\ :x ? \"q\""), QVariant(),
                                 QDate(1999, 12, 31)};
    QStringList names;
    QStringList literals;
    const QStringList columns = {"ID", "NAME", "CITY", "BORN"};
    for (int i = 0; i < columns.size(); ++i) {
        names.append(style.quoteName(columns[i]));
        literals.append(style.literal(values[i]));
    }
    m_conn->execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(style.quoteName(QStringLiteral("PEOPLE")), names.join(u','), literals.join(u',')),
        {});
    auto result =
        m_conn->openQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                              .arg(names.join(u','), style.quoteName(QStringLiteral("PEOPLE")),
                                   names[0], SqlStyle::paramMarker(QStringLiteral("id"))),
                          {{QStringLiteral("id"), 7}}, false);
    Record r(4);
    QVERIFY(result->readRow(0, r));
    QCOMPARE(r.at(0).toInt(), 7);
    QCOMPARE(r.at(1).toString(), values[1].toString());
    QVERIFY(r.at(2).isNull());
    QCOMPARE(r.at(3).toDate(), values[3].toDate());
}

// What a query lists as its parameters is what the driver binds, on the
// server itself: each statement runs with a value for exactly the listed
// names (the value is the parameter's name, so a name bound in the wrong
// place finds no row).
void SqlDriverSuite::parametersListedAreParametersBound_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<bool>("postgresOnly");
    const QString from = QStringLiteral(R"(SELECT "ID" FROM "PEOPLE" WHERE )");
    QTest::newRow("twice, any case") << from + R"("NAME" = :Adams OR "CITY" = :adams ORDER BY "ID")"
                                     << QStringList{"Adams"} << QList<int>{1} << false;
    QTest::newRow("in text, a quoted name and comments")
        << from + R"("NAME" <> ':Clark' /* :Baker */ AND "NAME" = :Davis -- :x
ORDER BY "ID")"
        << QStringList{"Davis"} << QList<int>{4} << false;
    QTest::newRow("a quote inside a comment")
        << from + "\"NAME\" = :Adams -- it's\nOR \"NAME\" = :Baker ORDER BY \"ID\""
        << QStringList{"Adams", "Baker"} << QList<int>{1, 2} << false;
    QTest::newRow("time-like text") << from + R"("NAME" = :Baker AND '12:30' <> '')"
                                    << QStringList{"Baker"} << QList<int>{2} << false;
    QTest::newRow("cast, then a parameter") << from + R"("ID"::text <> '' AND "NAME" = :Clark)"
                                            << QStringList{"Clark"} << QList<int>{3} << true;
    QTest::newRow("dollar-quoted text")
        << from + R"("NAME" <> $$ :Adams $$ AND "CITY" = :Boston ORDER BY "ID")"
        << QStringList{"Boston"} << QList<int>{1, 3} << true;
    QTest::newRow("tagged dollar-quoted text") << from + R"("NAME" <> $q$ :x $q$ AND "NAME"=:Adams)"
                                               << QStringList{"Adams"} << QList<int>{1} << true;
    QTest::newRow("dollar-quoted text with quotes and a backslash")
        << from + R"("NAME"=:Davis AND $$it's "\ :x?$$ = 'it''s "\ :x?')" << QStringList{"Davis"}
        << QList<int>{4} << true;
}

void SqlDriverSuite::parametersListedAreParametersBound()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, ids);
    QFETCH(bool, postgresOnly);
    if (postgresOnly && !m_db.isPostgres())
        QSKIP("PostgreSQL syntax");
    makePeople();
    sql = m_db.sql(sql);
    QCOMPARE(sqlParamNames(sql), names);
    QueryParams params;
    for (const QString &name : names)
        params.append({name, name});
    std::unique_ptr<RecordSource> result;
    QCOMPARE(errorOf([&] { result = m_conn->openQuery(sql, params, false); }), QString());
    QCOMPARE(readForward(*result), ids);
}

void SqlDriverSuite::liveQueries()
{
    makePeople();
    auto live = m_conn->openQuery(
        m_db.sql(QStringLiteral(
            R"(SELECT "NAME", "ID" AS IDENT, "BORN" FROM "PEOPLE" WHERE "CITY" = :city ORDER BY "NAME")")),
        {{QStringLiteral("city"), QStringLiteral("Boston")}}, true);
    QVERIFY(live->canModify());
    const FieldDefs defs = live->fieldDefs();
    QCOMPARE(defs.size(), 3);
    QCOMPARE(defs[1].name.toUpper(), QStringLiteral("IDENT"));
    QCOMPARE(defs[2].type, FieldType::Date);
    QCOMPARE(live->rowCount(), qint64(2));
    Record r(3);
    QVERIFY(live->readRow(1, r)); // Clark, ID 3
    QCOMPARE(r.at(0).toString(), QStringLiteral("Clark"));
    Record changed = r;
    changed[0] = QStringLiteral("Clarke");
    const RowId id = live->updateRow(r.rowId, r, changed);
    QCOMPARE(live->positionOf(id), qint64(1));
    {
        QtConnection raw(m_db);
        QSqlQuery q(raw.db());
        QVERIFY(q.exec(m_db.sql(QStringLiteral(R"(SELECT "NAME" FROM "PEOPLE" WHERE "ID" = 3)"))) &&
                q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Clarke"));
    }
    Record added(3);
    added[0] = QStringLiteral("Aaron");
    added[1] = 9;
    const RowId newId = live->insertRow(added);
    QCOMPARE(serverIds(QStringLiteral(R"(SELECT "ID" FROM "PEOPLE" WHERE "NAME" = 'Aaron')")),
             QList<int>({9}));
    // Not in Boston: written, but not a row of this result.
    QCOMPARE(live->positionOf(newId), qint64(-1));
    QVERIFY(live->readRow(0, r));
    live->deleteRow(r.rowId, r);
    QCOMPARE(serverIds(QStringLiteral(R"(SELECT "ID" FROM "PEOPLE" WHERE "ID" = 1)")),
             QList<int>());

    // A bare * on one table is live too.
    auto star = m_conn->openQuery(
        m_db.sql(QStringLiteral(R"(SELECT * FROM "PEOPLE" ORDER BY "ID")")), {}, true);
    QVERIFY(star->canModify());
    QCOMPARE(star->fieldDefs().size(), 4);
    r.resize(4);
    QVERIFY(star->readRow(0, r));
    QCOMPARE(r.at(0).toInt(), 2);
}

void SqlDriverSuite::liveRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("join")
        << R"(SELECT "P"."NAME" FROM "PEOPLE" "P" JOIN "NOKEY" "N" ON "N"."A" = "P"."ID")";
    QTest::newRow("aggregate") << R"(SELECT COUNT(*) FROM "PEOPLE")";
    QTest::newRow("distinct") << R"(SELECT DISTINCT "CITY" FROM "PEOPLE")";
    QTest::newRow("grouped") << R"(SELECT "CITY" FROM "PEOPLE" GROUP BY "CITY")";
    QTest::newRow("union") << R"(SELECT "NAME" FROM "PEOPLE" UNION SELECT "B" FROM "NOKEY")";
    QTest::newRow("expression") << R"(SELECT "ID", "NAME" || 'x' FROM "PEOPLE")";
    QTest::newRow("no key") << R"(SELECT "A", "B" FROM "NOKEY")";
}

void SqlDriverSuite::liveRefused()
{
    QFETCH(QString, sql);
    makePeople();
    if (!m_conn->tableExists(QStringLiteral("NOKEY")))
        makeTable(QStringLiteral("NOKEY"),
                  {FieldDef("A", FieldType::Integer), FieldDef("B", FieldType::String, 10)}, {});
    sql = m_db.sql(sql);
    const QString why = errorOf([&] { m_conn->openQuery(sql, {}, true); });
    QVERIFY2(why.startsWith(QStringLiteral("The query result cannot be modified")),
             qPrintable(why));
    auto readOnly = m_conn->openQuery(sql, {}, false);
    QVERIFY(!readOnly->canModify());
    QVERIFY(readOnly->rowCount() >= 0);
}

void SqlDriverSuite::executeCountsChangedRows()
{
    makePeople();
    QCOMPARE(m_conn->execute(
                 m_db.sql(QStringLiteral(R"(UPDATE "PEOPLE" SET "CITY" = :c WHERE "ID" <= 2)")),
                 {{QStringLiteral("c"), QStringLiteral("Xanadu")}}),
             qint64(2));
    // A statement that changes no rows says so, whatever came before it.
    QCOMPARE(
        m_conn->execute(m_db.sql(QStringLiteral(R"(CREATE TABLE "EXTRA_T" ("A" INTEGER))")), {}),
        qint64(0));
    QCOMPARE(
        m_conn->execute(m_db.sql(QStringLiteral(R"(DELETE FROM "PEOPLE" WHERE "ID" > 100)")), {}),
        qint64(0));
    QCOMPARE(m_conn->execute(
                 m_db.sql(QStringLiteral(R"(DELETE FROM "PEOPLE" WHERE "CITY" = 'Xanadu')")), {}),
             qint64(2));
    m_conn->deleteTable(QStringLiteral("EXTRA_T"));
}

void SqlDriverSuite::awkwardNames()
{
    const QString table = QStringLiteral("Order Lines");
    makeTable(table,
              {FieldDef("Line No", FieldType::Integer, 0, true),
               FieldDef("Select", FieldType::String, 10),
               FieldDef(R"(Qty "x")", FieldType::Integer),
               FieldDef("MixedCase", FieldType::Integer), FieldDef("1st", FieldType::Integer)},
              {primaryKey(QStringLiteral("Line No")),
               index(QStringLiteral("By Select"), QStringLiteral("Select"))});
    QVERIFY(m_conn->tableNames({}).contains(table));
    const FieldDefs defs = m_conn->tableFieldDefs(table);
    QCOMPARE(defs[2].name, QStringLiteral(R"(Qty "x")"));
    QCOMPARE(defs[3].name, QStringLiteral("MixedCase"));
    auto source = m_conn->openTable(opening(table, QStringLiteral("By Select")));
    for (int i = 1; i <= 3; ++i) {
        Record r(5);
        r[0] = i;
        r[1] = QStringLiteral("s%1").arg(4 - i);
        r[2] = i * 10;
        r[3] = i;
        r[4] = -i;
        source->insertRow(r);
    }
    QCOMPARE(source->findKey({QStringLiteral("s1")}, false), qint64(0));
    QCOMPARE(idAt(*source, 0), 3);
    auto live = m_conn->openQuery(
        m_db.sql(QStringLiteral(R"(SELECT * FROM "Order Lines" WHERE "Qty ""x""" > 10)")), {},
        true);
    QVERIFY(live->canModify());
    QCOMPARE(live->rowCount(), qint64(2));
    m_conn->deleteTable(table);
    QVERIFY(!m_conn->tableExists(table));
}

void SqlDriverSuite::tableListing()
{
    makePeople();
    const QStringList all = m_conn->tableNames({});
    QVERIFY(all.contains(QStringLiteral("PEOPLE"), Qt::CaseInsensitive));
    TableListOptions pattern;
    pattern.pattern = QStringLiteral("peo*");
    const QStringList matched = m_conn->tableNames(pattern);
    QCOMPARE(matched.size(), 1);
    QCOMPARE(matched[0].toUpper(), QStringLiteral("PEOPLE"));
    TableListOptions system;
    system.systemTables = true;
    QVERIFY(m_conn->tableNames(system).size() > all.size());
    QVERIFY(m_conn->tableExists(QStringLiteral("people")));
}

void SqlDriverSuite::connectFailureLeavesClosed()
{
    const QStringList before = QSqlDatabase::connectionNames();
    const ConnectParams bad = m_db.brokenParams();
    DriverRegistry registry;
    addSqlDrivers(registry);
    const QString why = errorOf([&] { registry.find(m_db.driverName())->connect(bad); });
    QVERIFY(!why.isEmpty());
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

void SqlDriverSuite::passwordNotKept()
{
    // The server's own password where it checks one, else any.
    ConnectParams p = m_db.params();
    if (p.password.isEmpty())
        p.password = QStringLiteral("pw-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString secret = p.password;
    DriverRegistry registry;
    addSqlDrivers(registry);
    const QStringList before = QSqlDatabase::connectionNames();
    auto conn = registry.find(m_db.driverName())->connect(p);
    conn->tableNames({});
    const QStringList after = QSqlDatabase::connectionNames();
    QCOMPARE(after.size(), before.size() + 1);
    for (const QString &name : after)
        QVERIFY(QSqlDatabase::database(name, false).password() != secret);
}
