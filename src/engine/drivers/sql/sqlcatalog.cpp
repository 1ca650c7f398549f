#include "engine/drivers/sql/sqlcatalog.h"

namespace dorvane {

IndexDefs indexDefsOf(const SqlIndexes &indexes)
{
    IndexDefs defs;
    defs.reserve(indexes.size());
    for (const SqlIndex &ix : indexes)
        defs.append(ix.def);
    return defs;
}

} // namespace dorvane
