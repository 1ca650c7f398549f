/*
 * Declares the factory of each subcommand; commands() calls them to build its list, the quick
 * build only ten of them, and the order there, not this one, is what --help shows.
 */
#pragma once

#include "command.h"

namespace dorvane::cli {

// The commands, one file each.
Command aliasesCommand();
Command tablesCommand();
Command fieldsCommand();
Command relationsCommand();
Command dumpCommand();
Command sqlCommand();
Command scriptCommand();
Command sqlgenCommand();
Command docpropsCommand();
Command runCommand();
Command copyCommand();
Command importCommand();
Command exportCommand();
Command layoutCommand();
Command printCommand();
Command reportCommand();
Command pagesCommand();
Command demoCommand();
Command usersCommand();
Command storeCommand();
Command rtfCommand();
Command crosstabCommand();

} // namespace dorvane::cli
