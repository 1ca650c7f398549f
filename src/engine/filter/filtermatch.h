#pragma once

#include "engine/filter/filterexpression.h"

namespace dorvane {

// Evaluates a bound tree on one record.  Any comparison with a null value
// is false (only = NULL and <> NULL test for null), so NOT of it is true.
bool matchFilterNode(const FilterNode &root, const Record &record, const FilterOptions &options);

} // namespace dorvane
