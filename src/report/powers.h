#pragma once

#include "common/colors.h"
#include "common/fontspec.h"
#include "common/picture.h"
#include "report/ovframe.h"
#include "report/ovgradient.h"
#include "report/ovlook.h"

class QIODevice;

namespace dorvane {

// Horizontal text alignment in the order the program stores it.
enum class TextAlignment { Left, Right, Center };

Qt::Alignment toQtAlignment(TextAlignment alignment);
// Left for anything that is neither right nor centred.
TextAlignment fromQtAlignment(Qt::Alignment alignment);

// Copies the values of a frame or gradient but keeps the target's change
// hook: a look copied out of a control must not repaint that control (or
// outlive it) through a copied hook.
void assignFrame(TOvFrame &target, const TOvFrame &source);
void assignGradient(TOvGradient &target, const TOvGradient &source);

// A gradient background and whether it is used.
// Stream: byte UseGradient, the gradient.
class TGradPower
{
public:
    bool UseGradient = false;
    TOvGradient Gradient;

    void Assign(const TGradPower &source);
    void WriteToStream(QIODevice &stream) const;
    void ReadFromStream(QIODevice &stream);

    bool operator==(const TGradPower &o) const
    {
        return UseGradient == o.UseGradient && Gradient == o.Gradient;
    }
};

// The plain text look: font, alignment, background colour, word wrap and
// clipping.  Stream: font record, int16 Alignment, int32 Color, byte
// WordWrap, byte TextClip.
class TTextPower
{
public:
    TTextPower() = default;
    TTextPower(const TTextPower &) = default;
    TTextPower &operator=(const TTextPower &) = default;
    virtual ~TTextPower() = default;

    FontSpec Font;
    TextAlignment Alignment = TextAlignment::Left;
    TColor Color = 0;
    bool WordWrap = false;
    bool TextClip = false;

    // Copies the text part; an art power passed here gives its text part.
    virtual void Assign(const TTextPower &source);
    virtual void WriteToStream(QIODevice &stream) const;
    virtual void ReadFromStream(QIODevice &stream);
};

// The text look with art text.  Stream: the text part, the art gradient,
// the picture record of the image, int32 VertAlignment, byte UseArtPower,
// the 8-byte ArtStyle block, int32 ArtShadowColor, int32 ArtOutlineColor,
// int32 ArtShadowLength.
//
// Only the first byte of the ArtStyle block holds the set.  The other seven
// carry no meaning, but stored documents have a zero byte, the four bytes of
// the shadow colour and the two low bytes of the outline colour there, and
// the writer keeps doing so; the reader skips them.
class TArtPower : public TTextPower
{
public:
    TOvGradient ArtTextGradient;
    Picture ArtTextImage;
    dorvane::VertAlignment VertAlignment = dorvane::VertAlignment::tvAlignTop;
    bool UseArtPower = false;
    int ArtStyle = 0; // a mask of ArtStyle bits
    TColor ArtShadowColor = 0;
    TColor ArtOutlineColor = 0;
    qint32 ArtShadowLength = 0;

    // Copies the text part, and the art part when the source has one.
    void Assign(const TTextPower &source) override;
    void WriteToStream(QIODevice &stream) const override;
    void ReadFromStream(QIODevice &stream) override;
};

} // namespace dorvane
