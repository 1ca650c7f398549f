#pragma once

#include "common/errors.h"
#include "expr/regionalsettings.h"

#include <QString>
#include <functional>

namespace dorvane::testing {

inline RegionalSettings
regionals(QChar decimal, QChar date,
          RegionalSettings::DateOrder order = RegionalSettings::DayMonthYear)
{
    RegionalSettings settings;
    settings.decimalSeparator = decimal;
    settings.dateSeparator = date;
    settings.dateOrder = order;
    return settings;
}

// The message of the ConvertError the action raises, empty when none.
inline QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ConvertError &e) {
        return e.message();
    }
    return QString();
}

} // namespace dorvane::testing
