#pragma once

#include "engine/filter/filterexpression.h"

namespace dorvane {

// Resolves the field names of a parsed tree and converts its values to the
// types they are compared with (see FilterExpression::bind).  Throws
// DatabaseError naming the position.
void bindFilterTree(FilterNode &root, const QList<FilterField> &fields, const FormatSettings &fs);

std::unique_ptr<FilterNode> cloneTree(const FilterNode *node);

} // namespace dorvane
