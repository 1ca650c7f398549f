/*
 * Runs the MySQL and MariaDB server tests through the shared ServerTestBase harness. Each slot
 * builds its own tables with exec(), drives the driver's connection m_conn, and compares what it
 * reports with the server itself. serverOrder() opens a separate plain Qt connection to get the
 * reference row order, which the query pages must reproduce. Data-driven slots pair a _data
 * function that fills QTest rows with a test that fetches them; some create their table only when
 * it is missing, so later rows reuse what the first row built. errorOf() turns a thrown Error into
 * its message, empty when nothing was thrown.
 */
#include "common/errors.h"
#include "engine/recordsource.h"
#include "sqldriver/servertests.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <functional>

using namespace dorvane;
using namespace dorvane::sqltest;

namespace {

// Runs action and returns the message of any Error it throws, or an empty string when it returns
// normally; exceptions of other types propagate to the caller.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &e) {
        return e.message();
    }
    return QString();
}

// Reads rows from position 0 until readRow reports false, collecting the first field of each as an
// int. The Record is sized to the source's field count so every column has a slot; an empty source
// gives an empty list.
QList<int> idsOf(RecordSource &source)
{
    QList<int> ids;
    Record r(int(source.fieldDefs().size()));
    for (qint64 i = 0; source.readRow(i, r); ++i)
        ids.append(r.at(0).toInt());
    return ids;
}

} // namespace

// What only MySQL and MariaDB do: their own column types (unsigned
// integers, BIT, YEAR, ENUM), names compared by case for tables but not for
// columns, words of their own that names must be quoted against, derived
// tables that forget their order, DDL that ends a transaction, and a login
// that checks the password.
class MySqlSpecifics : public ServerTestBase
{
    Q_OBJECT
public:
    using ServerTestBase::ServerTestBase;

private:
    // The first column of a statement's rows in the server's own order,
    // read by a plain Qt connection.
    QList<int> serverOrder(const QString &sql)
    {
        QList<int> ids;
        const QString name = QStringLiteral("mysql-order");
        {
            // The inner scope destroys raw and q before removeDatabase runs, since Qt removes a
            // named connection cleanly only when nothing still uses it.
            QSqlDatabase raw = m_db.qtConnection(name);
            QSqlQuery q(raw);
            // A failing statement is only warned about, leaving ids empty so the caller's count
            // comparison fails instead.
            if (!q.exec(sql))
                qWarning() << q.lastError().text();
            while (q.next())
                ids.append(q.value(0).toInt());
        }
        QSqlDatabase::removeDatabase(name);
        return ids;
    }

private slots:

    void serverTypes_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<FieldDef>("expected");
        // Every expected definition names the column c and marks it not required, matching the
        // column each row declares; size and precision default to zero.
        const auto def = [](FieldType type, int size = 0, int precision = 0) {
            return FieldDef(QStringLiteral("c"), type, size, false, precision);
        };
        QTest::newRow("tinyint") << "tinyint" << def(FieldType::SmallInt);
        // A display width of one turns tinyint into Boolean, while plain tinyint stays SmallInt.
        QTest::newRow("tinyint(1)") << "tinyint(1)" << def(FieldType::Boolean);
        QTest::newRow("boolean") << "boolean" << def(FieldType::Boolean);
        QTest::newRow("tinyint unsigned") << "tinyint unsigned" << def(FieldType::SmallInt);
        QTest::newRow("smallint") << "smallint" << def(FieldType::SmallInt);
        // Unsigned types move up a type only where the signed one would overflow: tinyint unsigned
        // (0 to 255) still fits SmallInt, smallint unsigned needs Word, mediumint unsigned fits
        // Integer.
        QTest::newRow("smallint unsigned") << "smallint unsigned" << def(FieldType::Word);
        QTest::newRow("mediumint unsigned") << "mediumint unsigned" << def(FieldType::Integer);
        QTest::newRow("int") << "int" << def(FieldType::Integer);
        // Integers too wide for Integer become BCD with precision equal to the digits of their
        // largest value: 4294967295 has 10 digits for int unsigned, 9223372036854775807 has 19 for
        // bigint, 18446744073709551615 has 20 for bigint unsigned.
        QTest::newRow("int unsigned") << "int unsigned" << def(FieldType::BCD, 0, 10);
        QTest::newRow("bigint") << "bigint" << def(FieldType::BCD, 0, 19);
        QTest::newRow("bigint unsigned") << "bigint unsigned" << def(FieldType::BCD, 0, 20);
        // auto_increment needs a key on the column, hence unique, and maps to AutoInc rather than
        // Integer.
        QTest::newRow("auto_increment") << "int auto_increment unique" << def(FieldType::AutoInc);
        // BCD size carries the scale and precision the total digits: decimal(10,2) gives size 2
        // and precision 10, plain decimal 10 digits and no scale.
        QTest::newRow("decimal(10,2)") << "decimal(10,2)" << def(FieldType::BCD, 2, 10);
        QTest::newRow("decimal") << "decimal" << def(FieldType::BCD, 0, 10);
        QTest::newRow("float") << "float" << def(FieldType::Float);
        QTest::newRow("double") << "double" << def(FieldType::Float);
        // A single bit reads as Boolean, wider BIT columns as Integer.
        QTest::newRow("bit(1)") << "bit(1)" << def(FieldType::Boolean);
        QTest::newRow("bit(12)") << "bit(12)" << def(FieldType::Integer);
        QTest::newRow("year") << "year" << def(FieldType::SmallInt);
        QTest::newRow("date") << "date" << def(FieldType::Date);
        QTest::newRow("time(3)") << "time(3)" << def(FieldType::Time);
        QTest::newRow("datetime") << "datetime" << def(FieldType::DateTime);
        QTest::newRow("timestamp(6)") << "timestamp(6) null" << def(FieldType::DateTime);
        QTest::newRow("char(3)") << "char(3)" << def(FieldType::String, 3);
        QTest::newRow("varchar(9)") << "varchar(9)" << def(FieldType::String, 9);
        QTest::newRow("tinytext") << "tinytext" << def(FieldType::Memo);
        QTest::newRow("text") << "text" << def(FieldType::Memo);
        QTest::newRow("json") << "json" << def(FieldType::Memo);
        QTest::newRow("binary(4)") << "binary(4)" << def(FieldType::Bytes, 4);
        QTest::newRow("varbinary(6)") << "varbinary(6)" << def(FieldType::VarBytes, 6);
        QTest::newRow("mediumblob") << "mediumblob" << def(FieldType::Blob);
        // ENUM and SET become strings sized to their longest possible value: 'middle' is 6
        // characters, and a SET holding both members reads 'a,bc', 4 characters.
        QTest::newRow("enum") << "enum('low','middle')" << def(FieldType::String, 6);
        QTest::newRow("set") << "set('a','bc')" << def(FieldType::String, 4);
        QTest::newRow("uuid") << "uuid" << def(FieldType::String, 36);
        // The only row built with required set, checking that NOT NULL reaches the definition.
        QTest::newRow("not null") << "int not null" << FieldDef("c", FieldType::Integer, 0, true);
    }
    void serverTypes()
    {
        QFETCH(QString, declared);
        QFETCH(FieldDef, expected);
        // Each data row recreates the table so no earlier column type carries over; index 1 is
        // column c, after the key k.
        exec("DROP TABLE IF EXISTS typed");
        exec(QStringLiteral("CREATE TABLE typed (k int PRIMARY KEY, c %1)").arg(declared));
        QCOMPARE(m_conn->tableFieldDefs(QStringLiteral("typed")).at(1), expected);
    }

    // Values of the server's own types, read from the table and from a
    // query, and written back.
    void serverValues()
    {
        exec("CREATE TABLE vals (k int PRIMARY KEY, u int unsigned, w smallint unsigned, "
             "b bit(1), bits bit(12), y year, e enum('low','middle'), big bigint unsigned, "
             "d datetime(3))");
        exec("INSERT INTO vals VALUES (1, 4000000000, 65535, b'1', b'101010101010', 2024, "
             "'middle', 18000000000000000000, '2024-02-29 12:34:56.789')");
        // Values above the signed ranges come back as doubles because those columns are BCD:
        // 4000000000 exceeds 2147483647 and 18000000000000000000 exceeds 9223372036854775807. The
        // BIT(12) value b'101010101010' is 2730, and the datetime keeps its milliseconds.
        const QVariantList expected = {1,
                                       4000000000.0,
                                       65535,
                                       true,
                                       0b101010101010,
                                       2024,
                                       QStringLiteral("middle"),
                                       18000000000000000000.0,
                                       QDateTime(QDate(2024, 2, 29), QTime(12, 34, 56, 789))};
        auto table = m_conn->openTable(opening("vals"));
        Record r(int(expected.size()));
        QVERIFY(table->readRow(0, r));
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(r.at(i), expected[i]);
        // The same row read through a plain query must give the same values as the table path.
        auto query = m_conn->openQuery(QStringLiteral("SELECT * FROM vals"), {}, false);
        Record q(int(expected.size()));
        QVERIFY(query->readRow(0, q));
        for (int i = 0; i < expected.size(); ++i) {
            if (i == 4)
                QEXPECT_FAIL("",
                             "Qt 6.4's MySQL driver hands BIT values of a query over as "
                             "text decoded as UTF-8, which loses bytes above 0x7f",
                             Continue);
            QCOMPARE(q.at(i), expected[i]);
        }

        // Each changed column takes a new value of its own type, including a bit pattern (7) and
        // another enum member. updateRow gets both the old and the new record, and refresh() makes
        // the next read fetch from the server again.
        Record changed = r;
        changed[1] = 4000000001.0;
        changed[3] = false;
        changed[4] = 7;
        changed[5] = 1999;
        changed[6] = QStringLiteral("low");
        table->updateRow(r.rowId, r, changed);
        table->refresh();
        QVERIFY(table->readRow(0, r));
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(r.at(i), changed.at(i));
    }

    // Columns of expressions get their types from what the server says of
    // them.
    void expressionTypes_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QVariant>("value");
        // A comparison gives 1, typed Integer.
        QTest::newRow("comparison") << "2 > 1" << FieldType::Integer << QVariant(1);
        // The expected 1e10 is k = 1 times 10000000000, beyond 32 bits, so the column is BCD and
        // its value compares as a double.
        QTest::newRow("bigint") << "k * 10000000000" << FieldType::BCD << QVariant(1e10);
        // SUM over both rows is 1 + 2 = 3, typed Float.
        QTest::newRow("sum") << "SUM(k)" << FieldType::Float << QVariant(3.0);
        QTest::newRow("text") << "CONCAT('a', 'b')" << FieldType::String
                              << QVariant(QStringLiteral("ab"));
        QTest::newRow("date") << "DATE('2024-03-01')" << FieldType::Date
                              << QVariant(QDate(2024, 3, 1));
        // 10:00:00 minus 08:30:00.5 leaves 01:29:59.5, so the time keeps its fraction.
        QTest::newRow("time") << "TIMEDIFF('10:00:00', '08:30:00.5')" << FieldType::Time
                              << QVariant(QTime(1, 29, 59, 500));
        // MAX(f) of -3 and -4 is -3 and keeps the tinyint's SmallInt; MAX(b) of b'0101' and
        // b'0001' is 5, read as Integer.
        QTest::newRow("tinyint") << "MAX(f)" << FieldType::SmallInt << QVariant(-3);
        QTest::newRow("bits") << "MAX(b)" << FieldType::Integer << QVariant(5);
    }
    void expressionTypes()
    {
        QFETCH(QString, expression);
        QFETCH(FieldType, type);
        QFETCH(QVariant, value);
        // Only the first data row creates and fills the table; later rows reuse it.
        if (!m_conn->tableExists(QStringLiteral("expr"))) {
            exec("CREATE TABLE expr (k int PRIMARY KEY, f tinyint, b bit(4))");
            exec("INSERT INTO expr VALUES (1, -3, b'0101'), (2, -4, b'0001')");
        }
        auto query =
            m_conn->openQuery(QStringLiteral("SELECT %1 FROM expr").arg(expression), {}, false);
        QCOMPARE(query->fieldDefs().at(0).type, type);
        Record r(1);
        QVERIFY(query->readRow(0, r));
        QCOMPARE(r.at(0), value);
    }

    // Words MySQL reserves beyond standard SQL, as table, column and index
    // names.
    void ownReservedWords()
    {
        // Nineteen words, each becoming an Integer column after a required ID key.
        const QStringList words = {"DIV",       "MOD",       "XOR",       "RLIKE",    "REGEXP",
                                   "DUAL",      "KEYS",      "SEPARATOR", "ZEROFILL", "UNSIGNED",
                                   "OPTIMIZE",  "RECURSIVE", "INDEX",     "KEY",      "LIMIT",
                                   "MEDIUMINT", "OVER",      "CHANGE",    "FULLTEXT"};
        // Column 0 is ID, then one column per word in list order, so DIV is field 1 and MOD field
        // 2.
        FieldDefs fields;
        fields.append(FieldDef(QStringLiteral("ID"), FieldType::Integer, 0, true));
        for (const QString &word : words)
            fields.append(FieldDef(word, FieldType::Integer));
        IndexDef key;
        key.fields = QStringLiteral("ID");
        key.primary = key.unique = true;
        IndexDef byDiv;
        // The secondary index is itself named by a reserved word and covers DIV then MOD; its
        // fields are separated by a semicolon.
        byDiv.name = QStringLiteral("RANGE");
        byDiv.fields = QStringLiteral("DIV;MOD");
        // The table, every column and both indexes must be created without any Error being thrown.
        QCOMPARE(errorOf([&] {
                     m_conn->createTable(QStringLiteral("RLIKE"), fields, {key, byDiv});
                 }),
                 QString());
        // The table opens on the RANGE index, so positions and ranges follow DIV then MOD.
        auto table = m_conn->openTable(opening("RLIKE", "RANGE"));
        Record r(int(fields.size()));
        for (int id = 1; id <= 3; ++id) {
            for (int i = 0; i < fields.size(); ++i)
                r[i] = i == 0 ? id : 10 * id + i;
            table->insertRow(r);
        }
        QCOMPARE(table->rowCount(), qint64(3));
        // Searching the RANGE index for DIV 21 lands on position 1, the second row in index order.
        QCOMPARE(table->findKey({21}, false), qint64(1));
        QVERIFY(table->readRow(1, r));
        Record changed = r;
        // Field 2 is MOD; setting it to 99 on row 2 gives the live query below exactly one
        // matching row.
        changed[2] = 99;
        table->updateRow(r.rowId, r, changed);
        // A range from 21 to 21 on DIV leaves only ID 2 visible.
        table->setRange({21}, {21});
        QCOMPARE(idsOf(*table), QList<int>({2}));
        // Hand-written SQL quotes the reserved names with backticks; the live query over them must
        // still be modifiable.
        auto live = m_conn->openQuery(
            QStringLiteral("SELECT `ID`, `MOD` FROM `RLIKE` WHERE `MOD` = 99"), {}, true);
        QVERIFY(live->canModify());
        QCOMPARE(idsOf(*live), QList<int>({2}));
        m_conn->deleteTable(QStringLiteral("RLIKE"));
    }

    // Table names are compared by case (the files on the disk are), column
    // names are not.
    void namesByCase()
    {
        // Pairs and PAIRS are two distinct tables with two and one columns, so each name must
        // resolve to its own table.
        exec("CREATE TABLE Pairs (id int PRIMARY KEY, Label varchar(10))");
        exec("CREATE TABLE PAIRS (id int PRIMARY KEY)");
        exec("INSERT INTO Pairs VALUES (1, 'mixed')");
        const QStringList names = m_conn->tableNames({});
        QVERIFY(names.contains(QStringLiteral("Pairs")));
        QVERIFY(names.contains(QStringLiteral("PAIRS")));
        QCOMPARE(m_conn->tableFieldDefs(QStringLiteral("Pairs")).size(), 2);
        QCOMPARE(m_conn->tableFieldDefs(QStringLiteral("PAIRS")).size(), 1);
        // A table created only in lower case is still found and opened under an upper-case name.
        exec("CREATE TABLE only_small (id int PRIMARY KEY)");
        QVERIFY(m_conn->tableExists(QStringLiteral("ONLY_SMALL")));
        auto table = m_conn->openTable(opening("ONLY_SMALL"));
        QCOMPARE(table->rowCount(), qint64(0));
        // LABEL matches the column declared Label, and the live query over it stays modifiable.
        auto live = m_conn->openQuery(QStringLiteral("SELECT LABEL FROM Pairs"), {}, true);
        QVERIFY(live->canModify());
        Record r(1);
        QVERIFY(live->readRow(0, r));
        QCOMPARE(r.at(0).toString(), QStringLiteral("mixed"));
    }

    // MariaDB reads a derived table in any order, whatever the statement
    // inside it sorts by: the pages of a query come in the statement's own
    // order, with or without a LIMIT of its own.
    void queryPagesKeepTheirOrder_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("count");
        // Each row gives a statement and the number of rows the server returns for it.
        QTest::newRow("descending") << "SELECT id, grp FROM seq ORDER BY id DESC" << 3000;
        // The statement's own LIMIT keeps 1500 of the 3000 rows.
        QTest::newRow("own limit") << "SELECT id FROM seq ORDER BY grp, id DESC LIMIT 1500" << 1500;
        // Two result columns share the name id, and the statement ends in a MySQL # comment.
        QTest::newRow("same column twice")
            << "SELECT s.id, t.id FROM seq s JOIN seq t ON t.id = s.id ORDER BY s.id DESC # note"
            << 3000;
        // Ids 1 to 1000 and 2001 to 3000 give 2000 rows, sorted after the union.
        QTest::newRow("union") << "SELECT id FROM seq WHERE id <= 1000 UNION ALL "
                                  "SELECT id FROM seq WHERE id > 2000 ORDER BY id DESC"
                               << 2000;
    }
    void queryPagesKeepTheirOrder()
    {
        QFETCH(QString, sql);
        QFETCH(int, count);
        // Made once for all data rows. The insert maps seq_0_to_2999 through (seq * 1237) % 3000 +
        // 1, which hits each id from 1 to 3000 once because 1237 shares no factor with 3000: 0
        // gives 1, 1 gives 1238, 2 gives 2475; grp cycles 0, 1, 2.
        if (!m_conn->tableExists(QStringLiteral("seq"))) {
            exec("CREATE TABLE seq (id int PRIMARY KEY, grp int NOT NULL)");
            // Stored in another order than any of the statements reads.
            exec("INSERT INTO seq SELECT (seq * 1237) % 3000 + 1, seq % 3 FROM seq_0_to_2999");
        }
        const QList<int> expected = serverOrder(sql);
        QCOMPARE(expected.size(), count);
        // Reading every page in sequence must give exactly the server's ids.
        auto whole = m_conn->openQuery(sql, {}, false);
        QCOMPARE(idsOf(*whole), expected);
        // From the far end first, then back to the start.
        auto jumping = m_conn->openQuery(sql, {}, false);
        Record r(int(jumping->fieldDefs().size()));
        // Reads jump out of sequence; for 3000 rows they are positions 2999, 1500, 0, 2998 and 7,
        // and each must hold the id the server put there.
        for (int p : {count - 1, count / 2, 0, count - 2, 7}) {
            QVERIFY(jumping->readRow(p, r));
            QCOMPARE(r.at(0).toInt(), expected[p]);
        }
        // rowCount is asked only after the jumps and must still be the full count.
        QCOMPARE(jumping->rowCount(), qint64(count));
    }

    // A live query finds a row by its key in the statement's order.
    void liveQueryPositions()
    {
        exec("CREATE TABLE ranked (id int PRIMARY KEY, score int NOT NULL)");
        // Scores (seq * 37) % 101 take only 101 values over 600 rows, so many tie and the id in
        // the ORDER BY decides among them.
        exec("INSERT INTO ranked SELECT seq, (seq * 37) % 101 FROM seq_1_to_600");
        const QString sql = QStringLiteral("SELECT id, score FROM ranked ORDER BY score DESC, id");
        const QList<int> order = serverOrder(sql);
        QCOMPARE(order.size(), 600);
        // A fresh live query for each position, so positionOf starts with nothing read; it is
        // given the id found at that place in the server's order.
        for (int p : {599, 300, 1}) {
            auto live = m_conn->openQuery(sql, {}, true);
            QVERIFY(live->canModify());
            QCOMPARE(live->positionOf(QVariant(order[p])), qint64(p));
        }
    }

    // Creating or dropping a table ends the transaction on these servers,
    // committing what was written so far: the driver refuses it instead.
    void tablesNotChangedInTransaction()
    {
        exec("CREATE TABLE kept (id int PRIMARY KEY)");
        m_conn->startTransaction();
        // The insert belongs to the open transaction, so the rollback must remove it.
        m_conn->execute(QStringLiteral("INSERT INTO kept VALUES (1)"), {});
        const FieldDefs fields = {FieldDef(QStringLiteral("A"), FieldType::Integer)};
        const QString why =
            errorOf([&] { m_conn->createTable(QStringLiteral("made_inside"), fields, {}); });
        QVERIFY2(why.contains(QStringLiteral("transaction")), qPrintable(why));
        // Dropping an existing table is refused inside the transaction as well.
        QVERIFY(!errorOf([&] { m_conn->deleteTable(QStringLiteral("kept")); }).isEmpty());
        // The refusals leave the transaction open, so the rollback undoes the insert and kept ends
        // up empty.
        QVERIFY(m_conn->inTransaction());
        m_conn->rollback();
        QVERIFY(!m_conn->tableExists(QStringLiteral("made_inside")));
        QVERIFY(m_conn->tableExists(QStringLiteral("kept")));
        auto kept = m_conn->openTable(opening("kept"));
        QCOMPARE(kept->rowCount(), qint64(0));
    }

    // The tables of the server's own schemas are listed with their schema
    // and open read-only.
    void systemTables()
    {
        // Only with systemTables set do names from the server's own schemas appear, qualified by
        // schema.
        TableListOptions system;
        system.systemTables = true;
        const QStringList names = m_conn->tableNames(system);
        QVERIFY(names.contains(QStringLiteral("information_schema.COLLATIONS")));
        QVERIFY(names.contains(QStringLiteral("mysql.user")));
        QVERIFY(!m_conn->tableNames({}).contains(QStringLiteral("mysql.user")));
        auto collations = m_conn->openTable(opening("information_schema.COLLATIONS"));
        // The information_schema table opens read-only and holds more than ten rows.
        QVERIFY(!collations->canModify());
        QVERIFY(collations->rowCount() > 10);
        // Schema and table name are matched here without regard to case.
        QVERIFY(m_conn->tableExists(QStringLiteral("INFORMATION_SCHEMA.collations")));
    }

    // The password is checked over TCP: a wrong one is refused with the
    // server's words, and nothing stays open.
    void loginChecksPassword()
    {
        ConnectParams wrong = m_db.params();
        // Prefixing "not-" makes the password wrong whatever it was.
        wrong.password = QStringLiteral("not-") + wrong.password;
        // The Qt connection names before the attempt must match those after it, so a failed login
        // leaves no registered connection behind.
        const QStringList before = QSqlDatabase::connectionNames();
        const QString why = errorOf([&] { TestDatabase::connectWith(wrong); });
        QVERIFY2(why.startsWith(QStringLiteral("Access denied for user")), qPrintable(why));
        QCOMPARE(QSqlDatabase::connectionNames(), before);
        ConnectParams none = m_db.params();
        // An empty password is refused as well.
        none.password.clear();
        QVERIFY(!errorOf([&] { TestDatabase::connectWith(none); }).isEmpty());
        // The password among the alias's parameters logs in too.
        ConnectParams inParams = m_db.params();
        // The password moves into the parameter list as PASSWORD=...; the password field is
        // cleared, so only the parameter can carry it.
        inParams.params.append(QStringLiteral("PASSWORD=") + inParams.password);
        inParams.password.clear();
        auto conn = TestDatabase::connectWith(inParams);
        auto who = conn->openQuery(QStringLiteral("SELECT CURRENT_USER()"), {}, false);
        Record r(1);
        QVERIFY(who->readRow(0, r));
        // CURRENT_USER() returns user@host; the part before @ must be the configured user name.
        QCOMPARE(r.at(0).toString().section(u'@', 0, 0), inParams.userName);
    }
};

int main(int argc, char **argv)
{
    // Runs the MySqlSpecifics slots against the MySql backend, passing the command line on.
    return runServerTests<MySqlSpecifics>(Backend::MySql, argc, argv);
}

#include "tst_mysql.moc"
