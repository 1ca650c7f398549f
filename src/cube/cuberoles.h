#pragma once

#include <QString>
#include <vector>

namespace dorvane {

class TTolmarDoc;

// What a field of a grouped result is to the cube: a GROUP BY field (a
// dimension), a SUM or a COUNT (a summary), or anything else.
struct CubeFieldRole
{
    enum Kind { GroupBy, Sum, Count, Other };
    Kind kind = Other;
    // How a message names the field: its text in the select list, or the
    // document column's caption.
    QString label;
    // The result field: by name when known (a document's bound field),
    // else by its position in the result (the select list's order).
    QString fieldName;
    int position = -1;
};

// The dimensions (the leading GROUP BY fields) and summaries (the trailing
// SUM and COUNT fields) of a result.
struct CubeRoles
{
    std::vector<CubeFieldRole> dimensions;
    std::vector<CubeFieldRole> summaries;
};

constexpr int kMaxCubeDimensions = 5;
constexpr int kMaxCubeSummaries = 10;

// The roles of fields in result order.  Refused with an Error naming the
// field and repeating the rule: a field after the first summary that is no
// SUM or COUNT, one before it that is no GROUP BY field (AVG, MIN and MAX
// are no summaries: the cube adds its cells up, and averages do not add),
// no dimension or no summary, more than kMaxCubeDimensions dimensions or
// kMaxCubeSummaries summaries.
CubeRoles cubeRoles(const std::vector<CubeFieldRole> &fields);

// The roles of a bare statement's select list: SUM(...) and COUNT(...)
// items (renamed or not) are summaries, the other items before them
// dimensions.  A statement whose select list cannot be read is refused.
CubeRoles cubeRolesOfSelect(const QString &sql);

// The roles of a document's visible columns of its first union level in
// their order: grouping "GROUP BY" a dimension, "SUM" and "COUNT"
// summaries.  Columns bound to a result field are named by it.
CubeRoles cubeRolesOfDocument(const TTolmarDoc &doc);

// The rule the refusals repeat (the Decision support button's hint).
QString cubeRoleRule();

} // namespace dorvane
