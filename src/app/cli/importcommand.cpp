/*
 * Imports a text file into a table through a TGlobalAsciiPty layout. With --create, the layout is
 * loaded from --layout, the table must not exist yet, and LayoutTable::importInto both makes and
 * fills it. Otherwise the existing table is opened, the layout comes from the options, and
 * ImportAscii replaces or appends its records. Header lines, encoding and the problem file are set
 * on the layout before the callbacks. The callbacks report progress, lines processed and a saved
 * problem file on standard error.
 */
#include "builtincommands.h"

#include "asciioptions.h"
#include "cliargs.h"
#include "cliprogress.h"
#include "clisession.h"
#include "common/errors.h"
#include "engine/connection.h"
#include "engine/table.h"
#include "transfer/ascii/asciilayout.h"
#include "transfer/ascii/layouttable.h"

#include <QTextStream>
#include <limits>

namespace dorvane::cli {

// A text file into a table by a layout, as the ASCII window's import
// does: the table's records are replaced unless --append.  Replacing is
// all or nothing, and so is filling a table --create makes (LayoutTable);
// with --append the records of the lines before a failed one stay.  The
// lines read and, after a failure, the file holding the lines not
// imported are told on standard error.
Command importCommand()
{
    Command c;
    c.name = QStringLiteral("import");
    c.usage = QStringLiteral("ALIAS TABLE FILE [--layout LAYOUT | --delimiter TEXT | --fixed] "
                             "[--header-lines N] [--append] [--create] [--limit N] "
                             "[--encoding auto|cp1250|utf-8] [--problem-file FILE]");
    c.summary = QStringLiteral(
        "read a text file into a table by a layout (a layout file or template name), else "
        "one column per field ended by a tab (--delimiter TEXT) or of fixed width (--fixed); "
        "replaces the table's records unless --append; --create makes the table from the "
        "layout; the file is read as UTF-8 when it is valid UTF-8, else as Windows-1250; "
        "lines not imported go to problemTextN.txt beside the file (or --problem-file)");
    c.example = QStringLiteral("dorvane-cli import ~/demo/dorvane_demo.sqlite CUST2 customers.txt "
                               "--layout customer.layout --create --header-lines 1");
    c.run = [usage = QStringLiteral("dorvane-cli import ") + c.usage](const QStringList &args,
                                                                      QTextStream &out) {
        const CliArgs a = CliArgs::parse(
            args, usage, 3,
            {QStringLiteral("--layout"), QStringLiteral("--delimiter"),
             QStringLiteral("--header-lines"), QStringLiteral("--limit"),
             QStringLiteral("--encoding"), QStringLiteral("--problem-file")},
            {QStringLiteral("--fixed"), QStringLiteral("--append"), QStringLiteral("--create")});
        const AsciiEncoding encoding = encodingOf(a.value(QStringLiteral("--encoding")), true);
        // A limit of 0 is passed when --limit is absent.
        const qint64 limit =
            a.values.contains(QStringLiteral("--limit"))
                ? countOf(QStringLiteral("--limit"), a.value(QStringLiteral("--limit")))
                : 0;
        const bool create = a.isSet(QStringLiteral("--create"));
        // Checked before the database is opened, since --create builds the table from the layout's
        // columns.
        if (create && !a.values.contains(QStringLiteral("--layout")))
            throw Error(QStringLiteral("--create needs --layout: the table is made from the "
                                       "layout's columns"));
        const QString &tableName = a.positional[1];
        const QString &fileName = a.positional[2];

        InterruptGuard interrupt;
        CliSession cli;
        Database &db = cli.open(a.positional[0]);
        Table table;
        table.setDatabase(&db);
        table.setTableName(tableName);
        TGlobalAsciiPty layout;
        // With --create the table is not opened, because it does not exist yet. Otherwise it is
        // opened so that layoutFromOptions can read its fields.
        if (create) {
            layout = loadLayout(a.value(QStringLiteral("--layout")));
            if (db.connection()->tableExists(tableName))
                throw Error(QStringLiteral("table %1 exists already; --create makes a new one")
                                .arg(tableName));
        } else {
            table.open();
            layout = layoutFromOptions(a, table);
        }
        if (a.values.contains(QStringLiteral("--header-lines"))) {
            const qint64 lines = countOf(QStringLiteral("--header-lines"),
                                         a.value(QStringLiteral("--header-lines")));
            // The count is clamped to the int range of HeaderSpan, so 5000000000 becomes
            // 2147483647 instead of wrapping.
            layout.HeaderSpan = int(qMin<qint64>(lines, std::numeric_limits<int>::max()));
        }
        layout.setEncoding(encoding);
        layout.setProblemFile(a.value(QStringLiteral("--problem-file")));

        QTextStream err(stderr);
        ProgressLine progress;
        AsciiCallbacks callbacks;
        // Only the TransferCallbacks part is assigned, so the progress line's callbacks stay while
        // the two below are added.
        static_cast<TransferCallbacks &>(callbacks) = progress.callbacks();
        // Each report is flushed at once, so it shows on standard error while the import is still
        // running.
        callbacks.linesProcessed = [&](qint64 lines) {
            err << "Lines processed: " << lines << '\n';
            err.flush();
        };
        callbacks.problemFileSaved = [&](const QString &message, const QString &) {
            err << message << '\n';
            err.flush();
        };
        layout.setCallbacks(callbacks);
        // A created table is filled by LayoutTable. An existing one goes through ImportAscii,
        // which appends when --append is given and otherwise replaces the records.
        if (create)
            LayoutTable::importInto(layout, table, limit, fileName);
        else
            layout.ImportAscii(&table, limit, fileName, a.isSet(QStringLiteral("--append")));
        // The table is closed before the database's warnings are printed.
        table.close();
        out.flush();
        CliSession::printWarnings(db, QStringLiteral("import"));
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
