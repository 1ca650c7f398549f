/*
 * Copies a data set's records into a table by matching field names, through a BatchMove inside a
 * transaction of the target's database. Without a new layout, exportToTable fills the target as it
 * stands, emptying it unless appending. With a layout it fills a LayoutTable under its fill name
 * and commits it, then reopens the target under its own name. If anything fails, the name is
 * restored and the made table is dropped.
 */
#include "transfer/ascii/tableexport.h"

#include "common/errors.h"
#include "engine/batchmove.h"
#include "engine/database.h"
#include "engine/dataset.h"
#include "engine/field.h"
#include "engine/owntransaction.h"
#include "engine/table.h"
#include "transfer/ascii/layouttable.h"

#include <QScopeGuard>
#include <optional>

namespace dorvane {

namespace {

// The records of source into target (open), by field name, in one
// transaction; target emptied first unless append.
void moveRecords(DataSet &source, Table &target, bool empty, const AsciiCallbacks &callbacks)
{
    // Each mapping is "target=source", for example "City=City". The target's spelling of the name
    // is used. Source fields the target lacks, or holds read-only, are left out.
    QStringList mappings;
    for (int i = 0; i < source.fieldCount(); ++i) {
        const QString name = source.field(i)->fieldName();
        if (Field *f = target.findField(name); f && !f->isReadOnly())
            mappings << f->fieldName() + u'=' + name;
    }
    std::optional<OwnTransaction> transaction;
    // A transaction is taken only when the target has a database to run it on.
    if (Database *db = target.database())
        transaction.emplace(*db);
    // Emptying comes after the transaction starts, so it falls under the same transaction as the
    // moves.
    if (empty)
        target.emptyTable();
    BatchMove move;
    move.setSource(&source);
    move.setDestination(&target);
    move.setMappings(mappings);
    move.setRecordCount(0);
    if (callbacks.beginProgress)
        callbacks.beginProgress(QStringLiteral("Exporting..."), 100);
    // The guard ends progress on every exit, including when execute() throws.
    const auto end = qScopeGuard([&callbacks] {
        if (callbacks.endProgress)
            callbacks.endProgress();
    });
    move.setProgressHandler([&callbacks](int percent, const QString &message) {
        // With no progress callback the move always continues; otherwise the callback's false
        // cancels it.
        return !callbacks.progress || callbacks.progress(percent, message);
    });
    move.execute();
    // This is reached only when execute() returned, so a failed or cancelled move never commits.
    if (transaction)
        transaction->commit();
}

} // namespace

void exportToTable(DataSet &source, Table &target, const TGlobalAsciiPty *newLayout, bool append,
                   const AsciiCallbacks &callbacks)
{
    // This is the plain path: the target keeps its table and its name.
    if (!newLayout) {
        if (!target.isActive())
            target.open();
        moveRecords(source, target, !append, callbacks);
        return;
    }
    if (!target.database())
        throw DatabaseError(QStringLiteral("The table to export into has no database"));
    const QString name = target.tableName();
    // The optional lets the catch block destroy the LayoutTable explicitly, after the target is
    // closed.
    std::optional<LayoutTable> made;
    try {
        made.emplace(*target.database(), name, *newLayout);
        target.close();
        target.setTableName(made->fillName());
        target.open();
        // No emptying here, because a freshly made table has no records.
        moveRecords(source, target, false, callbacks);
        target.close();
        // Commit runs while the target is closed, so the swap does not meet an open table.
        made->commit();
        target.setTableName(name);
        target.open();
    } catch (...) {
        // Closed before a table made for the export is taken back.
        target.close();
        target.setTableName(name);
        // Resetting runs the LayoutTable destructor, which drops the uncommitted table once
        // nothing has it open.
        made.reset();
        throw;
    }
}

} // namespace dorvane
