/*
 * Data-driven Qt tests: each `_data` slot fills named columns, and the slot of the same name
 * fetches one row at a time and compares a single helper call against it. The helpers cover
 * several jobs: quoting names under upper or lower case folding, rewriting named and positional
 * parameters to `?`, trimming and splitting statements, reading the shape of a SELECT, converting
 * raw values to a field type, and registering drivers. The slots share no state and may run in any
 * order.
 */
#include "common/errors.h"
#include "engine/currency.h"
#include "engine/driverregistry.h"
#include "engine/drivers/sql/sqldriver.h"
#include "engine/sqlparams.h"
#include "engine/sqlvalues.h"
#include "sqltext/sqlnames.h"
#include "sqltext/sqlselectshape.h"
#include "sqltext/sqltokens.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QTest>

namespace dorvane {

// What the SQL drivers do without a server: identifier quoting, parameters,
// the shape of SELECT statements, values as loosely typed servers hand them
// back, and the list of drivers.
class TestSqlSyntax : public QObject
{
    Q_OBJECT

private slots:
    // Under Upper folding a name stays bare only when it is capitals, digits and underscores,
    // starts with a letter and is not reserved. Anything else is wrapped in `"`.
    void quoteName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("foldsLower");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("capitals") << "CUSTOMER" << false << "CUSTOMER";
        QTest::newRow("digits and underscore") << "CUST_NO2" << false << "CUST_NO2";
        QTest::newRow("mixed case") << "Customer" << false << "\"Customer\"";
        QTest::newRow("reserved") << "ORDER" << false << "\"ORDER\"";
        QTest::newRow("reserved, any case") << "Select" << false << "\"Select\"";
        // A leading underscore forces quotes, just as a leading digit does.
        QTest::newRow("leading underscore") << "_X" << false << "\"_X\"";
        QTest::newRow("leading digit") << "1ST" << false << "\"1ST\"";
        QTest::newRow("blank") << "LINE NO" << false << "\"LINE NO\"";
        // A `"` inside the name is doubled, so `QTY "X"` becomes `"QTY ""X"""`.
        QTest::newRow("quote inside") << "QTY \"X\"" << false << "\"QTY \"\"X\"\"\"";
        // A capital with an accent still gets quoted.
        QTest::newRow("accented capital") << "ÚČET" << false << "\"ÚČET\"";
        // An empty name becomes an empty pair of quotes rather than staying empty.
        QTest::newRow("empty") << "" << false << "\"\"";
        // Where bare names fold to small letters, only those stay bare.
        QTest::newRow("small, folding down") << "customer_2" << true << "customer_2";
        // Under Lower folding, capitals and mixed case both need quotes.
        QTest::newRow("capitals, folding down") << "CUSTOMER" << true << "\"CUSTOMER\"";
        QTest::newRow("mixed, folding down") << "Customer" << true << "\"Customer\"";
        QTest::newRow("reserved, folding down") << "order" << true << "\"order\"";
    }
    void quoteName()
    {
        QFETCH(QString, name);
        QFETCH(bool, foldsLower);
        QFETCH(QString, quoted);
        QCOMPARE(
            SqlNames::quoteName(name, foldsLower ? SqlNames::Fold::Lower : SqlNames::Fold::Upper),
            quoted);
    }

    void otherQuotationMarks()
    {
        const auto upper = SqlNames::Fold::Upper;
        // The third and fourth arguments give the opening and closing marks. A closing mark inside
        // the name is doubled, so `a]b` becomes `[a]]b]`.
        QCOMPARE(SqlNames::quoteName(QStringLiteral("a]b"), upper, u'[', u']'),
                 QStringLiteral("[a]]b]"));
        QCOMPARE(SqlNames::quoteName(QStringLiteral("a`b"), upper, u'`', u'`'),
                 QStringLiteral("`a``b`"));
        // Quoted whatever the name holds.
        QCOMPARE(SqlNames::quoteAlways(QStringLiteral("PLAIN"), u'`', u'`'),
                 QStringLiteral("`PLAIN`"));
        QCOMPARE(SqlNames::quoteAlways(QStringLiteral("a`b"), u'`', u'`'),
                 QStringLiteral("`a``b`"));
        // Each part is quoted on its own under the fold. With the default Upper fold the lowercase
        // "sales" needs quotes and T does not; Lower reverses that.
        QCOMPARE(SqlNames::qualifiedName(QStringLiteral("sales"), QStringLiteral("T")),
                 QStringLiteral("\"sales\".T"));
        QCOMPARE(SqlNames::qualifiedName(QStringLiteral("sales"), QStringLiteral("T"),
                                         SqlNames::Fold::Lower),
                 QStringLiteral("sales.\"T\""));
        // Reserved words match in any case, as "where" and the earlier "Select" row show.
        QVERIFY(SqlNames::isReservedWord(u"where"));
        QVERIFY(!SqlNames::isReservedWord(u"CUSTOMER"));
    }

    // Each named parameter becomes `?`, and one value is appended per occurrence. Text inside
    // quotes, comments, dollar quotes, `::` casts and slices stays untouched.
    void bindParams_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QVariantList>("values");
        // The lookup ignores case, so both `:x` and `:X` take the value of "X", giving two 1s.
        QTest::newRow("names in any case") << "a = :x OR b = :X"
                                           << "a = ? OR b = ?" << QVariantList{1, 1};
        QTest::newRow("quoted text") << "a = ':x' AND b = :y"
                                     << "a = ':x' AND b = ?" << QVariantList{2};
        QTest::newRow("quoted identifier") << "\"c:x\" = :y"
                                           << "\"c:x\" = ?" << QVariantList{2};
        // The `::` of a cast is not a parameter.
        QTest::newRow("cast") << "a::int + :y"
                              << "a::int + ?" << QVariantList{2};
        QTest::newRow("line comment") << "-- :x\n:y"
                                      << "-- :x\n?" << QVariantList{2};
        QTest::newRow("block comment") << "/* :x */ :y"
                                       << "/* :x */ ?" << QVariantList{2};
        QTest::newRow("dollar quotes") << "$f$ :x $f$ || :y"
                                       << "$f$ :x $f$ || ?" << QVariantList{2};
        // Existing `?` marks stay, taking the unnamed entries in order: 10, then 20.
        QTest::newRow("positional") << "a > ? AND b < ?"
                                    << "a > ? AND b < ?" << QVariantList{10, 20};
        // `:2` inside a slice is not a parameter, so no value is bound.
        QTest::newRow("slice") << "a[1:2]"
                               << "a[1:2]" << QVariantList{};
        QTest::newRow("doubled quote") << "'it''s :x' || :y"
                                       << "'it''s :x' || ?" << QVariantList{2};
    }
    void bindParams()
    {
        QFETCH(QString, sql);
        QFETCH(QString, bound);
        QFETCH(QVariantList, values);
        // The keys "X" (no colon) and ":y" (with colon) both match, showing that either spelling
        // is accepted. The two unnamed entries serve the positional `?` marks.
        const QueryParams params = {
            {QStringLiteral("X"), 1}, {QStringLiteral(":y"), 2}, {QString(), 10}, {QString(), 20}};
        const SqlBoundText result = bindSqlParams(sql, params);
        QCOMPARE(result.text, bound);
        QCOMPARE(result.values, values);
    }

    void missingParam()
    {
        QString message;
        try {
            // No parameters are given, so `:missing` has nothing to bind and a `DatabaseError` is
            // thrown.
            bindSqlParams(QStringLiteral("a = :missing"), {});
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        // The message names the parameter without its colon.
        QCOMPARE(message, QStringLiteral("No value for parameter 'missing'"));
    }

    void statements()
    {
        // Trailing `;`, comments, blanks and further empty pieces are stripped; a `;` inside
        // quotes stays.
        QCOMPARE(trimSqlStatement(QStringLiteral("SELECT 1 ; -- done\n ;")),
                 QStringLiteral("SELECT 1"));
        QCOMPARE(trimSqlStatement(QStringLiteral("SELECT ';'")), QStringLiteral("SELECT ';'"));
        QVERIFY(isRowQuery(QStringLiteral("  (SELECT 1)")));
        QVERIFY(isRowQuery(QStringLiteral("with x as (select 1) select * from x")));
        QVERIFY(!isRowQuery(QStringLiteral("PRAGMA table_info(t)")));
        QVERIFY(!isRowQuery(QStringLiteral("-- SELECT\nUPDATE t SET a = 1")));
    }

    void splitStatements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        // `splitSqlStatements` returns bare texts, without line numbers or errors.
        QTest::newRow("one") << "SELECT 1" << QStringList{"SELECT 1"};
        QTest::newRow("two, blanks and empty pieces")
            << " UPDATE t SET a = 1 ;;\n DELETE FROM t ; "
            << QStringList{"UPDATE t SET a = 1", "DELETE FROM t"};
        QTest::newRow("in quotes")
            << "INSERT INTO t VALUES ('a;b'); SELECT \"x;y\" FROM t"
            << QStringList{"INSERT INTO t VALUES ('a;b')", "SELECT \"x;y\" FROM t"};
        QTest::newRow("in comments")
            << "SELECT 1 -- one; two\n; /* ; */ SELECT 2" << QStringList{"SELECT 1", "SELECT 2"};
        QTest::newRow("only comments") << "-- nothing; here\n /* ; */" << QStringList{};
        QTest::newRow("dollar quotes")
            << "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; SELECT f()"
            << QStringList{"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql",
                           "SELECT f()"};
        QTest::newRow("trigger body")
            << "CREATE TRIGGER g AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN a > 0 THEN 1 "
               "END; DELETE FROM u; END; SELECT 3"
            << QStringList{"CREATE TRIGGER g AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN a "
                           "> 0 THEN 1 END; DELETE FROM u; END",
                           "SELECT 3"};
        // The trailing END needs no `;` of its own.
        QTest::newRow("transaction") << "BEGIN; UPDATE t SET a = 2; END"
                                     << QStringList{"BEGIN", "UPDATE t SET a = 2", "END"};
    }
    void splitStatements()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(splitSqlStatements(script), statements);
    }

    // `plainItems` is only compared when `parsed` is true, so it goes unused on the derived-table
    // row.
    void selectShape_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<bool>("oneRowPerRow");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QString>("plainItems"); // one letter per item: c column, * star, e other
        // Tables of the subquery in WHERE are not listed, and `oneRowPerRow` stays true. `t.d e`
        // counts as a plain column despite its qualifier and alias.
        QTest::newRow("columns and subquery")
            << "SELECT a, b AS c, t.d e FROM t WHERE x IN (SELECT y FROM u, v) ORDER BY a" << true
            << true << QStringList{"t"} << "ccc";
        // The name keeps its schema prefix, while the alias x is not part of it.
        QTest::newRow("qualified table, alias")
            << "select * from s.t as x order by 1" << true << true << QStringList{"s.t"} << "*";
        // Quoted names appear without their quotes.
        QTest::newRow("quoted names") << "SELECT \"Line No\" FROM \"Order Lines\"" << true << true
                                      << QStringList{"Order Lines"} << "c";
        // The FROM inside the comment is skipped; the check on `fromOffset` below confirms which
        // FROM is used.
        QTest::newRow("comment hides FROM")
            << "SELECT a -- FROM b\nFROM t;" << true << true << QStringList{"t"} << "c";
        QTest::newRow("distinct") << "SELECT DISTINCT a FROM t" << true << false << QStringList{"t"}
                                  << "c";
        QTest::newRow("join") << "SELECT t.a, u.* FROM t LEFT JOIN u ON u.id = t.id" << true
                              << false << QStringList{"t", "u"} << "c*";
        QTest::newRow("comma join") << "SELECT a FROM t x, u y WHERE x.a = y.a" << true << false
                                    << QStringList{"t", "u"} << "c";
        // COUNT(*) is an expression, not a star item.
        QTest::newRow("aggregate")
            << "SELECT COUNT(*) FROM t" << true << false << QStringList{"t"} << "e";
        QTest::newRow("expression")
            << "SELECT a + 1 AS b FROM t" << true << false << QStringList{"t"} << "e";
        QTest::newRow("grouped") << "SELECT a FROM t GROUP BY a" << true << false
                                 << QStringList{"t"} << "c";
        // Only the first SELECT's tables are listed.
        QTest::newRow("union") << "SELECT a FROM t UNION SELECT a FROM u" << true << false
                               << QStringList{"t"} << "c";
        QTest::newRow("limited") << "SELECT a FROM t LIMIT 5" << true << false << QStringList{"t"}
                                 << "c";
        // A subquery in FROM, a WITH clause or a non-SELECT leaves `parsed` false.
        QTest::newRow("derived table")
            << "SELECT a FROM (SELECT a FROM t) q" << false << false << QStringList{} << "c";
        QTest::newRow("common table")
            << "WITH q AS (SELECT 1) SELECT * FROM q" << false << false << QStringList{} << "";
        QTest::newRow("not a select")
            << "UPDATE t SET a = 1" << false << false << QStringList{} << "";
    }
    void selectShape()
    {
        QFETCH(QString, sql);
        QFETCH(bool, parsed);
        QFETCH(bool, oneRowPerRow);
        QFETCH(QStringList, tables);
        QFETCH(QString, plainItems);
        const SqlSelectShape shape = analyzeSelect(sql);
        QCOMPARE(shape.parsed, parsed);
        QCOMPARE(shape.oneRowPerRow, oneRowPerRow);
        // Tables, items and `fromOffset` are only meaningful once parsed.
        if (!parsed)
            return;
        QStringList names;
        for (const auto &t : shape.tables)
            names.append(t.name);
        QCOMPARE(names, tables);
        QString kinds;
        for (const auto &item : shape.items)
            kinds += item.star ? u'*' : item.plain ? u'c' : u'e';
        QCOMPARE(kinds, plainItems);
        // `fromOffset` indexes the FROM keyword in the original text; `toUpper` allows any case.
        QCOMPARE(sql.mid(shape.fromOffset, 4).toUpper(), QStringLiteral("FROM"));
    }

    // Every row of one table and nothing else; items keep their new names.
    void wholeTableShape_data()
    {
        // `wholeTable` needs only bare columns or a star, one table, and no WHERE, ORDER BY or
        // DISTINCT; a trailing `;` is allowed.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("wholeTable");
        QTest::addColumn<QStringList>("aliases");
        QTest::newRow("star") << "SELECT * FROM t;" << true << QStringList{""};
        // Aliases are taken with AS or without it. A quoted column with no alias gives an empty
        // one.
        QTest::newRow("renamed") << "SELECT a AS x, t.b y, \"c\" FROM t" << true
                                 << QStringList{"x", "y", ""};
        QTest::newRow("condition") << "SELECT a FROM t WHERE a > 1" << false << QStringList{""};
        QTest::newRow("order") << "SELECT a FROM t ORDER BY a" << false << QStringList{""};
        QTest::newRow("distinct") << "SELECT DISTINCT a FROM t" << false << QStringList{""};
        // The AS b after an expression is not kept as an alias.
        QTest::newRow("expression") << "SELECT a + 1 AS b FROM t" << false << QStringList{""};
        QTest::newRow("two tables") << "SELECT a FROM t, u" << false << QStringList{""};
    }
    void wholeTableShape()
    {
        QFETCH(QString, sql);
        QFETCH(bool, wholeTable);
        QFETCH(QStringList, aliases);
        const SqlSelectShape shape = analyzeSelect(sql);
        QCOMPARE(shape.wholeTable, wholeTable);
        QStringList names;
        for (const auto &item : shape.items)
            names << item.alias;
        QCOMPARE(names, aliases);
    }

    // An item that is one call names its function and keeps its new name;
    // anything more than one call names none.
    void shapeNamesCalls()
    {
        // Function names come out in capitals. COUNT(DISTINCT (b)) still names COUNT, while SUM(a)
        // + 1 names none and drops its alias.
        const SqlSelectShape shape = analyzeSelect(QStringLiteral(
            "SELECT r, sum(t.a) AS total, COUNT(*) n, Count(DISTINCT (b)), SUM(a) + 1, "
            "coalesce(x, 1) y, avg(c) FROM t GROUP BY r"));
        QStringList functions, aliases;
        for (const auto &item : shape.items) {
            functions << item.function;
            aliases << item.alias;
        }
        QCOMPARE(functions, (QStringList{"", "SUM", "COUNT", "COUNT", "", "COALESCE", "AVG"}));
        QCOMPARE(aliases, (QStringList{"", "total", "n", "", "", "y", ""}));
        // A bare column is plain; a single call is not.
        QVERIFY(shape.items[0].plain);
        QVERIFY(!shape.items[1].plain);
    }

    void shapeNamesItsTables()
    {
        const SqlSelectShape shape =
            analyzeSelect(QStringLiteral("SELECT x.a, b, y.c FROM t x JOIN \"U u\" AS y ON 1 = 1"));
        QCOMPARE(shape.tables[0].alias, QStringLiteral("x"));
        QCOMPARE(shape.tables[1].name, QStringLiteral("U u"));
        // `name` loses the quotes; `written` keeps the text as it appears in the query.
        QCOMPARE(shape.tables[1].written, QStringLiteral("\"U u\""));
        // `tableOf` returns a pointer. Here x.a goes through the alias x to table t.
        QCOMPARE(shape.tableOf(shape.items[0])->name, QStringLiteral("t"));
        QVERIFY(!shape.tableOf(shape.items[1])); // unqualified with two tables
        QCOMPARE(shape.tableOf(shape.items[2])->name, QStringLiteral("U u"));
    }

    // Each raw value is handed over as a loosely typed server might return it. An invalid expected
    // value means the slot must end up cleared.
    void readValue_data()
    {
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("padded");
        QTest::addColumn<QVariant>("value");
        const auto t = [](FieldType type) { return int(type); };
        QTest::newRow("date text") << QVariant("2024-02-29") << t(FieldType::Date) << false
                                   << QVariant(QDate(2024, 2, 29));
        // Only the date part of a date-time text is kept.
        QTest::newRow("date of date-time text")
            << QVariant("2024-02-29 10:11:12") << t(FieldType::Date) << false
            << QVariant(QDate(2024, 2, 29));
        // The day.month.year form is not accepted, so the result is invalid.
        QTest::newRow("bad date") << QVariant("29.2.2024") << t(FieldType::Date) << false
                                  << QVariant();
        // Microseconds are cut to milliseconds: .123456 becomes 123 ms.
        QTest::newRow("microseconds")
            << QVariant("2024-02-29 10:11:12.123456") << t(FieldType::DateTime) << false
            << QVariant(QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12, 123)));
        QTest::newRow("T separator")
            << QVariant("2024-02-29T10:11:12") << t(FieldType::DateTime) << false
            << QVariant(QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12)));
        QTest::newRow("date as date-time")
            << QVariant(QDate(2001, 2, 3)) << t(FieldType::DateTime) << false
            << QVariant(QDateTime(QDate(2001, 2, 3), QTime(0, 0)));
        // A fraction of 0.5 seconds becomes 500 ms.
        QTest::newRow("time text") << QVariant("10:11:12.5") << t(FieldType::Time) << false
                                   << QVariant(QTime(10, 11, 12, 500));
        QTest::newRow("time of date-time text")
            << QVariant("2024-01-01 08:00:00") << t(FieldType::Time) << false
            << QVariant(QTime(8, 0));
        QTest::newRow("integer text")
            << QVariant("12") << t(FieldType::Integer) << false << QVariant(12);
        QTest::newRow("whole double")
            << QVariant(3.0) << t(FieldType::Integer) << false << QVariant(3);
        // 3.5 gives invalid rather than a rounded 3.
        QTest::newRow("fraction") << QVariant(3.5) << t(FieldType::Integer) << false << QVariant();
        // 5000000000 is above the 32-bit maximum of 2147483647, so the result is invalid.
        QTest::newRow("beyond 32 bits")
            << QVariant(qint64(5000000000)) << t(FieldType::Integer) << false << QVariant();
        QTest::newRow("not a number")
            << QVariant("x") << t(FieldType::SmallInt) << false << QVariant();
        QTest::newRow("t") << QVariant("t") << t(FieldType::Boolean) << false << QVariant(true);
        QTest::newRow("0") << QVariant(qint64(0)) << t(FieldType::Boolean) << false
                           << QVariant(false);
        QTest::newRow("maybe") << QVariant("maybe") << t(FieldType::Boolean) << false << QVariant();
        // A one-bit field as the MySQL client library hands it over.
        QTest::newRow("bit one") << QVariant(QString(QChar(1))) << t(FieldType::Boolean) << false
                                 << QVariant(true);
        QTest::newRow("bit zero") << QVariant(QString(QChar(0))) << t(FieldType::Boolean) << false
                                  << QVariant(false);
        // Only characters 0 and 1 count as bits; character 2 gives invalid.
        QTest::newRow("other control")
            << QVariant(QString(QChar(2))) << t(FieldType::Boolean) << false << QVariant();
        // Both rows fit a raw value of ten thousand per unit: 12.3456 becomes 123456, and 0.1
        // becomes 1000.
        QTest::newRow("decimal text") << QVariant("12.3456") << t(FieldType::Currency) << false
                                      << QVariant::fromValue(Currency::fromRaw(123456));
        QTest::newRow("real money") << QVariant(0.1) << t(FieldType::Currency) << false
                                    << QVariant::fromValue(Currency::fromRaw(1000));
        QTest::newRow("whole money") << QVariant(qint64(7)) << t(FieldType::Currency) << false
                                     << QVariant::fromValue(Currency::fromInteger(7));
        // A BCD field comes back as a double.
        QTest::newRow("decimal as float")
            << QVariant("-0.25") << t(FieldType::BCD) << false << QVariant(-0.25);
        // `padded` strips trailing blanks; without it the blanks stay.
        QTest::newRow("padding") << QVariant("ab   ") << t(FieldType::String) << true
                                 << QVariant("ab");
        QTest::newRow("kept blanks")
            << QVariant("ab   ") << t(FieldType::String) << false << QVariant("ab   ");
        // Memo turns bytes into text, and Blob turns text into bytes, with the same encoding both
        // ways.
        QTest::newRow("bytes as text") << QVariant(QByteArray("\xc5\xbe")) << t(FieldType::Memo)
                                       << false << QVariant(QStringLiteral("ž"));
        QTest::newRow("text as bytes") << QVariant(QStringLiteral("ž")) << t(FieldType::Blob)
                                       << false << QVariant(QByteArray("\xc5\xbe"));
        // A null int comes back as invalid.
        QTest::newRow("null") << QVariant(QMetaType::fromType<int>()) << t(FieldType::Integer)
                              << false << QVariant();
        QTest::newRow("unknown type")
            << QVariant(5) << t(FieldType::Unknown) << false << QVariant();
    }
    void readValue()
    {
        QFETCH(QVariant, raw);
        QFETCH(int, type);
        QFETCH(bool, padded);
        QFETCH(QVariant, value);
        // The slot starts out holding text, so the rows that expect invalid show that
        // `readSqlValue` cleared it rather than leaving it alone.
        QVariant slot(QStringLiteral("previous"));
        readSqlValue(raw, FieldType(type), padded, slot);
        QCOMPARE(slot.isValid(), value.isValid());
        if (value.isValid()) {
            // Type names are compared too, so an int cannot pass for an equal double.
            QCOMPARE(slot.typeName(), value.typeName());
            QCOMPARE(slot, value);
        }
    }

    void driverList()
    {
        DriverRegistry registry;
        addSqlDrivers(registry);
        // All ten names must be registered, even where their Qt plugins are absent.
        for (const char *name : {"SQLITE", "POSTGRESQL", "INTRBASE", "MYSQL", "ODBC", "MSSQL",
                                 "SYBASE", "ORACLE", "INFORMIX", "MSACCESS"})
            QVERIFY2(registry.find(QString::fromLatin1(name)), name);
        QVERIFY(!registry.find(QStringLiteral("SQLITE"))->usesLogin());
        QVERIFY(registry.find(QStringLiteral("POSTGRESQL"))->usesLogin());
        // The missing-plugin message can only be checked where QMYSQL is absent, so the test stops
        // here when the plugin is present.
        if (QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL")))
            return;
        // Listed without its Qt plugin; connecting says what is missing.
        ConnectParams params;
        // Connection parameters are written as "NAME=value" strings.
        params.params = {QStringLiteral("SERVER NAME=localhost"),
                         QStringLiteral("DATABASE NAME=x")};
        QString message;
        try {
            registry.find(QStringLiteral("MYSQL"))->connect(params);
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        // The message names both the driver and the plugin it needs.
        QCOMPARE(message, QStringLiteral("The MYSQL driver needs the Qt SQL plugin QMYSQL, which "
                                         "is not installed"));
    }
};

} // namespace dorvane

QTEST_GUILESS_MAIN(dorvane::TestSqlSyntax)
#include "tst_sqlsyntax.moc"
