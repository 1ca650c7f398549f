// The cache of a calculated column's statement results: entries found by
// their keys however they were added, replaced or kept, nulls and long
// strings as keys of their own, values of every element type back as they
// went in, and the messages for a type no layout takes.
#include "common/errors.h"
#include "expr/tolmarcache.h"

#include <QDateTime>
#include <QtTest>
#include <algorithm>
#include <numeric>
#include <random>

using namespace dorvane;

class TestTolmarCache : public QObject
{
    Q_OBJECT

private slots:
    // Added in a shuffled order, every key is found with its own value and
    // a key never added is not; keys of different lengths and bytes mix.
    void findsWhatWasAdded()
    {
        TTolmarCache cache({TTolmarCache::String}, {TTolmarCache::Integer});
        std::vector<int> order(500);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (int i : order)
            cache.Add(QString::number(i * 37), i, false);
        QCOMPARE(cache.Count(), 500);
        for (int i = 0; i < 500; ++i) {
            QVariant value;
            QVERIFY2(cache.Find(QString::number(i * 37), value), qPrintable(QString::number(i)));
            QCOMPARE(value, QVariant(i));
        }
        QVariant value = 99;
        QVERIFY(!cache.Find(QStringLiteral("1"), value));
        QVERIFY(!cache.Find(QString(), value));
        QCOMPARE(value, QVariant(99));
        cache.Clear();
        QCOMPARE(cache.Count(), 0);
        QVERIFY(!cache.Find(QStringLiteral("0"), value));
    }

    void replaceOrKeep()
    {
        TTolmarCache cache({TTolmarCache::Integer}, {TTolmarCache::String});
        cache.Add(5, QStringLiteral("first"), false);
        cache.Add(5, QStringLiteral("second"), false);
        QVariant value;
        QVERIFY(cache.Find(5, value));
        QCOMPARE(value.toString(), QStringLiteral("first"));
        cache.Add(5, QStringLiteral("third"), true);
        QVERIFY(cache.Find(5, value));
        QCOMPARE(value.toString(), QStringLiteral("third"));
        QCOMPARE(cache.Count(), 1);
    }

    // A null is neither 0 nor an empty string, and strings are kept whole:
    // two long texts that differ only at the end are two keys.
    void nullAndLongKeys()
    {
        TTolmarCache numbers({TTolmarCache::Integer}, {TTolmarCache::String});
        numbers.Add(QVariant(), QStringLiteral("null"), false);
        numbers.Add(0, QStringLiteral("zero"), false);
        QVariant value;
        QVERIFY(numbers.Find(QVariant(), value));
        QCOMPARE(value.toString(), QStringLiteral("null"));
        QVERIFY(numbers.Find(0, value));
        QCOMPARE(value.toString(), QStringLiteral("zero"));

        TTolmarCache texts({TTolmarCache::String}, {TTolmarCache::Integer});
        const QString base(300, u'x');
        texts.Add(base + u'a', 1, false);
        texts.Add(base + u'b', 2, false);
        texts.Add(QString(), 3, false);
        QVERIFY(!texts.Find(QVariant(), value));
        QVERIFY(texts.Find(base + u'b', value));
        QCOMPARE(value, QVariant(2));
        QVERIFY(texts.Find(base + u'a', value));
        QCOMPARE(value, QVariant(1));
        QVERIFY(texts.Find(QString(), value));
        QCOMPARE(value, QVariant(3));
        texts.Add(QVariant(), 4, false);
        QVERIFY(texts.Find(QVariant(), value));
        QCOMPARE(value, QVariant(4));
    }

    // Keys of several elements, and values of every type, come back equal.
    void arraysOfEveryType()
    {
        const TTolmarCache::Layout all = {
            TTolmarCache::SmallInt, TTolmarCache::Integer,  TTolmarCache::Single,
            TTolmarCache::Double,   TTolmarCache::Currency, TTolmarCache::DateTime,
            TTolmarCache::Boolean,  TTolmarCache::Byte,     TTolmarCache::String};
        TTolmarCache cache(all, all);
        const QDateTime at(QDate(2024, 2, 29), QTime(13, 45, 30));
        const QVariantList row = {QVariant::fromValue(short(-7)),
                                  123456,
                                  1.5f,
                                  2.25,
                                  qint64(-125000),
                                  at,
                                  true,
                                  QVariant::fromValue(uchar(200)),
                                  QStringLiteral("Ünïcode 'and' \"quotes\"")};
        QVariantList other = row;
        other[8] = QStringLiteral("another");
        cache.Add(row, row, false);
        cache.Add(other, other, false);
        QVariant value;
        QVERIFY(cache.Find(row, value));
        QCOMPARE(value.toList(), row);
        QVERIFY(cache.Find(other, value));
        QCOMPARE(value.toList().at(8), other.at(8));
        QVariantList withNull = row;
        withNull[1] = QVariant();
        QVERIFY(!cache.Find(withNull, value));
        // A date is kept as its day number: the date alone is midnight.
        TTolmarCache dates({TTolmarCache::DateTime}, {TTolmarCache::Integer});
        dates.Add(QDate(1899, 12, 30), 0, false);
        QVERIFY(dates.Find(QDateTime(QDate(1899, 12, 30), QTime(0, 0)), value));
        QCOMPARE(value, QVariant(0));
    }

    void wrongTypes()
    {
        try {
            TTolmarCache({TTolmarCache::Integer, 8209}, {TTolmarCache::String});
            QFAIL("a byte array layout was taken");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("Unsupported Variant type 8209"));
        }
        TTolmarCache cache({TTolmarCache::Integer, TTolmarCache::String}, {TTolmarCache::Double});
        QVariant value;
        try {
            cache.Find(QVariantList{1, 2}, value);
            QFAIL("an integer was taken for a string");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("Variant type 3 not aplicable to position 1"));
        }
        try {
            cache.Add(QVariantList{1, QStringLiteral("a")}, QStringLiteral("text"), false);
            QFAIL("a string was taken for a double");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("Variant type 256 not aplicable to position 0"));
        }
        QCOMPARE(cache.Count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTolmarCache)
#include "tst_tolmarcache.moc"
