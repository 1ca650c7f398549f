#pragma once

#include "engine/drivers/standard/paradox/pxheader.h"
#include "engine/indexdef.h"

#include <QList>
#include <QString>

namespace dorvane::paradox {

// A secondary index of a table as its .Xnn/.XGn file describes it.  The
// .Xnn file is itself a keyed table of (index fields, primary key, block
// hint); its header lists the table's field numbers and the index's name.
// Single-field indexes live in .Xnn (nn the field number in hex) or, when
// case-insensitive, in .XGn like composite ones.
struct PxSecondaryIndex
{
    QString path;
    IndexDef def;
    QList<int> fields; // 0-based table field numbers
    bool readable = false;
    PxHeader header; // of the .X file, when readable
    // Why this program cannot keep the index up to date (empty when it can).
    QString problem;
};

// Every .Xnn/.XGn file of the table (unreadable ones with readable false:
// their presence still matters to writers).
QList<PxSecondaryIndex> readSecondaryIndexes(const QString &tablePath, const PxHeader &table);

// The table's secondary index files (.Xnn, .Ynn, .XGn, .YGn).
QStringList secondaryIndexFiles(const QString &tablePath);

} // namespace dorvane::paradox
