#include "command.h"

#include "builtincommands.h"

namespace dorvane::cli {

const std::vector<Command> &commands()
{
    static const std::vector<Command> list = {
        aliasesCommand(), tablesCommand(), fieldsCommand(), dumpCommand(),
        sqlCommand(),     sqlgenCommand(), runCommand(),    copyCommand(),
        importCommand(),  exportCommand(), layoutCommand(), printCommand(),
        reportCommand(),  demoCommand(),   usersCommand(),  storeCommand(),
    };
    return list;
}

} // namespace dorvane::cli
