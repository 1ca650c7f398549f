#pragma once

#include "common/displayformat.h"
#include "engine/currency.h"
#include "engine/fieldtype.h"

#include <QDateTime>
#include <QVariant>

namespace dorvane {

// Conversions between the values callers hand in (any QVariant: text typed
// by a user, numbers from an expression, values of another field) and the
// value a field of a given type holds (see valueMetaType).  Text is read and
// written with the separators and date formats of the settings.  Failures
// throw ConvertError with the text the user reads; a null (invalid) value
// stays null.

// A BCD field holds a double, or a qlonglong for a whole number given as one
// (an integer or its text): 64-bit integers of other databases and wide
// whole-number fields of table files stay exact.
QVariant toFieldValue(const QVariant &value, FieldType type, const FormatSettings &fs);
// True when toFieldValue would hand the value back as it is: valid, not
// null, already of the field's value type, and needing no range check.
bool isFieldValueAlready(const QVariant &value, FieldType type);

qint64 valueToInteger(const QVariant &value, const FormatSettings &fs);
double valueToFloat(const QVariant &value, const FormatSettings &fs);
Currency valueToCurrency(const QVariant &value, const FormatSettings &fs);
QDateTime valueToDateTime(const QVariant &value, const FormatSettings &fs);
bool valueToBool(const QVariant &value);
QByteArray valueToBytes(const QVariant &value);
// The plain text of a value as a field of this type shows it without a
// display format: short date, long time, general numbers.
QString valueToText(const QVariant &value, FieldType type, const FormatSettings &fs);

// Orders two non-null values already converted to the type's value type.
int compareValues(const QVariant &a, const QVariant &b, FieldType type,
                  Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Days since 1899-12-30 with the time as the fraction: the float form of
// dates and times that expressions and old formats use.
double dateTimeToDays(const QDateTime &value);
QDateTime daysToDateTime(double days);

} // namespace dorvane
