// Memo search: the rows whose memo holds a text.
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "desktop/desktopcommands.h"
#include "desktop/tolmardesktop.h"
#include "engine/field.h"
#include "engine/query.h"
#include "querydoc/calculatedcolumns.h"
#include "querydoc/tolmardoc.h"

namespace dorvane {

// Labels come in field order. memoFieldByLabel returns the first memo field with a label, so with
// two equal labels only the first can be searched.
QStringList DesktopController::memoFieldLabels() const
{
    QStringList labels;
    const Query *q = query();
    if (!q || !q->isActive())
        return labels;
    for (int i = 0; i < q->fieldCount(); ++i) {
        if (isMemoField(q->field(i)))
            labels << q->field(i)->displayLabel();
    }
    return labels;
}

Field *DesktopController::memoFieldByLabel(const QString &label) const
{
    const Query *q = query();
    for (int i = 0; q && i < q->fieldCount(); ++i) {
        if (isMemoField(q->field(i)) && q->field(i)->displayLabel() == label)
            return q->field(i);
    }
    return nullptr;
}

void DesktopController::resetMemoSearch()
{
    // Filtering is switched off only when there were matches and the host has no filter of its
    // own. With OnFilterRecord set, the filter stays on for it.
    const bool had = !m_memoMatches.isEmpty();
    m_memoMatches.clear();
    Query *q = query();
    if (had && q && q->isActive() && !m_launcher.OnFilterRecord)
        q->setFiltered(false);
}

// The host's filter is asked first. An empty match set means no memo search is in force, so every
// row the host accepts passes.
bool DesktopController::memoFilter(DataSet &data) const
{
    if (m_launcher.OnFilterRecord) {
        TTolmarDoc *doc = activeDoc();
        if (doc && !m_launcher.OnFilterRecord(&m_launcher, *doc, data))
            return false;
    }
    return m_memoMatches.isEmpty() || m_memoMatches.contains(rowKey(data.activeRowId()));
}

bool DesktopController::MemoSearch()
{
    const QStringList labels = memoFieldLabels();
    const auto &dialog = m_launcher.windows().memoSearchDialog;
    if (labels.isEmpty() || !dialog) {
        UpdateDesktopButtons();
        return false;
    }
    // The dialog edits a copy of the last request. The stored request changes only in
    // memoSearchFor.
    MemoSearchRequest request = m_memoRequest;
    if (!dialog(labels, request))
        return false;
    try {
        memoSearchFor(request);
    } catch (const Error &e) {
        reportError(e.message());
        return false;
    }
    return true;
}

void DesktopController::memoSearchFor(const MemoSearchRequest &request)
{
    // The request is kept even without an open result, so RunActiveDocument can repeat it after
    // the next run.
    m_memoRequest = request;
    Query *q = query();
    if (!q || !q->isActive())
        return;
    m_memoMatches.clear();
    // Empty text ends the search. The filter stays on only for the host's filter, and refresh
    // redisplays the rows.
    if (request.text.isEmpty()) {
        q->setFiltered(bool(m_launcher.OnFilterRecord));
        q->refresh();
        return;
    }
    Field *field = memoFieldByLabel(request.fieldLabel);
    if (!field)
        return;
    // The rows are scanned without the search's own filter.
    q->setFiltered(bool(m_launcher.OnFilterRecord));
    // Case is ignored by upper-casing both sides: "abc" finds a memo holding "xABCy".
    const QString wanted = request.text.toUpper();
    QSet<QString> matches;
    scanResult(*q, QStringLiteral("Searching..."), [&](const Record &record) {
        const QVariant &v = field->valueIn(record);
        if (v.isValid() && v.toString().toUpper().contains(wanted))
            matches.insert(rowKey(record.rowId));
    });
    m_memoMatches = matches;
    // A search that finds nothing leaves the match set empty, which memoFilter treats as no
    // search, so all rows show rather than none.
    q->setFiltered(!m_memoMatches.isEmpty() || bool(m_launcher.OnFilterRecord));
    clearTotals();
    // The visible rows changed, so totals are cleared and aggregates recalculated.
    if (TTolmarDoc *doc = activeDoc(); doc && doc->RecalcAggregates && queryOpen())
        doc->RecalcAggregates(*doc);
    UpdateDesktopButtons();
}

} // namespace dorvane
