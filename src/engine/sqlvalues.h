#pragma once

#include "engine/fieldtype.h"

#include <QVariant>

namespace dorvane {

// Values as SQL databases hand them back, for the SQL driver and for SQL
// over folders alike.

// Turns a value as a database returns it into the value a field of the
// type holds (see valueMetaType), written into slot in place.  Servers that
// type loosely (SQLite) can hand back text for a date or a number in a text
// column; what does not convert reads as null rather than as a value of the
// wrong type.  padded drops the trailing blanks of fixed-length text.
void readSqlValue(const QVariant &raw, FieldType type, bool padded, QVariant &slot);

// Dates and times as SQLite stores them: ISO text that sorts as it should.
QString sqliteDateText(const QDate &date);
// The same yyyy-MM-dd as ASCII into out (kIsoDateLength bytes), written by
// hand for the years 0 to 9999: writers of many rows format many dates, and
// Qt's formatter is slow for what it does.  False for other dates, which
// out is not written for.
constexpr int kIsoDateLength = 10;
bool isoDateAscii(const QDate &date, char *out);
// The yyyy-MM-dd digits of a year 0 to 9999, month and day, into out.
void isoDateDigits(int year, int month, int day, char *out);
QString sqliteTimeText(const QTime &time);
QString sqliteDateTimeText(const QDateTime &dateTime);

} // namespace dorvane
