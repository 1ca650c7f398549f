/*
 * Defines the "pages" command, which loads a saved report file into a PageStore, optionally writes
 * its pages as PDF, and prints its title and page count. needsGui is set, so main always gives it
 * a GUI application.
 */
#include "builtincommands.h"

#include "cliargs.h"
#include "common/errors.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"

#include <QDir>
#include <QTextStream>

namespace dorvane::cli {

namespace {

QString pagesText(int pages)
{
    // For example, 1 gives "1 page", while 0 and 3 give "0 pages" and "3 pages".
    return QString::number(pages) + (pages == 1 ? QLatin1String(" page") : QLatin1String(" pages"));
}

} // namespace

// A saved report file: its title and page count, and with --pdf its pages
// written as PDF.
Command pagesCommand()
{
    Command c;
    c.name = QStringLiteral("pages");
    c.usage = QStringLiteral("FILE.qrp [--pdf FILE]");
    c.summary = QStringLiteral("print a saved report file's title and page count; --pdf writes "
                               "its pages to a PDF file (whole or not at all)");
    c.example = QStringLiteral("dorvane-cli pages orders.qrp --pdf orders.pdf");
    c.needsGui = true;
    c.run = [usage = QStringLiteral("dorvane-cli pages ") + c.usage](const QStringList &args,
                                                                     QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 1, {QStringLiteral("--pdf")});
        PageStore store;
        store.load(a.positional[0]);
        // The PDF first: a failed one leaves nothing on standard output.
        const QString pdf = a.value(QStringLiteral("--pdf"));
        // An empty or absent --pdf value means no PDF is written.
        if (!pdf.isEmpty())
            writePdf(store, pdf);
        // A report file whose stored title is empty is named by its path, with native separators.
        const QString title =
            store.title.isEmpty() ? QDir::toNativeSeparators(a.positional[0]) : store.title;
        out << title << ": " << pagesText(store.pageCount()) << '\n';
        // The second line repeats the same page count under the PDF's name, and is printed only
        // once writePdf has returned.
        if (!pdf.isEmpty())
            out << QDir::toNativeSeparators(pdf) << ": " << pagesText(store.pageCount()) << '\n';
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
