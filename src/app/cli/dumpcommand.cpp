#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "datasetoutput.h"
#include "engine/table.h"

namespace dorvane::cli {

// The records of a table as CSV or TSV, in the order of an index (the
// primary key by default), optionally filtered by an expression of the
// engine's filter language.  Blobs are written as their size unless
// --blobs asks for their bytes.
Command dumpCommand()
{
    Command c;
    c.name = QStringLiteral("dump");
    c.usage = QStringLiteral(
        "ALIAS TABLE [--index NAME] [--filter TEXT] [--format csv|tsv] [--blobs hex|base64] "
        "[--code-page CP]");
    c.summary = QStringLiteral("write the records of a table as CSV (or TSV) to standard output; "
                               "blobs as their size unless --blobs asks for their bytes");
    c.example =
        QStringLiteral("dorvane-cli dump ~/demo ORDERS --index CUSTNO --filter \"AMOUNT > 200\"");
    c.run = [usage = QStringLiteral("dorvane-cli dump ") + c.usage](const QStringList &args,
                                                                    QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 2,
                                         {QStringLiteral("--index"), QStringLiteral("--filter"),
                                          QStringLiteral("--format"), QStringLiteral("--blobs"),
                                          QStringLiteral("--code-page")});
        const bool tsv = isTsv(a.value(QStringLiteral("--format")));
        const DelimitedWriter::Binary binary = binaryOutput(a.value(QStringLiteral("--blobs")));
        CliSession cli;
        Table table;
        table.setDatabase(&cli.open(a.positional[0], a.value(QStringLiteral("--code-page"))));
        table.setTableName(a.positional[1]);
        table.setReadOnly(true);
        table.setIndexName(a.value(QStringLiteral("--index")));
        if (a.values.contains(QStringLiteral("--filter"))) {
            table.setFilterText(a.value(QStringLiteral("--filter")));
            table.setFiltered(true);
        }
        table.open();
        writeDataSet(table, out, tsv, binary);
        out.flush();
        CliSession::printWarnings(*table.database(), QStringLiteral("dump"));
        return 0;
    };
    return c;
}

} // namespace dorvane::cli
