/*
 * Defines the "report" command. It opens ALIAS and loads the workspace onto that database, with
 * keepDatabase true, so the file's own database is not used. It then passes the --param values,
 * runs the chosen document, and builds its report through DocumentReport with the stored design
 * changes replayed. ReportRunner paginates the report into a page store, which is written as PDF.
 * Replay notes and calculation errors go to standard error, and the exit code is 1 when a
 * calculated column failed, even though the PDF was written.
 */
#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "loadedworkspace.h"
#include "querydoc/tolmardoc.h"
#include "queryreport/documentreport.h"
#include "queryreport/tolmarreportfactory.h"
#include "report/reportdump.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportrunner.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>

namespace dorvane::cli {

namespace {

// The layout dump into a file (whole or not at all), or onto standard
// output for "-".
void writeLayout(const QString &fileName, const QString &layout, QTextStream &out)
{
    // With "-" the dump goes to the command's own output stream, ahead of the PDF summary line.
    if (fileName == QLatin1String("-")) {
        out << layout;
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(layout.toUtf8()) < 0 || !file.commit())
        throw Error(
            QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

} // namespace

// A stored document's report, as the query desktop previews and prints it:
// the document run as `run` runs it, its report generated and the design
// changes stored with it replayed, written as PDF.
Command reportCommand()
{
    Command c;
    c.name = QStringLiteral("report");
    c.usage = QStringLiteral("WORKSPACE_FILE ALIAS --pdf FILE [--document N] "
                             "[--param NAME=VALUE]... [--layout FILE]");
    c.summary = QStringLiteral(
        "run a stored query document (N from 1, default 1) on ALIAS and write its report, with "
        "the design changes stored with it, to a PDF file; --layout writes the report's bands "
        "and controls as text (- for standard output); the workspace file is never written");
    c.example =
        QStringLiteral("dorvane-cli report orders.tws ~/demo --pdf orders.pdf --param CITY=Brno");
    c.needsGui = true;
    c.needsWidgets = true;
    c.run = [usage = QStringLiteral("dorvane-cli report ") + c.usage](const QStringList &args,
                                                                      QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 2,
                                         {QStringLiteral("--pdf"), QStringLiteral("--document"),
                                          QStringLiteral("--param"), QStringLiteral("--layout")});
        const QString pdf = a.value(QStringLiteral("--pdf"));
        if (pdf.isEmpty())
            throw Error(QStringLiteral("usage: ") + usage);
        // The parameters are parsed before the database is opened, so a malformed --param fails
        // before any connection.
        const QStringList given = givenParams(a);
        CliSession cli;
        Database &db = cli.open(a.positional[1]);
        // Passing true makes the documents run on db, whatever database the file names.
        LoadedWorkspace workspace(a.positional[0], db, true, QStringLiteral("report"));
        // Parameters are given before run, so the handler is in place when the document asks for
        // SQL parameters.
        workspace.giveParams(given);
        TTolmarDoc &doc = workspace.document(a.value(QStringLiteral("--document")));
        workspace.run(doc);

        TTolmarReportFactory factory;
        ReplayNotes notes;
        // notes collects the names of stored design changes that could not be replayed onto the
        // generated report.
        DocumentReport generated(factory, doc, Picture(), 0, &notes);
        {
            QTextStream err(stderr);
            // Dropped changes name a band or control that no longer exists, while skipped ones
            // target something the report does not print now; neither stops the command.
            for (const QString &name : std::as_const(notes.dropped))
                err << "dorvane-cli report: the design change of " << name
                    << " is left out: its band or control is not in the report\n";
            for (const QString &name : std::as_const(notes.skipped))
                err << "dorvane-cli report: the design change of " << name
                    << " is left out: the report does not print it now\n";
        }
        const QString layout = a.value(QStringLiteral("--layout"));
        // The dump is taken before pagination, so it shows the report as generated and replayed.
        if (!layout.isEmpty())
            writeLayout(layout, dumpReport(generated.report()), out);

        ReportRunner runner(&generated.report());
        const int pages = runner.prepare();
        writePdf(*runner.pageStore(), pdf);
        out << QDir::toNativeSeparators(pdf) << ": " << pages << (pages == 1 ? " page" : " pages")
            << '\n';
        CliSession::printWarnings(db, QStringLiteral("report"));
        // A failed calculated column gives exit code 1 even though the PDF and the summary line
        // were written.
        return workspace.calculationFailed() ? 1 : 0;
    };
    return c;
}

} // namespace dorvane::cli
