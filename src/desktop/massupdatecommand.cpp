// Massive update: set fields on every row of the result at once.
#include "desktop/desktopcontroller.h"

#include "common/errors.h"
#include "engine/query.h"
#include "engine/recordwalk.h"
#include "querydoc/docrun.h"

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
    // Cancel puts every row back: the rows change in one transaction.
    return walkResult(QStringLiteral("Updating..."), [&](const RecordWalkProgress &progress) {
        return setValuesOnRecords(*q, pairs, fromFirst ? WalkFrom::First : WalkFrom::Current,
                                  progress)
            .has_value();
    });
}

} // namespace dorvane
