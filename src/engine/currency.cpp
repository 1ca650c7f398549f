#include "engine/currency.h"

#include "common/errors.h"

#include <cmath>
#include <limits>

namespace dorvane {

namespace {

ConvertError overflow()
{
    return ConvertError(QStringLiteral("Currency value out of range"));
}

} // namespace

Currency Currency::fromDouble(double value)
{
    const double scaled = std::nearbyint(value * double(kScale));
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 ||
        scaled < -9223372036854775808.0)
        throw overflow();
    return fromRaw(static_cast<qint64>(scaled));
}

std::optional<Currency> Currency::fromString(QStringView text, QChar decimalSeparator)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    // Accumulate as a negative number so that the most negative amount fits.
    qint64 raw = 0;
    int decimals = -1;
    int roundDigit = -1;
    bool stickyAfterRound = false;
    bool anyDigit = false;
    for (QChar ch : text) {
        if (ch == decimalSeparator && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (!ch.isDigit())
            return std::nullopt;
        anyDigit = true;
        const int digit = ch.digitValue();
        if (decimals >= 4) {
            if (roundDigit < 0)
                roundDigit = digit;
            else if (digit != 0)
                stickyAfterRound = true;
            continue;
        }
        if (raw < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        raw = raw * 10 - digit;
        if (decimals >= 0)
            ++decimals;
    }
    if (!anyDigit)
        return std::nullopt;
    for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) {
        if (raw < std::numeric_limits<qint64>::min() / 10)
            return std::nullopt;
        raw *= 10;
    }
    // Half to even on the fifth decimal and beyond.
    if (roundDigit > 5 || (roundDigit == 5 && (stickyAfterRound || (raw % 2) != 0))) {
        if (raw == std::numeric_limits<qint64>::min())
            return std::nullopt;
        raw -= 1;
    }
    if (!negative) {
        if (raw == std::numeric_limits<qint64>::min())
            return std::nullopt;
        raw = -raw;
    }
    return fromRaw(raw);
}

QString Currency::toString(QChar decimalSeparator) const
{
    // Work on the magnitude as unsigned so that the minimum value prints.
    const bool negative = m_raw < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(m_raw) : quint64(m_raw);
    QString text = QString::number(magnitude / kScale);
    quint64 fraction = magnitude % kScale;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += decimalSeparator;
        text += digits;
    }
    return negative ? u'-' + text : text;
}

Currency Currency::operator+(Currency other) const
{
    qint64 result;
    if (__builtin_add_overflow(m_raw, other.m_raw, &result))
        throw overflow();
    return fromRaw(result);
}

Currency Currency::operator-(Currency other) const
{
    qint64 result;
    if (__builtin_sub_overflow(m_raw, other.m_raw, &result))
        throw overflow();
    return fromRaw(result);
}

} // namespace dorvane
