#pragma once

#include "common/displayformat.h"

namespace testsettings {

// A central-European way of typing values: decimal comma, dates day first
// with dots ("3.7.2001" is the 3rd of July).
inline dorvane::FormatSettings dayMonthYear()
{
    dorvane::FormatSettings fs;
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    fs.dateSeparator = u'.';
    fs.shortDateFormat = QStringLiteral("d.m.yyyy");
    fs.shortTimeFormat = QStringLiteral("h:nn");
    fs.longTimeFormat = QStringLiteral("h:nn:ss");
    return fs;
}

} // namespace testsettings
