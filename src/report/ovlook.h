#pragma once

#include "common/colors.h"
#include "common/picture.h"
#include "report/ovframe.h"
#include "report/ovgradient.h"

#include <QImage>
#include <QRect>
#include <utility>

class QPainter;

namespace dorvane {

class ReportComponent;
class ReportLabel;
struct PaintOptions;

// Frame and gradient background, shared by all the program's controls.  The
// host is the control the look belongs to: it signals its changes.
class OvLook
{
public:
    explicit OvLook(ReportComponent *host) : m_host(host) {}
    OvLook(const OvLook &) = delete;
    OvLook &operator=(const OvLook &) = delete;

    const TOvFrame &frame() const { return m_frame; }
    void setFrame(const TOvFrame &v) { assign(m_frame, v); }
    bool useGradient() const { return m_useGradient; }
    void setUseGradient(bool v) { assign(m_useGradient, v); }
    const TOvGradient &gradient() const { return m_gradient; }
    void setGradient(const TOvGradient &v) { assign(m_gradient, v); }

    // Transparent: nothing; with the gradient on: the gradient; else a fill
    // with the background colour.
    void paintBackground(QPainter &painter, const QRect &area, TColor color,
                         bool transparent) const;

protected:
    // Sets a member and lets the host signal the change when it is new.
    template <class T, class V> void assign(T &member, V &&value)
    {
        if (member == value)
            return;
        member = std::forward<V>(value);
        notifyHost();
    }

    TOvFrame m_frame;
    bool m_useGradient = false;
    TOvGradient m_gradient;

    void notifyHost();

private:
    ReportComponent *m_host;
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
    using OvLook::OvLook;

    VertAlignment vertAlignment() const { return m_vertAlignment; }
    void setVertAlignment(VertAlignment v) { assign(m_vertAlignment, v); }
    bool textClip() const { return m_textClip; }
    void setTextClip(bool v) { assign(m_textClip, v); }
    bool useArtPower() const { return m_useArtPower; }
    void setUseArtPower(bool v) { assign(m_useArtPower, v); }
    const TOvGradient &artTextGradient() const { return m_artTextGradient; }
    void setArtTextGradient(const TOvGradient &v) { assign(m_artTextGradient, v); }
    // Kept as the picture's own bytes, so it is stored as it was given.
    const Picture &artTextImage() const { return m_artTextImage; }
    void setArtTextImage(const Picture &v);
    int artStyle() const { return m_artStyle; } // a mask of ArtStyle
    void setArtStyle(int v) { assign(m_artStyle, v); }
    TColor artShadowColor() const { return m_artShadowColor; }
    void setArtShadowColor(TColor v) { assign(m_artShadowColor, v); }
    TColor artOutlineColor() const { return m_artOutlineColor; }
    void setArtOutlineColor(TColor v) { assign(m_artOutlineColor, v); }
    int artShadowLength() const { return m_artShadowLength; }
    void setArtShadowLength(int v) { assign(m_artShadowLength, v); }

    // Draws text the way the program's labels do: gradient, the text in its
    // box (plain or art), then the frame.  The control gives font,
    // alignment, word wrap, colour and transparency.
    void drawText(QPainter &painter, const QRect &area, const QString &text,
                  const ReportLabel &control, const PaintOptions &options) const;

private:
    VertAlignment m_vertAlignment = VertAlignment::tvAlignTop;
    bool m_textClip = false;
    bool m_useArtPower = false;
    TOvGradient m_artTextGradient;
    Picture m_artTextImage;
    QImage m_artImage; // decoded once
    int m_artStyle = as3DRaise | asShadow;
    TColor m_artShadowColor = colors::clGray;
    TColor m_artOutlineColor = colors::clWhite;
    int m_artShadowLength = 3;

    void drawArtText(QPainter &painter, const QRect &box, const QString &text,
                     const ReportLabel &control, const PaintOptions &options) const;
    void drawPlainText(QPainter &painter, const QRect &box, const QString &text,
                       const ReportLabel &control, const PaintOptions &options) const;
};

// The colour lightened (positive) or darkened (negative) by amount in each
// channel, clamped.
TColor shiftColor(TColor color, int amount);

} // namespace dorvane
