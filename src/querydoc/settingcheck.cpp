/*
 * Implements the shared setter checks: an inclusive range check, and length checks that count the
 * text's bytes after conversion to the system code page. Each throws ConvertError with the
 * setting's name.
 */
#include "querydoc/settingcheck.h"

#include "common/codepage.h"
#include "common/errors.h"

namespace dorvane::querydoc {

void checkRange(const char *setting, int value, int first, int last)
{
    // Both bounds are inclusive: checkRange with value 1 and range 0 to 1 passes.
    if (value < first || value > last)
        throw ConvertError(QStringLiteral("%1 must be from %2 to %3, not %4")
                               .arg(QLatin1StringView(setting))
                               .arg(first)
                               .arg(last)
                               .arg(value));
}

namespace {

void checkTextBytes(const char *setting, const QString &text, qsizetype limit)
{
    // The limit counts converted bytes, not QString characters, so a character that needs two
    // bytes in the code page counts twice.
    const qsizetype bytes = toSystemCp(text).size();
    if (bytes > limit)
        throw ConvertError(QStringLiteral("%1 must not be longer than %2 characters, not %3")
                               .arg(QLatin1StringView(setting))
                               .arg(limit)
                               .arg(bytes));
}

} // namespace

void checkShortText(const char *setting, const QString &text)
{
    checkTextBytes(setting, text, 255);
}

void checkLongText(const char *setting, const QString &text)
{
    checkTextBytes(setting, text, 65535);
}

} // namespace dorvane::querydoc
