/*
 * Formats numbers and date-times through text masks and reads date-time and number text back, with
 * separators, AM/PM texts and nested formats taken from FormatSettings. A number is first turned
 * into a Decimal, a digit string with a point position, by decimalFromInteger or
 * decimalFromDouble. NumberFormat splits its mask once into up to three sections (positive,
 * negative, zero) of tokens, and appendDecimal picks a section, rounds to its places and renders
 * it. Date-time masks are walked on each call with the same letters, by appendDateTime for output
 * and by DateReader for input. fromLocale converts a QLocale's Qt formats into this mask syntax.
 */
#include "common/displayformat.h"

#include <QLocale>
#include <QVarLengthArray>
#include <charconv>
#include <cmath>

namespace dorvane {

// A default-constructed FormatSettings; fromLocale is the factory that reads a QLocale.
FormatSettings FormatSettings::standard()
{
    return FormatSettings();
}

namespace {

// ---------------------------------------------------------------------------
// Decimal digits of a number

// A non-negative magnitude 0.d1d2d3... * 10^exponent with no trailing zero
// digit; no digits at all is zero.  20 digits hold any qint64, 15 any double
// as we write it, and rounding never lengthens the digits.
struct Decimal
{
    char digits[24];
    int count = 0;
    // The point sits before the first digit: 123.4 is "1234" with exponent 3, and 0.05 is "5" with
    // exponent -1.
    int exponent = 0;
    bool negative = false;

    bool isZero() const { return count == 0; }

    // Keeps the form unique: no trailing zero digits, and zero always has exponent 0.
    void trim()
    {
        while (count > 0 && digits[count - 1] == '0')
            --count;
        if (count == 0)
            exponent = 0;
    }

    // Keeps the first `keep` digits, rounding half away from zero on the
    // digit after them.  keep <= 0 rounds to nothing or to one unit above.
    void roundTo(int keep)
    {
        if (keep >= count)
            return;
        // A negative keep means the value lies below half a unit of the last place wanted, so it
        // rounds to zero. Keep 0 still rounds 0.6 ("6", exponent 0) up to "1" with exponent 1.
        if (keep < 0) {
            count = 0;
            exponent = 0;
            return;
        }
        // Example: 19.95 ("1995", exponent 2) kept to 3 digits rounds up, and the carry passes two
        // nines to leave "2", i.e. 20. With only nines, 9.99 kept to 1 becomes "1" with exponent
        // 2, i.e. 10.
        const bool up = digits[keep] >= '5';
        count = keep;
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                --i;
            if (i < 0) {
                digits[0] = '1';
                count = 1;
                ++exponent;
            } else {
                ++digits[i];
                count = i + 1;
            }
        }
        trim();
    }
};

Decimal decimalFromInteger(qint64 value);

// A value that is the double nearest to a decimal of at most 15 digits with
// up to six after the point (amounts, quantities, whole numbers) has that
// decimal as its 15 significant digits: a double is closer than half a unit
// of the fifteenth digit to any decimal it was read from.  m / 10^k is
// rounded correctly, so the comparison proves the double is that nearest one.
std::optional<Decimal> shortDecimal(double value)
{
    // 0.1 fails at k = 0 (llround gives 0) and succeeds at k = 1 with m = 1, giving "1" with
    // exponent 1 - 1 = 0. A value needing seven or more decimals, like 1/3, falls through to the
    // general path.
    constexpr double kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    for (int k = 0; k < int(std::size(kPowers)); ++k) {
        const double scaled = value * kPowers[k];
        // Stops once the scaled value reaches 15 digits, which also keeps llround in range; a NaN
        // fails this test too.
        if (!(std::fabs(scaled) < 1e15))
            return std::nullopt;
        const qint64 m = std::llround(scaled);
        if (double(m) / kPowers[k] == value) {
            Decimal d = decimalFromInteger(m);
            d.exponent -= k;
            return d;
        }
    }
    return std::nullopt;
}

Decimal decimalFromDouble(double value)
{
    Decimal d;
    // Zero, including -0.0, is the empty Decimal and carries no sign.
    if (value == 0)
        return d;
    if (const std::optional<Decimal> exact = shortDecimal(value))
        return *exact;
    d.negative = value < 0;
    // Scientific with 14 decimals: "d.dddddddddddddde[+-]xx", the 15
    // significant digits that a double carries reliably.
    char buf[40];
    // 1/3 gives "3.33333333333333e-01": 15 digits, exponent -1.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const char *p = buf;
    while (p < res.ptr && *p != 'e') {
        if (*p != '.')
            d.digits[d.count++] = *p;
        ++p;
    }
    int exp = 0;
    bool expNegative = false;
    if (p < res.ptr) {
        ++p;
        if (*p == '-' || *p == '+')
            expNegative = *p++ == '-';
        for (; p < res.ptr; ++p)
            exp = exp * 10 + (*p - '0');
    }
    // The +1 moves the point from after the first digit to before it: 1.5e+03 gives exponent 4,
    // and 0.15 × 10^4 = 1500.
    d.exponent = (expNegative ? -exp : exp) + 1;
    d.trim();
    return d;
}

Decimal decimalFromInteger(qint64 value)
{
    Decimal d;
    d.negative = value < 0;
    // Negating in unsigned arithmetic lets the lowest qint64 through: its magnitude 2^63 fits in
    // quint64 but not in qint64.
    quint64 magnitude = d.negative ? quint64(0) - quint64(value) : quint64(value);
    char rev[24];
    int n = 0;
    while (magnitude > 0) {
        rev[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    }
    for (int i = 0; i < n; ++i)
        d.digits[i] = rev[n - 1 - i];
    d.count = n;
    // Every digit is before the point. trim then drops trailing zeros, so 1200 is "12" with
    // exponent 4, and 0 gives no digits at all.
    d.exponent = n;
    d.trim();
    return d;
}

// Up to 15 significant digits, fixed notation unless the exponent is large
// or the value tiny.
void appendGeneral(QString &out, const Decimal &d, const FormatSettings &fs)
{
    if (d.isZero()) {
        out += u'0';
        return;
    }
    if (d.negative)
        out += u'-';
    // Scientific from 10^15 up or below 0.0001. 1e16 has exponent 17 and prints "1E16", and
    // 0.00001 has exponent -4 and prints "1E-5". 0.0001 (exponent -3) stays "0.0001".
    if (d.exponent > 15 || d.exponent < -3) {
        out += QLatin1Char(d.digits[0]);
        if (d.count > 1) {
            out += fs.decimalSeparator;
            out += QLatin1String(d.digits + 1, d.count - 1);
        }
        out += u'E';
        out += QString::number(d.exponent - 1);
        return;
    }
    // A value under 1 gets -exponent zeros after the separator: "5" with exponent -1 prints 0.05.
    if (d.exponent <= 0) {
        out += u'0';
        out += fs.decimalSeparator;
        out += QString(-d.exponent, u'0');
        out += QLatin1String(d.digits, d.count);
        return;
    }
    // Integer places beyond the stored digits are zeros: "12" with exponent 4 prints 1200.
    for (int i = 0; i < d.exponent; ++i)
        out += QLatin1Char(i < d.count ? d.digits[i] : '0');
    if (d.count > d.exponent) {
        out += fs.decimalSeparator;
        out += QLatin1String(d.digits + d.exponent, d.count - d.exponent);
    }
}

// ---------------------------------------------------------------------------
// Number masks

enum class NumKind { Literal, IntDigit, Point, FracDigit, Exponent };

// One mask element, in mask order. text views the mask string, so the mask must outlive the token.
struct NumToken
{
    NumKind kind;
    QStringView text;  // literal text, or the exponent letter
    bool zero = false; // '0' placeholder
    bool expPlus = false;
    // The number of '0's after E+ or E-: the least width of the written exponent.
    int expDigits = 0;
};

struct NumberSection
{
    QVarLengthArray<NumToken, 24> tokens;
    // A ',' anywhere in the section turns grouping on; where it stands does not matter.
    bool thousands = false;
    bool scientific = false;
    // intPlaces and fracPlaces count the '0' and '#' placeholders before and after the first
    // point.
    int intPlaces = 0;
    int fracPlaces = 0;
    // Integer digit positions (0 = units) up to this one are always shown.
    int zeroFrom = -1;
    // Fraction places up to this one (1-based) are always shown.
    int lastFracZero = 0;
};

void analyseSection(QStringView s, NumberSection &sec)
{
    bool point = false;
    int firstIntZero = -1;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        // A quoted run is one literal without its quotes; an unclosed quote runs to the end of the
        // section.
        if (c == u'"' || c == u'\'') {
            qsizetype end = s.indexOf(c, i + 1);
            if (end < 0)
                end = n;
            sec.tokens.append({NumKind::Literal, s.sliced(i + 1, end - i - 1)});
            i = end + 1;
        } else if ((c == u'0' || c == u'#') && !sec.scientific) {
            // Once an exponent is read, later '0', '#' and '.' fall through to literals, so they
            // add no places.
            NumToken t{point ? NumKind::FracDigit : NumKind::IntDigit, {}};
            t.zero = c == u'0';
            if (point) {
                ++sec.fracPlaces;
                if (t.zero)
                    sec.lastFracZero = sec.fracPlaces;
            } else {
                if (t.zero && firstIntZero < 0)
                    firstIntZero = sec.intPlaces;
                ++sec.intPlaces;
            }
            sec.tokens.append(t);
            ++i;
        } else if (c == u'.' && !sec.scientific) {
            // Only the first point becomes a token. Later ones add nothing, and placeholders after
            // any of them count as fraction places.
            if (!point)
                sec.tokens.append({NumKind::Point, {}});
            point = true;
            ++i;
        } else if (c == u',') {
            sec.thousands = true;
            ++i;
        } else if ((c == u'E' || c == u'e') && !sec.scientific && i + 1 < n &&
                   (s[i + 1] == u'+' || s[i + 1] == u'-') && sec.intPlaces + sec.fracPlaces > 0) {
            // E is an exponent only when a sign follows it and at least one placeholder precedes
            // it; otherwise it is a literal.
            NumToken t{NumKind::Exponent, s.sliced(i, 1)};
            t.expPlus = s[i + 1] == u'+';
            i += 2;
            while (i < n && s[i] == u'0') {
                ++t.expDigits;
                ++i;
            }
            sec.tokens.append(t);
            sec.scientific = true;
        } else {
            sec.tokens.append({NumKind::Literal, s.sliced(i, 1)});
            ++i;
        }
    }
    // The leftmost '0' forces every position from it down to the units. "#,##0" has 4 places with
    // its first zero at index 3, so zeroFrom is 0. "00#" gives zeroFrom 2, so even its '#' shows.
    if (firstIntZero >= 0)
        sec.zeroFrom = sec.intPlaces - 1 - firstIntZero;
}

// `value` is already rounded for the section and is written without its sign;
// `minus` puts a '-' in front of everything.
void renderSection(QString &out, const NumberSection &sec, const Decimal &value, bool minus,
                   const FormatSettings &fs)
{
    // Scientific masks place the digits as a mantissa with as many integer
    // digits as the mask has integer places.
    Decimal m = value;
    int sciExponent = 0;
    // Example: "0.00E+00" with 12345, already rounded to "123" with exponent 5. One integer place
    // makes the mantissa exponent 1 and sciExponent 4, written 1.23E+04.
    if (sec.scientific && !m.isZero()) {
        sciExponent = m.exponent - sec.intPlaces;
        m.exponent = sec.intPlaces;
    }
    // These are the digits before and after the point. A value below 0.1 has a negative exponent
    // and so more fraction places than stored digits.
    const int intCount = m.isZero() ? 0 : qMax(m.exponent, 0);
    const int fracCount = m.isZero() ? 0 : qMax(m.count - m.exponent, 0);

    out.reserve(out.size() + sec.tokens.size() + intCount + 8);
    if (minus)
        out += u'-';

    // Writes the digit at pos, a zero when pos is within the forced zeros, or nothing. A separator
    // follows each digit at a position divisible by 3, so 1234 is 1,234.
    auto intDigit = [&](int pos) {
        // pos counts from the units digit.
        QChar ch;
        if (pos < intCount) {
            const int idx = intCount - 1 - pos;
            ch = QLatin1Char(idx < m.count ? m.digits[idx] : '0');
        } else if (pos <= sec.zeroFrom) {
            ch = u'0';
        } else {
            return;
        }
        out += ch;
        if (sec.thousands && pos > 0 && pos % 3 == 0)
            out += fs.thousandSeparator;
    };

    int intIndex = 0;
    int fracIndex = 0;
    for (const NumToken &t : sec.tokens) {
        switch (t.kind) {
        case NumKind::Literal:
            out += t.text;
            break;
        case NumKind::IntDigit: {
            const int pos = sec.intPlaces - 1 - intIndex;
            // The first integer placeholder also writes every digit above the mask's places: "0"
            // with 1234 writes 1, 2 and 3 there and 4 at pos 0.
            if (intIndex == 0) {
                // Digits beyond the mask's places all go to its first place.
                for (int p = intCount - 1; p > pos; --p)
                    intDigit(p);
            }
            intDigit(pos);
            ++intIndex;
            break;
        }
        case NumKind::Point:
            // A mask with no integer places writes the whole integer part at the point, so ".00"
            // shows 12.5 as 12.50 and 0.5 as .50.
            if (sec.intPlaces == 0) {
                for (int p = intCount - 1; p >= 0; --p)
                    intDigit(p);
            }
            // The separator appears only when fraction digits or forced fraction zeros follow:
            // "#.##" shows 12 as "12".
            if (qMax(fracCount, sec.lastFracZero) > 0)
                out += fs.decimalSeparator;
            break;
        case NumKind::FracDigit:
            ++fracIndex;
            if (fracIndex <= fracCount) {
                // idx is negative for leading fraction zeros: 0.05 ("5", exponent -1) has
                // fracCount 2, and idx -1 then 0 give "05".
                const int idx = m.exponent + fracIndex - 1;
                out += QLatin1Char(idx >= 0 && idx < m.count ? m.digits[idx] : '0');
            } else if (fracIndex <= sec.lastFracZero) {
                out += u'0';
            }
            break;
        case NumKind::Exponent: {
            out += t.text;
            // A negative exponent always shows '-', and a positive one shows '+' only under E+;
            // expDigits pads with zeros.
            if (sciExponent < 0)
                out += u'-';
            else if (t.expPlus)
                out += u'+';
            const QString digits = QString::number(std::abs(sciExponent));
            if (digits.size() < t.expDigits)
                out += QString(t.expDigits - digits.size(), u'0');
            out += digits;
            break;
        }
        }
    }
}

Decimal roundedFor(const NumberSection &sec, Decimal d)
{
    // Fixed masks keep the integer digits plus fracPlaces, so 3.14159 (exponent 1) with two places
    // keeps 3 digits, 3.14. Scientific masks keep as many significant digits as they have
    // placeholders.
    if (sec.scientific)
        d.roundTo(sec.intPlaces + sec.fracPlaces);
    else
        d.roundTo(d.exponent + sec.fracPlaces);
    return d;
}

} // namespace

// The mask's sections, each read once.  The tokens point into the mask, which
// the data keeps.
struct NumberFormat::Data
{
    // Holds the text that the section tokens view, so copies of a NumberFormat that share this
    // Data keep those views valid.
    QString mask;
    int sectionCount = 0;
    // A section given as empty text ("0;;") and a section not given are both empty.
    bool empty[3] = {true, true, true};
    NumberSection sections[3];
};

NumberFormat::NumberFormat(const QString &mask)
{
    auto made = std::make_shared<Data>();
    d = made;
    Data &data = *made;
    data.mask = mask;
    // Views are taken of data.mask, not of the argument, so the tokens stay valid after the
    // caller's string is gone.
    const QStringView m(data.mask);
    // An empty mask has no sections, and numbers print in the general form.
    if (m.isEmpty())
        return;
    QStringView parts[3];
    qsizetype start = 0;
    QChar quote;
    // Splits on ';' outside quotes and ignores the rest after a third section, so "0;-0;z;x" drops
    // x. "0;" gives a second, empty section.
    for (qsizetype i = 0; i <= m.size() && data.sectionCount < 3; ++i) {
        if (i == m.size()) {
            parts[data.sectionCount++] = m.sliced(start);
            break;
        }
        const QChar c = m[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            parts[data.sectionCount++] = m.sliced(start, i - start);
            start = i + 1;
        }
    }
    for (int i = 0; i < data.sectionCount; ++i) {
        data.empty[i] = parts[i].isEmpty();
        if (!data.empty[i])
            analyseSection(parts[i], data.sections[i]);
    }
}

namespace {

void appendDecimal(QString &out, const NumberFormat::Data &f, const Decimal &value,
                   const FormatSettings &fs)
{
    if (f.sectionCount == 0) {
        appendGeneral(out, value, fs);
        return;
    }
    // Picks the value's own section: 2 for zero, 1 for negative, 0 otherwise. A missing or empty
    // one falls back to the first.
    const int wanted = value.isZero() ? 2 : value.negative ? 1 : 0;
    const bool own = wanted < f.sectionCount && !f.empty[wanted];
    const int chosen = own ? wanted : 0;
    // Even the first section can be empty, as in ";0", and then the general form is used.
    if (f.empty[chosen]) {
        appendGeneral(out, value, fs);
        return;
    }
    // Only the first section shows a minus; the others write their own.
    const bool firstSection = !own || wanted == 0;
    const NumberSection &sec = f.sections[chosen];
    const Decimal rounded = roundedFor(sec, value);
    // A value that rounds to zero shows the zero section if there is one, else its own section
    // unsigned, so -0.004 under "0.00" is 0.00, not -0.00.
    if (rounded.isZero() && !value.isZero()) {
        if (f.sectionCount == 3 && !f.empty[2]) {
            renderSection(out, f.sections[2], Decimal(), false, fs);
            return;
        }
        renderSection(out, sec, rounded, false, fs);
        return;
    }
    renderSection(out, sec, rounded, value.negative && firstSection, fs);
}

} // namespace

void NumberFormat::appendFloat(QString &out, double value, const FormatSettings &fs) const
{
    // NaN and infinities bypass the mask.
    if (std::isnan(value))
        out += u"NAN";
    else if (std::isinf(value))
        out += value < 0 ? u"-INF" : u"INF";
    else
        appendDecimal(out, *d, decimalFromDouble(value), fs);
}

void NumberFormat::appendInteger(QString &out, qint64 value, const FormatSettings &fs) const
{
    appendDecimal(out, *d, decimalFromInteger(value), fs);
}

const QString &NumberFormat::mask() const
{
    return d->mask;
}

namespace {

// ---------------------------------------------------------------------------
// Date-time masks

constexpr QStringView kLongMonthNames[12] = {u"January",   u"February", u"March",    u"April",
                                             u"May",       u"June",     u"July",     u"August",
                                             u"September", u"October",  u"November", u"December"};
// Month and day names are fixed English texts, used for both writing and reading whatever the
// settings say.
constexpr QStringView kShortMonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
// Indexed by QDate::dayOfWeek() - 1, Monday first.
constexpr QStringView kLongDayNames[7] = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                          u"Friday", u"Saturday", u"Sunday"};
constexpr QStringView kShortDayNames[7] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};

// The date of a time without a date.
const QDate kZeroDate(1899, 12, 30);

// Nested formats (ddddd, t, c ...) expand one level only, so a settings
// format that names itself cannot recurse.
constexpr int kMaxNesting = 1;

// Only ASCII letters are folded. This makes specifier letters case-insensitive and leaves every
// other character as it is.
char16_t upperAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
}

// Gives the length of the run of i's letter, case-insensitively: "Mmm" is 3. i must be inside s.
qsizetype runLength(QStringView s, qsizetype i)
{
    const char16_t c = upperAscii(s[i]);
    qsizetype j = i + 1;
    while (j < s.size() && upperAscii(s[j]) == c)
        ++j;
    return j - i;
}

enum class AmPm { None, AmSlashPm, ASlashP, AmPmStrings };

// "am/pm" is tried before "ampm". With no match, length is 1, so the caller moves past the lone
// letter.
AmPm amPmAt(QStringView s, qsizetype i, qsizetype &length)
{
    const QStringView rest = s.sliced(i);
    if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
        length = 5;
        return AmPm::AmSlashPm;
    }
    if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
        length = 3;
        return AmPm::ASlashP;
    }
    if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
        length = 4;
        return AmPm::AmPmStrings;
    }
    length = 1;
    return AmPm::None;
}

// Whether the mask shows hours on a 12-hour clock: it has an am/pm
// specifier outside quotes, wherever it stands.
bool usesTwelveHours(QStringView mask)
{
    // The whole mask is scanned first because an "h" may come before the am/pm specifier that
    // decides its clock.
    QChar quote;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'a' || c == u'A') {
            qsizetype len;
            if (amPmAt(mask, i, len) != AmPm::None)
                return true;
        }
    }
    return false;
}

// Pads with leading zeros to width; a longer number is written whole.
void appendNumber(QString &out, int value, int width)
{
    char digits[16];
    const qsizetype n = std::to_chars(digits, digits + sizeof digits, value).ptr - digits;
    if (n < width)
        out.resize(out.size() + width - n, u'0');
    out += QLatin1StringView(digits, n);
}

void appendDateTime(QString &out, QStringView mask, QDate date, QTime time,
                    const FormatSettings &fs, int depth)
{
    // Each nested call rescans its own format, so a nested time format picks its own clock.
    const bool twelveHours = usesTwelveHours(mask);
    const auto nested = [&](const QString &format) {
        // Past the nesting limit a nested specifier writes nothing.
        if (depth < kMaxNesting)
            appendDateTime(out, format, date, time, fs, depth + 1);
    };
    int year = 0, month = 0, day = 0; // worked out once: each costs a calendar sum
    date.getDate(&year, &month, &day);
    char16_t last = 0; // the last specifier letter, for m after h
    const qsizetype n = mask.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = mask[i];
        char16_t token = upperAscii(c);
        if (token >= u'A' && token <= u'Z') {
            // Any letter updates last, so only an m whose nearest preceding letter is h means
            // minutes. In "hh:mm" it does; in "hh dd mm" it is the month.
            if (token == u'M' && last == u'H')
                token = u'N';
            last = token;
        }
        switch (token) {
        case u'Y': {
            const qsizetype count = runLength(mask, i);
            // "y" and "yy" write two digits of the year; three or more y's write four.
            if (count <= 2)
                appendNumber(out, year % 100, 2);
            else
                appendNumber(out, year, 4);
            i += count;
            break;
        }
        case u'M': {
            const qsizetype count = runLength(mask, i);
            // m and mm give the month number with width 1 or 2, mmm the short name, and longer
            // runs the long name.
            if (count <= 2)
                appendNumber(out, month, int(count));
            else if (count == 3)
                out += kShortMonthNames[month - 1];
            else
                out += kLongMonthNames[month - 1];
            i += count;
            break;
        }
        case u'D': {
            const qsizetype count = runLength(mask, i);
            // ddddd expands the short date format, and six or more d's expand the long one.
            if (count <= 2)
                appendNumber(out, day, int(count));
            else if (count == 3)
                out += kShortDayNames[date.dayOfWeek() - 1];
            else if (count == 4)
                out += kLongDayNames[date.dayOfWeek() - 1];
            else if (count == 5)
                nested(fs.shortDateFormat);
            else
                nested(fs.longDateFormat);
            i += count;
            break;
        }
        case u'H': {
            const qsizetype count = runLength(mask, i);
            int hour = time.hour();
            // On a 12-hour clock, 0 becomes 12 and 13 becomes 1.
            if (twelveHours) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            appendNumber(out, hour, count == 1 ? 1 : 2);
            i += count;
            break;
        }
        case u'N':
        case u'S': {
            const qsizetype count = runLength(mask, i);
            appendNumber(out, token == u'N' ? time.minute() : time.second(), count == 1 ? 1 : 2);
            i += count;
            break;
        }
        case u'Z': {
            const qsizetype count = runLength(mask, i);
            // "z" and "zz" write milliseconds unpadded; three or more z's pad to 3.
            appendNumber(out, time.msec(), count < 3 ? 1 : 3);
            i += count;
            break;
        }
        case u'T': {
            const qsizetype count = runLength(mask, i);
            nested(count == 1 ? fs.shortTimeFormat : fs.longTimeFormat);
            i += count;
            break;
        }
        case u'C': {
            i += runLength(mask, i);
            nested(fs.shortDateFormat);
            // Midnight shows the date only. The depth test keeps a space from being written when
            // the time could not be expanded.
            if (time != QTime(0, 0) && depth < kMaxNesting) {
                out += u' ';
                nested(fs.longTimeFormat);
            }
            break;
        }
        case u'A': {
            qsizetype len;
            const bool pm = time.hour() >= 12;
            switch (amPmAt(mask, i, len)) {
            case AmPm::AmSlashPm:
                // The mask's own letters are copied, keeping their case: "AM/PM" writes PM, and
                // "am/pm" writes pm.
                out += pm ? mask.sliced(i + 3, 2) : mask.sliced(i, 2);
                break;
            case AmPm::ASlashP:
                out += pm ? mask[i + 2] : mask[i];
                break;
            case AmPm::AmPmStrings:
                out += pm ? fs.timePMString : fs.timeAMString;
                break;
            case AmPm::None:
                out += c;
                break;
            }
            i += len;
            break;
        }
        case u'/':
            // '/' and ':' stand for the settings' separators, never for themselves.
            out += fs.dateSeparator;
            ++i;
            break;
        case u':':
            out += fs.timeSeparator;
            ++i;
            break;
        case u'"':
        case u'\'': {
            qsizetype end = mask.indexOf(c, i + 1);
            if (end < 0)
                end = n;
            out += mask.sliced(i + 1, end - i - 1);
            i = end + 1;
            break;
        }
        default:
            out += c;
            ++i;
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Reading date-time text

struct DateFields
{
    // -1 marks a field the text did not give; yearDigits tells whether the century is left open.
    int year = -1;
    int yearDigits = 0;
    int month = -1;
    int day = -1;
    int hour = -1;
    int minute = -1;
    int second = -1;
    int msec = -1;
    int pm = -1; // 0 am, 1 pm, -1 not given
};

// Letters that read digits. A short year directly before one of them reads only two digits.
bool isNumericSpecifier(QChar c)
{
    switch (upperAscii(c)) {
    case u'D':
    case u'M':
    case u'Y':
    case u'H':
    case u'N':
    case u'S':
    case u'Z':
        return true;
    default:
        return false;
    }
}

// Reads text left to right from m_pos against a mask and stops at the first mismatch; only the
// time part of 'c' is tried and undone. The caller checks atEnd, so trailing text fails.
class DateReader
{
public:
    DateReader(QStringView text, const FormatSettings &fs) : m_text(text), m_fs(fs) {}

    bool read(QStringView mask, DateFields &f, int depth);
    bool atEnd() const { return m_pos == m_text.size(); }

private:
    // Reads 1 to maxDigits ASCII digits greedily: with maxDigits 2, "123" reads 12 and leaves 3.
    bool number(int maxDigits, int &value, int *digitsRead = nullptr)
    {
        int digits = 0;
        value = 0;
        while (digits < maxDigits && m_pos < m_text.size() && m_text[m_pos] >= u'0' &&
               m_text[m_pos] <= u'9') {
            value = value * 10 + (m_text[m_pos].unicode() - u'0');
            ++m_pos;
            ++digits;
        }
        if (digitsRead)
            *digitsRead = digits;
        return digits > 0;
    }

    // Matches case-insensitively and advances only on a match.
    bool literal(QStringView s)
    {
        if (!m_text.sliced(m_pos).startsWith(s, Qt::CaseInsensitive))
            return false;
        m_pos += s.size();
        return true;
    }

    bool literal(QChar c) { return literal(QStringView(&c, 1)); }

    // Index of the name matched at the current position, long names first.
    int name(const QStringView *longNames, const QStringView *shortNames, int count)
    {
        // Long names are tried first, so "March" is not taken as "Mar" with "ch" left over.
        for (const QStringView *names : {longNames, shortNames}) {
            for (int k = 0; k < count; ++k) {
                if (literal(names[k]))
                    return k;
            }
        }
        return -1;
    }

    // fs.timeAMString or fs.timePMString; the longer first, in case one
    // begins with the other.
    bool amPmString(DateFields &f)
    {
        const bool pmFirst = m_fs.timePMString.size() > m_fs.timeAMString.size();
        for (int k = 0; k < 2; ++k) {
            const bool pm = (k == 0) == pmFirst;
            const QString &s = pm ? m_fs.timePMString : m_fs.timeAMString;
            if (!s.isEmpty() && literal(s)) {
                f.pm = pm ? 1 : 0;
                return true;
            }
        }
        return false;
    }

    // Reads any run of whitespace; returns true only when at least one character was read.
    bool spaces()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        return m_pos > start;
    }

    // Views the caller's text, and m_fs holds the settings by reference, so both must outlive the
    // reader.
    QStringView m_text;
    const FormatSettings &m_fs;
    qsizetype m_pos = 0;
};

bool DateReader::read(QStringView mask, DateFields &f, int depth)
{
    const auto nested = [&](const QString &format) {
        return depth < kMaxNesting && read(format, f, depth + 1);
    };
    char16_t last = 0;
    const qsizetype n = mask.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = mask[i];
        char16_t token = upperAscii(c);
        if (token >= u'A' && token <= u'Z') {
            if (token == u'M' && last == u'H')
                token = u'N';
            last = token;
        }
        // Specifiers consume their whole run; anything else one character.
        const qsizetype count = runLength(mask, i);
        qsizetype advance = count;
        switch (token) {
        case u'Y': {
            // A short year field takes a full year too when no digit field
            // follows it directly.
            const bool adjacent = i + count < n && isNumericSpecifier(mask[i + count]);
            if (!number(count <= 2 && adjacent ? 2 : 4, f.year, &f.yearDigits))
                return false;
            break;
        }
        case u'M':
            if (count <= 2) {
                // m and mm alike take one or two digits, so "3/15" fits "mm/dd"; h, n, s and d do
                // the same.
                if (!number(2, f.month))
                    return false;
            } else {
                const int k = name(kLongMonthNames, kShortMonthNames, 12);
                if (k < 0)
                    return false;
                f.month = k + 1;
            }
            break;
        case u'D':
            if (count <= 2) {
                if (!number(2, f.day))
                    return false;
            } else if (count <= 4) {
                // A weekday name is read and discarded, not checked against the date.
                if (name(kLongDayNames, kShortDayNames, 7) < 0)
                    return false;
            } else if (!nested(count == 5 ? m_fs.shortDateFormat : m_fs.longDateFormat)) {
                return false;
            }
            break;
        case u'H':
            if (!number(2, f.hour))
                return false;
            break;
        case u'N':
            if (!number(2, f.minute))
                return false;
            break;
        case u'S':
            if (!number(2, f.second))
                return false;
            break;
        case u'Z':
            if (!number(3, f.msec))
                return false;
            break;
        case u'T':
            if (!nested(count == 1 ? m_fs.shortTimeFormat : m_fs.longTimeFormat))
                return false;
            break;
        case u'C': {
            if (!nested(m_fs.shortDateFormat))
                return false;
            // The time is optional: midnight is written without it.
            const qsizetype pos = m_pos;
            const DateFields before = f;
            // Tries the long time, then the short time, each after at least one space. A failed
            // try restores the position and fields, so a date alone still reads.
            for (const QString *format : {&m_fs.longTimeFormat, &m_fs.shortTimeFormat}) {
                if (spaces() && nested(*format))
                    break;
                m_pos = pos;
                f = before;
            }
            break;
        }
        case u'A':
            switch (amPmAt(mask, i, advance)) {
            // Letters match case-insensitively whatever case the mask uses; amPmAt has set advance
            // past the specifier.
            case AmPm::AmSlashPm:
                if (literal(u"am"))
                    f.pm = 0;
                else if (literal(u"pm"))
                    f.pm = 1;
                else
                    return false;
                break;
            case AmPm::ASlashP:
                if (literal(u"a"))
                    f.pm = 0;
                else if (literal(u"p"))
                    f.pm = 1;
                else
                    return false;
                break;
            case AmPm::AmPmStrings:
                if (!amPmString(f))
                    return false;
                break;
            case AmPm::None:
                if (!literal(c))
                    return false;
                break;
            }
            break;
        case u'/':
            // '/' in the mask matches the settings' date separator in the text, and ':' the time
            // separator.
            advance = 1;
            if (!literal(m_fs.dateSeparator))
                return false;
            break;
        case u':':
            advance = 1;
            if (!literal(m_fs.timeSeparator))
                return false;
            break;
        case u'"':
        case u'\'': {
            qsizetype end = mask.indexOf(c, i + 1);
            if (end < 0)
                end = n;
            if (!literal(mask.sliced(i + 1, end - i - 1)))
                return false;
            advance = end + 1 - i;
            break;
        }
        default:
            advance = 1;
            // A run of whitespace in the mask matches one or more whitespace characters in the
            // text.
            if (c.isSpace()) {
                if (!spaces())
                    return false;
                while (i + advance < n && mask[i + advance].isSpace())
                    ++advance;
            } else if (!literal(c)) {
                return false;
            }
            break;
        }
        i += advance;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Qt locale formats to display masks

QChar firstSeparator(QStringView qtFormat, QChar fallback)
{
    // Returns the first character outside '...' quotes that is neither letter, digit nor space:
    // "dd.MM.yyyy" gives '.'.
    bool quoted = false;
    for (QChar c : qtFormat) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetterOrNumber() && !c.isSpace())
            return c;
    }
    return fallback;
}

QString fromQtFormat(QStringView f, QChar dateSep, QChar timeSep)
{
    QString out;
    // Literal characters that would be specifiers here are collected and
    // written as one quoted run.
    QString quoted;
    const auto flush = [&] {
        if (quoted.isEmpty())
            return;
        // The run is quoted with " unless it contains one, and then with '.
        const QChar quote = quoted.contains(u'"') ? u'\'' : u'"';
        out += quote;
        out += quoted;
        out += quote;
        quoted.clear();
    };
    const auto literalChar = [&](QChar ch) {
        // Letters, quote characters and a '/' or ':' that is not the separator would act as
        // specifiers, so they are quoted: Qt's "d 'de' MMMM" becomes d "de" mmmm. The separators
        // turn into '/' and ':', which write them back.
        if (ch.isLetter() || ch == u'"' || ch == u'\'' || (ch == u'/' && ch != dateSep) ||
            (ch == u':' && ch != timeSep)) {
            quoted += ch;
            return;
        }
        flush();
        if (ch == dateSep)
            out += u'/';
        else if (ch == timeSep)
            out += u':';
        else
            out += ch;
    };
    const qsizetype n = f.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = f[i];
        if (c == u'\'') {
            // 'text' is literal, '' a single quote inside or outside it.
            if (i + 1 < n && f[i + 1] == u'\'') {
                literalChar(c);
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (f[j] == u'\'') {
                    // '' inside quotes is one quote character; an unclosed quote runs to the end.
                    if (j + 1 < n && f[j + 1] == u'\'') {
                        literalChar(f[j]);
                        ++j;
                        continue;
                    }
                    break;
                }
                literalChar(f[j]);
            }
            i = j + 1;
            continue;
        }
        qsizetype count = 1;
        // Runs are case-sensitive here, so "Hh" is two runs of one.
        while (i + count < n && f[i + count] == c)
            ++count;
        const char16_t u = c.unicode();
        // Anything that is not a Qt specifier letter, such as 'g' or '.', goes through
        // literalChar.
        if (u != u'd' && u != u'M' && u != u'y' && u != u'h' && u != u'H' && u != u'm' &&
            u != u's' && u != u'z' && u != u'a' && u != u'A' && u != u't') {
            for (qsizetype k = 0; k < count; ++k)
                literalChar(c);
            i += count;
            continue;
        }
        flush();
        switch (u) {
        case u'd':
            // d and M map to d and m, up to four letters. Any run of y becomes yyyy, so short
            // dates show four-digit years.
            out += QString(qMin<qsizetype>(count, 4), u'd');
            break;
        case u'M':
            out += QString(qMin<qsizetype>(count, 4), u'm');
            break;
        case u'y':
            out += QStringLiteral("yyyy");
            break;
        case u'h':
        case u'H':
            // h and H both become h or hh; the mask's clock follows whether an ampm specifier is
            // present.
            out += count == 1 ? QStringLiteral("h") : QStringLiteral("hh");
            break;
        case u'm':
            // Minutes become n so they are not read as months.
            out += count == 1 ? QStringLiteral("n") : QStringLiteral("nn");
            break;
        case u's':
            out += count == 1 ? QStringLiteral("s") : QStringLiteral("ss");
            break;
        case u'z':
            out += count >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
            break;
        case u'a':
        case u'A':
            // "AP", "ap", "A", "a": the locale's AM/PM texts.
            if (i + count < n && (f[i + count] == u'p' || f[i + count] == u'P'))
                ++count;
            out += QStringLiteral("ampm");
            break;
        case u't':
            // A time zone: nothing to show.  Drop the gap before it, and
            // brackets around it ("(t)").
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            // "HH:mm:ss (t)" ends as "hh:nn:ss": the '(' and the space before it go with the zone.
            if (out.endsWith(u'(') && i + count < n && f[i + count] == u')') {
                out.chop(1);
                ++count;
                while (!out.isEmpty() && out.back().isSpace())
                    out.chop(1);
            }
            break;
        }
        i += count;
    }
    flush();
    // trimmed drops spaces left at either end, e.g. after a dropped zone.
    return out.trimmed();
}

} // namespace

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    FormatSettings fs;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // Only the first character of each separator is kept; an empty locale text keeps the default.
    if (!decimal.isEmpty())
        fs.decimalSeparator = decimal.front();
    if (!group.isEmpty())
        fs.thousandSeparator = group.front();

    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    // Separators come from the short formats and must be set before fromQtFormat, which turns them
    // into '/' and ':'.
    fs.dateSeparator = firstSeparator(shortDate, u'/');
    fs.timeSeparator = firstSeparator(shortTime, u':');
    fs.shortDateFormat = fromQtFormat(shortDate, fs.dateSeparator, fs.timeSeparator);
    fs.longDateFormat =
        fromQtFormat(locale.dateFormat(QLocale::LongFormat), fs.dateSeparator, fs.timeSeparator);
    fs.shortTimeFormat = fromQtFormat(shortTime, fs.dateSeparator, fs.timeSeparator);
    fs.longTimeFormat =
        fromQtFormat(locale.timeFormat(QLocale::LongFormat), fs.dateSeparator, fs.timeSeparator);
    // The AM and PM texts are replaced only when the locale gives them.
    if (!locale.amText().isEmpty())
        fs.timeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        fs.timePMString = locale.pmText();
    return fs;
}

QString formatFloat(const QString &mask, double value, const FormatSettings &fs)
{
    QString out;
    // The mask is analysed on each call; a kept NumberFormat avoids that for repeated use.
    NumberFormat(mask).appendFloat(out, value, fs);
    return out;
}

QString formatInteger(const QString &mask, qint64 value, const FormatSettings &fs)
{
    QString out;
    NumberFormat(mask).appendInteger(out, value, fs);
    return out;
}

QString formatDateTime(const QString &mask, const QDateTime &value, const FormatSettings &fs)
{
    if (!value.isValid())
        return QString();
    QString out;
    out.reserve(mask.size() + 8);
    // An empty mask means "c".
    appendDateTime(out, mask.isEmpty() ? QStringView(u"c") : QStringView(mask), value.date(),
                   value.time(), fs, 0);
    return out;
}

QString formatDateTime(const QString &mask, const QDate &value, const FormatSettings &fs)
{
    QString out;
    appendDate(out, mask, value, fs);
    return out;
}

void appendDate(QString &out, const QString &mask, const QDate &value, const FormatSettings &fs)
{
    // The time is midnight, so "c" shows the date alone; an invalid date appends nothing.
    if (value.isValid())
        appendDateTime(out, mask.isEmpty() ? QStringView(u"c") : QStringView(mask), value,
                       QTime(0, 0), fs, 0);
}

QString formatDateTime(const QString &mask, const QTime &value, const FormatSettings &fs)
{
    if (!value.isValid())
        return QString();
    QString out;
    // A time alone sits on kZeroDate, so date specifiers in the mask show 30 December 1899.
    appendDateTime(out, mask.isEmpty() ? QStringView(u"c") : QStringView(mask), kZeroDate, value,
                   fs, 0);
    return out;
}

std::optional<DateAndTime> parseDateAndTime(QStringView mask, QStringView text,
                                            const FormatSettings &fs, int currentYear)
{
    // The text is trimmed and must be read to its end.
    DateReader reader(text.trimmed(), fs);
    DateFields f;
    if (!reader.read(mask.isEmpty() ? QStringView(u"c") : mask, f, 0) || !reader.atEnd())
        return std::nullopt;

    QDate date = kZeroDate;
    if (f.year >= 0 || f.month >= 0 || f.day >= 0) {
        // Today is asked for only when the text leaves the century open.
        if (currentYear <= 0 && (f.year < 0 || f.yearDigits <= 2))
            currentYear = QDate::currentDate().year();
        int year = f.year >= 0 ? f.year : currentYear;
        // With currentYear 2024 and a window of 50, first is 1974: "80" becomes 1980 and "30"
        // becomes 2030. With no window the current century is used, so "80" becomes 2080.
        if (f.year >= 0 && f.yearDigits <= 2) {
            if (fs.twoDigitYearCenturyWindow > 0) {
                const int first = currentYear - fs.twoDigitYearCenturyWindow;
                year += first / 100 * 100;
                if (year < first)
                    year += 100;
            } else {
                year += currentYear / 100 * 100;
            }
        }
        // A missing year takes currentYear, and a missing month or day takes 1. An impossible date
        // such as 30 February fails.
        date = QDate(year, f.month >= 0 ? f.month : 1, f.day >= 0 ? f.day : 1);
        if (!date.isValid())
            return std::nullopt;
    }

    // Missing time fields are 0. With am/pm, 12 am is 0 and 12 pm is 12, and an hour above 12
    // fails.
    int hour = qMax(f.hour, 0);
    if (f.pm >= 0) {
        if (hour > 12)
            return std::nullopt;
        if (hour == 12)
            hour = 0;
        if (f.pm == 1)
            hour += 12;
    }
    const QTime time(hour, qMax(f.minute, 0), qMax(f.second, 0), qMax(f.msec, 0));
    if (!time.isValid())
        return std::nullopt;
    return DateAndTime{date, time};
}

std::optional<QDateTime> parseDateTime(const QString &mask, const QString &text,
                                       const FormatSettings &fs, int currentYear)
{
    const std::optional<DateAndTime> fields = parseDateAndTime(mask, text, fs, currentYear);
    if (!fields)
        return std::nullopt;
    const QDateTime local(fields->date, fields->time);
    if (local.isValid())
        return local;
    // A wall-clock time the local zone skips (daylight-saving gap) still
    // names a value a table may hold; keep its fields unchanged.
    return QDateTime(fields->date, fields->time, Qt::UTC);
}

std::optional<double> parseFloat(QStringView text, const FormatSettings &fs)
{
    const QStringView s = text.trimmed();
    const QChar decimal = fs.decimalSeparator;
    const QChar thousand = fs.thousandSeparator;
    // Grouping is off when both separators are the same character.
    const bool grouping = thousand != decimal;
    const auto isThousand = [&](QChar c) {
        // A whitespace thousands separator matches any whitespace, so text typed with a plain
        // space reads under a no-break-space setting.
        return grouping && (c == thousand || (thousand.isSpace() && c.isSpace()));
    };
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };

    // std::from_chars wants plain ASCII: '-', digits, '.', 'e'.
    QVarLengthArray<char, 64> buf;
    const qsizetype n = s.size();
    qsizetype i = 0;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-')
            buf.append('-');
        ++i;
    }

    int intDigits = 0;
    int groupLength = 0;
    bool grouped = false;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (isDigit(c)) {
            buf.append(char(c.unicode()));
            ++intDigits;
            ++groupLength;
        } else if (isThousand(c)) {
            // "1,234,567": a first group of one to three digits, then threes.
            if (groupLength == 0 || groupLength > 3 || (grouped && groupLength != 3))
                return std::nullopt;
            grouped = true;
            groupLength = 0;
        } else {
            break;
        }
    }
    if (grouped && groupLength != 3)
        return std::nullopt;
    // ".5" is buffered as 0.5 and "5." as 5.0, so the buffer always has digits on both sides of
    // the point.
    if (intDigits == 0)
        buf.append('0');

    int fracDigits = 0;
    if (i < n && s[i] == decimal) {
        buf.append('.');
        for (++i; i < n && isDigit(s[i]); ++i) {
            buf.append(char(s[i].unicode()));
            ++fracDigits;
        }
        if (fracDigits == 0)
            buf.append('0');
    }
    // A sign or a separator alone is no number.
    if (intDigits + fracDigits == 0)
        return std::nullopt;

    // An exponent needs at least one digit: "1e" and "1e+" fail.
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        buf.append('e');
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            buf.append(char(s[i++].unicode()));
        int expDigits = 0;
        for (; i < n && isDigit(s[i]); ++i, ++expDigits)
            buf.append(char(s[i].unicode()));
        if (expDigits == 0)
            return std::nullopt;
    }
    // Any other trailing character, as in "12abc", makes the text fail.
    if (i != n)
        return std::nullopt;

    double value = 0;
    const auto res = std::from_chars(buf.data(), buf.data() + buf.size(), value);
    // from_chars fails on out-of-range values such as 1e999.
    if (res.ec != std::errc() || res.ptr != buf.data() + buf.size())
        return std::nullopt;
    return value;
}

} // namespace dorvane
