/*
 * Saves and opens a query workspace through a document dialog that this class and its caller
 * share. Saving asks for an alias only when requested, then writes every document into an
 * in-memory buffer and passes the bytes to the dialog's Save. Opening first settles unsaved work,
 * then loads the bytes the dialog returns into the document list. configure must fill the dialog's
 * alias and table before Open or Save are offered. storeUserOf only prepares the user value that
 * configure takes.
 */
#include "querydoc/ui/workspacestorage.h"

#include "dbaccess/usersettings.h"
#include "dialogs/inputdlg.h"
#include "engine/database.h"
#include "engine/session.h"
#include "querydoc/documentstore.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"
#include "querydoc/ui/iodialog.h"
#include "widgets/windowhelpers.h"

#include <QApplication>
#include <QBuffer>
#include <QScopeGuard>

namespace dorvane {

namespace {

const QString kUnsaved = QStringLiteral("Current work is not saved. Save?");

std::optional<QString> chooseAliasWindow(QWidget *parent, const QStringList &aliases,
                                         const QString &current)
{
    TInputDLG dialog;
    dialog.setFormCaption(QStringLiteral("Document save"));
    dialog.setCaption(QStringLiteral("Choose an alias"));
    dialog.addCombo(QStringLiteral("Alias"), QStringLiteral("Aliases:"), true, true, 150, 150,
                    current, aliases.join(u'\n'));
    Q_UNUSED(parent);
    if (!dialog.execute())
        return std::nullopt;
    return dialog.asString(QStringLiteral("Alias"));
}

} // namespace

std::optional<UserSession> storeUserOf(const UserSession &launcherUser)
{
    // An empty users database or table falls back to the user settings. A user who is not logged
    // in and still lacks either one yields nullopt; a logged-in user is returned even when both
    // stay empty.
    UserSession user = launcherUser;
    if (user.usersDatabase.isEmpty())
        user.usersDatabase = usersettings::usersAlias();
    if (user.usersTable.isEmpty())
        user.usersTable = usersettings::usersTable();
    if (!user.loggedIn && (user.usersDatabase.isEmpty() || user.usersTable.isEmpty()))
        return std::nullopt;
    return user;
}

WorkspaceStorage::WorkspaceStorage(TIODialog &dialog, TTolmarDocs &docs)
    : m_dialog(dialog), m_docs(docs)
{}

void WorkspaceStorage::configure(const QString &alias, const QString &table,
                                 const std::optional<UserSession> &user, bool usersShareData)
{
    // configure writes straight into the dialog, so its values last until the next configure call.
    // Task group, tree root and both grants are the same on every call.
    m_dialog.DocAlias = alias;
    m_dialog.DocTable = table;
    m_dialog.user = user;
    m_dialog.UsersShareData = usersShareData;
    m_dialog.TaskGroup = kTaskGroupTolmar;
    m_dialog.UseTaskGroup = true;
    m_dialog.TreeRoot = QString::fromLatin1(storetext::kTreeRootText);
    m_dialog.GrantOpen = true;
    m_dialog.GrantSave = true;
}

bool WorkspaceStorage::available() const
{
    return !m_dialog.DocAlias.isEmpty() && !m_dialog.DocTable.isEmpty();
}

QString WorkspaceStorage::lastStoredName() const
{
    return m_dialog.ShortDescription;
}

bool WorkspaceStorage::save(const QString &caption, bool chooseAlias, QWidget *parent)
{
    QString alias; // empty: the database's own
    if (chooseAlias) {
        // Without a context or database, the alias list is empty and nothing is preselected.
        const Database *db = m_docs.Context ? m_docs.Context->Database : nullptr;
        QStringList aliases;
        if (db && db->session())
            aliases = db->session()->aliases().names();
        const QString current = db ? db->aliasName() : QString();
        const std::optional<QString> chosen = chooseAliasWith
                                                  ? chooseAliasWith(aliases, current)
                                                  : chooseAliasWindow(parent, aliases, current);
        if (!chosen)
            return false;
        alias = *chosen;
    }
    // Writing the stream marks the documents saved: that waits for the store.
    std::vector<bool> saved;
    for (int i = 0; i < m_docs.Count(); ++i)
        saved.push_back(m_docs.Items(i)->Saved);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool done = false;
    // This runs on an early return or an exception. The loop stops at the shorter of the current
    // count and the snapshot, so a list that changed size is still handled.
    const auto restore = qScopeGuard([&] {
        if (done)
            return;
        for (int i = 0; i < m_docs.Count() && i < int(saved.size()); ++i)
            m_docs.Items(i)->Saved = saved[size_t(i)];
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_docs.SaveToStream(buffer, alias);
    m_dialog.Caption = caption;
    if (!m_dialog.Save(buffer.data(), m_dialog.ShortDescription, parent))
        return false;
    // done is set only after the store accepts the bytes. Every earlier exit makes the guard put
    // back the original flags.
    done = true;
    m_docs.MarkAllSaved();
    // The workspace takes whatever DocID the dialog holds once its Save has succeeded.
    m_docs.SetDocID(m_dialog.DocID);
    return true;
}

bool WorkspaceStorage::open(const QString &caption, QWidget *parent)
{
    // With no store configured, the unsaved-work question is skipped.
    if (available() && !m_docs.AllSaved()) {
        const Answer answer = askUnsaved ? askUnsaved(kUnsaved) : [&] {
            const int b = ConfirmBox(kUnsaved, QMessageBox::Warning,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                     QMessageBox::Yes, parent);
            return b == QMessageBox::Yes  ? Answer::Yes
                   : b == QMessageBox::No ? Answer::No
                                          : Answer::Cancel;
        }();
        if (answer == Answer::Cancel)
            return false;
        // Yes saves without an alias choice, and a refused save stops the open. No goes on and
        // loads over the unsaved work.
        if (answer == Answer::Yes && !save(caption, false, parent))
            return false;
    }
    QByteArray blob;
    if (!m_dialog.Open(blob, parent))
        return false;
    loadStoredWorkspace(m_docs, blob, m_dialog.DocID);
    // After loading, the first document is made active unless it already is; an empty workspace is
    // left as it is.
    if (m_docs.Count() > 0 && m_docs.ActiveDoc() != m_docs.Items(0))
        m_docs.SetActive(m_docs.Items(0));
    return true;
}

} // namespace dorvane
