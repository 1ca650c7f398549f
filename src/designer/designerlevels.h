#pragma once

#include "common/levelitems.h"

#include <functional>

namespace dorvane {

class PropForm;
class TTolmarColumn;
class TTolmarDoc;

// Runs a property form; true when it was applied.
using PropFormRunner = std::function<bool(PropForm &form)>;

// What the level editor arranges in a document, and the rules of each
// arrangement.  Every item set's snapshot takes the columns' and
// calculators' places, the union flags and the document's Saved and
// NeedsRequery flags: all a setter may touch.
namespace designerlevels {

// Print grouping: the visible, print-visible columns of union level 0;
// level = print group, order = order within it.  With properties, a
// level's properties bring the groups in line and open Group properties
// through it.
LevelItems printGroupingItems(TTolmarDoc &doc, const PropFormRunner &properties = {});
// Union definition: the visible columns; level = union level, order =
// order within it.  Moves are refused as setUnionLevel refuses them.  With
// properties, a level's properties open Union properties through it.
LevelItems unionItems(TTolmarDoc &doc, const PropFormRunner &properties = {});
// Calculation order of the local calculated columns' calculators.
LevelItems calculationOrderItems(TTolmarDoc &doc);

// The document holds exactly P + 1 print groups, P the largest print group
// of its visible, print-visible columns (0 when none).
void alignPrintGroups(TTolmarDoc &doc);
// Moves a column to a union level.  Refused for a local calculated column, a
// column a local calculated column reads and the graph's X axis column above
// level 0.  A column that comes back to level 0 goes to the end of print
// group 0.
void setUnionLevel(TTolmarColumn *column, int level);

// After each editor closed: the print groups in line; the union flags one
// per level; the calculators in their new order.
void printGroupingDone(TTolmarDoc &doc);
void unionDone(TTolmarDoc &doc);
void calculationOrderDone(TTolmarDoc &doc);

} // namespace designerlevels

} // namespace dorvane
