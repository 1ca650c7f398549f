#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QtGlobal>
#include <memory>
#include <optional>

class QLocale;

namespace dorvane {

// The separators, nested formats and AM/PM texts the display masks refer to.
// The defaults are a fixed US-English set, independent of the machine:
//   decimal '.', thousands ',', date '/', time ':',
//   short date "m/d/yyyy", long date "dddd, mmmm d, yyyy",
//   short time "h:nn ampm", long time "h:nn:ss ampm", AM/PM texts "AM"/"PM".
// Month and day names are always English.
struct FormatSettings
{
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("m/d/yyyy");
    QString longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString shortTimeFormat = QStringLiteral("h:nn ampm");
    QString longTimeFormat = QStringLiteral("h:nn:ss ampm");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    // A two-digit year read by parseDateTime lands in the hundred years that
    // start this many years before the current year; 0 puts it in the
    // current century.
    int twoDigitYearCenturyWindow = 50;

    bool operator==(const FormatSettings &) const = default;

    static FormatSettings standard();
    // Separators, AM/PM texts and the four formats of the locale, translated
    // from Qt's format syntax into display masks.  Two-digit years in the
    // locale's short date are widened to four digits, and time-zone fields are
    // dropped: a database value carries neither.
    static FormatSettings fromLocale(const QLocale &locale);
};

// Number masks.
//   0  digit, always shown          #  digit, shown when significant
//   .  decimal point (the first in a section; later ones are ignored)
//   ,  anywhere: thousands separators every three integer digits
//   E+ E- e+ e-  scientific; the 0s that follow give the minimum exponent
//      digits; E+ always shows the exponent's sign, E- only a minus
//   "text" 'text'  literal; any other character is copied
// Up to three sections separated by ';' serve positive, negative and zero
// values.  The negative section gets no minus sign of its own; an empty
// section falls back to the first; a non-zero value that rounds to zero under
// its section uses the zero section when there is one, and never shows a
// minus.  An empty mask (or empty chosen section) gives the general format:
// up to 15 significant digits, shortest form, scientific ("1E20", "1.5E-7")
// when the decimal exponent is above 15 or below -3.
//
// Rounding: the value is first written with 15 significant digits, and that
// decimal text is then rounded half away from zero to the mask's decimals (or
// significant digits for scientific masks).  So 2.675 under "0.00" gives
// "2.68" as the user reads the number, not "2.67" as its binary value would.
// NaN and infinities give "NAN", "INF" and "-INF".
QString formatFloat(const QString &mask, double value, const FormatSettings &fs);
// A number mask read once, for writing many numbers under it: each append
// writes what formatFloat or formatInteger would return, onto the end of out.
class NumberFormat
{
public:
    explicit NumberFormat(const QString &mask = QString());
    void appendFloat(QString &out, double value, const FormatSettings &fs) const;
    void appendInteger(QString &out, qint64 value, const FormatSettings &fs) const;
    const QString &mask() const;

    struct Data;

private:
    std::shared_ptr<const Data> d;
};
// The same masks for integers, exact over the whole qint64 range.
QString formatInteger(const QString &mask, qint64 value, const FormatSettings &fs);

// Date-time masks; specifiers are case-insensitive.
//   d dd  day            ddd dddd  short/long day name
//   ddddd dddddd  short/long date format
//   m mm  month, or minutes right after an h/hh specifier
//   mmm mmmm  short/long month name          yy yyyy  year
//   h hh  hour, 12-hour when the mask has an am/pm specifier
//   n nn  minutes        s ss  seconds        z zzz  milliseconds
//   am/pm a/p  "am"/"pm" or "a"/"p" in the case written
//   ampm  fs.timeAMString / fs.timePMString
//   t tt  short/long time format
//   c  short date, then long time unless the time is exactly midnight
//   /  fs.dateSeparator       :  fs.timeSeparator
//   "text" 'text'  literal; any other character is copied
// An empty mask means "c".  An invalid value gives an empty string.  A date
// alone is formatted at midnight; a time alone on 1899-12-30, the date of a
// pure time value in this mask language.
QString formatDateTime(const QString &mask, const QDateTime &value, const FormatSettings &fs);
QString formatDateTime(const QString &mask, const QDate &value, const FormatSettings &fs);
// formatDateTime of a date, written onto the end of out.
void appendDate(QString &out, const QString &mask, const QDate &value, const FormatSettings &fs);
QString formatDateTime(const QString &mask, const QTime &value, const FormatSettings &fs);

// Reads text written under a date-time mask.  Numeric fields take one digit
// up to their full width (so "5.3.2026" fits "dd.mm.yyyy" and "260305" fits
// "yymmdd"; yy takes four digits when no digit field follows it).  A year of
// at most two digits is placed by fs.twoDigitYearCenturyWindow relative to
// currentYear (0: today's year).  Names are matched case-insensitively, long
// or short alike; day names are checked for form only.  Spaces in the mask
// match any run of white space, and the text is trimmed.  Missing fields
// default to the first day or month, the current year and midnight; a mask
// without date fields gives 1899-12-30.  The result is local time, or UTC
// with the same fields when the local zone skips that time (daylight-saving
// gap): read its date() and time().  Text that does not fit the mask, or a
// date or time that does not exist, gives nullopt.
std::optional<QDateTime> parseDateTime(const QString &mask, const QString &text,
                                       const FormatSettings &fs, int currentYear = 0);
// The same fields as a date and a time of no time zone, for callers that
// want only one of them: a local date-time costs a look at the system's
// zone on every call, which tells in loops over millions of values.
struct DateAndTime
{
    QDate date;
    QTime time;
};
std::optional<DateAndTime> parseDateAndTime(QStringView mask, QStringView text,
                                            const FormatSettings &fs, int currentYear = 0);

// Reads a number: optional sign, digits with optional thousands separators
// (groups of three), fs.decimalSeparator, optional exponent.  White space
// around it is ignored; anything else, or a value out of the double range,
// gives nullopt.
std::optional<double> parseFloat(QStringView text, const FormatSettings &fs);

} // namespace dorvane
