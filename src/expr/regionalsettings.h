#pragma once

#include <QChar>
#include <QDate>
#include <QStringView>
#include <optional>

class QLocale;

namespace dorvane {

// The separators and date order the small languages take from the user's
// regional settings.  A scanner copies them when it is created (and again
// when asked), so tests and callers that need fixed separators pass their
// own copy instead of touching the process locale.
struct RegionalSettings
{
    enum DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

    QChar decimalSeparator = u'.';
    QChar listSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    DateOrder dateOrder = DayMonthYear;

    static RegionalSettings fromLocale(const QLocale &locale);
    // The settings of the default locale (the system's unless the program
    // set another default).
    static RegionalSettings system();

    // A short date written with the date separator in the date order, such
    // as 12.05.2000 or 5/12/2000.  A two-digit year falls within fifty years
    // of the current year.  Nothing when the text is not such a date.
    std::optional<QDate> toDate(QStringView text) const;
};

// Dates in programs and stored values are day numbers counted from
// 1899-12-30 (day 0).
qint64 dayNumber(QDate date);

} // namespace dorvane
