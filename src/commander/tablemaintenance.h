#pragma once

#include "engine/indexdef.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace dorvane {

class Connection;
class DataSet;

// What the commander's table maintenance does, without windows: the index
// window's lists and the Index info hint, the repair of a folder of tables,
// emptying a pane's data set and the table tool's arguments.

// The entry of the index window that stands for a nameless (primary) index.
QString primaryIndexEntry();

// The index window's list: each index's name, "PRIMARY" for a nameless one.
QStringList indexEntries(const IndexDefs &indexes);
// The entry of the index a table with that index name orders by, -1 when
// there is none (no primary index for an empty name).
int currentIndexEntry(const IndexDefs &indexes, const QString &indexName);
// The index name an entry stands for: empty for "PRIMARY".
QString indexNameOfEntry(const QString &entry);

// The two lower lists of the index window for an entry: the index's fields
// (an expression index shows its expression), and its properties in the
// order PRIMARY, UNIQUE, DESCENDING, EXPRESSION, CASE SENSITIVE.  Both are
// empty for an entry that names no index.
struct IndexDetails
{
    QStringList fields;
    QStringList properties;
};
IndexDetails indexDetails(const IndexDefs &indexes, const QString &entry);

// The Index info button's hint for a table's index: "Index Name: NAME" (or
// "Primary"), a blank line, "Fields:" and the fields, lines ending in CR LF.
// Empty when the table has no such index.
QString indexDescription(const IndexDefs &indexes, const QString &indexName);

// Reindexes and then packs each table of a folder database, each in its
// own format.  A table that fails either step is listed ("Reindex problem:
// NAME", "Pack problem: NAME", each with the reason) and the others go on.
// step is told what is about to run ("Reindexing NAME", "Packing NAME").
// The tables must be closed.
QStringList repairTables(Connection &connection, const QStringList &tableNames,
                         const std::function<void(const QString &text)> &step = {});

// What Delete All asks before it deletes: "You are about to delete all
// records! Are you sure?", or, when a filter (or a range) narrows what the
// data set shows, how many records that leaves, the only ones that go.
QString deleteAllQuestion(DataSet &dataSet);

// The file the table tool gets for a table of a database with these
// parameters: the table's file when the database is a folder of tables
// (found in any letter case, ".db" or ".dbf" added to a bare name); empty
// otherwise or when there is no such file.
QString tableToolFile(const QStringList &databaseParams, const QString &tableName);

} // namespace dorvane
