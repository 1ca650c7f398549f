/*
 * Turns a column value's text into display text: decoding wins over lookup, and with neither on
 * the text passes through unchanged.
 */
#include "querydoc/decodetext.h"

#include "querydoc/lookupprops.h"
#include "querydoc/lookupsource.h"

namespace dorvane {

QString decodeText(TLookupProps &props, const QString &fieldText, Database *database)
{
    if (props.DoDecode) {
        if (fieldText.isEmpty())
            return props.DefaultVal();
        if (const QString *description = props.findDescription(fieldText))
            return *description;
        return props.HasDefault() ? props.DefaultVal() : QStringLiteral("???");
    }
    if (props.DoLookup) {
        if (fieldText.isEmpty())
            return props.DefaultVal();
        LookupSource &source = props.lookupSource();
        // open is called for every non-empty lookup; the source belongs to props and outlives this
        // call.
        source.open(database, props.LookupTable);
        const std::optional<QString> found = source.lookup(props.LookKey, props.LookRep, fieldText);
        return found ? *found : props.DefaultVal();
    }
    return fieldText;
}

} // namespace dorvane
