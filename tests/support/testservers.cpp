/*
 * Reads the settings of the PostgreSQL and MySQL test servers from DORVANE_PG_* and
 * DORVANE_MYSQL_* environment variables into plain structs. fromEnvironment fills a struct,
 * missing() checks its fields in a fixed order through firstUnset and names the first one not
 * given, and applyTo copies the fields onto a QSqlDatabase.
 */
#include "support/testservers.h"

#include <QtGlobal>
#include <initializer_list>
#include <utility>

namespace dorvane::test {

namespace {

QString variable(const char *name)
{
    return qEnvironmentVariable(name);
}

// The first setting not given, named as the environment names it.
QString firstUnset(std::initializer_list<std::pair<const char *, bool>> settings)
{
    // The list's order decides which name is reported, and only the first unset setting is named,
    // so a machine missing several sees them one at a time.
    for (const auto &[name, given] : settings) {
        if (!given)
            return QStringLiteral("%1 is not set (run scripts/test-servers.sh start)")
                .arg(QLatin1String(name));
    }
    return QString();
}

} // namespace

PostgresServer PostgresServer::fromEnvironment()
{
    PostgresServer s;
    s.host = variable("DORVANE_PG_HOST");
    // An unset or non-numeric port reads as 0 through toInt, which missing() counts as not given
    // through its port > 0 check.
    s.port = variable("DORVANE_PG_PORT").toInt();
    s.user = variable("DORVANE_PG_USER");
    s.database = variable("DORVANE_PG_DB");
    return s;
}

QString PostgresServer::missing() const
{
    return firstUnset({{"DORVANE_PG_HOST", !host.isEmpty()},
                       {"DORVANE_PG_PORT", port > 0},
                       {"DORVANE_PG_USER", !user.isEmpty()},
                       {"DORVANE_PG_DB", !database.isEmpty()}});
}

void PostgresServer::applyTo(QSqlDatabase &db, const QString &databaseName) const
{
    db.setHostName(host);
    db.setPort(port);
    db.setUserName(user);
    db.setDatabaseName(databaseName.isEmpty() ? database : databaseName);
}

MySqlServer MySqlServer::fromEnvironment()
{
    MySqlServer s;
    s.host = variable("DORVANE_MYSQL_HOST");
    s.port = variable("DORVANE_MYSQL_PORT").toInt();
    s.user = variable("DORVANE_MYSQL_USER");
    s.password = variable("DORVANE_MYSQL_PASSWORD");
    s.database = variable("DORVANE_MYSQL_DATABASE");
    return s;
}

QString MySqlServer::missing() const
{
    // The password may be empty on a server that takes none.
    return firstUnset({{"DORVANE_MYSQL_HOST", !host.isEmpty()},
                       {"DORVANE_MYSQL_PORT", port > 0},
                       {"DORVANE_MYSQL_USER", !user.isEmpty()},
                       {"DORVANE_MYSQL_DATABASE", !database.isEmpty()}});
}

void MySqlServer::applyTo(QSqlDatabase &db, const QString &databaseName) const
{
    db.setHostName(host);
    db.setPort(port);
    db.setUserName(user);
    // The password is set even when empty, matching missing(), which accepts a server without one.
    db.setPassword(password);
    db.setDatabaseName(databaseName.isEmpty() ? database : databaseName);
}

} // namespace dorvane::test
