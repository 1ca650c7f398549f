#include "clisession.h"

#include "common/errors.h"
#include "engine/drivers/sql/sqldriver.h"
#include "engine/drivers/standard/standardformats.h"

#include <QFile>
#include <QFileInfo>

namespace dorvane::cli {

ByPathConnection connectionForPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    const QString absolute = info.absoluteFilePath();
    if (info.isDir())
        return ByPathParams(dkStandard, absolute, QString());
    QFile file(absolute);
    if (file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16))
        return {QStringLiteral("SQLITE"), {QStringLiteral("DATABASE NAME=") + absolute}};
    const int kind = KindOfFile(absolute);
    if (kind == dkStandard)
        return ByPathParams(dkStandard, info.absolutePath(), QString());
    if (!CanOpenKindByPath(kind))
        return {};
    return ByPathParams(kind, absolute, kind == dkInterBase ? interBaseAdminPassword() : QString());
}

CliSession::CliSession() : m_session(AliasCatalog::loadOrCreate())
{
    addDirectoryDrivers(m_session.drivers());
    addSqlDrivers(m_session.drivers());
}

CliSession::~CliSession()
{
    m_byPath.reset();
}

Database &CliSession::open(const QString &aliasOrPath)
{
    if (m_session.aliases().contains(aliasOrPath))
        return *m_session.openDatabase(aliasOrPath);
    const ByPathConnection byPath = connectionForPath(aliasOrPath);
    if (byPath.driverName.isEmpty())
        throw Error(QStringLiteral("%1 is neither an alias nor a database directory or file")
                        .arg(aliasOrPath));
    m_byPath = std::make_unique<Database>(&m_session);
    m_byPath->setDatabaseName(aliasOrPath);
    m_byPath->setDriverName(byPath.driverName);
    m_byPath->setParams(byPath.params);
    m_byPath->setLoginPrompt(false);
    m_byPath->connect();
    return *m_byPath;
}

} // namespace dorvane::cli
