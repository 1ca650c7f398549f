/*
 * Copies and streams the records for the gradient, plain text and art text looks. The alignment
 * helpers map the stored horizontal alignment to Qt flags and back. assignFrame and assignGradient
 * copy values while the target keeps its own change hook, and the Assign methods use them for
 * those members. Each WriteToStream writes its fields in the order its ReadFromStream reads them,
 * so the two must change together. TArtPower extends the text stream by writing and reading the
 * TTextPower part first.
 */
#include "report/powers.h"

#include "common/streams.h"
#include "report/slotstreams.h"

namespace dorvane {

Qt::Alignment toQtAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Right:
        return Qt::AlignRight;
    case TextAlignment::Center:
        return Qt::AlignHCenter;
    case TextAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

// Right is tested first, so a value with both the right and the centre bits gives Right.
TextAlignment fromQtAlignment(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return TextAlignment::Right;
    if (alignment & Qt::AlignHCenter)
        return TextAlignment::Center;
    return TextAlignment::Left;
}

void assignFrame(TOvFrame &target, const TOvFrame &source)
{
    // The hook is moved out before the whole-object copy overwrites it, and put back afterwards.
    auto hook = std::move(target.onChange);
    target = source;
    target.onChange = std::move(hook);
}

void assignGradient(TOvGradient &target, const TOvGradient &source)
{
    auto hook = std::move(target.onChange);
    target = source;
    target.onChange = std::move(hook);
}

void TGradPower::Assign(const TGradPower &source)
{
    UseGradient = source.UseGradient;
    assignGradient(Gradient, source.Gradient);
}

void TGradPower::WriteToStream(QIODevice &s) const
{
    WriteBool(UseGradient, s);
    Gradient.write(s);
}

void TGradPower::ReadFromStream(QIODevice &s)
{
    UseGradient = ReadBool(s);
    Gradient.read(s);
}

void TTextPower::Assign(const TTextPower &source)
{
    Font = source.Font;
    Alignment = source.Alignment;
    Color = source.Color;
    WordWrap = source.WordWrap;
    TextClip = source.TextClip;
}

void TTextPower::WriteToStream(QIODevice &s) const
{
    WriteFont(Font, s);
    slotio::writeEnum16(Alignment, s);
    WriteInt32(Color, s);
    WriteBool(WordWrap, s);
    WriteBool(TextClip, s);
}

void TTextPower::ReadFromStream(QIODevice &s)
{
    ReadFont(Font, s);
    Alignment = slotio::readEnum16(s, TextAlignment::Center);
    Color = ReadInt32(s);
    WordWrap = ReadBool(s);
    TextClip = ReadBool(s);
}

void TArtPower::Assign(const TTextPower &source)
{
    TTextPower::Assign(source);
    // A source that is only a text power leaves every art field of this one unchanged.
    const auto *art = dynamic_cast<const TArtPower *>(&source);
    if (!art)
        return;
    assignGradient(ArtTextGradient, art->ArtTextGradient);
    ArtTextImage = art->ArtTextImage;
    VertAlignment = art->VertAlignment;
    UseArtPower = art->UseArtPower;
    ArtStyle = art->ArtStyle;
    ArtShadowColor = art->ArtShadowColor;
    ArtOutlineColor = art->ArtOutlineColor;
    ArtShadowLength = art->ArtShadowLength;
}

namespace {
// Seven styles: bits 0 to 6 of the set's byte.
constexpr int kArtStyleBits = 0x7F;
} // namespace

void TArtPower::WriteToStream(QIODevice &s) const
{
    TTextPower::WriteToStream(s);
    ArtTextGradient.write(s);
    WritePicture(ArtTextImage, s);
    slotio::writeEnum32(VertAlignment, s);
    WriteBool(UseArtPower, s);
    const quint32 shadow = quint32(ArtShadowColor);
    const quint32 outline = quint32(ArtOutlineColor);
    // Only bits 0 to 6 of ArtStyle reach the stream: a set of 0x85 is written as 0x05.
    const char block[8] = {char(ArtStyle & kArtStyleBits),
                           0,
                           char(shadow & 0xFF),
                           char((shadow >> 8) & 0xFF),
                           char((shadow >> 16) & 0xFF),
                           char((shadow >> 24) & 0xFF),
                           char(outline & 0xFF),
                           char((outline >> 8) & 0xFF)};
    WriteBlock(block, sizeof block, s);
    // The colours follow the block again as full int32 values, and these are the values the reader
    // keeps.
    WriteInt32(ArtShadowColor, s);
    WriteInt32(ArtOutlineColor, s);
    WriteInt32(ArtShadowLength, s);
}

void TArtPower::ReadFromStream(QIODevice &s)
{
    TTextPower::ReadFromStream(s);
    ArtTextGradient.read(s);
    ReadPicture(ArtTextImage, s);
    VertAlignment = slotio::readEnum32(s, dorvane::VertAlignment::tvAlignBottom);
    UseArtPower = ReadBool(s);
    const QByteArray block = ReadBlock(8, s);
    const int set = quint8(block.at(0));
    // A set byte with bit 7 set, such as 0x80, stops the read. By then the text part, gradient,
    // image, vertical alignment and flag are already overwritten, while ArtStyle keeps its old
    // value.
    if (set & ~kArtStyleBits)
        throwStreamReadError();
    ArtStyle = set;
    ArtShadowColor = ReadInt32(s);
    ArtOutlineColor = ReadInt32(s);
    ArtShadowLength = ReadInt32(s);
}

} // namespace dorvane
