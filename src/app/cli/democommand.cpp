#include "builtincommands.h"

#include "cliargs.h"
#include "demo/demodatabases.h"

#include <QDir>

namespace dorvane::cli {

// The demo databases: dBASE and Paradox tables in a folder and a SQLite
// copy of them beside.
Command demoCommand()
{
    Command c;
    c.name = QStringLiteral("demo");
    c.usage = QStringLiteral("DIR");
    c.summary = QStringLiteral("write the demo tables (dBASE, Paradox and a SQLite copy) into DIR");
    c.run = [usage = QStringLiteral("dorvane-cli demo ") + c.usage](const QStringList &args,
                                                                    QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 1);
        createDemoDatabases(a.positional[0]);
        out << "Demo databases written to "
            << QDir::toNativeSeparators(QDir(a.positional[0]).absolutePath()) << '\n';
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
