// Pagination: band order, group breaks with footers and aggregates, page and
// column breaks, reprinted headers, link bands, empty data and bands taller
// than a page, checked on the texts each page of the page store holds.
#include "reportfixture.h"

#include "common/errors.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportrunner.h"

#include <QApplication>
#include <QtTest>

using namespace dorvane;

namespace {

// Builds a report from options separated by ";":
//   title pageheader columnheader pagefooter summary pageof  bands to add
//   groups=N     group levels (0: REGION, 1: CITY) with footers
//   reprint      group headers printed again on a new page
//   dbheader     the outer group header shows REGION as a data text
//   spacer=MM    a blank child band of that height after the outer footer
//   forcepage    the outer group header starts a new page
//   link         the detail band is linked to the inner footer
//   columns=N    columns on the page (2 mm apart)
//   h=MM         height of every band (default 10 mm)
//   detail=MM    height of the detail band
//   header=MM footer=MM   heights of the page header and footer
//   rows=N       rows of data (default 5)   noempty: print-if-empty off
//   suppress     the detail band skips the record with AMOUNT 5
// Page: 100 x 70 mm with 5 mm margins, so a 10 mm band fits six times.
struct Built
{
    MemoryReportData data;
    Report report;
};

std::unique_ptr<Built> build(const QString &options)
{
    auto b = std::make_unique<Built>();
    QHash<QString, QString> opt;
    for (const QString &token : options.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = token.indexOf(u'=');
        opt.insert(token.left(eq).trimmed(), eq < 0 ? QString() : token.mid(eq + 1));
    }
    fixture::fillSales(b->data, opt.value(QStringLiteral("rows"), QStringLiteral("5")).toInt());
    Report &r = b->report;
    r.setPaperSize(QSizeF(100, 70));
    r.leftMargin = r.rightMargin = r.topMargin = r.bottomMargin = 5;
    r.columns = opt.value(QStringLiteral("columns"), QStringLiteral("1")).toInt();
    r.columnSpace = 2;
    r.printIfEmpty = !opt.contains(QStringLiteral("noempty"));
    r.setDataSet(&b->data);
    const double h = opt.value(QStringLiteral("h"), QStringLiteral("10")).toDouble();
    auto band = [&](BandType type, const QString &text) {
        ReportBand *band = r.createBand(type);
        band->setHeight(h);
        if (!text.isEmpty())
            fixture::addExpr(r, band, text, true);
        return band;
    };
    if (opt.contains(QStringLiteral("title")))
        band(BandType::Title, QStringLiteral("'T'"));
    if (opt.contains(QStringLiteral("pageheader"))) {
        ReportBand *ph = band(BandType::PageHeader, QString());
        auto *sys = r.createPrintable<ReportSysData>(ph);
        sys->setData(SysDataKind::PageNumber);
        sys->setText(QStringLiteral("P"));
        if (opt.contains(QStringLiteral("header")))
            ph->setHeight(opt.value(QStringLiteral("header")).toDouble());
    }
    if (opt.contains(QStringLiteral("columnheader")))
        band(BandType::ColumnHeader, QStringLiteral("'C'"));
    const int groups = opt.value(QStringLiteral("groups"), QStringLiteral("0")).toInt();
    const QStringList fields{QStringLiteral("REGION"), QStringLiteral("CITY")};
    const QStringList headerTexts{QStringLiteral("'H' + REGION"), QStringLiteral("'h' + CITY")};
    const QStringList footerTexts{QStringLiteral("'F' + REGION + '=' + STR(SUM(AMOUNT))"),
                                  QStringLiteral("'f' + CITY + '=' + STR(SUM(AMOUNT))")};
    QVector<ReportBand *> footers;
    for (int i = 0; i < groups; ++i) {
        const bool dbText = i == 0 && opt.contains(QStringLiteral("dbheader"));
        ReportBand *g = band(BandType::GroupHeader, dbText ? QString() : headerTexts.at(i));
        if (dbText) {
            auto *t = r.createPrintable<ReportDBText>(g);
            t->setDataField(fields.at(i));
            t->setBounds(0, 0, 30, 4);
        }
        g->setExpression(fields.at(i));
        g->setReprintOnNewPage(opt.contains(QStringLiteral("reprint")));
        g->setForceNewPage(i == 0 && opt.contains(QStringLiteral("forcepage")));
        footers.append(band(BandType::GroupFooter, footerTexts.at(i)));
        g->setFooterBand(footers.last());
        if (i == 0 && opt.contains(QStringLiteral("spacer")))
            footers.last()->setChildBand(r.createBand(BandType::Child));
        if (i == 0 && opt.contains(QStringLiteral("spacer")))
            footers.last()->childBand()->setHeight(opt.value(QStringLiteral("spacer")).toDouble());
    }
    ReportBand *detail = band(BandType::Detail, QStringLiteral("'d' + STR(AMOUNT)"));
    if (opt.contains(QStringLiteral("detail")))
        detail->setHeight(opt.value(QStringLiteral("detail")).toDouble());
    if (opt.contains(QStringLiteral("link")) && !footers.isEmpty())
        detail->setLinkBand(footers.last());
    if (opt.contains(QStringLiteral("suppress"))) {
        const MemoryReportData *data = &b->data;
        detail->beforePrint = [data](ReportBand &, bool &print) {
            print = data->fieldValue(2).toInt() != 5;
        };
    }
    if (opt.contains(QStringLiteral("summary")))
        fixture::addExpr(r, band(BandType::Summary, QString()),
                         QStringLiteral("'S=' + STR(SUM(AMOUNT))"));
    if (opt.contains(QStringLiteral("pagefooter")) || opt.contains(QStringLiteral("pageof"))) {
        ReportBand *pf = band(BandType::PageFooter,
                              opt.contains(QStringLiteral("pageof"))
                                  ? QStringLiteral("STR(PAGENUMBER) + '/' + STR(PAGECOUNT)")
                                  : QStringLiteral("'pf'"));
        if (opt.contains(QStringLiteral("footer")))
            pf->setHeight(opt.value(QStringLiteral("footer")).toDouble());
    }
    return b;
}

} // namespace

class TestPagination : public QObject
{
    Q_OBJECT

private slots:
    void pages_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QStringList>("pages");

        QTest::newRow("detail once per record") << "" << QStringList{"d10 d20 d5 d7 d1"};
        QTest::newRow("title, page header, page footer")
            << "title;pageheader;pagefooter" << QStringList{"P1 T d10 d20 d5 pf", "P2 d7 d1 pf"};
        QTest::newRow("groups with footers, sums reset per group, summary")
            << "groups=2;summary"
            << QStringList{"HN hA d10 d20 fA=30 hB", "d5 fB=5 FN=35 HS hC d7", "d1 fC=8 FS=8 S=43"};
        QTest::newRow("group headers reprinted on a new page")
            << "groups=2;summary;reprint"
            << QStringList{"HN hA d10 d20 fA=30 hB", "HN hB d5 fB=5 FN=35 HS",
                           "HS hC d7 d1 fC=8 FS=8", "S=43"};
        // A footer that moves to a new page takes its group's header with
        // it: the header shows the group that closes, not the next one.
        QTest::newRow("header reprinted for a footer shows its own group")
            << "title;groups=1;reprint;dbheader;detail=12;rows=4"
            << QStringList{"T N d10 d20 d5", "N FN=35 S d7 FS=7"};
        // The spacer after N's footer does not fit: it opens no page, so no
        // header of N stands alone at the top of one.
        QTest::newRow("a blank band at the foot of a page opens none")
            << "groups=1;reprint;spacer=5;detail=12;rows=4"
            << QStringList{"HN d10 d20 d5 FN=35", "HS d7 FS=7"};
        QTest::newRow("outer group forces a new page")
            << "groups=1;summary;forcepage"
            << QStringList{"HN d10 d20 d5 FN=35", "HS d7 d1 FS=8 S=43"};
        QTest::newRow("detail kept with its linked footer")
            << "groups=2;summary;link"
            << QStringList{"HN hA d10 d20 fA=30 hB", "d5 fB=5 FN=35 HS hC", "d7 d1 fC=8 FS=8 S=43"};
        QTest::newRow("two columns fill before a new page")
            << "columns=2;h=20" << QStringList{"d10 d20 d5 / d7 d1"};
        QTest::newRow("one column of the same bands needs two pages")
            << "h=20" << QStringList{"d10 d20 d5", "d7 d1"};
        QTest::newRow("columns with a page-wide title")
            << "columns=2;title;h=20" << QStringList{"T d10 d20 / d5 d7", "d1"};
        QTest::newRow("column header at the top of every column, below the title")
            << "columns=2;h=10;title;pageheader;columnheader;rows=5;header=10;footer=10;pagefooter"
            << QStringList{"P1 T C d10 d20 pf / C d5 d7", "P2 C d1 pf"};
        QTest::newRow("column header on each page")
            << "h=20;columnheader" << QStringList{"C d10 d20", "C d5 d7", "C d1"};
        QTest::newRow("empty data prints title, summary and footer")
            << "rows=0;title;summary;pagefooter" << QStringList{"T S=0 pf"};
        QTest::newRow("empty data without print-if-empty gives no page")
            << "rows=0;noempty;title;summary" << QStringList{};
        QTest::newRow("a band taller than a page is split")
            << "rows=1;detail=130;pagefooter" << QStringList{"d10 pf", "pf", "pf"};
        QTest::newRow("tall bands: split below the title, the next starts a page")
            << "rows=2;title;detail=70" << QStringList{"T d10", "", "d20", ""};
        QTest::newRow("header and footer fill the page: bands are clipped, no endless loop")
            << "pageheader;pagefooter;header=30;footer=30" << QStringList{"P1 pf"};
        QTest::newRow("a band switched off before printing")
            << "suppress;summary" << QStringList{"d10 d20 d7 d1 S=43"};
        QTest::newRow("page N of M")
            << "pageof;h=20" << QStringList{"d10 d20 1/3", "d5 d7 2/3", "d1 3/3"};
    }
    void pages()
    {
        QFETCH(QString, options);
        QFETCH(QStringList, pages);
        auto built = build(options);
        ReportRunner run(&built->report);
        const int count = run.prepare();
        QCOMPARE(fixture::pageTexts(*run.pageStore()), pages);
        QCOMPARE(count, pages.size());
    }

    // Footers read the record that closed their group, not the next one, and
    // every aggregate keeps its own running state.
    void aggregatesPerGroup_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("footers");
        QTest::newRow("sum") << "SUM(AMOUNT)"
                             << "" << QStringList{"35", "8"};
        QTest::newRow("count") << "COUNT"
                               << "" << QStringList{"3", "2"};
        QTest::newRow("average") << "AVERAGE(AMOUNT)"
                                 << "0.00" << QStringList{"11.67", "4.00"};
        QTest::newRow("min") << "MIN(AMOUNT)"
                             << "" << QStringList{"5", "1"};
        QTest::newRow("max of text") << "MAX(CITY)"
                                     << "" << QStringList{"B", "C"};
        QTest::newRow("float sum with mask") << "SUM(PRICE)"
                                             << "0.00" << QStringList{"4.50", "10.50"};
        QTest::newRow("field of the closing record") << "REGION + CITY"
                                                     << "" << QStringList{"NB", "SC"};
    }
    void aggregatesPerGroup()
    {
        QFETCH(QString, expression);
        QFETCH(QString, mask);
        QFETCH(QStringList, footers);
        MemoryReportData data;
        fixture::fillSales(data);
        Report r;
        r.setDataSet(&data);
        ReportBand *g = r.createBand(BandType::GroupHeader);
        g->setExpression(QStringLiteral("REGION"));
        g->setHeight(1);
        ReportBand *f = r.createBand(BandType::GroupFooter);
        f->setHeight(1);
        g->setFooterBand(f);
        ReportExpr *e = fixture::addExpr(r, f, expression, true);
        e->setMask(mask);
        QStringList printed;
        e->onPrint = [&](ReportLabel &, QString &text) { printed.append(text); };
        r.createBand(BandType::Detail)->setHeight(1);
        ReportRunner run(&r);
        run.prepare();
        QCOMPARE(printed, footers);
    }

    // Without reset after print the aggregate runs on across groups.
    void cumulativeAggregate()
    {
        MemoryReportData data;
        fixture::fillSales(data);
        Report r;
        r.setDataSet(&data);
        ReportBand *g = r.createBand(BandType::GroupHeader);
        g->setExpression(QStringLiteral("CITY"));
        ReportBand *f = r.createBand(BandType::GroupFooter);
        g->setFooterBand(f);
        QStringList printed;
        ReportExpr *e = fixture::addExpr(r, f, QStringLiteral("SUM(AMOUNT)"), false);
        e->onPrint = [&](ReportLabel &, QString &text) { printed.append(text); };
        r.createBand(BandType::Detail);
        ReportRunner run(&r);
        run.prepare();
        QCOMPARE(printed, (QStringList{"30", "35", "43"}));
    }

    // The detail band's controls see each record, and before-print hooks may
    // change the text; the hook runs once per print.
    void onPrintChangesText()
    {
        MemoryReportData data;
        fixture::fillSales(data, 3);
        Report r;
        r.setDataSet(&data);
        ReportBand *d = r.createBand(BandType::Detail);
        auto *t = r.createPrintable<ReportDBText>(d);
        t->setDataField(QStringLiteral("price"));
        t->setMask(QStringLiteral("0.000"));
        int calls = 0;
        t->onPrint = [&](ReportLabel &, QString &text) {
            ++calls;
            text = QLatin1Char('<') + text + QLatin1Char('>');
        };
        ReportRunner run(&r);
        run.prepare();
        QCOMPARE(fixture::pageTexts(*run.pageStore()), QStringList{"<1.250> <2.500> <0.750>"});
        QCOMPARE(calls, 3);
    }

    // A word-wrapped control with auto stretch makes its band as tall as its
    // text; auto size fits a label's width to its text, anchored at the
    // right edge for right alignment.
    void autoStretchAndAutoSize()
    {
        MemoryReportData data;
        fixture::fillSales(data, 2);
        Report r;
        r.setDataSet(&data);
        ReportBand *d = r.createBand(BandType::Detail);
        d->setHeight(5);
        ReportExpr *e =
            fixture::addExpr(r, d, QStringLiteral("'d' + STR(AMOUNT) + ' and some words to wrap'"));
        e->setBounds(0, 1, 12, 4);
        e->setWordWrap(true);
        e->setAutoStretch(true);
        auto *sized = r.createPrintable<ReportLabel>(d);
        sized->setCaption(QStringLiteral("xx"));
        sized->setAutoSize(true);
        sized->setAlignment(Qt::AlignRight);
        sized->setBounds(50, 0, 40, 4);
        ReportRunner run(&r);
        run.prepare();
        const QVector<TextRun> runs = run.pageStore()->page(0).texts;
        QCOMPARE(runs.size(), 4);
        const double first = runs.at(0).rect.top();
        const double second = runs.at(2).rect.top();
        QVERIFY(runs.at(0).text.startsWith(QLatin1String("d10")));
        QVERIFY(runs.at(2).text.startsWith(QLatin1String("d20")));
        // Several lines of text: the band is taller than its 5 mm.
        QVERIFY2(second - first > reportunits::mmToPx(10),
                 qPrintable(QString::number(second - first)));
        QCOMPARE(runs.at(0).rect.height() + reportunits::mmToPx(1), second - first);
        const QRectF label = runs.at(1).rect;
        QCOMPARE(label.right(), double(reportunits::mmToPx(10) + reportunits::mmToPx(90)));
        QVERIFY(label.width() < reportunits::mmToPx(5));
    }

    void badExpressionStopsThePrepare()
    {
        MemoryReportData data;
        fixture::fillSales(data);
        Report r;
        r.setDataSet(&data);
        fixture::addExpr(r, r.createBand(BandType::Detail), QStringLiteral("SUM(NOSUCH)"));
        ReportRunner run(&r);
        QVERIFY_THROWS_EXCEPTION(Error, run.prepare());
        QVERIFY(run.available());
    }

    void registryNamesAndReferences()
    {
        Report r;
        ReportBand *g = r.createBand(BandType::GroupHeader, QStringLiteral("Group1"));
        ReportBand *f = r.createBand(BandType::GroupFooter, QStringLiteral("Footer1"));
        ReportBand *d = r.createBand(BandType::Detail, QStringLiteral("Detail"));
        ReportBand *c = r.createBand(BandType::Child, QStringLiteral("Child"));
        g->setFooterBand(f);
        d->setLinkBand(f);
        f->setChildBand(c);
        auto *label = r.createPrintable<ReportLabel>(f, QStringLiteral("Total"));

        QCOMPARE(r.findComponent(QStringLiteral("FOOTER1")), f);
        QVERIFY_THROWS_EXCEPTION(Error, r.createBand(BandType::Detail, QStringLiteral("detail")));
        QVERIFY_THROWS_EXCEPTION(Error, label->setName(QStringLiteral("GROUP1")));
        label->setName(QStringLiteral("TOTAL")); // its own name in another case
        QCOMPARE(label->name(), QStringLiteral("TOTAL"));

        QSignalSpy removed(&r, &Report::componentRemoved);
        r.destroyComponent(f);
        QVERIFY(!g->footerBand());
        QVERIFY(!d->linkBand());
        QVERIFY(!c->parentBand());
        QVERIFY(!r.findComponent(QStringLiteral("Total"))); // went with its band
        QCOMPARE(r.bands().size(), 3);
        QCOMPARE(removed.count(), 2);
        QVERIFY(r.isNameFree(QStringLiteral("Footer1")));
    }

    // Owner apart from parent: a control taken out of its band stays in the
    // registry; one given no owner leaves the registry but keeps its band.
    void ownerApartFromParent()
    {
        Report r;
        ReportBand *d = r.createBand(BandType::Detail, QStringLiteral("Detail"));
        auto *label = r.createPrintable<ReportLabel>(d, QStringLiteral("L"));
        label->setBand(nullptr);
        QVERIFY(d->printables().isEmpty());
        QCOMPARE(r.findComponent(QStringLiteral("L")), label);
        label->setBand(d);
        label->setOwner(nullptr);
        QVERIFY(!r.findComponent(QStringLiteral("L")));
        QCOMPARE(label->band(), d);
        Report other;
        label->setOwner(&other);
        QCOMPARE(other.findComponent(QStringLiteral("l")), label);
        label->setOwner(&r);
    }
};

QTEST_MAIN(TestPagination)
#include "tst_pagination.moc"
