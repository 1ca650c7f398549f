/*
 * Keeps the database the module's context points at: either a host database, watched so the
 * context forgets it when it is destroyed, or a private one opened on an alias. The constructor
 * stores member addresses in m_context, so the context always reads current values. setAliasName
 * and setDatabase each drop the other's database before taking their own.
 */
#include "desktop/tolmarplayer.h"

#include "common/errors.h"
#include "engine/database.h"

namespace dorvane {

TTolmarPlayer::TTolmarPlayer(QObject *parent) : QObject(parent)
{
    m_context.DocumentAlias = &m_documentAlias;
    m_context.DocumentTable = &m_documentTable;
    m_context.CanChangeAlias = &m_canChangeAlias;
    m_context.OnGetSQLParams = &m_getSQLParams;
}

TTolmarPlayer::~TTolmarPlayer()
{
    disconnect(m_databaseGone);
}

void TTolmarPlayer::setAliasName(const QString &alias)
{
    if (!alias.isEmpty() && !m_session)
        throw Error(QStringLiteral("The alias %1 needs a session to open in").arg(alias));
    disconnect(m_databaseGone);
    m_database = nullptr;
    m_context.Database = nullptr;
    m_aliasDatabase.reset();
    m_aliasName = alias;
    if (alias.isEmpty())
        return;
    m_aliasDatabase = std::make_unique<dorvane::Database>(m_session);
    m_aliasDatabase->setDatabaseName(QStringLiteral("_TOLMAR_DB"));
    m_aliasDatabase->setAliasName(alias);
    m_context.Database = m_aliasDatabase.get();
}

void TTolmarPlayer::setDatabase(dorvane::Database *database)
{
    if (database) {
        m_aliasName.clear();
        m_aliasDatabase.reset();
    }
    watchDatabase(database);
}

void TTolmarPlayer::watchDatabase(dorvane::Database *database)
{
    disconnect(m_databaseGone);
    m_database = database;
    // Passing no database leaves the alias database, if there is one, as the context's database.
    m_context.Database = database ? database : m_aliasDatabase.get();
    if (database) {
        m_databaseGone = connect(database, &QObject::destroyed, this, [this] {
            m_database = nullptr;
            m_context.Database = nullptr;
        });
    }
}

} // namespace dorvane
