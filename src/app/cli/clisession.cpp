#include "clisession.h"

#include "common/errors.h"
#include "engine/drivers/builtindrivers.h"

#include <QFileInfo>
#include <QTextStream>

namespace dorvane::cli {

CliSession::CliSession() : m_session(AliasCatalog::loadOrCreate())
{
    registerBuiltinDrivers(m_session.drivers());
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
    // A file of a kind the command line has no driver for (a text file is
    // an ASCII table to the desktop program) is no database here either.
    if (QFileInfo(aliasOrPath).isFile() &&
        (byPath.driverName.isEmpty() || !m_session.drivers().find(byPath.driverName)))
        throw Error(QStringLiteral("%1 is not a database file (SQLite, Firebird, dBASE or Paradox)")
                        .arg(aliasOrPath));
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

void CliSession::printWarnings(Database &db, const QString &command)
{
    Connection *connection = db.connection();
    if (!connection)
        return;
    const QStringList warnings = connection->takeWarnings();
    if (warnings.isEmpty())
        return;
    QTextStream err(stderr);
    for (const QString &warning : warnings)
        err << "dorvane-cli " << command << ": warning: " << warning << '\n';
}

} // namespace dorvane::cli
