/*
 * Runs the level editor over a document for print grouping, the union definition or the
 * calculation order. After each run, whatever the editor returned, it calls the matching
 * designerlevels finishing step so the document follows the edited levels.
 */
#include "designer/ui/levelwindows.h"

#include "designer/designerlevels.h"
#include "dialogs/groupform.h"

namespace dorvane {

bool runSortAndGrouping(TTolmarDoc &doc, bool unionLevels, QWidget *parent,
                        const PropFormRunner &properties)
{
    if (!unionLevels) {
        const bool shown =
            runLevelEditor(QStringLiteral("Print grouping"),
                           designerlevels::printGroupingItems(doc, properties), true, parent);
        designerlevels::printGroupingDone(doc);
        return shown;
    }
    LevelItems items = designerlevels::unionItems(doc, properties);
    // One visible column has nowhere to go.
    const bool changeable = items.count >= 2;
    const bool shown =
        runLevelEditor(QStringLiteral("Union definition"), std::move(items), changeable, parent);
    designerlevels::unionDone(doc);
    return shown;
}

bool runCalculationOrder(TTolmarDoc &doc, QWidget *parent)
{
    const bool shown =
        runLevelEditor(QStringLiteral("Calculation order of local calculated fields"),
                       designerlevels::calculationOrderItems(doc), true, parent);
    designerlevels::calculationOrderDone(doc);
    return shown;
}

} // namespace dorvane
