/*
 * Builds the "layout" command, whose run function takes one of two paths depending on whether
 * --show is given. With --show it loads a stored layout. It then prints that layout's description
 * lines, or, when --pdf is given, renders its layout sheet into a page store and writes the store
 * as PDF. Without --show it opens the named table read-only through a CLI session and saves a
 * layout built from the table's fields and the options. needsGuiFor lets main start a GUI
 * application only when a PDF is asked for.
 */
#include "builtincommands.h"

#include "asciioptions.h"
#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "engine/table.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "transfer/ascii/asciilayout.h"
#include "transfer/ascii/asciitemplates.h"
#include "transfer/printing/layoutsheet.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace dorvane::cli {

// A layout file made from a table's fields, to edit into a template or to
// pass to import and export as --layout; or a stored layout shown as text
// or printed as its Print template into a PDF file.
Command layoutCommand()
{
    Command c;
    c.name = QStringLiteral("layout");
    c.usage = QStringLiteral("ALIAS TABLE --out FILE [--delimiter TEXT | --fixed] | --show LAYOUT "
                             "[--pdf FILE [--portrait]]");
    c.summary = QStringLiteral(
        "write the layout of a table's fields to a file (columns ended by a tab, by "
        "--delimiter TEXT or of fixed width with --fixed), or show a layout file or template "
        "as text, or print its template to a PDF file (landscape unless --portrait)");
    c.example = QStringLiteral(
        "dorvane-cli layout ~/demo CUSTOMER --out customer.layout --delimiter \";\"");
    // This scans the raw arguments rather than parsed options because main calls it before any
    // application exists; both "--pdf FILE" and "--pdf=FILE" count.
    c.needsGuiFor = [](const QStringList &args) {
        return std::any_of(args.begin(), args.end(), [](const QString &arg) {
            return arg == QLatin1String("--pdf") || arg.startsWith(QLatin1String("--pdf="));
        });
    };
    c.run = [usage = QStringLiteral("dorvane-cli layout ") + c.usage](const QStringList &args,
                                                                      QTextStream &out) {
        // The branch is chosen before parsing because the two forms take different positional
        // counts, none for --show and two for the table form; the "--show=" spelling is recognised
        // here only as the first argument.
        if (args.contains(QStringLiteral("--show")) ||
            (!args.isEmpty() && args.first().startsWith(QLatin1String("--show=")))) {
            const CliArgs a =
                CliArgs::parse(args, usage, 0, {QStringLiteral("--show"), QStringLiteral("--pdf")},
                               {QStringLiteral("--portrait")});
            const QString file = a.value(QStringLiteral("--show"));
            const TGlobalAsciiPty layout = loadLayout(file);
            if (!a.values.contains(QStringLiteral("--pdf"))) {
                // --portrait without --pdf is refused as a usage error rather than silently
                // ignored.
                if (a.isSet(QStringLiteral("--portrait")))
                    throw Error(QStringLiteral("usage: ") + usage);
                for (const QString &line : describeLayout(layout))
                    out << line << '\n';
                return 0;
            }
            const QString pdf = a.value(QStringLiteral("--pdf"));
            // An empty value such as "--pdf=" is a usage error too.
            if (pdf.isEmpty())
                throw Error(QStringLiteral("usage: ") + usage);
            PageStore store;
            // completeBaseName drops only the last suffix, so "orders.v2.layout" gives the title
            // "orders.v2", used for both the store and the sheet.
            store.title = QFileInfo(file).completeBaseName();
            const int pages =
                printLayoutSheet(layoutSheet(layout, store.title),
                                 a.isSet(QStringLiteral("--portrait")) ? QPageLayout::Portrait
                                                                       : QPageLayout::Landscape,
                                 store);
            // The PDF is written before anything goes to standard output, so a failure raises
            // before the summary line.
            writePdf(store, pdf);
            out << QDir::toNativeSeparators(pdf) << ": " << pages
                << (pages == 1 ? " page" : " pages") << '\n';
            return 0;
        }
        const CliArgs a =
            CliArgs::parse(args, usage, 2, {QStringLiteral("--out"), QStringLiteral("--delimiter")},
                           {QStringLiteral("--fixed")});
        // --out is required; its presence is checked here, before any database is opened.
        if (!a.values.contains(QStringLiteral("--out")))
            throw Error(QStringLiteral("usage: ") + usage);
        CliSession cli;
        Table table;
        table.setDatabase(&cli.open(a.positional[0]));
        table.setTableName(a.positional[1]);
        // The table is opened read-only and only so that layoutFromOptions can read its fields.
        table.setReadOnly(true);
        table.open();
        AsciiTemplates::saveFile(a.value(QStringLiteral("--out")), layoutFromOptions(a, table));
        // The database's warnings are printed after the layout file has been saved.
        CliSession::printWarnings(*table.database(), QStringLiteral("layout"));
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
