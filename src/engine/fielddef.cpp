/*
 * Helpers over field definitions: name lookup without regard to case, splitting ';'-separated
 * field lists, and the fixed decimals of a type.
 */
#include "engine/fielddef.h"

#include <QStringList>

namespace dorvane {

int indexOfFieldDef(const FieldDefs &defs, QStringView name)
{
    // The first match wins; -1 when no definition has the name.
    for (int i = 0; i < defs.size(); ++i) {
        if (name.compare(defs[i].name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList splitFieldList(const QString &fields)
{
    QStringList result;
    for (QStringView part : QStringView(fields).split(u';')) {
        part = part.trimmed();
        if (!part.isEmpty())
            result.append(part.toString());
    }
    return result;
}

int fixedDecimals(FieldType type, int size, int precision)
{
    // A Float of size 0 has no fixed decimals.
    if (type == FieldType::Float)
        return size > 0 ? precision : -1;
    if (type == FieldType::BCD)
        return size;
    return -1;
}

} // namespace dorvane
