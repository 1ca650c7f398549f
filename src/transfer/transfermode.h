#pragma once

#include <QString>

namespace dorvane {

// How the batch mover writes the source's records into the destination.
// The numbers are the ones the commander keeps as its copy mode.
enum TransferMode : int {
    tmAppend = 0,
    tmUpdate = 1,
    tmAppendUpdate = 2,
    tmDelete = 3,
    tmCopy = 4, // makes the destination table anew from the source
};

constexpr int kTransferModeCount = 5;

// "Append", "Update", "Append / update", "Delete", "Copy"; empty for a
// number that is no mode.
QString transferModeName(int mode);

} // namespace dorvane
