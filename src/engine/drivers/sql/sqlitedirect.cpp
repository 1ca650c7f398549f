#include "engine/drivers/sql/sqlitedirect.h"

#include <QSqlDriver>

namespace dorvane {

std::unique_ptr<SqliteDirect> SqliteDirect::attach(QSqlDatabase &db)
{
    if (db.driverName() != u"QSQLITE")
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection)
        return nullptr;
    return std::unique_ptr<SqliteDirect>(new SqliteDirect(connection));
}

SqliteDirect::Cursor::Cursor(const SqliteDirect &direct, const QString &sql,
                             const QVariantList &binds)
    : m_stmt(direct.m_db, sql)
{
    m_stmt.bindAll(binds);
}

} // namespace dorvane
