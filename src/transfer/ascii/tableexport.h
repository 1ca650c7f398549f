#pragma once

#include "transfer/ascii/asciilayout.h"

namespace dorvane {

class DataSet;
class Table;

// The text-file window's "Data export to database": the records of source
// into the table target names (its database and name set), field by field
// where the table has a writable field of the same name, in one
// transaction of its database (one the caller runs is the caller's).
//
// With newLayout a new table made from that layout takes the place of the
// table of that name only when the export succeeds (LayoutTable); without
// it target is opened when it is not, and emptied first unless append.
// Progress goes to the callbacks, which may cancel.  A failure or a cancel
// leaves the tables as they were and passes the error on; target keeps its
// name either way, and is open after a success.
void exportToTable(DataSet &source, Table &target, const TGlobalAsciiPty *newLayout, bool append,
                   const AsciiCallbacks &callbacks);

} // namespace dorvane
