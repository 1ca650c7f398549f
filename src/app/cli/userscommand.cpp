/*
 * Runs the users subcommands: init makes a table with its owner and stores it in the settings
 * without logging in; list, add, passwd and convert find the table from --alias and --table or the
 * settings, log in as --user, and then act with that session's priority. A smaller priority number
 * ranks higher: owner is the lowest allowed value and user the highest, and every rights check
 * compares the logged-in priority with the one concerned. Each new password is typed twice.
 */
#include "builtincommands.h"

#include "cliargs.h"
#include "clipassword.h"
#include "clisession.h"
#include "common/errors.h"
#include "common/privatefiles.h"
#include "dbaccess/privatetable.h"
#include "dbaccess/usersettings.h"
#include "dbaccess/userstore.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace dorvane::cli {

namespace {

// Shown by the parser on bad arguments and by the errors for a missing --owner or --user.
const QString kUsage = QStringLiteral(
    "dorvane-cli users init ALIAS TABLE --owner NAME | list | add NAME --priority 0|1|2 "
    "[--task-group N] | passwd NAME | convert   (all but init: --user NAME "
    "[--alias ALIAS] [--table TABLE])");

// A new password, typed twice alike.
QString readNewPassword(const QString &whose)
{
    // An empty password and two that differ give the same message, which does not say which case
    // it was.
    const QString first = readPassword(QStringLiteral("New password for %1: ").arg(whose));
    const QString second = readPassword(QStringLiteral("New password repeated: "));
    if (first.isEmpty() || first != second)
        throw Error(QStringLiteral("New password is not accepted"));
    return first;
}

struct Target
{
    QString alias;
    QString table;
};

Target target(const CliArgs &a)
{
    // Each of the two falls back to the settings on its own, so --table alone uses the users alias
    // from the settings.
    Target t{a.value(QStringLiteral("--alias"), usersettings::usersAlias()),
             a.value(QStringLiteral("--table"), usersettings::usersTable())};
    if (t.alias.isEmpty() || t.table.isEmpty())
        throw Error(QStringLiteral("no users table: run \"dorvane-cli users init\" or give "
                                   "--alias and --table"));
    return t;
}

UserSession login(UserStore &store, const CliArgs &a)
{
    const QString name = a.value(QStringLiteral("--user"));
    // Every action but init needs a login, so a missing --user stops before any password is asked.
    if (name.isEmpty())
        throw Error(QStringLiteral("--user NAME is required; usage: ") + kUsage);
    const QString password = readPassword(QStringLiteral("Password for %1: ").arg(name));
    // An empty optional means the name or password was refused; no reason is given.
    const std::optional<UserSession> s = store.login(name, password, kTaskGroupTolmar);
    if (!s)
        throw Error(QStringLiteral("Unknown password! Access denied!"));
    return *s;
}

int init(const CliArgs &a, QTextStream &out)
{
    const QString owner = a.value(QStringLiteral("--owner")).trimmed();
    if (owner.isEmpty())
        throw Error(QStringLiteral("--owner NAME is required; usage: ") + kUsage);
    CliSession cli;
    // The alias is kept unchanged when the session knows it; otherwise it is a path made absolute,
    // so the settings find it from any working folder.
    QString alias = a.positional[1];
    Database &db = cli.open(alias);
    if (!cli.session().aliases().contains(alias))
        alias = QFileInfo(alias).absoluteFilePath();
    const QString &table = a.positional[2];
    // An existing table is refused before any password is asked, so it is never overwritten.
    if (db.connection()->tableExists(table))
        throw Error(QStringLiteral("table %1 exists already").arg(table));
    // The owner's name is checked before the password prompt, so a bad name costs no typing.
    UserStore::checkName(owner, 0);
    // Rights hold only inside the program: whoever may write the folder may
    // change the table's files.
    const QString folder = databaseFolder(db);
    // Only a warning: the table is still made; when the database has no folder nothing is checked.
    if (const QString others = othersWhoMayWrite(folder); !folder.isEmpty() && !others.isEmpty())
        QTextStream(stderr) << "dorvane-cli users: warning: " << QDir::toNativeSeparators(folder)
                            << " may be written by " << others
                            << ", who can then change the users table; keep it in a folder "
                               "only you can write\n";
    const QString password = readNewPassword(owner);
    // The settings point at the table only after the owner is added; a failing addUser leaves the
    // table made but the settings unchanged.
    UserStore::createTable(db, table);
    UserStore store(db, table);
    NewUser user;
    user.name = owner;
    user.password = password;
    user.priority = kPriorityOwner;
    user.taskGroup = kTaskGroupTolmar;
    const int id = store.addUser(user);
    usersettings::setUsersTable(alias, table);
    out << "Users table " << table << " made in " << alias << " with the owner " << owner << " (ID "
        << id << ")\n";
    return 0;
}

int list(UserStore &store, const UserSession &me, QTextStream &out)
{
    out << "ID\tName\tPriority\tApplication\tAccessRights\tTransferAR\n";
    for (const UserRecord &u : store.users()) {
        // Users ranked above the caller are left out; e.g. a caller of priority 2 sees only rows
        // of priority 2.
        if (u.priority < me.priority)
            continue;
        out << u.id << '\t' << u.name << '\t' << PriorityName(u.priority).trimmed() << '\t'
            << ApplicationName(u.taskGroup) << '\t' << u.accessRights << '\t' << u.transferAR
            << '\n';
    }
    return 0;
}

int add(UserStore &store, const UserSession &me, const CliArgs &a, QTextStream &out)
{
    bool ok = false;
    const int priority = a.value(QStringLiteral("--priority")).toInt(&ok);
    // Only owner to user, that is 0, 1 or 2, and only a number.
    if (!ok || priority < kPriorityOwner || priority > kPriorityUser)
        throw Error(QStringLiteral("--priority must be 0, 1 or 2"));
    // Callers ranked below administrator may add nobody, and nobody may add a user ranked above
    // themselves, e.g. an administrator may not add an owner.
    if (me.priority > kPriorityAdministrator || priority < me.priority)
        throw Error(
            QStringLiteral("%1 may not add a user of priority %2").arg(me.userName).arg(priority));
    NewUser user;
    user.name = a.positional[1];
    // The name is checked before the password is asked.
    store.checkName(user.name);
    user.priority = priority;
    user.taskGroup = kTaskGroupTolmar;
    // The task group defaults to the same one the login uses unless --task-group gives another.
    if (a.values.contains(QStringLiteral("--task-group"))) {
        user.taskGroup = a.value(QStringLiteral("--task-group")).toInt(&ok);
        if (!ok)
            throw Error(QStringLiteral("--task-group must be a number"));
    }
    user.password = readNewPassword(user.name);
    const int id = store.addUser(user);
    out << "User " << user.name.trimmed() << " added with the ID " << id << '\n';
    return 0;
}

int passwd(UserStore &store, const UserSession &me, const QString &name, QTextStream &out)
{
    const QList<UserRecord> all = store.users();
    // The name is matched trimmed and without regard to case, against every user in the table.
    const auto it = std::find_if(all.begin(), all.end(), [&](const UserRecord &u) {
        return u.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    });
    if (it == all.end())
        throw Error(QStringLiteral("there is no user %1").arg(name));
    const bool self = it->id == me.userId;
    // Anyone may change their own password; another user's needs administrator rank or better and
    // a target not ranked above the caller.
    if (!self && (me.priority > kPriorityAdministrator || it->priority < me.priority))
        throw Error(QStringLiteral("%1 may not set the password of %2").arg(me.userName, it->name));
    store.setPassword(it->id, readNewPassword(it->name));
    out << "Password is changed\n";
    return 0;
}

} // namespace

// The users table and its passwords: init makes a table with its first
// owner and points the settings at it; the others log in as --user first
// (the password comes from the terminal without echo, or a line from
// standard input) and list, add users, set a password or convert a table
// that keeps plain passwords.  No password or hash is ever printed.
Command usersCommand()
{
    Command c;
    c.name = QStringLiteral("users");
    c.usage = QStringLiteral("init|list|add|passwd|convert ...");
    c.summary = QStringLiteral("the users table: make it, list, add users, set passwords");
    c.example = QStringLiteral("dorvane-cli users add ann --priority 2 --user boss");
    c.run = [](const QStringList &args, QTextStream &out) {
        const QString action = args.value(0);
        const QStringList loginOptions = {QStringLiteral("--user"), QStringLiteral("--alias"),
                                          QStringLiteral("--table")};
        // Init is parsed on its own: ALIAS and TABLE after the action, --owner only, and no login.
        if (action == QLatin1String("init")) {
            const CliArgs a = CliArgs::parse(args, kUsage, 3, {QStringLiteral("--owner")});
            return init(a, out);
        }
        int positional = 1;
        QStringList options = loginOptions;
        if (action == QLatin1String("add")) {
            positional = 2;
            options << QStringLiteral("--priority") << QStringLiteral("--task-group");
        } else if (action == QLatin1String("passwd")) {
            positional = 2;
        } else if (action != QLatin1String("list") && action != QLatin1String("convert")) {
            throw Error(QStringLiteral("usage: ") + kUsage);
        }
        const CliArgs a = CliArgs::parse(args, kUsage, positional, options);
        const Target t = target(a);
        CliSession cli;
        // The table is opened before the login, which reads the password from the terminal.
        UserStore store(cli.open(t.alias), t.table);
        const UserSession me = login(store, a);
        if (action == QLatin1String("list"))
            return list(store, me, out);
        if (action == QLatin1String("convert")) {
            if (me.priority != kPriorityOwner)
                throw Error(QStringLiteral("only an owner can convert the users table"));
            // A table already without plain passwords is left alone and the command still
            // succeeds.
            if (!store.keepsPlainText()) {
                out << "The users table keeps no plain passwords\n";
                return 0;
            }
            store.convert();
            out << "The users table is converted\n";
            return 0;
        }
        if (action == QLatin1String("add"))
            return add(store, me, a, out);
        // Every other action was refused above, so what is left is passwd.
        return passwd(store, me, a.positional[1], out);
    };
    return c;
}

} // namespace dorvane::cli
