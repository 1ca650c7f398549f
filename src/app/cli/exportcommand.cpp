/*
 * Exports a table's records to a text file through a TGlobalAsciiPty layout. The layout comes from
 * --layout, --delimiter or --fixed by way of layoutFromOptions, after the table is opened
 * read-only and optionally filtered. The ASCII callbacks combine the progress line's callbacks
 * with two confirmations. Each confirmation stores in declined the reason it refused, and a failed
 * ExportAscii reports that reason. When the layout was built from the table rather than loaded,
 * the fields it could not hold are named on standard error afterwards.
 */
#include "builtincommands.h"

#include "asciioptions.h"
#include "cliargs.h"
#include "cliprogress.h"
#include "clisession.h"
#include "common/errors.h"
#include "engine/field.h"
#include "engine/fieldtype.h"
#include "engine/table.h"
#include "transfer/ascii/asciilayout.h"

#include <QTextStream>
#include <algorithm>

namespace dorvane::cli {

namespace {

// A layout made from a table has columns for the fields a line of text
// holds; the others are named on standard error, so that nothing is left
// out unsaid.
void warnLeftOut(const DataSet &table, const TGlobalAsciiPty &layout)
{
    // A field with no layout column goes to memos if it is a memo type, else to binaries.
    QStringList memos, binaries;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const Field *f = table.field(i);
        const bool written = std::any_of(
            layout.Columns.cbegin(), layout.Columns.cend(), [f](const TImportFieldDef &c) {
                // Layout columns match fields by name, ignoring case.
                return c.Name.compare(f->fieldName(), Qt::CaseInsensitive) == 0;
            });
        if (!written)
            (isMemoType(f->dataType()) ? memos : binaries) << f->fieldName();
    }
    QTextStream err(stderr);
    if (!memos.isEmpty())
        err << "dorvane-cli export: warning: memo fields left out: " << memos.join(u", ")
            << " (a --layout with a column for each writes their text, one line per record)\n";
    if (!binaries.isEmpty())
        err << "dorvane-cli export: warning: fields left out: " << binaries.join(u", ")
            << " (a text file holds no graphic or binary value)\n";
}

} // namespace

// The records of a table into a text file by a layout, as the ASCII
// window's export does.  The file is replaced only when the export
// succeeds: a value longer than its fixed column (without --cut), a value
// holding its column's terminator or a line break, an error or Ctrl+C
// leave what was there.
Command exportCommand()
{
    Command c;
    c.name = QStringLiteral("export");
    c.usage = QStringLiteral("ALIAS TABLE FILE [--layout LAYOUT | --delimiter TEXT | --fixed] "
                             "[--header] [--filter TEXT] [--encoding cp1250|utf-8] [--cut] "
                             "[--code-page CP]");
    c.summary = QStringLiteral(
        "write the records of a table to a text file by a layout (a layout file or template "
        "name), else one column per field ended by a tab (--delimiter TEXT, #9 notation "
        "allowed) or of fixed width (--fixed); --header writes a title line; lines end in "
        "CR LF, Windows-1250 unless --encoding utf-8; --cut cuts values longer than their "
        "column instead of stopping");
    c.example = QStringLiteral(
        "dorvane-cli export ~/demo CUSTOMER customers.txt --layout customer.layout --header");
    c.run = [usage = QStringLiteral("dorvane-cli export ") + c.usage](const QStringList &args,
                                                                      QTextStream &out) {
        const CliArgs a = CliArgs::parse(
            args, usage, 3,
            {QStringLiteral("--layout"), QStringLiteral("--delimiter"), QStringLiteral("--filter"),
             QStringLiteral("--encoding"), QStringLiteral("--code-page")},
            {QStringLiteral("--fixed"), QStringLiteral("--header"), QStringLiteral("--cut")});
        const AsciiEncoding encoding = encodingOf(a.value(QStringLiteral("--encoding")), false);
        InterruptGuard interrupt;
        CliSession cli;
        Table table;
        table.setDatabase(&cli.open(a.positional[0], a.value(QStringLiteral("--code-page"))));
        table.setTableName(a.positional[1]);
        table.setReadOnly(true);
        if (a.values.contains(QStringLiteral("--filter"))) {
            table.setFilterText(a.value(QStringLiteral("--filter")));
            table.setFiltered(true);
        }
        table.open();
        // The table must already be open here, because a layout built from options takes its
        // columns from the table's fields.
        TGlobalAsciiPty layout = layoutFromOptions(a, table);
        if (a.isSet(QStringLiteral("--header")))
            layout.HeaderSpan = qMax(1, layout.HeaderSpan);
        layout.setEncoding(encoding);

        ProgressLine progress;
        AsciiCallbacks callbacks;
        // Only the TransferCallbacks part is assigned, so the progress callbacks are kept while
        // the ASCII-only members stay free to be set below.
        static_cast<TransferCallbacks &>(callbacks) = progress.callbacks();
        const bool cut = a.isSet(QStringLiteral("--cut"));
        QString declined;
        // Returning cut lets an over-long value be cut when --cut is given. Otherwise the refusal
        // is stored in declined, for the error thrown when ExportAscii fails.
        callbacks.confirmCut = [&](const QString &field, const QString &) {
            if (!cut)
                declined = QStringLiteral("a value of field %1 is longer than its column; "
                                          "give --cut to cut such values")
                               .arg(field);
            return cut;
        };
        // A value holding its terminator or a line break is always refused, since the file would
        // not read back. The reason is stored for the error.
        callbacks.confirmBreakingValue = [&](const QString &field, const QString &) {
            declined = QStringLiteral("a value of field %1 holds its column's terminator or a "
                                      "line break and would not read back; choose another "
                                      "--delimiter or --fixed")
                           .arg(field);
            return false;
        };
        layout.setCallbacks(callbacks);
        if (!layout.ExportAscii(&table, a.positional[2]))
            throw Error(declined + QStringLiteral("; %1 was left as it was").arg(a.positional[2]));
        // A --layout file chose its columns on purpose, so only a layout built from the table
        // warns about fields it left out.
        if (!a.values.contains(QStringLiteral("--layout")))
            warnLeftOut(table, layout);
        // The command's stream is flushed before the database warnings, so they follow its output.
        out.flush();
        CliSession::printWarnings(*table.database(), QStringLiteral("export"));
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
