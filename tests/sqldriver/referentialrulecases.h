#pragma once

// The rules every SQL server with a catalog of foreign keys must read the
// same: a cascade, a two-field key declared in another order than the
// master's columns, a reference without columns (the master's key), a self
// reference, named and unnamed keys, SET NULL, and both directions.

#include "common/errors.h"
#include "engine/connection.h"
#include "sqldriver/sqltestdatabase.h"

#include <QMap>
#include <QTest>

namespace rulecases {

inline void createTables(dorvane::Connection &conn)
{
    conn.execute(QStringLiteral("CREATE TABLE CUSTOMER (ID INTEGER NOT NULL PRIMARY KEY, "
                                "CNAME VARCHAR(20))"),
                 {});
    conn.execute(QStringLiteral("CREATE TABLE PART (CODE INTEGER NOT NULL, MAKER INTEGER NOT NULL, "
                                "PRIMARY KEY (MAKER, CODE))"),
                 {});
    conn.execute(
        QStringLiteral("CREATE TABLE ORDERS (ORDER_NO INTEGER NOT NULL PRIMARY KEY, CUST INTEGER, "
                       "OCODE INTEGER, OMAKER INTEGER, PREV INTEGER, "
                       "CONSTRAINT FK_CUST FOREIGN KEY (CUST) REFERENCES CUSTOMER (ID) "
                       "ON UPDATE CASCADE ON DELETE SET NULL, "
                       "FOREIGN KEY (OMAKER, OCODE) REFERENCES PART, "
                       "CONSTRAINT FK_PREV FOREIGN KEY (PREV) REFERENCES ORDERS (ORDER_NO) "
                       "ON UPDATE NO ACTION ON DELETE CASCADE)"),
        {});
}

// A rule as text, names in capitals (PostgreSQL folds them to small
// letters); the unnamed key's name, which each server makes up, as given.
inline QString text(const dorvane::ReferentialRule &r, const QString &unnamed)
{
    const QString name = r.name.toUpper() == unnamed.toUpper() ? QStringLiteral("?") : r.name;
    return QStringList{QString::number(int(r.kind)),
                       name.toUpper(),
                       r.otherTable.toUpper(),
                       dorvane::referentialActionWord(r.modifyRule),
                       dorvane::referentialActionWord(r.deleteRule),
                       r.fields.join(u';').toUpper(),
                       r.otherFields.join(u';').toUpper()}
        .join(u'|');
}

// The name the server gave the key without one: the dependant rule of
// ORDERS on PART.
inline QString unnamedKey(dorvane::Connection &conn)
{
    const auto rules = conn.referentialRules(QStringLiteral("ORDERS"));
    for (const dorvane::ReferentialRule &r : rules.value_or(dorvane::ReferentialRules()))
        if (r.otherTable.compare(u"PART", Qt::CaseInsensitive) == 0)
            return r.name;
    return QString();
}

// defaultAction: what the server records for a key that names no action.
inline void check(dorvane::Connection &conn, const QString &defaultAction)
{
    const QString unnamed = unnamedKey(conn);
    QVERIFY(!unnamed.isEmpty());
    const QString d = defaultAction;
    const QMap<QString, QStringList> expected = {
        {QStringLiteral("ORDERS"),
         {QStringLiteral("0|FK_PREV|ORDERS|NO ACTION|CASCADE|ORDER_NO|PREV"),
          QStringLiteral("1|FK_CUST|CUSTOMER|CASCADE|SET NULL|CUST|ID"),
          QStringLiteral("1|FK_PREV|ORDERS|NO ACTION|CASCADE|PREV|ORDER_NO"),
          QStringLiteral("1|?|PART|%1|%1|OMAKER;OCODE|MAKER;CODE").arg(d)}},
        {QStringLiteral("CUSTOMER"), {QStringLiteral("0|FK_CUST|ORDERS|CASCADE|SET NULL|ID|CUST")}},
        {QStringLiteral("PART"),
         {QStringLiteral("0|?|ORDERS|%1|%1|MAKER;CODE|OMAKER;OCODE").arg(d)}},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const auto rules = conn.referentialRules(it.key());
        QVERIFY2(rules.has_value(), qPrintable(it.key()));
        QStringList got;
        for (const dorvane::ReferentialRule &r : *rules)
            got.append(text(r, unnamed));
        // Masters first; within a kind by name, where the server's made-up
        // name may sort anywhere.
        QStringList want = it.value();
        std::sort(want.begin(), want.end());
        QStringList sorted = got;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, want);
        for (qsizetype i = 1; i < got.size(); ++i)
            QVERIFY(got[i - 1].front() <= got[i].front());
    }
    QVERIFY_THROWS_EXCEPTION(dorvane::DatabaseError,
                             conn.referentialRules(QStringLiteral("NO_SUCH_TABLE")));
}

} // namespace rulecases
