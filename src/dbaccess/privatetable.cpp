/*
 * Finds the folder holding a database's table files and, when there is one, keeps a
 * PrivateFileScope for it alive, so that files made meanwhile are private. createPrivateTable
 * connects first, then creates the table inside that scope.
 */
#include "dbaccess/privatetable.h"

#include "engine/connection.h"
#include "engine/database.h"

#include <QDir>
#include <QFileInfo>

namespace dorvane {

QString databaseFolder(const Database &database)
{
    ConnectParams params;
    params.params = database.effectiveParams();
    const QString path = params.param(QStringLiteral("PATH"));
    // A PATH naming an existing folder wins. Otherwise only a SQLite DATABASE NAME naming an
    // existing file gives a folder, and any other database gets an empty string.
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return QDir(path).absolutePath();
    const QString file = params.param(QStringLiteral("DATABASE NAME"));
    if (database.effectiveDriverName().compare(QLatin1String("SQLITE"), Qt::CaseInsensitive) == 0 &&
        QFileInfo(file).isFile())
        return QFileInfo(file).absolutePath();
    return QString();
}

PrivateTableScope::PrivateTableScope(const Database &database)
{
    const QString folder = databaseFolder(database);
    if (!folder.isEmpty())
        m_scope.emplace(privateFileMode(folder));
}

void createPrivateTable(Database &database, const QString &tableName, const FieldDefs &fields,
                        const IndexDefs &indexes)
{
    if (!database.isConnected())
        database.connect();
    const PrivateTableScope scope(database);
    database.connection()->createTable(tableName, fields, indexes);
}

} // namespace dorvane
