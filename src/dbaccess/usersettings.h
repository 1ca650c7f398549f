#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace dorvane {

class Database;
class Session;

// Where the users table is and what the login remembers, under the
// program's key "Software\Harnwick\dorvane" (the desktop program and
// dorvane-cli both read it): "UsersAlias" (an alias, or the path of a
// folder or database file), "UsersTable", "AccessRights" (lines
// "CODE;Caption") and "UserName" (the name last typed at a login); where
// the document store is: "DocumentAlias" (an alias, or the path of a folder
// or database file) and "DocumentTable".
namespace usersettings {

QString key();
QString usersAlias();
QString usersTable();
void setUsersTable(const QString &aliasOrPath, const QString &table);
QStringList accessRightLines();
QString documentAlias();
QString documentTable();
void setDocumentTable(const QString &aliasOrPath, const QString &table);
QString lastUserName();
void setLastUserName(const QString &name);

// A database on an alias of the session, or else on the folder or database
// file at that path, not yet connected.  Throws Error when it is neither.
std::unique_ptr<Database> usersDatabase(Session &session, const QString &aliasOrPath);

} // namespace usersettings
} // namespace dorvane
