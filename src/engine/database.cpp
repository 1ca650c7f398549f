#include "engine/database.h"

#include "common/errors.h"
#include "engine/dataset.h"
#include "engine/session.h"

#include <algorithm>

namespace dorvane {

namespace {

QString paramName(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

} // namespace

Database::Database(Session *session, QObject *parent) : QObject(parent), m_session(session)
{
    if (m_session)
        m_session->addDatabase(this);
}

Database::~Database()
{
    disconnect();
    for (DataSet *ds : m_dataSets)
        ds->m_database = nullptr;
    if (m_session)
        m_session->removeDatabase(this);
}

void Database::checkDisconnected() const
{
    if (isConnected())
        throw DatabaseError(
            QStringLiteral("Cannot perform this operation on a connected database"));
}

void Database::setAliasName(const QString &alias)
{
    checkDisconnected();
    m_aliasName = alias;
    if (!alias.isEmpty())
        m_driverName.clear();
}

void Database::setDriverName(const QString &driver)
{
    checkDisconnected();
    m_driverName = driver;
    if (!driver.isEmpty())
        m_aliasName.clear();
}

void Database::setParams(const QStringList &params, ParamsOrigin origin)
{
    checkDisconnected();
    m_params = params;
    m_paramsOrigin = origin;
}

QString Database::effectiveDriverName() const
{
    if (!m_driverName.isEmpty() || m_aliasName.isEmpty() || !m_session)
        return m_driverName;
    const Alias *alias = m_session->aliases().find(m_aliasName);
    return alias ? alias->driverName : QString();
}

QStringList Database::effectiveParams() const
{
    QStringList result;
    if (!m_aliasName.isEmpty() && m_session) {
        if (const Alias *alias = m_session->aliases().find(m_aliasName))
            result = alias->params;
    }
    for (const QString &line : m_params) {
        const QString name = paramName(line);
        bool replaced = false;
        for (QString &existing : result) {
            if (paramName(existing).compare(name, Qt::CaseInsensitive) == 0) {
                existing = line;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result.append(line);
    }
    return result;
}

bool Database::connect()
{
    if (isConnected())
        return true;
    if (!m_session)
        throw DatabaseError(QStringLiteral("The database has no session"));
    if (!m_aliasName.isEmpty() && !m_session->aliases().contains(m_aliasName))
        throw DatabaseError(QStringLiteral("Unknown database: %1").arg(m_aliasName));
    const QString driverName = effectiveDriverName();
    if (driverName.isEmpty())
        throw DatabaseError(QStringLiteral("No alias or driver name given"));
    Driver *driver = m_session->drivers().find(driverName);
    if (!driver)
        throw DatabaseError(QStringLiteral("Driver %1 is not available").arg(driverName));

    ConnectParams params;
    params.driverName = driverName;
    params.aliasName = m_aliasName;
    params.params = effectiveParams();
    params.origin = m_paramsOrigin;
    params.netFileDir = m_session->netFileDir();
    params.userName = params.param(QStringLiteral("USER NAME"));
    params.password = params.param(QStringLiteral("PASSWORD"));
    if (m_loginPrompt && m_loginHandler && driver->usesLogin() && params.password.isEmpty()) {
        std::optional<LoginCredentials> login = m_loginHandler(*this, params.userName);
        if (!login)
            return false;
        params.userName = login->userName;
        params.password = login->password;
    }
    m_connection = driver->connect(params);
    return true;
}

void Database::disconnect()
{
    if (!isConnected())
        return;
    // Copy: closing may make data sets detach themselves.
    const std::vector<DataSet *> sets = m_dataSets;
    for (DataSet *ds : sets)
        ds->close();
    if (m_connection->inTransaction()) {
        try {
            m_connection->rollback();
        } catch (const DatabaseError &) {
            // The connection goes away either way; the server rolls back.
        }
    }
    m_connection.reset();
}

Connection &Database::checkedConnection() const
{
    if (!m_connection)
        throw DatabaseError(QStringLiteral("Database %1 is not connected")
                                .arg(m_databaseName.isEmpty() ? m_aliasName : m_databaseName));
    return *m_connection;
}

void Database::startTransaction()
{
    checkedConnection().startTransaction();
}

void Database::commit()
{
    checkedConnection().commit();
}

void Database::rollback()
{
    checkedConnection().rollback();
}

bool Database::inTransaction() const
{
    return m_connection && m_connection->inTransaction();
}

QStringList Database::tableNames(const QString &pattern, bool extensions, bool systemTables)
{
    return checkedConnection().tableNames({pattern, extensions, systemTables});
}

SqlStyle Database::sqlStyle() const
{
    return checkedConnection().sqlStyle();
}

void Database::addDataSet(DataSet *dataSet)
{
    m_dataSets.push_back(dataSet);
}

void Database::removeDataSet(DataSet *dataSet)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), dataSet), m_dataSets.end());
}

} // namespace dorvane
