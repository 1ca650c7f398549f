#pragma once

#include "engine/drivers/sql/sqlcatalog.h"
#include "engine/filter/filterexpression.h"

#include <QString>
#include <QVariantList>
#include <optional>

namespace dorvane {

class SqlDialect;

// A condition with ? placeholders and the values to bind to them, in
// order: values of the engine's types, which the link converts for the
// server as it binds them.
struct SqlCondition
{
    QString sql;
    QVariantList binds;
};

// A bound filter as the condition of a WHERE on one table, whose columns
// are the filter's fields (a field's slot is its column), selecting exactly
// the rows that FilterExpression::matches accepts under options.  Names are
// the catalog's, quoted; every value the user wrote is bound, never put in
// the text.
//
// The engine's conditions have two values where SQL has three: a
// comparison with a null is false, and NOT of it is true.  NOT is therefore
// carried down to the comparisons, and a negated comparison admits the rows
// whose operands are null in so many words.
//
// nullopt when some part has no form the server would evaluate as the
// engine does: a calculated field, a comparison of bytes, a date with a
// date-time column, text whose case the server's LOWER cannot change.
std::optional<SqlCondition> sqlFilterCondition(const FilterNode &root, const FilterOptions &options,
                                               const SqlColumns &columns,
                                               const SqlDialect &dialect);

} // namespace dorvane
