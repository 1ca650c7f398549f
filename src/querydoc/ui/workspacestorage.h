#pragma once

#include "dbaccess/userstore.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace dorvane {

class Session;
class TIODialog;
class TTolmarDocs;

// Who the document store sees for the launcher's user: the user when
// logged in; a user system nobody logged into when the users table is set
// (the store then refuses); nullopt without a user system.
std::optional<UserSession> storeUserOf(const UserSession &launcherUser);

// Open and Save of a query workspace through the document dialog, as the
// designer and the desktop do them: task group 15, the tree root
// "Documents", the store's alias and table, the user and the
// users-share-data switch set before each use.
class WorkspaceStorage
{
public:
    enum class Answer { Yes, No, Cancel };

    WorkspaceStorage(TIODialog &dialog, TTolmarDocs &docs);

    // The store settings; without alias or table Open and Save are off.
    void configure(const QString &alias, const QString &table,
                   const std::optional<UserSession> &user, bool usersShareData);
    bool available() const;

    // Saves the workspace.  With chooseAlias (Shift held at Save) the
    // databases' alias recorded in the stream is asked for first; a
    // cancelled choice saves nothing.  On success every document is saved
    // and takes the stored DocID; otherwise their saved flags stay.
    bool save(const QString &caption, bool chooseAlias, QWidget *parent);
    // Opens a stored workspace: unsaved work is offered for saving first
    // (Cancel, or a save that did not happen, stops).  The workspace is
    // replaced only when the stored one loads; a failure leaves it as it
    // was and passes the error on.
    bool open(const QString &caption, QWidget *parent);

    // The short description of the document last opened or saved.
    QString lastStoredName() const;

    // "Current work is not saved. Save?": a message box unless set.
    std::function<Answer(const QString &question)> askUnsaved;
    // "Choose an alias" among the aliases, the current one preselected;
    // nullopt when cancelled.  The input dialog unless set.
    std::function<std::optional<QString>(const QStringList &aliases, const QString &current)>
        chooseAliasWith;

private:
    TIODialog &m_dialog;
    TTolmarDocs &m_docs;
};

} // namespace dorvane
