// Field lists of ORDER BY and GROUP BY read back, and written so that they
// read back the same.
#include "expr/listparser.h"
#include "expr/scanner.h"

#include <QtTest>

using namespace dorvane;

namespace {

using Mode = TListParser::Mode;

// The items as one text, "|" between them, for a table's expected column.
QString shown(const QList<TListItem> &items)
{
    QStringList parts;
    for (const TListItem &item : items)
        parts << (item.direction.isEmpty() ? item.name : item.name + u' ' + item.direction);
    return parts.join(u'|');
}

} // namespace

// Each parse row is checked three ways: the returned items, the items as heard through the two
// callbacks, and a round trip through Write.
class TestListParser : public QObject
{
    Q_OBJECT

private slots:
    // In ORDER BY mode (orderBy true) every returned item carries a direction, with ASC filled in
    // where the text gives none, so "NAME" yields "NAME ASC". In GROUP BY mode no direction is
    // allowed and items carry none. An empty expected column stands for an empty list.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("orderBy");
        QTest::addColumn<QString>("items");

        QTest::newRow("two, one with a direction")
            << "NAME DESC, CITY" << true << "NAME DESC|CITY ASC";
        // Directions match in any case and come back in capitals, while names keep the case they
        // were written in.
        QTest::newRow("direction in small letters")
            << "name desc,city asc" << true << "name DESC|city ASC";
        QTest::newRow("one name") << "NAME" << true << "NAME ASC";
        QTest::newRow("one name, group") << "NAME" << false << "NAME";
        QTest::newRow("group list") << "CUSTNO , CITY" << false << "CUSTNO|CITY";
        // Empty or blank-only text gives an empty list rather than an error, since Parse must
        // return for the comparison to run.
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("blanks only") << "  \t " << false << "";
        QTest::newRow("qualified") << "C.NAME DESC" << true << "C.NAME DESC";
        // Quotes are stripped from the returned name, so a quoted name may hold blanks or a
        // reserved word. A doubled quote inside stands for one quote.
        QTest::newRow("quoted with a blank")
            << "\"FIRST NAME\" DESC,CITY" << true << "FIRST NAME DESC|CITY ASC";
        QTest::newRow("quoted reserved word") << "\"DESC\" ASC" << true << "DESC ASC";
        QTest::newRow("quoted, doubled quote") << "\"A \"\"B\"\"\"" << false << "A \"B\"";
        // Broken texts give nothing, not their first half.
        QTest::newRow("trailing comma") << "NAME DESC," << true << "";
        QTest::newRow("leading comma") << ",NAME" << true << "";
        QTest::newRow("two directions") << "NAME ASC DESC" << true << "";
        QTest::newRow("missing comma") << "NAME CITY" << true << "";
        // A direction is a syntax error in GROUP BY mode, so the whole list is dropped.
        QTest::newRow("direction in a group") << "NAME DESC" << false << "";
        QTest::newRow("direction alone") << "DESC" << true << "";
        QTest::newRow("unterminated quote") << "\"NAME" << true << "";
        QTest::newRow("empty quoted name") << "\"\" DESC" << true << "";
        // Only names are accepted: a number or a function call breaks the list.
        QTest::newRow("number") << "1 DESC" << true << "";
        QTest::newRow("expression") << "UPPER(NAME)" << true << "";
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, orderBy);
        QFETCH(QString, items);
        const Mode mode = orderBy ? Mode::OrderBy : Mode::GroupBy;

        TScanner scanner;
        TListParser parser(scanner);
        QStringList told;
        parser.onField = [&](const QString &name) { told << name; };
        // This relies on a direction always following its field. The implicit ASC of ORDER BY
        // reaches this callback too, since "NAME" is heard as "NAME ASC".
        parser.onDirection = [&](const QString &direction) { told.last() += u' ' + direction; };
        const QList<TListItem> parsed = parser.Parse(text, mode);
        QCOMPARE(shown(parsed), items);
        // The callbacks hear exactly the items, and nothing of a broken text.
        QCOMPARE(told.join(u'|'), items);

        // Written back, the list reads as the same items.
        QCOMPARE(parser.Parse(TListParser::Write(parsed, mode), mode), parsed);
    }

    // Names that would not read back bare are written in quotes.
    void writeName()
    {
        // Letters, digits and underscores, not starting with a digit, are written bare.
        QCOMPARE(TListParser::WriteName(QStringLiteral("CUST_NO2")), QStringLiteral("CUST_NO2"));
        // A reserved word is quoted even when it is written in small letters.
        QCOMPARE(TListParser::WriteName(QStringLiteral("desc")), QStringLiteral("\"desc\""));
        QCOMPARE(TListParser::WriteName(QStringLiteral("FIRST NAME")),
                 QStringLiteral("\"FIRST NAME\""));
        QCOMPARE(TListParser::WriteName(QStringLiteral("2ND")), QStringLiteral("\"2ND\""));
        // Write joins the items with "," and no blank, writes each name through WriteName, and in
        // ORDER BY mode appends the direction, ASC for an item that has none. The name ASC is
        // quoted so that it reads back as a name.
        QCOMPARE(TListParser::Write({{QStringLiteral("NAME"), QStringLiteral("DESC")},
                                     {QStringLiteral("ASC"), QString()}},
                                    Mode::OrderBy),
                 QStringLiteral("NAME DESC,\"ASC\" ASC"));
    }
};

QTEST_GUILESS_MAIN(TestListParser)
#include "tst_listparser.moc"
