/*
 * Defines the copy subcommand: it parses the arguments and checks the mode, the --map pairs and a
 * new table's name before opening any database, then opens both tables through one CliSession and
 * hands them to TOvBatchMover. The field pairs come from --map, else from the source's own fields
 * in mode copy, or from CopyMapping's default pairing in the other modes. The mover's report goes
 * to standard output, driver warnings to standard error, and the exit status tells whether records
 * were set aside.
 */
#include "builtincommands.h"

#include "cliargs.h"
#include "cliprogress.h"
#include "clisession.h"
#include "common/errors.h"
#include "engine/batchmove.h"
#include "engine/connection.h"
#include "engine/field.h"
#include "engine/table.h"
#include "transfer/batchmover.h"
#include "transfer/copymapping.h"
#include "transfer/transfermode.h"

namespace dorvane::cli {

namespace {

// Maps a --mode name, in any case, to its index in names: "AppendUpdate" gives 2. That index is
// passed to the mover and compared with tmCopy, so names follow the order of the transfer modes.
int modeOf(const QString &name)
{
    static const char *const names[kTransferModeCount] = {"append", "update", "appendupdate",
                                                          "delete", "copy"};
    for (int m = 0; m < kTransferModeCount; ++m) {
        if (name.compare(QLatin1String(names[m]), Qt::CaseInsensitive) == 0)
            return m;
    }
    throw Error(
        QStringLiteral("unknown mode %1 (append, update, appendupdate, delete or copy)").arg(name));
}

// The source's field names in field order, used as both sides of the pairing when copy makes a new
// table.
QStringList fieldNames(const DataSet &dataSet)
{
    QStringList names;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        names << dataSet.field(i)->fieldName();
    return names;
}

} // namespace

// Records of one table into another with the batch mover, as the
// commander's Fast copy does: fields paired by name, type and size unless
// --map pairs them, records that break a key or do not fit set aside and
// listed in the report.  A failure or Ctrl+C leaves the destination as it
// was.
Command copyCommand()
{
    Command c;
    c.name = QStringLiteral("copy");
    c.usage = QStringLiteral("SRC_ALIAS SRC_TABLE DST_ALIAS DST_TABLE "
                             "[--mode append|update|appendupdate|delete|copy] [--map DEST=SRC]... "
                             "[--trim] [--replace] [--keep-results DIR] [--code-page CP]");
    c.summary = QStringLiteral(
        "copy records between tables (append by default; copy makes a new table and needs "
        "--replace to replace one); fields pair by name, type and size unless --map pairs "
        "them; --trim cuts text too long; the report goes to standard output; exit status 2 "
        "when records were set aside (--keep-results keeps KeyViol.db and Problem.db)");
    c.example = QStringLiteral(
        "dorvane-cli copy ~/demo CUSTOMER ~/demo/dorvane_demo.sqlite CUSTOMER --mode appendupdate");
    c.run = [usage = QStringLiteral("dorvane-cli copy ") + c.usage](const QStringList &args,
                                                                    QTextStream &out) {
        const QString keepOption = QStringLiteral("--keep-results");
        const CliArgs a = CliArgs::parse(args, usage, 4,
                                         {QStringLiteral("--mode"), QStringLiteral("--map"),
                                          keepOption, QStringLiteral("--code-page")},
                                         {QStringLiteral("--trim"), QStringLiteral("--replace")});
        const int mode = modeOf(a.value(QStringLiteral("--mode"), QStringLiteral("append")));
        const QString &destName = a.positional[3];
        // Pairs given by hand, checked for form (an empty side, a
        // destination field named twice) before anything is opened.
        QStringList destFields;
        QStringList sourceFields;
        // The two lists stay index-aligned: destFields[i] is filled from sourceFields[i].
        for (const auto &[dest, src] : BatchMove::parseMappings(a.all(QStringLiteral("--map")))) {
            destFields << dest;
            sourceFields << src;
        }
        if (mode == tmCopy) {
            CopyMapping name;
            name.setTableName(destName);
            if (const QString why = name.tableNameError(); !why.isEmpty())
                throw Error(why);
        }

        // Made before anything is opened and kept until run returns, so Ctrl+C cancels the whole
        // copy through the progress callback, and SIGINT handling goes back to what it was
        // afterwards.
        InterruptGuard interrupt;
        CliSession cli;
        // Only the source is opened with --code-page.
        Database &sourceDb = cli.open(a.positional[0], a.value(QStringLiteral("--code-page")));
        Database &destDb = cli.open(a.positional[2]);
        Table source;
        source.setDatabase(&sourceDb);
        source.setTableName(a.positional[1]);
        source.setReadOnly(true);
        source.open();
        Table dest;
        dest.setDatabase(&destDb);
        dest.setTableName(destName);

        // In mode copy the destination table is left closed, as the mover makes it; with no --map
        // every source field keeps its own name.
        if (mode == tmCopy) {
            const QString name = destName.trimmed();
            if (!a.isSet(QStringLiteral("--replace")) && destDb.connection()->tableExists(name))
                throw Error(QStringLiteral("table %1 exists already; give --replace to replace it")
                                .arg(name));
            if (destFields.isEmpty())
                destFields = sourceFields = fieldNames(source);
        } else {
            // Other modes open the existing destination so CopyMapping can pair each source field
            // with one of the same name, type and size, and the fields left unpaired are listed
            // after the error message.
            dest.open();
            if (destFields.isEmpty()) {
                CopyMapping mapping;
                mapping.prepare(mode, &source, destName, a.positional[1], {}, {}, &dest);
                if (!mapping.defaultMapping())
                    throw Error(QStringLiteral("not every source field has a destination field "
                                               "of its name, type and size; pair them with "
                                               "--map DEST=SRC\n") +
                                mapping.unassignedFields().join(u'\n'));
                destFields = mapping.destFields();
                sourceFields = mapping.sourceFields();
            }
        }

        ProgressLine progress;
        TOvBatchMover mover;
        mover.RecordCount = 0;
        mover.setCallbacks(progress.callbacks());
        mover.setKeepResultsIn(a.value(keepOption));
        mover.Run(a.isSet(QStringLiteral("--trim")), destName, destFields, sourceFields, mode,
                  &dest, &source);
        // The report is written and flushed before the warnings, so it comes first when both
        // streams reach one terminal.
        for (const QString &line : std::as_const(mover.Report))
            out << line << '\n';
        out.flush();
        CliSession::printWarnings(sourceDb, QStringLiteral("copy"));
        // When source and destination are one Database its warnings are printed once.
        if (&destDb != &sourceDb)
            CliSession::printWarnings(destDb, QStringLiteral("copy"));
        // For example 0 key violations and 3 problem records give 2; errors thrown earlier reach
        // main, which exits with 1.
        return mover.keyViolCount() > 0 || mover.problemCount() > 0 ? 2 : 0;
    };
    return c;
}

} // namespace dorvane::cli
