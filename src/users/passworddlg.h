#pragma once

#include "dbaccess/userstore.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace dorvane {

class Database;
class Session;

// The login component: checks a user against the users table, keeps who is
// logged in (session()) and opens the administration window for owners
// and administrators.  It keeps no password.
class TPasswordDlg : public QObject
{
    Q_OBJECT
public:
    explicit TPasswordDlg(QObject *parent = nullptr);
    ~TPasswordDlg() override;

    // The users table: PasswordAlias (the database, connected on demand) and
    // PasswordTable.
    Database *database() const { return m_database; }
    void setDatabase(Database *database) { m_database = database; }
    const QString &passwordTable() const { return m_table; }
    void setPasswordTable(const QString &table) { m_table = table; }
    int taskGroup() const { return m_taskGroup; }
    void setTaskGroup(int taskGroup) { m_taskGroup = taskGroup; }
    // Lines "CODE;Caption", at most 32; false (and the first 32 kept) when
    // there were more.
    const QList<AccessRightDef> &defAccessRights() const { return m_rights; }
    bool setDefAccessRights(const QStringList &lines);
    bool showAccessDenied() const { return m_showAccessDenied; }
    void setShowAccessDenied(bool on) { m_showAccessDenied = on; }
    // Empty means "Unknown password! Access denied!".
    QString accessDeniedMessage() const;
    void setAccessDeniedMessage(const QString &message) { m_deniedMessage = message; }
    int repeatPasswordDlg() const { return m_attempts; }
    void setRepeatPasswordDlg(int attempts) { m_attempts = attempts; }
    // Called for a new user before it is stored.
    std::function<void(UserStore &, DataSet &)> onAddNewPassword;

    // Shows the login (first the window that makes an owner when the table
    // is empty); true when a user logged in.  Errors of the users table are
    // shown, and nobody is logged in.
    bool Execute(QWidget *parent = nullptr);
    // Opens the administration window for the user who logged in last.
    void administrate(QWidget *parent, const UserSession &as);
    // Asks for a first owner of an empty table; false when cancelled.
    bool makeFirstOwner(QWidget *parent);

    const UserSession &session() const { return m_session; }
    // The last Execute ended because every attempt was refused.
    bool refusedLastTime() const { return m_refused; }

    static QString convertQuestion();

private:
    UserStore &store();
    void passwordChange(QWidget *parent, const QString &name);
    void offerConversion(QWidget *parent);

    Database *m_database = nullptr;
    QString m_table;
    int m_taskGroup = 0;
    QList<AccessRightDef> m_rights;
    bool m_showAccessDenied = true;
    QString m_deniedMessage;
    int m_attempts = 2;
    UserSession m_session;
    bool m_refused = false;
    bool m_conversionOffered = false;
    std::unique_ptr<UserStore> m_store;
};

// What the first press of the Tolmar button does: when the settings name a
// users table ("UsersAlias", "UsersTable"), the login (or, for an empty
// table, the window that makes its owner).  Returns true when the module
// may open: with no users table set, or when the login was cancelled or the
// table could not be read, it opens without a user (session left as
// nobody); false only when every attempt was refused.
bool tolmarLogin(QWidget *parent, Session &databases, UserSession &session);

} // namespace dorvane
