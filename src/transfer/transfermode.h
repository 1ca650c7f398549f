#pragma once

#include <QString>

namespace dorvane {

// The transfer modes of a copy between tables; the numbers are those the
// commander keeps and shows.
enum TransferMode : int {
    tmAppend = 0,       // records are added
    tmUpdate = 1,       // records with a matching key are changed
    tmAppendUpdate = 2, // matching records are changed, others added
    tmDelete = 3,       // records with a matching key are deleted
    tmCopy = 4,         // a new table is made and filled
};

// "Append", "Update", "Append / update", "Delete", "Copy".
QString transferModeName(int mode);

} // namespace dorvane
