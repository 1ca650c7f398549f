/*
 * Builds engine connections over Qt's SQL drivers. connect configures a QSqlDatabase under a
 * connection name of its own, with a SQLite file URI, an ODBC source, an InterBase database or a
 * host and port, then opens it. It drops the password, chooses a dialect by the server, and wraps
 * both in a SqlLink owned by the returned SqlConnection. Whenever configuring or opening fails,
 * the named Qt connection is removed before the error leaves. addSqlDrivers registers the four
 * native drivers and one QODBC driver per ODBC name.
 */
#include "engine/drivers/sql/sqldriver.h"

#include "engine/driverregistry.h"
#include "engine/drivers/sql/sqlconnection.h"
#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqllink.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QUuid>

namespace dorvane {

namespace {

// Tries the names in the order given and returns the first non-empty value; empty when none is
// set.
QString firstParam(const ConnectParams &params, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString value = params.param(QLatin1String(name));
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// The login's user name wins; the USER NAME= parameter counts only when the login gave none.
QString userOf(const ConnectParams &params)
{
    return params.userName.isEmpty() ? params.param(QStringLiteral("USER NAME")) : params.userName;
}

QString passwordOf(const ConnectParams &params)
{
    return params.password.isEmpty() ? params.param(QStringLiteral("PASSWORD")) : params.password;
}

// "host", "host:port" or "[v6 address]:port".
void setServer(QSqlDatabase &db, const ConnectParams &params)
{
    // Examples: "[::1]:5433" gives host "::1" and port "5433"; "srv:5432" gives "srv" and "5432";
    // a bare "::1" has two colons and stays whole as the host.
    QString host = params.param(QStringLiteral("SERVER NAME"));
    QString port = params.param(QStringLiteral("PORT"));
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close > 0 && host.mid(close + 1).startsWith(u':'))
            port = host.mid(close + 2);
        // Without a closing bracket, close is -1 and only the opening bracket is dropped.
        host = host.mid(1, close > 0 ? close - 1 : -1);
    } else if (const qsizetype colon = host.lastIndexOf(u':'); colon > 0 && host.count(u':') == 1) {
        port = host.mid(colon + 1);
        host.truncate(colon);
    }
    db.setHostName(host);
    // A port in the host replaces PORT=; either must be a whole number from 1 to 65535.
    if (!port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number <= 0 || number > 65535)
            throw DatabaseError(QStringLiteral("Invalid port number: %1").arg(port));
        db.setPort(number);
    }
}

void configureSqlite(QSqlDatabase &db, const ConnectParams &params)
{
    const QString path = firstParam(params, {"DATABASE NAME", "PATH", "SERVER NAME"});
    if (path.isEmpty())
        throw DatabaseError(QStringLiteral("No database file is given (DATABASE NAME=)"));
    // An in-memory database goes to the driver as it is, since it is not a file for a URI.
    if (path == u":memory:") {
        db.setDatabaseName(path);
        return;
    }
    // As a URI, so that a missing file is an error instead of a new empty
    // database.
    const bool readOnly =
        params.param(QStringLiteral("OPEN MODE")).compare(u"READ ONLY", Qt::CaseInsensitive) == 0;
    // A relative path is made absolute against the current directory before it becomes a file URL.
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(readOnly ? QStringLiteral("mode=ro") : QStringLiteral("mode=rw"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
}

void configureOdbc(QSqlDatabase &db, const QString &driverName, const ConnectParams &params)
{
    // ODBC DSN= is preferred over DATABASE NAME=.
    QString source = firstParam(params, {"ODBC DSN", "DATABASE NAME"});
    if (source.isEmpty())
        throw DatabaseError(QStringLiteral("No ODBC data source is given (ODBC DSN=)"));
    // A data source from outside input names a configured data source only,
    // never a file.
    if (driverName == u"MSACCESS" && params.origin == ParamsOrigin::User &&
        !source.contains(u'=') && QFileInfo(source).isFile())
        source = QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=") +
                 QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath());
    db.setDatabaseName(source);
}

} // namespace

SqlDriver::SqlDriver(QString name, QString qtDriver)
    : m_name(std::move(name)), m_qtDriver(std::move(qtDriver))
{}

bool SqlDriver::isAvailable() const
{
    return QSqlDatabase::isDriverAvailable(m_qtDriver);
}

std::unique_ptr<Connection> SqlDriver::connect(const ConnectParams &params)
{
    if (!isAvailable())
        throw DatabaseError(QStringLiteral("The %1 driver needs the Qt SQL plugin %2, which is "
                                           "not installed")
                                .arg(m_name, m_qtDriver));
    // Refused before the driver manager sees the connection string.
    if (m_qtDriver == u"QODBC" && params.origin == ParamsOrigin::Outside)
        checkOutsideOdbcParams(params.params, userOf(params));
    // A fresh UUID makes each connect's name unique, so two connections through one driver never
    // share or replace Qt's named connection.
    const QString connection = QStringLiteral("dorvane-%1-%2")
                                   .arg(m_name, QUuid::createUuid().toString(QUuid::WithoutBraces));
    bool ok = false;
    QSqlError failure;
    std::unique_ptr<SqlDialect> dialect;
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_qtDriver, connection);
        if (m_qtDriver == u"QSQLITE") {
            configureSqlite(db, params);
        } else if (m_qtDriver == u"QODBC") {
            configureOdbc(db, m_name, params);
        } else if (m_qtDriver == u"QIBASE") {
            db.setDatabaseName(firstParam(params, {"SERVER NAME", "DATABASE NAME"}));
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        } else {
            setServer(db, params);
            db.setDatabaseName(params.param(QStringLiteral("DATABASE NAME")));
        }
        if (m_qtDriver != u"QSQLITE") {
            db.setUserName(userOf(params));
            db.setPassword(passwordOf(params));
        }
        ok = db.open();
        // The password is needed for the connect only.
        db.setPassword(QString());
        if (ok)
            dialect = dialectFor(db);
        else
            failure = db.lastError();
    } catch (...) {
        // Exceptions from configuring or from dialectFor still remove the named connection before
        // passing on.
        QSqlDatabase::removeDatabase(connection);
        throw;
    }
    // The error is kept from inside the block, so the connection is removed only once no
    // QSqlDatabase handle to it is left.
    if (!ok) {
        QSqlDatabase::removeDatabase(connection);
        throw SqlLink::error(failure);
    }
    auto link = std::make_shared<SqlLink>(connection, std::move(dialect));
    return std::make_unique<SqlConnection>(std::move(link));
}

void addSqlDrivers(DriverRegistry &registry)
{
    const std::pair<const char *, const char *> drivers[] = {
        {"SQLITE", "QSQLITE"},
        {"POSTGRESQL", "QPSQL"},
        {"INTRBASE", "QIBASE"},
        {"MYSQL", "QMYSQL"},
    };
    for (const auto &[name, qt] : drivers)
        registry.add(
            std::make_unique<SqlDriver>(QString::fromLatin1(name), QString::fromLatin1(qt)));
    // Every ODBC name gets its own driver, all over QODBC.
    for (const QString &name : odbcDriverNames())
        registry.add(std::make_unique<SqlDriver>(name, QStringLiteral("QODBC")));
}

} // namespace dorvane
