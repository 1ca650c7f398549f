#include "transfer/transfermode.h"

namespace dorvane {

QString transferModeName(int mode)
{
    switch (mode) {
    case tmUpdate:
        return QStringLiteral("Update");
    case tmAppendUpdate:
        return QStringLiteral("Append / update");
    case tmDelete:
        return QStringLiteral("Delete");
    case tmCopy:
        return QStringLiteral("Copy");
    default:
        return QStringLiteral("Append");
    }
}

} // namespace dorvane
