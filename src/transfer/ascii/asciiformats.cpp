/*
 * Writes and reads money amounts by a layout's currency settings, and derives those settings from
 * a locale. Two pattern tables use '$' for the symbol and '1' for the digits; formatCurrency picks
 * a pattern by the settings' codes and expand fills it in. parseCurrency goes the other way: it
 * strips the symbol, blanks and thousands separators, and takes any minus or parenthesis as a
 * sign. fromLocale finds the codes by formatting a sample amount with each code and comparing the
 * result with the locale's own currency text, after plain has made blanks and minus signs
 * comparable.
 */
#include "transfer/ascii/asciiformats.h"

#include "common/errors.h"

#include <QLocale>
#include <algorithm>
#include <cstdlib>

namespace dorvane {

namespace {

// '$' stands for the symbol, '1' for the digits.
const char *const kPositive[CurrencySettings::kFormatCount] = {"$1", "1$", "$ 1", "1 $"};
const char *const kNegative[CurrencySettings::kNegativeFormatCount] = {
    "($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
    "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};

QString expand(const char *pattern, const QString &symbol, const QString &digits)
{
    QString out;
    for (const char *p = pattern; *p; ++p) {
        if (*p == '$')
            out += symbol;
        else if (*p == '1')
            out += digits;
        else if (*p != ' ' || !symbol.isEmpty()) // no blank beside a missing symbol
            out += QLatin1Char(*p);
    }
    return out;
}

// Locales write blanks and minus signs of their own kinds; the layout's
// texts are compared with plain ones.
QString plain(QString text)
{
    for (QChar &c : text) {
        // This also turns non-breaking and other Unicode spaces into plain blanks, and U+2212
        // MINUS SIGN becomes '-'.
        if (c.isSpace())
            c = u' ';
        else if (c == QChar(0x2212))
            c = u'-';
    }
    return text;
}

} // namespace

QString formatCurrency(Currency value, const CurrencySettings &cs, const FormatSettings &fs)
{
    // Decimals are clamped to 0..15, so the mask is never longer than fifteen places.
    const int decimals = qBound(0, cs.decimals, 15);
    QString mask = QStringLiteral("#,##0");
    if (decimals > 0)
        mask += u'.' + QString(decimals, u'0');
    const bool negative = value.raw() < 0;
    // The digits come from the absolute value, and the sign is taken from the raw value instead.
    const QString digits = formatFloat(mask, std::abs(value.toDouble()), fs);
    // An amount that rounds to nothing shows no minus.
    const bool nonZero =
        std::any_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    // For example, with 2 decimals a tiny negative amount formats as "0.00", which has no digit
    // from 1 to 9, so the positive pattern is used.
    if (negative && nonZero) {
        // An out-of-range code falls back to code 0, as the positive code does below.
        const int code = cs.negativeFormat >= 0 && cs.negativeFormat < cs.kNegativeFormatCount
                             ? cs.negativeFormat
                             : 0;
        return expand(kNegative[code], cs.symbol, digits);
    }
    const int code = cs.format >= 0 && cs.format < cs.kFormatCount ? cs.format : 0;
    return expand(kPositive[code], cs.symbol, digits);
}

std::optional<Currency> parseCurrency(const QString &text, const CurrencySettings &cs,
                                      const FormatSettings &fs)
{
    QString rest = plain(text);
    if (!cs.symbol.trimmed().isEmpty())
        rest.remove(plain(cs.symbol).trimmed());
    bool negative = false;
    QString digits;
    digits.reserve(rest.size());
    // Any '-', '(' or ')' anywhere makes the amount negative, even one alone. Letters and other
    // characters go into the digits and make the conversion fail.
    for (const QChar c : std::as_const(rest)) {
        if (c == u'-' || c == u'(' || c == u')')
            negative = true;
        else if (c != u' ' && c != fs.thousandSeparator)
            digits += c;
    }
    if (digits.isEmpty())
        return std::nullopt;
    std::optional<Currency> value = Currency::fromString(digits, fs.decimalSeparator);
    // Currency::fromString is tried first. If it fails, parseFloat is used, and a double that
    // fromDouble rejects also gives nullopt.
    if (!value) {
        const std::optional<double> d = parseFloat(digits, fs);
        if (!d)
            return std::nullopt;
        try {
            value = Currency::fromDouble(*d);
        } catch (const ConvertError &) {
            return std::nullopt;
        }
    }
    return negative ? -*value : *value;
}

CurrencySettings CurrencySettings::fromLocale(const QLocale &locale)
{
    CurrencySettings cs;
    cs.symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    const FormatSettings fs = FormatSettings::fromLocale(locale);
    const QString positive = plain(locale.toCurrencyString(1234.5));
    const QString negative = plain(locale.toCurrencyString(-1234.5));
    const QString point = locale.decimalPoint();
    // The decimals are the digits after the last decimal point in the locale's sample: "$1,234.50"
    // gives 2. When no point is found, the loop starts at the end of the text and counts 0.
    const qsizetype at = point.isEmpty() ? -1 : positive.lastIndexOf(point);
    cs.decimals = 0;
    for (qsizetype i = at < 0 ? positive.size() : at + point.size();
         i < positive.size() && positive[i].isDigit(); ++i)
        ++cs.decimals;
    cs.format = 0;
    // The first positive code whose sample matches the locale's text wins. When none matches, code
    // 0 stays.
    for (int code = 0; code < kFormatCount; ++code) {
        CurrencySettings c = cs;
        c.format = code;
        if (plain(formatCurrency(Currency::fromDouble(1234.5), c, fs)) == positive) {
            cs.format = code;
            break;
        }
    }
    // A locale whose negative form is none of the sixteen puts a minus in
    // front of its positive form.
    static const int kMinusFirst[kFormatCount] = {1, 5, 9, 8};
    // This maps each positive code to its minus-first negative code: "$1" to 1 "-$1", "1$" to 5
    // "-1$", "$ 1" to 9 "-$ 1", and "1 $" to 8 "-1 $".
    cs.negativeFormat = kMinusFirst[cs.format];
    for (int code = 0; code < kNegativeFormatCount; ++code) {
        CurrencySettings c = cs;
        c.negativeFormat = code;
        // The negative sample is compared after the positive code has been settled, so the symbol
        // and decimals already match the locale.
        if (plain(formatCurrency(Currency::fromDouble(-1234.5), c, fs)) == negative) {
            cs.negativeFormat = code;
            break;
        }
    }
    return cs;
}

QString currencyFormatExample(int code, bool negative, CurrencySettings cs,
                              const FormatSettings &fs)
{
    // Without a symbol several formats would look alike.
    if (cs.symbol.isEmpty())
        cs.symbol = QStringLiteral("$");
    // Only the code being shown is overridden; the other code keeps the caller's value.
    if (negative)
        cs.negativeFormat = code;
    else
        cs.format = code;
    return formatCurrency(Currency::fromRaw(negative ? -12345000 : 12345000), cs, fs);
}

} // namespace dorvane
