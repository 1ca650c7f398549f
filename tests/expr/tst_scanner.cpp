// The shared tokenizer and the arithmetic syntax check built on it.
#include "expr/parser.h"
#include "expr/scanner.h"
#include "expr/whereparser.h"

#include "helpers.h"

#include <QLocale>
#include <QtTest>

using namespace dorvane;
using namespace dorvane::testing;

namespace {

// Scanner options a row of a table asks for.
struct Setup
{
    // These defaults match the separators the tests give the constructor, so a row changes them
    // only through separators().
    QChar decimal = u'.';
    QChar date = u'/';
    bool advanced = true;
    bool detectStrings = true;
    // When set, characters below ASCII 33 become tokens (blank 44, tab 43) instead of being
    // skipped.
    bool under33 = false;
    bool doubled = false;
    // Setting this list replaces the default double quote, as the "further string delimiters" row
    // shows '"' coming out as the lone-quote code 30.
    QStringList delimiters;
    QStringList reserved;
    QStringList varList;

    Setup &separators(QChar d, QChar t)
    {
        decimal = d;
        date = t;
        return *this;
    }
};

void apply(TScanner &scanner, const Setup &setup)
{
    scanner.SetRegionals(regionals(setup.decimal, setup.date));
    scanner.SetAdvancedScan(setup.advanced);
    scanner.SetDetectStrings(setup.detectStrings);
    scanner.SetProcessUnderASCII33(setup.under33);
    scanner.SetStringDelimiters(setup.delimiters);
    scanner.setDoubledDelimiters(setup.doubled);
    scanner.SetReservedWords(setup.reserved);
    scanner.SetVarList(setup.varList);
    // Checking is on exactly when a list was given, so an empty list leaves identifiers unchecked.
    scanner.SetCheckVarList(!setup.varList.isEmpty());
}

// "code:text" for every token up to the end of the source.
QStringList tokens(TScanner &scanner, const QString &source)
{
    QStringList result;
    scanner.SetSource(source);
    // Peek scans the next token without consuming it; Token gives that token's text and Match
    // consumes it. A scanner error raised inside Peek leaves this function, which scanErrors
    // relies on.
    for (int code = scanner.Peek(); code != TokEndOfSource; code = scanner.Peek()) {
        result.append(QString::number(code) + u':' + scanner.Token());
        scanner.Match(code);
    }
    return result;
}

} // namespace

// This is needed so that Setup can serve as a QTest column type.
Q_DECLARE_METATYPE(Setup)

class TestScanner : public QObject
{
    Q_OBJECT

private slots:
    void tokenStream_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("expected");

        // With one character for both separators, the count decides: two separators and three
        // digit groups make a date (6), one makes a float (5), and none makes an integer (4).
        const Setup dots = Setup().separators(u'.', u'.');
        const Setup commaDot = Setup().separators(u',', u'.');
        const Setup dotSlash = Setup().separators(u'.', u'/');
        QTest::newRow("date, one delimiter") << "12.05.2000" << dots << QStringList{"6:12.05.2000"};
        QTest::newRow("float, one delimiter") << "12.5" << dots << QStringList{"5:12.5"};
        QTest::newRow("integer") << "12" << dots << QStringList{"4:12"};
        // A date needs digits after its second separator; otherwise the scanner falls back to the
        // float "12.05", and the dot becomes its own token (28).
        QTest::newRow("incomplete date falls back to float")
            << "12.05.x" << dots << QStringList{"5:12.05", "28:.", "47:x"};
        QTest::newRow("float then date delimiter at end")
            << "12.05." << dots << QStringList{"5:12.05", "28:."};
        QTest::newRow("digits then delimiter")
            << "12.x" << dots << QStringList{"4:12", "28:.", "47:x"};
        QTest::newRow("comma decimals") << "3,5" << commaDot << QStringList{"5:3,5"};
        // Here "." is only the date separator. With a single dot, "3.5" is no date, so it splits
        // into integer, dot, integer.
        QTest::newRow("dot is not a decimal")
            << "3.5" << commaDot << QStringList{"4:3", "28:.", "4:5"};
        QTest::newRow("date with dots") << "1.2.2003" << commaDot << QStringList{"6:1.2.2003"};
        QTest::newRow("slash date") << "1/2/2003" << dotSlash << QStringList{"6:1/2/2003"};
        // "10/2" has one slash and so is no date; the slash stays a division (10).
        QTest::newRow("half a date is a division")
            << "10/2 + 2.5/3" << dotSlash
            << QStringList{"4:10", "10:/", "4:2", "7:+", "5:2.5", "10:/", "4:3"};
        // "!=" and "<>" share code 18, while "!" before anything other than =, < or > stands alone
        // as 29.
        QTest::newRow("comparison operators")
            << "!= !x !< !> <> <= >= < > =" << Setup()
            << QStringList{"18:!=", "29:!",  "47:x", "20:!<", "19:!>", "18:<>",
                           "22:<=", "24:>=", "21:<", "23:>",  "17:="};
        QTest::newRow("single characters")
            << "+-*/(){}[],:;`'$#@~%^&?\\" << Setup()
            << QStringList{"7:+",  "8:-",  "9:*",  "10:/", "11:(", "12:)", "13:{", "14:}",
                           "15:[", "16:]", "25:,", "26::", "27:;", "31:`", "32:'", "33:$",
                           "34:#", "35:@", "36:~", "37:%", "38:^", "39:&", "40:?", "42:\\"};
        // String tokens keep their delimiters in the text, and an empty string "" is still a
        // string (3).
        QTest::newRow("strings keep their delimiters")
            << "\"a b\" x\"\"" << Setup() << QStringList{"3:\"a b\"", "47:x", "3:\"\""};
        // An unterminated string takes code 46 and the rest of the source, trailing blank
        // included.
        QTest::newRow("unterminated string")
            << "x \"abc " << Setup() << QStringList{"47:x", "46:\"abc "};
        QTest::newRow("quote without string detection") << "\"a\"" << [] {
            Setup s;
            s.detectStrings = false;
            return s;
        }() << QStringList{"30:\"", "47:a", "30:\""};
        QTest::newRow("further string delimiters") << "'ab' [c d[ \"" << [] {
            Setup s;
            s.delimiters = {"'", "[]", ""};
            return s;
        }() << QStringList{"3:'ab'", "3:[c d[", "30:\""};
        // Doubled, a delimiter inside a string stands for itself; the
        // other quote and an empty string stay as they are.
        const Setup doubled = [] {
            Setup s;
            s.delimiters = {"\"", "'"};
            s.doubled = true;
            return s;
        }();
        // "''''" is one string holding a single quote, and a doubled double quote inside single
        // quotes is left as it is.
        QTest::newRow("doubled delimiters")
            << "'O''Neil' \"a\"\"b\" '' 'x\"\"y' ''''" << doubled
            << QStringList{"3:'O''Neil'", "3:\"a\"\"b\"", "3:''", "3:'x\"\"y'", "3:''''"};
        // The final "''" is read as a quote inside the string, so the string never closes.
        QTest::newRow("doubled delimiter at the end leaves the string open")
            << "'ab''" << doubled << QStringList{"46:'ab''"};
        QTest::newRow("without doubling two strings meet") << "'O''Neil'" << [] {
            Setup s;
            s.delimiters = {"'"};
            return s;
        }() << QStringList{"3:'O'", "3:'Neil'"};
        // Advanced scanning joins dotted parts into one identifier when each dot is directly
        // followed by a name start.
        QTest::newRow("qualified identifier") << "CUSTOMER.NAME _x1.y_2.z" << Setup()
                                              << QStringList{"47:CUSTOMER.NAME", "47:_x1.y_2.z"};
        QTest::newRow("dot before a blank ends the name")
            << "CUSTOMER. NAME" << Setup() << QStringList{"47:CUSTOMER", "28:.", "47:NAME"};
        // When a later part fails, the name falls back to its first dot, giving A . B . 5 rather
        // than "A.B" followed by ".5".
        QTest::newRow("name cut at its first dot")
            << "A.B.5" << Setup() << QStringList{"47:A", "28:.", "47:B", "28:.", "4:5"};
        // The scanner does not join a quoted part to the table name; TExpParser does that (see the
        // "known quoted field" row).
        QTest::newRow("quoted field after a table")
            << "T.\"Name\"" << Setup() << QStringList{"47:T", "28:.", "3:\"Name\""};
        QTest::newRow("blanks and control characters skipped")
            << "\t a\r\n  b " << Setup() << QStringList{"47:a", "47:b"};
        // Without advanced scanning, dotted names are not joined and numbers come as code 2 with
        // no float, so "12.5" becomes 2, 28, 2.
        QTest::newRow("plain scan") << "A.B 12.5" << [] {
            Setup s;
            s.advanced = false;
            return s;
        }() << QStringList{"47:A", "28:.", "47:B", "2:12", "28:.", "2:5"};
        QTest::newRow("blanks as tokens") << "a b\tc" << [] {
            Setup s;
            s.under33 = true;
            return s;
        }() << QStringList{"47:a", "44: ", "47:b", "43:\t", "47:c"};
        // Reserved words match in any case and keep the source text. Each takes a code from its
        // place in the list: "or", listed first, gives 48, and "AND", listed second, gives 49.
        QTest::newRow("reserved words") << "a and b Or c" << [] {
            Setup s;
            s.reserved = {"or", "AND"};
            return s;
        }() << QStringList{"47:a", "49:and", "47:b", "48:Or", "47:c"};
        // The var list compares without case ("a" passes as "A", "B" as "b"), and reserved words
        // are not checked against it.
        QTest::newRow("var list passes known names and reserved words") << "a OR B" << [] {
            Setup s;
            s.reserved = {"OR"};
            s.varList = {"A", "b"};
            return s;
        }() << QStringList{"47:a", "48:OR", "47:B"};
    }
    void tokenStream()
    {
        QFETCH(QString, source);
        QFETCH(Setup, setup);
        QFETCH(QStringList, expected);
        // The constructor's separators are overwritten by apply with the row's own.
        TScanner scanner(regionals(u'.', u'/'));
        apply(scanner, setup);
        QCOMPARE(tokens(scanner, source), expected);
    }

    void scanErrors_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("position");

        // "é" is not a name character. Position 5 is just past it, since it sits at index 4.
        QTest::newRow("letter with a diacritic") << "a + é" << Setup() << "Syntax error" << 5;
        // A zero character is not taken as the end of the source. Position 2 is just past it.
        QTest::newRow("zero character is no end")
            << QStringLiteral("a") + QChar(0) + u'b' << Setup() << "Syntax error" << 2;
        // Inside a string, a zero character ends the scan as a runaway string. Position 5 is the
        // index of the zero itself.
        QTest::newRow("zero character in a string") << QStringLiteral("x \"ab") + QChar(0) + u'"'
                                                    << Setup() << "Runaway string detected" << 5;
        QTest::newRow("name outside the var list") << "a + c" << [] {
            Setup s;
            s.varList = {"A", "B"};
            return s;
        }() << "Unknown identifier c" << 5;
    }
    void scanErrors()
    {
        QFETCH(QString, source);
        QFETCH(Setup, setup);
        QFETCH(QString, message);
        QFETCH(int, position);
        TScanner scanner(regionals(u'.', u'/'));
        apply(scanner, setup);
        QCOMPARE(errorOf([&] { tokens(scanner, source); }), message);
        QCOMPARE(scanner.Position(), position);
    }

    void matchPeekAndPosition()
    {
        TScanner scanner(regionals(u'.', u'/'));
        scanner.SetSource("  alpha ; 7");
        // Peeking twice returns the same token without consuming it.
        QCOMPARE(scanner.Peek(), int(TokIdentifier));
        QCOMPARE(scanner.Peek(), int(TokIdentifier));
        QCOMPARE(scanner.Token(), QStringLiteral("alpha"));
        // Blanks gives the whitespace skipped before the token, and Token gives the text without
        // it. Here TokenStart is 2 and Position is 7, the end of "alpha" (2 + 5).
        QCOMPARE(scanner.Blanks(), QStringLiteral("  "));
        QCOMPARE(scanner.TokenStart(), 2);
        QCOMPARE(scanner.Position(), 7);
        scanner.Match(TokIdentifier);
        // The failed Match names the expected token, even though a ";" was found.
        QCOMPARE(errorOf([&] { scanner.Match(TokIdentifier); }),
                 QStringLiteral("Identifier expected!"));

        // Moving back forgets the peeked token and scans again from there.
        scanner.SetPosition(2);
        QCOMPARE(scanner.Peek(), int(TokIdentifier));
        scanner.Match(TokIdentifier);
        scanner.Match(TokSemicolon);
        QCOMPARE(errorOf([&] { scanner.Match(TokSemicolon); }), QStringLiteral("; expected!"));
        QCOMPARE(scanner.Lines(), 0);
        // Every Match at the end counts a line, a failed one too.
        QCOMPARE(errorOf([&] { scanner.Match(TokInteger); }), QStringLiteral("Integer expected!"));
        scanner.Match(TokEndOfSource);
        scanner.Match(TokEndOfSource);
        QCOMPARE(scanner.Lines(), 3);

        // SetSource resets the line count and the current token text.
        scanner.SetSource("x");
        QCOMPARE(scanner.Lines(), 0);
        QCOMPARE(scanner.Token(), QString());
    }

    void tokenNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("end") << 0 << "End of source";
        QTest::newRow("string") << 3 << "string";
        QTest::newRow("float") << 5 << "Float";
        QTest::newRow("not equal") << 18 << "<>";
        QTest::newRow("double quote") << 30 << "\"";
        QTest::newRow("backslash") << 42 << "\\";
        // Codes with no fixed spelling (control 43, unterminated 46, a reserved word 48, negative
        // values) all give "Unknown token".
        QTest::newRow("control") << 43 << "Unknown token";
        QTest::newRow("unterminated") << 46 << "Unknown token";
        QTest::newRow("identifier") << 47 << "Identifier";
        QTest::newRow("reserved") << 48 << "Unknown token";
        QTest::newRow("negative") << -1 << "Unknown token";
    }
    void tokenNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(TScanner::TokenName(code), name);
    }

    // OnUnknownChar can give a code to a character that would otherwise be a syntax error.
    // OnNextToken rewrites the code and text of each scanned token, OnMatch sees every matched
    // text and may change the expected code, and OnEndOfFile runs at the end and may append
    // source.
    void eventsChangeTokens()
    {
        TScanner scanner(regionals(u'.', u'/'));
        scanner.OnUnknownChar = [](TScanner &, QChar c, int &code) {
            if (c == u'é')
                code = 99;
        };
        scanner.OnNextToken = [](TScanner &, int &code, QString &text) {
            if (text == u"pi") {
                code = TokFloat;
                text = QStringLiteral("3.14");
            }
        };
        QStringList matched;
        scanner.OnMatch = [&](TScanner &, int &expected, QString &text) {
            matched.append(text);
            if (expected == TokSemicolon)
                expected = TokComma;
        };
        int endCalls = 0;
        scanner.OnEndOfFile = [&](TScanner &sender) {
            // Only the first end appends, so the second end call adds nothing and the loop stops.
            // The appended line break comes out as code 1 with empty text, and Lines reports 1.
            if (++endCalls == 1)
                sender.AppendSource(QStringLiteral("\nlast"));
        };
        QCOMPARE(tokens(scanner, "é pi ,"),
                 (QStringList{"99:é", "5:3.14", "25:,", "1:", "47:last"}));
        QCOMPARE(matched, (QStringList{"é", "3.14", ",", "", "last"}));
        QCOMPARE(scanner.Lines(), 1);
        QCOMPARE(endCalls, 2);

        // The handler may change the expected code: ";" now accepts ",".
        scanner.SetSource(",");
        scanner.Match(TokSemicolon);
        QCOMPARE(scanner.Peek(), int(TokEndOfSource));
        // The handler maps only "é", so "ü" still raises the syntax error.
        QCOMPARE(errorOf([&] { tokens(scanner, "ü"); }), QStringLiteral("Syntax error"));
    }

    void regionalsRereadWhenAsked()
    {
        // The default locale is saved and restored before any comparison, so a failing QCOMPARE
        // cannot leave the German locale set for later tests.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TScanner fixed(regionals(u'.', u'/'));
        TScanner following(regionals(u'.', u'/'));
        following.SetUseWindowsRegionals(true);
        // The fixed scanner keeps "." as decimal and "/" as date separator, so "3,5" splits and
        // "1.2" is a float. The following scanner rereads the German default (',' decimal, '.'
        // date), giving a float and a date.
        const QStringList fixedTokens = tokens(fixed, "3,5 1.2.2003");
        const QStringList followingTokens = tokens(following, "3,5 1.2.2003");
        // A scanner built without settings takes the decimal separator from the current default
        // locale.
        const QChar created = TScanner().DecimalsDelimiter();
        QLocale::setDefault(saved);

        QCOMPARE(fixedTokens, (QStringList{"4:3", "25:,", "4:5", "5:1.2", "28:.", "4:2003"}));
        QCOMPARE(followingTokens, (QStringList{"5:3,5", "6:1.2.2003"}));
        QCOMPARE(created, QChar(u','));
    }

    // fromLocale takes the date order and separator from the locale. A date that does not exist, a
    // wrong separator, or only two parts yields no date.
    void regionalDates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("german") << "de_DE"
                                << "12.05.2000" << QDate(2000, 5, 12);
        QTest::newRow("american") << "en_US"
                                  << "5/12/2000" << QDate(2000, 5, 12);
        QTest::newRow("swedish") << "sv_SE"
                                 << "2000-05-12" << QDate(2000, 5, 12);
        QTest::newRow("no such day") << "de_DE"
                                     << "31.02.2000" << QDate();
        QTest::newRow("wrong separator") << "de_DE"
                                         << "12/05/2000" << QDate();
        QTest::newRow("two parts") << "de_DE"
                                   << "12.05" << QDate();
    }
    void regionalDates()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const RegionalSettings settings = RegionalSettings::fromLocale(QLocale(locale));
        // value_or(QDate()) turns a failed read into an invalid QDate, which the failing rows
        // expect.
        QCOMPARE(settings.toDate(text).value_or(QDate()), date);
    }

    // An empty message means Check passed. A non-empty field list is matched without case, quotes
    // included as written; with an empty list, identifiers go unchecked.
    void expressionCheck_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message");

        const QStringList none;
        QTest::newRow("arithmetic") << "A + B * (C - 1.5) / -2" << none << "";
        QTest::newRow("parameter and string") << ":P + \"x\" - +3" << none << "";
        QTest::newRow("known qualified field")
            << "orders.amount * 2" << QStringList{"ORDERS.AMOUNT"} << "";
        QTest::newRow("known quoted field") << "T.\"Name\" + 1" << QStringList{"t.\"name\""} << "";
        QTest::newRow("unknown field")
            << "A + X" << QStringList{"A"} << "Illegal token! Expected Identifier";
        // A name after ":" is a parameter and is not checked against the field list.
        QTest::newRow("parameters are not fields") << ":X" << QStringList{"A"} << "";
        QTest::newRow("dot without a name")
            << "T.5" << none << "Illegal token! Expected Identifier";
        // Parser errors read "illegal token! " followed by the offending token's text, which is
        // empty at the end of the source.
        QTest::newRow("missing operand") << "A +" << none << "illegal token! ";
        QTest::newRow("two operators") << "A * / B" << none << "illegal token! /";
        QTest::newRow("date is no operand") << "1/2/2003 + 1" << none << "illegal token! 1/2/2003";
        QTest::newRow("two operands") << "A B" << none << "End of source expected!";
        QTest::newRow("open parenthesis") << "(A" << none << ") expected!";
        QTest::newRow("parameter without name") << ":5" << none << "Identifier expected!";
        QTest::newRow("quoted table")
            << "\"Order Items\".QTY * 2" << QStringList{"\"ORDER ITEMS\".QTY"} << "";
        QTest::newRow("quoted table and field") << "\"a b\".\"c d\"" << none << "";
        // A colon followed by a quoted string is a prompted parameter.
        QTest::newRow("prompted parameter") << ":\"Rate;Float;RATE\" * 2" << none << "";
        QTest::newRow("string then a dot and no name")
            << "\"a\". + 1" << none << "Illegal token! Expected Identifier";
    }
    void expressionCheck()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        TScanner scanner(regionals(u'.', u'/'));
        scanner.SetSource(source);
        TExpParser parser(scanner, fields);
        QCOMPARE(errorOf([&] { parser.Check(); }), message);
    }

    // With a writer the check gives the SQL form: every piece followed by a
    // blank, a name and a parameter one piece each, strings through the
    // writer.  Without one it gives nothing.
    void expressionSqlForm_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("sql");
        // A unary minus becomes its own piece, and every piece is followed by one blank, the last
        // one too.
        QTest::newRow("arithmetic") << "-A+B*(1.5-2)/3"
                                    << "- A + B * ( 1.5 - 2 ) / 3 ";
        // Names are written in capitals, with quotes only where a part holds a blank, so t."Y"
        // becomes T.Y.
        QTest::newRow("names") << "T.X + \"t t\".\"x y\" + t.\"Y\""
                               << "T.X + \"T T\".\"X Y\" + T.Y ";
        // The writer turns both string forms into single quotes, doubling any quote inside.
        QTest::newRow("string with a quote") << "\"O'Brien\" + 'it''s'"
                                             << "'O''Brien' + 'it''s' ";
        // The blank after ":" is dropped, and a prompted parameter keeps its quoted text as one
        // piece.
        QTest::newRow("parameters") << ": RATE * :\"Rate;Float;RATE\""
                                    << ":RATE * :\"Rate;Float;RATE\" ";
    }
    void expressionSqlForm()
    {
        QFETCH(QString, source);
        QFETCH(QString, sql);
        TScanner scanner(regionals(u'.', u'.'));
        // Both quote kinds delimit strings, with doubling, so 'it''s' scans as one string.
        scanner.SetStringDelimiters({QStringLiteral("\""), QStringLiteral("'")});
        scanner.setDoubledDelimiters(true);
        scanner.SetSource(source);
        TExpParser parser(scanner);
        const LiteralWhereSqlWriter writer{SqlLiteralStyle()};
        parser.SetWriter(&writer);
        QCOMPARE(parser.Check(), sql);
        // The source is set again so that the second Check reads from the start.
        scanner.SetSource(source);
        parser.SetWriter(nullptr);
        QCOMPARE(parser.Check(), QString());
    }

    // An error points at the stretch from the first non-blank after what
    // was accepted to where the scanner stopped, the scanner's own errors
    // included.
    void expressionErrorSpan_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("span");
        const QStringList none;
        // The span skips the tab, line break and blanks after the accepted "+".
        QTest::newRow("operator for an operand") << "A +\t\n  * B" << none << "*";
        // The span covers the whole qualified name, quoted part included.
        QTest::newRow("unknown field") << "A + T.\"x\" - 1" << QStringList{"A"} << "T.\"x\"";
        QTest::newRow("unknown character") << "A + \u00e9" << none << "\u00e9";
        QTest::newRow("second operand") << "A   B" << none << "B";
        // An open parenthesis fails at the end of the source, so the span is empty; start must
        // still lie within the source.
        QTest::newRow("open parenthesis") << "(A + 1  " << none << "";
    }
    void expressionErrorSpan()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, fields);
        QFETCH(QString, span);
        TScanner scanner(regionals(u'.', u'/'));
        scanner.SetSource(source);
        TExpParser parser(scanner, fields);
        try {
            parser.Check();
            QFAIL("the expression passed");
        } catch (const SyntaxError &e) {
            // start and end are indexes into the source text, with end exclusive.
            QCOMPARE(source.mid(e.start(), e.end() - e.start()), span);
            QVERIFY(e.start() <= source.size());
        }
    }
};

QTEST_GUILESS_MAIN(TestScanner)
#include "tst_scanner.moc"
