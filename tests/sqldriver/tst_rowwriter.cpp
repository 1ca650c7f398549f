#include "common/errors.h"
#include "engine/batchmove.h"
#include "engine/contract/testsupport.h"
#include "engine/currency.h"
#include "engine/drivers/standard/sqlover/directorydriver.h"
#include "engine/recordsource.h"
#include "engine/rowwriter.h"
#include "engine/table.h"
#include "engine/valueconvert.h"
#include "sqldriver/sqltestdatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>

using namespace dorvane;
using namespace dorvane::sqltest;

Q_DECLARE_METATYPE(DatabaseErrorKind)

namespace {

const QStringList kBackends = {QStringLiteral("sqlite"), QStringLiteral("postgres"),
                               QStringLiteral("mysql"),  QStringLiteral("firebird"),
                               QStringLiteral("dbase"),  QStringLiteral("paradox")};

QStringList namesOf(const FieldDefs &defs)
{
    QStringList names;
    for (const FieldDef &d : defs)
        names << d.name;
    return names;
}

// K, the key, and S.
FieldDefs keyAndText()
{
    return {FieldDef(QStringLiteral("K"), FieldType::Integer, 0, true),
            FieldDef(QStringLiteral("S"), FieldType::String, 10)};
}

std::vector<Record> recordsOf(const QList<QVariantList> &rows)
{
    std::vector<Record> records;
    for (const QVariantList &values : rows) {
        Record r(int(values.size()));
        for (int i = 0; i < values.size(); ++i)
            r[i] = values[i];
        records.push_back(r);
    }
    return records;
}

} // namespace

// The row writers of every driver, as a batch move uses them: rows of every
// common type read back as written, a chunk is written whole or not at all,
// values are checked as the table stores them, and tables made like another
// database's take its rows.
class RowWriterTest : public QObject
{
    Q_OBJECT

private:
    // The backend's connection, made on first use; skips (fails in CI)
    // when its server is not there.
    Connection *connection(const QString &backend)
    {
        auto &slot = m_connections[backend];
        if (slot)
            return slot.get();
        if (backend == u"dbase" || backend == u"paradox") {
            ConnectParams params;
            params.params = {QStringLiteral("PATH=") + m_dir.path() + u'/' + backend,
                             QStringLiteral("DEFAULT DRIVER=") + backend.toUpper()};
            QDir().mkpath(m_dir.path() + u'/' + backend);
            slot = DirectoryDriver(QStringLiteral("STANDARD"), DbfFlavour::DBase).connect(params);
            return slot.get();
        }
        const Backend kind = backend == u"sqlite"     ? Backend::Sqlite
                             : backend == u"postgres" ? Backend::Postgres
                             : backend == u"mysql"    ? Backend::MySql
                                                      : Backend::Firebird;
        auto database = std::make_unique<TestDatabase>(kind);
        if (!database->unavailable().isEmpty()) {
            m_missing[backend] = database->unavailable();
            return nullptr;
        }
        slot = database->connect();
        m_databases.push_back(std::move(database));
        return slot.get();
    }

    // A new empty table; the SQL tables keyed on their first field, the
    // dBASE table by a unique index on it.
    void makeTable(Connection &c, const QString &backend, const QString &name,
                   const FieldDefs &fields, bool keyed = true)
    {
        if (c.tableExists(name))
            c.deleteTable(name);
        IndexDefs indexes;
        if (keyed) {
            IndexDef key;
            key.fields = fields.first().name;
            key.unique = true;
            if (backend == u"dbase")
                key.name = QStringLiteral("KEY");
            else
                key.primary = true;
            indexes.append(key);
        }
        c.createTable(name, fields, indexes);
    }

    static qint64 rowCount(Connection &c, const QString &name)
    {
        TableOpenOptions options;
        options.tableName = name;
        return c.openTable(options)->rowCount();
    }

    // Reads the table through a Table and compares each value with the one
    // written, converted to the type the table reads it as.
    static void compareRows(Connection &c, const QString &name, const QList<QVariantList> &rows)
    {
        test::ConnectionTable table(c);
        table.setTableName(name);
        table.open();
        QCOMPARE(table.recordCount(), qint64(rows.size()));
        table.first();
        for (const QVariantList &expected : rows) {
            QVERIFY(!table.eof());
            for (int i = 0; i < expected.size(); ++i) {
                const Field *f = table.field(i);
                const QVariant want =
                    toFieldValue(expected[i], f->dataType(), FormatSettings::standard());
                QVERIFY2(f->value() == want, qPrintable(QStringLiteral("%1: %2 read as %3")
                                                            .arg(f->fieldName(), want.toString(),
                                                                 f->value().toString())));
            }
            table.next();
        }
    }

    void backendRows()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &b : kBackends)
            QTest::newRow(qPrintable(b)) << b;
    }

#define REQUIRE_CONNECTION(c, backend)                                                             \
    Connection *c = connection(backend);                                                           \
    DORVANE_REQUIRE(c, m_missing[backend])

private slots:
    void cleanupTestCase()
    {
        m_connections.clear();
        m_databases.clear();
    }

    void writesEveryCommonType_data()
    {
        backendRows();
    }
    void writesEveryCommonType()
    {
        QFETCH(QString, backend);
        REQUIRE_CONNECTION(c, backend);
        const FieldDefs fields = {
            FieldDef(QStringLiteral("K"), FieldType::Integer, 0, true),
            FieldDef(QStringLiteral("S"), FieldType::String, 30),
            FieldDef(QStringLiteral("N"), FieldType::SmallInt),
            FieldDef(QStringLiteral("F"), FieldType::Float),
            FieldDef(QStringLiteral("C"), FieldType::Currency),
            FieldDef(QStringLiteral("B"), FieldType::Boolean),
            FieldDef(QStringLiteral("D"), FieldType::Date),
            FieldDef(QStringLiteral("DT"), FieldType::DateTime),
            FieldDef(QStringLiteral("M"), FieldType::Memo),
            FieldDef(QStringLiteral("BL"), FieldType::Blob),
        };
        makeTable(*c, backend, QStringLiteral("typed"), fields);
        // Text and bytes with what COPY escapes, letters of the code page.
        const QList<QVariantList> rows = {
            {1, QStringLiteral("Žluťoučký\tkůň\\a\nb\rc"), -1234, -12.5,
             QVariant::fromValue(Currency::fromRaw(12345678)), true, QDate(1999, 12, 31),
             QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 123)),
             QStringLiteral("line 1\nline 2\t\\N"), QByteArray("\0\\\t\n\x80\xff", 6)},
            {2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant()},
            {3, QStringLiteral("plain"), 7, 0.1, QVariant::fromValue(Currency::fromRaw(-5)), false,
             QDate(2000, 1, 1), QDateTime(QDate(1970, 1, 1), QTime(0, 0)), QStringLiteral("x"),
             QByteArray("x")},
        };
        c->startTransaction();
        std::unique_ptr<RowWriter> writer =
            c->openRowWriter(QStringLiteral("typed"), namesOf(fields));
        QCOMPARE(writer->fieldDefs().size(), fields.size());
        std::vector<Record> records = recordsOf(rows);
        for (size_t r = 0; r < records.size(); ++r) {
            for (int i = 0; i < records[r].size(); ++i) {
                if (records[r].at(i).isValid())
                    records[r][i] = toFieldValue(records[r].at(i), writer->fieldDefs()[i].type,
                                                 FormatSettings::standard());
            }
        }
        const size_t chunk = qMin(records.size(), size_t(writer->chunkSize()));
        for (size_t at = 0; at < records.size(); at += chunk)
            writer->writeRows(records, at, qMin(chunk, records.size() - at));
        writer->finish();
        writer.reset();
        c->commit();
        compareRows(*c, QStringLiteral("typed"), rows);
    }

    void keyViolationLeavesTheChunkUnwritten_data()
    {
        backendRows();
    }
    void keyViolationLeavesTheChunkUnwritten()
    {
        QFETCH(QString, backend);
        REQUIRE_CONNECTION(c, backend);
        const FieldDefs fields = keyAndText();
        makeTable(*c, backend, QStringLiteral("keyed"), fields);
        c->startTransaction();
        std::unique_ptr<RowWriter> writer = c->openRowWriter(QStringLiteral("keyed"), {"K", "S"});
        const std::vector<Record> first = recordsOf({{1, QStringLiteral("one")}});
        writer->writeRows(first, 0, 1);
        // Writers of a row at a time are given one row, as a batch move
        // does; the others the new rows before the duplicate too.
        const std::vector<Record> chunk = writer->chunkSize() >= 3
                                              ? recordsOf({{2, QStringLiteral("two")},
                                                           {3, QStringLiteral("three")},
                                                           {1, QStringLiteral("again")}})
                                              : recordsOf({{1, QStringLiteral("again")}});
        try {
            writer->writeRows(chunk, 0, chunk.size());
            QFAIL("a duplicate key was written");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.kind(), DatabaseErrorKind::KeyViolation);
        }
        // The transaction goes on: more rows, and the commit.
        writer->writeRows(recordsOf({{4, QStringLiteral("four")}}), 0, 1);
        writer->finish();
        writer.reset();
        c->commit();
        compareRows(*c, QStringLiteral("keyed"), {{1, QStringLiteral("one")}, {4, "four"}});

        // A row typed into the grid says the same of a duplicate.
        TableOpenOptions options;
        options.tableName = QStringLiteral("keyed");
        auto source = c->openTable(options);
        Record row(2);
        row[0] = 4;
        try {
            source->insertRow(row);
            QFAIL("a duplicate key was inserted");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.kind(), DatabaseErrorKind::KeyViolation);
        }
    }

    void checkValueCountsWhatTheTableStores_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<FieldDef>("def");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<DatabaseErrorKind>("expected");
        const FieldDef text(QStringLiteral("V"), FieldType::String, 5);
        for (const QString &b : kBackends) {
            QTest::addRow("%s text fits", qPrintable(b))
                << b << text << QVariant(QStringLiteral("čtyři")) << DatabaseErrorKind::General;
            QTest::addRow("%s text too long", qPrintable(b))
                << b << text << QVariant(QStringLiteral("čtyřii"))
                << DatabaseErrorKind::ValueTooLong;
        }
        // A dBASE N(4) reads as a small integer, a float of width 6 and
        // two decimals as a float: their width decides.
        const FieldDef n4(QStringLiteral("V"), FieldType::Float, 4);
        QTest::newRow("dbase N(4) fits")
            << "dbase" << n4 << QVariant(-999) << DatabaseErrorKind::General;
        QTest::newRow("dbase N(4) too wide")
            << "dbase" << n4 << QVariant(12345) << DatabaseErrorKind::OutOfRange;
        const FieldDef n62(QStringLiteral("V"), FieldType::Float, 6, false, 2);
        QTest::newRow("dbase N(6,2) fits")
            << "dbase" << n62 << QVariant(123.45) << DatabaseErrorKind::General;
        QTest::newRow("dbase N(6,2) too wide")
            << "dbase" << n62 << QVariant(1234.5) << DatabaseErrorKind::OutOfRange;
        // A Paradox short keeps its lowest value for blank.
        const FieldDef shortInt(QStringLiteral("V"), FieldType::SmallInt);
        QTest::newRow("paradox short fits")
            << "paradox" << shortInt << QVariant(-32767) << DatabaseErrorKind::General;
        QTest::newRow("paradox short blank value")
            << "paradox" << shortInt << QVariant(-32768) << DatabaseErrorKind::OutOfRange;
        const FieldDef longInt(QStringLiteral("V"), FieldType::Integer);
        QTest::newRow("paradox long fits")
            << "paradox" << longInt << QVariant(2147483647) << DatabaseErrorKind::General;
    }
    void checkValueCountsWhatTheTableStores()
    {
        QFETCH(QString, backend);
        QFETCH(FieldDef, def);
        QFETCH(QVariant, value);
        QFETCH(DatabaseErrorKind, expected);
        REQUIRE_CONNECTION(c, backend);
        const FieldDefs fields = {FieldDef(QStringLiteral("K"), FieldType::Integer), def};
        makeTable(*c, backend, QStringLiteral("checked"), fields, false);
        std::unique_ptr<RowWriter> writer = c->openRowWriter(QStringLiteral("checked"), {"K", "V"});
        const QVariant typed =
            toFieldValue(value, writer->fieldDefs()[1].type, FormatSettings::standard());
        QCOMPARE(writer->checkValue(1, typed), expected);
        // The check writes nothing; an insert agrees with it.
        QCOMPARE(rowCount(*c, QStringLiteral("checked")), 0);
        std::vector<Record> rows = recordsOf({{1, typed}});
        DatabaseErrorKind written = DatabaseErrorKind::General;
        try {
            writer->writeRows(rows, 0, 1);
        } catch (const DatabaseError &e) {
            written = e.kind();
        }
        writer->finish();
        // SQLite keeps text of any length whatever the declared size;
        // Firebird has one code for numbers and text that do not fit.
        if (backend == u"firebird" && expected != DatabaseErrorKind::General)
            QVERIFY(written != DatabaseErrorKind::General);
        else if (backend != u"sqlite")
            QCOMPARE(written, expected);
    }

    void storableDefinitionsTakeTheRows_data()
    {
        backendRows();
    }
    void storableDefinitionsTakeTheRows()
    {
        QFETCH(QString, backend);
        REQUIRE_CONNECTION(c, backend);
        // A table of another database: types and sizes some databases do
        // not have, names longer than some allow.
        const FieldDefs source = {
            FieldDef(QStringLiteral("an_identifier_of_the_record"), FieldType::AutoInc),
            FieldDef(QStringLiteral("an_identifier_of_the_other"), FieldType::Word),
            FieldDef(QStringLiteral("long text"), FieldType::String, 300),
            FieldDef(QStringLiteral("unsized"), FieldType::String, 0),
            FieldDef(QStringLiteral("at"), FieldType::Time),
            FieldDef(QStringLiteral("amount"), FieldType::BCD, 2, false, 30),
            FieldDef(QStringLiteral("raw"), FieldType::VarBytes, 300),
            FieldDef(QStringLiteral("exact"), FieldType::BCD, 40, false, 45),
        };
        const QList<QVariantList> rows = {
            {7, 65535, QString(300, u'ř'), QString(254, u'x'), QTime(10, 11, 12), 12345.67,
             QByteArray(300, '\x01'), 0.5},
        };
        QStringList taken;
        FieldDefs adapted;
        const int limit = c->maxFieldNameLength(QStringLiteral("copied"));
        for (const FieldDef &def : source) {
            QString change;
            adapted.append(
                BatchMove::adaptFieldDef(def, *c, QStringLiteral("copied"), taken, change));
            QVERIFY(limit == 0 || adapted.last().name.size() <= limit);
            // Adapting again changes nothing.
            QCOMPARE(c->storableFieldDef(QStringLiteral("copied"), adapted.last()), adapted.last());
        }
        makeTable(*c, backend, QStringLiteral("copied"), adapted, false);
        std::unique_ptr<RowWriter> writer =
            c->openRowWriter(QStringLiteral("copied"), namesOf(adapted));
        std::vector<Record> records = recordsOf(rows);
        for (int i = 0; i < records[0].size(); ++i) {
            records[0][i] = toFieldValue(records[0].at(i), writer->fieldDefs()[i].type,
                                         FormatSettings::standard());
            QVERIFY2(writer->checkValue(i, records[0].at(i)) == DatabaseErrorKind::General,
                     qPrintable(writer->fieldDefs()[i].name));
        }
        writer->writeRows(records, 0, 1);
        writer->finish();
        writer.reset();
        compareRows(*c, QStringLiteral("copied"), rows);
    }

    void renameKeepsTheRows_data()
    {
        backendRows();
    }
    void renameKeepsTheRows()
    {
        QFETCH(QString, backend);
        REQUIRE_CONNECTION(c, backend);
        const FieldDefs fields = keyAndText();
        for (const QString name : {QStringLiteral("renamed"), QStringLiteral("to_rename")}) {
            if (c->tableExists(name))
                c->deleteTable(name);
        }
        makeTable(*c, backend, QStringLiteral("to_rename"), fields);
        std::unique_ptr<RowWriter> writer =
            c->openRowWriter(QStringLiteral("to_rename"), {"K", "S"});
        const QList<QVariantList> rows = {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}};
        writer->writeRows(recordsOf(rows), 0, 1);
        writer->writeRows(recordsOf(rows), 1, 1);
        writer->finish();
        writer.reset();
        c->renameTable(QStringLiteral("to_rename"), QStringLiteral("renamed"));
        QVERIFY(!c->tableExists(QStringLiteral("to_rename")));
        compareRows(*c, QStringLiteral("renamed"), rows);
        // The key went with the table.
        const IndexDefs indexes = c->tableIndexDefs(QStringLiteral("renamed"));
        QVERIFY(!indexes.isEmpty());
        QCOMPARE(indexes.first().fields.toUpper(), QStringLiteral("K"));
    }

    // PostgreSQL rows go through COPY on the driver's own connection (the
    // calls of the libpq Qt loaded): COPY does not apply rules, so rows an
    // INSERT rule throws away still arrive.
    void postgresRowsGoThroughCopy()
    {
        REQUIRE_CONNECTION(c, QStringLiteral("postgres"));
        c->execute(QStringLiteral("DROP TABLE IF EXISTS through_copy"), {});
        c->execute(QStringLiteral("CREATE TABLE through_copy (k integer PRIMARY KEY, s text)"), {});
        c->execute(QStringLiteral("CREATE RULE no_inserts AS ON INSERT TO through_copy DO "
                                  "INSTEAD NOTHING"),
                   {});
        std::unique_ptr<RowWriter> writer =
            c->openRowWriter(QStringLiteral("through_copy"), {"k", "s"});
        const QList<QVariantList> rows = {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}};
        writer->writeRows(recordsOf(rows), 0, 2);
        writer->finish();
        writer.reset();
        compareRows(*c, QStringLiteral("through_copy"), rows);
    }

    // COPY's numbers read back as the doubles written, and an exact
    // number's digits are those of the double's shortest text: cents and
    // whole numbers (written by their digits) and the rest alike.
    void postgresNumbersKeepTheirDigits()
    {
        REQUIRE_CONNECTION(c, QStringLiteral("postgres"));
        c->execute(QStringLiteral("DROP TABLE IF EXISTS numbers"), {});
        c->execute(QStringLiteral("CREATE TABLE numbers (k integer PRIMARY KEY, f double "
                                  "precision, n numeric)"),
                   {});
        const QList<double> values = {
            0.07,      1234.5, -0.01, 99999999999.99, 123456789012345.0,      1e15,   1e16,
            0.1 + 0.2, -0.0,   -2500, 5e-324,         1.7976931348623157e308, 2.5e-3, 1e21,
            -123456.78};
        QList<QVariantList> rows;
        for (qsizetype i = 0; i < values.size(); ++i)
            rows.append({int(i), values[i], values[i]});
        std::unique_ptr<RowWriter> writer =
            c->openRowWriter(QStringLiteral("numbers"), {"k", "f", "n"});
        writer->writeRows(recordsOf(rows), 0, size_t(rows.size()));
        writer.reset();
        compareRows(*c, QStringLiteral("numbers"), rows);
        auto q = c->openQuery(QStringLiteral("SELECT n::text, f::text FROM numbers ORDER BY k"), {},
                              false);
        Record r(2);
        for (qsizetype i = 0; i < values.size(); ++i) {
            QVERIFY(q->readRow(i, r));
            QCOMPARE(r.at(0).toString(),
                     QString::number(values[i], 'f', QLocale::FloatingPointShortest));
            QCOMPARE(r.at(1).toString().startsWith(u'-'), std::signbit(values[i]));
        }
    }

    // Rows handed ahead: the connection stays usable meanwhile (a grid may
    // read from it while a copy runs), and the outcome, a failure too,
    // comes from settle(), with the failed rows taken back.
    void postgresRowsHandedAhead()
    {
        REQUIRE_CONNECTION(c, QStringLiteral("postgres"));
        makeTable(*c, QStringLiteral("postgres"), QStringLiteral("ahead"), keyAndText());
        c->startTransaction();
        auto rollback = qScopeGuard([&] { c->rollback(); });
        std::unique_ptr<RowWriter> writer = c->openRowWriter(QStringLiteral("ahead"), {"K", "S"});
        QVERIFY(writer->writesAhead());
        const auto count = [&] {
            auto q = c->openQuery(QStringLiteral("SELECT count(*) FROM ahead"), {}, false);
            Record r(1);
            q->readRow(0, r);
            return r.at(0).toLongLong();
        };
        writer->writeRowsAhead(recordsOf({{1, QStringLiteral("one")}, {2, QStringLiteral("two")}}),
                               0, 2);
        QCOMPARE(count(), 2);
        writer->settle();
        writer->writeRowsAhead(
            recordsOf({{3, QStringLiteral("three")}, {1, QStringLiteral("again")}}), 0, 2);
        QCOMPARE(count(), 2);
        try {
            writer->settle();
            QFAIL("a duplicate key was taken");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.kind(), DatabaseErrorKind::KeyViolation);
        }
        writer->writeRows(recordsOf({{3, QStringLiteral("three")}}), 0, 1);
        writer->finish();
        writer.reset();
        rollback.dismiss();
        c->commit();
        compareRows(
            *c, QStringLiteral("ahead"),
            {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}, {3, QStringLiteral("three")}});
    }

    // COPY writes a date and time as Qt SQL binds it for an insert, even
    // where the session's time zone is not the program's.
    void postgresTimestampsAsAnInsertWritesThem()
    {
        REQUIRE_CONNECTION(c, QStringLiteral("postgres"));
        c->execute(QStringLiteral("SET TIME ZONE 'Asia/Kathmandu'"), {});
        auto resetZone = qScopeGuard([&] { c->execute(QStringLiteral("RESET TIME ZONE"), {}); });
        c->execute(QStringLiteral("DROP TABLE IF EXISTS stamps"), {});
        c->execute(QStringLiteral("CREATE TABLE stamps (k integer PRIMARY KEY, t timestamp, "
                                  "tz timestamptz)"),
                   {});
        const QDateTime at(QDate(2024, 7, 1), QTime(23, 30, 15, 250));
        std::unique_ptr<RowWriter> writer =
            c->openRowWriter(QStringLiteral("stamps"), {"k", "t", "tz"});
        writer->writeRows(recordsOf({{1, at, at}}), 0, 1);
        writer.reset();
        TableOpenOptions options;
        options.tableName = QStringLiteral("stamps");
        auto source = c->openTable(options);
        source->insertRow(recordsOf({{2, at, at}}).front());
        const auto same =
            c->openQuery(QStringLiteral("SELECT a.t = b.t AND a.tz = b.tz FROM stamps a, "
                                        "stamps b WHERE a.k = 1 AND b.k = 2"),
                         {}, false);
        Record r(1);
        QVERIFY(same->readRow(0, r));
        QCOMPARE(r.at(0), QVariant(true));
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<TestDatabase>> m_databases;
    std::map<QString, std::unique_ptr<Connection>> m_connections;
    std::map<QString, QString> m_missing;
};

QTEST_GUILESS_MAIN(RowWriterTest)
#include "tst_rowwriter.moc"
