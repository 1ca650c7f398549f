// Report expressions: values, operators, functions and aggregates over the
// sales fixture, and the errors of bad expressions.
#include "reportfixture.h"

#include "common/errors.h"
#include "reportengine/reportexpression.h"

#include <QtTest>

using namespace dorvane;

namespace {

// The fixture's records one by one, as the report walks them.
class Walk : public ExpressionContext
{
public:
    // Reads the field from whatever record the data set is on, so an expression sees the record
    // that first() and next() have reached.
    QVariant fieldValue(const ReportData *data, int index) const override
    {
        return data->fieldValue(index);
    }
    // Fixed page number, page count and detail number, so PAGENUMBER and PAGECOUNT give "3/7" in
    // the values table.
    int pageNumber() const override { return 3; }
    int pageCount() const override { return 7; }
    int detailNumber() const override { return 2; }
    // A fixed clock keeps DATE the same on every run, so the "date" row can compare its masked
    // text exactly.
    QDateTime now() const override { return QDateTime(QDate(2024, 2, 29), QTime(8, 30)); }
};

} // namespace

// Each slot builds its own MemoryReportData from the sales fixture, so no state passes from one
// test function to the next.
class TestExpression : public QObject
{
    Q_OBJECT

private slots:
    // Each expression is evaluated on the last record after every record
    // was accumulated.
    void values_data()
    {
        // The mask goes to expressionResultText; an empty mask leaves the default format, as in
        // "2.5" or "Yes".
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer arithmetic and precedence") << "1 + 2 * 3 - -4"
                                                           << ""
                                                           << "11";
        // Both operands are integers, yet the quotient keeps its fraction instead of truncating to
        // 2.
        QTest::newRow("division gives a float") << "10 / 4"
                                                << ""
                                                << "2.5";
        // On the last record AMOUNT is 1 (see the STR(AMOUNT) row), so the divisor is zero and the
        // result prints as 0 instead of failing.
        QTest::newRow("division by zero prints zero") << "1 / (AMOUNT - 1)"
                                                      << ""
                                                      << "0";
        QTest::newRow("float with a mask") << "PRICE * 3"
                                           << "0.000"
                                           << "1.500";
        QTest::newRow("text concatenation with a number") << "'n=' + STR(AMOUNT)"
                                                          << ""
                                                          << "n=1";
        QTest::newRow("quotes doubled inside text") << "'it''s'"
                                                    << ""
                                                    << "it's";
        // The last record has AMOUNT 1 and CITY 'C', so both comparisons hold and the boolean
        // prints as "Yes".
        QTest::newRow("comparison prints Yes/No") << "AMOUNT < 2 AND CITY = 'C'"
                                                  << ""
                                                  << "Yes";
        QTest::newRow("NOT and OR") << "NOT (AMOUNT = 1) OR FALSE"
                                    << ""
                                    << "No";
        // Every record was accumulated before this evaluation, so SUM sees all of them: 43 > 40
        // chooses 'big'.
        QTest::newRow("IF") << "IF(SUM(AMOUNT) > 40, 'big', 'small')"
                            << ""
                            << "big";
        QTest::newRow("qualified and bracketed field names") << "Query.AMOUNT + [PRICE]"
                                                             << "0.0"
                                                             << "1.5";
        // 48 is SUM(AMOUNT), 43, plus COUNT, the 5 accumulated records; lower and mixed case reach
        // the same function and field.
        QTest::newRow("names ignore case") << "sum(amount) + Count"
                                           << ""
                                           << "48";
        QTest::newRow("SUM of integers stays integer") << "SUM(AMOUNT)"
                                                       << ""
                                                       << "43";
        QTest::newRow("SUM of floats") << "SUM(PRICE)"
                                       << "#,##0.00"
                                       << "15.00";
        // 43 over the 5 records gives 8.6.
        QTest::newRow("AVERAGE") << "AVERAGE(AMOUNT)"
                                 << "0.0"
                                 << "8.6";
        QTest::newRow("COUNT of non-empty values") << "COUNT(CITY)"
                                                   << ""
                                                   << "5";
        // The smallest and largest city texts are joined, so the order of MIN and MAX is visible
        // in the result.
        QTest::newRow("MIN and MAX of text") << "MIN(CITY) + MAX(CITY)"
                                             << ""
                                             << "AC";
        QTest::newRow("aggregate inside arithmetic") << "MAX(AMOUNT) - MIN(AMOUNT)"
                                                     << ""
                                                     << "19";
        QTest::newRow("UPPER, LOWER, INT") << "UPPER('ab') + LOWER('CD') + STR(INT(7.9))"
                                           << ""
                                           << "ABcd7";
        QTest::newRow("page number and count") << "STR(PAGENUMBER) + '/' + STR(PAGECOUNT)"
                                               << ""
                                               << "3/7";
        // The mask turns Walk's fixed clock into year, month and day.
        QTest::newRow("date") << "DATE"
                              << "yyyy-mm-dd"
                              << "2024-02-29";
    }
    void values()
    {
        QFETCH(QString, expression);
        QFETCH(QString, mask);
        QFETCH(QString, text);
        MemoryReportData data;
        fixture::fillSales(data);
        ReportExpression e;
        e.setText(expression);
        e.bind(&data);
        Walk w;
        // Each record is accumulated before it is evaluated, so after the loop last holds the
        // value on the final record with every record counted.
        data.first();
        QVariant last;
        while (!data.eof()) {
            e.accumulate(w);
            last = e.evaluate(w);
            data.next();
            if (data.eof())
                break;
        }
        QCOMPARE(expressionResultText(last, mask), text);
    }

    void resetStartsAggregatesAgain()
    {
        MemoryReportData data;
        fixture::fillSales(data);
        ReportExpression e;
        e.setText(QStringLiteral("SUM(AMOUNT) + COUNT"));
        e.bind(&data);
        QVERIFY(e.hasAggregate());
        QVERIFY(!e.usesPageCount());
        Walk w;
        data.first();
        // Two accumulations on the first record without next(): SUM takes its AMOUNT twice and
        // COUNT reaches 2, which together give 22.
        e.accumulate(w);
        e.accumulate(w);
        QCOMPARE(e.evaluate(w).toLongLong(), 22);
        // reset empties the aggregates, so SUM and COUNT of nothing evaluate to 0.
        e.reset();
        QCOMPARE(e.evaluate(w).toLongLong(), 0);
        ReportExpression m;
        m.setText(QStringLiteral("MIN(AMOUNT)"));
        m.bind(&data);
        QVERIFY(m.evaluate(w).isNull()); // the minimum of nothing
        // A null result prints as an empty text, not as "0".
        QCOMPARE(expressionResultText(m.evaluate(w), QString()), QString());
    }

    // A field qualified with the data set's name resolves; with another
    // name only where the report has no other data set (its expressions may
    // have been written when the data set had another name).  A name that
    // is no field fails either way.
    void qualifiedFields_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("anyQualifier");
        QTest::addColumn<QString>("result");
        // Query is the fixture's data set name, so qualifying with it resolves under either
        // setting.
        QTest::newRow("own name") << "SUM(Query.AMOUNT)" << false << "43";
        QTest::newRow("other name, own only")
            << "SUM(Query7.AMOUNT)" << false << "Unknown field Query7.AMOUNT";
        QTest::newRow("other name, any") << "SUM(Query7.AMOUNT)" << true << "43";
        QTest::newRow("other name, unknown field")
            << "SUM(Query7.NOSUCH)" << true << "Unknown field Query7.NOSUCH";
        QTest::newRow("bare name, any") << "SUM(AMOUNT)" << true << "43";
    }
    void qualifiedFields()
    {
        QFETCH(QString, expression);
        QFETCH(bool, anyQualifier);
        QFETCH(QString, result);
        MemoryReportData data;
        fixture::fillSales(data);
        QString got;
        try {
            ReportExpression e;
            e.setText(expression);
            // Own accepts only the data set's own name as qualifier; Any accepts any qualifier but
            // the field after it must still exist.
            e.bind(&data, anyQualifier ? ReportExpression::FieldQualifiers::Any
                                       : ReportExpression::FieldQualifiers::Own);
            Walk w;
            for (data.first(); !data.eof(); data.next())
                e.accumulate(w);
            got = expressionResultText(e.evaluate(w), QString());
        } catch (const Error &err) {
            // The error's message becomes the compared text, so a result and an exception are
            // checked in the same column.
            got = err.message();
        }
        QCOMPARE(got, result);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("message");
        // Positions in messages count from 1: the ten-character unclosed call fails one past its
        // end, at 11, and "'abc" fails at its opening quote, position 1.
        QTest::newRow("unclosed call")
            << "SUM(AMOUNT"
            << "Syntax error in expression \"SUM(AMOUNT\" at position 11";
        QTest::newRow("unclosed text") << "'abc"
                                       << "Syntax error in expression \"'abc\" at position 1";
        QTest::newRow("stray token") << "1 2"
                                     << "Syntax error in expression \"1 2\" at position 3";
        QTest::newRow("unknown function") << "FOO(1)"
                                          << "Unknown function FOO in expression \"FOO(1)\"";
        QTest::newRow("aggregate without argument")
            << "SUM()"
            << "Wrong arguments to SUM in expression \"SUM()\"";
        QTest::newRow("IF with two arguments")
            << "IF(1, 2)"
            << "Wrong arguments to IF in expression \"IF(1, 2)\"";
        // Unlike the parse errors, this message does not quote the expression.
        QTest::newRow("unknown field") << "NOSUCH + 1"
                                       << "Unknown field NOSUCH";
    }
    void errors()
    {
        QFETCH(QString, expression);
        QFETCH(QString, message);
        MemoryReportData data;
        fixture::fillSales(data);
        QString got;
        try {
            // Parsing and binding both sit inside the try; an expression that passes leaves got
            // empty, which only matches an empty message.
            ReportExpression e;
            e.setText(expression);
            e.bind(&data);
        } catch (const Error &err) {
            got = err.message();
        }
        QCOMPARE(got, message);
    }

    // Errors point at the part of the text to show: the token that does not
    // fit, the function called wrongly, the unknown field; the end of the
    // text when something is missing there.
    void errorSpans_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("span");
        QTest::addColumn<int>("start");
        // Starts count from 0, unlike the positions in messages: the stray "2" in "AMOUNT + 1 2"
        // starts at 11.
        QTest::newRow("stray token") << "AMOUNT + 1 2"
                                     << "2" << 11;
        // A missing closing bracket gives an empty span at the end of the text: start 10, the
        // text's length.
        QTest::newRow("unclosed call") << "SUM(AMOUNT"
                                       << "" << 10;
        QTest::newRow("unclosed text") << "1 + 'abc"
                                       << "'abc" << 4;
        QTest::newRow("unknown character") << "AMOUNT # 2"
                                           << "#" << 7;
        QTest::newRow("unknown function") << "1 + FOO(1)"
                                          << "FOO" << 4;
        QTest::newRow("wrong arguments") << "IF(1, 2) + 1"
                                         << "IF" << 0;
        QTest::newRow("unknown field") << "SUM(AMOUNT) / NOSUCH"
                                       << "NOSUCH" << 14;
        // The span of a bracketed field includes its brackets.
        QTest::newRow("unknown field in brackets") << "[NO SUCH] + 1"
                                                   << "[NO SUCH]" << 0;
    }
    void errorSpans()
    {
        QFETCH(QString, expression);
        QFETCH(QString, span);
        QFETCH(int, start);
        MemoryReportData data;
        fixture::fillSales(data);
        try {
            ReportExpression e;
            e.setText(expression);
            e.bind(&data);
            QFAIL("the expression passed");
        } catch (const ReportExpressionError &err) {
            // end minus start is the span's length, so mid() yields exactly the marked part of the
            // text.
            QCOMPARE(err.start(), start);
            QCOMPARE(expression.mid(err.start(), err.end() - err.start()), span);
        }
    }

    // A name in brackets is a field even where it reads as a function or a
    // key word; bare, the function wins.
    void bracketedNamesAreFields()
    {
        MemoryReportData data;
        // Columns named like the DATE function and the AND key word.
        data.addColumn(QStringLiteral("DATE"), FieldType::Integer);
        data.addColumn(QStringLiteral("AND"), FieldType::Integer);
        data.addRow({41, 1});
        data.first();
        Walk w;
        ReportExpression e;
        // DATE holds 41 and AND holds 1: 41 + 1 + 41 = 83, so both bracketed names, qualified or
        // not, read the fields.
        e.setText(QStringLiteral("[DATE] + [AND] + Query.[DATE]"));
        e.bind(&data);
        QCOMPARE(e.evaluate(w).toLongLong(), 83);
        // Bare, DATE calls the function and yields a QDate from Walk's clock instead of the
        // field's 41.
        e.setText(QStringLiteral("DATE"));
        e.bind(&data);
        QCOMPARE(e.evaluate(w).metaType().id(), QMetaType::QDate);
    }
};

QTEST_MAIN(TestExpression)
#include "tst_expression.moc"
