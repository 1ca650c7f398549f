#pragma once

#include "common/errors.h"
#include "engine/fielddef.h"
#include "engine/record.h"

#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace dorvane {

class TableSource;

// Whether a value fits a field of a definition as SQL databases count:
// text by characters and binary values by bytes against the size (when it
// has one), integers by the type's range, BCD by its digits.  General when
// it fits.
DatabaseErrorKind valueFitsField(const FieldDef &def, const QVariant &value);

// Adds new rows to one table, many at a time: the way a batch move writes.
// Rows hold the values of the fields it was opened for, in that order
// (fieldDefs()); the table's other fields take their defaults.
class RowWriter
{
public:
    virtual ~RowWriter() = default;

    virtual const FieldDefs &fieldDefs() const = 0;

    // How many rows writeRows takes at once.  Writers whose rows cannot be
    // taken back one by one once written say 1.
    virtual int chunkSize() const { return 1; }
    // Writes rows[first, first + count): all of them or, when it throws
    // DatabaseError, none.  The caller keeps a transaction open around the
    // whole move.
    virtual void writeRows(const std::vector<Record> &rows, size_t first, size_t count) = 0;

    // Writers that wait on a server can hand it rows and return before it
    // has taken them, so that the caller reads the next rows meanwhile:
    // writeRowsAhead starts a write as writeRows does, and settle() waits
    // for it and throws as writeRows would have.  Until settle() nothing
    // else may use the connection, and the caller keeps the rows (a write
    // that fails as a whole is done again row by row).  Others write at
    // once.
    virtual bool writesAhead() const { return false; }
    virtual void writeRowsAhead(const std::vector<Record> &rows, size_t first, size_t count)
    {
        writeRows(rows, first, count);
    }
    virtual void settle() {}

    // Whether a value fits field column as the table stores it (a table
    // file counts the bytes of its code page and the width of its numbers);
    // General when it does.
    virtual DatabaseErrorKind checkValue(int column, const QVariant &value) const;
    // The value cut to fit when it is text or bytes too long; the value
    // unchanged otherwise.
    QVariant trimValue(int column, const QVariant &value) const;

    // Makes every written row visible to readers (buffered writers).
    virtual void finish() {}
};

// The plain writer: one insert per row through the table's own source,
// which every driver has.
//
// The rows go in as one bulk write of the source (TableSource::
// beginBulkWrite), ended and begun again every few thousand rows so that
// the table's files, and readers of them, catch up while the load runs.
class TableRowWriter : public RowWriter
{
public:
    // fieldNames are the table's fields to fill, in row order.
    TableRowWriter(std::unique_ptr<TableSource> source, const QStringList &fieldNames);
    ~TableRowWriter() override;

    const FieldDefs &fieldDefs() const override { return m_defs; }
    void writeRows(const std::vector<Record> &rows, size_t first, size_t count) override;
    DatabaseErrorKind checkValue(int column, const QVariant &value) const override;
    void finish() override;

private:
    std::unique_ptr<TableSource> m_source;
    FieldDefs m_defs;
    std::vector<int> m_slots; // the table's slot of each column
    bool m_inOrder = false;   // the columns are the table's fields, in order
    Record m_record;
    bool m_bulk = false;       // a bulk write of the source is open
    qint64 m_sinceCatchUp = 0; // rows written since the files caught up
};

} // namespace dorvane
