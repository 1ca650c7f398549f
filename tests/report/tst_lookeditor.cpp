// The look windows without their widgets: which controls a holder's look
// references bring, a change shown on the sample at once and taken back
// into the references only on accept, values a control refuses, the
// gradient edited on a copy, and an element edited this way against the
// control it was recorded from.

#include "common/errors.h"
#include "report/cellstyle.h"
#include "report/lookeditor.h"
#include "report/ovqrlabel.h"
#include "report/reportelements.h"

#include "support/errortext.h"
#include <QBuffer>

#include <QTest>
#include <memory>

using namespace dorvane;
using dorvane::test::errorOf;

namespace {

// Serializes the whole style into an in-memory buffer so two snapshots can be compared byte for
// byte; changeThenTakeBack uses this to show that no edit reaches the style before accept.
QByteArray bytesOf(const TCellStyle &style)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    style.WriteToStream(buffer);
    return buffer.data();
}

// Keeps the editor's own order, so comparing the result against a list checks both which controls
// are offered and the order they come in.
QStringList namesOf(const LookEditor &editor)
{
    QStringList names;
    for (const LookControl &c : editor.controls())
        names << c.name;
    return names;
}

// Every expected control list in this file starts with these frame controls, and each case appends
// its holder-specific names after them.
const QStringList kFrame{"LineWidth", "LineStyle", "FrameStyle", "LineColor",
                         "LeftLine",  "RightLine", "TopLine",    "BottomLine"};
// The art-style check boxes are expected only for a cell style and a label, straight after the
// frame controls.
const QStringList kArt{"Sunk3D",      "Raise3D",      "ShadowArt",  "ImageArt",
                       "OutlinedArt", "StretchedArt", "GradientArt"};
const QStringList kTextLook{"EdgeColor", "ShadowColor", "ShadowLength", "VertAlign",
                            "HorzAlign", "ArtPower",    "WordWrap"};

} // namespace

class TestLookEditor : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a holder, a window and the exact ordered control list; the holder is an int
    // so that a cell style (-1) and element codes fit in one column.
    void controlsPerHolder_data()
    {
        QTest::addColumn<int>("holder"); // an element code, or -1 for a cell style
        QTest::addColumn<int>("window");
        QTest::addColumn<QStringList>("controls");
        const int text = int(LookWindow::Text);
        const int gradient = int(LookWindow::Gradient);
        // A cell style has TextClip but not AutoSize, Enabled or AutoStretch, which the label row
        // adds between Transparent and TextClip.
        QTest::newRow("cell style")
            << -1 << text
            << kFrame + kArt + QStringList{"CellColor",    "EdgeColor",   "ShadowColor",
                                           "ShadowLength", "VertAlign",   "HorzAlign",
                                           "ArtPower",     "WordWrap",    "BackGradient",
                                           "Transparent",  "TextClip",    "FontBtn",
                                           "BackGradBtn",  "TextGradBtn", "ImageBtn"};
        QTest::newRow("label") << int(ElementKind::Label) << text
                               << kFrame + kArt +
                                      QStringList{"CellColor",    "EdgeColor",   "ShadowColor",
                                                  "ShadowLength", "VertAlign",   "HorzAlign",
                                                  "ArtPower",     "WordWrap",    "BackGradient",
                                                  "Transparent",  "AutoSize",    "Enabled",
                                                  "AutoStretch",  "TextClip",    "FontBtn",
                                                  "BackGradBtn",  "TextGradBtn", "ImageBtn"};
        // A band offers no font and no art text, in either window.
        QTest::newRow("band, text window")
            << int(ElementKind::Band) << text << kFrame + QStringList{"CellColor", "Enabled"};
        // The band's list is the same in the gradient window as in the text window, so the window
        // alone does not decide the controls.
        QTest::newRow("band") << int(ElementKind::Band) << gradient
                              << kFrame + QStringList{"CellColor", "Enabled"};
        // A shape has no CellColor, but otherwise it lists the same controls in the same order as
        // the image row below.
        QTest::newRow("shape") << int(ElementKind::Shape) << gradient
                               << kFrame + QStringList{"BackGradient", "BackGradBtn", "Enabled",
                                                       "Transparent"};
        QTest::newRow("image") << int(ElementKind::Image) << gradient
                               << kFrame + QStringList{"CellColor", "BackGradient", "BackGradBtn",
                                                       "Enabled", "Transparent"};
        // Rich text expects the same list as an image.
        QTest::newRow("rich text") << int(ElementKind::RTF) << gradient
                                   << kFrame + QStringList{"CellColor", "BackGradient",
                                                           "BackGradBtn", "Enabled", "Transparent"};
    }
    // A control shows only when the references carry its value, in the
    // window's order.
    void controlsPerHolder()
    {
        QFETCH(int, holder);
        QFETCH(int, window);
        QFETCH(QStringList, controls);
        TCellStyle style;
        // The element is declared before refs and editor, so it is destroyed after them. A
        // negative holder creates no element, and the references then come from the local style.
        const std::unique_ptr<TWBasicCtrl> element = holder >= 0 ? CreateElement(holder) : nullptr;
        const LookRefs refs = element ? LookRefs::of(element.get()) : LookRefs::of(style);
        const LookEditor editor(refs, LookWindow(window));
        QCOMPARE(namesOf(editor), controls);
        // Only the part of a control's property path before the first dot must be a Qt property of
        // the sample; for a path written A.B, only A is looked up. On failure the message is the
        // full path.
        for (const LookControl &c : editor.controls())
            QVERIFY2(editor.sample().metaObject()->indexOfProperty(
                         c.property.split('.').front().constData()) >= 0,
                     c.property.constData());
    }

    // A band style of a print group carries its gradient.
    void bandStyleCarriesItsGradient()
    {
        // The gradient flag is switched on before the editor opens, so the editor's initial
        // BackGradient value can be checked against it.
        TWGradientBand band;
        band.GradPower.UseGradient = true;
        LookEditor editor(LookRefs::ofBandStyle(band), LookWindow::Gradient);
        // Unlike the plain band row in controlsPerHolder, a band style also offers BackGradient
        // and BackGradBtn, but no Transparent.
        const QStringList expected =
            kFrame + QStringList{"CellColor", "BackGradient", "BackGradBtn", "Enabled"};
        QCOMPARE(namesOf(editor), expected);
        QCOMPARE(editor.value(QStringLiteral("BackGradient")), QVariant(true));
        // A look without a transparency flag shows opaque.
        QVERIFY(!editor.sample().transparent());
        // Only after accept does the false value reach band.GradPower.
        editor.setValue(QStringLiteral("BackGradient"), false);
        editor.accept();
        QVERIFY(!band.GradPower.UseGradient);
    }

    // Every change shows on the sample at once; the style changes only when
    // the window's OK takes the sample's look back.
    void changeThenTakeBack()
    {
        TCellStyle style;
        // The font name is set before the snapshot, so the sample's first caption line shows it.
        style.ArtPower.Font.name = QStringLiteral("Courier New");
        // This snapshot is compared after all the edits and before accept.
        const QByteArray before = bytesOf(style);
        LookEditor editor(LookRefs::of(style), LookWindow::Text);
        // The sample caption is the font name followed by a fixed second line, so a font change
        // shows up as a caption change at 159.
        QCOMPARE(editor.sample().caption(), QStringLiteral("Courier New\nSecond line of text"));
        editor.setValue(QStringLiteral("LineWidth"), 3);
        editor.setValue(QStringLiteral("LeftLine"), true);
        // LineStyle 2 shows on the sample as PenStyle::Dot (checked below); HorzAlign 2 and
        // VertAlign 1 show as horizontal and vertical centring.
        editor.setValue(QStringLiteral("LineStyle"), 2);
        editor.setValue(QStringLiteral("Sunk3D"), true);
        editor.setValue(QStringLiteral("OutlinedArt"), true);
        editor.setValue(QStringLiteral("HorzAlign"), 2);
        editor.setValue(QStringLiteral("VertAlign"), 1);
        editor.setValue(QStringLiteral("CellColor"), QVariant::fromValue(colors::clRed));
        editor.setValue(QStringLiteral("ShadowLength"), 20);
        editor.setValue(QStringLiteral("Transparent"), true);
        // The font control is read, modified and set back as one FontSpec, so the name and bold
        // change together in one setValue.
        FontSpec font = editor.value(QStringLiteral("FontBtn")).value<FontSpec>();
        font.name = QStringLiteral("Arial");
        font.bold = true;
        editor.setValue(QStringLiteral("FontBtn"), QVariant::fromValue(font));

        const TOvQRLabel &sample = editor.sample();
        QCOMPARE(sample.frame().width(), 3);
        QVERIFY(sample.frame().drawLeft() && !sample.frame().drawRight());
        QCOMPARE(sample.frame().penStyle(), PenStyle::Dot);
        // Sunk3D and OutlinedArt are kept together as one combined flag set.
        QCOMPARE(sample.artStyle(), as3DSunk | asOutlined);
        QCOMPARE(sample.alignment(), Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(sample.vertAlignment(), VertAlignment::tvAlignCenter);
        QCOMPARE(sample.color(), colors::clRed);
        QCOMPARE(sample.caption(), QStringLiteral("Arial\nSecond line of text"));
        QCOMPARE(editor.value(QStringLiteral("OutlinedArt")), QVariant(true));
        // Setting Sunk3D leaves Raise3D reading false.
        QCOMPARE(editor.value(QStringLiteral("Raise3D")), QVariant(false));
        // Unchanged bytes show that none of the setValue calls touched the style itself.
        QCOMPARE(bytesOf(style), before);

        editor.accept();
        QCOMPARE(style.Frame.width(), 3);
        QVERIFY(style.Frame.drawLeft());
        QCOMPARE(style.Frame.penStyle(), PenStyle::Dot);
        QCOMPARE(style.ArtPower.ArtStyle, as3DSunk | asOutlined);
        // The same choice that the sample holds as Qt::AlignHCenter reaches the style as
        // TextAlignment::Center.
        QCOMPARE(style.ArtPower.Alignment, TextAlignment::Center);
        QCOMPARE(style.ArtPower.VertAlignment, VertAlignment::tvAlignCenter);
        QCOMPARE(style.ArtPower.Color, colors::clRed);
        QCOMPARE(style.ArtPower.ArtShadowLength, 20);
        QCOMPARE(style.ArtPower.Font.name, QStringLiteral("Arial"));
        QVERIFY(style.ArtPower.Font.bold);
        QVERIFY(style.Transparent);
    }

    // A value outside a control's range is refused and leaves the sample as
    // it was; a control the references do not carry is not there.
    void refusals()
    {
        TWBand band;
        // A plain band in the gradient window offers no FontBtn (see controlsPerHolder), which the
        // last check relies on.
        LookEditor editor(LookRefs::of(&band), LookWindow::Gradient);
        // A copy of the frame is taken before any refused values so it can be compared whole
        // afterwards.
        const TOvFrame before = editor.sample().frame();
        // The expected message names the control by its caption ("Line width"), not by its name,
        // and quotes the refused value.
        QCOMPARE(errorOf([&] { editor.setValue(QStringLiteral("LineWidth"), 10); }),
                 QStringLiteral("\"Line width\" cannot take the value 10"));
        QCOMPARE(errorOf([&] { editor.setValue(QStringLiteral("FrameStyle"), 8); }),
                 QStringLiteral("\"Frame style\" cannot take the value 8"));
        // A value of the wrong type (text for a colour) is refused in the same way as a number out
        // of range.
        QCOMPARE(errorOf([&] { editor.setValue(QStringLiteral("CellColor"), "red"); }),
                 QStringLiteral("\"Color\" cannot take the value red"));
        QVERIFY(editor.sample().frame() == before);
        // Reading a control that is not there is also an error, but this one names the control by
        // its name.
        QCOMPARE(errorOf([&] { editor.value(QStringLiteral("FontBtn")); }),
                 QStringLiteral("The look window has no control FontBtn"));
    }

    // The gradient editor works on a copy: the sample changes only when the
    // copy is given back.
    void gradientOnACopy()
    {
        TCellStyle style;
        LookEditor editor(LookRefs::of(style), LookWindow::Text);
        // Reading TextGradBtn yields a TOvGradient value; the edits below change only this local
        // copy.
        TOvGradient copy = editor.value(QStringLiteral("TextGradBtn")).value<TOvGradient>();
        const TOvGradient shown = editor.sample().artTextGradient();
        copy.setColorCount(2);
        copy.setColor(1, colors::clLime);
        // Editing the copy left the sample's text gradient unchanged.
        QVERIFY(editor.sample().artTextGradient() == shown);
        editor.setValue(QStringLiteral("TextGradBtn"), QVariant::fromValue(copy));
        QVERIFY(editor.sample().artTextGradient() == copy);
        // A non-gradient value for the gradient control is refused; its caption is "Text".
        QCOMPARE(errorOf([&] { editor.setValue(QStringLiteral("TextGradBtn"), 5); }),
                 QStringLiteral("\"Text\" cannot take the value 5"));
        editor.accept();
        // Accept carries the given-back copy on to ArtPower.ArtTextGradient.
        QVERIFY(style.ArtPower.ArtTextGradient == copy);
    }

    // An element recorded from a label, edited in the look window: the
    // label no longer has its look until the element is applied, and an
    // edit left alone takes back exactly what was recorded.
    void editedElementAgainstItsControl()
    {
        TOvQRLabel label;
        label.setCaption(QStringLiteral("Total"));
        label.setArtShadowLength(5);
        TWLabel element;
        // The element records the caption and the shadow length of 5 from the label.
        element.GetFromControl(&label);
        {
            // The inner scope destroys this editor before the second editor is built on the same
            // element.
            LookEditor untouched(LookRefs::of(&element), LookWindow::Text);
            untouched.accept();
            // Accepting with no edits writes back the recorded values exactly, so the element
            // still matches the label.
            QVERIFY(element.SameAs(&label));
        }
        LookEditor editor(LookRefs::of(&element), LookWindow::Text);
        editor.setValue(QStringLiteral("ShadowLength"), 9);
        editor.setValue(QStringLiteral("AutoStretch"), true);
        editor.setValue(QStringLiteral("Enabled"), false);
        // setValue alone leaves the element alone; it still matches the label.
        QVERIFY(element.SameAs(&label));
        editor.accept();
        QVERIFY(!element.SameAs(&label));
        // Applying the element pushes shadow length 9, AutoStretch and Enabled onto the label,
        // after which they match again.
        element.ApplyToControl(&label);
        QVERIFY(element.SameAs(&label));
        QCOMPARE(label.artShadowLength(), 9);
        QVERIFY(label.autoStretch());
        QVERIFY(!label.enabled());
        // The caption is not one of the look controls, so it survives the round trip.
        QCOMPARE(label.caption(), QStringLiteral("Total"));
    }

    void windowForElements()
    {
        // Codes for text-bearing elements get the text window, and the rest get the gradient
        // window.
        for (int code :
             {ElementKind::Label, ElementKind::DBText, ElementKind::SysData, ElementKind::Expr})
            QCOMPARE(LookEditor::windowFor(code), LookWindow::Text);
        for (int code : {ElementKind::Band, ElementKind::Group, ElementKind::RTF,
                         ElementKind::Shape, ElementKind::ChkBox, ElementKind::Image})
            QCOMPARE(LookEditor::windowFor(code), LookWindow::Gradient);
    }
};

QTEST_MAIN(TestLookEditor)
#include "tst_lookeditor.moc"
