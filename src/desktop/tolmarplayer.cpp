#include "desktop/tolmarplayer.h"

#include "engine/database.h"

namespace dorvane {

TTolmarPlayer::TTolmarPlayer(QObject *parent) : QObject(parent)
{
    m_context.DocumentAlias = &m_documentAlias;
    m_context.DocumentTable = &m_documentTable;
    m_context.CanChangeAlias = &m_canChangeAlias;
}

TTolmarPlayer::~TTolmarPlayer() = default;

void TTolmarPlayer::setDatabase(dorvane::Database *database)
{
    disconnect(m_databaseGone);
    m_database = database;
    m_context.Database = database;
    if (database) {
        m_databaseGone = connect(database, &QObject::destroyed, this, [this] {
            m_database = nullptr;
            m_context.Database = nullptr;
        });
    }
}

} // namespace dorvane
