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
    m_byPath.clear();
}

Database &CliSession::open(const QString &aliasOrPath)
{
    if (m_session.aliases().contains(aliasOrPath))
        return *m_session.openDatabase(aliasOrPath);
    for (const auto &db : m_byPath) {
        if (db->databaseName() == aliasOrPath)
            return *db;
    }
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
    auto db = std::make_unique<Database>(&m_session);
    db->setDatabaseName(aliasOrPath);
    db->setDriverName(byPath.driverName);
    db->setParams(byPath.params);
    db->setLoginPrompt(false);
    db->connect();
    m_byPath.push_back(std::move(db));
    return *m_byPath.back();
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
