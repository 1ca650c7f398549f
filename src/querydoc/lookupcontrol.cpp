/*
 * Turns a column's lookup settings into a widget-free pop-up description and hands it to the
 * window layer's builder. describeLookupControl chooses the kind, decode list before table lookup,
 * and either opens the lookup table through the settings' LookupSource or frees it.
 */
#include "querydoc/lookupcontrol.h"

#include "engine/table.h"
#include "querydoc/lookupprops.h"
#include "querydoc/lookupsource.h"

#include <algorithm>

namespace dorvane {

int lookupPopupHeight(qint64 rows)
{
    // Example: 10 rows give 15 * 10 + 80 = 230; 20 rows give 380; 21 or more give 400; a negative
    // count is treated as 0, giving 80.
    return rows > 20 ? 400 : int(15 * std::max<qint64>(rows, 0) + 80);
}

LookupPopupDescription describeLookupControl(TLookupProps &props, const QString &columnId,
                                             Database *database, const NameTaken &nameTaken)
{
    LookupPopupDescription popup;
    popup.headLine = props.HeadLine;
    popup.field2 = props.Field2;
    popup.limit = props.Limit;
    popup.allDBFields = props.AllDBFields;
    const QString baseName = QStringLiteral("Lookup") + columnId;

    if (props.DoDecode) {
        props.freeLookupTable();
        popup.kind = LookupPopupDescription::Kind::DecodeList;
        popup.name = baseName;
        // Example: LookW 400 and LookKeyW 300 give a value width of 75 and a description width of
        // 300.
        popup.valueWidth = std::max(props.LookW - props.LookKeyW - 25, 1);
        popup.descriptionWidth = std::max(props.LookKeyW, 1);
        popup.rows.append(QStringLiteral("Value;description"));
        if (!props.DecodeValues().isEmpty())
            popup.rows.append(props.DecodeValues().split(u','));
        // The title row is not counted as a listed row.
        popup.height = lookupPopupHeight(popup.rows.size() - 1);
        return popup;
    }
    if (props.DoLookup) {
        LookupSource &source = props.lookupSource();
        source.open(database, props.LookupTable);
        popup.kind = LookupPopupDescription::Kind::TableLookup;
        int number = 0;
        // Example: with "LookupC0" and "LookupC1" taken, the pop-up is named "LookupC2".
        while (nameTaken && nameTaken(baseName + QString::number(number)))
            ++number;
        popup.name = baseName + QString::number(number);
        popup.table = source.table();
        popup.tableName = props.LookupTable;
        popup.keyField = props.LookKey;
        popup.shownField = props.LookRep;
        // These settings are divided by 5 here; the defaults 400 and 300 give widths of 15 and 35.
        popup.valueWidth = std::max((props.LookW - props.LookKeyW - 25) / 5, 1);
        popup.descriptionWidth = std::max(props.LookKeyW / 5 - 25, 1);
        popup.height = lookupPopupHeight(popup.table->recordCount());
        return popup;
    }
    props.freeLookupTable();
    return popup;
}

void buildLookupControl(TLookupProps &props, const QString &columnId, Database *database,
                        const NameTaken &nameTaken, const LookupControlBuilder &builder)
{
    // Without a builder the lookup table is neither opened nor freed.
    if (builder)
        builder(describeLookupControl(props, columnId, database, nameTaken));
}

} // namespace dorvane
