// The find dialog's rules without a window: the condition one row makes
// (field type, operator, value, filter or SQL, database kind) as exact
// text, the joining of many conditions, and what rows offer and accept.
#include "common/errors.h"
#include "dbaccess/findconditions.h"
#include "sqltext/sqlkind.h"

#include <QtTest>

using namespace dorvane;

namespace {

// The syntax of one target: "filter", or the SQL of a database kind with
// the names its server reads ("+case" makes the search case-sensitive).
FindSyntax syntaxFor(QString target)
{
    FindSyntax s;
    // A "+case" suffix turns on case-sensitive matching and is then removed, so the rest of the
    // name compares against the plain target names below.
    s.caseSensitive = target.endsWith(QStringLiteral("+case"));
    target.remove(QStringLiteral("+case"));
    // A filter target returns at once with the default names and literals. "sqlite" matches none
    // of the branches either, so the sqlite rows show the defaults: names upper-cased and put in
    // double quotes only when needed, and ISO dates.
    s.forFiltering = target == u"filter";
    if (s.forFiltering)
        return s;
    // Names fold to lower case, so "Name" must be quoted to keep its case, while "qty" stays bare.
    if (target == u"postgres") {
        s.names.fold = SqlNames::Fold::Lower;
        s.names.upperCase = false;
    } else if (target == u"mysql") {
        // MySQL literals come from its driver, which doubles a backslash. Backticks and quoteAll
        // quote even a plain name such as NAME.
        s.literals = SqlLiteralStyle::forDriver(dkOther, QStringLiteral("QMYSQL"));
        s.names.openQuote = s.names.closeQuote = u'`';
        s.names.quoteAll = true;
        s.names.upperCase = false;
    } else if (target == u"access") {
        s.literals.databaseKind = dkMsAccess;
        s.names.openQuote = u'[';
        s.names.closeQuote = u']';
        s.names.upperCase = false;
    } else if (target == u"mssql") {
        s.literals.databaseKind = dkMsSql;
        s.names.upperCase = false;
    } else if (target == u"oracle") {
        s.literals.databaseKind = dkOracle;
        s.names.upperCase = false;
    } else if (target == u"firebird") {
        s.literals.databaseKind = dkInterBase;
        s.names.upperCase = false;
    } else if (target == u"folder") {
        // The folder kind writes times on a 24-hour clock, as the "folder time" row shows.
        s.literals.databaseKind = dkStandard;
        s.names.folder = true;
    }
    return s;
}

// Sets only the name and type; every other FindField member keeps its default.
FindField fieldOf(const QString &name, FieldType type)
{
    FindField f;
    f.name = name;
    f.type = type;
    return f;
}

} // namespace

// Registers FieldType with the meta-type system so addColumn<FieldType> and QFETCH can carry it in
// the data rows.
Q_DECLARE_METATYPE(FieldType)

class TestFindConditions : public QObject
{
    Q_OBJECT

private slots:
    // One row's condition.  A result starting with "refused:" is an error
    // whose message holds the rest (the row's label).
    void rowCondition_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("condition");
        using T = FieldType;

        // Filters.
        QTest::newRow("filter text") << T::String << "NAME"
                                     << "="
                                     << "Smith"
                                     << "filter"
                                     << "NAME = 'Smith'";
        QTest::newRow("filter quote doubled") << T::String << "NAME"
                                              << "="
                                              << "O'Brien"
                                              << "filter"
                                              << "NAME = 'O''Brien'";
        // The blanks and the typed single quotes around the value are removed, and the quote
        // inside it is then doubled.
        QTest::newRow("filter typed quotes dropped") << T::String << "NAME"
                                                     << ">="
                                                     << "  'O'Brien'  "
                                                     << "filter"
                                                     << "NAME >= 'O''Brien'";
        // A single leading quote with no closing partner is dropped rather than doubled, and the
        // rest of the text stays inside the one literal.
        QTest::newRow("filter quote alone") << T::String << "NAME"
                                            << "="
                                            << "'); DELETE"
                                            << "filter"
                                            << "NAME = '); DELETE'";
        // In a filter, LIKE with only a trailing % becomes = with a trailing * wildcard.
        QTest::newRow("filter LIKE trailing %") << T::String << "NAME"
                                                << "LIKE"
                                                << "ab%"
                                                << "filter"
                                                << "NAME = 'ab*'";
        // A LIKE value without any % is read as a prefix, as in the row above.
        QTest::newRow("filter LIKE without %") << T::String << "NAME"
                                               << "LIKE"
                                               << "ab"
                                               << "filter"
                                               << "NAME = 'ab*'";
        // A leading % cannot be written as an = prefix match, so LIKE is kept.
        QTest::newRow("filter LIKE contains") << T::String << "NAME"
                                              << "LIKE"
                                              << "%ab%"
                                              << "filter"
                                              << "NAME LIKE '%ab%'";
        // An underscore also keeps LIKE, and a % is added at the end for the prefix match.
        QTest::newRow("filter LIKE one character") << T::String << "NAME"
                                                   << "LIKE"
                                                   << "a_b"
                                                   << "filter"
                                                   << "NAME LIKE 'a_b%'";
        QTest::newRow("filter LIKE quote") << T::Memo << "NOTES"
                                           << "LIKE"
                                           << "%it's%"
                                           << "filter"
                                           << "NOTES LIKE '%it''s%'";
        // Two single quotes, like two double quotes below, mark a search for null, and a filter
        // writes this as = NULL.
        QTest::newRow("filter NULL") << T::String << "NAME"
                                     << "="
                                     << "''"
                                     << "filter"
                                     << "NAME = NULL";
        QTest::newRow("filter not NULL by double quotes") << T::Integer << "QTY"
                                                          << "<>"
                                                          << "\"\""
                                                          << "filter"
                                                          << "QTY <> NULL";
        // A null search is allowed only with = or <>; any other operator is refused.
        QTest::newRow("filter NULL only with = or <>") << T::Integer << "QTY"
                                                       << ">"
                                                       << "\"\""
                                                       << "filter"
                                                       << "refused:QTY";
        QTest::newRow("filter integer") << T::Integer << "QTY"
                                        << ">="
                                        << "-5"
                                        << "filter"
                                        << "QTY >= -5";
        QTest::newRow("filter 1--") << T::Integer << "QTY"
                                    << "="
                                    << "1--"
                                    << "filter"
                                    << "refused:QTY";
        // 70000 is past the small integer range, so the value is checked against the field's type
        // as well as being read as a number.
        QTest::newRow("filter small integer range") << T::SmallInt << "QTY"
                                                    << "="
                                                    << "70000"
                                                    << "filter"
                                                    << "refused:QTY";
        // Numbers are written out again rather than copied, so 2.50 becomes 2.5.
        QTest::newRow("filter float") << T::Float << "PRICE"
                                      << "<"
                                      << "2.50"
                                      << "filter"
                                      << "PRICE < 2.5";
        QTest::newRow("filter currency") << T::Currency << "TOTAL"
                                         << "="
                                         << "12.50"
                                         << "filter"
                                         << "TOTAL = 12.5";
        // A filter keeps the date as typed, while the SQL rows rewrite it for their database.
        QTest::newRow("filter date") << T::Date << "SOLD"
                                     << ">="
                                     << "3/5/2001"
                                     << "filter"
                                     << "SOLD >= '3/5/2001'";
        // There is no month 31, so this is refused.
        QTest::newRow("filter bad date") << T::Date << "SOLD"
                                         << "="
                                         << "31/31/2001"
                                         << "filter"
                                         << "refused:SOLD";
        QTest::newRow("filter boolean") << T::Boolean << "PAID"
                                        << "="
                                        << "yes"
                                        << "filter"
                                        << "PAID = TRUE";
        // A name with a blank is upper-cased and put in double quotes.
        QTest::newRow("filter name with a blank") << T::String << "Last Name"
                                                  << "="
                                                  << "x"
                                                  << "filter"
                                                  << "\"LAST NAME\" = 'x'";
        QTest::newRow("filter reserved name") << T::Date << "date"
                                              << "="
                                              << "1/2/2003"
                                              << "filter"
                                              << "\"DATE\" = '1/2/2003'";
        // UPPER is not a reserved word but a function name, and it is still quoted.
        QTest::newRow("filter word of the language") << T::String << "Upper"
                                                     << "="
                                                     << "x"
                                                     << "filter"
                                                     << "\"UPPER\" = 'x'";
        // A picture field can only be searched for null; any other value is refused.
        QTest::newRow("filter picture value") << T::Graphic << "PHOTO"
                                              << "="
                                              << "x"
                                              << "filter"
                                              << "refused:PHOTO";
        QTest::newRow("filter picture NULL") << T::Graphic << "PHOTO"
                                             << "="
                                             << "\"\""
                                             << "filter"
                                             << "PHOTO = NULL";

        // SQL on SQLite.
        QTest::newRow("sqlite text") << T::String << "NAME"
                                     << "="
                                     << "Smith"
                                     << "sqlite"
                                     << "UPPER(NAME) = 'SMITH'";
        // Typed double quotes around a value are removed, like single quotes, and a
        // case-insensitive SQL search upper-cases both sides.
        QTest::newRow("sqlite typed double quotes") << T::String << "NAME"
                                                    << "="
                                                    << "\"Smith\""
                                                    << "sqlite"
                                                    << "UPPER(NAME) = 'SMITH'";
        QTest::newRow("sqlite quote doubled") << T::String << "NAME"
                                              << "<>"
                                              << "O'Brien"
                                              << "sqlite"
                                              << "UPPER(NAME) <> 'O''BRIEN'";
        QTest::newRow("sqlite case-sensitive") << T::String << "NAME"
                                               << "="
                                               << "Smith"
                                               << "sqlite+case"
                                               << "NAME = 'Smith'";
        QTest::newRow("sqlite IS NULL") << T::String << "NAME"
                                        << "="
                                        << "\"\""
                                        << "sqlite"
                                        << "NAME IS NULL";
        QTest::newRow("sqlite IS NOT NULL") << T::Date << "SOLD"
                                            << "<>"
                                            << "\"\""
                                            << "sqlite"
                                            << "SOLD IS NOT NULL";
        QTest::newRow("sqlite LIKE prefix") << T::String << "NAME"
                                            << "LIKE"
                                            << "ab"
                                            << "sqlite"
                                            << "UPPER(NAME) LIKE 'AB%'";
        QTest::newRow("sqlite LIKE contains") << T::String << "NAME"
                                              << "LIKE"
                                              << "%ab%"
                                              << "sqlite"
                                              << "UPPER(NAME) LIKE '%AB%'";
        // The date is read month first, so 3/5/2001 becomes 2001-03-05.
        QTest::newRow("sqlite date") << T::Date << "SOLD"
                                     << ">="
                                     << "3/5/2001"
                                     << "sqlite"
                                     << "SOLD >= '2001-03-05'";
        QTest::newRow("sqlite integer") << T::Integer << "QTY"
                                        << "="
                                        << " 7 "
                                        << "sqlite"
                                        << "QTY = 7";
        QTest::newRow("sqlite 1--") << T::Integer << "QTY"
                                    << "="
                                    << "1--"
                                    << "sqlite"
                                    << "refused:QTY";
        // The whole number 3 is written as 3.0 for a float field.
        QTest::newRow("sqlite float") << T::Float << "PRICE"
                                      << "="
                                      << "3"
                                      << "sqlite"
                                      << "PRICE = 3.0";
        QTest::newRow("sqlite boolean") << T::Boolean << "PAID"
                                        << "="
                                        << "no"
                                        << "sqlite"
                                        << "PAID = FALSE";
        QTest::newRow("sqlite name with a blank") << T::Integer << "Unit Qty"
                                                  << "="
                                                  << "1"
                                                  << "sqlite"
                                                  << "\"UNIT QTY\" = 1";
        // LIKE is offered only for text fields (see operatorsByType), so LIKE on a date is
        // refused.
        QTest::newRow("sqlite LIKE on a date") << T::Date << "SOLD"
                                               << "LIKE"
                                               << "2001"
                                               << "sqlite"
                                               << "refused:SOLD";
        // Only operators from the known list are taken, so this text is refused instead of being
        // put into the SQL.
        QTest::newRow("sqlite unknown operator") << T::Integer << "QTY"
                                                 << "= 1 OR 1 ="
                                                 << "1"
                                                 << "sqlite"
                                                 << "refused:QTY";

        // SQL on other kinds: their literals and their names.
        QTest::newRow("postgres keeps the name's case") << T::String << "Name"
                                                        << "="
                                                        << "Smith"
                                                        << "postgres"
                                                        << "UPPER(\"Name\") = 'SMITH'";
        QTest::newRow("postgres small-letter name") << T::Integer << "qty"
                                                    << "="
                                                    << "2"
                                                    << "postgres"
                                                    << "qty = 2";
        // In C++ source the value is a\b with one backslash; the MySQL literal doubles it, and
        // upper-casing gives A\\B.
        QTest::newRow("mysql backslash") << T::String << "NAME"
                                         << "="
                                         << "a\\b"
                                         << "mysql"
                                         << "UPPER(`NAME`) = 'A\\\\B'";
        // The bracketed name keeps its case because this syntax does not upper-case names; the
        // date is written as #1999-12-31#.
        QTest::newRow("access date") << T::Date << "Sold On"
                                     << "<"
                                     << "12/31/1999"
                                     << "access"
                                     << "[Sold On] < #1999-12-31#";
        QTest::newRow("mssql date") << T::Date << "SOLD"
                                    << ">="
                                    << "3/5/2001"
                                    << "mssql"
                                    << "SOLD >= '20010305'";
        QTest::newRow("mssql boolean") << T::Boolean << "PAID"
                                       << "="
                                       << "true"
                                       << "mssql"
                                       << "PAID = 1";
        QTest::newRow("oracle date") << T::Date << "SOLD"
                                     << "="
                                     << "3/5/2001"
                                     << "oracle"
                                     << "SOLD = DATE '2001-03-05'";
        // The 12-hour time 10:30:00 AM is written on a 24-hour clock after the ISO date.
        QTest::newRow("firebird date and time") << T::DateTime << "SOLD"
                                                << "="
                                                << "3/5/2001 10:30:00 AM"
                                                << "firebird"
                                                << "SOLD = '2001-03-05 10:30:00'";
        // 1:05:00 PM becomes 13:05:00.
        QTest::newRow("folder time") << T::Time << "BEGUN"
                                     << ">"
                                     << "1:05:00 PM"
                                     << "folder"
                                     << "BEGUN > '13:05:00'";
    }
    void rowCondition()
    {
        QFETCH(FieldType, type);
        QFETCH(QString, field);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, target);
        QFETCH(QString, condition);
        FindConditions rules;
        rules.syntax = syntaxFor(target);
        const FindField f = fieldOf(field, type);
        // A refused row must throw a ConvertError whose message holds the label in double quotes;
        // mid(8) removes "refused:". If nothing is thrown, message stays empty and QVERIFY2 fails.
        if (condition.startsWith(QStringLiteral("refused:"))) {
            QString message;
            try {
                // The field's own name also serves as the row's label, and the empty braces give
                // no stored values from an earlier search.
                rules.rowCondition(f, field, {}, op, value);
            } catch (const ConvertError &e) {
                message = e.message();
            }
            QVERIFY2(message.contains(u'"' + condition.mid(8) + u'"'), qPrintable(message));
            return;
        }
        const FindRowCondition got = rules.rowCondition(f, field, {}, op, value);
        QCOMPARE(got.text, condition);
        // Filtering text without regard to case needs the data set told.
        QCOMPARE(got.caseInsensitive, rules.syntax.forFiltering && !rules.syntax.caseSensitive &&
                                          isTextType(type) && !FindConditions::isNullMarker(value));
    }

    // What a row keeps for next time, and rows that set no condition.
    void remembered()
    {
        FindConditions rules;
        const FindField name = fieldOf(QStringLiteral("NAME"), FieldType::String);
        FindRowValues old;
        old.operation = QStringLiteral("=");
        old.typedValue = QStringLiteral("old");

        // With no operator the row sets no condition, and even the values stored from before are
        // cleared.
        FindRowCondition c = rules.rowCondition(name, "Name", old, QString(), "ignored");
        QCOMPARE(c.text, QString());
        QCOMPARE(c.remembered.operation, QString());
        QCOMPARE(c.remembered.typedValue, QString());

        // A row with an operator but no value still sets no condition, but it keeps the operator.
        c = rules.rowCondition(name, "Name", old, QStringLiteral(">"), QString());
        QCOMPARE(c.text, QString());
        QCOMPARE(c.remembered.operation, QStringLiteral(">"));

        const QString longValue(70, u'x');
        // The operator is stored in capitals ("like" becomes LIKE). The 70-character value is cut
        // to kMaxValueLength, and the shown value matches the typed one.
        c = rules.rowCondition(name, "Name", old, QStringLiteral("like"), longValue);
        QCOMPARE(c.remembered.operation, QStringLiteral("LIKE"));
        QCOMPARE(c.remembered.typedValue, longValue.left(FindConditions::kMaxValueLength));
        QCOMPARE(c.remembered.shownValue, c.remembered.typedValue);

        // An advanced row gives its SQL text in SQL mode and keeps it.
        FindRowValues advanced;
        advanced.advanced = true;
        advanced.displayText = QStringLiteral("NAME = \"x\"");
        advanced.sqlText = QStringLiteral("NAME = 'x'");
        // In SQL mode an advanced row returns its stored SQL text unchanged and keeps its display
        // text for next time.
        rules.syntax.forFiltering = false;
        c = rules.rowCondition(name, "Name", advanced, QString(), QString());
        QCOMPARE(c.text, advanced.sqlText);
        QCOMPARE(c.remembered.displayText, advanced.displayText);
    }

    // OnCreateCond may change the parts of a simple row, which are then
    // put together and quoted; an advanced row is only told.
    void createCondHook()
    {
        FindConditions rules;
        rules.syntax.forFiltering = false;
        QStringList calls;
        // The hook gets the field, operator and expression by reference. For a simple row, changes
        // to the field and operator are used when the condition is put together.
        rules.onCreateCond = [&](bool advanced, QString &field, QString &op, QString &expr) {
            calls << QStringLiteral("%1|%2|%3|%4").arg(int(advanced)).arg(field, op, expr);
            if (!advanced) {
                field = QStringLiteral("Other Field");
                op = QStringLiteral(">");
            } else {
                expr = QStringLiteral("changed");
            }
        };
        const FindField name = fieldOf(QStringLiteral("NAME"), FieldType::String);
        // The hook sees the expression already as the quoted, upper-cased literal 'ANN'. Its new
        // field "Other Field" is then quoted and upper-cased, and its operator > replaces =.
        const FindRowCondition simple = rules.rowCondition(name, "Name", {}, "=", "ann");
        QCOMPARE(simple.text, QStringLiteral("UPPER(\"OTHER FIELD\") > 'ANN'"));
        FindRowValues advanced;
        advanced.advanced = true;
        advanced.sqlText = QStringLiteral("NAME = 'x'");
        // For an advanced row the hook's change to the expression is not used; the row's SQL text
        // comes back as stored, and the hook received the field name NAME, not the label.
        QCOMPARE(rules.rowCondition(name, "Name", advanced, {}, {}).text, advanced.sqlText);
        QCOMPARE(calls, (QStringList{"0|NAME|=|'ANN'", "1|NAME||NAME = 'x'"}));
    }

    // Ten long conditions: all in the text, the display lines each under
    // 246 characters, the later ones starting with AND.
    void joinTen()
    {
        QStringList conditions;
        // Each condition is 16 + 60 + 1 = 77 characters, 79 with parentheses, so the ten joined by
        // " AND " come to 835 characters, far over one line's limit.
        for (int i = 0; i < 10; ++i)
            conditions << QStringLiteral("UPPER(NAME) <> '%1'").arg(QString(60, QChar(u'A' + i)));
        conditions.insert(3, QString()); // a row without a condition
        const JoinedConditions joined = FindConditions::join(conditions);
        QStringList wrapped;
        for (const QString &c : std::as_const(conditions)) {
            if (!c.isEmpty())
                wrapped << u'(' + c + u')';
        }
        // join puts each non-empty condition in parentheses and links them with " AND ", skipping
        // the empty row.
        QCOMPARE(joined.text, wrapped.join(QStringLiteral(" AND ")));
        QVERIFY(joined.lines.size() > 1);
        for (int i = 0; i < joined.lines.size(); ++i) {
            QVERIFY2(joined.lines.at(i).size() < FindConditions::kLineLimit,
                     qPrintable(joined.lines.at(i)));
            // Every line after the first starts with "AND(" with no blank, so a line is only ever
            // broken at the blank before AND.
            QCOMPARE(joined.lines.at(i).startsWith(QStringLiteral("AND(")), i > 0);
        }
        // The lines hold every condition once, in order.
        QString rejoined = joined.lines.join(u' ');
        // Putting back a blank after AND and joining the lines with blanks gives the full text
        // again, so no condition is lost, repeated, split or reordered.
        rejoined.replace(QStringLiteral("AND("), QStringLiteral("AND ("));
        QCOMPARE(rejoined, joined.text);

        // A single condition longer than the limit is not broken up; it becomes one line of more
        // than 300 characters.
        const QString huge = QStringLiteral("A = '%1'").arg(QString(300, u'x'));
        const JoinedConditions alone = FindConditions::join({huge});
        QCOMPARE(alone.text, u'(' + huge + u')');
        QCOMPARE(alone.lines, QStringList{alone.text});
        // If every condition is empty, the joined text is empty.
        QCOMPARE(FindConditions::join({QString(), QString()}).text, QString());
    }

    void operatorsByType()
    {
        // The empty first entry lets a row have no operator. Text and memo fields get the whole
        // list, including LIKE.
        const QStringList all = {"", "=", ">", ">=", "<=", "<>", "<", "LIKE"};
        QCOMPARE(FindConditions::operatorsFor(FieldType::String), all);
        QCOMPARE(FindConditions::operatorsFor(FieldType::Memo), all);
        // Numbers, booleans, dates and times get the first seven entries, so LIKE is left out.
        for (FieldType t :
             {FieldType::Integer, FieldType::Float, FieldType::Currency, FieldType::Boolean,
              FieldType::Date, FieldType::Time, FieldType::DateTime, FieldType::AutoInc})
            QCOMPARE(FindConditions::operatorsFor(t), all.mid(0, 7));
    }

    void searchable()
    {
        // Goes through every field type code. With the arguments false and true, only types that
        // are not unknown, byte, cursor or blob can be searched; true and true allows none, and
        // true and false allows all.
        for (int code = 0; code < kFieldTypeCount; ++code) {
            const FieldType t = fieldTypeFromCode(code);
            const bool plain = t != FieldType::Unknown && t != FieldType::Bytes &&
                               t != FieldType::VarBytes && t != FieldType::Cursor && !isBlobType(t);
            QCOMPARE(FindConditions::isSearchable(t, false, true), plain);
            QVERIFY(!FindConditions::isSearchable(t, true, true));
            QVERIFY(FindConditions::isSearchable(t, true, false));
        }
    }

    void characters_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<int>("width");
        // The double quote is accepted so the null marker can be typed. Integers take a minus sign
        // but not a plus sign, a point, a comma, a letter or a blank.
        QTest::newRow("integer") << FieldType::Integer << "0123456789-\""
                                 << "+.,a " << 110;
        QTest::newRow("small integer") << FieldType::SmallInt << "9-\""
                                       << "+." << 110;
        // The word type refuses the minus sign, unlike the other integer types.
        QTest::newRow("word") << FieldType::Word << "09\""
                              << "-+." << 110;
        // With a comma as the decimal separator a float accepts , and refuses . and e.
        QTest::newRow("float") << FieldType::Float << "09-+\","
                               << ".e" << 110;
        QTest::newRow("currency") << FieldType::Currency << "5,-"
                                  << "$" << 110;
        // Dates accept the set date separator "." and the colon, and refuse / and -.
        QTest::newRow("date") << FieldType::Date << "0.9:\""
                              << "-/ a" << 110;
        // The date-and-time type accepts the letters of the set AM and PM strings, in either case,
        // and the blank between date and time.
        QTest::newRow("date and time") << FieldType::DateTime << "1.: ampAMP"
                                       << "/x" << 110;
        QTest::newRow("boolean") << FieldType::Boolean << "yesNO1"
                                 << "" << 110;
        QTest::newRow("string") << FieldType::String << "any 'text' %_*"
                                << "" << 200;
        QTest::newRow("memo") << FieldType::Memo << "x"
                              << "" << 200;
    }
    void characters()
    {
        QFETCH(FieldType, type);
        QFETCH(QString, accepted);
        QFETCH(QString, refused);
        QFETCH(int, width);
        // A comma for decimals and dots between date parts, as a Czech
        // desktop has them.
        FormatSettings fs;
        // These settings differ from the C locale's, so the rows above show that the accepted
        // characters follow the settings and are not fixed.
        fs.decimalSeparator = u',';
        fs.dateSeparator = u'.';
        fs.timeAMString = QStringLiteral("am");
        fs.timePMString = QStringLiteral("pm");
        for (QChar c : accepted)
            QVERIFY2(FindConditions::acceptsChar(type, c, fs), qPrintable(QString(c)));
        for (QChar c : refused)
            QVERIFY2(!FindConditions::acceptsChar(type, c, fs), qPrintable(QString(c)));
        // Control characters (backspace, a tab) always pass.
        QVERIFY(FindConditions::acceptsChar(type, QChar(8), fs));
        // Text fields get the wider edit box, 200 against 110 for every other type.
        QCOMPARE(FindConditions::editWidth(type), width);
    }

    // The condition window starts from the row's simple condition in its
    // own notation.
    void windowText()
    {
        FindConditions rules;
        rules.syntax.forFiltering = false;
        const FindField name = fieldOf(QStringLiteral("NAME"), FieldType::String);
        const FindField sold = fieldOf(QStringLiteral("SOLD"), FieldType::Date);
        // The window writes text values between double quotes, not the single quotes of SQL.
        QCOMPARE(rules.windowText(name, "=", "Smith"), QStringLiteral("NAME = \"Smith\""));
        // A quote inside the value is doubled, as the window reads it back.
        QCOMPARE(rules.windowText(name, "=", "say \"hi\" now"),
                 QStringLiteral("NAME = \"say \"\"hi\"\" now\""));
        // Dates appear bare, and the leading blank is trimmed.
        QCOMPARE(rules.windowText(sold, ">=", " 3/5/2001"), QStringLiteral("SOLD >= 3/5/2001"));
        // The "" null marker with <> becomes IS NOT NULL.
        QCOMPARE(rules.windowText(sold, "<>", "\"\""), QStringLiteral("SOLD IS NOT NULL"));
        // An empty operator, or a value of blanks only, gives no starting text.
        QCOMPARE(rules.windowText(name, "", "Smith"), QString());
        QCOMPARE(rules.windowText(name, "=", " "), QString());
    }
};

// Tests without a window need no application object, so the APPLESS form of the main function is
// enough.
QTEST_APPLESS_MAIN(TestFindConditions)
#include "tst_findconditions.moc"
