#include "expr/regionalsettings.h"

#include <QLocale>
#include <QString>

namespace dorvane {

namespace {

// The short date format names its fields with letters; the first other
// printable character between them is the separator.  Formats without one
// ("d MMM yyyy" of the C locale) fall back to "/".
QChar separatorOf(const QString &format, QChar fallback)
{
    for (QChar c : format) {
        if (!c.isLetterOrNumber() && !c.isSpace() && c != u'\'')
            return c;
    }
    return fallback;
}

RegionalSettings::DateOrder orderOf(const QString &format)
{
    const qsizetype day = format.indexOf(u'd');
    const qsizetype month = format.indexOf(u'M');
    const qsizetype year = format.indexOf(u'y');
    if (year >= 0 && (day < 0 || year < day) && (month < 0 || year < month))
        return RegionalSettings::YearMonthDay;
    if (month >= 0 && day >= 0 && month < day)
        return RegionalSettings::MonthDayYear;
    return RegionalSettings::DayMonthYear;
}

std::optional<int> readNumber(QStringView part)
{
    part = part.trimmed();
    if (part.isEmpty() || part.size() > 4)
        return std::nullopt;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

int fullYear(int year, qsizetype digits)
{
    if (digits > 2)
        return year;
    const int threshold = QDate::currentDate().year() - 50;
    int result = year + threshold / 100 * 100;
    if (result < threshold)
        result += 100;
    return result;
}

} // namespace

RegionalSettings RegionalSettings::fromLocale(const QLocale &locale)
{
    RegionalSettings settings;
    const QString decimal = locale.decimalPoint();
    if (decimal.size() == 1)
        settings.decimalSeparator = decimal.front();
    // The list separator is not a locale property; the usual rule is a
    // semicolon where the comma already separates decimals.
    settings.listSeparator = settings.decimalSeparator == u',' ? u';' : u',';
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    settings.dateSeparator = separatorOf(dateFormat, u'/');
    settings.timeSeparator = separatorOf(locale.timeFormat(QLocale::ShortFormat), u':');
    settings.dateOrder = orderOf(dateFormat);
    return settings;
}

RegionalSettings RegionalSettings::system()
{
    return fromLocale(QLocale());
}

std::optional<QDate> RegionalSettings::toDate(QStringView text) const
{
    const QList<QStringView> parts = text.split(dateSeparator);
    if (parts.size() != 3)
        return std::nullopt;
    int fields[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> number = readNumber(parts[i]);
        if (!number)
            return std::nullopt;
        fields[i] = *number;
    }
    int day = fields[0], month = fields[1], yearIndex = 2;
    if (dateOrder == MonthDayYear) {
        day = fields[1];
        month = fields[0];
    } else if (dateOrder == YearMonthDay) {
        day = fields[2];
        month = fields[1];
        yearIndex = 0;
    }
    const int year = fullYear(fields[yearIndex], parts[yearIndex].trimmed().size());
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

qint64 dayNumber(QDate date)
{
    return QDate(1899, 12, 30).daysTo(date);
}

} // namespace dorvane
