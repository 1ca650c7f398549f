#pragma once

#include "common/colors.h"
#include "report/ovframe.h"
#include "report/ovgradient.h"

#include <QImage>
#include <QRect>

class QPainter;

namespace dorvane {

class ReportLabel;
struct PaintOptions;

// Frame and gradient background, shared by all the program's controls.
class OvLook
{
public:
    TOvFrame frame;
    bool useGradient = false;
    TOvGradient gradient;

    // Transparent: nothing; with the gradient on: the gradient; else a fill
    // with the background colour.
    void paintBackground(QPainter &painter, const QRect &area, TColor color,
                         bool transparent) const;
};

enum class VertAlignment { tvAlignTop, tvAlignCenter, tvAlignBottom };

// Art-text styles; the set is a bit mask of these.
enum ArtStyle {
    as3DSunk = 0x01,
    as3DRaise = 0x02,
    asShadow = 0x04,
    asBitmap = 0x08,
    asOutlined = 0x10,
    asBitmapFit = 0x20,
    asGradient = 0x40,
};

// The look of the text controls: vertical alignment, clipping and art
// text on top of frame and gradient.
class OvTextLook : public OvLook
{
public:
    VertAlignment vertAlignment = VertAlignment::tvAlignTop;
    bool textClip = false;
    bool useArtPower = false;
    TOvGradient artTextGradient;
    QImage artTextImage;
    int artStyle = as3DRaise | asShadow;
    TColor artShadowColor = colors::clGray;
    TColor artOutlineColor = colors::clWhite;
    int artShadowLength = 3;

    // Draws text the way the program's labels do: gradient, the text in its
    // box (plain or art), then the frame.  The control gives font,
    // alignment, word wrap, colour and transparency.
    void drawText(QPainter &painter, const QRect &area, const QString &text,
                  const ReportLabel &control, const PaintOptions &options) const;

private:
    void drawArtText(QPainter &painter, const QRect &box, const QString &text,
                     const ReportLabel &control, const PaintOptions &options) const;
    void drawPlainText(QPainter &painter, const QRect &box, const QString &text,
                       const ReportLabel &control, const PaintOptions &options) const;
};

// The colour lightened (positive) or darkened (negative) by amount in each
// channel, clamped.
TColor shiftColor(TColor color, int amount);

} // namespace dorvane
