#pragma once

#include "engine/fielddef.h"
#include "engine/indexdef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace dorvane {

class Database;
class DataSet;
class Table;

// Priorities of the users table: owners may do everything, administrators
// all but what concerns owners, users only their own work.
constexpr int kPriorityOwner = 0;
constexpr int kPriorityAdministrator = 1;
constexpr int kPriorityUser = 2;
// The task group of the query documents.
constexpr int kTaskGroupTolmar = 15;
// The task group of the commander's own documents: the text-file window's
// layout templates.
constexpr int kTaskGroupCommander = 1;

// "Owner", "Administrator", "User " (with its trailing blank); empty for
// other numbers.
QString PriorityName(int priority);
// The application a task group stands for (1 to 21), else "Unknown
// Application".
QString ApplicationName(int taskGroup);

// One right the administration window offers, written "CODE;Caption".
struct AccessRightDef
{
    QString code;
    QString caption;
    bool operator==(const AccessRightDef &) const = default;
};
constexpr int kMaxAccessRights = 32;
inline constexpr char kTooManyAccessRights[] =
    "There is more than 32 AccessRights defined. Only first 32 will be accepted.";
// The rights of lines "CODE;Caption" (blank lines skipped); the first 32
// when there are more, and *tooMany tells.
QList<AccessRightDef> parseAccessRights(const QStringList &lines, bool *tooMany = nullptr);

// Who is logged in, as the document store and the windows read it.  Until
// a login succeeds nobody is: priority 2 and ID -1, no rights.
struct UserSession
{
    QString usersDatabase; // the alias or path of the users table's database
    QString usersTable;
    bool loggedIn = false;
    int userId = -1;
    QString userName;
    int priority = kPriorityUser;
    int taskGroup = 0; // the application the user logged into
    qint32 accessRights = 0;
    qint32 transferAR = 0;

    bool isOwner() const { return loggedIn && priority == kPriorityOwner; }
    bool hasRight(int index) const { return loggedIn && (accessRights >> index) & 1; }
    bool canGrant(int index) const { return loggedIn && (transferAR >> index) & 1; }
};

// (ID, Priority) of one user, in table order: what the document store needs
// to decide whose documents someone may see and delete.
struct UserRight
{
    int id = -1;
    int priority = kPriorityUser;
    bool operator==(const UserRight &) const = default;
};

// A user as listed: never with a password or its hash.
struct UserRecord
{
    int id = -1;
    QString name;
    int priority = kPriorityUser;
    int taskGroup = 0;
    qint32 accessRights = 0;
    qint32 transferAR = 0;
};

struct NewUser
{
    QString name;
    QString password;
    int priority = kPriorityUser;
    int taskGroup = 0;
    qint32 accessRights = 0;
    qint32 transferAR = 0;
};

// The users table of a database: logins, new users, passwords and the
// conversion of a table that still keeps its passwords in clear.
//
// The table has the fields ID, Name, Pass, Priority, AccessRights,
// TransferAR and TaskGroup; PassHash holds the password's hash (see
// passwordhash.h) and Pass random characters.  A table without PassHash
// keeps its passwords in Pass as typed: logins against it still work, but it
// takes no new user and no new password until it is converted.
//
// Errors are Error (refusals, with the text the user reads) or
// DatabaseError from the engine.
class Field;

class UserStore
{
public:
    UserStore(Database &database, QString tableName);

    Database &database() const { return *m_database; }
    const QString &tableName() const { return m_tableName; }

    // The size of a new table's Name field, and the most the login window
    // takes.  Names are counted in bytes of the code page (Windows-1250),
    // as the table keeps them.
    static constexpr int kNameSize = 15;
    // The fields of a new users table (PassHash included) and its key.
    static FieldDefs newTableFields();
    static IndexDefs newTableIndexes();
    // Makes an empty users table, its files private (see
    // dbaccess/privatetable.h).
    static void createTable(Database &database, const QString &tableName);

    // Refuses an empty user name and one longer than a Name field of
    // fieldSize bytes (0: a new table's) or than the login window takes,
    // naming the limit: a name is never cut to fit, so that two names
    // cannot end up as one.  The second form measures against this table's
    // Name field.
    static void checkName(const QString &name, int fieldSize);
    void checkName(const QString &name);

    // Throws DatabaseError naming the fields the table lacks.
    void checkFields();
    bool keepsPlainText();
    bool isEmpty();

    // The user of that name and password who may work in taskGroup (owners
    // and administrators in any): names and passwords compare without
    // regard to case; a negative priority never logs in; a damaged hash
    // matches nothing.  A hash made with older costs is made anew.
    std::optional<UserSession> login(const QString &name, const QString &password, int taskGroup);

    QList<UserRight> rights();
    QList<UserRecord> users();

    // Adds a user; returns the new ID (the largest ID + 1, taken in the
    // transaction that adds the record).  Refuses an empty name or
    // password, a name too long for the table (checkName), a name another
    // user has in any letter case, and any user while the table keeps plain
    // text.
    int addUser(const NewUser &user);
    // The password change a user makes: the name and the old password must
    // match a user, the new one be given twice alike and not empty.
    void changePassword(const QString &name, const QString &oldPassword, const QString &newPassword,
                        const QString &repeated);
    // An administrator's setting of another user's password.
    void setPassword(int id, const QString &password);

    // Fills PassHash from the plain passwords and replaces Pass with random
    // characters, all or nothing: one transaction (for a folder of table
    // files its journal), in which the converted table is written beside
    // the old one and then takes its place.  No copy of the plain table
    // stays.  midway, when set, runs after the converted table is written
    // and the old one removed, before it takes the old one's name.
    void convert(const std::function<void()> &midway = {});

    // Called for every new user before it is stored, with the data set
    // positioned on it (addUser: a data set over the table).
    std::function<void(UserStore &, DataSet &)> onAddNewPassword;

    // The rules of storing a user, put on a data set over the users table
    // (the administration grid): a name that fits (checkName) and a
    // password are required, names unique in any case; empty masks become 0 and TaskGroup
    // taskGroup; an owner's masks are -1; a new record gets its ID in the post's transaction.  No
    // record may get a priority below minimumPriority. Needs the data set open.
    void attachRules(DataSet &users, int taskGroup, int minimumPriority);
    // Puts the hash of password into the record being edited of such a
    // data set (random characters into Pass).
    void setRecordPassword(DataSet &users, const QString &password);

    static QString plainTextMessage();

    // A users record as the table keeps it, for windows over the table: the
    // fields by name, the priority (a user's when none), the application
    // of its task group, and the rights masks, bit i for right i (bit 31 is
    // the sign of the stored 32-bit integer).
    static Field *nameField(DataSet &users);
    static bool isNameField(const Field &field);
    static bool isPriorityField(const Field &field);
    static int recordPriority(const DataSet &users);
    static void setRecordPriority(DataSet &users, int priority);
    static int recordTaskGroup(const DataSet &users);
    struct RightsMasks
    {
        quint32 rights = 0;   // AccessRights
        quint32 transfer = 0; // TransferAR: the rights the user may give
    };
    static RightsMasks recordRights(const DataSet &users);
    static void setRecordRights(DataSet &users, RightsMasks masks);
    // The index of the table ordering by Priority first; empty when none.
    static QString priorityIndex(Table &users);

private:
    std::unique_ptr<Table> openTable(bool readOnly);
    bool hasField(const QString &name);
    void checkPassword(const QString &password) const;
    void checkRecord(DataSet &users, int taskGroup, int minimumPriority);
    int nextId();
    QString actualTableName();

    Database *m_database;
    QString m_tableName;
};

// What OK in the login window does, without the window: checks the user,
// counts attempts and decides whether the window shows again.
class LoginFlow
{
public:
    enum class Step {
        LoggedIn,
        OfferAdministration, // an owner or administrator: show again with Administration
        TryAgain,            // refused, attempts remain
        Refused,             // refused, no attempt remains
    };

    LoginFlow(UserStore &store, int taskGroup, int attempts = 2);

    Step ok(const QString &name, const QString &password);
    bool administrationEnabled() const { return m_administration; }
    // What the window says under the edits: after an owner's or
    // administrator's first OK, that the same OK now logs in (the window
    // keeps the name and password for it); empty otherwise.
    QString notice() const;
    // The user whose login succeeded last (loggedIn only once LoggedIn came).
    const UserSession &session() const { return m_session; }
    int attemptsLeft() const { return m_attempts - m_failures; }

private:
    UserStore *m_store;
    int m_taskGroup;
    int m_attempts;
    int m_failures = 0;
    bool m_administration = false;
    bool m_offered = false; // the last OK offered the administration
    UserSession m_session;
};

} // namespace dorvane
