#include "common/program.h"

namespace dorvane {

QString programTitle()
{
    return applicationTitle() + QStringLiteral(" v") + programVersion();
}

QString applicationTitle()
{
    return QStringLiteral("Dorvane");
}

QString programVersion()
{
    return QStringLiteral(DORVANE_VERSION);
}

} // namespace dorvane
