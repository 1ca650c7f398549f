#pragma once

#include "engine/fielddef.h"
#include "engine/indexdef.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace dorvane {

// What the commander's button rules need to know of one pane.
struct PaneStatus
{
    bool active = false;    // the pane's data source has an open data set
    bool canModify = false; // that data set can be modified
    bool isTable = false;   // and it is a table (not a query)
    bool connected = false; // the pane's database is connected
    bool tableListEmpty = true;
};

// Which of a pane's command buttons are enabled.
struct PaneButtons
{
    bool fastCopy = false;
    bool deleteAll = false;
    bool find = false;
    bool copyAll = false;
    bool tolmar = false;
    bool indexInfo = false;
    bool relations = false;

    bool operator==(const PaneButtons &) const = default;
};

// The copy modes of the batch mover; Copy makes a new table.
enum CopyMode : int { cmAppend = 0, cmUpdate = 1, cmAppendUpdate = 2, cmDelete = 3, cmCopy = 4 };

// The button rules of one pane (self), given the other pane and the copy
// mode.  Buttons whose windows are not part of the program yet (the query
// desktop, index information, relations) are left off by the caller.
PaneButtons paneButtons(const PaneStatus &self, const PaneStatus &other, int copyMode);

// The fields of a table's current index: the index of that name, or for an
// empty name the first primary index, split at ";".  The list stops at the
// first name that is not one of the fields; no matching index gives none.
QStringList keyFieldsOf(const IndexDefs &indexes, const QString &indexName,
                        const QStringList &fieldNames);

// One entry of a pane's table list: the text shown and the name a table is
// opened by.  For databases whose table names carry an owner the list shows
// the name alone; when two owners have tables of the same name, the owner is
// shown after it so that the two stay apart.
struct TableListEntry
{
    QString text;
    QString tableName;
};
std::vector<TableListEntry> tableListEntries(const QStringList &names, int kind);

// " Aliases: (3 Item(s))" and " Tables: (12 Item(s))".
QString aliasesCaption(int count);
QString tablesCaption(int count);

} // namespace dorvane
