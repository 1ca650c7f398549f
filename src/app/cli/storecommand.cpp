/*
 * Runs the store subcommands: the lambda chooses the options and positional count for the action,
 * parses once, then either makes the table or builds a DocumentStore and hands it to list,
 * exportDocument or importDocument. Before any of those the order is fixed: find the database and
 * table, build the store, check its fields, log in, then move old templates out of the workspaces.
 * A database opened outside the CliSession is kept in the owned pointer, so it lives in the lambda
 * for as long as the store that refers to it.
 */
#include "builtincommands.h"

#include "cliargs.h"
#include "clipassword.h"
#include "clisession.h"
#include "common/errors.h"
#include "common/privatefiles.h"
#include "datasetoutput.h"
#include "dbaccess/usersettings.h"
#include "dbaccess/userstore.h"
#include "querydoc/documentstore.h"
#include "querydoc/workspacestream.h"
#include "transfer/ascii/asciitemplates.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

namespace dorvane::cli {

namespace {

// Shown by the parser on bad arguments and by import when the title is missing.
const QString kUsage = QStringLiteral(
    "dorvane-cli store list [--all-groups] [--format csv|tsv] | export DOCID FILE | import FILE "
    "--title TEXT [--description TEXT] [--parent DOCID | --replace DOCID] | create   "
    "(all: [--alias ALIAS --table TABLE] [--user NAME])");

// Turns an argument into a DocID with QString::toInt; anything that is not an int, such as "x" or
// an empty value, throws with the option named, e.g. "export takes a DocID, not x".
int docIdOf(const QString &text, const QString &what)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("%1 takes a DocID, not %2").arg(what, text));
    return id;
}

// The store the command works on: --alias and --table, else the settings,
// else the default table (made on first use unless making it is the
// command).
Database &storeDatabase(CliSession &cli, const CliArgs &a, QString &table,
                        std::unique_ptr<Database> &owned, bool creating)
{
    const QString alias = a.value(QStringLiteral("--alias"));
    table = a.value(QStringLiteral("--table"));
    // Only one of the two given is an error: an alias without a table, or the other way round,
    // says nothing about where the store is.
    if (alias.isEmpty() != table.isEmpty())
        throw Error(QStringLiteral("give both --alias and --table, or neither"));
    if (!alias.isEmpty())
        return cli.open(alias);
    // With neither option the settings decide, and the table name comes from them as well.
    const StoreLocation location = StoreLocation::configured();
    table = location.table;
    if (!location.isDefault)
        return cli.open(location.alias);
    // For create the default folder is made and opened plainly, so that openStoreDatabase, which
    // makes the table on first use, does not make the table the command is about to make.
    if (creating) {
        if (!makePrivateFolder(location.alias))
            throw Error(QStringLiteral("cannot make the folder %1").arg(location.alias));
        return cli.open(location.alias);
    }
    // The caller's owned pointer holds this database; the returned reference stays valid only
    // while that pointer lives.
    owned = openStoreDatabase(cli.session(), location);
    return *owned;
}

// With a users table set, who logs in (--user): nobody when not given, and
// the store then refuses.  Without one there is no user system.
void logIn(DocumentStore &store, CliSession &cli, const CliArgs &a)
{
    const QString usersAlias = usersettings::usersAlias();
    const QString usersTable = usersettings::usersTable();
    const QString name = a.value(QStringLiteral("--user"));
    // Without a users table there is no login, so a --user given then is refused rather than
    // ignored.
    if (usersAlias.isEmpty() || usersTable.isEmpty()) {
        if (!name.isEmpty())
            throw Error(QStringLiteral("no users table is set: --user cannot log in"));
        return;
    }
    // A session that names only the users table: it is set when no --user is given, and the store
    // then refuses.
    UserSession nobody;
    nobody.usersDatabase = usersAlias;
    nobody.usersTable = usersTable;
    if (name.isEmpty()) {
        store.setUser(nobody);
        return;
    }
    // The users database is opened and the password read only once a name is given.
    UserStore users(cli.open(usersAlias), usersTable);
    const QString password = readPassword(QStringLiteral("Password for %1: ").arg(name));
    std::optional<UserSession> me = users.login(name, password, kTaskGroupTolmar);
    if (!me)
        throw Error(QStringLiteral("Unknown password! Access denied!"));
    // The session is given the alias the users table was opened under before the store takes it.
    me->usersDatabase = usersAlias;
    store.setUser(*me);
    // The store's list of users is loaded only after the logged-in user is set.
    store.loadUsers(cli.session());
}

int list(DocumentStore &store, const CliArgs &a)
{
    const bool tsv = isTsv(a.value(QStringLiteral("--format")));
    // Checked before the header is written, so a refusal leaves nothing on standard output.
    store.checkOpenAllowed();
    // DelimitedWriter writes to a device, so standard output is wrapped in a QFile; the out stream
    // is not used by this action.
    QFile standardOutput;
    standardOutput.open(stdout, QIODevice::WriteOnly);
    DelimitedWriter out(standardOutput,
                        tsv ? DelimitedWriter::Format::Tsv : DelimitedWriter::Format::Csv);
    // Ten columns, in the order each row below writes them.
    out.writeTexts({"DocID", "ParentID", "ShortDescription", "Description", "TaskGroup", "CDate",
                    "UserID", "Owner", "PriorityStr", "Application"});
    // Only the documents the open window would show; the task-group filter comes from the store
    // options.
    for (const StoredDocument &d : store.documents(StoreWindow::Open)) {
        out.writeTexts({QString::number(d.docId), QString::number(d.parentId), d.shortDescription,
                        d.description, QString::number(d.taskGroup), d.cdate.toString(Qt::ISODate),
                        QString::number(d.userId), d.owner, d.priorityStr.trimmed(),
                        d.application});
    }
    out.flush();
    return 0;
}

int exportDocument(DocumentStore &store, const CliArgs &a, QTextStream &out)
{
    // positional[0] is the action itself, so the DocID is [1] and the file [2].
    const int id = docIdOf(a.positional[1], QStringLiteral("export"));
    const QByteArray bytes = store.open(id);
    // Written beside the file and renamed over it: a failure leaves no
    // half-written file.
    QSaveFile file(a.positional[2]);
    // A short write counts as a failure like a failed open or commit; commit renames the written
    // file over the target.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("cannot write %1: %2").arg(a.positional[2], file.errorString()));
    out << "Document " << id << " written to " << a.positional[2] << " (" << bytes.size()
        << " bytes)\n";
    return 0;
}

int importDocument(DocumentStore &store, const CliArgs &a, QTextStream &out)
{
    const QString fileName = a.positional[1];
    const QString title = a.value(QStringLiteral("--title"));
    const QString description = a.value(QStringLiteral("--description"));
    // Tested with contains, so --replace given with an empty value still counts as replacing and
    // then fails in docIdOf.
    const bool replacing = a.values.contains(QStringLiteral("--replace"));
    if (replacing && a.values.contains(QStringLiteral("--parent")))
        throw Error(QStringLiteral("give --parent or --replace, not both"));
    // A title is needed only for a new document; a replace passes whatever title was given,
    // trimmed.
    if (!replacing && title.trimmed().isEmpty())
        throw Error(QStringLiteral("--title TEXT is required; usage: ") + kUsage);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    {
        // The whole file is already in memory, so the check reads it through a buffer instead of
        // the file again.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            WorkspaceStream::check(buffer);
        } catch (const StreamError &e) {
            // The stream's own error becomes a command error that names the file.
            throw Error(QStringLiteral("%1 is not a workspace: %2").arg(fileName, e.message()));
        }
    }
    if (replacing) {
        const int id = docIdOf(a.value(QStringLiteral("--replace")), QStringLiteral("--replace"));
        store.replace(id, bytes, title.trimmed(), description);
        out << id << '\n';
        return 0;
    }
    // -1 when no --parent is given.
    const int parent =
        a.values.contains(QStringLiteral("--parent"))
            ? docIdOf(a.value(QStringLiteral("--parent")), QStringLiteral("--parent"))
            : -1;
    // The new document's DocID is the only output.
    out << store.saveNew(bytes, title.trimmed(), description, parent) << '\n';
    return 0;
}

} // namespace

// The document store from the shell: list the documents, write one's
// workspace to a file, store a workspace file as a document, make the
// table.  It serves the query workspaces: the text-file window's templates
// kept in the same table are neither listed nor touched.  The store is the
// one the settings name (or the default one) unless --alias and --table say
// otherwise; with a users table set, --user logs in and the same rights as
// in the windows apply.
Command storeCommand()
{
    Command c;
    c.name = QStringLiteral("store");
    c.usage = QStringLiteral("list|export|import|create ...");
    c.summary = QStringLiteral("the document store: list, export, import workspaces");
    c.example = QStringLiteral("dorvane-cli store list --format tsv");
    c.run = [](const QStringList &args, QTextStream &out) {
        // With no arguments the action is empty and falls through to the usage error below.
        const QString action = args.value(0);
        QStringList options = {QStringLiteral("--alias"), QStringLiteral("--table"),
                               QStringLiteral("--user")};
        QStringList switches;
        // The count includes the action: list and create take only it, export takes DOCID and FILE
        // after it, import takes FILE.
        int positional = 1;
        if (action == QLatin1String("list")) {
            options << QStringLiteral("--format");
            switches << QStringLiteral("--all-groups");
        } else if (action == QLatin1String("export")) {
            positional = 3;
        } else if (action == QLatin1String("import")) {
            positional = 2;
            options << QStringLiteral("--title") << QStringLiteral("--description")
                    << QStringLiteral("--parent") << QStringLiteral("--replace");
        } else if (action != QLatin1String("create")) {
            throw Error(QStringLiteral("usage: ") + kUsage);
        }
        const CliArgs a = CliArgs::parse(args, kUsage, positional, options, switches);
        CliSession cli;
        QString table;
        std::unique_ptr<Database> owned;
        // Create returns before any store is built, so no login and no template sorting happen for
        // it.
        if (action == QLatin1String("create")) {
            Database &db = storeDatabase(cli, a, table, owned, true);
            const QString made = DocumentStore::createTable(db, table);
            out << "Document table " << made << " made\n";
            return 0;
        }
        Database &db = storeDatabase(cli, a, table, owned, false);
        DocumentStoreOptions storeOptions;
        storeOptions.taskGroup = kTaskGroupTolmar;
        // --all-groups is a switch for list only; for export and import isSet is false, so the
        // task group always filters.
        storeOptions.useTaskGroup = !a.isSet(QStringLiteral("--all-groups"));
        DocumentStore store(db, table, storeOptions);
        store.checkFields();
        logIn(store, cli, a);
        // The templates of earlier versions leave the workspaces first; a
        // store that cannot be written now is sorted out another time.
        DocumentStore::setTemplateRecognizer(&AsciiTemplates::isLayout);
        try {
            store.sortOutTemplates();
        } catch (const Error &e) {
            QTextStream(stderr) << "dorvane-cli store: warning: the templates of an earlier "
                                   "version stay among the workspaces: "
                                << e.message() << '\n';
        }
        if (action == QLatin1String("list"))
            return list(store, a);
        if (action == QLatin1String("export"))
            return exportDocument(store, a, out);
        // Every other action was refused above, so what is left is import.
        return importDocument(store, a, out);
    };
    return c;
}

} // namespace dorvane::cli
