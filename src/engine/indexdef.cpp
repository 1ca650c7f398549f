#include "engine/indexdef.h"

#include "engine/fielddef.h"

namespace dorvane {

QStringList IndexDef::fieldList() const
{
    return splitFieldList(fields);
}

int findIndexDef(const IndexDefs &defs, const QString &indexName)
{
    for (int i = 0; i < defs.size(); ++i) {
        if (indexName.isEmpty() ? defs[i].primary
                                : defs[i].name.compare(indexName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace dorvane
