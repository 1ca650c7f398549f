// The preview widget on a report being generated, page and zoom controls,
// the print dialog's cancel, printing through QPrinter, and the composite
// report.
#include "reportengine/reportfixture.h"

#include "preview/printdialogs.h"
#include "preview/reportpreview.h"
#include "reportengine/compositereport.h"
#include "reportengine/reportrunner.h"
#include "support/pdftext.h"
#include "support/requirement.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace dorvane;

namespace {

// A report of ten pages: one 25 mm detail band per record on 100 x 70 mm.
struct Fixture
{
    // Twenty rows with N from 1 to 20. The page is 70 mm high with 5 mm margins, leaving 60 mm:
    // room for two 25 mm bands. So 20 records make 10 pages, and page 3 shows rows 5 and 6.
    MemoryReportData data;
    Report report;
    explicit Fixture(const QString &prefix = QStringLiteral("Row "))
    {
        data.addColumn(QStringLiteral("N"), FieldType::Integer);
        for (int i = 1; i <= 20; ++i)
            data.addRow({i});
        report.setDataSet(&data);
        report.setPaperSize(QSizeF(100, 70));
        report.leftMargin = report.rightMargin = report.topMargin = report.bottomMargin = 5;
        ReportBand *d = report.createBand(BandType::Detail);
        d->setHeight(25);
        // The expression joins the quoted prefix with STR(N): "Row " gives "Row 5", and "A" gives
        // "A1".
        fixture::addExpr(report, d, QLatin1Char('\'') + prefix + QStringLiteral("' + STR(N)"));
    }
};

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    // A band frame's pen style: solid sides are unbroken strips, a dashed
    // side leaves gaps, a clear pen draws nothing.
    void bandFramePenStyles()
    {
        Report r;
        ReportBand *b = r.createBand(BandType::Detail);
        // Paints the band with a 2-wide top frame into a white 200 × 20 image and counts the dark
        // pixels in row 0.
        auto topRow = [&](PenStyle style) {
            ReportFrame f;
            f.drawTop = true;
            f.width = 2;
            f.penStyle = style;
            b->setFrame(f);
            QImage img(200, 20, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            b->paint(p, img.rect());
            p.end();
            int black = 0;
            for (int x = 0; x < img.width(); ++x)
                black += qGray(img.pixel(x, 0)) < 128;
            return black;
        };
        QCOMPARE(topRow(PenStyle::Solid), 200);
        const int dashed = topRow(PenStyle::Dash);
        QVERIFY2(dashed > 50 && dashed < 190, qPrintable(QString::number(dashed)));
        QCOMPARE(topRow(PenStyle::Clear), 0);
    }

    void previewShowsPagesAsTheyCome()
    {
        Fixture f;
        ReportPreview preview;
        preview.resize(600, 500);
        preview.show();
        QSignalSpy available(&preview, &ReportPreview::pageAvailable);
        QSignalSpy progress(&preview, &ReportPreview::progressUpdate);
        QList<bool> availableWhileGenerating;
        ReportRunner run(&f.report);
        // onPreview receives the store when preview starts. available() is false then, and still
        // false while the first record's band prints; it is true only after generation ends.
        run.onPreview = [&](std::shared_ptr<PageStore> store) {
            preview.setPageStore(store);
            availableWhileGenerating << run.available();
        };
        // beforePrint runs for each band print; the check on N restricts the record to the first
        // row.
        f.report.bands().first()->beforePrint = [&](ReportBand &, bool &) {
            if (f.data.fieldValue(0).toInt() == 1)
                availableWhileGenerating << run.available();
        };
        run.preview();
        QCOMPARE(availableWhileGenerating, (QList<bool>{false, false}));
        QVERIFY(run.available());
        QCOMPARE(preview.pageCount(), 10);
        QCOMPARE(available.count(), 10);
        QCOMPARE(available.last().first().toInt(), 10);
        QCOMPARE(progress.last().first().toInt(), 100);
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress.at(i).first().toInt() >= progress.at(i - 1).first().toInt());
        QCOMPARE(preview.pageNumber(), 1);

        preview.setPageNumber(3);
        QCOMPARE(preview.pageNumber(), 3);
        // Page 0, a negative page and page 11 of 10 are all ignored, so the preview stays on page
        // 3.
        for (int bad : {0, -1, 11})
            preview.setPageNumber(bad);
        QCOMPARE(preview.pageNumber(), 3);
        // page() counts from 0, so index 2 is page 3.
        QCOMPARE(fixture::pageText(preview.pageStore()->page(2)), QStringLiteral("Row 5 Row 6"));

        const QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            preview.grab().save(QDir(dir).filePath(QStringLiteral("report_preview.png")));
        }
    }

    // Generation can stop between pages: the pages made so far stay, 100 %
    // is not reported, the runner is free again and the next preview runs
    // to the end.  A composite stops in the same way.
    void previewStopsBetweenPages()
    {
        Fixture f;
        ReportRunner run(&f.report);
        int calls = 0;
        // The third call returns false, so generation stops after three pages.
        run.betweenPages = [&calls] { return ++calls < 3; };
        QList<int> progress;
        run.onPreview = [&progress](std::shared_ptr<PageStore> store) {
            QObject::connect(store.get(), &PageStore::progressChanged,
                             [&progress](int p) { progress << p; });
        };
        run.preview();
        QVERIFY(run.stopped());
        QVERIFY(run.available());
        QCOMPARE(run.pageStore()->pageCount(), 3);
        QVERIFY(!progress.contains(100));
        QVERIFY(!run.pageStore()->isGenerating());
        // Only preview() yields: Save and the exports generate whole.
        QCOMPARE(run.prepare(), 10);
        QVERIFY(!run.stopped());
        run.betweenPages = nullptr;
        run.preview();
        QVERIFY(!run.stopped());
        QCOMPARE(run.pageStore()->pageCount(), 10);

        Fixture second(QStringLiteral("Second "));
        CompositeReport composite;
        composite.reports = {&f.report, &second.report};
        calls = 0;
        // 13 pages are the first report's 10 plus three of the second. Index 12 is the second
        // report's third page.
        composite.betweenPages = [&calls] { return ++calls < 13; };
        composite.preview();
        QVERIFY(composite.stopped());
        QCOMPARE(composite.pageStore()->pageCount(), 13);
        QCOMPARE(fixture::pageText(composite.pageStore()->page(12)),
                 QStringLiteral("Second 5 Second 6"));
    }

    // A report that prints its page count counts its pages first: the
    // count is made between pages too, so a window stays live and can stop
    // it before any page is shown.
    void countingPassStopsBetweenPages()
    {
        Fixture f;
        fixture::addExpr(f.report, f.report.bands().first(),
                         QStringLiteral("' of ' + STR(PAGECOUNT)"));
        ReportRunner run(&f.report);
        int calls = 0;
        // The fourth call falls during the counting pass, so no page has been made. In the second
        // run all 20 calls continue: 10 while counting and 10 while making.
        run.betweenPages = [&calls] { return ++calls < 4; };
        run.preview();
        QVERIFY(run.stopped());
        QCOMPARE(calls, 4);
        QCOMPARE(run.pageStore()->pageCount(), 0);
        calls = 0;
        run.betweenPages = [&calls] { return ++calls > 0; };
        run.preview();
        QVERIFY(!run.stopped());
        QCOMPARE(calls, 20); // ten pages counted, ten made
        QCOMPARE(run.pageStore()->pageCount(), 10);
        QVERIFY2(fixture::pageText(run.pageStore()->page(9)).contains(QStringLiteral("of 10")),
                 qPrintable(fixture::pageText(run.pageStore()->page(9))));
    }

    void zoomFitsPageAndWidth()
    {
        Fixture f;
        ReportRunner run(&f.report);
        run.prepare();
        ReportPreview preview;
        preview.resize(400, 300);
        preview.show();
        preview.setPageStore(run.pageStore());
        // The viewport size is the room the page image must fit in.
        const QSize room = preview.viewport()->size();

        preview.zoomToFit();
        QImage img = preview.pageImage();
        QVERIFY(img.width() <= room.width() && img.height() <= room.height());
        QVERIFY2(img.width() >= room.width() - 40 || img.height() >= room.height() - 40,
                 qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                .arg(img.width())
                                .arg(img.height())
                                .arg(room.width())
                                .arg(room.height())));

        preview.zoomToWidth();
        img = preview.pageImage();
        QVERIFY(img.width() <= room.width());
        QVERIFY(img.width() >= room.width() - 60);

        QSignalSpy zoomed(&preview, &ReportPreview::zoomChanged);
        preview.setZoom(100);
        preview.setZoom(0);
        preview.setZoom(501);
        QCOMPARE(preview.zoom(), 100);
        // Only the first call changes the zoom and emits zoomChanged; 0 and 501 are refused.
        QCOMPARE(zoomed.count(), 1);
        // 100 % is the page's real size: 100 mm at the screen's resolution.
        const double expected = 100 / 25.4 * preview.logicalDpiX();
        QVERIFY(std::abs(preview.pageImage().width() - expected) <= 1.0);
    }

    void printerSetupCancel()
    {
        Fixture f;
        // The single shot fires once the dialog's modal loop runs, and it rejects the active modal
        // dialog.
        QTimer::singleShot(0, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                static_cast<QDialog *>(w)->reject();
        });
        ReportRunner run(&f.report);
        // Cancelling makes runPrinterSetup return false, and the runner remembers the cancel until
        // the next setup is accepted.
        QVERIFY(!runPrinterSetup(run, nullptr));
        QVERIFY(run.printerSetupCancelled());
        QTimer::singleShot(0, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                static_cast<QDialog *>(w)->accept();
        });
        QVERIFY(runPrinterSetup(run, nullptr));
        QVERIFY(!run.printerSetupCancelled());
    }

    void printsThroughQPrinter()
    {
        DORVANE_REQUIRE_TOOL("pdftotext");
        Fixture f;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("printed.pdf"));
        ReportRunner run(&f.report);
        QPrinter &printer = run.printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::PageRange);
        // Pages 2 and 3 hold rows 3 to 6. pdftotext ends each page with a form feed, hence the two
        // "\f" characters.
        printer.setFromTo(2, 3);
        run.print(); // generates first: there is no page store yet
        QCOMPARE(run.pageStore()->pageCount(), 10);
        const QString text = support::pdfText(file);
        QCOMPARE(text.count(u'\f'), 2);
        QVERIFY2(text.contains(QLatin1String("Row 3")) && text.contains(QLatin1String("Row 6")),
                 qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("Row 1\n")) && !text.contains(QLatin1String("Row 7")));
    }

    void compositeReport()
    {
        Fixture first(QStringLiteral("A"));
        Fixture second(QStringLiteral("B"));
        // The extra row gives the second report 21 rows, or 11 pages with "B21" alone on the last;
        // 10 + 11 = 21.
        second.data.addRow({21});
        CompositeReport composite;
        int fills = 0;
        // onAddReports runs on each preview and prepare. Clearing first keeps the list at two
        // reports, and fills ends at 2.
        composite.onAddReports = [&](CompositeReport &c) {
            ++fills;
            c.reports.clear();
            c.reports << &first.report << &second.report;
        };
        std::shared_ptr<PageStore> shown;
        composite.onPreview = [&](std::shared_ptr<PageStore> store) { shown = store; };
        composite.preview();
        QVERIFY(shown);
        QCOMPARE(shown->pageCount(), 21);
        QCOMPARE(fixture::pageText(shown->page(0)), QStringLiteral("A1 A2"));
        QCOMPARE(fixture::pageText(shown->page(10)), QStringLiteral("B1 B2"));
        QCOMPARE(fixture::pageText(shown->page(20)), QStringLiteral("B21"));
        QCOMPARE(composite.prepare(), 21);
        QCOMPARE(fills, 2);
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
