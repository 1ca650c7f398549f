#include "common/fontspec.h"

#include "common/rounding.h"

#include <cstdlib>

namespace dorvane {

// MulDiv rounds halves away from zero; sizes and heights are whole numbers.
static qint32 mulDiv(qint32 a, qint32 b, qint32 c)
{
    const qint64 p = static_cast<qint64>(a) * b;
    const qint64 q = (std::llabs(p) * 2 + c) / (2 * static_cast<qint64>(c));
    return static_cast<qint32>(p < 0 ? -q : q);
}

void FontSpec::setHeight(qint32 height)
{
    m_height = height;
    m_size = -mulDiv(height, 72, kPixelsPerInch);
}

void FontSpec::setSize(qint32 points)
{
    m_size = points;
    m_height = -mulDiv(points, kPixelsPerInch, 72);
}

QString FontSpec::styleLetters() const
{
    QString s;
    if (bold)
        s += QLatin1Char('B');
    if (italic)
        s += QLatin1Char('I');
    if (underline)
        s += QLatin1Char('U');
    if (strikeOut)
        s += QLatin1Char('S');
    return s;
}

void FontSpec::setStyleLetters(const QString &letters)
{
    bold = letters.contains(QLatin1Char('B'));
    italic = letters.contains(QLatin1Char('I'));
    underline = letters.contains(QLatin1Char('U'));
    strikeOut = letters.contains(QLatin1Char('S'));
}

QString FontSpec::substituteFamily(const QString &name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("arial") || n.startsWith(QLatin1String("ms sans serif")) ||
        n == QLatin1String("helvetica") || n.startsWith(QLatin1String("harnwick")))
        return QStringLiteral("Liberation Sans");
    if (n.startsWith(QLatin1String("times")))
        return QStringLiteral("Liberation Serif");
    if (n.startsWith(QLatin1String("courier")))
        return QStringLiteral("Liberation Mono");
    if (n == QLatin1String("system"))
        return QStringLiteral("DejaVu Sans");
    return name;
}

QFont FontSpec::toQFont() const
{
    QFont f(substituteFamily(name));
    // Pixel sizes keep screen, PDF and print in step at the logical resolution.
    f.setPixelSize(std::max(1, std::abs(m_height)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    if (pitch == Fixed)
        f.setFixedPitch(true);
    return f;
}

FontSpec FontSpec::fromQFont(const QFont &font, TColor color)
{
    FontSpec s;
    s.name = font.family();
    s.color = color;
    if (font.pixelSize() > 0)
        s.setHeight(-font.pixelSize());
    else
        s.setSize(static_cast<qint32>(roundHalfEven(font.pointSizeF())));
    s.bold = font.bold();
    s.italic = font.italic();
    s.underline = font.underline();
    s.strikeOut = font.strikeOut();
    s.pitch = font.fixedPitch() ? Fixed : Default;
    return s;
}

bool FontSpec::operator==(const FontSpec &o) const
{
    return color == o.color && pitch == o.pitch && name == o.name && bold == o.bold &&
           italic == o.italic && underline == o.underline && strikeOut == o.strikeOut &&
           m_height == o.m_height && m_size == o.m_size;
}

} // namespace dorvane
