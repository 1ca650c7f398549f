// SQL over a folder of Paradox and dBASE tables: the same statements over
// the same rows in each format and in a native SQLite database give the
// same rows; table names, key lookups, paging and statements without a
// result.
#include "sqlover/nativecopy.h"
#include "sqltext/sqlkind.h"

#include "common/errors.h"
#include "engine/currency.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/drivers/standard/sqlover/standardformats.h"
#include "engine/recordsource.h"
#include "engine/sqlparams.h"
#include "sqltext/sqltokens.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

// Registers QueryParam with Qt's meta-type system, which the QueryParams column of sameRows_data
// and its QFETCH rely on.
Q_DECLARE_METATYPE(dorvane::QueryParam)

using namespace dorvane;
using namespace sqlovertest;

namespace {

// Sales ids run from 1 to 300; fill deletes three of them, so every count of a whole sales table
// expects kSales - 3, that is 297.
constexpr int kSales = 300;
// Seven cities, picked by id % 7, with letters outside ASCII so that text must survive each format
// and the native copy alike; the cities table adds Ostrava, which no sales row names.
const char *const kCities[] = {"Brno", "Praha", "Plzeň", "Žilina", "Kraków", "Wien", "Győr"};

// Lets each column of salesRow be null on its own period without an if per field.
QVariant orNull(bool null, const QVariant &value)
{
    return null ? QVariant() : value;
}

// The n-th sales row; ids are inserted in a scrambled order, so that the
// dBASE file's order is not the key's.
Record salesRow(int id)
{
    // Eight values in the order of salesFields; each nullable column uses a different prime
    // period, so null patterns rarely coincide.
    Record r(8);
    r[0] = id;
    // Every 11th name is null, and every 5th uses an accented word, for example id 10 gives
    // "Řezník 10".
    r[1] = orNull(id % 11 == 0, id % 5 == 0 ? QStringLiteral("Řezník %1").arg(id)
                                            : QStringLiteral("Customer %1").arg(id));
    // City comes from id % 7 and is null for every 13th id, which makes the null and outer-join
    // cases in sameRows non-empty.
    r[2] = orNull(id % 13 == 0, QString::fromUtf8(kCities[id % 7]));
    // Raw currency value id * 12345, made negative when id % 9 == 0; id 9 gives -111105, id 10
    // gives 123450.
    r[3] = orNull(id % 17 == 0, QVariant::fromValue(Currency::fromRaw(
                                    (id % 9 == 0 ? -1 : 1) * qint64(id) * 12345 % 10000000)));
    // QTY cycles through 0 to 9, so "QTY > 7" in the union case keeps about a fifth of the rows.
    r[4] = orNull(id % 19 == 0, id % 10);
    // Days fall in 2024: id * 3 % 365 days after New Year, for example id 200 gives 600 % 365 =
    // 235 days later.
    r[5] = orNull(id % 23 == 0, QDate(2024, 1, 1).addDays(id * 3 % 365));
    r[6] = orNull(id % 29 == 0, id % 2 == 0);
    // Only ids divisible by 4 get a note; the other three quarters are null, which the memo and
    // coalesce cases rely on.
    r[7] = orNull(id % 4 != 0, QStringLiteral("note %1").arg(id));
    return r;
}

// Field order must match the positions salesRow fills.
FieldDefs salesFields()
{
    return {FieldDef(QStringLiteral("ID"), FieldType::Integer),
            FieldDef(QStringLiteral("NAME"), FieldType::String, 20),
            FieldDef(QStringLiteral("CITY"), FieldType::String, 20),
            FieldDef(QStringLiteral("AMOUNT"), FieldType::Currency),
            FieldDef(QStringLiteral("QTY"), FieldType::SmallInt),
            FieldDef(QStringLiteral("DAY"), FieldType::Date),
            FieldDef(QStringLiteral("PAID"), FieldType::Boolean),
            FieldDef(QStringLiteral("NOTE"), FieldType::Memo)};
}

} // namespace

// One connection over a temporary folder holds the same sales and cities rows in Paradox and dBASE
// form, and a native SQLite copy of all four tables is the reference each query result is compared
// with; initTestCase builds all of it once for every test function.
class TestSqlOver : public QObject
{
    Q_OBJECT

private:
    // Serves as both the table folder and the lock folder of the connection.
    QTemporaryDir m_dir;
    std::unique_ptr<DirectoryConnection> m_connection;
    std::unique_ptr<NativeCopy> m_native;

    // Creates one format's sales and cities tables, inserts the 300 sales rows in scrambled order,
    // deletes three of them, and fills the eight-row cities lookup.
    void fill(const QString &sales, const QString &cities, bool paradox)
    {
        // Paradox tables are keyed by their first fields; dBASE tables get
        // .ndx files for the same lookups, and one for text.
        m_connection->createTable(sales, salesFields(),
                                  paradox
                                      ? IndexDefs{IndexDef{QString(), u"ID"_qs, true, true}}
                                      : IndexDefs{IndexDef{u"ID"_qs, u"ID"_qs, false, true},
                                                  IndexDef{u"CITY"_qs, u"CITY"_qs, false, false}});
        // Cities are keyed or indexed by CITY, so joins on the city can look rows up instead of
        // scanning.
        m_connection->createTable(cities,
                                  {FieldDef(u"CITY"_qs, FieldType::String, 20),
                                   FieldDef(u"REGION"_qs, FieldType::String, 20)},
                                  paradox
                                      ? IndexDefs{IndexDef{QString(), u"CITY"_qs, true, true}}
                                      : IndexDefs{IndexDef{u"CITY"_qs, u"CITY"_qs, false, true}});
        // The same options are reused for the cities table below, with only the name changed.
        TableOpenOptions options;
        options.tableName = sales;
        auto table = m_connection->openTable(options);
        // 7919 shares no factor with 300, so i * 7919 % 300 visits every residue once and the ids
        // 1 to 300 each appear exactly once; i = 1 gives id 120, i = 2 gives id 239.
        for (int i = 0; i < kSales; ++i)
            table->insertRow(salesRow(i * 7919 % kSales + 1));
        // Deleted rows are not rows (dBASE keeps them in the file, marked).
        for (int id : {7, 150, 299}) {
            Record key(1);
            key[0] = id;
            // Looks up the id on field 0; each id exists once, so exactly one row must be found.
            const auto found = table->findRows({0}, {id}, LocateOptions());
            QVERIFY(found && found->size() == 1);
            // The whole row is read first because deleteRow takes both its row id and its values.
            Record row(8);
            QVERIFY(table->readRow(found->front(), row));
            table->deleteRow(row.rowId, row);
        }
        // Deleted ids 7, 150 and 299 are checked later: "deleted key" expects a count of 0, and
        // statementsWithoutResult counts around the missing 7.
        options.tableName = cities;
        auto lookup = m_connection->openTable(options);
        // Ostrava has no sales, so the outer join gives it a count of 0 and the NOT EXISTS case
        // returns it.
        const char *regions[][2] = {{"Brno", "Moravia"},  {"Praha", "Bohemia"},
                                    {"Plzeň", "Bohemia"}, {"Žilina", "Slovakia"},
                                    {"Kraków", "Poland"}, {"Wien", "Austria"},
                                    {"Győr", "Hungary"},  {"Ostrava", "Moravia"}};
        for (const auto &r : regions) {
            Record row(2);
            row[0] = QString::fromUtf8(r[0]);
            row[1] = QString::fromUtf8(r[1]);
            lookup->insertRow(row);
        }
    }

    // Runs a statement through the folder connection and reads every row; defs, when given,
    // receives the result's field definitions, which the native copy needs to convert its rows to
    // the same types.
    QList<QVariantList> directoryRows(const QString &sql, const QueryParams &params,
                                      FieldDefs *defs = nullptr)
    {
        auto result = m_connection->openQuery(sql, params, false);
        if (defs)
            *defs = result->fieldDefs();
        return allRows(*result);
    }

    // Column 3 of SQLite's EXPLAIN QUERY PLAN rows is the detail text; joining the lines lets a
    // test search the whole plan.
    QString plan(const QString &sql)
    {
        QStringList lines;
        for (const QVariantList &row : directoryRows(u"EXPLAIN QUERY PLAN "_qs + sql, {}))
            lines.append(row.value(3).toString());
        return lines.join(u'\n');
    }

private slots:
    // Both formats are filled into the same folder, so SALES and CITIES each name two files;
    // tableNames relies on that to test an ambiguous base name.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        DirectoryContext context;
        context.directory = m_dir.path();
        context.lockDirectory = m_dir.path();
        m_connection = std::make_unique<DirectoryConnection>(
            context, standardTableFormats(DbfFlavour::DBase), u"PARADOX"_qs);
        fill(u"SALES.DB"_qs, u"CITIES.DB"_qs, true);
        fill(u"SALES.DBF"_qs, u"CITIES.DBF"_qs, false);
        // The native copy is taken after the deletions, so it holds the same 297 sales rows per
        // format.
        m_native = std::make_unique<NativeCopy>();
        for (const QString &t :
             {u"SALES.DB"_qs, u"CITIES.DB"_qs, u"SALES.DBF"_qs, u"CITIES.DBF"_qs})
            m_native->copyTable(*m_connection, t);
    }

    // {S} and {C} stand for the sales and cities tables; sameRows replaces them with each format's
    // quoted file name.
    void sameRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QueryParams>("params");
        const QueryParams none;
        QTest::newRow("join, grouping, having")
            << "SELECT c.REGION, count(*) AS n, sum(s.AMOUNT), min(s.DAY), max(s.QTY) "
               "FROM {S} s JOIN {C} c ON c.CITY = s.CITY GROUP BY c.REGION "
               "HAVING count(*) > 20 ORDER BY c.REGION"
            << none;
        QTest::newRow("outer join") << "SELECT c.CITY, count(s.ID) FROM {C} c LEFT JOIN {S} s "
                                       "ON s.CITY = c.CITY GROUP BY c.CITY ORDER BY c.CITY"
                                    << none;
        QTest::newRow("union") << "SELECT CITY FROM {S} WHERE QTY > 7 UNION SELECT REGION FROM {C} "
                                  "ORDER BY 1"
                               << none;
        QTest::newRow("union all, grouped")
            << "SELECT k, count(*) FROM (SELECT CITY AS k FROM {S} UNION ALL "
               "SELECT REGION FROM {C}) GROUP BY k ORDER BY k"
            << none;
        QTest::newRow("order by expression")
            << "SELECT ID, AMOUNT * QTY FROM {S} WHERE AMOUNT IS NOT NULL AND QTY IS NOT NULL "
               "ORDER BY AMOUNT * QTY DESC, ID"
            << none;
        QTest::newRow("null counts")
            << "SELECT count(*), count(NAME), count(CITY), count(AMOUNT), "
               "count(DAY), count(PAID), count(NOTE), total(AMOUNT) FROM {S}"
            << none;
        // SQLite puts NULLs first in ascending order, so the null names lead and the ID breaks
        // ties among them.
        QTest::newRow("nulls sort first") << "SELECT ID, NAME FROM {S} ORDER BY NAME, ID" << none;
        QTest::newRow("coalesce") << "SELECT ID, coalesce(CITY, '-'), coalesce(NOTE, '') FROM {S} "
                                     "WHERE ID <= 30 ORDER BY ID"
                                  << none;
        QTest::newRow("dates") << "SELECT strftime('%m', DAY) AS m, count(*), min(DAY), max(DAY) "
                                  "FROM {S} WHERE DAY BETWEEN '2024-03-01' AND '2024-08-31' "
                                  "GROUP BY m ORDER BY m"
                               << none;
        QTest::newRow("currency")
            << "SELECT sum(AMOUNT), min(AMOUNT), max(AMOUNT), count(*) FROM {S} "
               "WHERE AMOUNT > 25.5"
            << none;
        QTest::newRow("booleans") << "SELECT PAID, count(*) FROM {S} GROUP BY PAID ORDER BY PAID"
                                  << none;
        QTest::newRow("memo") << "SELECT ID, NOTE FROM {S} WHERE NOTE LIKE '%2%' ORDER BY ID"
                              << none;
        // The key cases below probe lookups on ID at their edges: a deleted id, text and
        // fractional bounds, NULL in a list or comparison, and bounds beyond any integer.
        QTest::newRow("key equality") << "SELECT * FROM {S} WHERE ID = 17" << none;
        QTest::newRow("deleted key") << "SELECT count(*) FROM {S} WHERE ID = 150" << none;
        QTest::newRow("key range, descending")
            << "SELECT ID, NAME FROM {S} WHERE ID > 10 AND ID <= 40 ORDER BY ID DESC" << none;
        QTest::newRow("key as text") << "SELECT ID FROM {S} WHERE ID = '17' OR ID = 'x'" << none;
        QTest::newRow("key between fractions")
            << "SELECT ID FROM {S} WHERE ID > 10.5 AND ID < 13.5 ORDER BY ID" << none;
        QTest::newRow("key in list")
            << "SELECT ID FROM {S} WHERE ID IN (3, 5, 999, NULL) ORDER BY ID" << none;
        QTest::newRow("key against null")
            << "SELECT count(*) FROM {S} WHERE ID = NULL OR ID > NULL" << none;
        QTest::newRow("key beyond integers")
            << "SELECT count(*) FROM {S} WHERE ID < 1e12 AND ID > -1e12" << none;
        QTest::newRow("text equality")
            << "SELECT ID FROM {S} WHERE CITY = 'Plzeň' ORDER BY ID" << none;
        QTest::newRow("text range") << "SELECT ID FROM {S} WHERE CITY >= 'P' AND CITY < 'Ž' "
                                       "ORDER BY ID"
                                    << none;
        QTest::newRow("self join on key") << "SELECT a.ID, b.ID FROM {S} a JOIN {S} b "
                                             "ON b.ID = a.ID + 1 WHERE a.ID < 20 ORDER BY a.ID"
                                          << none;
        QTest::newRow("lookup join")
            << "SELECT s.ID, c.REGION FROM {S} s JOIN {C} c ON c.CITY = s.CITY "
               "WHERE s.ID BETWEEN 50 AND 60 ORDER BY s.ID"
            << none;
        QTest::newRow("not exists") << "SELECT c.CITY FROM {C} c WHERE NOT EXISTS "
                                       "(SELECT 1 FROM {S} s WHERE s.CITY = c.CITY) ORDER BY 1"
                                    << none;
        // Names are given in other letter case than their markers, and the ? takes the entry with
        // an empty name.
        QTest::newRow("parameters")
            << "SELECT ID, AMOUNT FROM {S} WHERE ID BETWEEN :LOW AND :HIGH AND CITY = ? "
               "AND DAY > :SINCE ORDER BY ID"
            << QueryParams{{u"low"_qs, 20},
                           {u"HIGH"_qs, 200},
                           {QString(), u"Brno"_qs},
                           {u"since"_qs, QDate(2024, 2, 1)}};
        // One null value bound to two markers; since a comparison with NULL is never true, the
        // count is 0 in every engine.
        QTest::newRow("null parameter") << "SELECT count(*) FROM {S} WHERE ID = :ID OR CITY = :ID"
                                        << QueryParams{{u"ID"_qs, QVariant()}};
    }

    // For each format the statement runs on the folder and, with its parameters bound into the
    // text, on the native copy, converted with the folder's field definitions; then the Paradox
    // rows are compared with the dBASE rows.
    void sameRows()
    {
        QFETCH(QString, sql);
        QFETCH(QueryParams, params);
        QList<QVariantList> byFormat[2];
        // The dBASE names are written in mixed case, so every case also checks that quoted names
        // match file names regardless of case.
        const char *names[2][2] = {{"\"SALES.DB\"", "\"CITIES.DB\""},
                                   {"\"sales.dbf\"", "\"Cities.Dbf\""}};
        for (int f = 0; f < 2; ++f) {
            const QString text = QString(sql)
                                     .replace(u"{S}"_qs, QLatin1String(names[f][0]))
                                     .replace(u"{C}"_qs, QLatin1String(names[f][1]));
            FieldDefs defs;
            byFormat[f] = directoryRows(text, params, &defs);
            const SqlBoundText bound = bindSqlParams(text, params);
            const QList<QVariantList> native = m_native->rows(bound.text, bound.values, defs);
            const QString diff = difference(byFormat[f], native);
            QVERIFY2(diff.isEmpty(), qPrintable(text + u"\n"_qs + diff));
        }
        // A non-empty result keeps the comparisons from passing on two empty lists.
        QVERIFY(!byFormat[0].isEmpty());
        const QString diff = difference(byFormat[0], byFormat[1]);
        QVERIFY2(diff.isEmpty(), qPrintable(u"Paradox vs dBASE: "_qs + diff));
    }

    // The test takes virtual-table index number 0 to be the full scan and any other number to be a
    // lookup through a key.
    void keysAnswerLookups()
    {
        // The inner table of a join on its key is looked up, not scanned
        // for every outer row; key-order scans take the place of a sort.
        for (const char *sales : {"\"SALES.DB\"", "\"SALES.DBF\""}) {
            const QString join =
                plan(QStringLiteral("SELECT a.ID FROM %1 a JOIN %1 b ON b.ID = a.ID")
                         .arg(QLatin1String(sales)));
            QVERIFY2(!join.contains(u"SCAN b VIRTUAL TABLE INDEX 0:"_qs), qPrintable(join));
            QVERIFY2(join.contains(QRegularExpression(u"SCAN b VIRTUAL TABLE INDEX [1-9]"_qs)),
                     qPrintable(join));
        }
        const QString ordered =
            plan(u"SELECT ID FROM \"SALES.DB\" WHERE ID > 5 ORDER BY ID DESC"_qs);
        // With no temporary B-tree in the plan, the descending key order itself answers ORDER BY.
        QVERIFY2(!ordered.contains(u"TEMP B-TREE"_qs), qPrintable(ordered));
        // dBASE indexes keep blank numbers as zero: SQLite sorts.
        const QString sorted = plan(u"SELECT ID FROM \"SALES.DBF\" WHERE ID > 5 ORDER BY ID"_qs);
        QVERIFY2(sorted.contains(u"TEMP B-TREE"_qs), qPrintable(sorted));
    }

    // Names resolve to files of the folder: a quoted file name in any case, or a bare base name
    // only when a single file has it.
    void tableNames()
    {
        // count(*) always returns one row, so value(0).value(0) is the count.
        auto count = [&](const QString &table) {
            return directoryRows(u"SELECT count(*) FROM "_qs + table, {}).value(0).value(0).toInt();
        };
        // "Sales.Db" differs from the file name only in case and still finds it.
        QCOMPARE(count(u"\"Sales.Db\""_qs), kSales - 3);
        QCOMPARE(count(u"\"sales.dbf\""_qs), kSales - 3);
        // A base name that two files share names neither.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, count(u"SALES"_qs));
        // Tables that appear later are found, under their base name when it
        // is theirs alone.
        m_connection->createTable(u"LATER.DB"_qs, {FieldDef(u"N"_qs, FieldType::Integer)},
                                  {IndexDef{QString(), u"N"_qs, true, true}});
        // LATER.DB is the only file with base name LATER, so "later" finds it although it was made
        // after the connection opened.
        QCOMPARE(count(u"later"_qs), 0);
        {
            // The block ends the opened table before the next statement counts its rows.
            TableOpenOptions options;
            options.tableName = u"LATER.DB"_qs;
            auto t = m_connection->openTable(options);
            Record r(1);
            r[0] = 5;
            t->insertRow(r);
        }
        // Written by another user of the file: seen by the next statement.
        QCOMPARE(count(u"later"_qs), 1);
        // SQL keeps no table from being deleted.
        m_connection->deleteTable(u"LATER.DB"_qs);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, count(u"later"_qs));
        // Names are file names of the folder and nothing else.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, count(u"\"../SALES.DB\""_qs));
    }

    // Reads a descending result at scattered positions, forwards and backwards, each compared with
    // the same position of the native rows.
    void pagesOfLargeResults()
    {
        const QString sql = u"SELECT ID, NAME, DAY FROM \"SALES.DBF\" ORDER BY ID DESC"_qs;
        auto result = m_connection->openQuery(sql, {}, false);
        const QList<QVariantList> native = m_native->rows(sql, {}, result->fieldDefs());
        QCOMPARE(native.size(), kSales - 3);
        Record row(3);
        for (qint64 p : {250, 3, 296, 0, 129, 128}) {
            QVERIFY(result->readRow(p, row));
            QCOMPARE(row.at(0).toInt(), native[p][0].toInt());
            QCOMPARE(row.at(2), native[p][2]);
        }
        // 297 is one past the last position, so the read fails.
        QVERIFY(!result->readRow(kSales - 3, row));
        QCOMPARE(result->rowCount(), kSales - 3);
        QCOMPARE(result->positionOf(result->fieldDefs().isEmpty() ? QVariant() : QVariant(5)), 5);
        QVERIFY(!result->canModify());
    }

    // Numbers of a dBASE file are decimal text: SQL must see the same
    // double the table layer reads, for short numbers and long ones alike.
    void numbersReadExactly()
    {
        // Decimal fractions with no exact binary form, values with up to 16 significant digits,
        // negative zero-like and tiny values; each must reach SQL as exactly the double the table
        // layer reads.
        const double values[] = {0.1,
                                 0.3,
                                 2.675,
                                 -1234.5678,
                                 -0.0001,
                                 0.0,
                                 1e-4,
                                 99999999.9999,
                                 12345678901.2345,
                                 -98765432109.8765,
                                 123456789012345.6,
                                 7.0};
        m_connection->createTable(u"NUMBERS.DBF"_qs,
                                  {FieldDef(u"N"_qs, FieldType::Integer),
                                   FieldDef(u"V"_qs, FieldType::Float, 20, false, 4)},
                                  {});
        TableOpenOptions options;
        options.tableName = u"NUMBERS.DBF"_qs;
        auto table = m_connection->openTable(options);
        int n = 0;
        for (double v : values) {
            Record row(2);
            row[0] = n++;
            row[1] = v;
            table->insertRow(row);
        }
        const QList<QVariantList> rows =
            directoryRows(u"SELECT N, V FROM \"NUMBERS.DBF\" ORDER BY N"_qs, {});
        QCOMPARE(rows.size(), n);
        Record stored(2);
        // Rows are read in file order, and N, which is also the SQL result's ORDER BY key, picks
        // the SQL row to compare with.
        for (qint64 pos = 0; pos < n; ++pos) {
            QVERIFY(table->readRow(pos, stored));
            const QVariant sql = rows[stored.at(0).toInt()].value(1);
            // Exact equality, not a tolerance; the message prints 17 significant digits, enough to
            // tell any two doubles apart.
            QVERIFY2(sql.toDouble() == stored.at(1).toDouble(),
                     qPrintable(QStringLiteral("%1: SQL %2, table %3")
                                    .arg(values[stored.at(0).toInt()], 0, 'g', 17)
                                    .arg(sql.toDouble(), 0, 'g', 17)
                                    .arg(stored.at(1).toDouble(), 0, 'g', 17)));
        }
    }

    // A subquery scanning the whole table between two reads of the outer
    // row moves the file's read windows and evicts its cached blocks: the
    // outer row must still read its own values.
    void nestedScansOfOneFile_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("dBASE") << u"WIDE.DBF"_qs;
        QTest::newRow("Paradox") << u"WIDE.DB"_qs;
    }

    void nestedScansOfOneFile()
    {
        QFETCH(QString, table);
        // Many more records than the read windows and block cache hold.
        const int rows = 24000;
        m_connection->createTable(
            table,
            {FieldDef(u"N"_qs, FieldType::Integer), FieldDef(u"TEXT"_qs, FieldType::String, 100)},
            {});
        TableOpenOptions options;
        options.tableName = table;
        auto source = m_connection->openTable(options);
        for (int i = 0; i < rows; ++i) {
            Record row(2);
            row[0] = i;
            row[1] = QStringLiteral("row %1").arg(i);
            source->insertRow(row);
        }
        // Flushes the inserted rows before the query reads the table.
        source->flush();
        // The subquery counts every row but the outer one, so each result expects rows - 1 =
        // 23999; ids 3 and 14321 lie far apart in the file.
        const QList<QVariantList> result = directoryRows(
            QStringLiteral("SELECT a.N, (SELECT count(*) FROM \"%1\" b WHERE b.N <> a.N), a.TEXT "
                           "FROM \"%1\" a WHERE a.N IN (3, 14321) ORDER BY a.N")
                .arg(table),
            {});
        QCOMPARE(result.size(), 2);
        QCOMPARE(result[0], (QVariantList{3, rows - 1, u"row 3"_qs}));
        QCOMPARE(result[1], (QVariantList{14321, rows - 1, u"row 14321"_qs}));
    }

    // upper() and lower() fold accented letters too; a table file written
    // without quotes fails with a hint on how to write it.
    void caseFoldingAndNameHint()
    {
        // upper and lower take an optional second argument, given here as a language code; NULL in
        // gives NULL out with or without it.
        const QList<QVariantList> folded = directoryRows(
            u"SELECT upper('Plzeň'), lower('ŽILINA'), upper(NULL), lower(NULL, 'cs'), "
            "upper('győr', 'hu'), upper(CITY) FROM \"CITIES.DB\" WHERE CITY = 'Kraków'"_qs,
            {});
        QCOMPARE(folded.size(), 1);
        QCOMPARE(folded[0].value(0), QVariant(u"PLZEŇ"_qs));
        QCOMPARE(folded[0].value(1), QVariant(u"žilina"_qs));
        QVERIFY(!folded[0].value(2).isValid());
        QVERIFY(!folded[0].value(3).isValid());
        QCOMPARE(folded[0].value(4), QVariant(u"GYŐR"_qs));
        QCOMPARE(folded[0].value(5), QVariant(u"KRAKÓW"_qs));

        auto failure = [&](const QString &sql) {
            try {
                directoryRows(sql, {});
            } catch (const DatabaseError &e) {
                return e.message();
            }
            return QString();
        };
        // The unquoted dotted name does not resolve to the file; the message names it and shows
        // two ways to write it, while a name with no such table file behind it gets no hint.
        QCOMPARE(failure(u"SELECT count(*) FROM SALES.DBF"_qs),
                 u"no such table: SALES.DBF (write \"SALES.DBF\" or SALES)"_qs);
        QCOMPARE(failure(u"SELECT * FROM nowhere.txt"_qs), u"no such table: nowhere.txt"_qs);
    }

    // The folder's SQL style writes names and literals that SQL over the
    // folder reads back as the same values, into a Paradox table.
    void styleWritesWhatTheFolderReads()
    {
        // The folder's style is checked to report the standard database kind before it is used to
        // quote names and write literals.
        const SqlStyle style = m_connection->sqlStyle();
        QCOMPARE(style.literals.databaseKind, int(dkStandard));
        m_connection->createTable(u"STYLED.DB"_qs,
                                  {FieldDef("ID", FieldType::Integer),
                                   FieldDef("Full Name", FieldType::String, 30),
                                   FieldDef("BORN", FieldType::Date)},
                                  {});
        // A value with a quote, a backslash, a colon and a question mark, so that quoting and
        // parameter scanning are both put to the test.
        const QString name = u"it's \\ :x ? \"q\""_qs;
        m_connection->execute(u"INSERT INTO %1 (%2, %3, %4) VALUES (%5, %6, %7)"_qs.arg(
                                  style.quoteName(u"STYLED.DB"_qs), style.quoteName(u"ID"_qs),
                                  style.quoteName(u"Full Name"_qs), style.quoteName(u"BORN"_qs),
                                  style.literal(3), style.literal(name),
                                  style.literal(QDate(1999, 12, 31))),
                              {});
        // The id is passed as a named parameter through the style's marker, so the read also
        // checks that marker form.
        const QList<QVariantList> rows =
            directoryRows(u"SELECT %1, %2 FROM %3 WHERE %4 = %5"_qs.arg(
                              style.quoteName(u"Full Name"_qs), style.quoteName(u"BORN"_qs),
                              style.quoteName(u"STYLED.DB"_qs), style.quoteName(u"ID"_qs),
                              SqlStyle::paramMarker(u"id"_qs)),
                          {{u"id"_qs, 3}});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), name);
        QCOMPARE(rows[0][1].toDate(), QDate(1999, 12, 31));
    }

    // Creating a temporary table changes no rows, so it reports 0; it copies ids below 11 except
    // the deleted 7, nine rows.
    void statementsWithoutResult()
    {
        QCOMPARE(m_connection->execute(u"CREATE TEMP TABLE picked AS SELECT ID, CITY FROM "
                                       "\"SALES.DB\" WHERE ID < :TOP"_qs,
                                       {{u"TOP"_qs, 11}}),
                 0);
        // Deletes ids 1 to 4, four rows, leaving 5, 6, 8, 9 and 10, the five counted next.
        QCOMPARE(m_connection->execute(u"DELETE FROM picked WHERE ID < 5"_qs, {}), 4);
        QCOMPARE(directoryRows(u"SELECT count(*) FROM picked"_qs, {}).value(0).value(0).toInt(), 5);
        // A misspelled statement and an unknown table both end in a DatabaseError, through execute
        // and through openQuery alike.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 m_connection->execute(u"SELEKT * FROM picked"_qs, {}));
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 m_connection->openQuery(u"SELECT * FROM nowhere"_qs, {}, false));
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestSqlOver)
#include "tst_sqlover.moc"
