#pragma once

#include <QString>

namespace dorvane {

// The program title shown on the splash, the main caption and the About
// window.
inline QString programTitle()
{
    return QStringLiteral("Dorvane v1.1");
}
// The application title (task bar text).
inline QString applicationTitle()
{
    return QStringLiteral("Dorvane");
}
inline QString programVersion()
{
    return QStringLiteral("1.1");
}

} // namespace dorvane
