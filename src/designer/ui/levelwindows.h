#pragma once

#include "designer/designerlevels.h"

class QWidget;

namespace dorvane {

class TTolmarDoc;

// The level editor over a document, modal: "Print grouping" (unionLevels
// false) or "Union definition"; afterwards the print groups or the union
// flags are brought in line with the new levels.  False when there was
// nothing to arrange (no window shown).  With properties set, a level's
// "Properties..." opens Group properties or Union properties through it.
bool runSortAndGrouping(TTolmarDoc &doc, bool unionLevels, QWidget *parent = nullptr,
                        const PropFormRunner &properties = {});

// "Calculation order of local calculated fields"; afterwards the
// calculators run in their new order.
bool runCalculationOrder(TTolmarDoc &doc, QWidget *parent = nullptr);

} // namespace dorvane
