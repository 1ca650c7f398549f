#pragma once

#include "dbaccess/userstore.h"
#include "querydoc/transferclass.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace dorvane {

class DataSet;
class Report;
class Session;

// The query module's part on its host's window: the settings a host gives
// before it opens the module, and the context (TTransferClass) every
// workspace, document and window of the module reads them through.  The
// context refers to the values kept here, so it always sees the current
// ones, also while the desktop is open.
class TTolmarPlayer : public QObject
{
    Q_OBJECT
public:
    // The host's events; sender is the component.
    using DocDataSetEvent = std::function<void(QObject *sender, TTolmarDoc &doc, DataSet &data)>;
    using FilterRecordEvent = std::function<bool(QObject *sender, TTolmarDoc &doc, DataSet &data)>;
    // The report events hand over reports the desktop built and releases
    // when the event returns: a host previews or prints them meanwhile.
    using CreateReportEvent =
        std::function<void(QObject *sender, int docID, Report &report, DataSet &data)>;
    using CreateCompositeReportEvent =
        std::function<void(QObject *sender, int docID, const QList<Report *> &reports)>;

    explicit TTolmarPlayer(QObject *parent = nullptr);
    ~TTolmarPlayer() override;

    // The session an alias is opened in (AliasName needs one).
    Session *session() const { return m_session; }
    void setSession(Session *session) { m_session = session; }

    // A database alias: a non-empty one clears Database and makes a private
    // database named "_TOLMAR_DB" on that alias the context's database; an
    // empty one frees that database and clears the context's.
    QString aliasName() const { return m_aliasName; }
    void setAliasName(const QString &alias);

    // An existing database documents run on: setting one clears AliasName.
    // When that database goes, the setting and the context's reference are
    // cleared.
    dorvane::Database *database() const { return m_database; }
    void setDatabase(dorvane::Database *database);

    // Alias and table of the document store; without both, stored
    // workspaces can be neither opened nor saved.
    QString documentAlias() const { return m_documentAlias; }
    void setDocumentAlias(const QString &alias) { m_documentAlias = alias; }
    QString documentTable() const { return m_documentTable; }
    void setDocumentTable(const QString &table) { m_documentTable = table; }

    // Shows the print button.
    bool allowPrintDoc() const { return m_allowPrintDoc; }
    void setAllowPrintDoc(bool on) { m_allowPrintDoc = on; }

    // Handed to every run of a document: the row calculation, the record
    // filter and the moment before the query opens.
    DocDataSetEvent OnCalcFields;
    FilterRecordEvent OnFilterRecord;
    DocDataSetEvent BeforeOpenQuery;
    // Reports: a ready report for the host to preview or print, the reports
    // of the composite report, and the host's own printing in place of the
    // desktop's.
    CreateReportEvent OnCreateReport;
    CreateCompositeReportEvent OnCreateCompositeReport;
    DocDataSetEvent BeforePrint;
    // Handed to the report factory.
    QImage Logo;
    int LogoHeight = 0;

    // The parameter values of a run come as a list (NAME;value lines) from
    // OnGetSQLParams; both are read by the open desktop at every run.
    bool useSQLParamList() const { return m_useSQLParamList; }
    void setUseSQLParamList(bool on) { m_useSQLParamList = on; }
    const TTransferClass::GetSQLParamsHandler &onGetSQLParams() const { return m_getSQLParams; }
    void setOnGetSQLParams(TTransferClass::GetSQLParamsHandler handler)
    {
        m_getSQLParams = std::move(handler);
    }

    // Whether a stored workspace of another database may be opened.
    bool canChangeAlias() const { return m_canChangeAlias; }
    void setCanChangeAlias(bool on) { m_canChangeAlias = on; }

    // Who logged in on the module's first start (nobody when no users table
    // is set or the login was cancelled); the document store's rights come
    // from it.
    const UserSession &user() const { return m_user; }
    void setUser(const UserSession &user) { m_user = user; }

    // The last run's document had union levels above the first.
    bool unionFlag() const { return m_union; }
    void setUnionFlag(bool on) { m_union = on; }

    TTransferClass &context() { return m_context; }

protected:
    TTransferClass m_context;

private:
    void watchDatabase(dorvane::Database *database);

    Session *m_session = nullptr;
    QString m_aliasName;
    std::unique_ptr<dorvane::Database> m_aliasDatabase; // "_TOLMAR_DB"
    dorvane::Database *m_database = nullptr;
    QMetaObject::Connection m_databaseGone;
    QString m_documentAlias;
    QString m_documentTable;
    bool m_allowPrintDoc = true;
    bool m_useSQLParamList = false;
    TTransferClass::GetSQLParamsHandler m_getSQLParams;
    bool m_canChangeAlias = false;
    UserSession m_user;
    bool m_union = false;
};

} // namespace dorvane
