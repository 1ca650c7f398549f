// The fixed name tables of query documents.
#include "querydoc/querynames.h"
#include "sqltext/sqlnames.h"

#include <QtTest>

using namespace dorvane;

class TestQueryNames : public QObject
{
    Q_OBJECT

private slots:
    void tables()
    {
        QCOMPARE(querynames::groupingNames().size(), 7);
        QCOMPARE(querynames::groupingNames().at(1), QStringLiteral("GROUP BY"));
        QCOMPARE(querynames::groupingNames().at(6), QStringLiteral("SUM"));
        QCOMPARE(querynames::sortNames(), (QStringList{QString(), QStringLiteral("Ascending"),
                                                       QStringLiteral("Descending")}));
    }

    void reservedWordsIgnoreAsciiCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("date") << "date" << true;
        QTest::newRow("Rdb$Db_Key") << "Rdb$Db_Key" << true;
        QTest::newRow("year") << "YEAR" << true;
        QTest::newRow("dates") << "DATES" << false;
        // One list for the documents' identifiers and every name the
        // program quotes: words each side had alone are in it.
        QTest::newRow("generator") << "generator" << true;
        QTest::newRow("limit") << "Limit" << true;
        QTest::newRow("empty") << "" << false;
        // Only A-Z fold: a dotless capital I does not become "I".
        QTest::newRow("non-ASCII i") << QStringLiteral("\u0131n") << false;
    }
    void reservedWordsIgnoreAsciiCase()
    {
        QFETCH(QString, name);
        QFETCH(bool, reserved);
        QCOMPARE(querynames::isReservedWord(name), reserved);
        QCOMPARE(SqlNames::isReservedWord(name), reserved);
    }
};

QTEST_APPLESS_MAIN(TestQueryNames)
#include "tst_querynames.moc"
