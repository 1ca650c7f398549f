#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace dorvane {

// An exact money amount: a 64-bit count of ten-thousandths, so sums of
// currency fields do not drift the way doubles do.
class Currency
{
public:
    static constexpr qint64 kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(qint64 raw)
    {
        Currency c;
        c.m_raw = raw;
        return c;
    }
    static constexpr Currency fromInteger(qint64 units) { return fromRaw(units * kScale); }
    // Rounds to the nearest ten-thousandth, halves to even.  Throws
    // ConvertError for NaN, infinities and values beyond the range.
    static Currency fromDouble(double value);
    // Plain decimal text: optional sign, digits, optional decimal separator
    // and digits (further decimals round half to even).  No thousands
    // separators, no exponent.
    static std::optional<Currency> fromString(QStringView text, QChar decimalSeparator = u'.');

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(kScale); }
    // Shortest exact text: "12.5", "-0.0001", "3".
    QString toString(QChar decimalSeparator = u'.') const;

    constexpr Currency operator-() const { return fromRaw(-m_raw); }
    // Sums and differences throw ConvertError on overflow.
    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency &operator+=(Currency other) { return *this = *this + other; }
    Currency &operator-=(Currency other) { return *this = *this - other; }

    constexpr bool operator==(const Currency &) const = default;
    constexpr std::strong_ordering operator<=>(const Currency &) const = default;

private:
    qint64 m_raw = 0;
};

} // namespace dorvane

Q_DECLARE_METATYPE(dorvane::Currency)
