/*
 * Connects a pane's Tolmar button to the query desktop that the window owns. The constructor
 * points the launcher at the configured document store. logIn asks for a login until one succeeds
 * and then reuses it. LTolmarBtnClick gives the desktop the pane's database, table names and quote
 * marks. When the desktop returns a statement, showStatement moves the pane to the alias the
 * desktop left the database on, asks for the statement's parameters and opens it as the pane's
 * query. The form's buttons are refreshed after every click, also when the desktop throws.
 */
#include "commander/tolmarcommands.h"

#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "commander/panewidgets.h"
#include "common/errors.h"
#include "controls/recordview.h"
#include "desktop/tolmardesktop.h"
#include "dialogs/promptsqlparams.h"
#include "querydoc/documentstore.h"
#include "users/passworddlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QListWidget>

namespace dorvane {

namespace {

const QString kSqlQuery = QStringLiteral("SQL Query");

} // namespace

TolmarCommands::TolmarCommands(TDorvaneForm &form)
    : QObject(&form), m_form(form), m_launcher(new TTolmarDesktop(&form))
{
    m_launcher->setObjectName(QStringLiteral("TolmarDesktop"));
    // Letting the desktop change the alias is why LTolmarBtnClick notes the alias beforehand and
    // showStatement compares against it.
    m_launcher->setCanChangeAlias(true);
    // The document store: the user's settings, else the store folder of the
    // user's data directory (made when first used).
    const StoreLocation store = StoreLocation::configured();
    m_launcher->setDocumentAlias(store.alias);
    m_launcher->setDocumentTable(store.table);
}

TolmarCommands::~TolmarCommands() = default;

bool TolmarCommands::logIn()
{
    // Only a successful login sets m_loggedIn, so after a refused or cancelled one the next click
    // asks again.
    if (m_loggedIn)
        return true;
    UserSession user;
    if (!tolmarLogin(&m_form, m_form.session(), user))
        return false;
    m_launcher->setUser(user);
    m_loggedIn = true;
    return true;
}

void TolmarCommands::LTolmarBtnClick(int side)
{
    // Shift held at the click keeps the pane as it is.
    const bool keepPane = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    // The side is selected before the login, so a refused login still leaves the clicked pane
    // active.
    m_form.SelectSide(side);
    if (!logIn())
        return;
    CommanderPane &pane = m_form.paneData(side);
    const QListWidget *tables = m_form.pane(side).tables;
    QStringList names;
    for (int row = 0; row < tables->count(); ++row)
        names.append(tables->item(row)->data(Qt::UserRole).toString());
    m_launcher->setTableNames(names);
    m_launcher->setDatabase(&pane.database());
    m_launcher->setStartQuotationMark(pane.startQuote());
    m_launcher->setEndQuotationMark(pane.endQuote());
    // Upper-cased before the desktop runs, so an alias that differs only in case does not count as
    // a move.
    const QString notedAlias = pane.database().aliasName().toUpper();
    // The buttons are refreshed on both paths, and an exception from the desktop goes on to the
    // caller after the refresh.
    try {
        if (m_launcher->OpenDesktop() && !keepPane)
            showStatement(side, m_launcher->SQL(), notedAlias);
    } catch (...) {
        m_form.UpdateButtons();
        throw;
    }
    m_form.UpdateButtons();
}

void TolmarCommands::showStatement(int side, const QStringList &sql, const QString &notedAlias)
{
    CommanderPane &pane = m_form.paneData(side);
    PaneWidgets &p = m_form.pane(side);
    // Edits typed in the pane are posted before its source is detached, so a switch to the query
    // loses none of them.
    pane.postPending();
    // Kept so that a cancelled parameter prompt can put back exactly what the pane showed.
    DataSet *shown = pane.dataSet();
    pane.source().setDataSet(nullptr);

    // The user moved the database to another alias inside the desktop.
    const QString alias = pane.database().aliasName();
    if (alias.toUpper() != notedAlias) {
        pane.setActiveTableLabel(kSqlQuery);
        // MatchFixedString compares without case. A listed alias is reopened as if double-clicked.
        // Otherwise the pane clears the mapping, lists the new alias's tables and shows the alias
        // as its path.
        const auto found = p.alias->findItems(alias, Qt::MatchFixedString);
        if (!found.isEmpty()) {
            p.alias->clearSelection();
            p.alias->setCurrentItem(found.first());
            found.first()->setSelected(true);
            m_form.LAliasDblClick(side);
        } else {
            p.alias->clearSelection();
            if (pane.forgetMapping)
                pane.forgetMapping();
            pane.listTables(QString(), m_form.systemTablesChk()->isChecked());
            pane.setPathLabel(alias);
        }
        pane.source().setDataSet(&pane.query());
        // After an alias switch the old table is gone, so a cancelled prompt falls back to the
        // query instead.
        shown = &pane.query();
    }

    // Lets the pane repaint after the switch without accepting clicks or keys meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Query &query = pane.query();
    const auto showQuery = [&] {
        pane.source().setDataSet(&query);
        pane.setActiveTableLabel(kSqlQuery);
        p.recView->setCol3Caption(QStringLiteral("%1 Field(s)").arg(query.fieldCount()));
        pane.rebuildKeyFields();
        pane.recolourTitles();
    };
    // A statement of only blank lines runs nothing; the pane then shows the query it already had.
    if (!sql.join(QString()).trimmed().isEmpty()) {
        QString text = sql.join(u'\n');
        if (!PromptSqlParams(text, QString(), SqlPromptMode::Dialog, nullptr, nullptr, nullptr,
                             pane.database().sqlStyle().literals,
                             FormatSettings::fromLocale(QLocale()), &m_form)) {
            pane.source().setDataSet(shown);
            return;
        }
        query.close();
        query.setSql(text.split(u'\n'));
        query.setRequestLive(true);
        try {
            // A live open is tried first. Only an Error makes it fall back to read-only below; any
            // other exception leaves this method.
            query.open();
        } catch (const Error &) {
            query.setRequestLive(false);
        }
        try {
            // The second open runs only when the live one failed. If it also fails, the pane still
            // shows the query and the live flag is restored before the exception goes on.
            if (!query.isActive())
                query.open();
        } catch (...) {
            query.setRequestLive(true);
            showQuery();
            throw;
        }
        // Restored so that the next statement tries a live open again.
        query.setRequestLive(true);
    }
    showQuery();
}

} // namespace dorvane
