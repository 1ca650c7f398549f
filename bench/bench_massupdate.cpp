// Setting two fields on every row of a live SQLite result of 100,000 rows
// (the desktop's Massive update: marks, one post per row, one transaction)
// against a hand loop of one prepared keyed UPDATE over the same rows in
// one transaction, measured in the same run: within 3x.
#include "benchsqlite.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/recordwalk.h"
#include "engine/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace dorvane;

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 1;

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The two values of a round: each round writes other values than the last.
QString city(int round)
{
    return QStringLiteral("Town %1").arg(round);
}
double amount(int round)
{
    return 10.5 + round;
}

// The hand loop: one prepared UPDATE by key for every row, one transaction.
double handLoop(const QString &path, int round)
{
    const QString name = QStringLiteral("bench-hand");
    double spent = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        QElapsedTimer t;
        t.start();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE CUST SET CITY = ?, AMOUNT = ? WHERE ID = ?"));
        for (int id = 1; id <= kRows; ++id) {
            q.addBindValue(city(round));
            q.addBindValue(amount(round));
            q.addBindValue(id);
            q.exec();
        }
        db.commit();
        spent = seconds(t);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return spent;
}

// The mass update on the open live result; the rows it changed.
double massUpdate(Query &result, int round, qint64 &changed)
{
    QElapsedTimer t;
    t.start();
    changed =
        setValuesOnRecords(result, {{QStringLiteral("CITY"), city(round)},
                                    {QStringLiteral("AMOUNT"), QString::number(amount(round))}})
            .value_or(-1);
    return seconds(t);
}

qint64 countRows(const QString &path, int round)
{
    const QString name = QStringLiteral("bench-count");
    qint64 n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM CUST WHERE CITY = ? AND AMOUNT = ?"));
        q.addBindValue(city(round));
        q.addBindValue(amount(round));
        if (q.exec() && q.next())
            n = q.value(0).toLongLong();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    if (!benchsqlite::fillCustomers(path, QStringLiteral("CUST"), kRows)) {
        std::fprintf(stderr, "bench_massupdate: could not make the table\n");
        return 1;
    }
    Session session;
    registerBuiltinDrivers(session.drivers());
    Database database(&session);
    benchsqlite::connectFile(database, path);

    double handBest = 1e9, massBest = 1e9;
    bool right = true;
    int round = 0;
    for (int i = 0; i < kRounds; ++i) {
        handBest = std::min(handBest, handLoop(path, ++round));
        right = right && countRows(path, round) == kRows;

        Query result;
        result.setDatabase(&database);
        result.setSqlText(QStringLiteral("SELECT * FROM CUST"));
        result.setRequestLive(true);
        result.open();
        right = right && result.isLive();
        qint64 changed = 0;
        massBest = std::min(massBest, massUpdate(result, ++round, changed));
        result.close();
        right = right && changed == kRows && countRows(path, round) == kRows;
    }
    const double ratio = massBest / handBest;
    std::printf("hand loop, prepared keyed UPDATE of 2 fields on %d rows: %.3f s\n", kRows,
                handBest);
    std::printf("mass update of the live result:                       %.3f s  ratio %.2f "
                "(target < 3)\n",
                massBest, ratio);
    if (!right)
        std::printf("WRONG: not every row took the values\n");
    const bool met = right && ratio < 3;
    std::printf("%s\n", met ? "target met" : "target NOT met");
    return met ? 0 : 2; // ran, but over its target
}
