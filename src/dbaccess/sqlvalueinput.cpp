/*
 * Turns text a user typed into a QVariant of a named SQL value type, throwing ConvertError with a
 * readable message when it does not fit. sqlValueTypeFromName maps a type name to the enum, and
 * parseSqlValue dispatches on that enum. parseSqlValue relies on the shared parseFloat for floats
 * and on parseTypedDateTime for dates, both using the caller's FormatSettings. parseTypedDateTime
 * tries the short date alone before its date-and-time masks.
 */
#include "dbaccess/sqlvalueinput.h"

#include "common/displayformat.h"
#include "common/errors.h"

#include <QRegularExpression>

namespace dorvane {

std::optional<SqlValueType> sqlValueTypeFromName(const QString &name)
{
    // Upper-casing and dropping every blank lets "float", "Float" or "FLO AT" all map to Float.
    QString key = name.toUpper();
    key.remove(QLatin1Char(' '));
    if (key == QLatin1String("FLOAT"))
        return SqlValueType::Float;
    if (key == QLatin1String("INTEGER"))
        return SqlValueType::Integer;
    if (key == QLatin1String("DATE"))
        return SqlValueType::Date;
    if (key == QLatin1String("STRING"))
        return SqlValueType::String;
    return std::nullopt;
}

std::optional<QDateTime> parseTypedDateTime(const QString &text, const FormatSettings &fs,
                                            bool *hasTime)
{
    const QString date = fs.shortDateFormat;
    // Tried in this order after the bare date; the first mask parseDateTime accepts wins, so the
    // one with seconds comes before the one without.
    const QString withTime[] = {date + QLatin1String(" h:n:s"), date + QLatin1String(" h:n"),
                                date + QLatin1Char(' ') + fs.longTimeFormat,
                                date + QLatin1Char(' ') + fs.shortTimeFormat};
    // The bare date is tried first, so text with no time yields hasTime false.
    if (auto value = parseDateTime(date, text, fs)) {
        if (hasTime)
            *hasTime = false;
        return value;
    }
    for (const QString &mask : withTime) {
        if (auto value = parseDateTime(mask, text, fs)) {
            if (hasTime)
                *hasTime = true;
            return value;
        }
    }
    return std::nullopt;
}

QVariant parseSqlValue(const QString &text, SqlValueType type, const FormatSettings &fs)
{
    switch (type) {
    case SqlValueType::String:
        return text;
    case SqlValueType::Float:
        if (auto value = parseFloat(text, fs))
            return *value;
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    case SqlValueType::Integer: {
        // Only optional blanks, one sign and decimal digits pass, so "1.0", "1e3" or "0x10" are
        // rejected before toLongLong runs; a digit run too long for qlonglong matches but leaves
        // ok false and throws too.
        static const QRegularExpression digits(QStringLiteral("^\\s*[-+]?[0-9]+\\s*$"));
        bool ok = false;
        const qlonglong value = digits.match(text).hasMatch() ? text.trimmed().toLongLong(&ok) : 0;
        if (ok)
            return value;
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    case SqlValueType::Date: {
        bool hasTime = false;
        if (auto value = parseTypedDateTime(text, fs, &hasTime))
            return hasTime ? QVariant(*value) : QVariant(value->date());
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    }
    }
    // Reached only for a value outside the enum's four members.
    return text;
}

} // namespace dorvane
