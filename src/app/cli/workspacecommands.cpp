#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "datasetoutput.h"
#include "dbaccess/sortgroupchoice.h"
#include "engine/query.h"
#include "loadedworkspace.h"
#include "querydoc/tolmardoc.h"
#include "sqltext/generatedsql.h"
#include "transfer/resultexport.h"

#include <QTextStream>

namespace dorvane::cli {

namespace {

// The document's result read again sorted by list ("NAME DESC,CITY"), which
// takes the place of the document's own sort: the names are checked against
// the result's fields as the sort window checks them, and go into the
// statement's ORDER BY line as the window writes it.
void sortResult(Query &query, const QString &list)
{
    const QStringList lines = query.sql();
    const std::optional<int> orderLine =
        generatedLineOf(lines, generatedLevels(lines) - 1, SqlClause::OrderBy);
    if (!orderLine)
        throw Error(QStringLiteral("--order-by needs the statement the document generates"));
    SortGroupChoice choice;
    choice.setFields(SortGroupChoice::knownFields(query, false));
    const SortListsRead read = choice.load(QString(), list);
    if (!read.orderByRead)
        throw Error(QStringLiteral("--order-by %1 is not a list of fields such as NAME DESC,CITY")
                        .arg(list));
    if (!read.unknownNames.isEmpty()) {
        QStringList known;
        for (const SortField &field : choice.fields())
            known << field.name;
        throw Error(QStringLiteral("--order-by names %1, which is no field the result can be "
                                   "sorted by (%2)")
                        .arg(read.unknownNames.join(QStringLiteral(", ")),
                             known.join(QStringLiteral(", "))));
    }
    openWithSortLists(query, -1, QString(), QString(), *orderLine, QString(), choice.orderByText());
}

} // namespace

// The statement a stored document runs, line by line as it is generated:
// six lines per union level (empty clauses stay as empty lines, tabs kept).
Command sqlgenCommand()
{
    Command c;
    c.name = QStringLiteral("sqlgen");
    c.usage = QStringLiteral("WORKSPACE_FILE [--document N]");
    c.summary = QStringLiteral(
        "print the SQL statement of a stored query document (N from 1, default 1) exactly as "
        "generated, after connecting to the database the workspace names");
    c.example = QStringLiteral("dorvane-cli sqlgen orders.tws --document 2");
    c.run = [usage = QStringLiteral("dorvane-cli sqlgen ") + c.usage](const QStringList &args,
                                                                      QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 1, {QStringLiteral("--document")});
        CliSession cli;
        Database db(&cli.session());
        LoadedWorkspace workspace(a.positional[0], db, false, QStringLiteral("sqlgen"));
        TTolmarDoc &doc = workspace.document(a.value(QStringLiteral("--document")));
        for (const QString &line : doc.BuildSQL())
            out << line << '\n';
        return 0;
    };
    return c;
}

// A stored document run on a database of the user's choice: its rows as
// the sql command writes them, local calculated columns included.
// Parameters the statements name come from --param; a missing one is an
// error that names it.
Command runCommand()
{
    Command c;
    c.name = QStringLiteral("run");
    c.usage = QStringLiteral(
        "WORKSPACE_FILE ALIAS [--document N] [--param NAME=VALUE]... "
        "[--order-by LIST] [--format csv|tsv] [--export FILE.db|FILE.dbf [--replace]]");
    c.summary = QStringLiteral(
        "run a stored query document (N from 1, default 1) on ALIAS (an alias or a path) and "
        "write its rows as CSV (or TSV), or with --export into a new Paradox or dBASE table "
        "(--replace to replace one); "
        "--param gives a value to each named SQL parameter; --order-by sorts the rows by the "
        "fields LIST names (NAME DESC,CITY) instead of the document's own order");
    c.example = QStringLiteral("dorvane-cli run orders.tws ~/demo --param CITY=Brno --format tsv");
    c.run = [usage = QStringLiteral("dorvane-cli run ") + c.usage](const QStringList &args,
                                                                   QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 2,
                                         {QStringLiteral("--document"), QStringLiteral("--param"),
                                          QStringLiteral("--format"), QStringLiteral("--export"),
                                          QStringLiteral("--order-by")},
                                         {QStringLiteral("--replace")});
        const QString exportFile = a.value(QStringLiteral("--export"));
        const bool replace = a.isSet(QStringLiteral("--replace"));
        if (!exportFile.isEmpty() && !replace) {
            const QString existing = existingExportTable(exportFile);
            if (!existing.isEmpty())
                throw Error(QStringLiteral("table %1 exists already; give --replace to replace it")
                                .arg(existing));
        }
        const bool tsv = isTsv(a.value(QStringLiteral("--format")));
        CliSession cli;
        Database &db = cli.open(a.positional[1]);
        LoadedWorkspace workspace(a.positional[0], db, true, QStringLiteral("run"));
        workspace.giveParams(givenParams(a));
        TTolmarDoc &doc = workspace.document(a.value(QStringLiteral("--document")));
        workspace.run(doc);
        if (a.values.contains(QStringLiteral("--order-by")))
            sortResult(*doc.ResultQuery(), a.value(QStringLiteral("--order-by")));
        if (exportFile.isEmpty()) {
            writeDataSet(*doc.ResultQuery(), out, tsv);
        } else {
            // The rows as the desktop's Export writes them; the fields whose
            // name or type the format changed are listed.
            const ResultExportReport report =
                exportResult(db.session(), *doc.ResultQuery(), exportFile, replace);
            QTextStream err(stderr);
            for (const QString &change : report.fieldChanges)
                err << change << '\n';
            out << report.rows << " rows written to " << exportFile << '\n';
        }
        CliSession::printWarnings(db, QStringLiteral("run"));
        return workspace.calculationFailed() ? 1 : 0;
    };
    return c;
}

} // namespace dorvane::cli
