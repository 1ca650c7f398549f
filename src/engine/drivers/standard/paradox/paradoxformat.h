#pragma once

#include "engine/drivers/standard/tableformat.h"

#include <memory>

namespace dorvane {

// Paradox tables (.db with .px, .mb, .val, .Xnn/.Ynn): the directory
// driver's home format.
std::unique_ptr<TableFormat> makeParadoxFormat();

struct ParadoxCreateOptions
{
    // 3 (3.0), 35 (3.5), 4, 5 or 7.
    int version = 7;
    int codePage = 1250;
    // 1, 2, 3, 4, 8, 16 or 32; 0 picks 4 KiB, or more for long records.
    int blockSizeKiB = 0;
    // The name the table's files keep inside; empty: the file's base name
    // (see TableFormat::create).
    QString storedName;
};

// Creates an empty table, replacing one of that name with its companion
// files.  A primary index in indexes makes it keyed: its fields must be the
// table's first fields, in order.  Throws DatabaseError for what the chosen
// version cannot hold.
void createParadoxTable(const QString &tablePath, const FieldDefs &fields, const IndexDefs &indexes,
                        const DirectoryContext &context, const ParadoxCreateOptions &options = {});

} // namespace dorvane
