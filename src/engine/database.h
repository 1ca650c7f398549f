#pragma once

#include "engine/connection.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvane {

class DataSet;
class Session;

// What a login prompt returns.  The password goes to the driver's connect
// call and is not kept.
struct LoginCredentials
{
    QString userName;
    QString password;
};

// One database: an alias, or a driver name with NAME=value parameters, and
// its connection.  Tables and queries pointed at it open through it;
// disconnecting closes them.
class Database : public QObject
{
    Q_OBJECT
public:
    // The prompt the window supplies: the database and the user name to
    // offer; nullopt means the user cancelled.
    using LoginPrompt =
        std::function<std::optional<LoginCredentials>(const Database &, const QString &userName)>;

    explicit Database(Session *session, QObject *parent = nullptr);
    ~Database() override;

    Session *session() const { return m_session; }

    // The name tables and the session find this database by.
    const QString &databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name) { m_databaseName = name; }
    // Setting an alias clears the driver name and the reverse, as a
    // database uses one or the other.  Both need the database disconnected.
    const QString &aliasName() const { return m_aliasName; }
    void setAliasName(const QString &alias);
    const QString &driverName() const { return m_driverName; }
    void setDriverName(const QString &driver);
    // NAME=value lines; they override the alias's parameters of the same
    // name.  Lines from outside input (ParamsOrigin::Outside) are held to
    // what such input may name when the database connects.
    const QStringList &params() const { return m_params; }
    void setParams(const QStringList &params, ParamsOrigin origin = ParamsOrigin::User);
    ParamsOrigin paramsOrigin() const { return m_paramsOrigin; }
    // The driver this database connects with: its own, or its alias's.
    QString effectiveDriverName() const;
    // The alias's parameters followed by this database's own.
    QStringList effectiveParams() const;

    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool prompt) { m_loginPrompt = prompt; }
    void setLoginHandler(LoginPrompt prompt) { m_loginHandler = std::move(prompt); }
    const LoginPrompt &loginHandler() const { return m_loginHandler; }

    // Connects.  Returns false when the user cancelled the login prompt;
    // throws DatabaseError with the driver's message when it fails (the
    // database stays disconnected).
    bool connect();
    void disconnect();
    bool isConnected() const { return bool(m_connection); }
    // The driver's connection; null while disconnected.
    Connection *connection() const { return m_connection.get(); }

    const std::vector<DataSet *> &dataSets() const { return m_dataSets; }

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    QStringList tableNames(const QString &pattern = QString(), bool extensions = true,
                           bool systemTables = false);

    // How SQL for this database is written (SqlStyle: quote and qualify a
    // name, a value as a literal, the marker of a named parameter), as its
    // connection says.  Throws DatabaseError while disconnected.
    SqlStyle sqlStyle() const;

private:
    friend class DataSet;
    friend class Session;
    void addDataSet(DataSet *dataSet);
    void removeDataSet(DataSet *dataSet);
    Connection &checkedConnection() const;
    void checkDisconnected() const;

    Session *m_session;
    QString m_databaseName;
    QString m_aliasName;
    QString m_driverName;
    QStringList m_params;
    ParamsOrigin m_paramsOrigin = ParamsOrigin::User;
    bool m_loginPrompt = true;
    LoginPrompt m_loginHandler;
    std::unique_ptr<Connection> m_connection;
    std::vector<DataSet *> m_dataSets;
};

} // namespace dorvane
