#include "builtincommands.h"

#include "asciioptions.h"
#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "engine/table.h"
#include "transfer/ascii/asciilayout.h"
#include "transfer/ascii/asciitemplates.h"

namespace dorvane::cli {

// A layout file made from a table's fields, to edit into a template or to
// pass to import and export as --layout; or a stored layout shown as text.
Command layoutCommand()
{
    Command c;
    c.name = QStringLiteral("layout");
    c.usage = QStringLiteral("ALIAS TABLE --out FILE [--delimiter TEXT | --fixed] | --show LAYOUT");
    c.summary = QStringLiteral(
        "write the layout of a table's fields to a file (columns ended by a tab, by "
        "--delimiter TEXT or of fixed width with --fixed), or show a layout file or template "
        "as text");
    c.run = [usage = QStringLiteral("dorvane-cli layout ") + c.usage](const QStringList &args,
                                                                      QTextStream &out) {
        if (args.contains(QStringLiteral("--show")) ||
            (!args.isEmpty() && args.first().startsWith(QLatin1String("--show=")))) {
            const CliArgs a = CliArgs::parse(args, usage, 0, {QStringLiteral("--show")});
            for (const QString &line :
                 describeLayout(loadLayout(a.value(QStringLiteral("--show")))))
                out << line << '\n';
            return 0;
        }
        const CliArgs a =
            CliArgs::parse(args, usage, 2, {QStringLiteral("--out"), QStringLiteral("--delimiter")},
                           {QStringLiteral("--fixed")});
        if (!a.values.contains(QStringLiteral("--out")))
            throw Error(QStringLiteral("usage: ") + usage);
        CliSession cli;
        Table table;
        table.setDatabase(&cli.open(a.positional[0]));
        table.setTableName(a.positional[1]);
        table.setReadOnly(true);
        table.open();
        AsciiTemplates::saveFile(a.value(QStringLiteral("--out")), layoutFromOptions(a, table));
        CliSession::printWarnings(*table.database(), QStringLiteral("layout"));
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
