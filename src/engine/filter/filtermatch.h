#pragma once

#include "engine/filter/filterexpression.h"

namespace dorvane {

class SourceRow;

// Evaluates a bound tree on one record.  Any comparison with a null value
// is false (only = NULL and <> NULL test for null), so NOT of it is true.
bool matchFilterNode(const FilterNode &root, const Record &record, const FilterOptions &options);
// The same on a row of a source whose fields are read as the filter asks
// for them.
bool matchFilterNode(const FilterNode &root, const SourceRow &row, const FilterOptions &options);

} // namespace dorvane
