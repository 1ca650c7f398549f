#include "querydoc/lookupcontrol.h"

#include "engine/table.h"
#include "querydoc/lookupprops.h"
#include "querydoc/lookupsource.h"

#include <algorithm>

namespace dorvane {

int lookupPopupHeight(qint64 rows)
{
    return rows > 20 ? 400 : int(15 * std::max<qint64>(rows, 0) + 80);
}

LookupControlSpec describeLookupControl(TLookupProps &props, const QString &columnId,
                                        Database *database, const NameTaken &nameTaken)
{
    LookupControlSpec spec;
    spec.headLine = props.HeadLine;
    spec.field2 = props.Field2;
    spec.limit = props.Limit;
    spec.allDBFields = props.AllDBFields;
    const QString baseName = QStringLiteral("Lookup") + columnId;

    if (props.DoDecode) {
        props.freeLookupTable();
        spec.kind = LookupControlSpec::Kind::DecodeList;
        spec.name = baseName;
        spec.valueWidth = std::max(props.LookW - props.LookKeyW - 25, 1);
        spec.descriptionWidth = std::max(props.LookKeyW, 1);
        spec.rows.append(QStringLiteral("Value;description"));
        if (!props.DecodeValues().isEmpty())
            spec.rows.append(props.DecodeValues().split(u','));
        spec.height = lookupPopupHeight(spec.rows.size() - 1);
        return spec;
    }
    if (props.DoLookup) {
        LookupSource &source = props.lookupSource();
        source.open(database, props.LookupTable);
        spec.kind = LookupControlSpec::Kind::TableLookup;
        int number = 0;
        while (nameTaken && nameTaken(baseName + QString::number(number)))
            ++number;
        spec.name = baseName + QString::number(number);
        spec.table = source.table();
        spec.tableName = props.LookupTable;
        spec.keyField = props.LookKey;
        spec.shownField = props.LookRep;
        spec.valueWidth = std::max((props.LookW - props.LookKeyW - 25) / 5, 1);
        spec.descriptionWidth = std::max(props.LookKeyW / 5 - 25, 1);
        spec.height = lookupPopupHeight(spec.table->recordCount());
        return spec;
    }
    props.freeLookupTable();
    return spec;
}

void buildLookupControl(TLookupProps &props, const QString &columnId, Database *database,
                        const NameTaken &nameTaken, const LookupControlBuilder &builder)
{
    if (builder)
        builder(describeLookupControl(props, columnId, database, nameTaken));
}

} // namespace dorvane
