// Values written into SQL text: the literal forms per database kind, the
// reading of typed text, and the literals run on real SQLite and PostgreSQL.
#include "common/displayformat.h"
#include "common/errors.h"
#include "dbaccess/databasekind.h"
#include "dbaccess/sqlvalueinput.h"
#include "dbaccess/testdatabases.h"
#include "dbaccess/testsettings.h"
#include "sqltext/sqlliteral.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace dorvane;

namespace {

// Strings that would change a statement if they were pasted into it.
const QStringList kHostile = {
    QStringLiteral("O'Brien"),
    QStringLiteral("x') OR ('1'='1"),
    QStringLiteral("1--"),
    QStringLiteral("'; DROP TABLE t; --"),
    QStringLiteral("back\\'slash"),
    QStringLiteral("tab\there"),
    QStringLiteral("\"quoted\" ident"),
    QStringLiteral("ends with a backslash\\"),
};

} // namespace

class TestSqlLiteral : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a value, a database kind passed as an int, and the exact literal text
    // expected for that pair.
    void literals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");

        const QDate date(2001, 7, 3);
        const QDateTime stamp(date, QTime(14, 30, 5));
        const QDateTime withMs(date, QTime(14, 30, 5, 250));

        // A null variant gives NULL, and an invalid QDate also gives NULL rather than raising an
        // error.
        QTest::newRow("null") << QVariant() << int(dkOther) << "NULL";
        QTest::newRow("invalid date is null") << QVariant(QDate()) << int(dkOracle) << "NULL";
        QTest::newRow("plain string") << QVariant(QStringLiteral("abc")) << int(dkOther) << "'abc'";
        QTest::newRow("empty string") << QVariant(QString()) << int(dkOther) << "''";
        // Only the single quote is doubled, so the injection text stays inside one string literal.
        QTest::newRow("quote doubled")
            << QVariant(QStringLiteral("O'Brien")) << int(dkOther) << "'O''Brien'";
        QTest::newRow("injection stays text")
            << QVariant(QStringLiteral("x') OR ('1'='1")) << int(dkMsSql) << "'x'') OR (''1''=''1'";
        // On servers that treat backslash as a plain character only the quote is doubled, so a\'
        // becomes 'a\'''.
        QTest::newRow("backslash kept on standard servers")
            << QVariant(QStringLiteral("a\\'")) << int(dkOther) << "'a\\'''";
        QTest::newRow("double quotes untouched")
            << QVariant(QStringLiteral("say \"hi\"")) << int(dkOther) << "'say \"hi\"'";
        QTest::newRow("integer") << QVariant(42) << int(dkOther) << "42";
        QTest::newRow("negative integer")
            << QVariant(qlonglong(-9000000000LL)) << int(dkOracle) << "-9000000000";
        // The largest unsigned 64-bit value is written in full rather than being passed through a
        // signed or floating type.
        QTest::newRow("unsigned 64-bit") << QVariant(std::numeric_limits<qulonglong>::max())
                                         << int(dkOther) << "18446744073709551615";
        // Doubles use the shortest text that reads back, and a whole value keeps ".0" so that it
        // stays a floating-point literal.
        QTest::newRow("double shortest") << QVariant(0.1) << int(dkOther) << "0.1";
        QTest::newRow("whole double keeps a point") << QVariant(5.0) << int(dkInterBase) << "5.0";
        QTest::newRow("negative double") << QVariant(-2.75) << int(dkOther) << "-2.75";
        // Large and small magnitudes switch to exponent form, giving 1e+20 and 1.5e-07.
        QTest::newRow("large double") << QVariant(1e20) << int(dkOther) << "1e+20";
        QTest::newRow("tiny double") << QVariant(1.5e-7) << int(dkOther) << "1.5e-07";

        // Booleans differ by kind: TRUE/FALSE, 1/0 for MS SQL and Oracle, 't' for Informix, and
        // .F. for FoxPro.
        QTest::newRow("bool other") << QVariant(true) << int(dkOther) << "TRUE";
        QTest::newRow("bool firebird") << QVariant(false) << int(dkInterBase) << "FALSE";
        QTest::newRow("bool ms sql") << QVariant(true) << int(dkMsSql) << "1";
        QTest::newRow("bool oracle") << QVariant(false) << int(dkOracle) << "0";
        QTest::newRow("bool informix") << QVariant(true) << int(dkInformix) << "'t'";
        QTest::newRow("bool foxpro") << QVariant(false) << int(dkFoxPro) << ".F.";

        // Most kinds take a quoted ISO date; Access wraps it in #, MS SQL and Sybase use the
        // compact yyyymmdd form, and Oracle and Informix use typed keywords.
        QTest::newRow("date other") << QVariant(date) << int(dkOther) << "'2001-07-03'";
        QTest::newRow("date standard") << QVariant(date) << int(dkStandard) << "'2001-07-03'";
        QTest::newRow("date firebird") << QVariant(date) << int(dkInterBase) << "'2001-07-03'";
        QTest::newRow("date access") << QVariant(date) << int(dkMsAccess) << "#2001-07-03#";
        QTest::newRow("date ms sql") << QVariant(date) << int(dkMsSql) << "'20010703'";
        QTest::newRow("date sybase") << QVariant(date) << int(dkSybase) << "'20010703'";
        QTest::newRow("date oracle") << QVariant(date) << int(dkOracle) << "DATE '2001-07-03'";
        QTest::newRow("date informix")
            << QVariant(date) << int(dkInformix) << "DATETIME (2001-07-03) YEAR TO DAY";
        // Years below 1000 are zero-padded to four digits.
        QTest::newRow("early year padded")
            << QVariant(QDate(812, 1, 2)) << int(dkOther) << "'0812-01-02'";

        QTest::newRow("timestamp other")
            << QVariant(stamp) << int(dkOther) << "'2001-07-03 14:30:05'";
        // Milliseconds appear only when they are non-zero; the Access form drops them.
        QTest::newRow("timestamp milliseconds")
            << QVariant(withMs) << int(dkOther) << "'2001-07-03 14:30:05.250'";
        QTest::newRow("timestamp access")
            << QVariant(withMs) << int(dkMsAccess) << "#2001-07-03 14:30:05#";
        QTest::newRow("timestamp ms sql")
            << QVariant(stamp) << int(dkMsSql) << "'20010703 14:30:05'";
        QTest::newRow("timestamp oracle")
            << QVariant(stamp) << int(dkOracle) << "TIMESTAMP '2001-07-03 14:30:05'";
        QTest::newRow("timestamp informix")
            << QVariant(withMs) << int(dkInformix)
            << "DATETIME (2001-07-03 14:30:05.250) YEAR TO FRACTION(3)";
        QTest::newRow("time other") << QVariant(QTime(9, 5)) << int(dkOther) << "'09:05:00'";
        QTest::newRow("time informix")
            << QVariant(QTime(9, 5)) << int(dkInformix) << "DATETIME (09:05:00) HOUR TO SECOND";
    }
    void literals()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QCOMPARE(sqlLiteral(value, kind), expected);
    }

    // The style built for the MySQL driver turns on backslash escaping, while the style for
    // PostgreSQL leaves it off.
    void mysqlDoublesBackslashes()
    {
        const SqlLiteralStyle mysql = SqlLiteralStyle::forDriver(dkOther, QStringLiteral("QMYSQL"));
        QVERIFY(mysql.backslashEscapes);
        QVERIFY(!SqlLiteralStyle::forDriver(dkOther, QStringLiteral("QPSQL")).backslashEscapes);
        // Without the doubling the backslash would escape the closing quote.
        QCOMPARE(sqlLiteral(QStringLiteral("x\\"), mysql), QStringLiteral("'x\\\\'"));
        // For a\'b the backslash is doubled and the quote is doubled, giving 'a\\''b'.
        QCOMPARE(sqlLiteral(QStringLiteral("a\\'b"), mysql), QStringLiteral("'a\\\\''b'"));
    }

    // Values with no SQL literal must raise ConvertError: NaN, infinity, years outside 1..9999,
    // byte arrays and lists.
    void valuesWithoutLiteral_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("nan") << QVariant(std::nan(""));
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity());
        QTest::newRow("year before 1") << QVariant(QDate(-5, 1, 1));
        QTest::newRow("year 10000") << QVariant(QDate(10000, 1, 1));
        QTest::newRow("bytes") << QVariant(QByteArray("abc"));
        QTest::newRow("list") << QVariant(QVariantList{1, 2});
    }
    void valuesWithoutLiteral()
    {
        QFETCH(QVariant, value);
        QVERIFY_THROWS_EXCEPTION(ConvertError, sqlLiteral(value, dkOther));
    }

    // Each row gives the typed text, a target type, the expected value and the expected error
    // message; an empty message means parsing must succeed.
    void parseTypedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("error");
        const int f = int(SqlValueType::Float), i = int(SqlValueType::Integer),
                  d = int(SqlValueType::Date), s = int(SqlValueType::String);

        // The decimal separator here is a comma, so 12,5 reads as 12.5.
        QTest::newRow("float with comma") << "12,5" << f << QVariant(12.5) << "";
        QTest::newRow("negative float") << "-0,25" << f << QVariant(-0.25) << "";
        // A minus sign is accepted only at the start, so 1-2 and a lone minus are both rejected.
        QTest::newRow("float minus inside")
            << "1-2" << f << QVariant() << "'1-2' is not a valid floating point value";
        QTest::newRow("lone minus")
            << "-" << f << QVariant() << "'-' is not a valid floating point value";
        QTest::newRow("integer") << "42" << i << QVariant(qlonglong(42)) << "";
        QTest::newRow("negative integer") << "-7" << i << QVariant(qlonglong(-7)) << "";
        // Any trailing text, such as a comment marker or an added condition, makes the whole input
        // fail as an integer.
        QTest::newRow("integer comment")
            << "1--" << i << QVariant() << "'1--' is not a valid integer value";
        QTest::newRow("integer with condition")
            << "1 OR 1=1" << i << QVariant() << "'1 OR 1=1' is not a valid integer value";
        // Twenty digits exceed the 64-bit range and are rejected rather than wrapped.
        QTest::newRow("integer too large") << "99999999999999999999" << i << QVariant()
                                           << "'99999999999999999999' is not a valid integer value";
        // The settings read dates day first, so 3.7.2001 is 3 July 2001; an added time yields a
        // QDateTime instead of a QDate.
        QTest::newRow("date day first") << "3.7.2001" << d << QVariant(QDate(2001, 7, 3)) << "";
        QTest::newRow("date with time")
            << "3.7.2001 14:30" << d << QVariant(QDateTime(QDate(2001, 7, 3), QTime(14, 30))) << "";
        QTest::newRow("no such day")
            << "31.2.2001" << d << QVariant() << "'31.2.2001' is not a valid date";
        // String input is returned exactly as typed, spaces included; protection comes later, from
        // quoting in sqlLiteral.
        QTest::newRow("string kept as typed")
            << " x') OR ('1'='1 " << s << QVariant(QStringLiteral(" x') OR ('1'='1 ")) << "";
    }
    void parseTypedText()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QVariant, expected);
        QFETCH(QString, error);
        // A row that expects an error but parses cleanly fails at QVERIFY2, and a ConvertError
        // must carry exactly the expected message.
        try {
            const QVariant value =
                parseSqlValue(text, SqlValueType(type), testsettings::dayMonthYear());
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("no error for ") + text));
            QCOMPARE(value, expected);
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), error);
        }
    }

    // Type names match regardless of case and inner spaces; an unknown name yields no type, which
    // the row records as -1.
    void typeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("capitals") << "FLOAT" << int(SqlValueType::Float);
        QTest::newRow("spaces and case") << " inte ger " << int(SqlValueType::Integer);
        QTest::newRow("date") << "Date" << int(SqlValueType::Date);
        QTest::newRow("string") << "string" << int(SqlValueType::String);
        QTest::newRow("unknown") << "TEXT" << -1;
    }
    void typeNames()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        const auto found = sqlValueTypeFromName(name);
        // -1 stands for an empty result, so it can be compared with the int column.
        QCOMPARE(found ? int(*found) : -1, type);
    }

    // The literal read back by the server is the value it was made from,
    // whatever the value holds.
    void literalsReadBack_data()
    {
        // SQLite is run with both the generic kind and the standard kind, and PostgreSQL with the
        // generic kind.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << "QSQLITE" << int(dkOther);
        QTest::newRow("standard on sqlite") << "QSQLITE" << int(dkStandard);
        QTest::newRow("postgresql") << "QPSQL" << int(dkOther);
    }
    void literalsReadBack()
    {
        QFETCH(QString, driver);
        QFETCH(int, kind);
        QSqlDatabase db;
        // Adding the data tag gives each row its own connection name.
        TESTDB_OPEN(driver, QStringLiteral("readback") + QTest::currentDataTag(), m_dir, db);
        QSqlQuery query(db);
        const bool pg = driver == QLatin1String("QPSQL");

        // Every hostile string must come back as one unchanged text value, which shows it was read
        // as data and not as SQL.
        for (const QString &text : kHostile) {
            QVERIFY2(query.exec(QStringLiteral("SELECT ") + sqlLiteral(text, kind)),
                     qPrintable(query.lastError().text()));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), text);
        }
        // The values cover a number beyond the 32-bit range, fractions whose shortest form must
        // still round-trip exactly such as 1/3, and 1e20 in exponent form.
        const QList<QVariant> numbers = {qlonglong(-9000000000LL), 0.1, -2.75, 1e20, 1.0 / 3};
        for (const QVariant &number : numbers) {
            QVERIFY(query.exec(QStringLiteral("SELECT ") + sqlLiteral(number, kind)));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toDouble(), number.toDouble());
        }
        // A whole FLOAT stays a float: no integer division.
        QVERIFY(
            query.exec(QStringLiteral("SELECT ") + sqlLiteral(5.0, kind) + QLatin1String(" / 2")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toDouble(), 2.5);

        const QDate date(2001, 7, 3);
        // PostgreSQL casts the literal to its date type, while SQLite's date() function turns the
        // text into a date string that reads back as a QDate.
        const QString asDate =
            pg ? QStringLiteral("SELECT CAST(%1 AS date)") : QStringLiteral("SELECT date(%1)");
        QVERIFY(query.exec(asDate.arg(sqlLiteral(date, kind))));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toDate(), date);
        const QDateTime stamp(date, QTime(14, 30, 5, 250));
        // strftime's %f keeps seconds with their fraction, so the 250 ms survive the trip through
        // SQLite.
        const QString asStamp = pg ? QStringLiteral("SELECT CAST(%1 AS timestamp)")
                                   : QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%f', %1)");
        QVERIFY(query.exec(asStamp.arg(sqlLiteral(stamp, kind))));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toDateTime(), stamp);
        // Both boolean literals are selected in one row and must read back as true and false.
        QVERIFY(query.exec(QStringLiteral("SELECT ") + sqlLiteral(true, kind) +
                           QLatin1String(", ") + sqlLiteral(false, kind)));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toBool(), true);
        QCOMPARE(query.value(1).toBool(), false);
    }

    // Runs after each test function and drops every named connection so that the next function can
    // reuse connection names.
    void cleanup()
    {
        for (const QString &name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
    }

private:
    // Created once per test object and shared by every row that opens a database.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSqlLiteral)
#include "tst_sqlliteral.moc"
