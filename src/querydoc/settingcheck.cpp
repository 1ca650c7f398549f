#include "querydoc/settingcheck.h"

#include "common/codepage.h"
#include "common/errors.h"

namespace dorvane::querydoc {

void checkRange(const char *setting, int value, int first, int last)
{
    if (value < first || value > last)
        throw ConvertError(QStringLiteral("%1 must be from %2 to %3, not %4")
                               .arg(QLatin1StringView(setting))
                               .arg(first)
                               .arg(last)
                               .arg(value));
}

void checkShortText(const char *setting, const QString &text)
{
    const qsizetype bytes = toSystemCp(text).size();
    if (bytes > 255)
        throw ConvertError(QStringLiteral("%1 must not be longer than 255 characters, not %2")
                               .arg(QLatin1StringView(setting))
                               .arg(bytes));
}

} // namespace dorvane::querydoc
