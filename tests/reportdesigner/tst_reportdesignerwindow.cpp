// The report designer's window offscreen on the sales by region (a SQLite
// file): mouse and keyboard edits, the property dialog, OK and what it
// records, Escape's question, a preview that records nothing, the changes
// review, and screenshots of the window, a property dialog and the
// changes review.
#include "designerfixture.h"

#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "dialogs/rtfeditor.h"
#include "dialogs/rtfwindowtesting.h"
#include "queryreport/changesmodel.h"
#include "report/ovqrimage.h"
#include "report/ovqrlabel.h"
#include "report/ovqrshape.h"
#include "reportdesigner/designgeometry.h"
#include "reportdesigner/items/designitems.h"
#include "reportdesigner/items/designscene.h"
#include "reportdesigner/ui/changesform.h"
#include "reportdesigner/ui/reportdesignerform.h"
#include "reportengine/reportband.h"
#include "reportengine/reportrichtext.h"
#include "reportengine/reportrunner.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGraphicsView>
#include <QMenu>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace dorvane;
using test::changeNames;
using test::DesignedReport;
using test::notBlank;
namespace dg = designgeometry;

// A Qt Test case: each private slot runs as one test on a fresh DesignedReport and a designer
// window, and m_shots is a temporary directory that keeps the screenshots for the run.
class TestReportDesignerWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_shots;

    // Fails the test if the grabbed image is blank, with the name in the failure message, then
    // saves it as name.png in the temporary directory. A failed check here returns from this
    // helper only, and the calling test is still marked failed.
    void shoot(QWidget *widget, const QString &name)
    {
        const QImage image = widget->grab().toImage();
        QVERIFY2(notBlank(image), qPrintable(name));
        QVERIFY(image.save(m_shots.filePath(name + QStringLiteral(".png"))));
        // When DORVANE_SCREENSHOTS names a directory, which is created if needed, a second copy
        // goes there with the prefix "reportdesigner_".
        const QString shared = qEnvironmentVariable("DORVANE_SCREENSHOTS");
        if (!shared.isEmpty() && QDir().mkpath(shared))
            image.save(shared + QStringLiteral("/reportdesigner_") + name + QStringLiteral(".png"));
    }

    // The centre of a component's item in the view's viewport.
    static QPoint centreOf(TTolmarReportDesigner &window, const QString &name)
    {
        // Looks the component up by name in the designer's report, then asks the scene for the
        // item that draws it.
        ComponentItem *item =
            window.scene()->itemOf(window.designer().report().findComponent(name));
        // With no item the result is QPoint(), the viewport's top-left corner, so a click aimed at
        // it lands there.
        if (!item)
            return QPoint();
        // Scrolls the view first so that the mapped point falls inside the viewport.
        window.view()->ensureVisible(item);
        // Item-local centre, then scene coordinates, then viewport coordinates, which is what the
        // QTest mouse calls expect.
        return window.view()->mapFromScene(item->mapToScene(item->boundingRect().center()));
    }

    // A plain left click with no modifiers on the component's centre, as computed by centreOf.
    static void click(TTolmarReportDesigner &window, const QString &name)
    {
        QTest::mouseClick(window.view()->viewport(), Qt::LeftButton, {}, centreOf(window, name));
    }

    // Finds a tool button by object name. The result is null if no button has that name.
    static QToolButton *button(TTolmarReportDesigner &window, const char *name)
    {
        return window.findChild<QToolButton *>(QString::fromLatin1(name));
    }

private slots:
    // Runs once before all tests: the sales file must be found and the screenshot directory
    // created.
    void initTestCase()
    {
        QVERIFY(!test::salesFile().isEmpty());
        QVERIFY(m_shots.isValid());
    }

    // Nudge H_ITEM with the keyboard, edit a caption in the property
    // dialog, delete D_QTY, OK: two changed elements and one marker.  The
    // next generation shows the edits, also after saving and loading.
    void editsRecordedAtOk()
    {
        // The window lives in the inner block, so the change list below is read after the window
        // has been destroyed.
        DesignedReport d;
        QString edited;
        {
            TTolmarReportDesigner window(d.designer(), {});
            window.show();
            // Waits until the window is exposed, so that the clicks reach a shown viewport.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.windowTitle(), QStringLiteral("Report design"));
            click(window, QStringLiteral("H_ITEM"));
            QCOMPARE(d.designer().selection()->name(), QStringLiteral("H_ITEM"));
            // Status panel 1 shows "name:kind" for the selection.
            QCOMPARE(window.statusText(1), QStringLiteral("H_ITEM:Label"));
            // Two Ctrl+Right nudges move H_ITEM. Status panel 0 must then match the geometry the
            // controller reports.
            QTest::keyClick(window.view(), Qt::Key_Right, Qt::ControlModifier);
            QTest::keyClick(window.view(), Qt::Key_Right, Qt::ControlModifier);
            QCOMPARE(window.statusText(0), d.designer().status().geometry);

            // The controls combo lists entries as "name: kind".
            auto *controls = window.findChild<QComboBox *>(QStringLiteral("CtrlsCombo"));
            const int city = controls->findText(QStringLiteral("H_CITY: Label"));
            QVERIFY(city >= 0);
            // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a
            // user's choice would be.
            controls->setCurrentIndex(city);
            emit controls->activated(city);
            QCOMPARE(d.designer().selection()->name(), QStringLiteral("H_CITY"));
            bool shown = false;
            // The handler is registered before the key press that opens the modal dialog, because
            // the dialog blocks until closed. The handler checks the title, shoots, sets the
            // caption and presses OK.
            dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *dialog) {
                shown = dialog->windowTitle() == QLatin1String("H_CITY: Label");
                shoot(dialog, QStringLiteral("property_dialog"));
                dialog->dialog().setCtrlValue(QStringLiteral("Caption"), QStringLiteral("Town"));
                dialog->okButton()->click();
            });
            // Alt+Return opens the property dialog for the selection.
            QTest::keyClick(window.view(), Qt::Key_Return, Qt::AltModifier);
            // shown is true only if the dialog opened and its title named H_CITY.
            QVERIFY(shown);
            QCOMPARE(d.find<TOvQRLabel>(QStringLiteral("H_CITY"))->caption(),
                     QStringLiteral("Town"));

            click(window, QStringLiteral("D_QTY"));
            QCOMPARE(d.designer().selection()->name(), QStringLiteral("D_QTY"));
            QTest::keyClick(window.view(), Qt::Key_Delete);
            // After Delete the component is gone from the report.
            QVERIFY(!d.find(QStringLiteral("D_QTY")));
            // Snapshot of the edited report, taken before OK. It is compared after reopening and
            // after reloading.
            edited = d.dump();
            button(window, "OkBtn")->click();
            // OK accepts the window and marks it modified.
            QCOMPARE(window.result(), int(QDialog::Accepted));
            QVERIFY(window.modified());
        }
        // The recorded order is H_CITY, H_ITEM, D_QTY, not the order of the edits, which began
        // with H_ITEM. The deleted control is recorded with the kind TWBasicCtrl.
        QCOMPARE(changeNames(d.doc().ChangeList()),
                 (QStringList{"H_CITY:TWLabel", "H_ITEM:TWLabel", "D_QTY:TWBasicCtrl"}));

        d.open();
        // The reopened report dumps exactly as the edited one did.
        QCOMPARE(d.dump(), edited);
        d.reload();
        QCOMPARE(d.dump(), edited);
    }

    // A preview prints the report; OK afterwards records nothing.
    void previewThenOkRecordsNothing()
    {
        int pages = 0;
        // The second option is a callback given the report. It prepares it with a ReportRunner and
        // keeps the page count, so pages > 0 proves the Print button reached it.
        DesignedReport d({nullptr, [&pages](Report &report) {
                              ReportRunner runner(&report);
                              pages = runner.prepare();
                          }});
        // Dump taken before the window opens. OK must leave the report identical to it.
        const QString generated = d.dump();
        TTolmarReportDesigner window(d.designer(), {});
        window.show();
        QVERIFY(button(window, "PrintBtn")->isEnabled());
        button(window, "PrintBtn")->click();
        QVERIFY(pages > 0);
        button(window, "OkBtn")->click();
        QVERIFY(!window.modified());
        QVERIFY(d.doc().ChangeList().empty());
        QCOMPARE(d.dump(), generated);
    }

    // Escape with edits that can be undone asks; No cancels, Yes is OK.
    void escapeAsks()
    {
        // Each answer gets its own report and window, so the two runs share no state.
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            DesignedReport d;
            TTolmarReportDesigner window(d.designer(), {});
            window.show();
            click(window, QStringLiteral("H_ITEM"));
            // A Ctrl+Down nudge gives the window an edit that can be undone.
            QTest::keyClick(window.view(), Qt::Key_Down, Qt::ControlModifier);
            QString question;
            // Registered before Escape, because the message box is modal. It records the question
            // and presses the chosen button.
            dialogtesting::whenModal<QMessageBox>([&](QMessageBox *box) {
                question = box->text();
                box->button(answer)->click();
            });
            QTest::keyClick(window.view(), Qt::Key_Escape);
            QCOMPARE(question, QStringLiteral("Current work is not saved. Save?"));
            // Both answers close the window. Only the result and the recorded changes differ.
            QVERIFY(!window.isVisible());
            if (answer == QMessageBox::No) {
                QCOMPARE(window.result(), int(QDialog::Rejected));
                QVERIFY(d.doc().ChangeList().empty());
            } else {
                QCOMPARE(window.result(), int(QDialog::Accepted));
                // Yes records just the nudged component.
                QCOMPARE(changeNames(d.doc().ChangeList()), QStringList{"H_ITEM:TWLabel"});
            }
        }
        // Nothing to undo: Escape closes without asking.
        DesignedReport d;
        // No handler is registered here, so the window must close without showing a modal box.
        TTolmarReportDesigner window(d.designer(), {});
        window.show();
        QTest::keyClick(window.view(), Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // The keyboard: Tab walks, Shift+arrows size, Ctrl+Z and Ctrl+Shift+Z
    // undo and redo, Ctrl++ and Ctrl+- zoom; a drag of the selector moves.
    void keyboardAndMouse()
    {
        DesignedReport d;
        TTolmarReportDesigner window(d.designer(), {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Short alias for the controller that all checks below read.
        ReportDesignerController &c = d.designer();
        // Tab starts at Band1 and then goes to TitleLabel. Shift+Backtab steps back.
        QTest::keyClick(window.view(), Qt::Key_Tab);
        QCOMPARE(c.selection()->name(), QStringLiteral("Band1"));
        QTest::keyClick(window.view(), Qt::Key_Tab);
        QCOMPARE(c.selection()->name(), QStringLiteral("TitleLabel"));
        QTest::keyClick(window.view(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(c.selection()->name(), QStringLiteral("Band1"));

        // The zoom starts at 80, and each Ctrl+Plus or Ctrl+Minus moves it by 10.
        QCOMPARE(c.zoom(), 80);
        QTest::keyClick(window.view(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(c.zoom(), 90);
        QTest::keyClick(window.view(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(c.zoom(), 80);

        click(window, QStringLiteral("H_PRICE"));
        auto *price = d.find<ReportPrintable>(QStringLiteral("H_PRICE"));
        const double width = price->width();
        QTest::keyClick(window.view(), Qt::Key_Right, Qt::ShiftModifier);
        // Shift+Right widens by one screen pixel at zoom 80, stored in millimetres through
        // dg::toMm.
        QCOMPARE(price->width(), width + dg::toMm(1, 80));
        // Ctrl+Z undoes the resize exactly, and Ctrl+Shift+Z redoes it.
        QTest::keyClick(window.view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(price->width(), width);
        QTest::keyClick(window.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(price->width(), width + dg::toMm(1, 80));

        // A drag from inside the selection moves it by what the pointer
        // moved, and nothing else.
        const double left = price->left();
        const QPoint from = centreOf(window, QStringLiteral("H_PRICE"));
        QTest::mousePress(window.view()->viewport(), Qt::LeftButton, {}, from);
        // The move is sent by hand with LeftButton among the held buttons, so the viewport sees it
        // as a drag between press and release.
        QMouseEvent move(QEvent::MouseMove, from + QPoint(12, 0),
                         window.view()->viewport()->mapToGlobal(from + QPoint(12, 0)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.view()->viewport(), &move);
        QTest::mouseRelease(window.view()->viewport(), Qt::LeftButton, {}, from + QPoint(12, 0));
        // Compared in pixels at zoom 80: a 12-pixel pointer move gives a 12-pixel shift of the
        // left edge.
        QCOMPARE(dg::toPixels(price->left(), 80), dg::toPixels(left, 80) + 12);
        // The drag leaves the width, including the redone resize, unchanged.
        QCOMPARE(price->width(), width + dg::toMm(1, 80));

        // A click on a band's empty part selects the band; outside the
        // bands the selection stays.
        QTest::mouseClick(window.view()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        // (2, 2) lies outside every band, so H_PRICE stays selected.
        QCOMPARE(c.selection()->name(), QStringLiteral("H_PRICE"));
    }

    // Add new component: the menu's kinds, enabled with a selection, the
    // chart never.
    void addMenu()
    {
        DesignedReport d;
        TTolmarReportDesigner window(d.designer(), {});
        window.show();
        // The window's "add new component" menu holds 12 actions.
        QMenu *menu = window.addMenu();
        QCOMPARE(menu->actions().size(), 12);
        // Emitting aboutToShow refreshes the enabled states without opening the menu.
        emit menu->aboutToShow();
        // With nothing selected every action is off.
        for (QAction *action : menu->actions())
            QVERIFY(!action->isEnabled());
        click(window, QStringLiteral("D_ITEM"));
        emit menu->aboutToShow();
        for (QAction *action : menu->actions())
            QCOMPARE(action->isEnabled(), action->text() != QLatin1String("Chart"));
        // The third action adds a label. It is named Label1 and becomes the selection.
        menu->actions().at(2)->trigger();
        QCOMPARE(d.designer().selection()->name(), QStringLiteral("Label1"));
        QCOMPARE(window.statusText(1), QStringLiteral("Label1:Label"));
    }

    // A name another component has is refused when the name item is left,
    // and the dialog stays open.
    void propertyDialogRefusesATakenName()
    {
        DesignedReport d;
        TTolmarReportDesigner window(d.designer(), {});
        window.show();
        click(window, QStringLiteral("H_ITEM"));
        QStringList messages;
        // Kept outside the lambda so the handler can reach the dialog between the two attempts.
        TInputDLG *dialog = nullptr;
        bool stayed = false;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            dialog = &w->dialog();
            // The error handler collects messages instead of showing them.
            dialog->errorHandler = [&](const QString &m) { messages << m; };
            dialog->setCtrlValue(QStringLiteral("CtrlName"), QStringLiteral("H_CITY"));
            // The taken name is refused and the dialog must stay visible. The free name "Article"
            // is then accepted and closes it.
            w->tryAccept();
            stayed = w->isVisible();
            dialog->setCtrlValue(QStringLiteral("CtrlName"), QStringLiteral("Article"));
            w->tryAccept();
        });
        // showProperties opens the modal dialog for the selection, and the handler above runs
        // inside it.
        window.showProperties();
        QVERIFY(stayed);
        QVERIFY2(messages.contains(QStringLiteral("Component with name H_CITY already exists")),
                 qPrintable(messages.join(u'|')));
        // The rename reaches both the report and the controls combo.
        QVERIFY(d.find(QStringLiteral("Article")));
        auto *controls = window.findChild<QComboBox *>(QStringLiteral("CtrlsCombo"));
        QVERIFY(controls->findText(QStringLiteral("Article: Label")) >= 0);
    }

    // The dialog's own windows: a colour for a panel, a picture file (one
    // that is no picture is named and changes nothing), the expression
    // builder's button off without the program's window.
    void propertyDialogWindows()
    {
        // Makes a 4x4 picture and a file named .png that holds no picture.
        test::PictureFiles pictures;
        const QString png = pictures.picture(QStringLiteral("dot.png"), QSize(4, 4));
        const QString bad = pictures.notPicture(QStringLiteral("bad.png"));

        DesignedReport d;
        // askPictureFile takes from the front, so the first click gets the bad file and the second
        // gets the picture.
        QStringList files{bad, png};
        ReportDesignerOptions options;
        // The colour question is answered with a fixed colour, so no colour dialog opens.
        options.properties.askColor = [](QWidget *, const QColor &) {
            return std::optional<QColor>(QColor(0, 128, 255));
        };
        options.properties.askPictureFile = [&files](QWidget *) { return files.takeFirst(); };
        TTolmarReportDesigner window(d.designer(), options);
        window.show();
        ReportDesignerController &c = d.designer();
        // With Band5 selected, addControl puts the new component in that band and returns it.
        c.selectName(QStringLiteral("Band5"));
        auto *shape = qobject_cast<TOvQRShape *>(c.addControl(ElementKind::Shape));
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            qobject_cast<QAbstractButton *>(w->dialog().controlByName(QStringLiteral("C2Button")))
                ->click();
            w->tryAccept();
        });
        window.showProperties();
        // The colour from askColor, after fromQColor, becomes the shape's brush colour.
        QCOMPARE(shape->brushColor(), fromQColor(QColor(0, 128, 255)));

        c.selectName(QStringLiteral("Band5"));
        auto *img = qobject_cast<TOvQRImage *>(c.addControl(ElementKind::Image));
        QStringList messages;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            w->dialog().errorHandler = [&messages](const QString &m) { messages << m; };
            auto *open = qobject_cast<QAbstractButton *>(
                w->dialog().controlByName(QStringLiteral("ImageBtn")));
            // Two clicks: the bad file yields one message and leaves the image unchanged, then the
            // picture loads.
            open->click();
            open->click();
            w->tryAccept();
        });
        window.showProperties();
        // Exactly one message, for the bad file and naming its path.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.front().startsWith(QStringLiteral("Cannot read the picture ") + bad),
                 qPrintable(messages.front()));
        // The loaded image has the 4x4 size of the picture file.
        QCOMPARE(img->picture().image().size(), QSize(4, 4));

        auto *total = d.find(QStringLiteral("SUM_QTY"));
        QVERIFY(c.select(total));
        bool builderOff = false;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            // With these options the expression builder's button is disabled. The dialog is
            // cancelled, so nothing changes.
            builderOff = !w->dialog().controlByName(QStringLiteral("ExprBtn"))->isEnabled();
            w->cancelButton()->click();
        });
        window.showProperties();
        QVERIFY(builderOff);
    }

    // A rich text's "Text" opens the rich text editor on its lines; the
    // text it gives back, as rich text, is what OK sets.
    void propertyDialogEditsRichText()
    {
        DesignedReport d;
        TTolmarReportDesigner window(d.designer(), {});
        window.show();
        ReportDesignerController &c = d.designer();
        c.selectName(QStringLiteral("Band5"));
        // Adds a rich text component to Band5 and takes it as ReportRichText.
        auto *rich = qobject_cast<ReportRichText *>(c.addControl(ElementKind::RTF));
        QVERIFY(rich);
        bool missed = false;
        // Both handlers share missed, which must still be false at the end.
        dialogtesting::whenModal<InputDlgWindow>(
            [&](InputDlgWindow *w) {
                auto *text = qobject_cast<QAbstractButton *>(
                    w->dialog().controlByName(QStringLiteral("RTFLines")));
                QVERIFY(text && text->isEnabled());
                // The editor's handler is registered inside the dialog's handler, before the click
                // on "Text" opens the editor.
                dialogtesting::whenModal<TRTFEditor>(
                    [&](TRTFEditor *editor) {
                        editor->editor()->setPlainText(QStringLiteral("Total of the region"));
                        editor->editor()->selectAll();
                        // Bold is applied to the whole text because all of it is selected.
                        editor->action(QStringLiteral("BoldButton"))->trigger();
                        test::answerTextFormat(-1, &missed);
                        editor->action(QStringLiteral("CloseBtn"))->trigger();
                    },
                    &missed);
                text->click();
                w->tryAccept();
            },
            &missed);
        window.showProperties();
        QVERIFY(!missed);
        // The stored lines are joined with CR LF and must read as RTF text with the bold control
        // word before the text.
        const QString stored = rich->lines().join(QLatin1String("\r\n"));
        QVERIFY2(stored.startsWith(QStringLiteral("{\\rtf1")), qPrintable(stored));
        QVERIFY(stored.contains(QStringLiteral("\\b Total of the region")));
    }

    // The window at zoom 80 and 200 with a selection, and the changes
    // review with a change cancelled.
    void screenshotsAndChangesReview()
    {
        DesignedReport d;
        TTolmarReportDesigner window(d.designer(), {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        click(window, QStringLiteral("H_ITEM"));
        // The click shows the selection frame.
        QVERIFY(window.scene()->selector()->isVisible());
        shoot(&window, QStringLiteral("zoom80"));
        // Setting the zoom on the designer also moves the ZoomBar slider, and the selection frame
        // is recomputed at zoom 200.
        window.designer().setZoom(200);
        QCOMPARE(window.findChild<QSlider *>(QStringLiteral("ZoomBar"))->value(), 200);
        QCOMPARE(window.scene()->selector()->frame(),
                 dg::pixelRect(*d.find(QStringLiteral("H_ITEM")), 200));
        shoot(&window, QStringLiteral("zoom200"));

        // Ctrl+Left nudges H_ITEM, giving one change, and deleting D_CITY gives a second.
        QTest::keyClick(window.view(), Qt::Key_Left, Qt::ControlModifier);
        click(window, QStringLiteral("D_CITY"));
        QTest::keyClick(window.view(), Qt::Key_Delete);
        QStringList rows;
        // The changes review is modal, so its handler is registered before the button click.
        dialogtesting::whenModal<TChangesForm>([&](TChangesForm *form) {
            // The review window opens at 454 by 292.
            QCOMPARE(form->size(), QSize(454, 292));
            for (const auto &row : form->model().rows())
                rows << row.text + u'|' + ChangesModel::stateText(row.state);
            // Cancels row 0, the H_ITEM change, before OK.
            form->model().toggleCancel(0);
            shoot(form, QStringLiteral("changes_review"));
            form->accept();
        });
        button(window, "ChangesBtn")->click();
        // The row texts keep the model's leading spaces. H_ITEM is listed with the kind TQRLabel.
        QCOMPARE(rows, (QStringList{"       H_ITEM:TQRLabel|Changed", "   D_CITY|Deleted"}));
        // Cancelling the row puts H_ITEM's left edge back to 72.2, while the deletion of D_CITY
        // stays.
        QCOMPARE(d.find<ReportPrintable>(QStringLiteral("H_ITEM"))->left(), 72.2);
        QVERIFY(!d.find(QStringLiteral("D_CITY")));
    }
};

// QTEST_MAIN makes main() with an application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReportDesignerWindow)
#include "tst_reportdesignerwindow.moc"
