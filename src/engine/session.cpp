#include "engine/session.h"

#include "common/errors.h"
#include "engine/database.h"
#include "engine/memory/memorydriver.h"

#include <algorithm>

namespace dorvane {

Session::Session(AliasCatalog aliases) : m_aliases(std::move(aliases))
{
    m_drivers.add(std::make_unique<MemoryDriver>());
}

Session::~Session()
{
    m_owned.clear();
    // Databases that outlive the session must not call back into it.
    for (Database *db : m_databases)
        db->m_session = nullptr;
}

void Session::addDatabase(Database *database)
{
    m_databases.push_back(database);
}

void Session::removeDatabase(Database *database)
{
    m_databases.erase(std::remove(m_databases.begin(), m_databases.end(), database),
                      m_databases.end());
}

Database *Session::findDatabase(const QString &name) const
{
    for (Database *db : m_databases) {
        if (db->databaseName().compare(name, Qt::CaseInsensitive) == 0)
            return db;
    }
    for (Database *db : m_databases) {
        if (db->databaseName().isEmpty() && db->aliasName().compare(name, Qt::CaseInsensitive) == 0)
            return db;
    }
    return nullptr;
}

Database *Session::openDatabase(const QString &name)
{
    Database *db = findDatabase(name);
    if (!db) {
        if (!m_aliases.contains(name))
            throw DatabaseError(QStringLiteral("Unknown database: %1").arg(name));
        auto owned = std::make_unique<Database>(this);
        owned->setAliasName(name);
        owned->setDatabaseName(name);
        db = owned.get();
        m_owned.push_back(std::move(owned));
    }
    if (!db->isConnected() && !db->connect())
        throw DatabaseError(QStringLiteral("Login to %1 cancelled").arg(name));
    return db;
}

QStringList Session::tableNames(const QString &databaseName, const QString &pattern,
                                bool extensions, bool systemTables)
{
    return openDatabase(databaseName)->tableNames(pattern, extensions, systemTables);
}

} // namespace dorvane
