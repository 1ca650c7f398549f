#pragma once

#include <QStringList>

namespace dorvane {

// Name lists of the languages are kept upper-cased so that lookups ignore
// case.
inline QStringList upperCased(const QStringList &list)
{
    QStringList result;
    result.reserve(list.size());
    for (const QString &name : list)
        result.append(name.toUpper());
    return result;
}

} // namespace dorvane
