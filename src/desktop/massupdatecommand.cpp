// Massive update: set fields on every row of the result at once.
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "engine/query.h"
#include "querydoc/docrun.h"

#include <QScopeGuard>

namespace dorvane {

std::vector<GridFieldEntry> DesktopController::updateEntries() const
{
    const TTolmarDoc *doc = activeDoc();
    if (!doc || !queryOpen())
        return {};
    QList<GridColumnField> columns;
    for (const ResultGridColumn &c : resultGridColumns(*doc))
        columns.append({c.field, c.title});
    return GridFieldEntries(columns);
}

std::vector<FieldValue> DesktopController::updatePairs() const
{
    const auto found = m_updatePairs.find(activeDoc());
    return found == m_updatePairs.end() ? std::vector<FieldValue>() : found->second;
}

bool DesktopController::runMassUpdate(const std::vector<FieldValue> &pairs, bool fromFirst)
{
    Query *q = query();
    if (!q || pairs.empty() || !button(DesktopButton::Update).enabled)
        return false;
    m_updatePairs[activeDoc()] = pairs;
    DesktopUi &ui = checkedUi();
    bool done = false;
    ui.progressStart(QStringLiteral("Updating..."), q->recordCount());
    try {
        const auto end = qScopeGuard([&ui] { ui.progressEnd(); });
        // Cancel puts every row back: the rows change in one transaction.
        done =
            setValuesOnRecords(*q, pairs, fromFirst ? WalkFrom::First : WalkFrom::Current,
                               [&ui](qint64 changed, qint64) { return ui.progressStep(changed); })
                .has_value();
    } catch (const Error &e) {
        clearTotals();
        UpdateDesktopButtons();
        reportError(e.message());
        return false;
    }
    clearTotals();
    UpdateDesktopButtons();
    return done;
}

} // namespace dorvane
