// Local calculated columns of a query document over 1,000,000 SQLite rows,
// each read to the end through the data set, against the same rows with the
// value computed by SQLite in the same run:
//  - the program RESULT = A * B + C / 2; against A * B + C / 2 in the
//    SELECT (target: at most 1.3 times as long);
//  - the cached statement SELECT NAME FROM CUSTOMER WHERE CUST_NO =
//    [CUST_NO] over orders of 100 customers against the name joined in the
//    SELECT (target: at most 2 times as long).
// The best of three rounds counts.  Prints the times, their ratios and
// whether the targets are met (exit status 2 when not).
#include "benchworkspace.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "querydoc/docrun.h"
#include "querydoc/tolmarcalculator.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace dorvane;

namespace {

// Row count of both NUMS and ORDERS; every read loop compares the rows it saw against this and
// sets wrong on any difference.
constexpr int kRows = 1000000;
// CUSTOMER holds ids 1 to 100, and ORDERS.CUST_NO = (i * 7) % 100 + 1 always lands in that range,
// so the join and the per-row statement each find one name for every order.
constexpr int kCustomers = 100;
// Passed to benchworkspace::best, which picks one time out of this many rounds.
constexpr int kRounds = 3;

// The first lambda makes the three tables and the second fills them. main treats a false result
// like an invalid temporary directory and exits with status 1.
bool makeTables(const QString &path)
{
    return benchsqlite::fill(
        path,
        [](QSqlQuery &q) {
            q.exec(QStringLiteral("CREATE TABLE NUMS (ID INTEGER PRIMARY KEY, A DOUBLE, B DOUBLE, "
                                  "C DOUBLE)"));
            q.exec(QStringLiteral(
                "CREATE TABLE CUSTOMER (CUST_NO INTEGER PRIMARY KEY, NAME VARCHAR(30))"));
            q.exec(QStringLiteral(
                "CREATE TABLE ORDERS (ORDER_NO INTEGER PRIMARY KEY, CUST_NO INTEGER)"));
        },
        [](QSqlQuery &q) {
            // A runs over 0 to 99.9, B over 0 to 36, and C over 0 to 150. For i = 1234 this gives
            // A = 23.4, B = 13 and C = 33, so R = 23.4 * 13 + 33 / 2 = 320.7.
            q.prepare(QStringLiteral("INSERT INTO NUMS VALUES (?, ?, ?, ?)"));
            for (int i = 1; i <= kRows; ++i) {
                q.addBindValue(i);
                q.addBindValue(double(i % 1000) / 10.0);
                q.addBindValue(double(i % 37));
                q.addBindValue(double(i % 101) * 1.5);
                q.exec();
            }
            q.prepare(QStringLiteral("INSERT INTO CUSTOMER VALUES (?, ?)"));
            for (int i = 1; i <= kCustomers; ++i) {
                q.addBindValue(i);
                q.addBindValue(QStringLiteral("Customer %1").arg(i));
                q.exec();
            }
            q.prepare(QStringLiteral("INSERT INTO ORDERS VALUES (?, ?)"));
            for (int i = 1; i <= kRows; ++i) {
                q.addBindValue(i);
                // For example, order 1 goes to customer 8, order 13 to customer 92, and order 100
                // to customer 1.
                q.addBindValue((i * 7) % kCustomers + 1);
                q.exec();
            }
        });
}

// Reads every row of an open data set, taking the value of field, and
// returns how many rows there were; sum collects the values read.
qint64 readAll(DataSet &data, Field *field, double &sum, qint64 &chars)
{
    qint64 rows = 0;
    // Starting from first() means a data set that was already read is still walked in full.
    for (data.first(); !data.eof(); data.next()) {
        ++rows;
        if (field->dataType() == FieldType::String)
            chars += field->asString().size();
        else
            sum += field->asFloat();
    }
    return rows;
}

// Every caller's lambda returns seconds, so the value chosen here is also in seconds.
double best(const std::function<double()> &round)
{
    return benchworkspace::best(kRounds, round);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calc.sqlite"));
    // The short-circuit keeps makeTables from running when the temporary directory could not be
    // made.
    if (!dir.isValid() || !makeTables(path)) {
        std::fprintf(stderr, "bench_calccolumns: could not make the tables\n");
        return 1;
    }
    benchworkspace::Workspace workspace(path);
    TTolmarDocs &docs = *workspace.docs;
    Database &database = workspace.database;
    // Set by any wrong row count or any sum or length that differs from SQLite's. It makes the
    // exit status 2 even when both ratios are within target.
    bool wrong = false;

    // A program over the row against SQLite's own arithmetic.
    double referenceSum = 0;
    // Character accumulator that the numeric reads never use.
    qint64 ignored = 0;
    // The clock starts after the query is set up, so each round times only open plus reading every
    // row.
    const double programReference = best([&] {
        Query q;
        q.setDatabase(&database);
        q.setSqlText(QStringLiteral("SELECT ID, A, B, C, A * B + C / 2 AS R FROM NUMS"));
        QElapsedTimer t;
        t.start();
        q.open();
        // Reset every round, so the sum compared later is one round's total and not three rounds
        // added up.
        referenceSum = 0;
        if (readAll(q, q.fieldByName(u"R"), referenceSum, ignored) != kRows)
            wrong = true;
        return t.nsecsElapsed() / 1e9;
    });
    // Mirrors the reference SELECT: four source columns, with R computed locally instead of by
    // SQLite.
    TTolmarDoc *numbers = docs.NewDoc();
    numbers->AddTable(QStringLiteral("NUMS"));
    for (const char *name : {"ID", "A", "B", "C"}) {
        TTolmarColumn *c = numbers->AddColumn();
        c->SetSourceField(QStringLiteral("NUMS"), QString::fromLatin1(name));
        c->Visible = true;
    }
    TTolmarColumn *r = numbers->AddColumn();
    r->ColumnId = QStringLiteral("R");
    r->SetKind(TTolmarColumn::LocalCalculated);
    r->DataType = fieldTypeCode(FieldType::Float);
    r->Visible = true;
    // The variables the expression may use: the result, then the three source columns of the row.
    r->Calculator()->SetVars({"Result", "A", "B", "C"});
    r->Calculator()->SetExpression(QStringLiteral("RESULT = A * B + C / 2;"));
    double programSum = 0;
    const double program = best([&] {
        // Set before each round, so each timed Run is asked to query again after the previous
        // round closed the result.
        numbers->NeedsRequery = true;
        QElapsedTimer t;
        t.start();
        numbers->Run(DocRunEvents());
        programSum = 0;
        // ResultField is where the document exposes R's value, read exactly as the reference reads
        // its R.
        if (readAll(*numbers->ResultQuery(), r->ResultField, programSum, ignored) != kRows)
            wrong = true;
        const double seconds = t.nsecsElapsed() / 1e9;
        // Closed after the clock is read, so closing is not part of the time.
        numbers->ResultQuery()->close();
        return seconds;
    });
    // The tolerance is relative, so it scales with the size of the sum and allows tiny
    // floating-point differences between the two ways of computing.
    if (std::abs(programSum - referenceSum) > 1e-6 * std::abs(referenceSum))
        wrong = true;

    // A cached statement per row against a join.
    qint64 referenceChars = 0;
    const double joinReference = best([&] {
        Query q;
        q.setDatabase(&database);
        q.setSqlText(QStringLiteral("SELECT ORDERS.ORDER_NO, ORDERS.CUST_NO, CUSTOMER.NAME "
                                    "FROM ORDERS, CUSTOMER WHERE CUSTOMER.CUST_NO = "
                                    "ORDERS.CUST_NO"));
        QElapsedTimer t;
        t.start();
        q.open();
        double none = 0;
        referenceChars = 0;
        // NAME is a string, so only its length is counted; none takes the unused numeric sum.
        if (readAll(q, q.fieldByName(u"NAME"), none, referenceChars) != kRows)
            wrong = true;
        return t.nsecsElapsed() / 1e9;
    });
    TTolmarDoc *orders = docs.NewDoc();
    orders->AddTable(QStringLiteral("ORDERS"));
    for (const char *name : {"ORDER_NO", "CUST_NO"}) {
        TTolmarColumn *c = orders->AddColumn();
        c->SetSourceField(QStringLiteral("ORDERS"), QString::fromLatin1(name));
        c->Visible = true;
    }
    TTolmarColumn *customer = orders->AddColumn();
    customer->ColumnId = QStringLiteral("NAME");
    customer->SetKind(TTolmarColumn::LocalCalculated);
    customer->DataType = fieldTypeCode(FieldType::String);
    customer->Size = 30;
    customer->Visible = true;
    // Cache switched on. The 1,000,000 orders carry only 100 distinct CUST_NO values.
    customer->Calculator()->SetUseCache(true);
    // [CUST_NO] names the current row's CUST_NO column.
    customer->Calculator()->SetSQLExpr(
        QStringLiteral("SELECT NAME FROM CUSTOMER WHERE CUST_NO = [CUST_NO]"));
    customer->Calculator()->SetMode(TTolmarCalculator::IsSQLexpr);
    qint64 statementChars = 0;
    const double statement = best([&] {
        orders->NeedsRequery = true;
        QElapsedTimer t;
        t.start();
        orders->Run(DocRunEvents());
        double none = 0;
        statementChars = 0;
        if (readAll(*orders->ResultQuery(), customer->ResultField, none, statementChars) != kRows)
            wrong = true;
        const double seconds = t.nsecsElapsed() / 1e9;
        orders->ResultQuery()->close();
        return seconds;
    });
    // Names run from "Customer 1" to "Customer 100" (10 to 12 characters), so equal totals check
    // that every row got a name of the right length.
    if (statementChars != referenceChars)
        wrong = true;

    const double programRatio = program / programReference;
    const double statementRatio = statement / joinReference;
    std::printf("SQLite computing A * B + C / 2, %d rows: %.3f s\n", kRows, programReference);
    std::printf("program column RESULT = A * B + C / 2;: %.3f s  ratio %.3f (target <= 1.3)\n",
                program, programRatio);
    std::printf("SQLite joining the customer's name, %d rows: %.3f s\n", kRows, joinReference);
    std::printf("cached statement column per row:       %.3f s  ratio %.3f (target <= 2)\n",
                statement, statementRatio);
    if (wrong)
        std::printf("WRONG: the columns did not give the values SQLite gives\n");
    // The targets count only when the values are right and both ratios hold: 1.3 for the program,
    // 2.0 for the statement.
    const bool met = !wrong && programRatio <= 1.3 && statementRatio <= 2.0;
    std::printf("%s\n", met ? "targets met" : "targets NOT met");
    return met ? 0 : 2; // ran, but over its target
}
