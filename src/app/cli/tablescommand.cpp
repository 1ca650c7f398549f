/*
 * Prints the table names of one database, one per line, with system tables only under --system.
 */
#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"

namespace dorvane::cli {

// One table name per line.
Command tablesCommand()
{
    Command c;
    c.name = QStringLiteral("tables");
    c.usage = QStringLiteral("ALIAS [--system]");
    c.summary = QStringLiteral("list the tables of a database (--system: with system tables)");
    c.example = QStringLiteral("dorvane-cli tables ~/demo");
    c.run = [usage = QStringLiteral("dorvane-cli tables ") + c.usage](const QStringList &args,
                                                                      QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 1, {}, {QStringLiteral("--system")});
        CliSession cli;
        Database &db = cli.open(a.positional[0]);
        // The names come out in the order tableNames returns them.
        for (const QString &name :
             db.tableNames(QString(), true, a.isSet(QStringLiteral("--system"))))
            out << name << '\n';
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
