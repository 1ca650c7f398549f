#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <cstdint>

namespace dorvane {

// Colours are stored as 32-bit values laid out $00BBGGRR (red in the low
// byte).  A value with the high bit set names a system colour: its low byte
// is the index of a window-system colour, which here is taken from the
// application palette.
using TColor = std::int32_t;

namespace colors {
inline constexpr TColor kSystemBit = static_cast<TColor>(0x80000000u);

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// System colours: the high bit plus the window-system colour index.
// clang-format off
enum SystemIndex {
    ScrollBar = 0, Background, ActiveCaption, InactiveCaption, Menu, Window, WindowFrame,
    MenuText, WindowText, CaptionText, ActiveBorder, InactiveBorder, AppWorkSpace, Highlight,
    HighlightText, BtnFace, BtnShadow, GrayText, BtnText, InactiveCaptionText, BtnHighlight,
    DkShadow3D, Light3D, InfoText, InfoBk, SystemIndexCount
};
// clang-format on
constexpr TColor system(SystemIndex index)
{
    return kSystemBit | index;
}
inline constexpr TColor clBtnFace = system(BtnFace);
inline constexpr TColor clWindow = system(Window);
inline constexpr TColor clWindowText = system(WindowText);
inline constexpr TColor clHighlight = system(Highlight);
inline constexpr TColor clHighlightText = system(HighlightText);
inline constexpr TColor clActiveCaption = system(ActiveCaption);
inline constexpr TColor clInactiveCaption = system(InactiveCaption);
inline constexpr TColor clInfoBk = system(InfoBk);
inline constexpr TColor clInfoText = system(InfoText);
inline constexpr TColor clBtnText = system(BtnText);
inline constexpr TColor clGrayText = system(GrayText);
} // namespace colors

inline bool isSystemColor(TColor c)
{
    return (static_cast<std::uint32_t>(c) & 0x80000000u) != 0;
}

// The colour a value stands for.  System colours come from the palette given
// (the application palette by default); an unknown system index is black.
QColor toQColor(TColor c);
QColor toQColor(TColor c, const QPalette &palette);

// The $00BBGGRR value of an opaque colour (alpha is dropped).
TColor fromQColor(const QColor &c);

// "clRed", "clBtnFace", or "$00BBGGRR" for other values; and back.
QString colorToString(TColor c);
bool colorFromString(const QString &text, TColor *out);

} // namespace dorvane
