#pragma once

#include <cmath>
#include <cstdint>

namespace dorvane {

// Scaled widths, pixel positions and report geometry round halves to even
// (banker's rounding), so that repeated scaling does not drift one way.
// std::nearbyint follows the current rounding mode, which the program never
// changes from round-to-nearest-even.
inline std::int64_t roundHalfEven(double value)
{
    return static_cast<std::int64_t>(std::nearbyint(value));
}

// Millimetre values of report geometry are kept to tenths.  The half is
// judged on the binary value times ten, as the scaled integer would be.
inline double roundToTenthHalfEven(double value)
{
    return std::nearbyint(value * 10.0) / 10.0;
}

// value * numerator / denominator rounded half to even, as used to scale a
// length from one resolution to another.
inline std::int64_t scaleHalfEven(double value, double numerator, double denominator)
{
    return roundHalfEven(value * numerator / denominator);
}

} // namespace dorvane
