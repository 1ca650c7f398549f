// The style windows offscreen: "Visual properties" of a text look and of
// a band's look, the gradient editor, "Column properties" with its graph
// properties dialog and its cells' looks.  Each window is driven as a user
// would, what it changed is checked on the model, and each is shot to a
// PNG that must not be blank.

#include "common/colors.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "querydoc/colstyle.h"
#include "querydoc/columnstyleeditor.h"
#include "querydoc/typeddocfixture.h"
#include "report/cellstyle.h"
#include "report/ovqrlabel.h"
#include "report/reportelements.h"
#include "report/windows/columnstyleform.h"
#include "report/windows/gradienteditor.h"
#include "report/windows/lookform.h"
#include "report/windows/stylesample.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace dorvane;
using Cell = ColumnStyleEditor::Cell;
using dialogtesting::whenModal;
using dorvane::test::notBlank;
using dorvane::test::styleBytes;
using dorvane::test::TypedDoc;

namespace {

// Finds a widget by object name. A missing one is logged by name and returned as null, so the test
// output says which widget was not found.
template <class W> W *child(QWidget *window, const char *name)
{
    W *found = window->findChild<W *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no %s", name);
    return found;
}

void click(QWidget *window, const char *name)
{
    child<QAbstractButton>(window, name)->click();
}

// The next colour window answers with this colour.
void answerColor(const QColor &color)
{
    // The colour is captured by value because the handler runs later, when the dialog opens. Each
    // call must come before the click that opens the colour window.
    whenModal<QColorDialog>([color](QColorDialog *dialog) {
        dialog->setCurrentColor(color);
        dialog->accept();
    });
}

} // namespace

class TestStyleWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_shots;

    // Grabs the widget, checks the image is not blank, saves it in the temporary folder and
    // reloads the file to check what was written. It also copies the image to DORVANE_SCREENSHOTS
    // when that is set. QVERIFY failures return from shoot only, not from the calling test slot.
    void shoot(QWidget *widget, const QString &name)
    {
        const QImage image = widget->grab().toImage();
        QVERIFY2(notBlank(image), qPrintable(name));
        const QString path = m_shots.filePath(name + QStringLiteral(".png"));
        QVERIFY(image.save(path));
        QVERIFY(notBlank(QImage(path)));
        const QString shared = qEnvironmentVariable("DORVANE_SCREENSHOTS");
        if (!shared.isEmpty() && QDir().mkpath(shared))
            image.save(shared + QStringLiteral("/stylewindows_") + name + QStringLiteral(".png"));
    }

private slots:
    // Every shot is saved in m_shots, so the temporary folder must exist before any test runs.
    void initTestCase() { QVERIFY(m_shots.isValid()); }

    // Every control changes the sample at once; only OK gives the look to
    // the style.
    void textLookWindow()
    {
        // The first round cancels and the second accepts, each on a fresh default style compared
        // against a default-constructed one.
        for (bool ok : {false, true}) {
            TCellStyle style;
            const TCellStyle original;
            TQRVPropsForm form(LookRefs::of(style));
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(form.windowTitle(), QStringLiteral("Visual properties"));
            child<QCheckBox>(&form, "LeftLine")->click();
            child<QSpinBox>(&form, "LineWidth")->setValue(3);
            auto *align = child<QComboBox>(&form, "HorzAlign");
            align->setCurrentIndex(2);
            // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so
            // it is emitted by hand to act as the user's choice.
            emit align->activated(2);
            child<QCheckBox>(&form, "ShadowArt")->click();
            // The answer is registered before the click opens the colour window.
            answerColor(Qt::yellow);
            click(&form, "CellColorButton");
            const TOvQRLabel &sample = form.sample()->label();
            QVERIFY(sample.frame().drawLeft());
            QCOMPARE(sample.frame().width(), 3);
            QCOMPARE(sample.alignment(), Qt::Alignment(Qt::AlignHCenter));
            QCOMPARE(sample.color(), fromQColor(Qt::yellow));
            // While the form is open, only the sample has changed.
            QVERIFY(!style.Frame.drawLeft());
            if (!ok) {
                shoot(&form, QStringLiteral("visual_properties"));
                click(&form, "CancelBtn");
                QCOMPARE(style.Frame.width(), original.Frame.width());
                QCOMPARE(style.ArtPower.Color, original.ArtPower.Color);
                continue;
            }
            click(&form, "OKBtn");
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QVERIFY(style.Frame.drawLeft());
            QCOMPARE(style.Frame.width(), 3);
            QCOMPARE(style.ArtPower.Alignment, TextAlignment::Center);
            // The ShadowArt click toggles the asShadow bit relative to the default art style.
            QCOMPARE(style.ArtPower.ArtStyle, original.ArtPower.ArtStyle ^ asShadow);
            QCOMPARE(style.ArtPower.Color, fromQColor(Qt::yellow));
        }
    }

    // A band's look: no font, no art text; its gradient through the
    // gradient editor, which hands back its copy only on its OK.
    void bandLookWindow()
    {
        TWGradientBand band;
        // The starting colour count must differ from 3, so that setting 3 can be observed.
        const int colours = band.GradPower.Gradient.colorCount();
        QVERIFY(colours != 3);
        for (bool ok : {false, true}) {
            TQRVGradForm form(LookRefs::ofBandStyle(band));
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QVERIFY(!form.findChild<QWidget *>(QStringLiteral("FontBtn")));
            QVERIFY(!form.findChild<QWidget *>(QStringLiteral("Sunk3D")));
            // The editor's Cancel leaves the sample alone.
            whenModal<TGradientEditor>([](TGradientEditor *editor) {
                editor->findChild<QSpinBox *>(QStringLiteral("ColorCount"))->setValue(3);
                editor->reject();
            });
            click(&form, "BackGradBtn");
            QCOMPARE(form.sample()->label().gradient().colorCount(), colours);
            // The second gradient editor changes the count and presses OK, so its copy reaches the
            // sample.
            whenModal<TGradientEditor>([](TGradientEditor *editor) {
                editor->findChild<QSpinBox *>(QStringLiteral("ColorCount"))->setValue(3);
                click(editor, "OKBtn");
            });
            click(&form, "BackGradBtn");
            // Clicking BackGradient turns gradient use on; the band starts without it (checked
            // after Cancel).
            child<QCheckBox>(&form, "BackGradient")->click();
            QCOMPARE(form.sample()->label().gradient().colorCount(), 3);
            QVERIFY(form.sample()->label().useGradient());
            if (!ok) {
                shoot(&form, QStringLiteral("visual_properties_band"));
                click(&form, "CancelBtn");
                // Cancel leaves both the colour count and the gradient flag of the band as they
                // were.
                QCOMPARE(band.GradPower.Gradient.colorCount(), colours);
                QVERIFY(!band.GradPower.UseGradient);
                continue;
            }
            click(&form, "OKBtn");
            QCOMPARE(band.GradPower.Gradient.colorCount(), 3);
            QVERIFY(band.GradPower.UseGradient);
        }
    }

    void gradientEditor()
    {
        TOvGradient gradient;
        const TOvGradient original = gradient;
        // The editor works on its own copy of gradient, which is compared with original at the
        // end.
        TGradientEditor editor(gradient);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Gradient Editor"));
        auto *style = child<QComboBox>(&editor, "Style");
        // The Style combo's index is used as the gradient style enum value.
        style->setCurrentIndex(int(TOvGradient::gsAngleLine));
        child<QSpinBox>(&editor, "LineAngle")->setValue(30);
        QCOMPARE(editor.gradient().style(), TOvGradient::gsAngleLine);
        QCOMPARE(editor.gradient().lineAngle(), 30);
        // Copying colour 0 and pasting it into slot 1 makes the two equal before colour 1 is
        // chosen anew.
        editor.copyColor(0);
        editor.pasteColor(1);
        QCOMPARE(editor.gradient().color(1), editor.gradient().color(0));
        answerColor(Qt::red);
        editor.chooseColor(1);
        QCOMPARE(editor.gradient().color(1), fromQColor(Qt::red));
        auto *list = child<QListWidget>(&editor, "ColorList");
        // The list has one row per colour, and its row text follows colour 1 after the change.
        QCOMPARE(list->count(), gradient.colorCount());
        QCOMPARE(list->item(1)->text(), colorToString(fromQColor(Qt::red)));
        shoot(&editor, QStringLiteral("gradient_editor"));
        QVERIFY(gradient == original);

        // The static edit returns false when its window is cancelled.
        whenModal<TGradientEditor>([](TGradientEditor *e) { click(e, "CancelBtn"); });
        QVERIFY(!TGradientEditor::edit(gradient));
    }

    // AMOUNT on a graph without an X axis is refused with the window left
    // open; a string column cannot go on a graph, a memo cannot be a check
    // box.
    void columnProperties()
    {
        TypedDoc d;
        // Without an X-axis field, putting AMOUNT on a graph makes accept fail below.
        d.doc->Props.XAxisField.clear();
        d.amount->Caption = QStringLiteral("Amount");
        ColumnStyleEditor editor(d.amount->Style, *d.doc);
        TTolmarStyleForm form(editor, {});
        form.resize(form.sizeHint());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The title joins the column's name and its caption.
        QCOMPARE(form.windowTitle(), QStringLiteral("AMOUNT:Amount"));
        QVERIFY(!child<QWidget>(&form, "HelpBtn")->isVisible());
        // It fits the screen the program is checked on.
        QVERIFY(form.width() <= 1280 && form.height() <= 800);
        QVERIFY(child<QCheckBox>(&form, "FieldAsChkBoxChk")->isEnabled());
        QVERIFY(!child<QLineEdit>(&form, "FalseValEdit")->isEnabled());
        auto *graphType = child<QComboBox>(&form, "GraphTypeCombo");
        QVERIFY(!graphType->isEnabled());
        // FieldInGraph enables the graph type combo and the graph properties button.
        child<QCheckBox>(&form, "FieldInGraphChk")->click();
        QVERIFY(graphType->isEnabled());
        QVERIFY(child<QWidget>(&form, "GraphPropsBtn")->isEnabled());
        graphType->setCurrentIndex(1);
        emit graphType->activated(1);
        // Graph type 1 disables the graph properties button.
        QVERIFY(!child<QWidget>(&form, "GraphPropsBtn")->isEnabled());
        child<QCheckBox>(&form, "EquidistantChk")->click();
        child<QCheckBox>(&form, "XValueAsCntChk")->click();
        // Checking XValueAsCnt unchecks Equidistant, even though Equidistant was just clicked on.
        QVERIFY(!child<QCheckBox>(&form, "EquidistantChk")->isChecked());
        auto *xAxis = child<QComboBox>(&form, "GraphXAxisFieldCombo");
        QCOMPARE(xAxis->count(), 3); // none, NAME, DATE1
        shoot(&form, QStringLiteral("column_properties"));

        {
            // Error windows raised while this object exists are recorded instead of being shown.
            dialogtesting::ExceptionWindows errors;
            form.accept();
            QCOMPARE(errors.shown.size(), 1);
            QCOMPARE(errors.shown.front().message,
                     QStringLiteral("You must choose field for the X axis"));
        }
        QVERIFY(form.isVisible());
        // The refused accept left the window open and the column style untouched.
        QVERIFY(!d.amount->Style.FieldInGraph);
        // Index 2 is DATE1, after "none" and NAME.
        xAxis->setCurrentIndex(2);
        emit xAxis->activated(2);
        auto *tabs = child<QTabWidget>(&form, "PageControl");
        // The second tab is selected only so that it can be shot.
        tabs->setCurrentIndex(1);
        shoot(&form, QStringLiteral("column_properties_visual"));
        click(&form, "OKBtn");
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(d.amount->Style.FieldInGraph);
        QCOMPARE(d.amount->Style.GraphType(), 1);
        QVERIFY(d.amount->Style.XValueAsCnt && !d.amount->Style.Equidistant);
        QCOMPARE(d.doc->Props.XAxisField, QStringLiteral("DATE1"));

        // A name column may be a check box but a notes column may not; neither may be put on a
        // graph.
        for (TTolmarColumn *column : {d.notes, d.name}) {
            ColumnStyleEditor other(column->Style, *d.doc);
            TTolmarStyleForm otherForm(other, {});
            QCOMPARE(child<QCheckBox>(&otherForm, "FieldAsChkBoxChk")->isEnabled(),
                     column == d.name);
            QVERIFY(!child<QCheckBox>(&otherForm, "FieldInGraphChk")->isEnabled());
        }
    }

    // A cell's look edited with "..." shows on the cell's sample; Cancel
    // of the window then leaves the style's bytes as they were.
    void cellLookThenCancel()
    {
        TypedDoc d;
        const QByteArray before = styleBytes(d.amount->Style);
        bool acted = false;
        // The outer handler sets up the inner handler for the look window before it clicks
        // TitleLookBtn. A QVERIFY inside the lambda would return only from the lambda, so the
        // result is carried out in acted.
        whenModal<TTolmarStyleForm>([&acted](TTolmarStyleForm *form) {
            whenModal<TQRVPropsForm>([](TQRVPropsForm *look) {
                child<QSpinBox>(look, "LineWidth")->setValue(5);
                child<QCheckBox>(look, "TopLine")->click();
                click(look, "OKBtn");
            });
            click(form, "TitleLookBtn");
            const TOvQRLabel &sample = form->sample(Cell::Title)->label();
            // The title cell's sample must show the width and top line that were set in the look
            // window, above the fixed second caption line.
            acted = sample.frame().width() == 5 && sample.frame().drawTop() &&
                    sample.caption().endsWith(QLatin1String("\nSecond line of text"));
            click(form, "CancelBtn");
        });
        // The static EditColumnStyle returns false when its window is cancelled.
        QVERIFY(!TTolmarStyleForm::EditColumnStyle(d.amount->Style, *d.doc));
        QVERIFY(acted);
        QCOMPARE(styleBytes(d.amount->Style), before);
    }

    // The graph properties dialog of a line graph: its colour button
    // paints the panel, but the colour reaches the style only with the
    // dialog's OK.
    void graphPropertiesColourOnOk()
    {
        TypedDoc d;
        d.amount->Style.PointColor = colors::clBlack;
        // FieldInGraph is switched on so that the graph properties can be edited; black is the
        // colour that a cancel must leave.
        d.amount->Style.FieldInGraph = true;
        ColumnStyleEditor editor(d.amount->Style, *d.doc);
        TTolmarStyleForm form(editor, {});
        for (bool ok : {false, true}) {
            QString caption;
            // Each round opens the dialog; the colour answer is registered inside, before
            // PlineColorButton opens the colour window.
            whenModal<InputDlgWindow>([this, ok, &caption](InputDlgWindow *dialog) {
                caption = dialog->windowTitle();
                answerColor(Qt::green);
                qobject_cast<QAbstractButton *>(
                    dialog->dialog().controlByName(QStringLiteral("PlineColorButton")))
                    ->click();
                dialog->dialog().setCtrlValue(QStringLiteral("PointWidth"), QStringLiteral("9"));
                if (!ok) {
                    shoot(dialog, QStringLiteral("graph_properties"));
                    dialog->cancelButton()->click();
                } else {
                    dialog->okButton()->click();
                }
            });
            // editGraphProperties reports whether the dialog was accepted. Its changes land on
            // editor.copy(): black and width 0 after Cancel, green and 9 after OK.
            QCOMPARE(form.editGraphProperties(), ok);
            QCOMPARE(caption, QStringLiteral("Graph properties: Line"));
            QCOMPARE(editor.copy().PointColor, ok ? fromQColor(Qt::green) : colors::clBlack);
            QCOMPARE(editor.copy().PointWidth, ok ? 9 : 0);
        }
        // The column style itself keeps black, because the column form was never accepted.
        QCOMPARE(d.amount->Style.PointColor, colors::clBlack);
    }

    // A minimum height that is no number is refused while the window is
    // open, naming the cell; the style keeps its height.
    void minimumHeightCheckedBeforeClosing()
    {
        TypedDoc d;
        d.amount->Style.DataStyle.MinHeight = 4;
        ColumnStyleEditor editor(d.amount->Style, *d.doc);
        TTolmarStyleForm form(editor, {});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        child<QTabWidget>(&form, "PageControl")->setCurrentIndex(1);
        // Ticking the check box enables the height field.
        child<QCheckBox>(&form, "DataUseMinHeightChk")->click();
        auto *height = child<QLineEdit>(&form, "DataMinHeightEdit");
        QVERIFY(height->isEnabled());
        // Everything is selected first so that the typed text replaces 4 instead of being
        // appended.
        height->selectAll();
        QTest::keyClicks(height, QStringLiteral("abc"));
        dialogtesting::ExceptionWindows errors;
        click(&form, "OKBtn");
        QCOMPARE(errors.shown.size(), 1);
        QCOMPARE(errors.shown.front().message,
                 QStringLiteral("\"Min.height [mm]\" of Data needs a number, not \"abc\""));
        QVERIFY(form.isVisible());
        // Both the height and the unticked flag stay as they were, because OK was refused.
        QCOMPARE(d.amount->Style.DataStyle.MinHeight, 4.0);
        QVERIFY(!d.amount->Style.DataStyle.UseMinHeight);
    }
};

QTEST_MAIN(TestStyleWindows)
#include "tst_stylewindows.moc"
