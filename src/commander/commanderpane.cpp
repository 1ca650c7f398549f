/*
 * Carries one commander pane's database, table and query through open, switch, close and restore,
 * keeping the pane's widgets in step with what is open. Every command that replaces what the pane
 * shows first posts pending edits and drops the cross-pane field mapping, then closes the data
 * sets, reconfigures the shared Database and reconnects. The DataSource is pointed at the table or
 * the query, and that choice is what showsTable and the key-field colouring read. saveRecord and
 * restoreRecord turn the pane's connection, open data set, index and filter into a PaneRecord and
 * back, collecting failures as text instead of stopping.
 */
#include "commander/commanderpane.h"

#include "commander/dorvanestate.h"
#include "common/colors.h"
#include "common/errors.h"
#include "controls/dblookupgrid.h"
#include "controls/myrecordcount.h"
#include "dbaccess/databasekind.h"
#include "engine/datasetmodel.h"
#include "engine/field.h"
#include "engine/session.h"

#include <QApplication>
#include <QBrush>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

namespace dorvane {

namespace {

// The hourglass for the time a command takes.
struct BusyCursor
{
    // The override cursor is pushed on construction and popped on destruction, so a command that
    // throws still restores the normal cursor.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is refused because each copy's destructor would pop the override cursor once more
    // than was pushed.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

CommanderPane::CommanderPane(Session &session, PaneWidgets &widgets, QObject *parent)
    : QObject(parent), m_session(session), m_w(widgets), m_database(&session)
{
    // The database and the two data sets get side-specific names, "LeftDataBase" or
    // "RightDataBase", "LTable" or "RTable", so the two panes' objects never share a name within
    // the session.
    m_database.setDatabaseName(widgets.side == 0 ? QStringLiteral("LeftDataBase")
                                                 : QStringLiteral("RightDataBase"));
    m_table.setObjectName(widgets.side == 0 ? QStringLiteral("LTable") : QStringLiteral("RTable"));
    m_query.setObjectName(widgets.side == 0 ? QStringLiteral("LQuery") : QStringLiteral("RQuery"));
    m_table.setDatabase(&m_database);
    m_query.setDatabase(&m_database);
    // Queries ask for a live (editable) result by default; restoreRecord falls back to a read-only
    // open when a live one fails.
    m_query.setRequestLive(true);
    // Every post reaches the disk at once: another program may be reading
    // the same files.
    for (DataSet *ds : {static_cast<DataSet *>(&m_table), static_cast<DataSet *>(&m_query)}) {
        // The events are taken and set back with only afterPost replaced, so any other handlers
        // already on the data set are kept.
        DataSetEvents events = ds->takeEvents();
        events.afterPost = [](DataSet &posted) {
            try {
                // A flush error is dropped inside the handler, so the post it follows stays done
                // and no exception leaves afterPost.
                posted.flushBuffers();
            } catch (const Error &) {
            }
        };
        ds->setEvents(events);
    }
    m_source.setDataSet(&m_table);
}

CommanderPane::~CommanderPane()
{
    // The callbacks into the form are cleared before the source is detached, so detaching cannot
    // fire a handler on a window that is being torn down.
    m_source.onStateChange = nullptr;
    m_source.onDataChange = nullptr;
    m_source.setDataSet(nullptr);
    m_table.close();
    m_query.close();
    // The database is disconnected only after both data sets are closed.
    m_database.disconnect();
}

bool CommanderPane::isActive() const
{
    return dataSet() && dataSet()->isActive();
}

int CommanderPane::kind() const
{
    // The kind comes from the effective driver name, so it also holds for a pane opened by alias,
    // where no driver name was set directly.
    return DriverKind(m_database.effectiveDriverName());
}

PaneStatus CommanderPane::status() const
{
    PaneStatus s;
    s.active = isActive();
    // canModify is asked only of an active data set and is false otherwise.
    s.canModify = s.active && dataSet()->canModify();
    s.isTable = showsTable();
    s.connected = m_database.isConnected();
    s.tableListEmpty = m_w.tables->count() == 0;
    return s;
}

void CommanderPane::loadAliases(const QStringList &names)
{
    m_w.alias->clear();
    m_w.alias->addItems(names);
    m_w.aliasesCaptPanel->setText(aliasesCaption(m_w.alias->count()));
}

void CommanderPane::clear()
{
    // Posting comes first: if a pending edit is refused, the exception leaves before anything is
    // closed or cleared.
    postPending();
    if (dataSet())
        dataSet()->close();
    m_w.tables->clear();
    m_w.tablesCaptPanel->setText(tablesCaption(0));
    setActiveTableLabel(QString());
    setPathLabel(QString());
}

namespace {

// Selects the entry that matches alone (none when none does), and makes it
// the current one.
void selectOnly(QListWidget *list, const std::function<bool(const QListWidgetItem *)> &matches)
{
    QListWidgetItem *shown = nullptr;
    // The loop stops at the first match, so at most one row is selected even when several rows
    // match.
    for (int row = 0; row < list->count() && !shown; ++row) {
        if (matches(list->item(row)))
            shown = list->item(row);
    }
    list->clearSelection();
    if (shown) {
        list->setCurrentItem(shown);
        shown->setSelected(true);
    }
}

} // namespace

void CommanderPane::showSelection()
{
    const QString alias = m_database.isConnected() ? m_database.aliasName() : QString();
    selectOnly(m_w.alias, [&](const QListWidgetItem *item) {
        // An empty alias matches no row, so a pane opened by path or not connected clears the
        // alias selection.
        return !alias.isEmpty() && item->text().compare(alias, Qt::CaseInsensitive) == 0;
    });
    const QString table = showsTable() && m_table.isActive() ? m_table.tableName() : QString();
    selectOnly(m_w.tables, [&](const QListWidgetItem *item) {
        // Rows are matched on the stored table name (UserRole), not on the shown text, because the
        // two can differ.
        return !table.isEmpty() &&
               item->data(Qt::UserRole).toString().compare(table, Qt::CaseInsensitive) == 0;
    });
}

void CommanderPane::postPending()
{
    for (DataSet *ds : {static_cast<DataSet *>(&m_table), static_cast<DataSet *>(&m_query)}) {
        // Both data sets are checked, not only the one shown, so an edit left in a hidden query or
        // table is also posted.
        if (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert)
            ds->post();
    }
}

void CommanderPane::setPathLabel(const QString &text)
{
    m_w.dbPathLabel->setText(text);
    m_w.dbPathLabel->setToolTip(text);
    m_w.statusPath->setText(text);
}

void CommanderPane::setActiveTableLabel(const QString &text)
{
    m_w.activeTable->setText(text);
    // The tooltip is emptied whatever the text is; only the path label carries its full text as a
    // tooltip.
    m_w.activeTable->setToolTip(QString());
    m_w.statusTable->setText(text);
}

void CommanderPane::setQuoteMarks(int kind)
{
    // Access names are quoted as [Name]; every other kind uses "Name".
    if (kind == dkMsAccess) {
        m_startQuote = QStringLiteral("[");
        m_endQuote = QStringLiteral("]");
    } else {
        m_startQuote = m_endQuote = QStringLiteral("\"");
    }
}

void CommanderPane::connectDatabase(bool allowPromptRetry)
{
    try {
        // A false return is turned into a DatabaseError inside the try, so a cancelled first
        // attempt reaches the same retry as a failed one.
        if (!m_database.connect())
            throw DatabaseError(QStringLiteral("Login cancelled"));
    } catch (const DatabaseError &) {
        // Without a retry the original error passes on unchanged.
        if (!allowPromptRetry)
            throw;
        // The second attempt always prompts for a login. For example, a path database set up with
        // no prompt that refuses the first connect gets one prompted try, and a second failure or
        // cancel leaves as a DatabaseError.
        m_database.setLoginPrompt(true);
        if (!m_database.connect())
            throw DatabaseError(QStringLiteral("Login cancelled"));
    }
}

void CommanderPane::listTables(const QString &pattern, bool systemTables)
{
    m_w.tables->clear();
    const QStringList names = m_database.tableNames(pattern, true, systemTables);
    for (const TableListEntry &e : tableListEntries(names, kind())) {
        auto *item = new QListWidgetItem(e.text);
        // The item shows the entry's text, while UserRole keeps the table name that openTable,
        // showSelection and findTableRow use.
        item->setData(Qt::UserRole, e.tableName);
        m_w.tables->addItem(item);
    }
    m_w.tablesCaptPanel->setText(tablesCaption(m_w.tables->count()));
}

bool CommanderPane::openAlias(const QString &alias, bool systemTables)
{
    postPending();
    if (forgetMapping)
        forgetMapping();
    // The source is pointed back at the table so that a pane that showed a query shows the table
    // side again after the switch.
    m_source.setDataSet(&m_table);
    m_w.tables->clear();
    m_w.tablesCaptPanel->setText(tablesCaption(0));
    m_table.close();
    m_query.close();
    m_database.disconnect();
    // Parameters left from a path-opened database are cleared before the alias takes over.
    m_database.setParams({});
    m_database.setAliasName(alias);
    // The network control directory belongs to directory aliases; our
    // table locks need none, so only a server alias clears it.
    const Alias *a = m_session.aliases().find(alias);
    // The net directory is only cleared when the alias is known and its shape test is not 1; an
    // unknown alias leaves it as it is.
    if (a && AliasShape(a->params) != 1)
        m_session.setNetFileDir(QString());
    m_database.setLoginPrompt(true);
    // Quote marks are set before connecting, from the alias's kind.
    setQuoteMarks(kind());
    {
        // The busy cursor covers only connecting and listing; the labels below are set after it is
        // gone.
        BusyCursor busy;
        if (!m_database.connect())
            return false;
        listTables(QString(), systemTables);
    }
    setPathLabel(alias);
    setActiveTableLabel(QString());
    return true;
}

void CommanderPane::openByPath(const QString &path)
{
    const ByPathConnection how = connectionForPath(path);
    // An empty driver name means no driver matched the path; the error leaves before postPending,
    // so the pane keeps what it showed.
    if (how.driverName.isEmpty())
        throw Error(QStringLiteral("%1 is neither a folder of tables nor a database file that "
                                   "can be opened")
                        .arg(path));
    // Refused while the pane still shows what it showed.
    if (!m_session.drivers().find(how.driverName))
        throw Error(QStringLiteral("%1 cannot be opened: driver %2 is not available")
                        .arg(path, how.driverName));
    postPending();
    if (forgetMapping)
        forgetMapping();
    BusyCursor busy;
    // A table file stands for its folder.
    const QFileInfo info(path);
    // For a standard-kind file the label shows its folder, e.g. "/data/orders.dbf" shows "/data";
    // a folder or a database file shows the path as given.
    setPathLabel(info.isFile() && KindOfFile(path) == dkStandard ? info.absolutePath() : path);
    m_w.alias->clearSelection();
    m_source.setDataSet(&m_table);
    m_table.close();
    m_query.close();
    m_database.disconnect();
    m_database.setAliasName(QString());
    m_database.setDriverName(how.driverName);
    m_database.setParams(how.params);
    // The first connect is tried without a prompt; connectDatabase(true) asks for a login only if
    // that fails.
    m_database.setLoginPrompt(false);
    setQuoteMarks(DriverKind(how.driverName));
    m_w.tables->clear();
    setActiveTableLabel(QString());
    connectDatabase(true);
    // Opened paths always list every table with "*.*" and never the system tables.
    listTables(QStringLiteral("*.*"), false);
}

void CommanderPane::openTable(const QString &text, const QString &tableName)
{
    postPending();
    if (forgetMapping)
        forgetMapping();
    // The grid, navigator and counter are detached while the table is reconfigured and opened, so
    // they do not follow its intermediate states.
    m_source.setDataSet(nullptr);
    setActiveTableLabel(text);
    m_table.close();
    // Index and filter are reset so that nothing from the previously open table carries over to
    // the new one.
    m_table.setIndexName(QString());
    m_table.setTableName(tableName);
    m_table.setFiltered(false);
    m_table.setFilterText(QString());
    try {
        BusyCursor busy;
        m_table.open();
    } catch (...) {
        // The pane shows no table then, and names none.
        m_source.setDataSet(&m_table);
        setActiveTableLabel(QString());
        rebuildKeyFields();
        recolourTitles();
        throw;
    }
    m_source.setDataSet(&m_table);
    rebuildKeyFields();
    recolourTitles();
    // Damage found while opening (a file cut short, an index that does not
    // match) is said where the user looks, not repaired behind their back.
    if (Connection *connection = m_database.connection()) {
        // Warnings are taken from the connection, so each one is shown once; they are joined with
        // two spaces onto one status line.
        const QStringList warnings = connection->takeWarnings();
        if (!warnings.isEmpty())
            showStatus(warnings.join(QStringLiteral("  ")));
    }
}

void CommanderPane::rebuildKeyFields()
{
    m_keyFields.clear();
    // A query or a closed table has no key fields, and the list stays empty.
    if (!showsTable() || !m_table.isActive())
        return;
    QStringList names;
    for (int i = 0; i < m_table.fieldCount(); ++i)
        names.append(m_table.field(i)->fieldName());
    m_keyFields = keyFieldsOf(m_table.indexDefs(), m_table.indexName(), names);
}

void CommanderPane::recolourTitles()
{
    DataSetModel *model = m_w.grid->dataModel();
    if (!model)
        return;
    // The lambda captures a copy of the key list, so the colours follow m_keyFields only when this
    // method is called again.
    const QStringList keys = m_keyFields;
    model->titleRole = [keys](const Field &field, int role) -> QVariant {
        const bool key = keys.contains(field.fieldName(), Qt::CaseInsensitive);
        if (role == Qt::BackgroundRole)
            return QBrush(key ? toQColor(TColor(kKeyFieldColor)) : QColor(0xC0, 0xC0, 0xC0));
        if (role == Qt::FontRole && field.isRequired()) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return QVariant();
    };
    model->titlesChanged();
}

int CommanderPane::findTableRow(const QString &tableName) const
{
    for (int row = 0; row < m_w.tables->count(); ++row) {
        const QListWidgetItem *item = m_w.tables->item(row);
        // The first pass accepts either the stored table name or the shown text, in any letter
        // case.
        if (item->data(Qt::UserRole).toString().compare(tableName, Qt::CaseInsensitive) == 0 ||
            item->text().compare(tableName, Qt::CaseInsensitive) == 0)
            return row;
    }
    // The extension-free pass only runs for a standard-kind folder and a name with no suffix; any
    // other name that missed the first pass gives -1.
    if (kind() != dkStandard || !QFileInfo(tableName).suffix().isEmpty())
        return -1;
    for (int row = 0; row < m_w.tables->count(); ++row) {
        const QFileInfo entry(m_w.tables->item(row)->data(Qt::UserRole).toString());
        // completeBaseName drops only the last suffix, so "orders" finds "Orders.DBF" and "a.b"
        // finds "a.b.db".
        if (entry.completeBaseName().compare(tableName, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

void CommanderPane::showStatus(const QString &text)
{
    if (m_w.statusBar)
        m_w.statusBar->showMessage(text, kStatusShownMs);
}

PaneRecord CommanderPane::saveRecord() const
{
    PaneRecord r;
    r.counterConnected = m_w.recCount->connected();
    r.recordViewShown = m_w.recViewBtn->isChecked();
    r.connected = m_database.isConnected();
    // A disconnected pane records only the counter and record-view switches.
    if (!r.connected)
        return r;
    // An empty alias name marks a path connection, whose driver, parameters and shown path are
    // saved instead.
    r.byAlias = !m_database.aliasName().isEmpty();
    if (r.byAlias) {
        r.aliasName = m_database.aliasName();
    } else {
        r.pathText = m_w.dbPathLabel->text();
        r.databaseName = m_database.databaseName();
        r.driverName = m_database.driverName();
        r.params = m_database.params();
    }
    const DataSet *ds = dataSet();
    r.dataSetOpen = ds && ds->isActive();
    if (!r.dataSetOpen)
        return r;
    // A filter switched on with empty text is saved as not filtered.
    r.filtered = ds->isFiltered() && !ds->filterText().isEmpty();
    r.filterText = r.filtered ? ds->filterText() : QString();
    r.isTable = showsTable();
    if (r.isTable) {
        r.tableName = m_table.tableName();
        r.indexName = m_table.indexName();
    } else {
        r.sql = m_query.sqlText();
    }
    return r;
}

void CommanderPane::restoreRecord(const PaneRecord &r, bool systemTables, QStringList &problems)
{
    m_w.recCount->setConnected(r.counterConnected);
    if (!r.connected)
        return;
    // Problems are labelled with the alias or the shown path, whichever way the pane was opened.
    const QString name = r.byAlias ? r.aliasName : r.pathText;
    if (r.byAlias) {
        m_database.setAliasName(r.aliasName);
        // MatchFixedString compares the whole text without regard to letter case, so a saved
        // "MYDATA" finds the entry "MyData".
        const auto found = m_w.alias->findItems(r.aliasName, Qt::MatchFixedString);
        if (!found.isEmpty()) {
            m_w.alias->setCurrentItem(found.first());
            try {
                openAlias(found.first()->text(), systemTables);
            } catch (const Error &e) {
                problems.append(QStringLiteral("%1 [%2]").arg(e.message(), name));
            }
        }
        // The label shows the saved alias name even if the alias is no longer in the list or
        // failed to open.
        setPathLabel(r.aliasName);
    } else {
        m_database.setAliasName(QString());
        m_database.setDriverName(r.driverName);
        m_database.setParams(r.params);
        setPathLabel(r.pathText);
    }
    // Reached when the alias was missing from the list, its open failed or was cancelled, or the
    // pane was saved as a path; each then gets one connect here.
    if (!m_database.isConnected()) {
        // Without a prompt first; a saved password is never there, so a
        // database that needs one asks for it now.
        m_database.setLoginPrompt(false);
        try {
            connectDatabase(true);
            listTables(QStringLiteral("*.*"), false);
        } catch (const Error &e) {
            problems.append(QStringLiteral("%1 [%2]").arg(e.message(), name));
            return;
        }
    }
    if (!r.dataSetOpen)
        return;
    if (r.isTable) {
        // findTableRow also takes the saved name without its extension, so a table saved from a
        // folder is found even if its entry text differs.
        const int row = findTableRow(r.tableName);
        if (row < 0) {
            problems.append(QStringLiteral("Table %1 is no longer in %2").arg(r.tableName, name));
            return;
        }
        m_w.tables->setCurrentRow(row);
        try {
            const QListWidgetItem *item = m_w.tables->item(row);
            openTable(item->text(), item->data(Qt::UserRole).toString());
            if (!r.indexName.isEmpty()) {
                // The saved index is applied after the open, since openTable clears the index
                // name; the key fields and titles follow it.
                m_table.setIndexName(r.indexName);
                rebuildKeyFields();
                recolourTitles();
            }
        } catch (const Error &e) {
            problems.append(QStringLiteral("%1 [%2]").arg(e.message(), r.tableName));
            return;
        }
    } else {
        // A query whose SQL may have been cut when saved is not run at all, and nothing else about
        // the pane is restored.
        if (r.sqlMaybeCut) {
            problems.append(
                QStringLiteral("The SQL text of the %1 pane was too long to be saved "
                               "whole; it was not restored")
                    .arg(m_w.side == 0 ? QStringLiteral("left") : QStringLiteral("right")));
            return;
        }
        // The lines as they were, empty ones too: a generated statement's
        // clauses are found by their line, and Find adds its condition to
        // the WHERE line.  Running the query may take long, so the user is
        // asked first.
        const QStringList lines = r.sql.split(u'\n');
        m_query.close();
        m_query.setSql(lines);
        m_source.setDataSet(&m_query);
        const QString question =
            QStringLiteral("The SQL Query is about to execute. This operation can be time "
                           "consuming. Do you want to continue?\r\r") +
            lines.join(u'\n');
        // Without a confirmRunQuery callback, or when the user declines, the query stays closed
        // with its SQL set and the source on it.
        if (confirmRunQuery && confirmRunQuery(question)) {
            m_query.setRequestLive(true);
            try {
                m_query.open();
            } catch (const Error &) {
                // A live open that fails is retried read-only; only the second error is reported.
                m_query.setRequestLive(false);
                try {
                    m_query.open();
                } catch (const Error &e) {
                    problems.append(e.message());
                }
            }
            // Live results are asked for again so that later opens of this query start live.
            m_query.setRequestLive(true);
            setActiveTableLabel(m_query.isActive() ? QStringLiteral("SQL Query") : QString());
        }
    }
    // The filter is applied to whichever data set the source now shows, table or query; a query
    // that stayed closed still gets it set.
    if (r.filtered) {
        if (r.filterMaybeCut) {
            problems.append(QStringLiteral("The filter of %1 was too long to be saved whole; the "
                                           "table is shown unfiltered")
                                .arg(r.isTable ? r.tableName : QStringLiteral("the query")));
        } else if (DataSet *ds = dataSet()) {
            try {
                // Filters come from Find, whose text compares ignore case.
                FilterOptions options = ds->filterOptions();
                options.caseInsensitive = true;
                ds->setFilterOptions(options);
                ds->setFilterText(r.filterText);
                ds->setFiltered(true);
            } catch (const Error &e) {
                problems.append(QStringLiteral("%1 [%2]").arg(e.message(), r.filterText));
            }
        }
    }
}

} // namespace dorvane
