#pragma once

#include "dbaccess/userstore.h"
#include "querydoc/transferclass.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace dorvane {

// The query module's part on its host's window: the settings a host gives
// before it opens the module, and the context (TTransferClass) every
// workspace, document and window of the module reads them through.  The
// context refers to the values kept here, so it always sees the current
// ones.
class TTolmarPlayer : public QObject
{
    Q_OBJECT
public:
    explicit TTolmarPlayer(QObject *parent = nullptr);
    ~TTolmarPlayer() override;

    // The database documents run on.  When that database goes, the
    // setting and the context's reference are cleared.
    dorvane::Database *database() const { return m_database; }
    void setDatabase(dorvane::Database *database);

    // Alias and table of the document store; without both, stored
    // workspaces can be neither opened nor saved.
    QString documentAlias() const { return m_documentAlias; }
    void setDocumentAlias(const QString &alias) { m_documentAlias = alias; }
    QString documentTable() const { return m_documentTable; }
    void setDocumentTable(const QString &table) { m_documentTable = table; }

    // Whether a stored workspace of another database may be opened.
    bool canChangeAlias() const { return m_canChangeAlias; }
    void setCanChangeAlias(bool on) { m_canChangeAlias = on; }

    // Who logged in on the module's first start (nobody when no users table
    // is set or the login was cancelled); the document store's rights come
    // from it.
    const UserSession &user() const { return m_user; }
    void setUser(const UserSession &user) { m_user = user; }

    TTransferClass &context() { return m_context; }

protected:
    TTransferClass m_context;

private:
    dorvane::Database *m_database = nullptr;
    QMetaObject::Connection m_databaseGone;
    QString m_documentAlias;
    QString m_documentTable;
    bool m_canChangeAlias = false;
    UserSession m_user;
};

} // namespace dorvane
