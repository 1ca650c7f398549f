/*
 * Holds one engine Session for the commands and the databases it opens by path. An alias is opened
 * through the session; a path gets a Database made here from the driver and parameters
 * connectionForPath finds, kept in m_byPath until the CliSession ends, so several stay open at
 * once. With a code page the database is made or found in m_byPath with a CODE PAGE parameter,
 * alias or not. printWarnings reports what a driver noticed while reading.
 */
#include "clisession.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "engine/drivers/builtindrivers.h"

#include <QFileInfo>
#include <QTextStream>
#include <algorithm>

namespace dorvane::cli {

CliSession::CliSession() : m_session(AliasCatalog::loadOrCreate())
{
    // Drivers are registered before any open looks one up.
    registerBuiltinDrivers(m_session.drivers());
}

CliSession::~CliSession()
{
    m_byPath.clear();
}

Database &CliSession::open(const QString &aliasOrPath, const QString &codePage)
{
    if (!codePage.isEmpty())
        return openWithCodePage(aliasOrPath, codePage);
    // Aliases are checked first, so an alias wins over a relative path of the same name.
    if (m_session.aliases().contains(aliasOrPath))
        return *m_session.openDatabase(aliasOrPath);
    // Databases opened by path are matched on the exact text given.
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
    // Connected before it is stored, so a connect that throws leaves nothing in m_byPath.
    auto db = std::make_unique<Database>(&m_session);
    db->setDatabaseName(aliasOrPath);
    db->setDriverName(byPath.driverName);
    db->setParams(byPath.params);
    db->setLoginPrompt(false);
    db->connect();
    m_byPath.push_back(std::move(db));
    return *m_byPath.back();
}

Database &CliSession::openWithCodePage(const QString &aliasOrPath, const QString &codePage)
{
    const int number = CodePage::numberOfName(codePage);
    if (number == 0)
        throw Error(QStringLiteral("--code-page %1 names no code page this program knows (say "
                                   "866, 1250, 1252, UTF-8, ...)")
                        .arg(codePage));
    // The parameter carries the number, not the text given, so two spellings that numberOfName
    // maps to one number share one database.
    const QString param = QStringLiteral("CODE PAGE=%1").arg(number);
    for (const auto &db : m_byPath) {
        if (db->databaseName() == aliasOrPath && db->params().contains(param))
            return *db;
    }
    QString driverName;
    QStringList params;
    if (const Alias *alias = m_session.aliases().find(aliasOrPath)) {
        driverName = alias->driverName;
        params = alias->params;
    } else {
        const ByPathConnection byPath = connectionForPath(aliasOrPath);
        if (byPath.driverName.isEmpty() || !m_session.drivers().find(byPath.driverName))
            throw Error(QStringLiteral("%1 is neither an alias nor a database directory or file")
                            .arg(aliasOrPath));
        driverName = byPath.driverName;
        params = byPath.params;
    }
    // A CODE PAGE already in the alias's or path's parameters, matched without case and with
    // spaces around the name ignored, is dropped so the given one is the only one; for example "
    // code page=1250" goes.
    params.erase(
        std::remove_if(
            params.begin(), params.end(),
            [](const QString &p) {
                return p.section(u'=', 0, 0).trimmed().compare(u"CODE PAGE", Qt::CaseInsensitive) ==
                       0;
            }),
        params.end());
    params.append(param);
    auto db = std::make_unique<Database>(&m_session);
    db->setDatabaseName(aliasOrPath);
    db->setDriverName(driverName);
    db->setParams(params);
    db->setLoginPrompt(false);
    db->connect();
    m_byPath.push_back(std::move(db));
    return *m_byPath.back();
}

void CliSession::printWarnings(Database &db, const QString &command)
{
    Connection *connection = db.connection();
    // A database with no connection has no warnings to print.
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
