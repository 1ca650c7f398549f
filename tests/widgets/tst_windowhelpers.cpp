// Registry keys of window layouts, splitter persistence, hint timing, width
// scaling and the error-list and exception windows.
#include "common/registrystore.h"
#include "widgets/errorsform.h"
#include "widgets/exceptiondlg.h"
#include "widgets/windowhelpers.h"
#include "widgets/windowkeys.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace dorvane;

// An empty Q_OBJECT class gives the forms a class name of their own, which the keys then carry, as
// the "FormA:GridForm" check shows.
class GridForm : public QWidget
{
    Q_OBJECT
};

class TestWindowHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Keys join a fixed root, the program name, the form name and class, the screen width and the
    // component's name and class; the width part lets each screen width keep its own layout, and
    // with haveForm false "NullForm" takes the place of the name and class.
    void formStateKey_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("haveForm");
        QTest::addColumn<QString>("expected");
        QTest::newRow("main window at 1280")
            << QStringLiteral("DorvaneForm") << 1280 << true
            << QStringLiteral("Software\\Harnwick\\dims\\dorvane\\DorvaneForm:"
                              "TDorvaneForm\\1280\\GridSplitter:QSplitter");
        QTest::newRow("same form at 1024")
            << QStringLiteral("DorvaneForm") << 1024 << true
            << QStringLiteral("Software\\Harnwick\\dims\\dorvane\\DorvaneForm:"
                              "TDorvaneForm\\1024\\GridSplitter:QSplitter");
        QTest::newRow("no form")
            << QString() << 800 << false
            << QStringLiteral(
                   "Software\\Harnwick\\dims\\dorvane\\NullForm\\800\\GridSplitter:QSplitter");
    }
    void formStateKey()
    {
        QFETCH(QString, form);
        QFETCH(int, width);
        QFETCH(bool, haveForm);
        QTEST(FormStateKey(QStringLiteral("dorvane"), form, QStringLiteral("TDorvaneForm"), width,
                           QStringLiteral("GridSplitter"), QStringLiteral("QSplitter"), haveForm),
              "expected");
    }

    void keysOfLiveWidgets()
    {
        // Same splitter name on two differently named forms: two keys.
        GridForm a, b;
        a.setObjectName(QStringLiteral("FormA"));
        b.setObjectName(QStringLiteral("FormB"));
        auto *sa = new QSplitter(&a);
        auto *sb = new QSplitter(&b);
        sa->setObjectName(QStringLiteral("Split"));
        sb->setObjectName(QStringLiteral("Split"));
        // The live overload takes the form's object name and class and the splitter's, so two
        // forms with one splitter name still differ by form name.
        const QString ka = FormStateKey(&a, sa);
        QVERIFY(ka.contains(QStringLiteral("\\FormA:GridForm\\")));
        QVERIFY(ka.endsWith(QStringLiteral("\\Split:QSplitter")));
        QVERIFY(ka != FormStateKey(&b, sb));
        // The program part of the key is the running program's file name under the same root seen
        // in formStateKey_data.
        QCOMPARE(ProgramKey(), QStringLiteral("Software\\Harnwick\\") + programFileName());
    }

    void splitterPositionsRoundTrip()
    {
        QTemporaryDir dir;
        RegistryStore reg(dir.filePath(QStringLiteral("r.conf")));
        SplitterKeeper keeper(reg);
        GridForm form;
        form.setObjectName(QStringLiteral("SplitForm"));
        auto *splitter = new QSplitter(&form);
        splitter->setObjectName(QStringLiteral("GridSplitter"));
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        // The splitter is sized and the form shown so that the handle has a real x to save and
        // compare.
        splitter->setGeometry(0, 0, 600, 300);
        form.resize(600, 300);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        splitter->setSizes({150, 450});
        keeper.SaveSplitterPos(&form, splitter);
        const QString key = FormStateKey(&form, splitter);
        const int saved = reg.readInteger(key, QStringLiteral("Left"), -1);
        // What is saved under Left is the x of the handle between the two panes, not a pane size.
        QCOMPARE(saved, splitter->handle(1)->x());

        splitter->setSizes({400, 200});
        keeper.RestoreSplitters(&form);
        // Restoring moves the handle back from the 400/200 split to the saved place.
        QCOMPARE(splitter->handle(1)->x(), saved);

        // A position the splitter cannot take deletes its key.
        reg.writeInteger(key, QStringLiteral("Left"), 100000);
        // 100000 lies beyond the 600-pixel splitter, so the restore drops the value and leaves the
        // handle where the last restore put it.
        keeper.RestoreSplitters(&form);
        QVERIFY(!reg.valueExists(key, QStringLiteral("Left")));
        QCOMPARE(splitter->handle(1)->x(), saved);
    }

    // Rows sit on either side of the 80 and 120 character steps: 3000 ms below 80, 6000 up to 119,
    // 9000 at 120.
    void hintTimes_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("ms");
        QTest::newRow("10 chars") << 10 << 3000;
        QTest::newRow("79 chars") << 79 << 3000;
        QTest::newRow("80 chars") << 80 << 6000;
        QTest::newRow("119 chars") << 119 << 6000;
        QTest::newRow("120 chars") << 120 << 9000;
    }
    void hintTimes()
    {
        QFETCH(int, length);
        QTEST(hintDisplayTime(QString(length, QLatin1Char('h'))), "ms");
    }

    // ScaleWidths scales the left edges and widths of the panel and its children by the factor,
    // keeps tops and heights, and rounds halves to the even neighbour.
    void scaleWidthsHalvesToEven()
    {
        QWidget form;
        QWidget &panel = *new QWidget(&form);
        panel.setGeometry(0, 0, 640, 100);
        auto *a = new QWidget(&panel);
        a->setGeometry(5, 10, 99, 20); // 5*1.5=7.5 -> 8, 99*1.5=148.5 -> 148
        auto *b = new QWidget(&panel);
        b->setGeometry(3, 40, 7, 20); // 4.5 -> 4, 10.5 -> 10
        auto *fixed = new QWidget(&panel);
        fixed->setFixedWidth(98); // 147
        ScaleWidths(&panel, 1.5);
        QCOMPARE(a->geometry(), QRect(8, 10, 148, 20));
        QCOMPARE(b->geometry(), QRect(4, 40, 10, 20));
        QCOMPARE(fixed->width(), 147);
        // The panel grows too, 640 times 1.5, while its height stays at 100.
        QCOMPARE(panel.width(), 960);
        QCOMPARE(panel.height(), 100);
    }

    void errorsForm()
    {
        TErrorsForm form;
        const QStringList lines = {QStringLiteral("first\tproblem"), QStringLiteral("second"),
                                   QString(400, QLatin1Char('w')) + QStringLiteral(" end")};
        form.setLines(lines, QStringLiteral("Problems"), true);
        QCOMPARE(form.windowTitle(), QStringLiteral("Problems"));
        QCOMPARE(form.footerText(), QStringLiteral("Total lines: 3"));
        QCOMPARE(form.grid()->rowCount(), 3);
        // Column 1 shows the text with the tab turned into spaces, while the selected and copied
        // lines below keep the tab.
        QVERIFY(form.grid()->item(0, 1)->text().contains(QStringLiteral("first        problem")));
        // Wrapped rows grow with their text.
        QVERIFY(form.grid()->rowHeight(2) > form.grid()->rowHeight(1));
        form.grid()->selectRow(0);
        // Multi selection lets the second selectRow add to the first instead of replacing it.
        form.grid()->setSelectionMode(QAbstractItemView::MultiSelection);
        form.grid()->selectRow(1);
        QCOMPARE(form.selectedLines(), QStringList({lines[0], lines[1]}));
        form.copySelected();
        // Copied lines are joined with CR LF, with no line end after the last.
        QCOMPARE(QApplication::clipboard()->text(), lines[0] + QStringLiteral("\r\n") + lines[1]);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lines.txt"));
        form.saveTo(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file holds each line as given, split on newlines; SkipEmptyParts drops the empty
        // piece a final line end would leave.
        QCOMPARE(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 lines);
    }

    void exceptionWindowShowsMessageAndCloses()
    {
        TMyExceptionDlg dlg;
        dlg.FormCaption = QStringLiteral("Dorvane");
        QString shownText, shownTitle;
        // showException only returns once its modal window closes, so the checks run from a
        // zero-time timer inside that window's loop and close it with Escape.
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TTExceptionForm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            shownText = form->message();
            shownTitle = form->windowTitle();
            // With DORVANE_SCREENSHOTS set, a picture of the window is saved in that folder.
            const QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                form->grab().save(dir + QStringLiteral("/exception-window.png"));
            }
            QTest::keyClick(form, Qt::Key_Escape);
        });
        dlg.showException(QStringLiteral("Field  NAME Not found"));
        QCOMPARE(shownText, QStringLiteral("Field  NAME Not found"));
        QCOMPARE(shownTitle, QStringLiteral("Dorvane"));
    }
};

QTEST_MAIN(TestWindowHelpers)
#include "tst_windowhelpers.moc"
