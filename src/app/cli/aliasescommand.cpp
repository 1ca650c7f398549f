#include "builtincommands.h"

#include "cliargs.h"
#include "engine/aliascatalog.h"

namespace dorvane::cli {

// One line per alias: its name and its driver, separated by a tab.
Command aliasesCommand()
{
    Command c;
    c.name = QStringLiteral("aliases");
    c.usage = QString();
    c.summary = QStringLiteral("list the aliases of the catalog with their drivers");
    c.example = QStringLiteral("dorvane-cli aliases");
    c.run = [](const QStringList &args, QTextStream &out) {
        CliArgs::parse(args, QStringLiteral("dorvane-cli aliases"), 0);
        const AliasCatalog catalog = AliasCatalog::loadOrCreate();
        for (const Alias &alias : catalog.aliases())
            out << alias.name << '\t' << alias.driverName << '\n';
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
