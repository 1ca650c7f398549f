// Report elements and cell styles: their streams byte for byte, copying,
// the transfer of looks between elements and cell styles, and the reader's
// refusal of damaged lists.
#include "elementfixture.h"

#include "common/errors.h"
#include "common/streams.h"

#include <QBuffer>
#include <QtTest>
#include <functional>

using namespace dorvane;
using namespace dorvane::testing;

namespace {

// Runs a writer against an in-memory buffer and returns every byte it wrote.
QByteArray bytesOf(const std::function<void(QIODevice &)> &write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return buffer.data();
}

QByteArray elementBytes(const TWBasicCtrl &element)
{
    return bytesOf([&](QIODevice &s) { element.WriteToStream(s); });
}

QByteArray listBytes(const ElementList &list)
{
    return bytesOf([&](QIODevice &s) { WriteElements(list, s); });
}

QByteArray styleBytes(const TCellStyle &style)
{
    return bytesOf([&](QIODevice &s) { style.WriteToStream(s); });
}

QByteArray artBytes(const TArtPower &art)
{
    return bytesOf([&](QIODevice &s) { art.WriteToStream(s); });
}

// Reads one element of a code from bytes; the whole input must be used.
std::unique_ptr<TWBasicCtrl> readElement(int code, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    auto element = CreateElement(code);
    element->ReadFromStream(0, buffer);
    // Leftover bytes mean the reader took fewer bytes than the writer wrote, so they count as a
    // failure even when reading succeeded.
    if (!buffer.atEnd())
        throw Error(QStringLiteral("bytes left over"));
    return element;
}

// One data row per element code from 0 to ElementKind::Last, named by the code.
void addCodeRows()
{
    QTest::addColumn<int>("code");
    for (int code = 0; code <= ElementKind::Last; ++code)
        QTest::addRow("%d", code) << code;
}

// Parts of a cell style that an element takes and gives back.
enum Moved {
    // Bit flags, combined into one mask per element class in cellStyleTransfer_data.
    mFrame = 1,
    mColor = 2, // ArtPower.Color
    mGradPower = 4,
    mTransparent = 8,
    mArtPower = 16, // the whole text look
    mAlignment = 32,
    mFont = 64,
};

// Refs a holder fills.
enum Ref {
    // Bit flags, combined by filledRefs into a mask that lookRefs compares with the expected one.
    rFrame = 1,
    rTextLook = 2,
    rGradient = 4,
    rFont = 8,
    rTransparent = 16,
    rAutoSize = 32,
    rEnabled = 64,
    rAutoStretch = 128,
    rColor = 256,
};

int filledRefs(const LookRefs &r)
{
    // Sets one bit for each pointer in the holder that is not null.
    return (r.frame ? rFrame : 0) | (r.textLook ? rTextLook : 0) | (r.gradient ? rGradient : 0) |
           (r.font ? rFont : 0) | (r.transparent ? rTransparent : 0) |
           (r.autoSize ? rAutoSize : 0) | (r.enabled ? rEnabled : 0) |
           (r.autoStretch ? rAutoStretch : 0) | (r.color ? rColor : 0);
}

} // namespace

class TestElements : public QObject
{
    Q_OBJECT

private slots:
    // Writing, reading back and writing again gives the same bytes, and so
    // does a copy; the code of the element is its class's.
    void everyClassRoundTrips_data() { addCodeRows(); }
    void everyClassRoundTrips()
    {
        QFETCH(int, code);
        // The fixture's filled element has its fields set away from the defaults.
        const auto element = filled(code);
        QCOMPARE(ElementKindOf(element.get()), code);
        const QByteArray written = elementBytes(*element);
        // If the filled element wrote the same bytes as a fresh one, the round trip would prove
        // nothing about its fields.
        QVERIFY(written != elementBytes(*CreateElement(code)));

        const auto read = readElement(code, written);
        // Writing the read element again must give the same bytes, so no field is lost or changed
        // on the way through.
        QCOMPARE(elementBytes(*read), written);

        // The clone must keep both the class, which its code shows, and every streamed field.
        const auto copy = element->clone();
        QCOMPARE(ElementKindOf(copy.get()), code);
        QCOMPARE(elementBytes(*copy), written);
    }

    void defaultCellStyleMatchesTheLayout()
    {
        // The gradient block appears twice in the layout below, once after the text part and once
        // near the end.
        const QByteArray gradient = "05000000"
                                    "00009b00"
                                    "8686ff00"
                                    "c0c0ff00"
                                    "8686ff00"
                                    "00009b00"  // the report default's colours
                                    "02000000"  // line size
                                    "01000000"  // vertical lines
                                    "2d000000"; // angle 45
        const QByteArray hex = "00000000"
                               "00000000"
                               "01000000"
                               "0000"
                               "0000" // frame: no sides, black, width 1, solid, solid
                               "08000080"
                               "f5ffffff"
                               "00000000"
                               "08000000"
                               "05417269616c"
                               "00" // font: window text, height -11, pitch, size 8, Arial
                               "0000"
                               "ffffff00"
                               "00"
                               "00" // left, white, no word wrap, no clipping
                               + gradient +
                               "ffffffff" // no art image
                               "00000000"
                               "00"               // top, no art
                               "0000000000000000" // art style block
                               "00000000"
                               "00000000"
                               "00000000" // shadow colour, outline colour, shadow length
                               "00" +
                               gradient +
                               "00"
                               "00" // display format, edit format
                               "00"
                               "01"
                               "00" // transparent, visible, minimum height used
                               "0000000000000000";
        QCOMPARE(styleBytes(TCellStyle()).toHex(), hex);

        // The read starts from a fully set style, so the bytes only match if the read overwrites
        // every field with the stream's default values.
        TCellStyle read = fullStyle();
        QBuffer buffer;
        buffer.setData(QByteArray::fromHex(hex));
        buffer.open(QIODevice::ReadOnly);
        // The reader must take exactly the bytes of the layout, no more and no less.
        read.ReadFromStream(0, buffer);
        QVERIFY(buffer.atEnd());
        QCOMPARE(styleBytes(read).toHex(), hex);
    }

    void cellStyleStreamAndCopies()
    {
        const TCellStyle full = fullStyle();
        // In the last 15 bytes, the first four are the two formats: a length byte and one
        // character each. Three flag bytes and the final eight bytes follow them.
        const QByteArray written = styleBytes(full);
        // The display format comes before the edit format.
        QCOMPARE(written.right(8 + 3 + 4).left(4), QByteArray("\x01"
                                                              "D"
                                                              "\x01"
                                                              "E"));

        TCellStyle read;
        QBuffer buffer;
        buffer.setData(written);
        buffer.open(QIODevice::ReadOnly);
        read.ReadFromStream(0, buffer);
        QCOMPARE(read.DisplayFormat, QStringLiteral("D"));
        QCOMPARE(read.EditFormat, QStringLiteral("E"));
        QCOMPARE(styleBytes(read), written);

        // A failed read leaves the style as it was.
        for (int cut = 0; cut < written.size(); cut += 7) {
            // A prefix every seven bytes, starting with an empty one. Each must throw and leave a
            // fresh target equal to a default style, so the reader cannot apply anything part-way.
            TCellStyle target;
            QBuffer part;
            part.setData(written.left(cut));
            part.open(QIODevice::ReadOnly);
            QVERIFY_THROWS_EXCEPTION(StreamError, target.ReadFromStream(0, part));
            QCOMPARE(styleBytes(target), styleBytes(TCellStyle()));
        }

        TCellStyle look;
        // AssignLook moves the look (art power, frame, gradient, transparency) but not the formats
        // or the minimum height, which keep a fresh style's values.
        look.AssignLook(full);
        QCOMPARE(artBytes(look.ArtPower), artBytes(full.ArtPower));
        QVERIFY(look.Frame == full.Frame);
        QVERIFY(look.GradPower == full.GradPower);
        QVERIFY(look.Transparent);
        QVERIFY(!look.Visible);
        QVERIFY(look.EditFormat.isEmpty());
        QVERIFY(look.DisplayFormat.isEmpty());
        QVERIFY(!look.UseMinHeight);
        QCOMPARE(look.MinHeight, 0.0);

        TCellStyle all;
        // Assign copies everything, so the copy streams exactly like the source.
        all.Assign(full);
        QCOMPARE(styleBytes(all), written);
    }

    // The seven bytes after the set are filler: the writer puts a zero, the
    // shadow colour and the outline colour's low bytes there, the reader
    // takes any bytes.
    void artStyleBlock()
    {
        TArtPower art;
        art.ArtStyle = as3DRaise | asOutlined | asBitmapFit;
        art.ArtShadowColor = 0x11223344;
        art.ArtOutlineColor = 0x55667788;
        const QByteArray written = artBytes(art);
        // The last 20 bytes are the eight-byte block followed by three 32-bit values. The block's
        // first byte holds the style set, and the bytes after it are the filler this test checks.
        QCOMPARE(written.mid(written.size() - 20, 8).toHex(), QByteArray("3200443322118877"));

        QByteArray other = written;
        // Zeroes the seven filler bytes after the set byte.
        other.replace(other.size() - 19, 7, QByteArray(7, '\0'));
        TArtPower read;
        QBuffer buffer;
        buffer.setData(other);
        buffer.open(QIODevice::ReadOnly);
        read.ReadFromStream(buffer);
        QVERIFY(buffer.atEnd());
        QCOMPARE(read.ArtStyle, art.ArtStyle);
        // Writing again restores the writer's filler, so the writer fills those bytes from the
        // fields rather than from what was read.
        QCOMPARE(artBytes(read), written);
    }

    // A text power copies only the text part of an art power; an art power
    // copies the art part only from another art power.
    void powerCopies()
    {
        TArtPower full;
        fillArt(full);

        TTextPower text;
        // A text power takes font, alignment, colour and the wrap and clip flags from an art
        // power.
        text.Assign(full);
        QVERIFY(text.Font == full.Font);
        QCOMPARE(text.Alignment, full.Alignment);
        QCOMPARE(text.Color, full.Color);
        QVERIFY(text.WordWrap && text.TextClip);

        TArtPower fromText;
        // Assigning from a text power must give the same result as calling only the text-part
        // Assign, so the art fields stay at their defaults.
        fromText.Assign(text);
        TArtPower expected;
        expected.TTextPower::Assign(full);
        QCOMPARE(artBytes(fromText), artBytes(expected));
        QVERIFY(!fromText.UseArtPower);
        QVERIFY(fromText.ArtTextImage.isEmpty());

        TArtPower fromArt;
        fromArt.Assign(full);
        QCOMPARE(artBytes(fromArt), artBytes(full));
    }

    // An element handed one of another class copies the part of their
    // common ancestor; none is ignored.
    void assignFromAnotherClass()
    {
        const auto text = filled(ElementKind::DBText);
        TWLabel label;
        label.Caption = QStringLiteral("kept");
        // Name, art power, gradient and z-order come from the common ancestor, while the label's
        // own Caption is kept.
        label.Assign(text.get());
        QCOMPARE(label.Caption, QStringLiteral("kept"));
        QCOMPARE(label.Name, text->Name);
        QCOMPARE(label.ArtPower.ArtShadowLength, 5);
        QVERIFY(label.GradPower.UseGradient);
        QCOMPARE(label.ZOrder, 7);

        const QByteArray before = elementBytes(label);
        // A null source or target is ignored by all three calls, and the bytes show that nothing
        // changed.
        label.Assign(nullptr);
        label.GetFromCellStyle(nullptr);
        label.ApplyToCellStyle(nullptr);
        QCOMPARE(elementBytes(label), before);

        TWExpr expr;
        // An expression element takes Height from a band, but the band's ParentName does not come
        // across.
        expr.Assign(filled(ElementKind::Band).get());
        QCOMPARE(expr.Height, 12.5);
        QVERIFY(expr.ParentName.isEmpty());
    }

    // Values narrower than their slot, and texts longer than theirs.
    void narrowSlotsAndLongTexts()
    {
        TWShadowRect rect;
        rect.Curve = 70000;        // 0x11170: its low 16 bits are 0x1170
        rect.ShadowWidth = 0xFFFF; // comes back as -1
        rect.ZOrder = -1;
        // Curve keeps only its low 16 bits, ShadowWidth comes back from its 16-bit slot as signed,
        // and ZOrder keeps -1 whole.
        auto read = readElement(ElementKind::ShadowRect, elementBytes(rect));
        auto *r = static_cast<TWShadowRect *>(read.get());
        QCOMPARE(r->Curve, 0x1170);
        QCOMPARE(r->ShadowWidth, -1);
        QCOMPARE(r->ZOrder, -1);

        TWLabel label;
        label.Name = QString(300, QLatin1Char('n'));
        label.Caption = QString(70000, QLatin1Char('c'));
        // Name is cut to 255 characters and Caption to 65535, the largest lengths their slots can
        // hold.
        read = readElement(ElementKind::Label, elementBytes(label));
        QCOMPARE(read->Name, QString(255, QLatin1Char('n')));
        QCOMPARE(static_cast<TWLabel *>(read.get())->Caption, QString(65535, QLatin1Char('c')));
    }

    void listRoundTripAndDamage()
    {
        ElementList all;
        for (int code = 0; code <= ElementKind::Last; ++code)
            all.push_back(filled(code));
        const QByteArray written = listBytes(all);

        ElementList kept;
        kept.push_back(filled(ElementKind::Label));
        kept.push_back(filled(ElementKind::BasicCtrl));
        const QByteArray keptBytes = listBytes(kept);

        // Every prefix shorter than the full list must throw and leave the two kept elements in
        // place.
        for (int cut = 0; cut < written.size(); ++cut) {
            QBuffer buffer;
            buffer.setData(written.left(cut));
            buffer.open(QIODevice::ReadOnly);
            QVERIFY_THROWS_EXCEPTION(StreamError, ReadElements(kept, 0, buffer));
            if (kept.size() != 2)
                QFAIL(qPrintable(QStringLiteral("list changed at cut %1").arg(cut)));
        }
        // Failed reads left not just the count but also the contents of the two kept elements
        // unchanged.
        QCOMPARE(listBytes(kept), keptBytes);

        // A good read appends to the list rather than replacing it.
        QBuffer buffer;
        buffer.setData(written);
        buffer.open(QIODevice::ReadOnly);
        ReadElements(kept, 0, buffer);
        QVERIFY(buffer.atEnd());
        // One element per code, in code order, after the two that were already there.
        QCOMPARE(int(kept.size()), 2 + ElementKind::Last + 1);
        for (int code = 0; code <= ElementKind::Last; ++code)
            QCOMPARE(ElementKindOf(kept[2 + code].get()), code);
        // Without the two kept elements, the list must write the same bytes it was read from.
        kept.erase(kept.begin(), kept.begin() + 2);
        QCOMPARE(listBytes(kept), written);
    }

    void badListHeaders_data()
    {
        QTest::addColumn<QByteArray>("hex");
        // Each row starts with a 32-bit count, then a 32-bit code.
        QTest::newRow("code 20") << QByteArray("01000000"
                                               "14000000"
                                               "00");
        QTest::newRow("code -1") << QByteArray("01000000"
                                               "ffffffff"
                                               "00");
        QTest::newRow("code 127") << QByteArray("01000000"
                                                "7f000000"
                                                "00");
        // A negative count has to be refused rather than read as a very large one.
        QTest::newRow("negative count") << QByteArray("ffffffff"
                                                      "00000000"
                                                      "00");
        // A count far larger than the input must fail when the bytes run out.
        QTest::newRow("count beyond the bytes") << QByteArray("ffffff7f"
                                                              "00000000"
                                                              "00");
        // The first element reads fully before the bad code fails, and it must still not reach the
        // list.
        QTest::newRow("good element, then a bad code") << QByteArray("02000000"
                                                                     "00000000"
                                                                     "0141"
                                                                     "15000000"
                                                                     "00");
    }
    void badListHeaders()
    {
        QFETCH(QByteArray, hex);
        ElementList list;
        // A list that already holds one element, which every failed read must leave alone.
        list.push_back(filled(ElementKind::Shape));
        QBuffer buffer;
        buffer.setData(QByteArray::fromHex(hex));
        buffer.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(StreamError, ReadElements(list, 0, buffer));
        QCOMPARE(int(list.size()), 1);
        QCOMPARE(ElementKindOf(list[0].get()), int(ElementKind::Shape));
    }

    void unknownClassesHaveNoCode()
    {
        // A class derived from TWLabel gets no code: ElementKindOf accepts only the exact element
        // classes.
        struct Derived : TWLabel
        {};
        Derived derived;
        QCOMPARE(ElementKindOf(&derived), int(ElementKind::None));
        QCOMPARE(ElementKindOf(nullptr), int(ElementKind::None));
        // Codes outside the element kinds give no element.
        QVERIFY(!CreateElement(-1));
        QVERIFY(!CreateElement(20));
        // create() on an element makes a new element of the same class.
        QCOMPARE(ElementKindOf(CreateElement(ElementKind::Graph)->create().get()),
                 int(ElementKind::Graph));
    }

    // Enumerations are read from the low byte of their slot and checked.
    // The offset counts back from the end of a freshly created element's
    // bytes.
    void enumerationSlots_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("fromEnd");
        QTest::addColumn<QByteArray>("patch");
        // Each row patches a slot found by counting back from the end. An empty "rewritten" means
        // the patched value must make the read throw; otherwise the value written after reading
        // must equal "rewritten".
        QTest::addColumn<QByteArray>("rewritten"); // empty: the read fails

        // TWShape ends: BrushColor 4, BrushStyle 2, PenColor 4, PenStyle 2,
        // Shape 2, PenMode 4, PenWidth 4.
        QTest::newRow("shape kind 6")
            << int(ElementKind::Shape) << 10 << QByteArray("0600") << QByteArray();
        // Only the low byte is read, so a set high byte is dropped and written back as zero.
        QTest::newRow("shape kind, high byte set")
            << int(ElementKind::Shape) << 10 << QByteArray("0501") << QByteArray("0500");
        QTest::newRow("shape pen style 7")
            << int(ElementKind::Shape) << 12 << QByteArray("0700") << QByteArray();
        QTest::newRow("shape brush style 8")
            << int(ElementKind::Shape) << 18 << QByteArray("0800") << QByteArray();
        // fromEnd 8 lands on PenMode: PenWidth 4 + PenMode 4.
        QTest::newRow("shape pen mode 16")
            << int(ElementKind::Shape) << 8 << QByteArray("10000000") << QByteArray();
        // TWShadowRect ends: ... style slot 2, PenWidth 4, PenMode 4,
        // PenStyle 4, ShadowColor 4, ShadowStyle 4.
        QTest::newRow("shadow rectangle style slot 8")
            << int(ElementKind::ShadowRect) << 22 << QByteArray("0800") << QByteArray();
        // High bytes in a four-byte slot are dropped the same way as in a two-byte one.
        QTest::newRow("shadow rectangle pen style, high bytes set")
            << int(ElementKind::ShadowRect) << 12 << QByteArray("06010000")
            << QByteArray("06000000");
        QTest::newRow("shadow style 8")
            << int(ElementKind::ShadowRect) << 4 << QByteArray("08000000") << QByteArray();
        // TWSysData ends: Data 2, an empty Text 1.
        QTest::newRow("system data 8")
            << int(ElementKind::SysData) << 3 << QByteArray("0800") << QByteArray();
        // TWLabel ends: the art power's last 25 bytes (VertAlignment 4,
        // UseArtPower 1, block 8, three int32), AutoStretch, AutoSize, an
        // empty Caption 2.
        QTest::newRow("vertical alignment 3")
            << int(ElementKind::Label) << 29 << QByteArray("03000000") << QByteArray();
        // 24 back is the style set byte: caption 2, AutoSize 1, AutoStretch 1, then the last 20
        // art bytes (block 8 plus three int32).
        QTest::newRow("art style bit 7")
            << int(ElementKind::Label) << 24 << QByteArray("80") << QByteArray();
        // Before those: the text part's Alignment 2, Color 4, two bytes, the
        // default gradient 36 and an empty picture 4.
        QTest::newRow("text alignment 3")
            << int(ElementKind::Label) << 4 + 25 + 4 + 36 + 8 << QByteArray("0300") << QByteArray();
        // A frame ends: PenStyle 2, BrushStyle 2.
        QTest::newRow("frame pen style 7")
            << int(ElementKind::FrameCtrl) << 4 << QByteArray("0700") << QByteArray();
        // A gradient ends: Style 4, LineAngle 4.
        QTest::newRow("gradient style 6")
            << int(ElementKind::GradientBand) << 8 << QByteArray("06000000") << QByteArray();
        // TWRTF ends: Alignment 4, the default font record, no lines 4.
        const int fontSize = bytesOf([](QIODevice &s) { WriteFont(FontSpec(), s); }).size();
        // The font record's size is measured, so the offset does not depend on how WriteFont lays
        // it out.
        QTest::newRow("rich text alignment 3")
            << int(ElementKind::RTF) << 4 + fontSize + 4 << QByteArray("03000000") << QByteArray();
    }
    void enumerationSlots()
    {
        QFETCH(int, code);
        QFETCH(int, fromEnd);
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, rewritten);
        // A freshly created element, so every slot holds its default before the patch.
        QByteArray bytes = elementBytes(*CreateElement(code));
        // For "shape kind 6", at = size - 10 skips PenWidth 4 and PenMode 4 and lands on the
        // two-byte Shape slot.
        const int at = bytes.size() - fromEnd;
        const QByteArray slot = QByteArray::fromHex(patch);
        // The slot holds its default (zero, vertical lines for a gradient).
        const char was = code == ElementKind::GradientBand ? 1 : 0;
        // Checks that the offset really lands on the slot: the default value in the low byte, with
        // zeros after it.
        QCOMPARE(bytes.mid(at, slot.size()).toHex(),
                 (was + QByteArray(slot.size() - 1, '\0')).toHex());
        bytes.replace(at, slot.size(), slot);
        if (rewritten.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(StreamError, readElement(code, bytes));
            return;
        }
        // Reading and writing again shows how the patched slot is written back.
        const QByteArray again = elementBytes(*readElement(code, bytes));
        QCOMPARE(again.mid(at, slot.size()).toHex(), rewritten);
    }

    // What each class takes from a cell style and gives back.
    void cellStyleTransfer_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("moved");
        // Masks shared by related classes, each built from the Moved bits.
        const int band = mFrame | mColor | mGradPower;
        const int grad = mFrame | mGradPower | mTransparent;
        const int label = grad | mArtPower;
        const int rtf = grad | mColor | mAlignment | mFont;
        const int rows[][2] = {
            {ElementKind::BasicCtrl, 0},
            {ElementKind::FrameCtrl, mFrame},
            {ElementKind::Printable, mFrame},
            {ElementKind::CustomBand, mFrame | mColor},
            {ElementKind::GradientBand, band},
            {ElementKind::Band, band},
            {ElementKind::Group, band},
            {ElementKind::Child, band},
            {ElementKind::ShadowRect, grad | mColor},
            {ElementKind::Label, label},
            {ElementKind::DBText, label},
            {ElementKind::RTF, rtf},
            {ElementKind::DBRTF, rtf},
            {ElementKind::ChkBox, grad | mColor},
            {ElementKind::Shape, grad},
            {ElementKind::SysData, label},
            {ElementKind::Image, grad | mColor},
            {ElementKind::DBImage, grad | mColor},
            {ElementKind::Expr, label},
            {ElementKind::Graph, mFrame},
        };
        for (const auto &row : rows)
            QTest::addRow("%d", row[0]) << row[0] << row[1];
    }
    void cellStyleTransfer()
    {
        QFETCH(int, code);
        QFETCH(int, moved);
        const TCellStyle source = fullStyle();
        const TCellStyle fresh;
        // The element takes from a fully set style and gives to a fresh one, so only the parts it
        // carries differ from the defaults.
        auto element = CreateElement(code);
        element->GetFromCellStyle(&source);
        TCellStyle target;
        element->ApplyToCellStyle(&target);

        QVERIFY(target.Frame == (moved & mFrame ? source.Frame : fresh.Frame));
        QVERIFY(target.GradPower == (moved & mGradPower ? source.GradPower : fresh.GradPower));
        QCOMPARE(target.Transparent, bool(moved & mTransparent));
        // The expected art power starts from the defaults. The whole look is copied first, and
        // then the single parts named in the mask, so a class with mArtPower already has its
        // colour, alignment and font.
        TArtPower art = fresh.ArtPower;
        if (moved & mArtPower)
            art.Assign(source.ArtPower);
        if (moved & mColor)
            art.Color = source.ArtPower.Color;
        if (moved & mAlignment)
            art.Alignment = source.ArtPower.Alignment;
        if (moved & mFont)
            art.Font = source.ArtPower.Font;
        QCOMPARE(artBytes(target.ArtPower), artBytes(art));
        // The rest of a style is never an element's business.
        QVERIFY(target.Visible);
        QVERIFY(target.EditFormat.isEmpty() && target.DisplayFormat.isEmpty());
        QVERIFY(!target.UseMinHeight);
    }

    void lookRefs_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("refs");
        QTest::addColumn<QString>("colorField");
        // Masks of expected refs per class, built from the Ref bits.
        const int frame = rFrame | rEnabled;
        const int band = frame | rColor;
        const int grad = frame | rGradient | rTransparent;
        const int label = grad | rTextLook | rFont | rAutoSize | rAutoStretch | rColor;
        const int rtf = grad | rFont | rColor | rAutoStretch;
        // Names which field the colour ref must point to; an empty name goes with rows that have
        // no colour ref.
        const QString none, own = QStringLiteral("Color"), art = QStringLiteral("ArtPower.Color");
        QTest::newRow("basic") << int(ElementKind::BasicCtrl) << 0 << none;
        QTest::newRow("frame") << int(ElementKind::FrameCtrl) << frame << none;
        QTest::newRow("printable") << int(ElementKind::Printable) << frame << none;
        QTest::newRow("graph") << int(ElementKind::Graph) << frame << none;
        QTest::newRow("custom band") << int(ElementKind::CustomBand) << band << own;
        QTest::newRow("group") << int(ElementKind::Group) << band << own;
        QTest::newRow("shape") << int(ElementKind::Shape) << grad << none;
        QTest::newRow("label") << int(ElementKind::Label) << label << art;
        QTest::newRow("expression") << int(ElementKind::Expr) << label << art;
        QTest::newRow("rich text") << int(ElementKind::RTF) << rtf << own;
        QTest::newRow("data rich text") << int(ElementKind::DBRTF) << rtf << own;
        QTest::newRow("image") << int(ElementKind::Image) << (grad | rColor | rAutoSize) << own;
        QTest::newRow("data image") << int(ElementKind::DBImage) << (grad | rColor) << own;
        QTest::newRow("shadow rectangle") << int(ElementKind::ShadowRect) << (grad | rColor) << own;
        QTest::newRow("check box")
            << int(ElementKind::ChkBox) << (grad | rColor) << QStringLiteral("BackColor");
    }
    void lookRefs()
    {
        QFETCH(int, code);
        QFETCH(int, refs);
        QFETCH(QString, colorField);
        auto element = CreateElement(code);
        // The refs point into the element's own fields.
        const LookRefs r = LookRefs::of(element.get());
        QCOMPARE(filledRefs(r), refs);
        // An element's font ref must be the font of its text look, not a separate copy.
        if (r.textLook)
            QCOMPARE(r.font, &r.textLook->Font);
        if (!r.color)
            return;
        *r.color = 0x445566;
        // Writing through the colour ref must show up in the field named by colorField, which
        // proves where the pointer leads.
        TColor seen = 0;
        if (colorField == QLatin1String("ArtPower.Color"))
            seen = static_cast<TWCustomLabel *>(element.get())->ArtPower.Color;
        else if (colorField == QLatin1String("BackColor"))
            seen = static_cast<TWChkBox *>(element.get())->BackColor;
        else if (auto *b = dynamic_cast<TWCustomBand *>(element.get()))
            seen = b->Color;
        else if (auto *t = dynamic_cast<TWRTF *>(element.get()))
            seen = t->Color;
        else if (auto *t = dynamic_cast<TWDBRTF *>(element.get()))
            seen = t->Color;
        else if (auto *i = dynamic_cast<TWImage *>(element.get()))
            seen = i->Color;
        else if (auto *i = dynamic_cast<TWDBImage *>(element.get()))
            seen = i->Color;
        else if (auto *s = dynamic_cast<TWShadowRect *>(element.get()))
            seen = s->Color;
        QCOMPARE(seen, 0x445566);
    }

    void cellStyleLookRefs()
    {
        TCellStyle style;
        const LookRefs s = LookRefs::of(style);
        // A cell style has no autosize, enabled or autostretch refs, and its font and colour refs
        // point into its ArtPower.
        QCOMPARE(filledRefs(s), rFrame | rTextLook | rGradient | rFont | rTransparent | rColor);
        QCOMPARE(s.font, &style.ArtPower.Font);
        QCOMPARE(s.color, &style.ArtPower.Color);
    }
};

QTEST_MAIN(TestElements)
#include "tst_elements.moc"
