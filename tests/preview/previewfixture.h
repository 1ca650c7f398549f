#pragma once

// Reports for the preview's tests: one over rows in memory, and one over a
// query of a real SQLite file (CUSTOMER, twenty rows), two rows a page.

#include "reportengine/reportfixture.h"

#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/query.h"
#include "engine/session.h"
#include "reportengine/datasetreportdata.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace previewfixture {

using namespace dorvane;

// 100 x 70 mm pages with a 25 mm detail band: two rows a page.
inline void layOut(Report &report, const QString &expression)
{
    report.setPaperSize(QSizeF(100, 70));
    report.leftMargin = report.rightMargin = report.topMargin = report.bottomMargin = 5;
    ReportBand *d = report.createBand(BandType::Detail);
    d->setHeight(25);
    fixture::addExpr(report, d, expression);
}

// rows rows in memory: "<prefix>1" ... ; rows / 2 pages.
struct MemoryReport
{
    MemoryReportData data;
    Report report;
    explicit MemoryReport(const QString &prefix = QStringLiteral("Row "), int rows = 20)
    {
        data.addColumn(QStringLiteral("N"), FieldType::Integer);
        for (int i = 1; i <= rows; ++i)
            data.addRow({i});
        report.setDataSet(&data);
        layOut(report, QLatin1Char('\'') + prefix + QStringLiteral("' + STR(N)"));
    }
};

// The statement in the layout the designer generates: the WHERE line is 2.
inline const QStringList kCustomerSql = {"SELECT CUSTNO, NAME, CITY, CREDIT",
                                         "FROM CUSTOMER",
                                         "WHERE (CREDIT >= 0)",
                                         "",
                                         "",
                                         "ORDER BY CUSTNO"};

// CUSTOMER in a new SQLite file: CUSTNO 1-20, NAME "Name <n>", CITY Brno for
// odd numbers and Praha for even ones, CREDIT n.
struct Shop
{
    QTemporaryDir dir;
    Session session;
    Database database{&session};

    Shop()
    {
        registerBuiltinDrivers(session.drivers());
        const QString file = dir.filePath(QStringLiteral("shop.db"));
        QFile(file).open(QIODevice::WriteOnly);
        database.setDriverName(QStringLiteral("SQLITE"));
        database.setParams({QStringLiteral("DATABASE NAME=") + file});
        database.setLoginPrompt(false);
        database.connect();
        exec(QStringLiteral("CREATE TABLE CUSTOMER (CUSTNO INTEGER PRIMARY KEY, NAME VARCHAR(40), "
                            "CITY VARCHAR(30), CREDIT DOUBLE)"));
        for (int i = 1; i <= 20; ++i)
            exec(QStringLiteral("INSERT INTO CUSTOMER VALUES (%1, 'Name %1', '%2', %1)")
                     .arg(i)
                     .arg(i % 2 ? QStringLiteral("Brno") : QStringLiteral("Praha")));
    }

    void exec(const QString &sql)
    {
        Query q;
        q.setDatabase(&database);
        q.setSqlText(sql);
        q.execSql();
    }
};

// A report over a query of the shop: one customer number a row.
struct QueryReport
{
    Query query;
    std::unique_ptr<DataSetReportData> data;
    Report report;
    QueryReport(Shop &shop, const QStringList &sql = kCustomerSql)
    {
        query.setObjectName(QStringLiteral("Customers"));
        query.setDatabase(&shop.database);
        query.setSql(sql);
        query.open();
        data = std::make_unique<DataSetReportData>(query);
        report.setDataSet(data.get());
        layOut(report, QStringLiteral("'C' + STR(CUSTNO)"));
    }
};

// Pages of a PDF file as pdfinfo counts them; -1 when it cannot read it.
inline int pdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    if (!p.waitForFinished() || p.exitCode() != 0)
        return -1;
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                       .match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

inline QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace previewfixture
