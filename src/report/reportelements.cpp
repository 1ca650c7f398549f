/*
 * Serializes, copies and styles a hierarchy of report elements, and maps each class to and from an
 * integer kind code. Each class reads and writes its own fields right after its base class does,
 * so a stream holds an element's fields from the root class down, and every reader must consume
 * exactly what its writer produced, in the same order and widths. Assign and the cell-style pair
 * are layered the same way: each level touches its own fields only when the other object has that
 * level. Lists are stored as a count followed by a code and a body per element, and the code table
 * builds the right class on read. LookRefs gathers pointers to whichever look fields an element or
 * style has and leaves the rest unset.
 */
#include "report/reportelements.h"

#include "common/streams.h"
#include "report/cellstyle.h"
#include "report/slotstreams.h"

#include <typeinfo>

namespace dorvane {

namespace {

// Yields null both for a null element and for one whose dynamic type does not derive from T, which
// is how each Assign below skips the fields a source lacks.
template <class T> const T *as(const TWBasicCtrl *element)
{
    return dynamic_cast<const T *>(element);
}

// Counts and lengths narrower than 32 bits keep their low 16 bits and come
// back with the sign.
void writeLow16(int value, QIODevice &s)
{
    // For example 40000 is written as 0x9C40 and reads back as -25536, while anything from -32768
    // to 32767 round-trips unchanged.
    WriteInt16(qint16(value), s);
}

} // namespace

// TWBasicCtrl

void TWBasicCtrl::ReadFromStream(int version, QIODevice &s)
{
    // None of the readers here branch on the version; each level only passes it down to its base.
    Q_UNUSED(version)
    Name = ReadShortStr(s);
}

void TWBasicCtrl::WriteToStream(QIODevice &s) const
{
    // Subclasses append their fields after this, so the name always leads an element's body.
    WriteShortStr(Name, s);
}

void TWBasicCtrl::Assign(const TWBasicCtrl *source)
{
    // A null source changes nothing here, and the overrides below behave the same because as()
    // also returns null for it.
    if (source)
        Name = source->Name;
}

std::unique_ptr<TWBasicCtrl> TWBasicCtrl::create() const
{
    // Each concrete class returns its own type; clone depends on that to copy the dynamic type and
    // not just the base.
    return std::make_unique<TWBasicCtrl>();
}

std::unique_ptr<TWBasicCtrl> TWBasicCtrl::clone() const
{
    auto copy = create();
    // create and Assign are both virtual, so cloning a TWLabel gives a TWLabel, and Assign copies
    // every level from the name down to the caption.
    copy->Assign(this);
    return copy;
}

// TWFrameCtrl

void TWFrameCtrl::ReadFromStream(int version, QIODevice &s)
{
    // Height, Width, Enabled and Frame must stay in the writer's order, since nothing in the
    // stream marks where one field ends and the next begins.
    TWBasicCtrl::ReadFromStream(version, s);
    Height = ReadDouble(s);
    Width = ReadDouble(s);
    Enabled = ReadBool(s);
    Frame.read(s);
}

void TWFrameCtrl::WriteToStream(QIODevice &s) const
{
    TWBasicCtrl::WriteToStream(s);
    WriteDouble(Height, s);
    WriteDouble(Width, s);
    WriteBool(Enabled, s);
    Frame.write(s);
}

void TWFrameCtrl::Assign(const TWBasicCtrl *source)
{
    TWBasicCtrl::Assign(source);
    // For a source that is only a TWBasicCtrl, the name above is still copied but size, Enabled
    // and frame keep their values.
    if (const auto *e = as<TWFrameCtrl>(source)) {
        Height = e->Height;
        Width = e->Width;
        Enabled = e->Enabled;
        assignFrame(Frame, e->Frame);
    }
}

void TWFrameCtrl::GetFromCellStyle(const TCellStyle *style)
{
    // Only the frame is exchanged with a style; size and Enabled are not touched.
    if (style)
        assignFrame(Frame, style->Frame);
}

void TWFrameCtrl::ApplyToCellStyle(TCellStyle *style) const
{
    // Mirror of GetFromCellStyle, writing the same field the other way; a null style is ignored.
    if (style)
        assignFrame(style->Frame, Frame);
}

std::unique_ptr<TWBasicCtrl> TWFrameCtrl::create() const
{
    return std::make_unique<TWFrameCtrl>();
}

// TWCustomBand

void TWCustomBand::ReadFromStream(int version, QIODevice &s)
{
    TWFrameCtrl::ReadFromStream(version, s);
    // Colors here and in the other classes are stored as 32-bit integers.
    Color = ReadInt32(s);
    ForceNewColumn = ReadBool(s);
    ForceNewPage = ReadBool(s);
}

void TWCustomBand::WriteToStream(QIODevice &s) const
{
    TWFrameCtrl::WriteToStream(s);
    WriteInt32(Color, s);
    WriteBool(ForceNewColumn, s);
    WriteBool(ForceNewPage, s);
}

void TWCustomBand::Assign(const TWBasicCtrl *source)
{
    TWFrameCtrl::Assign(source);
    // A plain frame source stops after the frame-level fields above, leaving the band's color and
    // page flags as they were.
    if (const auto *e = as<TWCustomBand>(source)) {
        Color = e->Color;
        ForceNewColumn = e->ForceNewColumn;
        ForceNewPage = e->ForceNewPage;
    }
}

void TWCustomBand::GetFromCellStyle(const TCellStyle *style)
{
    TWFrameCtrl::GetFromCellStyle(style);
    // A band's fill color is tied to the style's text-look color, the same ArtPower.Color that
    // images and shadow rectangles map to.
    if (style)
        Color = style->ArtPower.Color;
}

void TWCustomBand::ApplyToCellStyle(TCellStyle *style) const
{
    TWFrameCtrl::ApplyToCellStyle(style);
    if (style)
        style->ArtPower.Color = Color;
}

std::unique_ptr<TWBasicCtrl> TWCustomBand::create() const
{
    return std::make_unique<TWCustomBand>();
}

// TWGradientBand, TWBand, TWChild

void TWGradientBand::ReadFromStream(int version, QIODevice &s)
{
    TWCustomBand::ReadFromStream(version, s);
    // The gradient follows all band fields, so TWGroup's expression comes after it in the stream.
    GradPower.ReadFromStream(s);
}

void TWGradientBand::WriteToStream(QIODevice &s) const
{
    TWCustomBand::WriteToStream(s);
    GradPower.WriteToStream(s);
}

void TWGradientBand::Assign(const TWBasicCtrl *source)
{
    TWCustomBand::Assign(source);
    if (const auto *e = as<TWGradientBand>(source))
        GradPower.Assign(e->GradPower);
}

void TWGradientBand::GetFromCellStyle(const TCellStyle *style)
{
    TWCustomBand::GetFromCellStyle(style);
    if (style)
        GradPower.Assign(style->GradPower);
}

void TWGradientBand::ApplyToCellStyle(TCellStyle *style) const
{
    TWCustomBand::ApplyToCellStyle(style);
    if (style)
        style->GradPower.Assign(GradPower);
}

std::unique_ptr<TWBasicCtrl> TWGradientBand::create() const
{
    return std::make_unique<TWGradientBand>();
}

// Streaming, copying and styling of a TWBand come from TWGradientBand; this override is what makes
// clone produce a TWBand.
std::unique_ptr<TWBasicCtrl> TWBand::create() const
{
    return std::make_unique<TWBand>();
}

// Same as TWBand: only the created type differs from TWGradientBand.
std::unique_ptr<TWBasicCtrl> TWChild::create() const
{
    return std::make_unique<TWChild>();
}

// TWGroup

void TWGroup::ReadFromStream(int version, QIODevice &s)
{
    TWGradientBand::ReadFromStream(version, s);
    // Read after every band and gradient field, matching the order in WriteToStream.
    Expression = ReadShortStr(s);
    ReprintOnNewPage = ReadBool(s);
}

void TWGroup::WriteToStream(QIODevice &s) const
{
    TWGradientBand::WriteToStream(s);
    WriteShortStr(Expression, s);
    WriteBool(ReprintOnNewPage, s);
}

void TWGroup::Assign(const TWBasicCtrl *source)
{
    TWGradientBand::Assign(source);
    if (const auto *e = as<TWGroup>(source)) {
        Expression = e->Expression;
        ReprintOnNewPage = e->ReprintOnNewPage;
    }
}

std::unique_ptr<TWBasicCtrl> TWGroup::create() const
{
    return std::make_unique<TWGroup>();
}

// TWPrintable, TWGraph

void TWPrintable::ReadFromStream(int version, QIODevice &s)
{
    TWFrameCtrl::ReadFromStream(version, s);
    ParentName = ReadShortStr(s);
    Left = ReadDouble(s);
    Top = ReadDouble(s);
    // Read as 16 bits and written through writeLow16, so only ZOrder values inside the int16 range
    // survive a save and reload.
    ZOrder = ReadInt16(s);
}

void TWPrintable::WriteToStream(QIODevice &s) const
{
    TWFrameCtrl::WriteToStream(s);
    WriteShortStr(ParentName, s);
    WriteDouble(Left, s);
    WriteDouble(Top, s);
    writeLow16(ZOrder, s);
}

void TWPrintable::Assign(const TWBasicCtrl *source)
{
    TWFrameCtrl::Assign(source);
    if (const auto *e = as<TWPrintable>(source)) {
        ParentName = e->ParentName;
        Left = e->Left;
        Top = e->Top;
        ZOrder = e->ZOrder;
    }
}

std::unique_ptr<TWBasicCtrl> TWPrintable::create() const
{
    return std::make_unique<TWPrintable>();
}

// TWGraph inherits everything else from TWPrintable; only its created type is its own.
std::unique_ptr<TWBasicCtrl> TWGraph::create() const
{
    return std::make_unique<TWGraph>();
}

// TWGradCtrl

void TWGradCtrl::ReadFromStream(int version, QIODevice &s)
{
    TWPrintable::ReadFromStream(version, s);
    GradPower.ReadFromStream(s);
    // Transparent follows the gradient on both sides; swapping them in one method alone would
    // misread every later field.
    Transparent = ReadBool(s);
}

void TWGradCtrl::WriteToStream(QIODevice &s) const
{
    TWPrintable::WriteToStream(s);
    GradPower.WriteToStream(s);
    WriteBool(Transparent, s);
}

void TWGradCtrl::Assign(const TWBasicCtrl *source)
{
    TWPrintable::Assign(source);
    if (const auto *e = as<TWGradCtrl>(source)) {
        GradPower.Assign(e->GradPower);
        Transparent = e->Transparent;
    }
}

void TWGradCtrl::GetFromCellStyle(const TCellStyle *style)
{
    TWPrintable::GetFromCellStyle(style);
    // Transparent and the gradient are taken on top of whatever the base level takes from the
    // style.
    if (style) {
        Transparent = style->Transparent;
        GradPower.Assign(style->GradPower);
    }
}

void TWGradCtrl::ApplyToCellStyle(TCellStyle *style) const
{
    TWPrintable::ApplyToCellStyle(style);
    if (style) {
        style->Transparent = Transparent;
        style->GradPower.Assign(GradPower);
    }
}

std::unique_ptr<TWBasicCtrl> TWGradCtrl::create() const
{
    return std::make_unique<TWGradCtrl>();
}

// TWShadowRect

void TWShadowRect::ReadFromStream(int version, QIODevice &s)
{
    TWGradCtrl::ReadFromStream(version, s);
    Color = ReadInt32(s);
    BrushColor = ReadInt32(s);
    PenColor = ReadInt32(s);
    // Curve and ShadowWidth are 16 bits in the stream and go out through writeLow16, while the
    // colors and pen width around them are 32 bits.
    Curve = ReadInt16(s);
    ShadowWidth = ReadInt16(s);
    Rounded = ReadBool(s);
    // BrushStyle is a 16-bit enum here but ShadowStyle, read last, is 32 bits, and PenMode is read
    // as 32 bits too; changing the width on one side only breaks reading of every field after it.
    BrushStyle = slotio::readEnum16(s, dorvane::BrushStyle::DiagCross);
    PenWidth = ReadInt32(s);
    PenMode = slotio::lowByteUpTo(ReadInt32(s), 15);
    PenStyle = slotio::readEnum32(s, dorvane::PenStyle::InsideFrame);
    ShadowColor = ReadInt32(s);
    ShadowStyle = slotio::readEnum32(s, dorvane::BrushStyle::DiagCross);
}

void TWShadowRect::WriteToStream(QIODevice &s) const
{
    TWGradCtrl::WriteToStream(s);
    WriteInt32(Color, s);
    WriteInt32(BrushColor, s);
    WriteInt32(PenColor, s);
    writeLow16(Curve, s);
    writeLow16(ShadowWidth, s);
    WriteBool(Rounded, s);
    slotio::writeEnum16(BrushStyle, s);
    WriteInt32(PenWidth, s);
    slotio::writeEnum32(PenMode, s);
    slotio::writeEnum32(PenStyle, s);
    WriteInt32(ShadowColor, s);
    slotio::writeEnum32(ShadowStyle, s);
}

void TWShadowRect::Assign(const TWBasicCtrl *source)
{
    TWGradCtrl::Assign(source);
    if (const auto *e = as<TWShadowRect>(source)) {
        Color = e->Color;
        BrushColor = e->BrushColor;
        PenColor = e->PenColor;
        Curve = e->Curve;
        ShadowWidth = e->ShadowWidth;
        Rounded = e->Rounded;
        BrushStyle = e->BrushStyle;
        PenWidth = e->PenWidth;
        PenMode = e->PenMode;
        PenStyle = e->PenStyle;
        ShadowColor = e->ShadowColor;
        ShadowStyle = e->ShadowStyle;
    }
}

void TWShadowRect::GetFromCellStyle(const TCellStyle *style)
{
    TWGradCtrl::GetFromCellStyle(style);
    // Only the color is mapped to the style; brush, pen and shadow settings stay with the element.
    if (style)
        Color = style->ArtPower.Color;
}

void TWShadowRect::ApplyToCellStyle(TCellStyle *style) const
{
    TWGradCtrl::ApplyToCellStyle(style);
    if (style)
        style->ArtPower.Color = Color;
}

std::unique_ptr<TWBasicCtrl> TWShadowRect::create() const
{
    return std::make_unique<TWShadowRect>();
}

// TWCustomLabel

void TWCustomLabel::ReadFromStream(int version, QIODevice &s)
{
    TWGradCtrl::ReadFromStream(version, s);
    // The whole text look is read before the two size flags, so the fields of TWLabel, TWDBText,
    // TWSysData and TWExpr all come after AutoSize.
    ArtPower.ReadFromStream(s);
    AutoStretch = ReadBool(s);
    AutoSize = ReadBool(s);
}

void TWCustomLabel::WriteToStream(QIODevice &s) const
{
    TWGradCtrl::WriteToStream(s);
    ArtPower.WriteToStream(s);
    WriteBool(AutoStretch, s);
    WriteBool(AutoSize, s);
}

void TWCustomLabel::Assign(const TWBasicCtrl *source)
{
    TWGradCtrl::Assign(source);
    if (const auto *e = as<TWCustomLabel>(source)) {
        ArtPower.Assign(e->ArtPower);
        AutoStretch = e->AutoStretch;
        AutoSize = e->AutoSize;
    }
}

void TWCustomLabel::GetFromCellStyle(const TCellStyle *style)
{
    TWGradCtrl::GetFromCellStyle(style);
    // Copies the full text look, its font and color included; the label subclasses here inherit
    // this mapping.
    if (style)
        ArtPower.Assign(style->ArtPower);
}

void TWCustomLabel::ApplyToCellStyle(TCellStyle *style) const
{
    TWGradCtrl::ApplyToCellStyle(style);
    if (style)
        style->ArtPower.Assign(ArtPower);
}

std::unique_ptr<TWBasicCtrl> TWCustomLabel::create() const
{
    return std::make_unique<TWCustomLabel>();
}

// TWLabel

void TWLabel::ReadFromStream(int version, QIODevice &s)
{
    TWCustomLabel::ReadFromStream(version, s);
    // The caption uses the long-string form to match WriteLongStr; every other text field in this
    // file uses the short form.
    Caption = ReadLongStr(s);
}

void TWLabel::WriteToStream(QIODevice &s) const
{
    TWCustomLabel::WriteToStream(s);
    WriteLongStr(Caption, s);
}

void TWLabel::Assign(const TWBasicCtrl *source)
{
    TWCustomLabel::Assign(source);
    if (const auto *e = as<TWLabel>(source))
        Caption = e->Caption;
}

std::unique_ptr<TWBasicCtrl> TWLabel::create() const
{
    return std::make_unique<TWLabel>();
}

// TWDBText

void TWDBText::ReadFromStream(int version, QIODevice &s)
{
    TWCustomLabel::ReadFromStream(version, s);
    Mask = ReadShortStr(s);
    DataField = ReadShortStr(s);
}

void TWDBText::WriteToStream(QIODevice &s) const
{
    TWCustomLabel::WriteToStream(s);
    WriteShortStr(Mask, s);
    WriteShortStr(DataField, s);
}

void TWDBText::Assign(const TWBasicCtrl *source)
{
    TWCustomLabel::Assign(source);
    if (const auto *e = as<TWDBText>(source)) {
        Mask = e->Mask;
        DataField = e->DataField;
    }
}

std::unique_ptr<TWBasicCtrl> TWDBText::create() const
{
    return std::make_unique<TWDBText>();
}

// TWSysData

void TWSysData::ReadFromStream(int version, QIODevice &s)
{
    TWCustomLabel::ReadFromStream(version, s);
    Data = slotio::readEnum16(s, SysDataKind::PageCount);
    Text = ReadShortStr(s);
}

void TWSysData::WriteToStream(QIODevice &s) const
{
    TWCustomLabel::WriteToStream(s);
    slotio::writeEnum16(Data, s);
    WriteShortStr(Text, s);
}

void TWSysData::Assign(const TWBasicCtrl *source)
{
    TWCustomLabel::Assign(source);
    if (const auto *e = as<TWSysData>(source)) {
        Data = e->Data;
        Text = e->Text;
    }
}

std::unique_ptr<TWBasicCtrl> TWSysData::create() const
{
    return std::make_unique<TWSysData>();
}

// TWExpr

void TWExpr::ReadFromStream(int version, QIODevice &s)
{
    TWCustomLabel::ReadFromStream(version, s);
    ResetAfterPrint = ReadBool(s);
    Expression = ReadShortStr(s);
    Mask = ReadShortStr(s);
    Caption = ReadShortStr(s);
    // The master is a pointer that the stream does not carry, so reading clears it instead of
    // keeping whatever it held before.
    Master = nullptr;
}

void TWExpr::WriteToStream(QIODevice &s) const
{
    TWCustomLabel::WriteToStream(s);
    WriteBool(ResetAfterPrint, s);
    WriteShortStr(Expression, s);
    WriteShortStr(Mask, s);
    WriteShortStr(Caption, s);
}

void TWExpr::Assign(const TWBasicCtrl *source)
{
    TWCustomLabel::Assign(source);
    if (const auto *e = as<TWExpr>(source)) {
        ResetAfterPrint = e->ResetAfterPrint;
        Expression = e->Expression;
        Mask = e->Mask;
        Caption = e->Caption;
        // Copies the pointer itself, so the source and the copy refer to the same master object.
        Master = e->Master;
    }
}

std::unique_ptr<TWBasicCtrl> TWExpr::create() const
{
    return std::make_unique<TWExpr>();
}

// TWRTF

void TWRTF::ReadFromStream(int version, QIODevice &s)
{
    TWGradCtrl::ReadFromStream(version, s);
    Color = ReadInt32(s);
    AutoStretch = ReadBool(s);
    // TWRTF stores Alignment, Font and then Lines after the flags; TWDBRTF puts DataField before
    // Alignment and has no Lines, so the two layouts cannot be read in place of each other.
    Alignment = slotio::readEnum32(s, TextAlignment::Center);
    ReadFont(Font, s);
    ReadStrings(Lines, s);
}

void TWRTF::WriteToStream(QIODevice &s) const
{
    TWGradCtrl::WriteToStream(s);
    WriteInt32(Color, s);
    WriteBool(AutoStretch, s);
    slotio::writeEnum32(Alignment, s);
    WriteFont(Font, s);
    WriteStrings(Lines, s);
}

void TWRTF::Assign(const TWBasicCtrl *source)
{
    TWGradCtrl::Assign(source);
    if (const auto *e = as<TWRTF>(source)) {
        Color = e->Color;
        AutoStretch = e->AutoStretch;
        Alignment = e->Alignment;
        Font = e->Font;
        Lines = e->Lines;
    }
}

void TWRTF::GetFromCellStyle(const TCellStyle *style)
{
    TWGradCtrl::GetFromCellStyle(style);
    // Color, alignment and font are taken one by one from the style's text look, because this
    // class keeps them as separate fields rather than a whole look block.
    if (style) {
        Color = style->ArtPower.Color;
        Alignment = style->ArtPower.Alignment;
        Font = style->ArtPower.Font;
    }
}

void TWRTF::ApplyToCellStyle(TCellStyle *style) const
{
    TWGradCtrl::ApplyToCellStyle(style);
    if (style) {
        style->ArtPower.Color = Color;
        style->ArtPower.Alignment = Alignment;
        style->ArtPower.Font = Font;
    }
}

std::unique_ptr<TWBasicCtrl> TWRTF::create() const
{
    return std::make_unique<TWRTF>();
}

// TWDBRTF

void TWDBRTF::ReadFromStream(int version, QIODevice &s)
{
    TWGradCtrl::ReadFromStream(version, s);
    Color = ReadInt32(s);
    AutoStretch = ReadBool(s);
    DataField = ReadShortStr(s);
    Alignment = slotio::readEnum32(s, TextAlignment::Center);
    ReadFont(Font, s);
}

void TWDBRTF::WriteToStream(QIODevice &s) const
{
    TWGradCtrl::WriteToStream(s);
    WriteInt32(Color, s);
    WriteBool(AutoStretch, s);
    WriteShortStr(DataField, s);
    slotio::writeEnum32(Alignment, s);
    WriteFont(Font, s);
}

void TWDBRTF::Assign(const TWBasicCtrl *source)
{
    TWGradCtrl::Assign(source);
    if (const auto *e = as<TWDBRTF>(source)) {
        Color = e->Color;
        AutoStretch = e->AutoStretch;
        DataField = e->DataField;
        Alignment = e->Alignment;
        Font = e->Font;
    }
}

void TWDBRTF::GetFromCellStyle(const TCellStyle *style)
{
    TWGradCtrl::GetFromCellStyle(style);
    if (style) {
        Color = style->ArtPower.Color;
        Alignment = style->ArtPower.Alignment;
        Font = style->ArtPower.Font;
    }
}

void TWDBRTF::ApplyToCellStyle(TCellStyle *style) const
{
    TWGradCtrl::ApplyToCellStyle(style);
    if (style) {
        style->ArtPower.Color = Color;
        style->ArtPower.Alignment = Alignment;
        style->ArtPower.Font = Font;
    }
}

std::unique_ptr<TWBasicCtrl> TWDBRTF::create() const
{
    return std::make_unique<TWDBRTF>();
}

// TWShape

void TWShape::ReadFromStream(int version, QIODevice &s)
{
    TWGradCtrl::ReadFromStream(version, s);
    BrushColor = ReadInt32(s);
    // TWShape stores BrushStyle and PenStyle as 16-bit enums, whereas TWShadowRect stores PenStyle
    // as 32 bits; each class keeps its own widths.
    BrushStyle = slotio::readEnum16(s, dorvane::BrushStyle::DiagCross);
    PenColor = ReadInt32(s);
    PenStyle = slotio::readEnum16(s, dorvane::PenStyle::InsideFrame);
    Shape = slotio::readEnum16(s, ShapeKind::RightAndLeft);
    PenMode = slotio::lowByteUpTo(ReadInt32(s), 15);
    PenWidth = ReadInt32(s);
}

void TWShape::WriteToStream(QIODevice &s) const
{
    TWGradCtrl::WriteToStream(s);
    WriteInt32(BrushColor, s);
    slotio::writeEnum16(BrushStyle, s);
    WriteInt32(PenColor, s);
    slotio::writeEnum16(PenStyle, s);
    slotio::writeEnum16(Shape, s);
    slotio::writeEnum32(PenMode, s);
    WriteInt32(PenWidth, s);
}

void TWShape::Assign(const TWBasicCtrl *source)
{
    TWGradCtrl::Assign(source);
    if (const auto *e = as<TWShape>(source)) {
        BrushColor = e->BrushColor;
        BrushStyle = e->BrushStyle;
        PenColor = e->PenColor;
        PenStyle = e->PenStyle;
        Shape = e->Shape;
        PenMode = e->PenMode;
        PenWidth = e->PenWidth;
    }
}

std::unique_ptr<TWBasicCtrl> TWShape::create() const
{
    return std::make_unique<TWShape>();
}

// TWChkBox

void TWChkBox::ReadFromStream(int version, QIODevice &s)
{
    TWGradCtrl::ReadFromStream(version, s);
    DrawFrame = ReadBool(s);
    TrueValue = ReadShortStr(s);
    FalseValue = ReadShortStr(s);
    DataField = ReadShortStr(s);
    CheckColor = ReadInt32(s);
    BackColor = ReadInt32(s);
}

void TWChkBox::WriteToStream(QIODevice &s) const
{
    TWGradCtrl::WriteToStream(s);
    WriteBool(DrawFrame, s);
    WriteShortStr(TrueValue, s);
    WriteShortStr(FalseValue, s);
    WriteShortStr(DataField, s);
    WriteInt32(CheckColor, s);
    WriteInt32(BackColor, s);
}

void TWChkBox::Assign(const TWBasicCtrl *source)
{
    TWGradCtrl::Assign(source);
    if (const auto *e = as<TWChkBox>(source)) {
        DrawFrame = e->DrawFrame;
        TrueValue = e->TrueValue;
        FalseValue = e->FalseValue;
        DataField = e->DataField;
        CheckColor = e->CheckColor;
        BackColor = e->BackColor;
    }
}

void TWChkBox::GetFromCellStyle(const TCellStyle *style)
{
    TWGradCtrl::GetFromCellStyle(style);
    // A checkbox maps the style's text-look color to its background, never to CheckColor.
    if (style)
        BackColor = style->ArtPower.Color;
}

void TWChkBox::ApplyToCellStyle(TCellStyle *style) const
{
    TWGradCtrl::ApplyToCellStyle(style);
    if (style)
        style->ArtPower.Color = BackColor;
}

std::unique_ptr<TWBasicCtrl> TWChkBox::create() const
{
    return std::make_unique<TWChkBox>();
}

// TWImage

void TWImage::ReadFromStream(int version, QIODevice &s)
{
    TWGradCtrl::ReadFromStream(version, s);
    Center = ReadBool(s);
    Stretch = ReadBool(s);
    AutoSize = ReadBool(s);
    // The picture sits between the flags and Color, so ReadPicture must consume exactly what
    // WritePicture produced or Color and every later element are misread.
    ReadPicture(Picture, s);
    Color = ReadInt32(s);
}

void TWImage::WriteToStream(QIODevice &s) const
{
    TWGradCtrl::WriteToStream(s);
    WriteBool(Center, s);
    WriteBool(Stretch, s);
    WriteBool(AutoSize, s);
    WritePicture(Picture, s);
    WriteInt32(Color, s);
}

void TWImage::Assign(const TWBasicCtrl *source)
{
    TWGradCtrl::Assign(source);
    if (const auto *e = as<TWImage>(source)) {
        Center = e->Center;
        Stretch = e->Stretch;
        AutoSize = e->AutoSize;
        Picture = e->Picture;
        Color = e->Color;
    }
}

void TWImage::GetFromCellStyle(const TCellStyle *style)
{
    TWGradCtrl::GetFromCellStyle(style);
    if (style)
        Color = style->ArtPower.Color;
}

void TWImage::ApplyToCellStyle(TCellStyle *style) const
{
    TWGradCtrl::ApplyToCellStyle(style);
    if (style)
        style->ArtPower.Color = Color;
}

std::unique_ptr<TWBasicCtrl> TWImage::create() const
{
    return std::make_unique<TWImage>();
}

// TWDBImage

void TWDBImage::ReadFromStream(int version, QIODevice &s)
{
    TWGradCtrl::ReadFromStream(version, s);
    Center = ReadBool(s);
    Stretch = ReadBool(s);
    // The database image stores a field name instead of picture data, and its stream has no
    // AutoSize flag.
    DataField = ReadShortStr(s);
    Color = ReadInt32(s);
}

void TWDBImage::WriteToStream(QIODevice &s) const
{
    TWGradCtrl::WriteToStream(s);
    WriteBool(Center, s);
    WriteBool(Stretch, s);
    WriteShortStr(DataField, s);
    WriteInt32(Color, s);
}

void TWDBImage::Assign(const TWBasicCtrl *source)
{
    TWGradCtrl::Assign(source);
    if (const auto *e = as<TWDBImage>(source)) {
        Center = e->Center;
        Stretch = e->Stretch;
        DataField = e->DataField;
        Color = e->Color;
    }
}

void TWDBImage::GetFromCellStyle(const TCellStyle *style)
{
    TWGradCtrl::GetFromCellStyle(style);
    if (style)
        Color = style->ArtPower.Color;
}

void TWDBImage::ApplyToCellStyle(TCellStyle *style) const
{
    TWGradCtrl::ApplyToCellStyle(style);
    if (style)
        style->ArtPower.Color = Color;
}

std::unique_ptr<TWBasicCtrl> TWDBImage::create() const
{
    return std::make_unique<TWDBImage>();
}

// Codes

namespace {

// Pairs a class's runtime type with a factory for it, so one table serves both creation by code
// and lookup of a code by type.
struct KindEntry
{
    const std::type_info &type;
    std::unique_ptr<TWBasicCtrl> (*make)();
};

// A separate function per class lets the table hold plain function pointers.
template <class T> std::unique_ptr<TWBasicCtrl> make()
{
    return std::make_unique<T>();
}

template <class T> KindEntry entry()
{
    return KindEntry{typeid(T), &make<T>};
}

// Indexed by code.
const KindEntry kKinds[] = {
    entry<TWBasicCtrl>(),    entry<TWFrameCtrl>(), entry<TWPrintable>(), entry<TWCustomBand>(),
    entry<TWGradientBand>(), entry<TWBand>(),      entry<TWGroup>(),     entry<TWChild>(),
    entry<TWShadowRect>(),   entry<TWLabel>(),     entry<TWDBText>(),    entry<TWRTF>(),
    entry<TWDBRTF>(),        entry<TWChkBox>(),    entry<TWShape>(),     entry<TWSysData>(),
    entry<TWImage>(),        entry<TWDBImage>(),   entry<TWExpr>(),      entry<TWGraph>(),
};
// Only the count is checked: the order must also match the names in ElementClassName, where for
// example code 9 is TWLabel in both.
static_assert(std::size(kKinds) == ElementKind::Last + 1);

} // namespace

std::unique_ptr<TWBasicCtrl> CreateElement(int code)
{
    // An out-of-range code gives null, which ReadElements turns into a stream error.
    if (code < 0 || code > ElementKind::Last)
        return nullptr;
    return kKinds[code].make();
}

QString ElementClassName(int code)
{
    static const char *const names[] = {
        "TWBasicCtrl", "TWFrameCtrl", "TWPrintable", "TWCustomBand", "TWGradientBand",
        "TWBand",      "TWGroup",     "TWChild",     "TWShadowRect", "TWLabel",
        "TWDBText",    "TWRTF",       "TWDBRTF",     "TWChkBox",     "TWShape",
        "TWSysData",   "TWImage",     "TWDBImage",   "TWExpr",       "TWGraph",
    };
    static_assert(std::size(names) == ElementKind::Last + 1);
    // Out-of-range codes give an empty QString.
    return code >= 0 && code <= ElementKind::Last ? QString::fromLatin1(names[code]) : QString();
}

int ElementKindOf(const TWBasicCtrl *element)
{
    if (!element)
        return ElementKind::None;
    // typeid on the dereferenced pointer gives the dynamic type, and the comparison is exact, so a
    // class absent from the table yields None, not the code of its nearest listed base.
    const std::type_info &type = typeid(*element);
    // The table index is the code, so the position of the first matching entry is the result.
    for (int code = 0; code <= ElementKind::Last; ++code) {
        if (kKinds[code].type == type)
            return code;
    }
    return ElementKind::None;
}

// Lists

void WriteElements(const ElementList &list, QIODevice &s)
{
    // The count goes out as 32 bits; ReadElements rejects a negative one.
    WriteInt32(qint32(list.size()), s);
    for (const auto &element : list) {
        // Each element must be non-null, since its WriteToStream is called right after. The mask
        // keeps the low seven bits, which leaves every table code from 0 to 19 unchanged.
        WriteInt32(ElementKindOf(element.get()) & 0x7F, s);
        element->WriteToStream(s);
    }
}

void ReadElements(ElementList &list, int version, QIODevice &s)
{
    const qint32 count = ReadInt32(s);
    // Every element takes at least its code and its name's length byte.
    const qint64 left = bytesLeft(s);
    // A count of 1000 needs at least 5000 bytes, so with 3000 left the read fails before any
    // element is built. The product is formed in 64 bits so a count near 2^31 cannot overflow, and
    // a negative bytesLeft result skips the size test.
    if (count < 0 || (left >= 0 && qint64(count) * 5 > left))
        throwStreamReadError();
    // Elements collect in a local list first, so if any read throws, the caller's list is left as
    // it was.
    ElementList read;
    for (qint32 i = 0; i < count; ++i) {
        // The bytes of an element of an unknown code cannot be skipped: their
        // length is not stored.
        std::unique_ptr<TWBasicCtrl> element = CreateElement(ReadInt32(s));
        if (!element)
            throwStreamReadError();
        element->ReadFromStream(version, s);
        read.push_back(std::move(element));
    }
    // Appends rather than replaces, so reading into a non-empty list keeps its earlier elements.
    list.reserve(list.size() + read.size());
    for (auto &element : read)
        list.push_back(std::move(element));
}

// Look references

LookRefs LookRefs::of(TCellStyle &style)
{
    // enabled, autoSize and autoStretch are left at LookRefs' defaults; font points inside the
    // text look, so writes through it also change textLook.
    LookRefs r;
    r.frame = &style.Frame;
    r.textLook = &style.ArtPower;
    r.gradient = &style.GradPower;
    r.font = &style.ArtPower.Font;
    r.transparent = &style.Transparent;
    r.color = &style.ArtPower.Color;
    return r;
}

LookRefs LookRefs::ofBandStyle(TWGradientBand &band)
{
    // This also points at the band's gradient, which of(TWBasicCtrl*) fills in only for TWGradCtrl
    // elements.
    LookRefs r;
    r.frame = &band.Frame;
    r.enabled = &band.Enabled;
    r.color = &band.Color;
    r.gradient = &band.GradPower;
    return r;
}

LookRefs LookRefs::of(TWBasicCtrl *element)
{
    LookRefs r;
    // The first three checks are cumulative, because one element can have several of these bases;
    // a null element matches none and every pointer stays unset.
    if (auto *e = dynamic_cast<TWFrameCtrl *>(element)) {
        r.frame = &e->Frame;
        r.enabled = &e->Enabled;
    }
    if (auto *e = dynamic_cast<TWCustomBand *>(element))
        r.color = &e->Color;
    if (auto *e = dynamic_cast<TWGradCtrl *>(element)) {
        r.gradient = &e->GradPower;
        r.transparent = &e->Transparent;
    }
    // From here an else-if chain takes one branch only; every label subclass matches this first
    // one, so its color points at the text-look color.
    if (auto *e = dynamic_cast<TWCustomLabel *>(element)) {
        r.textLook = &e->ArtPower;
        r.font = &e->ArtPower.Font;
        r.autoSize = &e->AutoSize;
        r.autoStretch = &e->AutoStretch;
        r.color = &e->ArtPower.Color;
    } else if (auto *e = dynamic_cast<TWRTF *>(element)) {
        r.font = &e->Font;
        r.color = &e->Color;
        r.autoStretch = &e->AutoStretch;
    } else if (auto *e = dynamic_cast<TWDBRTF *>(element)) {
        r.font = &e->Font;
        r.color = &e->Color;
        r.autoStretch = &e->AutoStretch;
    } else if (auto *e = dynamic_cast<TWImage *>(element)) {
        r.color = &e->Color;
        r.autoSize = &e->AutoSize;
    } else if (auto *e = dynamic_cast<TWDBImage *>(element)) {
        r.color = &e->Color;
    } else if (auto *e = dynamic_cast<TWShadowRect *>(element)) {
        r.color = &e->Color;
    } else if (auto *e = dynamic_cast<TWChkBox *>(element)) {
        // A checkbox exposes its background color, matching its cell-style mapping.
        r.color = &e->BackColor;
    }
    return r;
}

} // namespace dorvane
