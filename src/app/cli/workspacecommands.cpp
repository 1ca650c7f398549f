#include "builtincommands.h"

#include "cliargs.h"
#include "clisession.h"
#include "common/errors.h"
#include "datasetoutput.h"
#include "engine/query.h"
#include "querydoc/docrun.h"
#include "querydoc/querywindows.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"
#include "transfer/resultexport.h"

#include <QFile>
#include <QTextStream>
#include <memory>

namespace dorvane::cli {

namespace {

// A workspace file (one stream, as the document table's blob holds it)
// loaded onto a database, with the settings its header carries.
class LoadedWorkspace
{
public:
    // keepDatabase: the documents run on db whatever database the file
    // names; otherwise db connects to the database the file names.
    LoadedWorkspace(const QString &fileName, Database &db, bool keepDatabase,
                    const QString &command)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
        if (file.size() == 0)
            throw Error(QStringLiteral("%1 is empty: it holds no workspace").arg(fileName));
        m_context.Database = &db;
        m_context.KeepDatabase = keepDatabase;
        m_context.TableNames = &m_tableNames;
        m_context.StartQuotationMark = &m_startQuote;
        m_context.endQuotationMark = &m_endQuote;
        m_context.UseForeignMoney = &m_foreignMoney;
        m_context.PrinterOrientation = &m_orientation;
        // Of the query module's windows the command line has the load
        // warning, on standard error.
        QueryWindows windows;
        windows.loadWarning = [command](const QString &message) {
            QTextStream err(stderr);
            err << "dorvane-cli " << command << ": warning: " << message << '\n';
        };
        m_context.OnLoadWarning = windows.loadWarning;
        m_docs = std::make_unique<TTolmarDocs>(&m_context);
        m_docs->LoadFromStream(file);
    }

    TTransferClass &context() { return m_context; }

    // Document N, counting from 1.
    TTolmarDoc &document(const QString &option) const
    {
        bool ok = false;
        const int n = option.isEmpty() ? 1 : option.toInt(&ok);
        if (!option.isEmpty() && !ok)
            throw Error(QStringLiteral("--document takes a number, not %1").arg(option));
        if (n < 1 || n > m_docs->Count())
            throw Error(QStringLiteral("there is no document %1: the workspace holds %2")
                            .arg(n)
                            .arg(m_docs->Count()));
        return *m_docs->Items(n - 1);
    }

private:
    TTransferClass m_context;
    QStringList m_tableNames;
    QString m_startQuote = QStringLiteral("\"");
    QString m_endQuote = QStringLiteral("\"");
    bool m_foreignMoney = false;
    int m_orientation = 0;
    std::unique_ptr<TTolmarDocs> m_docs;
};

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
    c.usage = QStringLiteral("WORKSPACE_FILE ALIAS [--document N] [--param NAME=VALUE]... "
                             "[--format csv|tsv] [--export FILE.db|FILE.dbf [--replace]]");
    c.summary = QStringLiteral(
        "run a stored query document (N from 1, default 1) on ALIAS (an alias or a path) and "
        "write its rows as CSV (or TSV), or with --export into a new Paradox or dBASE table "
        "(--replace to replace one); "
        "--param gives a value to each named SQL parameter");
    c.run = [usage = QStringLiteral("dorvane-cli run ") + c.usage](const QStringList &args,
                                                                   QTextStream &out) {
        const CliArgs a = CliArgs::parse(args, usage, 2,
                                         {QStringLiteral("--document"), QStringLiteral("--param"),
                                          QStringLiteral("--format"), QStringLiteral("--export")},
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
        // NAME;value lines, as the parameter prompt takes given values.
        QStringList given;
        for (const QString &param : a.all(QStringLiteral("--param"))) {
            const qsizetype eq = param.indexOf(u'=');
            if (eq <= 0)
                throw Error(QStringLiteral("--param takes NAME=VALUE, not %1").arg(param));
            given << param.left(eq).trimmed().toUpper() + u';' + param.mid(eq + 1);
        }
        CliSession cli;
        Database &db = cli.open(a.positional[1]);
        LoadedWorkspace workspace(a.positional[0], db, true, QStringLiteral("run"));
        const TTransferClass::GetSQLParamsHandler fill =
            [&given](QObject *, TTolmarDoc &, QStringList &params) { params << given; };
        workspace.context().OnGetSQLParams = &fill;
        TTolmarDoc &doc = workspace.document(a.value(QStringLiteral("--document")));
        // A calculated column that fails leaves its cells empty and the rows
        // go on; its first error is told once and the command fails.
        bool calculationFailed = false;
        DocRunEvents events;
        events.onError = [&calculationFailed](TTolmarDoc &, const QString &message) {
            calculationFailed = true;
            QTextStream err(stderr);
            err << "dorvane-cli run: " << message << '\n';
        };
        doc.Run(events);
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
        return calculationFailed ? 1 : 0;
    };
    return c;
}

} // namespace dorvane::cli
