// A report over a data set of the database engine (an in-memory table):
// groups, sums and the fields' own display formats reach the pages.
#include "reportfixture.h"

#include "engine/field.h"
#include "engine/memory/memorytable.h"
#include "reportengine/datasetreportdata.h"
#include "reportengine/reportrunner.h"

#include <QApplication>
#include <QtTest>

using namespace dorvane;

// A single test that builds an engine table, reads it through DataSetReportData, and checks the
// text of the printed page.
class TestDataSetReport : public QObject
{
    Q_OBJECT

private slots:
    void reportOverAnEngineTable()
    {
        // The table's object name becomes the data set's name and the qualifier that the
        // expressions use.
        MemoryTable table;
        table.setObjectName(QStringLiteral("Sales"));
        table.setFieldDefs({FieldDef(QStringLiteral("REGION"), FieldType::String, 10),
                            FieldDef(QStringLiteral("AMOUNT"), FieldType::Integer),
                            FieldDef(QStringLiteral("SOLD"), FieldType::Date)});
        // The table is created and opened before any record is appended.
        table.createTable();
        table.open();
        table.appendRecord({QStringLiteral("N"), 10, QDate(2024, 1, 5)});
        table.appendRecord({QStringLiteral("N"), 20, QDate(2024, 1, 6)});
        table.appendRecord({QStringLiteral("S"), 7, QDate(2024, 2, 1)});
        // SOLD's display format is what the dates on the page follow, e.g. 2024-01-05 prints as
        // 05.01.2024.
        table.fieldByName(u"SOLD")->setDisplayFormat(QStringLiteral("dd.mm.yyyy"));

        DataSetReportData data(table);
        QCOMPARE(data.name(), QStringLiteral("Sales"));
        QCOMPARE(data.recordCount(), 3);
        // Field lookup ignores case and accepts the table qualifier: "sales.amount" gives index 1.
        QCOMPARE(data.fieldIndex(QStringLiteral("sales.amount")), 1);

        Report r;
        r.setDataSet(&data);
        ReportBand *g = r.createBand(BandType::GroupHeader);
        g->setExpression(QStringLiteral("Sales.REGION"));
        ReportBand *f = r.createBand(BandType::GroupFooter);
        g->setFooterBand(f);
        // Reset after print starts the sum again for each region: N gives 10+20=30, and S gives 7.
        fixture::addExpr(r, f, QStringLiteral("'Total ' + REGION + '=' + STR(SUM(Sales.AMOUNT))"),
                         true);
        ReportBand *d = r.createBand(BandType::Detail);
        auto *sold = r.createPrintable<ReportDBText>(d);
        sold->setDataField(QStringLiteral("SOLD"));
        auto *amount = r.createPrintable<ReportDBText>(d);
        amount->setDataField(QStringLiteral("AMOUNT"));
        // AMOUNT sits at left 40. pageText orders by left edge, so the amounts follow " / " after
        // the column of dates and totals.
        amount->setLeft(40);
        ReportRunner run(&r);
        run.prepare();
        QCOMPARE(fixture::pageTexts(*run.pageStore()),
                 QStringList{"05.01.2024 06.01.2024 Total N=30 01.02.2024 Total S=7 / 10 20 7"});
    }
};

QTEST_MAIN(TestDataSetReport)
#include "tst_datasetreport.moc"
