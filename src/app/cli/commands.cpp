/*
 * Builds the list of subcommands once, on the first call, in a function-local static; the quick
 * build lists ten commands and the full build twenty-two, in the order --help shows them.
 */
#include "command.h"

#include "builtincommands.h"

namespace dorvane::cli {

const std::vector<Command> &commands()
{
#ifdef DORVANE_CLI_QUICK
    // The quick program's commands; it hands the others to dorvane-cli-full.
    static const std::vector<Command> list = {
        aliasesCommand(), tablesCommand(), fieldsCommand(), relationsCommand(), dumpCommand(),
        sqlCommand(),     copyCommand(),   scriptCommand(), importCommand(),    exportCommand(),
    };
#else
    static const std::vector<Command> list = {
        aliasesCommand(), tablesCommand(),   fieldsCommand(), relationsCommand(), dumpCommand(),
        sqlCommand(),     sqlgenCommand(),   runCommand(),    docpropsCommand(),  copyCommand(),
        importCommand(),  exportCommand(),   layoutCommand(), printCommand(),     reportCommand(),
        pagesCommand(),   demoCommand(),     usersCommand(),  storeCommand(),     scriptCommand(),
        rtfCommand(),     crosstabCommand(),
    };
#endif
    // The list is static, so the reference returned stays valid for the rest of the program.
    return list;
}

} // namespace dorvane::cli
