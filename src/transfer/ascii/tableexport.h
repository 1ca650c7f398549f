#pragma once

#include "transfer/ascii/asciilayout.h"

namespace dorvane {

class DataSet;
class Table;

// The text-file window's "Data export to database": the records of source
// into target (open), field by field where target has a writable field of
// the same name, in one transaction of target's database (one the caller
// runs is the caller's).  target is emptied first unless append.  Progress
// goes to the callbacks, which may cancel; a failure or a cancel leaves
// target as it was and passes the error on.
void exportToTable(DataSet &source, Table &target, bool append, const AsciiCallbacks &callbacks);

} // namespace dorvane
