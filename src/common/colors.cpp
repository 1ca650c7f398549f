/*
 * Maps TColor values to QColor and back, and to and from their text names. A plain value splits
 * into red, green and blue bytes. A value with the high bit set goes to systemColor, which maps
 * each window-system index to a colour group and role of a palette. kNames pairs each named value
 * with its text, so colorToString and colorFromString use the same table in opposite directions,
 * and a name written by one is read back by the other.
 */
#include "common/colors.h"

#include <QGuiApplication>

namespace dorvane {

namespace {

struct Named
{
    TColor value;
    const char *name;
};

// clang-format off
constexpr Named kNames[] = {
    {colors::clBlack, "clBlack"},       {colors::clMaroon, "clMaroon"},
    {colors::clGreen, "clGreen"},       {colors::clOlive, "clOlive"},
    {colors::clNavy, "clNavy"},         {colors::clPurple, "clPurple"},
    {colors::clTeal, "clTeal"},         {colors::clGray, "clGray"},
    {colors::clSilver, "clSilver"},     {colors::clRed, "clRed"},
    {colors::clLime, "clLime"},         {colors::clYellow, "clYellow"},
    {colors::clBlue, "clBlue"},         {colors::clFuchsia, "clFuchsia"},
    {colors::clAqua, "clAqua"},         {colors::clWhite, "clWhite"},
    {colors::clNone, "clNone"},         {colors::clDefault, "clDefault"},
    {colors::system(colors::ScrollBar), "clScrollBar"},
    {colors::system(colors::Background), "clBackground"},
    {colors::system(colors::ActiveCaption), "clActiveCaption"},
    {colors::system(colors::InactiveCaption), "clInactiveCaption"},
    {colors::system(colors::Menu), "clMenu"},
    {colors::system(colors::Window), "clWindow"},
    {colors::system(colors::WindowFrame), "clWindowFrame"},
    {colors::system(colors::MenuText), "clMenuText"},
    {colors::system(colors::WindowText), "clWindowText"},
    {colors::system(colors::CaptionText), "clCaptionText"},
    {colors::system(colors::ActiveBorder), "clActiveBorder"},
    {colors::system(colors::InactiveBorder), "clInactiveBorder"},
    {colors::system(colors::AppWorkSpace), "clAppWorkSpace"},
    {colors::system(colors::Highlight), "clHighlight"},
    {colors::system(colors::HighlightText), "clHighlightText"},
    {colors::system(colors::BtnFace), "clBtnFace"},
    {colors::system(colors::BtnShadow), "clBtnShadow"},
    {colors::system(colors::GrayText), "clGrayText"},
    {colors::system(colors::BtnText), "clBtnText"},
    {colors::system(colors::InactiveCaptionText), "clInactiveCaptionText"},
    {colors::system(colors::BtnHighlight), "clBtnHighlight"},
    {colors::system(colors::DkShadow3D), "cl3DDkShadow"},
    {colors::system(colors::Light3D), "cl3DLight"},
    {colors::system(colors::InfoText), "clInfoText"},
    {colors::system(colors::InfoBk), "clInfoBk"},
};
// clang-format on

QColor systemColor(int index, const QPalette &p)
{
    using P = QPalette;
    // one case per line, as a table
    // clang-format off
    switch (index) {
    // Inactive caption and border colours read the Inactive group and gray text the Disabled
    // group; every other index reads the Active group. An index past InfoBk, such as the 0x40 of
    // $80000040, falls to black.
    case colors::ScrollBar: return p.color(P::Active, P::Button);
    case colors::Background: return p.color(P::Active, P::Window);
    case colors::ActiveCaption: return p.color(P::Active, P::Highlight);
    case colors::InactiveCaption: return p.color(P::Inactive, P::Highlight);
    case colors::Menu: return p.color(P::Active, P::Window);
    case colors::Window: return p.color(P::Active, P::Base);
    case colors::WindowFrame: return p.color(P::Active, P::Shadow);
    case colors::MenuText: return p.color(P::Active, P::WindowText);
    case colors::WindowText: return p.color(P::Active, P::Text);
    case colors::CaptionText: return p.color(P::Active, P::HighlightedText);
    case colors::ActiveBorder: return p.color(P::Active, P::Window);
    case colors::InactiveBorder: return p.color(P::Inactive, P::Window);
    case colors::AppWorkSpace: return p.color(P::Active, P::Dark);
    case colors::Highlight: return p.color(P::Active, P::Highlight);
    case colors::HighlightText: return p.color(P::Active, P::HighlightedText);
    case colors::BtnFace: return p.color(P::Active, P::Button);
    case colors::BtnShadow: return p.color(P::Active, P::Dark);
    case colors::GrayText: return p.color(P::Disabled, P::Text);
    case colors::BtnText: return p.color(P::Active, P::ButtonText);
    case colors::InactiveCaptionText: return p.color(P::Inactive, P::HighlightedText);
    case colors::BtnHighlight: return p.color(P::Active, P::Light);
    case colors::DkShadow3D: return p.color(P::Active, P::Shadow);
    case colors::Light3D: return p.color(P::Active, P::Midlight);
    case colors::InfoText: return p.color(P::Active, P::ToolTipText);
    case colors::InfoBk: return p.color(P::Active, P::ToolTipBase);
    default: return QColor(Qt::black);
    }
    // clang-format on
}

} // namespace

QColor toQColor(TColor c)
{
    if (isSystemColor(c))
        return toQColor(c, QGuiApplication::palette());
    // Non-system values never read the palette, so a default QPalette serves.
    return toQColor(c, QPalette());
}

QColor toQColor(TColor c, const QPalette &palette)
{
    // Only the low byte picks the entry: $8000000D selects Highlight, and any bits between the
    // high bit and that byte are ignored.
    if (isSystemColor(c))
        return systemColor(c & 0xFF, palette);
    // clNone and clDefault are tested before the byte split, which would turn $1FFFFFFF into white
    // and $20000000 into black; clDefault gives an invalid QColor.
    if (c == colors::clNone)
        return QColor(Qt::transparent);
    if (c == colors::clDefault)
        return QColor();
    // Red is the low byte: clOlive $008080 gives red 0x80, green 0x80, blue 0, and the top byte
    // plays no part.
    const auto v = static_cast<std::uint32_t>(c);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

TColor fromQColor(const QColor &c)
{
    // toRgb gives usable red, green and blue for colours specified as HSV or CMYK; the result
    // never has the high bit set, so it is never a system colour.
    const QColor rgb = c.toRgb();
    return static_cast<TColor>(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}

QString colorToString(TColor c)
{
    // The first matching entry wins, so named system colours, clNone and clDefault come back as
    // names; anything else is '$' and eight upper-case hex digits, e.g. $00123ABC.
    for (const auto &n : kNames)
        if (n.value == c)
            return QString::fromLatin1(n.name);
    return QStringLiteral("$%1")
        .arg(static_cast<std::uint32_t>(c), 8, 16, QLatin1Char('0'))
        .toUpper();
}

bool colorFromString(const QString &text, TColor *out)
{
    const QString t = text.trimmed();
    for (const auto &n : kNames) {
        // Names match case-insensitively after trimming, so " CLRED " reads as clRed.
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            *out = n.value;
            return true;
        }
    }
    bool ok = false;
    std::uint32_t v = 0;
    // The '$' and '0x' prefixes take hex, which fails above FFFFFFFF. Other text is read as 64-bit
    // decimal and cut to 32 bits, so "-1" gives $FFFFFFFF.
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toUInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toUInt(&ok, 16);
    else
        v = static_cast<std::uint32_t>(t.toLongLong(&ok));
    // On failure *out is left unchanged.
    if (ok)
        *out = static_cast<TColor>(v);
    return ok;
}

} // namespace dorvane
