#pragma once

#include "engine/filter/filterexpression.h"

namespace dorvane {

// The recursive-descent parser behind FilterExpression::parse.  Returns
// null for blank text.
std::unique_ptr<FilterNode> parseFilterText(const QString &text);

} // namespace dorvane
