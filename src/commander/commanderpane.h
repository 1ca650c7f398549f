#pragma once

#include "commander/panelogic.h"
#include "commander/panewidgets.h"
#include "engine/database.h"
#include "engine/datalink.h"
#include "engine/query.h"
#include "engine/table.h"

#include <QObject>
#include <QStringList>
#include <functional>

namespace dorvane {

class Session;
struct PaneRecord;

// What one pane of the commander browses: its database connection, its
// table and query, the data source its grid, navigator and counter show,
// and the key fields of the open table.  The window routes its handlers
// here after making the pane current.
class CommanderPane : public QObject
{
    Q_OBJECT
public:
    CommanderPane(Session &session, PaneWidgets &widgets, QObject *parent = nullptr);
    ~CommanderPane() override;

    Session &session() const { return m_session; }
    PaneWidgets &widgets() const { return m_w; }
    Database &database() { return m_database; }
    Table &table() { return m_table; }
    Query &query() { return m_query; }
    DataSource &source() { return m_source; }
    // The data set the pane shows (table or query), open or not; null when
    // the source was detached.
    DataSet *dataSet() const { return m_source.dataSet(); }
    bool isActive() const;
    bool showsTable() const { return dataSet() == &m_table; }
    // The kind of the pane's database (see databasekind.h).
    int kind() const;
    const QStringList &keyFields() const { return m_keyFields; }
    QString startQuote() const { return m_startQuote; }
    QString endQuote() const { return m_endQuote; }
    PaneStatus status() const;

    // The alias list, sorted, and its caption.
    void loadAliases(const QStringList &names);
    // Closes the data set and clears the table list and the labels.
    void clear();
    // The alias and table lists highlight what the pane shows: the alias of
    // its connected database (none for a folder or file opened by path) and
    // its open table (none for a query).  After a refused or failed command
    // the entry the user clicked no longer looks opened.
    void showSelection();

    // Opens an alias: the pane's table and database are closed, the alias
    // connected (asking for a login when the database needs one) and its
    // tables listed.  False when the user cancelled the login.
    bool openAlias(const QString &alias, bool systemTables);
    // Opens a directory of tables or a database file.  A path no driver can
    // open is refused with an error before the pane's database is touched.
    void openByPath(const QString &path);
    // Fills the table list with the database's tables (a wildcard pattern,
    // empty for all) and sets its caption.
    void listTables(const QString &pattern, bool systemTables);
    // Opens the table of a table list entry (its shown text and its name).
    void openTable(const QString &text, const QString &tableName);

    // Posts an edit or insert in progress, so that closing or switching the
    // pane never drops what the user typed; the error of a refused post
    // stops the command that asked.
    void postPending();

    void setPathLabel(const QString &text);
    void setActiveTableLabel(const QString &text);
    void setQuoteMarks(int kind);
    // The key fields of the table's current index, and the grid titles
    // coloured by them (key fields in the key colour, required fields bold).
    void rebuildKeyFields();
    void recolourTitles();

    // The table list entry whose name is tableName (any letter case), or -1.
    // In a folder of tables a name without an extension finds the table it
    // stands for ("NewTable" the entry "NewTable.db").
    int findTableRow(const QString &tableName) const;

    // A message in the pane's status bar for a while (warnings, the counts
    // of a copy).
    void showStatus(const QString &text);

    // The pane's part of the saved state, and restoring it.  Problems met
    // while restoring (a table that no longer opens, a filter text that was
    // cut when saved) are added to problems.
    PaneRecord saveRecord() const;
    void restoreRecord(const PaneRecord &record, bool systemTables, QStringList &problems);

    // Asked before a restored query runs (the question is given); without
    // it a restored query is shown closed.
    std::function<bool(const QString &question)> confirmRunQuery;
    // Called whenever the pane opens another alias, folder or table: a
    // field mapping made between the panes no longer holds.
    std::function<void()> forgetMapping;

    // The title colour of key fields ($00BBGGRR 13758747: red 27, green 241,
    // blue 209).
    static constexpr quint32 kKeyFieldColor = 13758747;
    // How long a message stays in the pane's status bar.
    static constexpr int kStatusShownMs = 30000;

private:
    void connectDatabase(bool allowPromptRetry);

    Session &m_session;
    PaneWidgets &m_w;
    Database m_database;
    Table m_table;
    Query m_query;
    DataSource m_source;
    QStringList m_keyFields;
    QString m_startQuote = QStringLiteral("\"");
    QString m_endQuote = QStringLiteral("\"");
};

} // namespace dorvane
