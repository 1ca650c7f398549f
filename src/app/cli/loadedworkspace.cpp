/*
 * Loads a workspace file into a TTolmarDocs collection bound to a TTransferClass context, whose
 * pointer fields refer to LoadedWorkspace's own members. After construction, giveParams installs
 * the SQL parameter handler, document picks one document by a 1-based number, and run executes it
 * while recording calculation errors. givenParams turns the --param options into the NAME;value
 * lines that giveParams takes.
 */
#include "loadedworkspace.h"

#include "cliargs.h"
#include "common/errors.h"
#include "querydoc/docrun.h"
#include "querydoc/querywindows.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"

#include <QFile>
#include <QTextStream>

namespace dorvane::cli {

LoadedWorkspace::LoadedWorkspace(const QString &fileName, Database &db, bool keepDatabase,
                                 const QString &command)
    : m_command(command)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    // A zero-byte file is refused here with its own message, before the loader is reached.
    if (file.size() == 0)
        throw Error(QStringLiteral("%1 is empty: it holds no workspace").arg(fileName));
    // The context stores addresses of this object's members, so they stay valid only as long as
    // the workspace; m_docs is declared last and so is destroyed first.
    m_context.Database = &db;
    m_context.KeepDatabase = keepDatabase;
    m_context.TableNames = &m_tableNames;
    m_context.StartQuotationMark = &m_startQuote;
    m_context.endQuotationMark = &m_endQuote;
    m_context.UseForeignMoney = &m_foreignMoney;
    m_context.PrinterOrientation = &m_orientation;
    // Of the query module's windows the command line has the load warning,
    // on standard error.
    QueryWindows windows;
    // command is captured by value, so the warning handler does not depend on the constructor's
    // argument staying alive.
    windows.loadWarning = [command](const QString &message) {
        QTextStream err(stderr);
        err << "dorvane-cli " << command << ": warning: " << message << '\n';
    };
    m_context.OnLoadWarning = windows.loadWarning;
    m_docs = std::make_unique<TTolmarDocs>(&m_context);
    m_docs->LoadFromStream(file);
}

LoadedWorkspace::~LoadedWorkspace() = default;

TTolmarDoc &LoadedWorkspace::document(const QString &option) const
{
    bool ok = false;
    // An empty option means document 1; "abc" fails toInt and is refused, while "0", or "5" in a
    // three-document workspace, fails the range check below.
    const int n = option.isEmpty() ? 1 : option.toInt(&ok);
    if (!option.isEmpty() && !ok)
        throw Error(QStringLiteral("--document takes a number, not %1").arg(option));
    if (n < 1 || n > m_docs->Count())
        throw Error(QStringLiteral("there is no document %1: the workspace holds %2")
                        .arg(n)
                        .arg(m_docs->Count()));
    return *m_docs->Items(n - 1);
}

void LoadedWorkspace::giveParams(const QStringList &given)
{
    m_given = given;
    // Every call of the handler appends all stored lines; it captures this, and the context keeps
    // a pointer to m_fill.
    m_fill = [this](QObject *, TTolmarDoc &, QStringList &params) { params << m_given; };
    m_context.OnGetSQLParams = &m_fill;
}

void LoadedWorkspace::run(TTolmarDoc &doc)
{
    DocRunEvents events;
    // Errors do not stop the run; they set the flag, and the caller turns it into an exit code.
    events.onError = [this](TTolmarDoc &, const QString &message) {
        m_calculationFailed = true;
        QTextStream err(stderr);
        err << "dorvane-cli " << m_command << ": " << message << '\n';
    };
    doc.Run(events);
}

QStringList givenParams(const CliArgs &args)
{
    QStringList given;
    for (const QString &param : args.all(QStringLiteral("--param"))) {
        const qsizetype eq = param.indexOf(u'=');
        // eq <= 0 refuses both a missing "=" and an empty name such as "=5".
        if (eq <= 0)
            throw Error(QStringLiteral("--param takes NAME=VALUE, not %1").arg(param));
        // Only the name is trimmed and capitalised, and the split is at the first "=": " city
        // =Brno" gives "CITY;Brno", and "A=b=c" gives "A;b=c".
        given << param.left(eq).trimmed().toUpper() + u';' + param.mid(eq + 1);
    }
    return given;
}

} // namespace dorvane::cli
