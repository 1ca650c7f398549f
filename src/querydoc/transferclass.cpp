/*
 * Splits one entry of the context's table list into its table name and the optional flag word that
 * follows the first semicolon.
 */
#include "querydoc/transferclass.h"

#include "querydoc/querynames.h"

namespace dorvane {

TableNameEntry TableNameEntry::parse(const QString &entry)
{
    TableNameEntry result;
    const qsizetype semicolon = entry.indexOf(u';');
    if (semicolon < 0) {
        result.name = entry;
        return result;
    }
    result.name = entry.left(semicolon);
    result.flag = querynames::asciiUpper(entry.mid(semicolon + 1, 5)) == u"TRUE";
    return result;
}

} // namespace dorvane
