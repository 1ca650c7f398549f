/*
 * Exercises the driver's SQLite behaviour on one shared test file: declared types, rowid and
 * WITHOUT ROWID tables, index listing, long reads broken by a write, query results checked against
 * Qt SQL, connection options and values that do not fit their columns. Each slot makes its tables
 * with exec and reads them through m_conn. Tables stay in the file and QTest runs slots in
 * declaration order, so readOnlyOpenMode and awkwardPath rely on CODES made by withoutRowid. Extra
 * Qt SQL connections are taken from m_db by name and removed only after their objects leave scope.
 */
#include "common/errors.h"
#include "engine/drivers/sql/sqldialect.h"
#include "engine/recordsource.h"
#include "engine/sqlvalues.h"
#include "sqldriver/servertests.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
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

    // A bare CHAR gets length 1, but a bare VARCHAR becomes Memo. BIGINT becomes BCD with
    // precision 19. NUMERIC(8,3) puts the scale 3 in size and the 8 in precision, while a bare
    // DECIMAL is Float.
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
        // NOT NULL sets required, and MEDIUMINT maps as INT does.
        FieldDef required = def(FieldType::Integer);
        required.required = true;
        QTest::newRow("NOT NULL") << "MEDIUMINT NOT NULL" << required;
    }
    void declaredTypes()
    {
        QFETCH(QString, declared);
        QFETCH(FieldDef, expected);
        // DT is remade for each data row; column 0 is the key K, so at(1) is C.
        exec(QStringLiteral("DROP TABLE IF EXISTS DT"));
        exec(QStringLiteral("CREATE TABLE DT (K INTEGER PRIMARY KEY, C %1)").arg(declared));
        QCOMPARE(m_conn->tableFieldDefs(QStringLiteral("DT")).at(1), expected);
    }

    void rowidTables()
    {
        exec(QStringLiteral("CREATE TABLE ROWID_ALIAS (ID INTEGER PRIMARY KEY, V TEXT)"));
        exec(QStringLiteral("CREATE TABLE COUNTED (ID INTEGER PRIMARY KEY AUTOINCREMENT, V TEXT)"));
        // A plain INTEGER PRIMARY KEY is Integer, while adding AUTOINCREMENT makes it AutoInc.
        QCOMPARE(m_conn->tableFieldDefs(QStringLiteral("ROWID_ALIAS"))[0].type, FieldType::Integer);
        QCOMPARE(m_conn->tableFieldDefs(QStringLiteral("COUNTED"))[0].type, FieldType::AutoInc);
        // The rowid alias numbers rows the driver leaves it to.
        auto alias = m_conn->openTable(opening(QStringLiteral("ROWID_ALIAS")));
        // The ID is left null, so SQLite hands out the rowid, which is 1 in the empty table. The
        // alias also gives the table its one primary index.
        Record r(2);
        r[1] = QStringLiteral("x");
        const RowId id = alias->insertRow(r);
        QCOMPARE(id.toInt(), 1);
        QCOMPARE(alias->indexDefs().size(), 1);
        QVERIFY(alias->indexDefs()[0].primary);

        // Without a key the rows come in rowid order, read-only.
        exec(QStringLiteral("CREATE TABLE PLAIN (V TEXT)"));
        // The rowids go c 1, a 2, b 3. Once a is deleted, d takes 4, so rowid order reads c, b, d.
        // The loop ends when readRow returns false.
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
        // The rows are inserted as b, a, c but read in key order, so row 0 is a.
        exec(QStringLiteral("INSERT INTO CODES VALUES ('b', 2), ('a', 1), ('c', 3)"));
        auto codes = m_conn->openTable(opening(QStringLiteral("CODES")));
        QVERIFY(codes->canModify());
        Record r(2);
        QVERIFY(codes->readRow(0, r));
        QCOMPARE(r.at(0).toString(), QStringLiteral("a"));
        Record changed = r;
        changed[1] = 10;
        // updateRow takes the old record, with its rowId, and the new one. Afterwards a is still
        // at position 0 and reads back with N set to 10.
        codes->updateRow(r.rowId, r, changed);
        QCOMPARE(codes->findKey({QStringLiteral("a")}, false), qint64(0));
        QVERIFY(codes->readRow(0, r));
        QCOMPARE(r.at(1).toInt(), 10);
    }

    void expressionIndexesLeftOut()
    {
        exec(QStringLiteral("CREATE TABLE WORDS (ID INTEGER PRIMARY KEY, W TEXT COLLATE NOCASE)"));
        // The lower(W) index is on an expression and is left out. That leaves the primary key and
        // WORDS_W: its DESC makes it descending, and the column's COLLATE NOCASE makes it
        // case-insensitive.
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
        // IDs run 2, 4, … 40000, so rowid and position differ. Every third V is null, and D is
        // 2000-01-01 plus i days as ISO text.
        constexpr int rows = 20000;
        exec(QStringLiteral("CREATE TABLE LONG_T (ID INTEGER PRIMARY KEY, V TEXT, D DATE)"));
        {
            // The rows are filled over a separate Qt SQL connection in one transaction. The block
            // ends db and q before removeDatabase, so nothing still uses "fill" when it is
            // dropped.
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
            // Position i holds insert i+1, so V is null at positions 2, 5, 8 and so on.
            QCOMPARE(r.isNull(1), (i + 1) % 3 == 0);
            // The last row was changed while the first half was read.
            if (!r.isNull(1))
                QCOMPARE(r.at(1).toString(), i == rows - 1 ? QStringLiteral("changed")
                                                           : QStringLiteral("v%1 ž").arg(i + 1));
            QCOMPARE(r.at(2).toDate(), QDate(2000, 1, 1).addDays(i + 1));
            QCOMPARE(r.rowId.toInt(), (i + 1) * 2);
            // At position 10000 the last row, ID 40000, is changed through an unnamed parameter.
            // It is read at position 19999, after the write.
            if (i == rows / 2) {
                // A write closes the open statement; reading goes on by key.
                m_conn->execute(QStringLiteral("UPDATE LONG_T SET V = 'changed' WHERE ID = ?"),
                                {{QString(), rows * 2}});
            }
        }
        // Past the end readRow gives false, and the last row is read again by its position.
        QVERIFY(!table->readRow(rows, r));
        QCOMPARE(table->rowCount(), qint64(rows));
        QVERIFY(table->readRow(rows - 1, r));
        QCOMPARE(r.at(1).toString(), QStringLiteral("changed"));
        // Key 20000 was insert 10000, so its position is 20000 / 2 - 1 = 9999.
        QCOMPARE(table->positionOf(QVariant(rows)), qint64(rows / 2 - 1));
    }

    // Query results are read straight through SQLite; their columns are
    // described, and their values converted, as through Qt SQL, so that a
    // result reads the same either way: column types from declared types
    // or else from the first row's values, names without their quotes,
    // reals in text columns as the shortest text of the double.
    void queryResultsReadAsThroughQtSql_data()
    {
        // The rows cover literals, aggregates and expressions without declared types, and quoted
        // or bracketed aliases. They also cover a CTE whose columns keep MIXED's declared types,
        // the same with no rows so that types come only from declarations, a first value that is
        // null, and MIXED itself.
        QTest::addColumn<QString>("sql");
        QTest::newRow("literals") << "SELECT 1, 1.5, 'x', x'00ff', NULL, 0.1 + 0.2, 5000000000";
        QTest::newRow("aggregates")
            << "SELECT count(*), sum(I), sum(R), max(D), min(T), sum(BI) FROM MIXED";
        QTest::newRow("expressions")
            << "SELECT I + 0, R * 1, D || '', U, -BI FROM MIXED ORDER BY I";
        QTest::newRow("quoted names") << "SELECT 1 AS \"q\"\"uote\", 2 AS [b c], 3 AS `d`";
        QTest::newRow("declared types")
            << "WITH c AS (SELECT * FROM MIXED) SELECT * FROM c ORDER BY I";
        QTest::newRow("declared types, no rows")
            << "WITH c AS (SELECT * FROM MIXED) SELECT *, I + 0 FROM c WHERE 0";
        QTest::newRow("first value null")
            << "SELECT NULL AS v UNION ALL SELECT 0.1 + 0.2 UNION ALL SELECT 1.0 UNION ALL "
               "SELECT 'x' UNION ALL SELECT 7";
        QTest::newRow("table columns") << "SELECT * FROM MIXED ORDER BY I";
    }
    void queryResultsReadAsThroughQtSql()
    {
        QFETCH(QString, sql);
        // MIXED is emptied and refilled for each data row. Most columns get values of other
        // storage classes, such as 2.5 in BI or '3.25' in N, and U has no declared type.
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS MIXED (I INTEGER, BI BIGINT, "
                            "N NUMERIC(10,2), R REAL, B BOOLEAN, T TEXT, V VARCHAR(9), BL BLOB, "
                            "D DATE, U, II INT, DB DOUBLE, FL FLOAT, BO BOOL)"));
        exec(QStringLiteral("DELETE FROM MIXED"));
        exec(QStringLiteral(
            "INSERT INTO MIXED VALUES (1, 5000000000, 12.5, 0.1, 1, 'a', 'vv', x'01', "
            "'2024-01-02', 'text first', 7, 1.25, 3, 'true'), (2, -1, '3.25', 1e300, 0, NULL, "
            "NULL, NULL, '2024-13-40', 0.1 + 0.2, 3000000000, 'x', NULL, 0), (3, NULL, NULL, "
            "2.0, 'yes', 12, 'x', x'', 20240102, 7, 2.5, NULL, -1e-300, NULL), (4, 2.5, 'n', "
            "-0.0, NULL, 'ž', 1.5, 'text', NULL, 1.0, '12', 2, '', 1)"));
        // The result is read through the driver first. The same SQL then goes through Qt SQL,
        // forward only with HighPrecision.
        const auto source = m_conn->openQuery(sql, {}, false);
        const FieldDefs defs = source->fieldDefs();

        const QString name = QStringLiteral("through-qt");
        {
            QSqlDatabase db = m_db.qtConnection(name);
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            QVERIFY2(q.exec(sql), qPrintable(sql));
            const auto dialect = makeSqliteDialect();
            const QSqlRecord columns = q.record();
            QCOMPARE(defs.size(), columns.count());
            for (int c = 0; c < columns.count(); ++c) {
                // Plain table columns take their types from the catalog.
                if (!sql.startsWith(u"SELECT * FROM MIXED"))
                    QCOMPARE(defs[c], dialect->fieldDefOf(columns.field(c)));
                QCOMPARE(defs[c].name, columns.fieldName(c));
            }
            Record r(int(defs.size()));
            qint64 n = 0;
            for (; q.next(); ++n) {
                QVERIFY(source->readRow(n, r));
                for (int c = 0; c < defs.size(); ++c) {
                    QVariant want;
                    // Qt's value is converted to the driver's field type by readSqlValue. Value
                    // and metaType must both match, so equal numbers of different types still
                    // fail.
                    readSqlValue(q.value(c), defs[c].type, false, want);
                    QVERIFY2(r.at(c) == want && r.at(c).metaType() == want.metaType(),
                             qPrintable(QStringLiteral("row %1 column %2: %3 against %4")
                                            .arg(n)
                                            .arg(c)
                                            .arg(r.at(c).toString(), want.toString())));
                }
            }
            // When Qt SQL runs out of rows, the driver must stop too, with rowCount equal to the
            // rows seen.
            QVERIFY(!source->readRow(n, r));
            QCOMPARE(source->rowCount(), n);
        }
        QSqlDatabase::removeDatabase(name);
    }

    // A long query result read on past the cache comes straight from its
    // statement; a write in between closes it, and reading goes on from
    // where it was, seeing the write; a jump back runs it again.
    void longQueryRead()
    {
        // A recursive CTE fills IDs 1 to 40000. The query binds 0 so every row passes and sorts
        // descending, so position i holds ID 40000 - i and its rowId is that position.
        constexpr int rows = 40000;
        exec(QStringLiteral("CREATE TABLE LONG_Q (ID INTEGER PRIMARY KEY, V TEXT)"));
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < %1) INSERT INTO LONG_Q SELECT i, 'v' || i FROM n")
                 .arg(rows));
        const auto query = m_conn->openQuery(
            QStringLiteral("SELECT ID, V, ID * 2 FROM LONG_Q WHERE ID > ? ORDER BY ID DESC"),
            {{QString(), 0}}, false);
        Record r(3);
        for (int i = 0; i < rows; ++i) {
            QVERIFY(query->readRow(i, r));
            const int id = rows - i;
            QCOMPARE(r.at(0).toInt(), id);
            QCOMPARE(r.at(1).toString(), id == 10 && i > rows / 2 ? QStringLiteral("changed")
                                                                  : u'v' + QString::number(id));
            QCOMPARE(r.at(2).toLongLong(), 2 * qint64(id));
            QCOMPARE(r.rowId.toLongLong(), qint64(i));
            // At position 20000, ID 10 is changed. ID 10 sits at position 39990, which is read
            // after the write.
            if (i == rows / 2)
                m_conn->execute(QStringLiteral("UPDATE LONG_Q SET V = 'changed' WHERE ID = 10"),
                                {});
        }
        QVERIFY(!query->readRow(rows, r));
        QCOMPARE(query->rowCount(), qint64(rows));
        // Position 3 lies behind the read, so the query runs again and gives ID 39997. Position
        // 39990 still shows the change.
        QVERIFY(query->readRow(3, r));
        QCOMPARE(r.at(0).toInt(), rows - 3);
        QVERIFY(query->readRow(rows - 10, r));
        QCOMPARE(r.at(1).toString(), QStringLiteral("changed"));
    }

    void missingFileIsNotCreated()
    {
        // Connecting to this absent path must throw DatabaseError, not make an empty file.
        const QString path = m_db.tempPath(QStringLiteral("absent.sqlite"));
        QString message;
        try {
            ConnectParams p = m_db.params();
            // Assigning params replaces all other parameters with just this name.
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
        // The option is appended, so the usual file with CODES is opened. The DELETE must then
        // fail with an error mentioning readonly.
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
        // The directory holds a space, # and %20, and the file name a ?, all characters with
        // meaning in URI filenames. VACUUM INTO copies the open file there, so finding CODES shows
        // the copy was opened.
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
        // Row 1 fits its types apart from the integer 42 in S. Row 2 has an unpadded date, a word
        // in N and a real in S. Row 3 has a date stored as an integer and 3.0 in N.
        exec(QStringLiteral("INSERT INTO LOOSE VALUES (1, '2024-01-02', '12', 42)"));
        exec(QStringLiteral("INSERT INTO LOOSE VALUES (2, '2024-1-2', 'abc', 1.5)"));
        exec(QStringLiteral("INSERT INTO LOOSE VALUES (3, 20240102, 3.0, NULL)"));
        auto table = m_conn->openTable(opening(QStringLiteral("LOOSE")));
        Record r(4);
        QVERIFY(table->readRow(0, r));
        // Values that convert read as the column's type: the text '12' reads as 12, and the
        // integer 42 as the text 42.
        QCOMPARE(r.at(1), QVariant(QDate(2024, 1, 2)));
        QCOMPARE(r.at(2), QVariant(12));
        QCOMPARE(r.at(3), QVariant(QStringLiteral("42")));
        QVERIFY(table->readRow(1, r));
        // '2024-1-2' and 'abc' do not convert and read as null, while 1.5 in a text column reads
        // as its text.
        QVERIFY(r.isNull(1) && r.isNull(2));
        QCOMPARE(r.at(3), QVariant(QStringLiteral("1.5")));
        QVERIFY(table->readRow(2, r));
        // An integer in a DATE column reads as null, but 3.0 in an INTEGER column reads as 3.
        QVERIFY(r.isNull(1) && r.isNull(3));
        QCOMPARE(r.at(2), QVariant(3));
    }
};

int main(int argc, char **argv)
{
    return runServerTests<SqliteSpecifics>(Backend::Sqlite, argc, argv);
}

#include "tst_sqlite.moc"
