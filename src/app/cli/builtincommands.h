#pragma once

#include "command.h"

namespace dorvane::cli {

// The commands that browse databases, one file each.
Command aliasesCommand();
Command tablesCommand();
Command fieldsCommand();
Command dumpCommand();
Command sqlCommand();

} // namespace dorvane::cli
