// The commander window: its layout, the current pane, keyboard habits.
#include "commander/dorvaneform.h"
#include "common/errors.h"
#include "common/registrystore.h"
#include "controls/dblookupgrid.h"
#include "controls/mynavigator.h"
#include "controls/myrecordcount.h"
#include "controls/recordview.h"

#include "app/gui/programwindows.h"
#include "designer/ui/designerform.h"
#include "desktop/tolmardesktop.h"
#include "support/helppage.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace dorvane;

// Each test builds its own TDorvaneForm over a RegistryStore file in m_dir, which lasts for the
// whole test object, so tests using r.conf share that file.
class TestDorvaneForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void fillsWorkAreaWithBothPanes()
    {
        RegistryStore reg(m_dir.filePath(QStringLiteral("r.conf")));
        TDorvaneForm form(reg);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Shown at its default size, the window takes the screen's whole available area, not a
        // fixed size.
        QCOMPARE(form.size(), form.screen()->availableGeometry().size());
        QCOMPARE(form.windowTitle(), QStringLiteral("Dorvane v1.1"));
        for (int side : {0, 1}) {
            QVERIFY(form.pane(side).alias->isVisible());
            QVERIFY(form.pane(side).tables->isVisible());
            QVERIFY(form.pane(side).grid->isVisible());
            // Each pane's button column stays narrow, at most 150 pixels, so most of the width
            // goes to the lists and grid.
            QVERIFY(form.pane(side).buttonPanel->width() <= 150);
            // Nothing can be done before a database is open.
            QVERIFY(!form.pane(side).copyBtn->isEnabled());
            QVERIFY(!form.pane(side).findBtn->isEnabled());
        }
        QCOMPARE(form.batchModeLabel()->text(), QStringLiteral("Append"));
        // Only when DORVANE_SCREENSHOTS names a folder is a picture of the window saved there;
        // mkpath makes the folder first if needed.
        const QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(form.grab().save(dir + QStringLiteral("/commander-window.png")));
        }
    }

    // SideOf gives 0 or 1 for every control of a pane, and each such control's object name begins
    // with L or R to match; a control outside both panes makes SideOf throw.
    void sideOfEveryPaneControl()
    {
        RegistryStore reg(m_dir.filePath(QStringLiteral("r.conf")));
        TDorvaneForm form(reg);
        for (int side : {0, 1}) {
            const PaneWidgets &p = form.pane(side);
            // Twenty controls per side, checked by the loop below for both sides.
            const QObject *controls[] = {
                p.browseBtn,        p.fastCopyBtn,  p.copyBtn,    p.findBtn,   p.deleteAllBtn,
                p.tolmarBtn,        p.indexInfoBtn, p.recCount,   p.alias,     p.tables,
                p.activeTable,      p.dbPathLabel,  p.grid,       p.navigator, p.tablesCaptPanel,
                p.aliasesCaptPanel, p.recView,      p.recViewBtn, p.relBtn,    p.statusBar};
            for (const QObject *c : controls) {
                QCOMPARE(form.SideOf(c), side);
                QCOMPARE(c->objectName().at(0), side == 0 ? QLatin1Char('L') : QLatin1Char('R'));
            }
        }
        // If SideOf returns instead of throwing, QFAIL ends the test; the catch then checks the
        // error's message word for word.
        try {
            form.SideOf(form.systemTablesChk());
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot find component`s panel"));
        }
    }

    // The window must be active before focus moves take effect, hence activateWindow and the wait
    // for activation.
    void focusMakesPaneCurrentAndTabSwitches()
    {
        RegistryStore reg(m_dir.filePath(QStringLiteral("r.conf")));
        TDorvaneForm form(reg);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.pane(1).alias->setFocus();
        // QTRY_COMPARE keeps the event loop running until the focus change has reached the form.
        QTRY_COMPARE(form.currentSide(), 1);
        // Focus outside the panes leaves the current pane as it is.
        form.systemTablesChk()->setFocus();
        QCOMPARE(form.currentSide(), 1);
        form.pane(1).alias->setFocus();
        // Tab from the right pane's alias list moves focus to the left pane's alias list and makes
        // the left pane current.
        QTest::keyClick(form.pane(1).alias, Qt::Key_Tab);
        QCOMPARE(form.currentSide(), 0);
        QCOMPARE(QApplication::focusWidget(), form.pane(0).alias);
        form.pane(0).tables->addItem(QStringLiteral("customer.dbf"));
        form.pane(1).tables->addItem(QStringLiteral("orders.dbf"));
        // With an entry in each tables list, Shift+Tab from the left alias list lands on the right
        // pane's tables list, and the right pane becomes current.
        QTest::keyClick(form.pane(0).alias, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(form.currentSide(), 1);
        QCOMPARE(QApplication::focusWidget(), form.pane(1).tables);
    }

    // ShiftFlag follows the Shift key's press and release sent to a pane control.
    void shiftFlagFollowsKeys()
    {
        RegistryStore reg(m_dir.filePath(QStringLiteral("r.conf")));
        TDorvaneForm form(reg);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyPress(form.pane(0).alias, Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(form.ShiftFlag());
        QTest::keyRelease(form.pane(0).alias, Qt::Key_Shift);
        QVERIFY(!form.ShiftFlag());
    }

    void maximiseTables()
    {
        RegistryStore reg(m_dir.filePath(QStringLiteral("r.conf")));
        TDorvaneForm form(reg);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QAbstractButton *max = form.findChild<QAbstractButton *>(QStringLiteral("MaxTablesBtn"));
        QVERIFY(max);
        // The grid's height before maximising, to show it grows afterwards.
        const int gridHeight = form.pane(0).grid->height();
        QTest::mouseClick(max, Qt::LeftButton);
        QVERIFY(form.tablesMaximized());
        QVERIFY(!form.pane(0).alias->isVisible());
        QVERIFY(form.pane(0).statusBar->isVisible());
        QVERIFY(form.pane(0).ctrlPanel->isVisible());
        // Polled, because the layout gives the grid its new height only after events are
        // processed.
        QTRY_VERIFY(form.pane(0).grid->height() > gridHeight);
        QTest::mouseClick(max, Qt::LeftButton);
        QVERIFY(!form.tablesMaximized());
        QVERIFY(form.pane(0).alias->isVisible());
        QVERIFY(!form.pane(0).statusBar->isVisible());
        // On restore the control panel is back under the command panel, where the pane normally
        // holds it.
        QCOMPARE(form.pane(0).ctrlPanel->parentWidget(), form.pane(0).commandPanel);
        // The same from the keyboard, wherever the focus is.
        form.pane(1).alias->setFocus();
        // Ctrl+M works from a control in the other pane and from the form itself, and the button's
        // checked state follows each toggle.
        QTest::keyClick(form.pane(1).alias, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(form.tablesMaximized());
        QVERIFY(max->isChecked());
        QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(!form.tablesMaximized());
        QVERIFY(!max->isChecked());
    }

    // A right double click maximises a grid over the whole window: nothing
    // of the other widgets shows beside it, also after the window is
    // resized, and a second double click puts it back.
    void maximisedGridHidesEverythingElse()
    {
        // A known size before showing, so the grid's normal geometry can be compared after it is
        // put back at the same size.
        RegistryStore reg(m_dir.filePath(QStringLiteral("r.conf")));
        TDorvaneForm form(reg);
        form.resize(1280, 800);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TDBLookupGrid *grid = form.pane(1).grid;
        // The grid's parent before maximising; restoring must return it there.
        QWidget *const home = grid->parentWidget();
        const QRect before = grid->geometry();
        // The viewport's centre, so both double clicks hit the grid's cells rather than its
        // headers.
        const QPoint at = grid->viewport()->rect().center();
        QTest::mouseDClick(grid->viewport(), Qt::RightButton, {}, at);
        QVERIFY(grid->isMaximized());
        // Two window sizes check that the maximised grid follows a resize rather than keeping its
        // first size.
        for (const QSize size : {QSize(1280, 800), QSize(1000, 700)}) {
            form.resize(size);
            // The grid covers the form's whole rectangle.
            QTRY_COMPARE(grid->geometry(), form.rect());
            // What the window shows is the grid and nothing else.
            QCOMPARE(form.grab().toImage().convertToFormat(QImage::Format_RGB32),
                     grid->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
        // Saved in the temporary folder, where it can be looked at after a run.
        QVERIFY(form.grab().save(m_dir.filePath(QStringLiteral("maximised.png"))));
        QTest::mouseDClick(grid->viewport(), Qt::RightButton, {}, at);
        QVERIFY(!grid->isMaximized());
        QCOMPARE(grid->parentWidget(), home);
        // Back at 1280 by 800, the grid must regain the exact geometry it had before maximising.
        form.resize(1280, 800);
        QTRY_COMPARE(grid->geometry(), before);
    }

    // At start the path and table boxes say that nothing is open, in grey,
    // rather than showing empty frames; the hint goes when there is a name.
    void emptyLabelsShowAHint()
    {
        RegistryStore reg(m_dir.filePath(QStringLiteral("r.conf")));
        TDorvaneForm form(reg);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Counts the pixels of a label's picture that match a colour exactly; more than 10 is
        // asked rather than a precise count, so font drawing can vary.
        const auto pixelsOf = [](QLabel *label, QColor color) {
            const QImage image = label->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixelColor(x, y) == color;
            return n;
        };
        // The hint is drawn in mid grey and a set name in pure green; after setText not one grey
        // pixel may remain.
        const QColor grey(0x80, 0x80, 0x80);
        const QColor lime(0x00, 0xFF, 0x00);
        for (int side : {0, 1}) {
            for (QLabel *label : {form.pane(side).dbPathLabel, form.pane(side).activeTable}) {
                QVERIFY(label->isVisible());
                QCOMPARE(label->text(), QString());
                QVERIFY2(pixelsOf(label, grey) > 10, qPrintable(label->objectName()));
                label->setText(QStringLiteral("ORDERS.DB"));
                QCOMPARE(pixelsOf(label, grey), 0);
                QVERIFY(pixelsOf(label, lime) > 10);
            }
        }
    }

    // The help page lists as not in this version exactly the pane buttons
    // whose windows the program lacks, and describes none of them.
    void helpPageNamesOnlyWindowsThatAreThere()
    {
        // page.found, page.absent and page.text come from the commander's help page.
        const test::HelpPage page = test::readHelpPage(QStringLiteral("commander.html"));
        QVERIFY(page.found);
        // The query module's windows, as the program fills them.
        RegistryStore reg(m_dir.filePath(QStringLiteral("help.conf")));
        TDorvaneForm form(reg);
        // The same query windows the program installs, so windowsThere reports what a user would
        // actually get.
        form.setQueryWindows(programWindows());
        const PaneButtons there = form.windowsThere();
        QStringList lacking;
        // The six captions in a fixed order; page.absent must list the lacking ones in that same
        // order.
        for (const auto &[caption, has] : {std::pair{"Copy all", there.copyAll},
                                           {"Find", there.find},
                                           {"Delete All", there.deleteAll},
                                           {"Tolmar", there.tolmar},
                                           {"Index info", there.indexInfo},
                                           {"Relations", there.relations}}) {
            if (!has)
                lacking << QString::fromLatin1(caption);
        }
        QCOMPARE(page.absent, lacking);
        // Each button lacking its window must not be named anywhere in the page's text.
        for (const QString &name : lacking)
            QVERIFY2(!page.text.contains(name), qPrintable(name));
    }

    // F1 shows the commander's help page; Escape closes it.  The page names
    // the settings file where the program keeps it.
    void helpOpensAndClosesWithEscape()
    {
        // Points XDG_CONFIG_HOME at the temporary folder only to get the settings file's path
        // relative to it, e.g. <tmp>/a/b.conf gives "a/b.conf", then sets the old value back
        // before the form is made.
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        const QString settings =
            QDir(m_dir.path()).relativeFilePath(RegistryStore::defaultFileName());
        qputenv("XDG_CONFIG_HOME", oldConfig);

        RegistryStore reg(m_dir.filePath(QStringLiteral("r.conf")));
        TDorvaneForm form(reg);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.pane(0).alias->setFocus();
        QTest::keyClick(form.pane(0).alias, Qt::Key_F1);
        // A QPointer becomes null when the help window is deleted, so the wait at the end checks
        // that Escape destroys the window, not just that it hides it.
        QPointer<QWidget> help = form.findChild<QWidget *>(QStringLiteral("HelpWindow"));
        QVERIFY(help);
        QVERIFY(help->isVisible());
        auto *browser = help->findChild<QTextBrowser *>();
        QVERIFY(browser);
        QCOMPARE(browser->documentTitle(), QStringLiteral("The commander window"));
        // The page shows the settings file under a literal $XDG_CONFIG_HOME/, followed by the
        // relative path found above.
        QVERIFY2(browser->toPlainText().contains(QStringLiteral("$XDG_CONFIG_HOME/") + settings),
                 qPrintable(settings));
        // Focus goes to the browser so the Escape key is handled inside the help window.
        browser->setFocus();
        QTest::keyClick(browser, Qt::Key_Escape);
        QTRY_VERIFY(!help);
    }
};

// Builds a full application object; the tests show windows, grab pictures and send keys.
QTEST_MAIN(TestDorvaneForm)
#include "tst_dorvaneform.moc"
