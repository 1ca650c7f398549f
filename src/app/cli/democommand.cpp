#include "builtincommands.h"

#include "cliargs.h"
#include "demo/demodatabases.h"
#include "engine/aliascatalog.h"

#include <QDir>

namespace dorvane::cli {

// The demo databases: dBASE and Paradox tables in a folder and a SQLite
// copy of them beside, named by the demo aliases of the catalog (made when
// there is none yet).
Command demoCommand()
{
    Command c;
    c.name = QStringLiteral("demo");
    c.usage = QStringLiteral("DIR");
    c.summary = QStringLiteral("write the demo tables (dBASE, Paradox and a SQLite copy) into DIR "
                               "and point the aliases DORVANE_DEMO and DORVANE_SQLITE at them");
    c.example = QStringLiteral("dorvane-cli demo ~/demo");
    c.run = [usage = QStringLiteral("dorvane-cli demo ") + c.usage](const QStringList &args,
                                                                    QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 1);
        const QString dir = QDir(a.positional[0]).absolutePath();
        createDemoDatabases(dir);
        out << "Demo databases written to " << QDir::toNativeSeparators(dir) << '\n';
        const QString catalogFile = AliasCatalog::defaultFileName();
        AliasCatalog catalog = AliasCatalog::loadOrCreate(catalogFile);
        const AliasCatalog demo = AliasCatalog::demo(dir);
        for (const Alias &alias : demo.aliases())
            catalog.set(alias);
        catalog.save(catalogFile);
        out << "Aliases DORVANE_DEMO and DORVANE_SQLITE of "
            << QDir::toNativeSeparators(catalogFile) << " name them\n";
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
