/*
 * Reads and writes the settings that say where the users table and the document store are and
 * which user name was last typed, all under the one key that key() returns. Each call uses a
 * short-lived RegistryStore. Most readers trim what they read, and the setters write their values,
 * then call sync before the store goes away. usersDatabase turns a stored alias-or-path into an
 * unconnected Database, preferring a session alias over a path.
 */
#include "dbaccess/usersettings.h"

#include "common/errors.h"
#include "common/registrystore.h"
#include "dbaccess/databasekind.h"
#include "engine/database.h"
#include "engine/session.h"

namespace dorvane::usersettings {

QString key()
{
    return QStringLiteral("Software\\Harnwick\\dorvane");
}

QString usersAlias()
{
    // Trimmed so a value entered with stray blanks still names the alias or table.
    return RegistryStore().readSetting(key(), QStringLiteral("UsersAlias")).trimmed();
}

QString usersTable()
{
    return RegistryStore().readSetting(key(), QStringLiteral("UsersTable")).trimmed();
}

void setUsersTable(const QString &aliasOrPath, const QString &table)
{
    RegistryStore store;
    store.writeString(key(), QStringLiteral("UsersAlias"), aliasOrPath);
    store.writeString(key(), QStringLiteral("UsersTable"), table);
    store.sync();
}

QString documentAlias()
{
    return RegistryStore().readSetting(key(), QStringLiteral("DocumentAlias")).trimmed();
}

QString documentTable()
{
    return RegistryStore().readSetting(key(), QStringLiteral("DocumentTable")).trimmed();
}

void setDocumentTable(const QString &aliasOrPath, const QString &table)
{
    RegistryStore store;
    store.writeString(key(), QStringLiteral("DocumentAlias"), aliasOrPath);
    store.writeString(key(), QStringLiteral("DocumentTable"), table);
    store.sync();
}

QStringList accessRightLines()
{
    // SkipEmptyParts drops empty lines such as a trailing newline's; lines of blanks stay and are
    // skipped by parseAccessRights.
    return RegistryStore()
        .readSetting(key(), QStringLiteral("AccessRights"))
        .split(u'\n', Qt::SkipEmptyParts);
}

QString lastUserName()
{
    // Read with readString and not trimmed, unlike the other readers.
    return RegistryStore().readString(key(), QStringLiteral("UserName"));
}

void setLastUserName(const QString &name)
{
    RegistryStore store;
    store.writeString(key(), QStringLiteral("UserName"), name);
    store.sync();
}

std::unique_ptr<Database> usersDatabase(Session &session, const QString &aliasOrPath)
{
    auto db = std::make_unique<Database>(&session);
    // Set in both cases, so databaseName() gives back exactly the alias or path passed in.
    db->setDatabaseName(aliasOrPath);
    // An alias known to the session wins over a folder or file of the same name.
    if (session.aliases().contains(aliasOrPath)) {
        db->setAliasName(aliasOrPath);
        return db;
    }
    const ByPathConnection byPath = connectionForPath(aliasOrPath);
    // Fails both when no driver fits the path and when the fitting driver is not registered with
    // this session.
    if (byPath.driverName.isEmpty() || !session.drivers().find(byPath.driverName))
        throw Error(QStringLiteral("%1 is neither an alias nor a database folder or file")
                        .arg(aliasOrPath));
    db->setDriverName(byPath.driverName);
    db->setParams(byPath.params);
    // A connection made from a path opens without a login prompt.
    db->setLoginPrompt(false);
    return db;
}

} // namespace dorvane::usersettings
