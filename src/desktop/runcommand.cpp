// Open table: the active document run into the grid, and Recalculate now.
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "desktop/desktopcommands.h"
#include "desktop/tolmardesktop.h"
#include "engine/field.h"
#include "engine/query.h"
#include "querydoc/calculatedcolumns.h"
#include "querydoc/docrun.h"
#include "querydoc/tolmardoc.h"

namespace dorvane {

// The same events serve RunActiveDocument and PrintComposite, tying a document's run to the
// controller and to the host's handlers.
DocRunEvents DesktopController::runEvents(TTolmarDoc &doc)
{
    DocRunEvents events;
    events.desktop = &m_launcher;
    events.onProgress = [this](qint64 position, qint64 maximum) {
        if (m_ui)
            m_ui->setProgressBar(maximum > 0 ? int(position * 100 / maximum) : 0);
    };
    // The memo search's matches are rows of the active document's result.
    events.onFilterRecord = [this, &doc](DataSet &data) {
        // Only the active document's rows go through memoFilter, which also asks the host's
        // filter. Other documents use the host's filter alone and pass every row when there is
        // none.
        if (&doc == activeDoc())
            return memoFilter(data);
        return !m_launcher.OnFilterRecord || m_launcher.OnFilterRecord(&m_launcher, doc, data);
    };
    events.onRowCalculated = [this](TTolmarDoc &d) {
        if (m_launcher.OnCalcFields)
            m_launcher.OnCalcFields(&m_launcher, d, *d.ResultQuery());
    };
    events.onError = [this](TTolmarDoc &, const QString &message) {
        if (m_ui)
            m_ui->showError(message);
    };
    events.beforeOpen = [this](QObject *, TTolmarDoc &d, Query &query) {
        // The query is filtered from the start only when the host has a filter. A memo search
        // switches filtering on itself later.
        query.setFiltered(bool(m_launcher.OnFilterRecord));
        if (m_launcher.BeforeOpenQuery)
            m_launcher.BeforeOpenQuery(&m_launcher, d, query);
    };
    return events;
}

bool DesktopController::RunActiveDocument()
{
    TTolmarDoc *doc = activeDoc();
    if (!doc)
        return false;
    clearTotals();
    Query &q = *doc->ResultQuery();
    if (q.isActive()) {
        q.close();
        // Closing the old result here means it no longer needs a requery.
        doc->NeedsRequery = false;
    }
    // A new result: the memo matches of the old one mean nothing.
    m_memoMatches.clear();
    DocRunEvents events = runEvents(*doc);
    bool opened = false;
    try {
        // A cancelled run, meaning parameters not given, is reported as information rather than an
        // error, and the method returns false.
        opened = doc->Run(events) != TTolmarDoc::RunOutcome::Cancelled;
        if (!opened && m_ui)
            m_ui->showInformation(
                QStringLiteral("%1 was not opened: the values of its parameters were not given.")
                    .arg(doc->Props.Caption.isEmpty() ? QStringLiteral("The document")
                                                      : u'"' + doc->Props.Caption + u'"'));
    } catch (const Error &e) {
        // After an error the query is closed and the grid rebound, so the grid does not keep the
        // old result.
        q.close();
        rebindGrid();
        reportError(e.message());
        return false;
    }
    if (m_ui)
        m_ui->setProgressBar(0);
    rebindGrid();
    // A memo search still in force is repeated on the new result.
    if (opened && !m_memoRequest.text.isEmpty())
        memoSearchFor(m_memoRequest);
    // Returns true only when the run was not cancelled and the query ended up open.
    return opened && q.isActive();
}

void DesktopController::setRecalculateNow(bool on)
{
    m_recalcNow = on;
    TTolmarDoc *doc = activeDoc();
    // Switching off only records the setting. Switching on recalculates at once, but only with an
    // open result and a recalculation hook.
    if (!on || !doc || !queryOpen() || !doc->RecalcAggregates)
        return;
    try {
        doc->RecalcAggregates(*doc);
    } catch (const Error &e) {
        reportError(e.message());
    }
}

} // namespace dorvane
