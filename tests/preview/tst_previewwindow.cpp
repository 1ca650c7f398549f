// The "Print preview" window offscreen: pages as they come with Print off
// and the user's input held back until the end, End and Escape half-way,
// zoom by track bar, buttons and keys, the page edit, tool bars, help and
// tab order, printing to PDF, the report-mode window through TPreviewDlg on
// a SQLite query, and a composite of two reports.
#include "previewfixture.h"

#include "dialogs/dialogtesting.h"
#include "preview/previewdlg.h"
#include "preview/previewform.h"
#include "preview/reportpreview.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportrunner.h"
#include "support/helppage.h"
#include "support/requirement.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QToolButton>
#include <QtTest>

using namespace dorvane;
using namespace previewfixture;
using dialogtesting::whenModal;

namespace {

// Looks the tool button up by its object name. A misspelt name stops a debug build at the assert;
// in a release build the assert is compiled out and the caller gets null.
QToolButton *button(QWidget &form, const char *name)
{
    auto *b = form.findChild<QToolButton *>(QLatin1String(name));
    Q_ASSERT(b);
    return b;
}

// Reads the text of the QLabel with that object name. The name has to exist in the window, as
// there is no null check before text().
QString labelText(QWidget &form, const char *name)
{
    return form.findChild<QLabel *>(QLatin1String(name))->text();
}

// Builds the report-mode window with -1 for the WHERE, ORDER BY and GROUP BY lines, so no SQL line
// is remembered. It shows the window but makes no pages; the tests start the run through ViewBtn,
// showReport(), F5 or Print.
std::unique_ptr<TPreviewForm> reportWindow(Report &report)
{
    auto form =
        std::make_unique<TPreviewForm>(std::make_unique<PreviewController>(report, -1, -1, -1));
    form->show();
    // The window's keys work once it is active.
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the preview window did not become active");
    return form;
}

// Runs act once the window's run has made every page (act must not run
// inside the run: the run waits for it).
void whenDone(TPreviewForm *form, std::function<void()> act)
{
    // The run is over only when nothing is being generated and Print is on. Until then it checks
    // again every 10 ms: with 21 pages to make, a check at page 5 just reschedules. The form is
    // the timer's context, so a retry is dropped if the form is deleted.
    if (form->controller().generating() || !form->controller().printEnabled()) {
        QTimer::singleShot(10, form, [form, act] { whenDone(form, act); });
        return;
    }
    // act is reached from a timer in the event loop, never from a pagesChanged handler inside the
    // run.
    act();
}

void screenshot(QWidget &window, const QString &name)
{
    // Screenshots are written only when DORVANE_SCREENSHOTS names a folder; without it this
    // returns at once.
    const QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    // mkpath makes the folder and any missing parents, so a fresh path works.
    QDir().mkpath(dir);
    window.grab().save(QDir(dir).filePath(name));
}

} // namespace

// Each slot builds its own report, window or dialog, so no state passes from one test to the next.
class TestPreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The window fits the work area; offscreen that is the screen.
        QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    }

    // While pages come: Print off, the gauge moving, keys and clicks other
    // than End held back; then Print on and the keys working.
    void showHoldsInputWhileGenerating()
    {
        // A MemoryReport with its defaults makes 10 pages here, the count checked below.
        MemoryReport r;
        auto form = reportWindow(r.report);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->windowTitle(), QStringLiteral("Print preview"));
        QCOMPARE(form->size(), form->screen()->availableGeometry().size());
        QToolButton *print = button(*form, "PrintBtn");
        QVERIFY(!print->isEnabled());
        QCOMPARE(labelText(*form, "PageCntLabel"), QStringLiteral("/0"));
        QCOMPARE(labelText(*form, "ZoomLabel"), QStringLiteral("Zoom:"));

        // One entry per pagesChanged, recorded while the run is still making pages.
        QList<bool> printWhileComing;
        QList<int> gauge;
        auto *box = form->findChild<BoxGauge *>(QStringLiteral("ProgressBar"));
        connect(&form->controller(), &PreviewController::pagesChanged, form.get(), [&] {
            printWhileComing << print->isEnabled();
            gauge << box->value();
            // At the fourth page it sends PageDown, Ctrl+End and clicks on Last and Next. All of
            // these come while the run is going.
            if (form->controller().pageCount() == 4) {
                QTest::keyClick(form.get(), Qt::Key_PageDown);
                QTest::keyClick(form->preview(), Qt::Key_End, Qt::ControlModifier);
                QTest::mouseClick(button(*form, "LastBtn"), Qt::LeftButton);
                QTest::mouseClick(button(*form, "NextBtn"), Qt::LeftButton);
            }
        });
        // The click returns only after the whole run, so the checks below see the finished report.
        button(*form, "ViewBtn")->click();
        // At least one signal per page: ten pages give ten or more entries, and Print was off in
        // every one of them.
        QVERIFY(printWhileComing.size() >= 10);
        QVERIFY(!printWhileComing.contains(true));
        QVERIFY(gauge.last() > gauge.first());
        QVERIFY(print->isEnabled());
        QCOMPARE(box->value(), 100);
        // A full gauge of 100 fills all 15 boxes.
        QCOMPARE(box->filledBoxes(), 15);
        // The view is still on page 1, so nothing sent at page 4 moved it.
        QCOMPARE(form->preview()->pageNumber(), 1);
        QCOMPARE(form->controller().pageCount(), 10);
        QCOMPARE(labelText(*form, "PageCntLabel"), QStringLiteral("/10"));
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("PageEdit"))->text(),
                 QStringLiteral("1"));
        QVERIFY(form->isVisible());

        // Now the keys move.
        QTest::keyClick(form.get(), Qt::Key_PageDown);
        QCOMPARE(form->preview()->pageNumber(), 2);
        QTest::keyClick(form.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(form->preview()->pageNumber(), 10);
        // On the last page Next and Last are off; on the first page, below, First and Prior are
        // off.
        QVERIFY(!button(*form, "NextBtn")->isEnabled() && !button(*form, "LastBtn")->isEnabled());
        QTest::keyClick(form.get(), Qt::Key_PageUp);
        QCOMPARE(form->preview()->pageNumber(), 9);
        QTest::keyClick(form.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(form->preview()->pageNumber(), 1);
        QVERIFY(!button(*form, "FirstBtn")->isEnabled() && !button(*form, "PriorBtn")->isEnabled());
        screenshot(*form, QStringLiteral("preview_report.png"));
    }

    // End, Escape or closing half-way: the run stops between pages, the
    // pages so far stay, the runner is free and the window closes.
    void stopHalfWay()
    {
        for (const char *how : {"End", "Escape", "close"}) {
            MemoryReport r;
            auto form = reportWindow(r.report);
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            // Every way of stopping fires at page 3, with seven pages still to come.
            connect(&form->controller(), &PreviewController::pagesChanged, form.get(), [&] {
                if (form->controller().pageCount() != 3)
                    return;
                if (qstrcmp(how, "End") == 0)
                    QTest::mouseClick(button(*form, "CloseBtn"), Qt::LeftButton);
                else if (qstrcmp(how, "Escape") == 0)
                    QTest::keyClick(form->preview(), Qt::Key_Escape);
                else
                    form->close();
            });
            // showReport returns once the run has stopped and the window has closed.
            form->showReport();
            QVERIFY2(!form->isVisible(), how);
            QVERIFY(form->controller().runner().stopped());
            // available() means the runner is free for another run after the stop.
            QVERIFY(form->controller().runner().available());
            QCOMPARE(form->controller().pageCount(), 3);
            // Print stays off because the report was never made whole.
            QVERIFY(!button(*form, "PrintBtn")->isEnabled());
        }
    }

    // The track bar writes the label; the zoom buttons move the track bar
    // without writing it; Ctrl++, Ctrl+- and Ctrl+0.
    void zoom()
    {
        MemoryReport r;
        auto form = reportWindow(r.report);
        form->showReport();
        ReportPreview *preview = form->preview();
        auto *track = form->findChild<TrackBar *>(QStringLiteral("TrackBar"));
        // The track bar runs from 10 to 500 percent and starts at 100; its selection end follows
        // its value.
        QCOMPARE(track->minimum(), 10);
        QCOMPARE(track->maximum(), 500);
        QCOMPARE(track->value(), 100);
        QCOMPARE(track->selectionEnd(), 100);
        QCOMPARE(preview->zoom(), 100);
        QCOMPARE(labelText(*form, "ZoomLabel"), QStringLiteral("Zoom:"));

        // Moving the track bar sets the zoom and writes the label.
        track->setValue(150);
        QCOMPARE(preview->zoom(), 150);
        QCOMPARE(labelText(*form, "ZoomLabel"), QStringLiteral("150%"));
        QCOMPARE(track->selectionEnd(), 150);

        button(*form, "FullPageBtn")->click();
        const int whole = preview->zoom();
        QVERIFY(whole != 150);
        // The fitted zoom can fall below the bar's minimum. A fit of 7 percent would leave the bar
        // at 10, hence std::max. The label keeps "150%" because the buttons do not write it.
        QCOMPARE(track->value(), std::max(whole, 10));
        QCOMPARE(track->selectionEnd(), track->value());
        QCOMPARE(labelText(*form, "ZoomLabel"), QStringLiteral("150%"));
        button(*form, "WidthBtn")->click();
        QVERIFY(preview->zoom() != whole);
        QCOMPARE(track->value(), preview->zoom());
        button(*form, "A100Btn")->click();
        QCOMPARE(preview->zoom(), 100);
        QCOMPARE(track->value(), 100);
        QCOMPARE(labelText(*form, "ZoomLabel"), QStringLiteral("150%"));

        // Ctrl++ steps the zoom by 10 (100 to 110) and, unlike the buttons, writes the label.
        QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(preview->zoom(), 110);
        QCOMPARE(labelText(*form, "ZoomLabel"), QStringLiteral("110%"));
        // Two steps down from 110 give 90.
        QTest::keyClick(form.get(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(form.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(preview->zoom(), 90);
        QTest::keyClick(form.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(preview->zoom(), 100);
        QCOMPARE(track->value(), 100);
    }

    // Typed page numbers; Ctrl+G goes to the edit; a double click on the
    // page hides and shows the tool bars; F1 opens the help page; Tab
    // reaches every control that is on.
    void pageEditBarsHelpAndTabs()
    {
        MemoryReport r;
        auto form = reportWindow(r.report);
        QStringList help;
        // The hook records the help page asked for instead of opening it.
        form->showHelp = [&help](QWidget *, const QString &page) { help << page; };
        // F5 makes the whole report before keyClick returns, so the count is 10 at once.
        QTest::keyClick(form.get(), Qt::Key_F5);
        QCOMPARE(form->controller().pageCount(), 10);
        auto *edit = form->findChild<QLineEdit *>(QStringLiteral("PageEdit"));
        QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(edit->hasFocus());
        // Input that is not a page number from 1 to 10 leaves the page as it was and puts its
        // number back in the edit. After "4", the entries "abc", "0", "-2" and "11" all stay on 4;
        // after "10", an empty entry stays on 10.
        const QList<std::pair<QString, int>> typed = {{"4", 4},  {"abc", 4}, {"0", 4}, {"-2", 4},
                                                      {"11", 4}, {"10", 10}, {"", 10}};
        for (const auto &[text, page] : typed) {
            // Selecting all first makes the typed text replace the old number.
            edit->selectAll();
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
            QCOMPARE(form->preview()->pageNumber(), page);
            QCOMPARE(edit->text(), QString::number(page));
        }

        auto *bars = form->findChild<QWidget *>(QStringLiteral("CoolBar"));
        QVERIFY(bars->isVisible());
        // Each double click on the page toggles the CoolBar that holds the tool bars.
        QTest::mouseDClick(form->preview()->widget(), Qt::LeftButton);
        QVERIFY(!bars->isVisible());
        QTest::mouseDClick(form->preview()->widget(), Qt::LeftButton);
        QVERIFY(bars->isVisible());

        QTest::keyClick(form.get(), Qt::Key_F1);
        QCOMPARE(help, QStringList{"preview.html"});
        // Also checks that the page named to the hook exists among the help pages and has the
        // window's title.
        const auto page = test::readHelpPage(QStringLiteral("preview.html"));
        QVERIFY(page.found);
        QVERIFY(page.text.contains(QLatin1String("Print preview")));

        // The hints, with their keys.
        QCOMPARE(button(*form, "OpenBtn")->toolTip(), QStringLiteral("Open report (Ctrl+O)"));
        QCOMPARE(button(*form, "FirstBtn")->toolTip(), QStringLiteral("First page (Ctrl+Home)"));
        QVERIFY(form->findChild<TrackBar *>()->toolTip().startsWith(QLatin1String("Zoom control")));
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("PageCntLabel"))->toolTip(),
                 QStringLiteral("Total report page count"));

        // From the Open button, forty Tabs are taken as enough to pass every control on the chain.
        // Each control that takes the focus is recorded.
        QSet<QWidget *> reached;
        button(*form, "OpenBtn")->setFocus();
        for (int i = 0; i < 40; ++i) {
            reached << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        const QList<QWidget *> all = form->findChildren<QWidget *>();
        // Only enabled, visible tool buttons, line edits, track bars and the page view itself must
        // have been reached.
        for (QWidget *w : all) {
            if ((qobject_cast<QToolButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                 qobject_cast<TrackBar *>(w) || w == form->preview()) &&
                w->isEnabled() && w->isVisible())
                QVERIFY2(reached.contains(w), qPrintable(w->objectName()));
        }
    }

    // Print: the print dialog, then the pages to the printer (a PDF file
    // here); Save to .pdf and a page file opened back through the window.
    void printAndSaveThroughWindow()
    {
        // The test is skipped when pdfinfo is missing, because pdfPages depends on it.
        DORVANE_REQUIRE_TOOL("pdfinfo");
        QTemporaryDir dir;
        MemoryReport r;
        auto form = reportWindow(r.report);
        // The runner's printer writes a PDF file, so printing needs no real printer.
        QPrinter &printer = form->controller().runner().printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        // Print before Show: the report is shown first.
        whenModal<QDialog>([](QDialog *d) { d->accept(); });
        // Print before any Show makes all 10 pages first and then prints them.
        form->printReport();
        QCOMPARE(form->controller().pageCount(), 10);
        QCOMPARE(pdfPages(dir.filePath(QStringLiteral("printed.pdf"))), 10);

        const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
        // The hook stands in for the file dialog; Ctrl+S then saves as PDF by the extension.
        form->askSaveFile = [&saved](QWidget *) { return saved; };
        // The window must be active again after the print dialog, or Ctrl+S would not reach it.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(pdfPages(saved), 10);

        const QString qrp = dir.filePath(QStringLiteral("r.qrp"));
        form->saveFile(qrp);
        // Four rows make two pages, at the two rows per page that "B1 B2" below shows. The default
        // 20 rows make 10 pages.
        MemoryReport other(QStringLiteral("X"), 4);
        auto second = reportWindow(other.report);
        second->showReport();
        QCOMPARE(labelText(*second, "PageCntLabel"), QStringLiteral("/2"));
        second->askOpenFile = [&qrp](QWidget *) { return qrp; };
        // Open replaces the two pages with the ten saved ones and turns Print on.
        button(*second, "OpenBtn")->click();
        QCOMPARE(labelText(*second, "PageCntLabel"), QStringLiteral("/10"));
        QCOMPARE(second->preview()->pageStore()->pageCount(), 10);
        QVERIFY(button(*second, "PrintBtn")->isEnabled());

        // A damaged file: the exception window names it; the pages stay.
        const QString bad = dir.filePath(QStringLiteral("bad.qrp"));
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Starts like a page file but ends right after its first bytes.
            f.write("DVRP\x01");
        }
        second->askOpenFile = [&bad](QWidget *) { return bad; };
        QString error;
        // The exception window's text is taken into error instead of being shown.
        dialogtesting::takeError(&error);
        button(*second, "OpenBtn")->click();
        QVERIFY2(error.contains(QLatin1String("Cannot read data from stream!")) &&
                     error.contains(bad),
                 qPrintable(error));
        // The refused file leaves the ten pages opened before.
        QCOMPARE(second->preview()->pageStore()->pageCount(), 10);
    }

    // The report-mode window over a SQLite query through TPreviewDlg, ended
    // half-way: the call returns, the query's
    // controls are on again and it is back on its record.
    void previewReportOnQuery()
    {
        Shop shop;
        QueryReport r(shop);
        r.query.first();
        r.query.next(); // CUSTNO 2
        TPreviewDlg dlg;
        QCOMPARE(dlg.ctrlFont().family(), QStringLiteral("Harnwick 2"));
        QVERIFY(dlg.allowGraph() && !dlg.useForeignMoney() && !dlg.visibleFieldsOnly());
        // A graph hook but no sort hook, so Sort must come out off while Graph is on.
        dlg.setGraphHook([](DataSet &, QWidget *) {});
        int pagesSeen = 0;
        bool modal = false;
        // sortOn starts true, so a false value proves the button was really read.
        bool findOn = false, sortOn = true, graphOn = false;
        whenModal<TPreviewForm>([&](TPreviewForm *form) {
            modal = form->isModal();
            findOn = button(*form, "FindBtn")->isEnabled();
            sortOn = button(*form, "SortBtn")->isEnabled();
            graphOn = button(*form, "GraphBtn")->isEnabled();
            // While the preview is open, the query's controls are disabled.
            QVERIFY(r.query.controlsDisabled());
            // At two pages Close ends the run half-way.
            connect(&form->controller(), &PreviewController::pagesChanged, form, [&, form] {
                pagesSeen = form->controller().pageCount();
                if (pagesSeen == 2)
                    QTest::mouseClick(button(*form, "CloseBtn"), Qt::LeftButton);
            });
            // The click is queued so that this callback returns first and the run goes on inside
            // the modal window's loop.
            QTimer::singleShot(0, form, [form] { button(*form, "ViewBtn")->click(); });
        });
        dlg.PreviewReport(r.report, 2, -1, -1, false);
        QVERIFY(modal);
        QVERIFY(findOn && !sortOn && graphOn);
        QCOMPARE(pagesSeen, 2);
        QVERIFY(!r.query.controlsDisabled());
        QVERIFY(r.query.isActive());
        QCOMPARE(r.query.fieldByName(u"CUSTNO")->asInteger(), 2);
        QCOMPARE(r.query.sql(), kCustomerSql);
    }

    // Two reports as one: application-modal, their pages one after the
    // other, Show, Find, Sort and Graph off; a page store handed to the
    // simple interface shows under its title.
    void composite()
    {
        MemoryReport first(QStringLiteral("A"));
        // 21 rows at two per page make 11 pages. Added to the 10 of "A", that gives the "/21"
        // checked below.
        MemoryReport second(QStringLiteral("B"), 21);
        TPreviewDlg dlg;
        dlg.setGraphHook([](DataSet &, QWidget *) {});
        QString count;
        Qt::WindowModality modality = Qt::NonModal;
        bool anyOn = true;
        QString secondFirstPage;
        whenModal<TPreviewForm>([&](TPreviewForm *form) {
            modality = form->windowModality();
            // Pages keep coming after the window opens, so the count and buttons are read only
            // once the run is done.
            whenDone(form, [&, form] {
                count = labelText(*form, "PageCntLabel");
                anyOn = button(*form, "ViewBtn")->isEnabled() ||
                        button(*form, "FindBtn")->isEnabled() ||
                        button(*form, "SortBtn")->isEnabled() ||
                        button(*form, "GraphBtn")->isEnabled();
                // goToPage counts from 1 and page() from 0, so both name the eleventh page, the
                // first of "B".
                form->goToPage(11);
                secondFirstPage = fixture::pageText(form->preview()->pageStore()->page(10));
                screenshot(*form, QStringLiteral("preview_composite.png"));
                // Ending the window lets PreviewComposite return.
                form->end();
            });
        });
        dlg.PreviewComposite({&first.report, &second.report});
        QCOMPARE(modality, Qt::ApplicationModal);
        QCOMPARE(count, QStringLiteral("/21"));
        QVERIFY(!anyOn);
        QCOMPARE(secondFirstPage, QStringLiteral("B1 B2"));

        // A runner of its own makes the page store outside any preview window.
        ReportRunner run(&first.report);
        run.prepare();
        run.pageStore()->title = QStringLiteral("Sales");
        // Show returns a window without blocking; the QPointer tells when it is deleted.
        QPointer<TPreviewForm> shown = TQRSimplePreviewInterface::Show(run.pageStore());
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->windowTitle(), QStringLiteral("Print Preview: Sales"));
        QCOMPARE(labelText(*shown, "PageCntLabel"), QStringLiteral("/10"));
        QVERIFY(button(*shown, "PrintBtn")->isEnabled());
        shown->close();
        // Closing schedules the window's deletion. Sending the posted DeferredDelete events
        // carries it out, and the null pointer below shows it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shown.isNull());
    }
};

// QTEST_MAIN creates the application object and runs the private slots in the order they are
// declared.
QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
