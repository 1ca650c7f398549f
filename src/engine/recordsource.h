#pragma once

#include "common/errors.h"
#include "engine/fielddef.h"
#include "engine/filter/filterexpression.h"
#include "engine/indexdef.h"
#include "engine/record.h"

#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

namespace dorvane {

struct LocateOptions
{
    bool caseInsensitive = false;
    // Text keys match field values that start with them.
    bool partialKey = false;
};

// What a driver gives a data set: the rows of one table or query result in
// one order, addressed by position (0-based, within the current index and
// range).  A data set on top of it keeps the state machine, the current
// record, fields, filters, bookmarks, events and links; a driver only reads
// and writes rows.
//
// Scale: rowCount must not read the rows (a file header, one COUNT(*)), and
// readRow(n) must not read the rows before n (record numbers, key ranges or
// LIMIT/OFFSET).  Drivers that fetch in pages keep their own bounded cache.
//
// Values: a null is an invalid QVariant; others have the value type of their
// field type (see valueMetaType), text already decoded from the table's code
// page.
class RecordSource
{
public:
    virtual ~RecordSource() = default;

    virtual FieldDefs fieldDefs() const = 0;

    virtual qint64 rowCount() = 0;
    // Whether a row stands at position, for sources whose count costs more
    // than finding that out (a query result counts itself by running its
    // statement once more).
    virtual bool hasRow(qint64 position) { return position >= 0 && position < rowCount(); }
    // Fills the first fieldDefs().size() slots of out (sized by the caller,
    // possibly larger) and out.rowId.  False when position is out of range.
    // Use the assign helpers of record.h so that a reused record does not
    // allocate.
    virtual bool readRow(qint64 position, Record &out) = 0;
    // Where a row stands now, or -1 when it is gone or outside the range.
    virtual qint64 positionOf(const RowId &id) = 0;

    // A row's fields one at a time, where a source decodes each field on
    // its own (table files): a data set filtering row by row then decodes
    // only the fields its filter looks at, as far as the filter gets (see
    // SourceRow).  openRow makes the row at position the open row, false
    // when position is out of range as with readRow; readField gives one
    // field of the open row as readRow gives it.  The open row lasts until
    // any other call of the source.  Sources that read whole rows only
    // keep canReadFields false.
    virtual bool canReadFields() const { return false; }
    virtual bool openRow(qint64 position)
    {
        Q_UNUSED(position);
        return false;
    }
    virtual void readField(int slot, QVariant &out)
    {
        Q_UNUSED(slot);
        Q_UNUSED(out);
    }

    // Writing.  canModify is false for read-only opens and results that
    // cannot be written back.  Write calls throw DatabaseError and leave the
    // stored rows unchanged on failure.  insertRow and updateRow return the
    // row's id afterwards (an update may change a key).  oldValues are the
    // values as read, for drivers that write back by key.
    virtual bool canModify() const = 0;
    // Damage found in the files while opening or reading that still leaves
    // rows to read (a file cut short, an index that lags): one sentence
    // each, naming the file, for the user to see.  Reading never repairs.
    virtual QStringList warnings() const { return {}; }
    // Record locks, where the format has them: taken when a data set starts
    // to edit a row and released at its post or cancel, so that no other
    // data set or process changes the row meanwhile.  False when another
    // holds the row's lock.  After the lock, readRow gives what is stored
    // now.  Sources without record locks have nothing to do.
    virtual bool hasRowLocks() const { return false; }
    virtual bool lockRow(const RowId &id)
    {
        Q_UNUSED(id);
        return true;
    }
    virtual void unlockRow(const RowId &id) { Q_UNUSED(id); }
    virtual RowId insertRow(const Record &values) = 0;
    // Whether a value (of its field's type) would be stored as it is in
    // field slot: General, or why insertRow would refuse it (too long, out
    // of range).  Defined by valueFitsField unless the table stores it in
    // its own way (bytes of a code page, numbers of a fixed width).
    virtual DatabaseErrorKind checkValue(int slot, const QVariant &value) const;
    virtual RowId updateRow(const RowId &id, const Record &oldValues, const Record &newValues) = 0;
    virtual void deleteRow(const RowId &id, const Record &oldValues) = 0;

    // Positions (ascending) of the rows whose fields equal values, when an
    // index lets the driver find them without a scan; nullopt when it
    // cannot, and the data set scans.  values are converted to the fields'
    // types already.
    virtual std::optional<std::vector<qint64>> findRows(const std::vector<int> &fieldNos,
                                                        const QVariantList &values,
                                                        const LocateOptions &options)
    {
        return std::nullopt;
    }

    // Limits the rows to those a bound filter accepts, when the driver can
    // evaluate it itself (an SQL WHERE with bound values, so that counts and
    // pages stay cheap); null removes the limit.  Return false when it
    // cannot (a calculated field has a slot at or beyond fieldDefs().size())
    // and the data set filters row by row instead.
    virtual bool setFilter(const FilterExpression *filter, const FilterOptions &options)
    {
        return false;
    }

    // Drop cached rows and counts after changes made elsewhere.
    virtual void refresh() {}
    // Write buffered changes to disk now (drivers that buffer writes).
    virtual void flush() {}

    // Rows written one after another in bulk (a mass update).  A source
    // that reads a row back after writing it, for what the server made of
    // it (a trigger's values), may keep the values written instead while
    // the batch lasts; its end says whether it did, and the rows are then
    // read anew.
    virtual void beginWriteBatch() {}
    virtual bool endWriteBatch() { return false; }
};

// A source over one table: index orders, keys and ranges.
class TableSource : public RecordSource
{
public:
    virtual IndexDefs indexDefs() = 0;
    // The index that orders the rows; empty selects the primary index, or
    // the natural order when the table has none.  Throws DatabaseError for
    // an unknown name.
    virtual void setIndexName(const QString &name) = 0;
    virtual QString indexName() const = 0;
    // The fields of the current order (empty in natural order).
    virtual QStringList indexFieldNames() const = 0;

    // The first row whose leading index fields equal key (exact) or, with
    // nearest, the first row at or after key; -1 when there is none.  key
    // may hold fewer values than the index has fields; values are converted
    // to the fields' types already.
    virtual qint64 findKey(const QVariantList &key, bool nearest) = 0;
    // Limits the rows to those whose leading index fields lie between start
    // and end, both included; an empty list leaves that end open.
    virtual void setRange(const QVariantList &start, const QVariantList &end) = 0;
    virtual void cancelRange() = 0;

    // Deletes every row of the table.
    virtual void emptyTable() = 0;

    // Holds the table's write lock across several writes (a statement or a
    // transaction that reads before it writes), so that no other writer
    // changes the table in between; nested with the lock each write takes.
    // Waits a while for it, then throws DatabaseError.  Tables without a
    // lock of their own have nothing to do.
    virtual void holdWriteLock() {}
    virtual void releaseWriteLock() {}
    // Many inserts in a row (a bulk load): from beginBulkWrite to
    // endBulkWrite the table's write lock is held, and a source may keep its
    // indexes, counts and blocks in memory and write them once; endBulkWrite
    // writes them, so that readers then see every row written.  A failure
    // in between leaves the files to the transaction around the load.
    virtual void beginBulkWrite() { holdWriteLock(); }
    virtual void endBulkWrite() { releaseWriteLock(); }
    // The table's files were put back underneath it (a rolled back
    // transaction, after a flush): closing it must write nothing more.
    virtual void abandonWrites() {}
};

} // namespace dorvane
