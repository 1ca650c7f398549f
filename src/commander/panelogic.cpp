/*
 * Pure rules behind the commander's panes, free of widgets: which command buttons a pane enables,
 * judged from its own status and the other pane's, the key fields of a table's current index, the
 * texts of a pane's table list and the captions above its lists. Callers pass in status, indexes
 * and names, and they apply the results themselves.
 */
#include "commander/panelogic.h"

#include "dbaccess/databasekind.h"

#include <QHash>

namespace dorvane {

PaneButtons paneButtons(const PaneStatus &self, const PaneStatus &other, int copyMode)
{
    PaneButtons b;
    // Fast copy writes into the other pane, so that pane must be an open, modifiable table, and
    // the Copy mode rules it out.
    b.fastCopy =
        self.active && other.active && other.canModify && other.isTable && copyMode != cmCopy;
    b.deleteAll = self.active && self.canModify;
    b.find = self.active;
    b.copyAll = self.active && other.connected && other.isTable;
    // Only this button depends on the table list rather than on an open data set.
    b.tolmar = !self.tableListEmpty;
    b.indexInfo = self.active && self.isTable;
    b.relations = self.active && self.isTable;
    return b;
}

QStringList keyFieldsOf(const IndexDefs &indexes, const QString &indexName,
                        const QStringList &fieldNames)
{
    QStringList keys;
    const int at = findIndexDef(indexes, indexName);
    if (at < 0)
        return keys;
    // The index's field text is split at ";", each part trimmed and matched case-insensitively;
    // for "Name; Id" and fieldNames {"ID", "NAME"} the result is {"NAME", "ID"}, in the spelling
    // of fieldNames.
    for (const QString &name : indexes[at].fields.split(u';', Qt::SkipEmptyParts)) {
        const QString field = name.trimmed();
        const auto it = std::find_if(fieldNames.begin(), fieldNames.end(), [&](const QString &f) {
            return f.compare(field, Qt::CaseInsensitive) == 0;
        });
        // Stopping rather than skipping keeps the result a leading run of the index's fields.
        if (it == fieldNames.end())
            break;
        keys.append(*it);
    }
    return keys;
}

std::vector<TableListEntry> tableListEntries(const QStringList &names, int kind)
{
    std::vector<TableListEntry> entries;
    entries.reserve(names.size());
    QHash<QString, int> uses;
    // All short names are counted first, upper-cased, so a clash is known before the first entry
    // is made.
    for (const QString &name : names)
        ++uses[ShortTableName(name, kind).toUpper()];
    for (const QString &name : names) {
        const QString shortName = ShortTableName(name, kind);
        if (uses.value(shortName.toUpper()) > 1 && shortName != name) {
            // When the short name ends the full name after one separator, this keeps what comes
            // before it: "SALES.ORDERS" with short name "ORDERS" gives left(12 - 6 - 1 = 5), that
            // is "SALES".
            const QString owner = name.left(name.size() - shortName.size() - 1);
            entries.push_back({QStringLiteral("%1 (%2)").arg(shortName, owner), name});
        } else {
            entries.push_back({shortName, name});
        }
    }
    return entries;
}

QString aliasesCaption(int count)
{
    return QStringLiteral(" Aliases: (%1 Item(s))").arg(count);
}

QString tablesCaption(int count)
{
    return QStringLiteral(" Tables: (%1 Item(s))").arg(count);
}

} // namespace dorvane
