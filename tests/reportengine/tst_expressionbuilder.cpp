// The report expression builder without its window: how it names the
// query's fields, what its function and operator entries insert, and the
// check of an expression with the stretch of its error.
#include "reportengine/expressionbuilder.h"
#include "reportengine/reportexpression.h"

#include <QtTest>

using namespace dorvane;

namespace {

const QStringList kFields{"AMOUNT", "Unit price", "DATE", "CITY"};

} // namespace

class TestExpressionBuilder : public QObject
{
    Q_OBJECT

private slots:
    // A field is named bare where the expression reads it so, else in
    // brackets: blanks, a leading digit, a function or key word.
    void fieldNames()
    {
        const ExpressionBuilder builder(kFields + QStringList{"2ND", "and", "Query.X"});
        QStringList texts;
        for (const BuilderItem &item : builder.fields())
            texts << item.text;
        QCOMPARE(texts, QStringList({"AMOUNT", "[Unit price]", "[DATE]", "CITY", "[2ND]", "[and]",
                                     "Query.X"}));
    }

    // Every function entry, its placeholder replaced by as many fields as
    // it names arguments, is an expression the report reads: the entries
    // and the parser agree on names and arity.
    void functionEntriesParse()
    {
        const ExpressionBuilder builder(kFields);
        QCOMPARE(builder.functions().size(), ReportExpression::functions().size());
        QVERIFY(builder.functions().size() >= 15);
        for (const BuilderItem &item : builder.functions()) {
            QString text = item.text;
            if (item.placeholderStart >= 0) {
                const QString placeholder = text.mid(item.placeholderStart, item.placeholderLength);
                QVERIFY2(!placeholder.contains(u'(') && !placeholder.contains(u')'),
                         qPrintable(text));
                const qsizetype arguments = placeholder.count(u',') + 1;
                QStringList fields(arguments, QStringLiteral("AMOUNT"));
                text.replace(item.placeholderStart, item.placeholderLength, fields.join(u','));
            }
            const ExpressionCheck check = builder.check(text);
            QVERIFY2(check.accepted, qPrintable(text + u' ' + check.error));
        }
        for (const BuilderItem &item : builder.operators())
            QVERIFY(!item.text.isEmpty());
    }

    void check_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("span");
        QTest::newRow("fields and functions")
            << "IF(AMOUNT > 10, UPPER(CITY), STR(SUM([Unit price] * 2)))"
            << ""
            << "";
        QTest::newRow("a field named like a function") << "[DATE] + 1"
                                                       << ""
                                                       << "";
        QTest::newRow("another data set's name") << "Query7.AMOUNT * 2"
                                                 << ""
                                                 << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("unknown field") << "AMOUNT + PRICE"
                                       << "Unknown field PRICE"
                                       << "PRICE";
        QTest::newRow("blank without brackets")
            << "Unit price * 2"
            << "Syntax error in expression \"Unit price * 2\" at position 6"
            << "price";
        QTest::newRow("wrong arguments")
            << "1 + SUM(AMOUNT, CITY)"
            << "Wrong arguments to SUM in expression \"1 + SUM(AMOUNT, CITY)\""
            << "SUM";
        QTest::newRow("unclosed") << "(AMOUNT + 1"
                                  << "Syntax error in expression \"(AMOUNT + 1\" at position 12"
                                  << "";
    }
    void check()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, span);
        const ExpressionBuilder builder(kFields);
        const ExpressionCheck check = builder.check(text);
        QCOMPARE(check.accepted, error.isEmpty());
        QCOMPARE(check.error, error);
        QCOMPARE(text.mid(check.selectionStart, check.selectionLength), span);
    }

    // An entry goes in at the caret, after a blank unless it starts the text
    // or follows a blank or "("; its placeholder is selected, or the caret
    // put after it.
    void insert_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("placeholderStart");
        QTest::addColumn<int>("placeholderLength");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("caret");
        QTest::newRow("empty text") << "" << 0 << "AMOUNT" << -1 << 0 << "AMOUNT"
                                    << "" << 6;
        QTest::newRow("after a name") << "CITY" << 4 << "+" << -1 << 0 << "CITY +"
                                      << "" << 6;
        QTest::newRow("after a blank") << "CITY " << 5 << "AMOUNT" << -1 << 0 << "CITY AMOUNT"
                                       << "" << 11;
        QTest::newRow("in brackets") << "SUM()" << 4 << "AMOUNT" << -1 << 0 << "SUM(AMOUNT)"
                                     << "" << 10;
        QTest::newRow("function, argument selected")
            << "1 +" << 3 << "SUM(expression)" << 4 << 10 << "1 + SUM(expression)"
            << "expression" << 18;
        QTest::newRow("caret past the end") << "A" << 99 << "B" << -1 << 0 << "A B"
                                            << "" << 3;
    }
    void insert()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, entry);
        QFETCH(int, placeholderStart);
        QFETCH(int, placeholderLength);
        QFETCH(QString, result);
        QFETCH(QString, selected);
        QFETCH(int, caret);
        const BuilderEdit edit =
            ExpressionBuilder::insert(text, position, {entry, placeholderStart, placeholderLength});
        QCOMPARE(edit.text, result);
        QCOMPARE(edit.text.mid(edit.selectionStart, edit.selectionLength), selected);
        QCOMPARE(edit.selectionStart + edit.selectionLength, caret);
    }
};

QTEST_GUILESS_MAIN(TestExpressionBuilder)
#include "tst_expressionbuilder.moc"
