#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace dorvane {

struct FormatSettings;

// The type part of a parameter descriptor.
enum class SqlValueType { Float, Integer, Date, String };

// "FLOAT", "INTEGER", "DATE", "STRING" (spaces ignored, any case); nullopt for
// anything else.
std::optional<SqlValueType> sqlValueTypeFromName(const QString &name);

// Reads text a user typed as a value of the given type: FLOAT by the
// settings' decimal separator (a double), INTEGER as a whole number (a
// qlonglong), DATE under the settings' short date format with an optional
// time (a QDate, or a QDateTime when a time was given), STRING as it is.
// Throws ConvertError with the message the user reads when the text is not a
// value of that type.
QVariant parseSqlValue(const QString &text, SqlValueType type, const FormatSettings &fs);

// A date typed under the short date format, optionally followed by a blank
// and a time (hours and minutes, with or without seconds, or in the short or
// long time format).  hasTime tells whether a time was given.
std::optional<QDateTime> parseTypedDateTime(const QString &text, const FormatSettings &fs,
                                            bool *hasTime = nullptr);

} // namespace dorvane
