#include "engine/sqlparams.h"

#include "engine/drivers/sql/sqltokens.h"

namespace dorvane {

QStringList sqlParamNames(const QString &sql)
{
    // The same tokens the drivers bind from: what is listed here is what
    // they look for, also inside dollar quotes and next to :: casts.
    QStringList names;
    for (const SqlToken &t : tokenizeSql(sql)) {
        if (t.kind == SqlToken::Param && !names.contains(t.text, Qt::CaseInsensitive))
            names.append(t.text);
    }
    return names;
}

} // namespace dorvane
