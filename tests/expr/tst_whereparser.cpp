// The condition checker: which conditions pass, what an error names and
// which stretch of the text it points at, and the SQL form written in the
// condition's own notation and as the literals of each kind of database.
#include "expr/scanner.h"
#include "expr/whereparser.h"
#include "sqltext/sqlkind.h"
#include "sqltext/sqlnames.h"

#include "helpers.h"

#include <QtTest>
#include <memory>

using namespace dorvane;
using namespace dorvane::testing;

namespace {

const QStringList kAccepted{"ORDERS.AMOUNT",  "ORDERS.QTY",    "ORDERS.PAID",
                            "ORDERS.SHIPPED", "CUSTOMER.NAME", "CUSTOMER.\"LAST NAME\""};

// The condition window's scanner: "." separates decimals and dates alike,
// strings are in double quotes.
struct Checker
{
    explicit Checker(RegionalSettings::DateOrder order = RegionalSettings::DayMonthYear)
        : scanner(regionals(u'.', u'.', order)), parser(scanner)
    {
        parser.SetRegionals(regionals(u'.', u'/', order));
        parser.SetTrueFalse(QStringLiteral("YES;NO"));
    }

    QString check(const QString &source, const QStringList &accepted = kAccepted)
    {
        scanner.SetSource(source);
        return parser.Check(accepted);
    }

    TScanner scanner;
    TWhereParser parser;
};

} // namespace

class TestWhereParser : public QObject
{
    Q_OBJECT

private slots:
    void reservedWordCodes()
    {
        TScanner scanner;
        TWhereParser parser(scanner);
        const QStringList &words = TWhereParser::ReservedWordList();
        QCOMPARE(words.size(), 22);
        QCOMPARE(scanner.ReservedWords(), words);
        scanner.SetSource(QStringLiteral("or cast With"));
        QCOMPARE(scanner.Peek(), 48);
        scanner.Match(48);
        QCOMPARE(scanner.Peek(), 48 + 21);
        scanner.Match(48 + 21);
        QCOMPARE(scanner.Peek(), 48 + 10);
    }

    // sql: the SQL form when the condition passes; otherwise error is the
    // expected item and span the text it selects, starting at spanStart.
    void check_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("span");
        QTest::addColumn<int>("spanStart");

        auto pass = [](const char *tag, const QString &source, const QString &sql) {
            QTest::newRow(tag) << source << sql << QString() << QString() << -1;
        };
        auto fail = [](const char *tag, const QString &source, const QString &error,
                       const QString &span, int start) {
            QTest::newRow(tag) << source << QString() << error << span << start;
        };

        pass("comparison and BETWEEN", "ORDERS.AMOUNT > 100 AND ORDERS.QTY BETWEEN 1 AND 5",
             "ORDERS.AMOUNT > 100 AND ORDERS.QTY BETWEEN 1 AND 5 ");
        pass("blanks and case as written", "  orders.amount>=2.5\tor not orders.qty in(1,-2,3) ",
             "orders.amount >= 2.5 or not orders.qty in ( 1 , - 2 , 3 ) ");
        pass("day-first date", "ORDERS.SHIPPED = 5.3.2001", "ORDERS.SHIPPED = \"3/5/2001\" ");
        pass("true word", "ORDERS.PAID = YES", "ORDERS.PAID = \"TRUE\" ");
        pass("false word in any case", "ORDERS.PAID <> no", "ORDERS.PAID <> \"FALSE\" ");
        pass("true word in a list", "ORDERS.PAID IN (Yes)", "ORDERS.PAID IN ( \"TRUE\" ) ");
        pass("UPPER", "UPPER(CUSTOMER.NAME) = \"SMITH\"", "UPPER ( CUSTOMER.NAME ) = \"SMITH\" ");
        pass("LOWER and LIKE", "LOWER(CUSTOMER.NAME) NOT LIKE \"sm%\"",
             "LOWER ( CUSTOMER.NAME ) NOT LIKE \"sm%\" ");
        pass("CAST",
             "CAST(ORDERS.AMOUNT AS NUMERIC(15, 2)) / 2 < CAST(ORDERS.QTY as double precision)",
             "CAST ( ORDERS.AMOUNT AS NUMERIC ( 15 , 2 ) ) / 2 < "
             "CAST ( ORDERS.QTY as double precision ) ");
        pass("product of three", "ORDERS.AMOUNT * ORDERS.QTY * 2 > 1000",
             "ORDERS.AMOUNT * ORDERS.QTY * 2 > 1000 ");
        pass("quoted field", "CUSTOMER.\"Last Name\" STARTING WITH \"Sm\"",
             "CUSTOMER . \"Last Name\" STARTING WITH \"Sm\" ");
        pass("bracketed conditions",
             "(ORDERS.AMOUNT > 1 OR ORDERS.QTY < 2) AND NOT (ORDERS.PAID = YES)",
             "( ORDERS.AMOUNT > 1 OR ORDERS.QTY < 2 ) AND NOT ( ORDERS.PAID = \"TRUE\" ) ");
        pass("bracketed arithmetic", "(ORDERS.AMOUNT + 1) * 2 > -3",
             "( ORDERS.AMOUNT + 1 ) * 2 > - 3 ");
        pass("boolean field before AND", "ORDERS.PAID AND ORDERS.QTY IS NOT NULL",
             "ORDERS.PAID AND ORDERS.QTY IS NOT NULL ");
        pass("parameter", "ORDERS.QTY > :\"Minimum;N;MINQTY\"",
             "ORDERS.QTY > : \"Minimum;N;MINQTY\" ");
        pass("aggregates", "SUM(ORDERS.AMOUNT) > 100 AND COUNT(*) >= 2",
             "SUM ( ORDERS.AMOUNT ) > 100 AND COUNT ( * ) >= 2 ");
        pass("containing, != and !<",
             "CUSTOMER.NAME NOT CONTAINING \"x\" AND ORDERS.QTY != 3 AND ORDERS.QTY !< 1",
             "CUSTOMER.NAME NOT CONTAINING \"x\" AND ORDERS.QTY != 3 AND ORDERS.QTY !< 1 ");
        pass("empty", "", "");
        pass("blanks only", " \t\r\n", "");

        fail("clause without AND", "ORDERS.AMOUNT > 100 ORDERS.QTY", "AND", "ORDERS.QTY", 20);
        fail("field alone", "ORDERS.AMOUNT  ", "=", "", 15);
        fail("comparison without operand", "ORDERS.AMOUNT >", "value", "", 15);
        fail("unknown field", "ORDERS.QTY > 1 AND ORDERS.PRICE > 1", "Identifier", "ORDERS.PRICE",
             19);
        fail("unknown quoted field", "CUSTOMER.\"First\" = \"x\"", "Identifier",
             "CUSTOMER.\"First\"", 0);
        fail("BETWEEN without AND", "ORDERS.QTY BETWEEN 1 OR 2", "AND", "OR", 21);
        fail("IN without bracket", "ORDERS.QTY IN 1", "(", "1", 14);
        fail("field in an IN list", "ORDERS.QTY IN (1, ORDERS.AMOUNT)", "numeric value",
             "ORDERS.AMOUNT", 18);
        fail("IS without NULL", "ORDERS.QTY IS 0", "NULL", "0", 14);
        fail("NOT before a comparison", "ORDERS.QTY NOT = 1", "BETWEEN", "=", 15);
        fail("unclosed bracket", "(ORDERS.QTY > 1 ", ")", "", 16);
        fail("stray bracket", "ORDERS.QTY > 1)", "AND", ")", 14);
        fail("function without bracket", "UPPER CUSTOMER.NAME", "(", "CUSTOMER.NAME", 6);
        fail("CAST without AS", "CAST(ORDERS.QTY INTEGER) > 1", "AS", "INTEGER", 16);
        fail("unterminated string", "CUSTOMER.NAME = \"open", "value", "\"open", 16);
        fail("no such date", "ORDERS.SHIPPED = 5.13.2001", "valid date", "5.13.2001", 17);
        fail("arithmetic on a condition", "(ORDERS.QTY > 1) * 2 > 1", "AND", "*", 17);
        fail("condition as an operand", "ORDERS.QTY > (ORDERS.AMOUNT > 1)", "value",
             "(ORDERS.AMOUNT > 1)", 13);
        fail("bracketed field after AND", "ORDERS.QTY > 1 AND (ORDERS.PAID)", "=", "", 32);
        fail("NOT before a field", "NOT ORDERS.PAID", "=", "", 15);
        fail("second NOT", "NOT NOT ORDERS.PAID AND ORDERS.QTY > 1", "value", "NOT", 4);
        fail("leading AND", "AND ORDERS.QTY > 1", "value", "AND", 0);
        fail("parameter without descriptor", "ORDERS.QTY > :MINQTY", "string", "MINQTY", 14);
    }
    void check()
    {
        QFETCH(QString, source);
        QFETCH(QString, sql);
        QFETCH(QString, error);
        QFETCH(QString, span);
        QFETCH(int, spanStart);

        Checker checker;
        if (error.isEmpty()) {
            QCOMPARE(checker.check(source), sql);
            return;
        }
        try {
            checker.check(source);
            QFAIL("the condition passed");
        } catch (const SyntaxError &e) {
            QCOMPARE(e.message(), QStringLiteral("Illegal token! Expected ") + error);
            QCOMPARE(e.start(), spanStart);
            QCOMPARE(source.mid(e.start(), e.end() - e.start()), span);
        }
    }

    // The scanner's own errors come with the stretch they stopped at.
    void scannerErrors()
    {
        Checker checker;
        const QString source = QStringLiteral("CUSTOMER.NAME = \u00e9t\u00e9");
        try {
            checker.check(source);
            QFAIL("the condition passed");
        } catch (const SyntaxError &e) {
            QCOMPARE(e.message(), QStringLiteral("Syntax error"));
            QCOMPARE(source.mid(e.start(), e.end() - e.start()), QStringLiteral("\u00e9"));
        }
        // Still a ConvertError for callers that show any conversion error.
        QCOMPARE(errorOf([&] { checker.check(QStringLiteral("ORDERS.QTY @ 1")); }),
                 QStringLiteral("Illegal token! Expected ="));
    }

    void noAcceptedNames()
    {
        Checker checker;
        QCOMPARE(errorOf([&] { checker.check(QStringLiteral("ORDERS.QTY > 1"), {}); }),
                 QStringLiteral("Illegal token! Expected Identifier"));
        // Values alone need no names; the true word is a value, not a name.
        QCOMPARE(checker.check(QStringLiteral("1 = 1 OR YES = \"x\""), {}),
                 QStringLiteral("1 = 1 OR \"TRUE\" = \"x\" "));
    }

    void trueFalseWords_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("trueWord");
        QTest::addColumn<QString>("falseWord");
        QTest::newRow("semicolon") << "YES;NO"
                                   << "YES"
                                   << "NO";
        QTest::newRow("slash") << "Yes/No"
                               << "YES"
                               << "NO";
        QTest::newRow("blanks") << " ja ; nein "
                                << "JA"
                                << "NEIN";
        QTest::newRow("true word only") << "ON"
                                        << "ON"
                                        << "";
        QTest::newRow("none") << ""
                              << ""
                              << "";
    }
    void trueFalseWords()
    {
        QFETCH(QString, words);
        QFETCH(QString, trueWord);
        QFETCH(QString, falseWord);
        Checker checker;
        checker.parser.SetTrueFalse(words);
        QCOMPARE(checker.parser.TrueWord(), trueWord);
        QCOMPARE(checker.parser.FalseWord(), falseWord);
        if (!trueWord.isEmpty())
            QCOMPARE(checker.check(QStringLiteral("ORDERS.PAID = ") + trueWord.toLower(),
                                   {"ORDERS.PAID"}),
                     QStringLiteral("ORDERS.PAID = \"TRUE\" "));
        if (!falseWord.isEmpty())
            QCOMPARE(checker.check(QStringLiteral("ORDERS.PAID = ") + falseWord, {"ORDERS.PAID"}),
                     QStringLiteral("ORDERS.PAID = \"FALSE\" "));
    }

    void dateOrder_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("sql");
        QTest::newRow("day first") << int(RegionalSettings::DayMonthYear) << "5.3.2001"
                                   << "\"3/5/2001\" ";
        QTest::newRow("month first") << int(RegionalSettings::MonthDayYear) << "5.3.2001"
                                     << "\"5/3/2001\" ";
        QTest::newRow("leading zeros dropped")
            << int(RegionalSettings::DayMonthYear) << "07.09.2010"
            << "\"9/7/2010\" ";
    }
    void dateOrder()
    {
        QFETCH(int, order);
        QFETCH(QString, source);
        QFETCH(QString, sql);
        Checker checker{RegionalSettings::DateOrder(order)};
        QCOMPARE(checker.check(QStringLiteral("ORDERS.SHIPPED > ") + source),
                 QStringLiteral("ORDERS.SHIPPED > ") + sql);
    }

    // The same condition written for each kind of database: strings, dates
    // and the true word as the kind's literals, names through the quoter.
    void sqlFormPerKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("lowerCaseServer");
        QTest::addColumn<QString>("sql");

        const QString tail =
            QStringLiteral(" AND ORDERS.QTY <> 2.5 AND ORDERS.QTY > : \"Minimum;N;MINQTY\" ");
        QTest::newRow("SQLite") << int(dkOther) << false
                                << "CUSTOMER.\"LAST NAME\" = 'O''Hara' AND ORDERS.SHIPPED >= "
                                   "'2001-03-05' AND ORDERS.PAID = TRUE" +
                                       tail;
        QTest::newRow("folder of tables")
            << int(dkStandard) << false
            << "CUSTOMER.\"LAST NAME\" = 'O''Hara' AND ORDERS.SHIPPED >= '2001-03-05' AND "
               "ORDERS.PAID = TRUE" +
                   tail;
        QTest::newRow("Firebird") << int(dkInterBase) << false
                                  << "CUSTOMER.\"LAST NAME\" = 'O''Hara' AND ORDERS.SHIPPED >= "
                                     "'2001-03-05' AND ORDERS.PAID = TRUE" +
                                         tail;
        QTest::newRow("PostgreSQL")
            << int(dkOther) << true
            << "\"CUSTOMER\".\"Last Name\" = 'O''Hara' AND \"ORDERS\".\"SHIPPED\" >= '2001-03-05' "
               "AND \"ORDERS\".\"PAID\" = TRUE AND \"ORDERS\".\"QTY\" <> 2.5 AND "
               "\"ORDERS\".\"QTY\" "
               "> : \"Minimum;N;MINQTY\" ";
        QTest::newRow("MS SQL Server")
            << int(dkMsSql) << false
            << "CUSTOMER.\"LAST NAME\" = 'O''Hara' AND ORDERS.SHIPPED >= '20010305' AND "
               "ORDERS.PAID = 1" +
                   tail;
    }
    void sqlFormPerKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, lowerCaseServer);
        QFETCH(QString, sql);

        SqlLiteralStyle style;
        style.databaseKind = kind;
        std::unique_ptr<LiteralWhereSqlWriter> writer;
        if (lowerCaseServer)
            writer = std::make_unique<LiteralWhereSqlWriter>(style, [](const QString &name) {
                return SqlNames::quoteName(name, SqlNames::Fold::Lower);
            });
        else
            writer = std::make_unique<LiteralWhereSqlWriter>(style);
        Checker checker;
        checker.parser.SetWriter(writer.get());
        QCOMPARE(checker.check(QStringLiteral("CUSTOMER.\"Last Name\" = \"O'Hara\" AND "
                                              "ORDERS.SHIPPED >= 5.3.2001 AND ORDERS.PAID = Yes "
                                              "AND ORDERS.QTY != 2.5 AND ORDERS.QTY > "
                                              ":\"Minimum;N;MINQTY\"")),
                 sql);
    }

    // Values in either quote, with the quote doubled inside as SQL (and
    // the find dialog) writes it: one value each, its quote single in the
    // literal the database gets.
    void valuesInEitherQuote()
    {
        Checker checker;
        const QString condition = QStringLiteral(
            "CUSTOMER.NAME = 'O''Neil Dive' OR CUSTOMER.NAME IN ('a''b', \"say \"\"hi\"\"\")");
        QCOMPARE(checker.check(condition),
                 QStringLiteral("CUSTOMER.NAME = 'O''Neil Dive' OR CUSTOMER.NAME IN ( 'a''b' , "
                                "\"say \"\"hi\"\"\" ) "));
        SqlLiteralStyle style;
        const LiteralWhereSqlWriter writer(style);
        checker.parser.SetWriter(&writer);
        QCOMPARE(checker.check(condition),
                 QStringLiteral("CUSTOMER.NAME = 'O''Neil Dive' OR CUSTOMER.NAME IN ( 'a''b' , "
                                "'say \"hi\"' ) "));
        // A quoted name keeps a doubled quote as one character.
        QCOMPARE(checker.check(QStringLiteral("T.\"A\"\"B\" = 1"), {"T.\"A\"\"B\""}),
                 QStringLiteral("T.\"A\"\"B\" = 1 "));
    }

    // Names the user cannot see as names still come out quoted: a string
    // before the dot, a quote inside a part, a reserved word.
    void literalNames()
    {
        SqlLiteralStyle style;
        const LiteralWhereSqlWriter writer(style);
        Checker checker;
        checker.parser.SetWriter(&writer);
        checker.scanner.SetStringDelimiter(u'\'');
        QCOMPARE(checker.check(QStringLiteral("'Orders'.qty = 1 AND t.'a\"b' = 'x' AND "
                                              "t.select = 2 AND 'Order No' > 'Order No'"),
                               {"'ORDERS'.QTY", "T.'A\"B'", "T.SELECT", "'ORDER NO'"}),
                 QStringLiteral("ORDERS.QTY = 1 AND T.\"A\"\"B\" = 'x' AND T.\"SELECT\" = 2 AND "
                                "\"ORDER NO\" > \"ORDER NO\" "));
        QCOMPARE(upperQuotedName(QStringLiteral("Last Name")), QStringLiteral("\"LAST NAME\""));
    }
};

QTEST_MAIN(TestWhereParser)
#include "tst_whereparser.moc"
