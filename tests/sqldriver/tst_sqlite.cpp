#include "common/errors.h"
#include "engine/recordsource.h"
#include "sqldriver/servertests.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

using namespace dorvane;
using namespace dorvane::sqltest;

// What only SQLite files do: column types are whatever a program declared,
// values need not match them, rows have a hidden rowid, and the driver
// reads long runs of rows past Qt SQL.
class SqliteSpecifics : public ServerTestBase
{
    Q_OBJECT
public:
    using ServerTestBase::ServerTestBase;

private slots:

    void declaredTypes_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<FieldDef>("expected");
        const auto def = [](FieldType type, int size = 0, int precision = 0) {
            return FieldDef(QStringLiteral("C"), type, size, false, precision);
        };
        QTest::newRow("INT") << "INT" << def(FieldType::Integer);
        QTest::newRow("TINYINT") << "TINYINT" << def(FieldType::SmallInt);
        QTest::newRow("BIGINT") << "BIGINT" << def(FieldType::BCD, 0, 19);
        QTest::newRow("VARCHAR(12)") << "VARCHAR(12)" << def(FieldType::String, 12);
        QTest::newRow("NVARCHAR(5)") << "NVARCHAR(5)" << def(FieldType::String, 5);
        QTest::newRow("CHARACTER VARYING(7)")
            << "CHARACTER VARYING(7)" << def(FieldType::String, 7);
        QTest::newRow("CHAR") << "CHAR" << def(FieldType::String, 1);
        QTest::newRow("VARCHAR") << "VARCHAR" << def(FieldType::Memo);
        QTest::newRow("TEXT") << "TEXT" << def(FieldType::Memo);
        QTest::newRow("CLOB") << "CLOB" << def(FieldType::Memo);
        QTest::newRow("REAL") << "REAL" << def(FieldType::Float);
        QTest::newRow("DOUBLE PRECISION") << "DOUBLE PRECISION" << def(FieldType::Float);
        QTest::newRow("NUMERIC(8,3)") << "NUMERIC(8,3)" << def(FieldType::BCD, 3, 8);
        QTest::newRow("DECIMAL") << "DECIMAL" << def(FieldType::Float);
        QTest::newRow("MONEY") << "MONEY" << def(FieldType::Currency);
        QTest::newRow("BOOLEAN") << "BOOLEAN" << def(FieldType::Boolean);
        QTest::newRow("DATE") << "DATE" << def(FieldType::Date);
        QTest::newRow("TIME") << "TIME" << def(FieldType::Time);
        QTest::newRow("DATETIME") << "DATETIME" << def(FieldType::DateTime);
        QTest::newRow("TIMESTAMP WITH TIME ZONE")
            << "TIMESTAMP WITH TIME ZONE" << def(FieldType::DateTime);
        QTest::newRow("BLOB") << "BLOB" << def(FieldType::Blob);
        QTest::newRow("BINARY(4)") << "BINARY(4)" << def(FieldType::Bytes, 4);
        QTest::newRow("VARBINARY(9)") << "VARBINARY(9)" << def(FieldType::VarBytes, 9);
        // Anything SQLite keeps as it is given shows as text.
        QTest::newRow("no type") << "" << def(FieldType::String, 255);
        QTest::newRow("a name of its own") << "STRING" << def(FieldType::String, 255);
        QTest::newRow("MEDIUMTEXT") << "MEDIUMTEXT" << def(FieldType::Memo);
        FieldDef required = def(FieldType::Integer);
        required.required = true;
        QTest::newRow("NOT NULL") << "MEDIUMINT NOT NULL" << required;
    }
    void declaredTypes()
    {
        QFETCH(QString, declared);
        QFETCH(FieldDef, expected);
        exec(QStringLiteral("DROP TABLE IF EXISTS DT"));
        exec(QStringLiteral("CREATE TABLE DT (K INTEGER PRIMARY KEY, C %1)").arg(declared));
        QCOMPARE(m_conn->tableFieldDefs(QStringLiteral("DT")).at(1), expected);
    }

    void rowidTables()
    {
        exec(QStringLiteral("CREATE TABLE ROWID_ALIAS (ID INTEGER PRIMARY KEY, V TEXT)"));
        exec(QStringLiteral("CREATE TABLE COUNTED (ID INTEGER PRIMARY KEY AUTOINCREMENT, V TEXT)"));
        QCOMPARE(m_conn->tableFieldDefs(QStringLiteral("ROWID_ALIAS"))[0].type, FieldType::Integer);
        QCOMPARE(m_conn->tableFieldDefs(QStringLiteral("COUNTED"))[0].type, FieldType::AutoInc);
        // The rowid alias numbers rows the driver leaves it to.
        auto alias = m_conn->openTable(opening(QStringLiteral("ROWID_ALIAS")));
        Record r(2);
        r[1] = QStringLiteral("x");
        const RowId id = alias->insertRow(r);
        QCOMPARE(id.toInt(), 1);
        QCOMPARE(alias->indexDefs().size(), 1);
        QVERIFY(alias->indexDefs()[0].primary);

        // Without a key the rows come in rowid order, read-only.
        exec(QStringLiteral("CREATE TABLE PLAIN (V TEXT)"));
        for (const char *v : {"c", "a", "b"})
            exec(QStringLiteral("INSERT INTO PLAIN VALUES ('%1')").arg(QLatin1String(v)));
        exec(QStringLiteral("DELETE FROM PLAIN WHERE V = 'a'"));
        exec(QStringLiteral("INSERT INTO PLAIN VALUES ('d')"));
        auto plain = m_conn->openTable(opening(QStringLiteral("PLAIN")));
        QVERIFY(!plain->canModify());
        QStringList values;
        Record p(1);
        for (qint64 i = 0; plain->readRow(i, p); ++i)
            values.append(p.at(0).toString());
        QCOMPARE(values, QStringList({"c", "b", "d"}));
    }

    void withoutRowid()
    {
        exec(QStringLiteral("CREATE TABLE CODES (CODE TEXT PRIMARY KEY, N INT) WITHOUT ROWID"));
        exec(QStringLiteral("INSERT INTO CODES VALUES ('b', 2), ('a', 1), ('c', 3)"));
        auto codes = m_conn->openTable(opening(QStringLiteral("CODES")));
        QVERIFY(codes->canModify());
        Record r(2);
        QVERIFY(codes->readRow(0, r));
        QCOMPARE(r.at(0).toString(), QStringLiteral("a"));
        Record changed = r;
        changed[1] = 10;
        codes->updateRow(r.rowId, r, changed);
        QCOMPARE(codes->findKey({QStringLiteral("a")}, false), qint64(0));
        QVERIFY(codes->readRow(0, r));
        QCOMPARE(r.at(1).toInt(), 10);
    }

    void expressionIndexesLeftOut()
    {
        exec(QStringLiteral("CREATE TABLE WORDS (ID INTEGER PRIMARY KEY, W TEXT COLLATE NOCASE)"));
        exec(QStringLiteral("CREATE INDEX WORDS_LOWER ON WORDS (lower(W))"));
        exec(QStringLiteral("CREATE UNIQUE INDEX WORDS_W ON WORDS (W DESC)"));
        const IndexDefs defs = m_conn->tableIndexDefs(QStringLiteral("WORDS"));
        QCOMPARE(defs.size(), 2);
        QVERIFY(defs[0].primary);
        QCOMPARE(defs[1].name, QStringLiteral("WORDS_W"));
        QVERIFY(defs[1].unique && defs[1].descending && defs[1].caseInsensitive);
    }

    // Sequential reading past the page cache: a whole table straight from
    // one statement, interrupted by a write and taken up again.
    void longSequentialRead()
    {
        constexpr int rows = 20000;
        exec(QStringLiteral("CREATE TABLE LONG_T (ID INTEGER PRIMARY KEY, V TEXT, D DATE)"));
        {
            QSqlDatabase db = m_db.qtConnection(QStringLiteral("fill"));
            db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO LONG_T VALUES (?, ?, ?)"));
            for (int i = 1; i <= rows; ++i) {
                q.addBindValue(i * 2);
                q.addBindValue(i % 3 ? QVariant(QStringLiteral("v%1 ž").arg(i)) : QVariant());
                q.addBindValue(QDate(2000, 1, 1).addDays(i).toString(Qt::ISODate));
                q.exec();
            }
            db.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));

        auto table = m_conn->openTable(opening(QStringLiteral("LONG_T")));
        Record r(3);
        for (int i = 0; i < rows; ++i) {
            QVERIFY(table->readRow(i, r));
            QCOMPARE(r.at(0).toInt(), (i + 1) * 2);
            QCOMPARE(r.isNull(1), (i + 1) % 3 == 0);
            // The last row was changed while the first half was read.
            if (!r.isNull(1))
                QCOMPARE(r.at(1).toString(), i == rows - 1 ? QStringLiteral("changed")
                                                           : QStringLiteral("v%1 ž").arg(i + 1));
            QCOMPARE(r.at(2).toDate(), QDate(2000, 1, 1).addDays(i + 1));
            QCOMPARE(r.rowId.toInt(), (i + 1) * 2);
            if (i == rows / 2) {
                // A write closes the open statement; reading goes on by key.
                m_conn->execute(QStringLiteral("UPDATE LONG_T SET V = 'changed' WHERE ID = ?"),
                                {{QString(), rows * 2}});
            }
        }
        QVERIFY(!table->readRow(rows, r));
        QCOMPARE(table->rowCount(), qint64(rows));
        QVERIFY(table->readRow(rows - 1, r));
        QCOMPARE(r.at(1).toString(), QStringLiteral("changed"));
        QCOMPARE(table->positionOf(QVariant(rows)), qint64(rows / 2 - 1));
    }

    void missingFileIsNotCreated()
    {
        const QString path = m_db.tempPath(QStringLiteral("absent.sqlite"));
        QString message;
        try {
            ConnectParams p = m_db.params();
            p.params = {QStringLiteral("DATABASE NAME=") + path};
            TestDatabase::connectWith(p);
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        QVERIFY(!message.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void readOnlyOpenMode()
    {
        ConnectParams p = m_db.params();
        p.params.append(QStringLiteral("OPEN MODE=READ ONLY"));
        auto conn = TestDatabase::connectWith(p);
        QVERIFY(conn->tableExists(QStringLiteral("CODES")));
        QString message;
        try {
            conn->execute(QStringLiteral("DELETE FROM CODES"), {});
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("readonly")), qPrintable(message));
    }

    void awkwardPath()
    {
        const QString dir = m_db.tempPath(QStringLiteral("a dir #1 %20"));
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/my db?.sqlite");
        exec(QStringLiteral("VACUUM INTO '%1'").arg(path));
        ConnectParams p = m_db.params();
        p.params = {QStringLiteral("DATABASE NAME=") + path};
        auto conn = TestDatabase::connectWith(p);
        QVERIFY(conn->tableExists(QStringLiteral("CODES")));
    }

    // Values other programs stored that do not fit the declared type.
    void looseValues()
    {
        exec(QStringLiteral(
            "CREATE TABLE LOOSE (ID INTEGER PRIMARY KEY, D DATE, N INTEGER, S VARCHAR(5))"));
        exec(QStringLiteral("INSERT INTO LOOSE VALUES (1, '2024-01-02', '12', 42)"));
        exec(QStringLiteral("INSERT INTO LOOSE VALUES (2, '2024-1-2', 'abc', 1.5)"));
        exec(QStringLiteral("INSERT INTO LOOSE VALUES (3, 20240102, 3.0, NULL)"));
        auto table = m_conn->openTable(opening(QStringLiteral("LOOSE")));
        Record r(4);
        QVERIFY(table->readRow(0, r));
        QCOMPARE(r.at(1), QVariant(QDate(2024, 1, 2)));
        QCOMPARE(r.at(2), QVariant(12));
        QCOMPARE(r.at(3), QVariant(QStringLiteral("42")));
        QVERIFY(table->readRow(1, r));
        QVERIFY(r.isNull(1) && r.isNull(2));
        QCOMPARE(r.at(3), QVariant(QStringLiteral("1.5")));
        QVERIFY(table->readRow(2, r));
        QVERIFY(r.isNull(1) && r.isNull(3));
        QCOMPARE(r.at(2), QVariant(3));
    }
};

int main(int argc, char **argv)
{
    return runServerTests<SqliteSpecifics>(Backend::Sqlite, argc, argv);
}

#include "tst_sqlite.moc"
