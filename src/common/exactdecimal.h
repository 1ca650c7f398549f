#pragma once

#include <cstdint>
#include <optional>

namespace dorvane {

// digits × 10^exponent as the nearest double, when one operation on exact
// operands gives it (the digits below 2^53, the power of ten at most 22):
// then it rounds as reading the decimal text would, without the text.
// Empty otherwise, for the caller to read the text.
inline std::optional<double> exactDecimal(std::uint64_t digits, int exponent)
{
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExact = std::uint64_t(1) << 53;
    if (digits > kExact || exponent < -22 || exponent > 22)
        return std::nullopt;
    const double d = double(digits);
    return exponent < 0 ? d / kPow10[-exponent] : d * kPow10[exponent];
}

// Appends a decimal digit to digits unless the result would pass 2^53;
// false (digits unchanged) when it would.
inline bool appendExactDigit(std::uint64_t &digits, unsigned digit)
{
    constexpr std::uint64_t kExact = std::uint64_t(1) << 53;
    if (digits > (kExact - digit) / 10)
        return false;
    digits = digits * 10 + digit;
    return true;
}

} // namespace dorvane
