/*
 * Drives FilterExpression end to end: filter text is parsed, bound to a field list with format
 * settings, then tested against four fixed rows. Binding ties field names to record slots and
 * turns literals into values for comparison, as literalGoesRightForDrivers shows with a 64-bit
 * integer. The tests compare the indexes of matching rows, exact error messages with their
 * one-based positions, the tree a driver would read, the result of a failed or repeated bind, and
 * LIKE on characters beyond ASCII.
 */
#include "common/errors.h"
#include "engine/currency.h"
#include "engine/filter/filterexpression.h"
#include "engine/record.h"

#include <QTest>

using namespace dorvane;

namespace {

// Each entry gives a name, a type and the slot read from a Record; LAST NAME contains a space, so
// filters must quote or bracket it.
const QList<FilterField> kFields = {
    {"ID", FieldType::Integer, 0},       {"NAME", FieldType::String, 1},
    {"LAST NAME", FieldType::String, 2}, {"AMOUNT", FieldType::Float, 3},
    {"LIMIT", FieldType::Float, 4},      {"PRICE", FieldType::Currency, 5},
    {"BORN", FieldType::Date, 6},        {"AT", FieldType::Time, 7},
    {"STAMP", FieldType::DateTime, 8},   {"ACTIVE", FieldType::Boolean, 9},
};

QVariant money(const char *text)
{
    // Currency::fromString returns an optional that is dereferenced without a check here, so only
    // valid texts are passed.
    return QVariant::fromValue(*Currency::fromString(QString::fromLatin1(text)));
}

Record row(const QVariantList &values)
{
    // The record gets exactly one slot per value, in order.
    Record r(int(values.size()));
    for (int i = 0; i < values.size(); ++i)
        r[i] = values[i];
    return r;
}

const QList<Record> &rows()
{
    // Built once, on the first call. Row 2 is null in LAST NAME, LIMIT and every date, time and
    // boolean field; row 3 has an empty NAME, not a null one.
    static const QList<Record> all = {
        row({1, "O'Brien", "Smith", 10.0, 5.0, money("1.5"), QDate(2001, 3, 5), QTime(8, 30),
             QDateTime(QDate(2001, 3, 5), QTime(8, 30)), true}),
        row({2, "abc*def", "jones", 2.5, 7.5, money("0.1"), QDate(1999, 12, 31), QTime(17, 0),
             QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), false}),
        row({3, "Abcde", QVariant(), -1000.0, QVariant(), money("100"), QVariant(), QVariant(),
             QVariant(), QVariant()}),
        row({4, QString(""), "Smithson", 0.0, 0.0, money("0"), QDate(2020, 2, 29), QTime(0, 0),
             QDateTime(QDate(2020, 2, 29), QTime(0, 0)), true}),
    };
    return all;
}

// Dates as a central-European desk would type them, so the test does not
// depend on the machine's locale.
FormatSettings settings()
{
    // Only the date and time forms change; the filter literals below, such as '05.03.2001' and
    // '12:00:00', are written in them.
    FormatSettings fs = FormatSettings::standard();
    fs.shortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    return fs;
}

// Bit flags packed into the int options column and split into FilterOptions by matches().
enum Option { None = 0, CaseInsensitive = 1, NoPartial = 2 };

} // namespace

class TestFilter : public QObject
{
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void errors_data();
    void errors();
    void literalGoesRightForDrivers();
    void failedBindKeepsPreviousBinding();
    void likeTakesWholeCharacters();
};

void TestFilter::matches_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("options");
    QTest::addColumn<QList<int>>("expected"); // row numbers

    // Blank text matches every row.
    QTest::newRow("blank") << "  " << 0 << QList<int>{0, 1, 2, 3};
    QTest::newRow("doubled quote") << "NAME = 'O''Brien'" << 0 << QList<int>{0};
    QTest::newRow("!= is <>") << "ID != 2" << 0 << QList<int>{0, 2, 3};
    // A value on the left compares the same way: 2 < ID keeps IDs 3 and 4, rows 2 and 3.
    QTest::newRow("value on the left") << "2 < ID" << 0 << QList<int>{2, 3};
    // The decimal literal is not cut to an integer: ID > 2.5 keeps IDs 3 and 4.
    QTest::newRow("integer field, decimal value") << "ID > 2.5" << 0 << QList<int>{2, 3};
    QTest::newRow("integer field, text value") << "ID = '3'" << 0 << QList<int>{2};
    QTest::newRow("field with field") << "AMOUNT > LIMIT" << 0 << QList<int>{0};
    QTest::newRow("exponent") << "AMOUNT < -1e2" << 0 << QList<int>{2};
    // A trailing star with = makes a prefix test: Smith* matches both Smith and Smithson.
    QTest::newRow("quoted name, prefix") << "\"LAST NAME\" = 'Smith*'" << 0 << QList<int>{0, 3};
    QTest::newRow("bracketed name, prefix, any case")
        << "[LAST NAME] = 'smith*'" << int(CaseInsensitive) << QList<int>{0, 3};
    // With <> the prefix test is negated, yet row 2's null LAST NAME still fails, which leaves
    // only jones.
    QTest::newRow("not a prefix") << "[LAST NAME] <> 'Smith*'" << 0 << QList<int>{1};
    // Case-sensitive, abc* matches abc*def but not Abcde.
    QTest::newRow("prefix is case-sensitive") << "NAME = 'abc*'" << 0 << QList<int>{1};
    QTest::newRow("prefix ignoring case")
        << "NAME = 'abc*'" << int(CaseInsensitive) << QList<int>{1, 2};
    // With NoPartial the star is a plain character, so only the full text abc*def can match.
    QTest::newRow("star taken literally") << "NAME = 'abc*'" << int(NoPartial) << QList<int>{};
    QTest::newRow("star literally, whole value")
        << "NAME = 'abc*def'" << int(NoPartial) << QList<int>{1};
    // With > the star is literal, and only abc*def compares greater than abc*.
    QTest::newRow("star only with = and <>") << "NAME > 'abc*'" << 0 << QList<int>{1};
    QTest::newRow("empty text") << "NAME = ''" << 0 << QList<int>{3};
    // PRICE is currency, so 0.1 matches row 1 exactly rather than as a nearby double.
    QTest::newRow("currency exact") << "PRICE = 0.1" << 0 << QList<int>{1};
    QTest::newRow("currency compare") << "PRICE >= 1.5" << 0 << QList<int>{0, 2};
    QTest::newRow("date in the settings' form") << "BORN = '05.03.2001'" << 0 << QList<int>{0};
    QTest::newRow("leap day") << "BORN >= '29.02.2020'" << 0 << QList<int>{3};
    QTest::newRow("time") << "AT < '12:00:00'" << 0 << QList<int>{0, 3};
    QTest::newRow("date and time") << "STAMP > '31.12.1999 23:00:00'" << 0 << QList<int>{0, 1, 3};
    // A date alone means midnight, so row 1's stamp late on that same day still counts.
    QTest::newRow("date-time field, date value")
        << "STAMP >= '31.12.1999'" << 0 << QList<int>{0, 1, 3};
    QTest::newRow("boolean words") << "ACTIVE = 'Yes'" << 0 << QList<int>{0, 3};
    QTest::newRow("boolean keyword") << "ACTIVE = FALSE" << 0 << QList<int>{1};
    // Conditions on null values are false, so NOT makes them true.
    QTest::newRow("not on null") << "NOT ACTIVE" << 0 << QList<int>{1, 2};
    // AND binds tighter, so this reads ID = 1 OR (ID = 2 AND ACTIVE); row 1 is not active, leaving
    // row 0.
    QTest::newRow("AND before OR") << "ID = 1 OR ID = 2 AND ACTIVE" << 0 << QList<int>{0};
    QTest::newRow("parentheses") << "(ID = 1 OR ID = 2) AND NOT ACTIVE" << 0 << QList<int>{1};
    QTest::newRow("keywords in any case")
        << "id = 1 or Id = 4 and not active" << 0 << QList<int>{0};
    QTest::newRow("nested case functions") << "LOWER(UPPER(NAME)) = 'abcde'" << 0 << QList<int>{2};
    QTest::newRow("function on a value") << "UPPER(NAME) = UPPER('abcde')" << 0 << QList<int>{2};
    // = NULL tests for null, and only row 2 has no LIMIT.
    QTest::newRow("null test") << "LIMIT = NULL" << 0 << QList<int>{2};
    QTest::newRow("not null, null on the left") << "NULL <> BORN" << 0 << QList<int>{0, 1, 3};
    // A condition with no field holds for every row when its two values are equal.
    QTest::newRow("two values") << "1 = 1" << 0 << QList<int>{0, 1, 2, 3};
    QTest::newRow("LIKE prefix") << "NAME LIKE 'abc%'" << 0 << QList<int>{1};
    QTest::newRow("LIKE ignoring case")
        << "NAME like 'abc%'" << int(CaseInsensitive) << QList<int>{1, 2};
    QTest::newRow("LIKE anywhere") << "NAME LIKE '%e%'" << 0 << QList<int>{0, 1, 2};
    QTest::newRow("LIKE one character each") << "NAME LIKE 'A_c_e'" << 0 << QList<int>{2};
    QTest::newRow("LIKE matches the whole text") << "NAME LIKE 'A_c_'" << 0 << QList<int>{};
    // In %s%n the first % must give back characters: Smithson matches through its lowercase s
    // before the final n, while Smith and jones do not end in n.
    QTest::newRow("LIKE gives back to an earlier %")
        << "[LAST NAME] LIKE '%s%n'" << 0 << QList<int>{3};
    // LIKE has no star wildcard, so abc* needs the text to be exactly abc*, whereas abc*% matches
    // abc*def.
    QTest::newRow("LIKE takes * as itself") << "NAME LIKE 'abc*'" << 0 << QList<int>{};
    QTest::newRow("LIKE with a star") << "NAME LIKE 'abc*%'" << 0 << QList<int>{1};
    // An empty pattern matches only the empty text, so row 3.
    QTest::newRow("LIKE empty pattern") << "NAME LIKE ''" << 0 << QList<int>{3};
    QTest::newRow("LIKE % alone") << "NAME LIKE '%%'" << 0 << QList<int>{0, 1, 2, 3};
    // A doubled quote in a pattern is one quote: _'B% matches O'Brien.
    QTest::newRow("LIKE quote in pattern") << "NAME LIKE '_''B%'" << 0 << QList<int>{0};
    // Like <>, NOT LIKE is false on a null text; NOT before it is true.
    QTest::newRow("NOT LIKE") << "[LAST NAME] NOT LIKE 'Smith%'" << 0 << QList<int>{1};
    QTest::newRow("NOT before LIKE") << "NOT [LAST NAME] LIKE 'Smith%'" << 0 << QList<int>{1, 2};
    // LIKE also applies to a function result; UPPER lets Abcde match ABC%.
    QTest::newRow("LIKE on UPPER") << "UPPER(NAME) LIKE 'ABC%'" << 0 << QList<int>{1, 2};
}

void TestFilter::matches()
{
    QFETCH(QString, filter);
    QFETCH(int, options);
    QFETCH(QList<int>, expected);

    FilterExpression e = FilterExpression::parse(filter);
    e.bind(kFields, settings());
    FilterOptions opts;
    // Each bit of the options column sets one FilterOptions flag.
    opts.caseInsensitive = options & CaseInsensitive;
    opts.noPartialCompare = options & NoPartial;
    QList<int> got;
    for (int i = 0; i < rows().size(); ++i) {
        // Row indexes are collected in order, matching the expected lists.
        if (e.matches(rows()[i], opts))
            got.append(i);
    }
    QCOMPARE(got, expected);
}

void TestFilter::errors_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("message");

    // Positions count characters from 1; an unterminated string is reported at its opening quote,
    // character 8.
    QTest::newRow("unterminated string") << "NAME = 'abc"
                                         << "Filter error at position 8: Unterminated string";
    // Running out of text is reported one past the last character: NAME = has 7 characters, so
    // position 8.
    QTest::newRow("missing value") << "NAME = "
                                   << "Filter error at position 8: Unexpected end of filter";
    QTest::newRow("missing operator")
        << "NAME 'abc'"
        << "Filter error at position 6: Expected a comparison operator instead of 'abc'";
    QTest::newRow("unclosed parenthesis")
        << "(ID = 1"
        << "Filter error at position 8: Missing ')' for '(' at position 1";
    QTest::newRow("extra parenthesis") << "ID = 1)"
                                       << "Filter error at position 7: Unexpected ')'";
    QTest::newRow("dangling AND") << "ID = 1 AND"
                                  << "Filter error at position 11: Unexpected end of filter";
    QTest::newRow("double operator")
        << "ID == 1"
        << "Filter error at position 5: Expected a field name or a value instead of '='";
    QTest::newRow("keyword as value")
        << "ID = 1 OR OR"
        << "Filter error at position 11: Expected a field name or a value instead of 'OR'";
    QTest::newRow("unclosed bracket") << "[NAME = 'x'"
                                      << "Filter error at position 1: Unterminated field name";
    QTest::newRow("stray character") << "ID = 1 # 2"
                                     << "Filter error at position 8: Unexpected character '#'";
    QTest::newRow("unknown function") << "FOO(NAME) = 'x'"
                                      << "Filter error at position 1: Unknown function 'FOO'";
    QTest::newRow("bad number") << "ID = 12abc"
                                << "Filter error at position 6: Invalid number '12abc'";
    QTest::newRow("NOT alone") << "NOT"
                               << "Filter error at position 4: Unexpected end of filter";
    // Names can only be checked in bind, since parse gets no field list.
    QTest::newRow("unknown field") << "TOWN = 'x'"
                                   << "Filter error at position 1: Field 'TOWN' not found";
    QTest::newRow("text for a number")
        << "ID = 'abc'"
        << "Filter error at position 6: 'abc' is not a valid integer value";
    QTest::newRow("bad date") << "BORN = '31.31.2000'"
                              << "Filter error at position 8: '31.31.2000' is not a valid date";
    // NULL allows only = and <>, and the error points at the operator.
    QTest::newRow("NULL with <")
        << "ID < NULL"
        << "Filter error at position 4: NULL can only be compared with = or <>";
    QTest::newRow("field without comparison")
        << "ID = 1 AND NAME"
        << "Filter error at position 12: Expected a comparison for field 'NAME'";
    QTest::newRow("UPPER of a number") << "UPPER(ID) = 'X'"
                                       << "Filter error at position 1: UPPER needs a text value";
    QTest::newRow("LIKE on a number") << "ID LIKE '1%'"
                                      << "Filter error at position 4: LIKE needs a text field";
    QTest::newRow("LIKE on a value") << "'abc' LIKE 'a%'"
                                     << "Filter error at position 7: LIKE needs a text field";
    QTest::newRow("LIKE a field") << "NAME LIKE [LAST NAME]"
                                  << "Filter error at position 11: LIKE needs a quoted pattern";
    QTest::newRow("LIKE NULL") << "NAME NOT LIKE NULL"
                               << "Filter error at position 15: LIKE needs a quoted pattern";
    QTest::newRow("NOT without LIKE")
        << "NAME NOT = 'x'"
        << "Filter error at position 10: Expected LIKE instead of '='";
    QTest::newRow("NOT at the end") << "NAME NOT"
                                    << "Filter error at position 9: Expected LIKE after NOT";
    QTest::newRow("LIKE without a pattern")
        << "NAME LIKE"
        << "Filter error at position 10: Unexpected end of filter";
    // A text field never compares with an integer field, although a text literal can be bound to
    // an integer field, as in ID = '3'.
    QTest::newRow("text with number")
        << "NAME = ID"
        << "Filter error at position 6: Cannot compare String with Integer";
}

void TestFilter::errors()
{
    QFETCH(QString, filter);
    QFETCH(QString, message);
    // Errors from parse and from bind are both caught here; a filter that passes both falls
    // through to QFAIL.
    try {
        FilterExpression e = FilterExpression::parse(filter);
        e.bind(kFields, settings());
    } catch (const DatabaseError &error) {
        QCOMPARE(error.message(), message);
        return;
    }
    QFAIL("no error");
}

void TestFilter::literalGoesRightForDrivers()
{
    // 10 < ID is stored as ID > 10: field on the left, operator turned round, and the literal
    // bound to a 64-bit integer.
    FilterExpression e = FilterExpression::parse(QStringLiteral("10 < ID AND NAME = 'A*'"));
    e.bind(kFields, settings());
    const FilterNode *root = e.root();
    QCOMPARE(root->kind, FilterNode::Kind::And);
    const FilterNode *cmp = root->left.get();
    QCOMPARE(cmp->kind, FilterNode::Kind::Compare);
    QCOMPARE(cmp->op, FilterOp::Greater);
    QCOMPARE(cmp->left->kind, FilterNode::Kind::Field);
    QCOMPARE(cmp->left->slot, 0);
    QCOMPARE(cmp->right->value, QVariant(qint64(10)));
    const FilterNode *prefix = root->right.get();
    // A prefix test keeps the text without its star and marks the node partial for a driver to
    // read.
    QVERIFY(prefix->partial);
    QCOMPARE(prefix->right->value, QVariant(QStringLiteral("A")));
}

void TestFilter::failedBindKeepsPreviousBinding()
{
    FilterExpression e = FilterExpression::parse(QStringLiteral("ID = 2"));
    e.bind(kFields, settings());
    // The field list lacks ID, so bind throws; the old binding must still work, matching row 1 and
    // not row 0.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, e.bind({{"NAME", FieldType::String, 1}}, settings()));
    QVERIFY(e.matches(rows()[1], {}));
    QVERIFY(!e.matches(rows()[0], {}));
    // A new bind starts from the text, not from the converted values.
    FilterExpression prefix = FilterExpression::parse(QStringLiteral("NAME = 'abc*'"));
    prefix.bind(kFields, settings());
    // If the second bind started from the stripped abc, row 1 would have to equal it and would
    // fail.
    prefix.bind(kFields, settings());
    QVERIFY(prefix.matches(rows()[1], {}));
}

void TestFilter::likeTakesWholeCharacters()
{
    // _ is one character even outside the basic plane (two UTF-16 units),
    // and ignoring case folds letters beyond ASCII.
    const QList<FilterField> fields = {{"NAME", FieldType::String, 0}};
    // The middle character is one code point stored as two UTF-16 units, so a_b matches and a__b
    // does not.
    const Record clef = row({QStringLiteral("a\U0001D11Eb")});
    const Record accented = row({QStringLiteral("\u00C9cole")});
    // Parses and binds each pattern against the one-field list, then tests a single record.
    auto matches = [&](const char *text, const Record &r, bool caseInsensitive) {
        FilterExpression e = FilterExpression::parse(QString::fromUtf8(text));
        e.bind(fields, settings());
        FilterOptions options;
        options.caseInsensitive = caseInsensitive;
        return e.matches(r, options);
    };
    QVERIFY(matches("NAME LIKE 'a_b'", clef, false));
    QVERIFY(!matches("NAME LIKE 'a__b'", clef, false));
    QVERIFY(matches("NAME LIKE '%_b'", clef, false));
    // With case ignored, lowercase é matches the capital É; with case kept it does not.
    QVERIFY(matches("NAME LIKE '\u00e9COLE'", accented, true));
    QVERIFY(!matches("NAME LIKE '\u00e9cole'", accented, false));
}

QTEST_GUILESS_MAIN(TestFilter)
#include "tst_filter.moc"
