// Charts in reports: every series kind draws its points, marks and axis
// titles (read back from the recorded page), points are added and cleared,
// and a chart prints inside its band.
#include "reportfixture.h"

#include "reportengine/pagerecorder.h"
#include "reportengine/reportchart.h"
#include "reportengine/reportrunner.h"

#include <QApplication>
#include <QtTest>

using namespace dorvane;

namespace {

// The texts a chart draws, from its recording.
QStringList drawnTexts(const ReportChartModel &chart, const QSize &size = QSize(1200, 800))
{
    Page page;
    page.size = size;
    PageRecorder device(&page);
    QPainter p(&device);
    chart.render(p, QRectF(QPointF(0, 0), size), reportunits::kDpi);
    p.end();
    QStringList texts;
    for (const PageOp &op : page.ops) {
        if (const auto *t = std::get_if<pageop::Text>(&op))
            texts << t->text;
    }
    return texts;
}

bool containsAll(const QStringList &texts, const QStringList &wanted)
{
    const QString all = texts.join(u'\n');
    for (const QString &w : wanted) {
        if (!all.contains(w))
            return false;
    }
    return true;
}

} // namespace

class TestChart : public QObject
{
    Q_OBJECT

private slots:
    void seriesDrawTheirMarks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("wanted");
        QTest::newRow("line") << int(SeriesType::Line) << QStringList{"Sales", "Month", "30"};
        QTest::newRow("area") << int(SeriesType::Area) << QStringList{"Sales", "Month", "30"};
        QTest::newRow("point") << int(SeriesType::Point) << QStringList{"Sales", "Month", "30"};
        QTest::newRow("bar") << int(SeriesType::Bar) << QStringList{"Sales", "Month", "Feb", "30"};
        QTest::newRow("horizontal bar")
            << int(SeriesType::HorizBar) << QStringList{"Sales", "Month", "Mar"};
        QTest::newRow("pie, marks as label and percent")
            << int(SeriesType::Pie) << QStringList{"Jan 17 %", "Feb 50 %", "Mar 33 %"};
    }
    void seriesDrawTheirMarks()
    {
        QFETCH(int, type);
        QFETCH(QStringList, wanted);
        ReportChartModel chart;
        chart.bottomAxisTitle = QStringLiteral("Month");
        ChartSeries *s = chart.addSeries(SeriesType(type));
        s->title = QStringLiteral("Sales");
        s->marksVisible = true;
        if (s->type == SeriesType::Pie)
            s->marksStyle = MarksStyle::LabelPercent;
        s->add(10, QStringLiteral("Jan"));
        s->add(30, QStringLiteral("Feb"));
        s->add(20, QStringLiteral("Mar"));
        const QStringList texts = drawnTexts(chart);
        QVERIFY2(containsAll(texts, wanted), qPrintable(texts.join(u'|')));
    }

    void clearingRemovesPoints()
    {
        ReportChartModel chart;
        chart.legendVisible = false;
        ChartSeries *s = chart.addSeries(SeriesType::Bar);
        s->marksVisible = true;
        s->addXY(1, 1234, QStringLiteral("A"));
        QVERIFY(drawnTexts(chart).contains(QStringLiteral("1234")));
        chart.clearSeries();
        QVERIFY(s->points().isEmpty());
        QVERIFY(!drawnTexts(chart).contains(QStringLiteral("1234")));
        chart.removeSeries(s);
        QVERIFY(chart.series().empty());
    }

    void hiddenAxesAndLegend()
    {
        ReportChartModel chart;
        chart.leftAxisTitle = QStringLiteral("Amount");
        ChartSeries *s = chart.addSeries(SeriesType::Line);
        s->title = QStringLiteral("Series one");
        s->addXY(1, 5);
        s->addXY(2, 7);
        QVERIFY(containsAll(drawnTexts(chart), {"Amount", "Series one"}));
        chart.axesVisible = false;
        chart.legendVisible = false;
        const QStringList texts = drawnTexts(chart);
        QVERIFY2(!containsAll(texts, {"Amount"}) && !containsAll(texts, {"Series one"}),
                 qPrintable(texts.join(u'|')));
    }

    // A chart is laid out at screen size and scaled to its target: on a
    // page of 300 dots an inch its axis title stands as tall as a text of a
    // few points does there (30 to 50 dots), not three times that.
    void textsKeepTheirSizeOnPaper()
    {
        ReportChartModel chart;
        chart.bottomAxisTitle = QStringLiteral("Month");
        ChartSeries *s = chart.addSeries(SeriesType::Bar);
        s->add(10, QStringLiteral("Jan"));
        s->add(20, QStringLiteral("Feb"));
        Page page;
        page.size = QSize(1200, 800);
        PageRecorder device(&page);
        QPainter p(&device);
        chart.render(p, QRectF(QPointF(0, 0), page.size), reportunits::kDpi);
        p.end();
        double scale = 1;
        double height = 0;
        for (const PageOp &op : page.ops) {
            if (const auto *t = std::get_if<pageop::Transform>(&op))
                scale = t->transform.m22();
            if (const auto *t = std::get_if<pageop::Text>(&op); t && t->text == u"Month") {
                const QFont &f = page.fonts.at(t->font);
                height = (f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 300 / 72) * scale;
            }
        }
        QVERIFY2(height > 30 && height < 50, qPrintable(QString::number(height)));
    }

    // A low chart gets no more value labels than fit beside it: none is
    // cut short to "...".
    void lowChartKeepsItsValueLabels()
    {
        ReportChartModel chart;
        chart.legendVisible = false;
        ChartSeries *s = chart.addSeries(SeriesType::Bar);
        for (double v : {79.8, 79.6, 279.0})
            s->add(v, QString::number(v));
        const QStringList texts = drawnTexts(chart, QSize(1200, 330));
        QVERIFY2(!texts.join(u'|').contains(QStringLiteral("...")), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("0.0")), qPrintable(texts.join(u'|')));
    }

    // Points added while the report runs show in the chart that prints in
    // the group footer; the report start clears them.
    void chartPrintsInABand()
    {
        MemoryReportData data;
        fixture::fillSales(data);
        Report r;
        r.setDataSet(&data);
        ReportBand *detail = r.createBand(BandType::Detail);
        detail->setHeight(2);
        ReportBand *summary = r.createBand(BandType::Summary);
        summary->setHeight(60);
        auto *holder = r.createPrintable<ReportChart>(summary);
        holder->setBounds(0, 0, 120, 60);
        ChartSeries *s = holder->chart.addSeries(SeriesType::Bar);
        s->marksVisible = true;
        r.beforePrint = [&](Report &) { holder->chart.clearSeries(); };
        detail->beforePrint = [&](ReportBand &, bool &) {
            s->add(data.fieldValue(2).toDouble(), data.fieldValue(1).toString());
        };
        ReportRunner run(&r);
        run.prepare();
        run.prepare(); // run twice: the start handler keeps the points from doubling
        QCOMPARE(s->points().size(), 5);
        QStringList texts;
        for (const PageOp &op : run.pageStore()->page(0).ops) {
            if (const auto *t = std::get_if<pageop::Text>(&op))
                texts << t->text;
        }
        QVERIFY2(containsAll(texts, {"20", "7", "C"}), qPrintable(texts.join(u'|')));
    }
};

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
