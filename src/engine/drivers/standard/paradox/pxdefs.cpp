#include "engine/drivers/standard/paradox/pxdefs.h"

#include "engine/drivers/standard/paradox/pxfile.h"
#include "engine/drivers/standard/paradox/pxvalues.h"

namespace dorvane::paradox {

FieldDefs fieldDefsOf(const PxHeader &h, const QList<bool> &required)
{
    FieldDefs defs;
    for (int i = 0; i < h.fields.size(); ++i) {
        const PxField &f = h.fields[i];
        FieldDef def(f.name, engineType(f.type));
        if (f.type == PxType::Alpha || f.type == PxType::Bytes) {
            def.size = f.size;
        } else if (isBlobType(f.type)) {
            def.size = f.size - kBlobPointerSize;
        } else if (f.type == PxType::Bcd) {
            def.size = f.decimals;
            def.precision = 32;
        }
        def.required = required.value(i, false);
        defs.append(def);
    }
    return defs;
}

IndexDefs indexDefsOf(const PxHeader &h, const QList<PxSecondaryIndex> &secondaries)
{
    IndexDefs defs;
    if (h.fileType == kKeyedTable) {
        IndexDef primary;
        QStringList names;
        for (int i = 0; i < h.keyFields; ++i)
            names.append(h.fields[i].name);
        primary.fields = names.join(u';');
        primary.primary = true;
        primary.unique = true;
        defs.append(primary);
    }
    for (const PxSecondaryIndex &index : secondaries)
        if (index.readable)
            defs.append(index.def);
    return defs;
}

PxHeader readTableHeader(const QString &tablePath)
{
    PxFile file;
    file.open(tablePath, false);
    return readHeader(file);
}

} // namespace dorvane::paradox
