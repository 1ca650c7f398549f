/*
 * Maps a mode number to the caption shown for it. Any number outside 0..4 gives an empty string;
 * for example, 2 gives "Append / update".
 */
#include "transfer/transfermode.h"

namespace dorvane {

QString transferModeName(int mode)
{
    static const char *const names[kTransferModeCount] = {"Append", "Update", "Append / update",
                                                          "Delete", "Copy"};
    if (mode < 0 || mode >= kTransferModeCount)
        return QString();
    return QString::fromLatin1(names[mode]);
}

} // namespace dorvane
