#include "common/errors.h"
#include "engine/currency.h"
#include "engine/recordsource.h"
#include "sqldriver/servertests.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

using namespace dorvane;
using namespace dorvane::sqltest;

// What only PostgreSQL does: its own types, schemas, bare names folded to
// small letters, NULLs sorting last, and per-column index directions.
class PostgresSpecifics : public ServerTestBase
{
    Q_OBJECT
public:
    using ServerTestBase::ServerTestBase;

protected:
    void prepare() override
    {
        exec("CREATE TYPE mood AS ENUM ('sad', 'happy')");
        exec("CREATE DOMAIN short_name AS varchar(5)");
    }

private slots:

    void serverTypes_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<FieldDef>("expected");
        const auto def = [](FieldType type, int size = 0, int precision = 0) {
            return FieldDef(QStringLiteral("c"), type, size, false, precision);
        };
        QTest::newRow("smallint") << "smallint" << def(FieldType::SmallInt);
        QTest::newRow("integer") << "integer" << def(FieldType::Integer);
        QTest::newRow("bigint") << "bigint" << def(FieldType::BCD, 0, 19);
        QTest::newRow("serial") << "serial" << def(FieldType::AutoInc);
        QTest::newRow("identity") << "integer generated always as identity"
                                  << def(FieldType::AutoInc);
        QTest::newRow("numeric(10,2)") << "numeric(10,2)" << def(FieldType::BCD, 2, 10);
        QTest::newRow("numeric") << "numeric" << def(FieldType::Float);
        QTest::newRow("money") << "money" << def(FieldType::Currency);
        QTest::newRow("real") << "real" << def(FieldType::Float);
        QTest::newRow("boolean") << "boolean" << def(FieldType::Boolean);
        QTest::newRow("date") << "date" << def(FieldType::Date);
        QTest::newRow("time") << "time" << def(FieldType::Time);
        QTest::newRow("timestamptz") << "timestamptz" << def(FieldType::DateTime);
        QTest::newRow("char(3)") << "char(3)" << def(FieldType::String, 3);
        QTest::newRow("varchar(9)") << "varchar(9)" << def(FieldType::String, 9);
        QTest::newRow("varchar") << "varchar" << def(FieldType::Memo);
        QTest::newRow("text") << "text" << def(FieldType::Memo);
        QTest::newRow("bytea") << "bytea" << def(FieldType::Blob);
        QTest::newRow("uuid") << "uuid" << def(FieldType::String, 36);
        QTest::newRow("jsonb") << "jsonb" << def(FieldType::Memo);
        QTest::newRow("enum") << "mood" << def(FieldType::String, 63);
        QTest::newRow("domain") << "short_name" << def(FieldType::String, 5);
        QTest::newRow("array") << "integer[]" << def(FieldType::Unknown);
    }
    void serverTypes()
    {
        QFETCH(QString, declared);
        QFETCH(FieldDef, expected);
        exec("DROP TABLE IF EXISTS typed");
        exec(QStringLiteral("CREATE TABLE typed (k integer PRIMARY KEY, c %1)").arg(declared));
        QCOMPARE(m_conn->tableFieldDefs(QStringLiteral("typed")).at(1), expected);
    }

    void serverValues()
    {
        exec("CREATE TABLE vals (k integer PRIMARY KEY, m money, c char(5), u uuid, a integer[], "
             "t timestamptz)");
        exec("INSERT INTO vals VALUES (1, 12.34, 'ab', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', "
             "'{1,2}', '2024-02-29 12:00:00+00')");
        auto table = m_conn->openTable(opening("vals"));
        Record r(6);
        QVERIFY(table->readRow(0, r));
        QCOMPARE(r.at(1), QVariant::fromValue(Currency::fromRaw(123400)));
        QCOMPARE(r.at(2), QVariant(QStringLiteral("ab")));
        QCOMPARE(r.at(3), QVariant(QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")));
        QVERIFY(r.isNull(4)); // a type the engine has no field for
        QCOMPARE(r.at(5).toDateTime().toUTC(),
                 QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));
        // Written back in the server's own text.
        Record changed = r;
        changed[1] = QVariant::fromValue(Currency::fromRaw(-52500));
        changed[3] = QStringLiteral("b0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
        table->updateRow(r.rowId, r, changed);
        table->refresh();
        QVERIFY(table->readRow(0, r));
        QCOMPARE(r.at(1), QVariant::fromValue(Currency::fromRaw(-52500)));
        QCOMPARE(r.at(3).toString().left(2), QStringLiteral("b0"));
    }

    void schemas()
    {
        exec("CREATE SCHEMA other");
        exec("CREATE TABLE other.things (id integer PRIMARY KEY, label text)");
        exec("CREATE TABLE things (id integer PRIMARY KEY)");
        exec("INSERT INTO other.things VALUES (1, 'elsewhere')");
        const QStringList names = m_conn->tableNames({});
        QVERIFY(names.contains(QStringLiteral("other.things")));
        QVERIFY(names.contains(QStringLiteral("things")));
        auto elsewhere = m_conn->openTable(opening("other.things"));
        QCOMPARE(elsewhere->fieldDefs().size(), 2);
        QCOMPARE(elsewhere->rowCount(), qint64(1));
        auto here = m_conn->openTable(opening("things"));
        QCOMPARE(here->fieldDefs().size(), 1);
        // A name typed in capitals finds the table a bare name made.
        QVERIFY(m_conn->tableExists(QStringLiteral("THINGS")));
        auto live = m_conn->openQuery(QStringLiteral("SELECT label FROM other.things"), {}, true);
        QVERIFY(live->canModify());
    }

    void mixedIndexDirections()
    {
        exec("CREATE TABLE pairs (id integer PRIMARY KEY, a integer, b integer)");
        exec("INSERT INTO pairs SELECT g, g % 3, CASE WHEN g % 4 = 0 THEN NULL ELSE g % 5 END "
             "FROM generate_series(1, 300) g");
        exec("CREATE INDEX pairs_mix ON pairs (a, b DESC)");
        exec("CREATE INDEX pairs_expr ON pairs ((a + b))");
        const IndexDefs defs = m_conn->tableIndexDefs(QStringLiteral("pairs"));
        QCOMPARE(defs.size(), 2); // the expression index cannot order rows
        QCOMPARE(defs[1].fields, QStringLiteral("a;b"));
        QVERIFY(!defs[1].descending);

        auto table = m_conn->openTable(opening("pairs", "pairs_mix"));
        QList<int> expected;
        {
            auto query = m_conn->openQuery(
                QStringLiteral("SELECT id FROM pairs ORDER BY a, b DESC, id"), {}, false);
            Record r(1);
            for (qint64 i = 0; query->readRow(i, r); ++i)
                expected.append(r.at(0).toInt());
        }
        QList<int> got;
        Record r(3);
        for (qint64 i = table->rowCount() - 1; i >= 0; --i) {
            QVERIFY(table->readRow(i, r));
            got.prepend(r.at(0).toInt());
        }
        QCOMPARE(got, expected);
        QCOMPARE(table->findKey({1, QVariant()}, false), qint64(expected.indexOf(4)));
    }
};

int main(int argc, char **argv)
{
    return runServerTests<PostgresSpecifics>(Backend::Postgres, argc, argv);
}

#include "tst_postgres.moc"
