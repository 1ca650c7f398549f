#pragma once

#include "engine/fielddef.h"
#include "engine/memory/memoryvarstore.h"

#include <QVariant>
#include <cstddef>
#include <vector>

namespace dorvane {

class Record;

// The byte layout of one row of an in-memory table: a bitmap of present
// values, then one fixed-width cell per field.  Numbers, dates and booleans
// sit in the row itself (dates as Julian days, times as milliseconds);
// text (UTF-16) and bytes sit in the MemoryVarStore and the row keeps a
// VarRef.  Cells are read and written with memcpy, so the layout is packed.
class MemoryRowLayout
{
public:
    enum class Storage : quint8 {
        Int16,
        UInt16,
        Int32,
        Double,
        Int64,
        Bool,
        Date,
        Time,
        DateTime,
        Text,
        Bytes
    };

    explicit MemoryRowLayout(const FieldDefs &fields);

    int rowSize() const { return m_rowSize; }
    int fieldCount() const { return int(m_cells.size()); }
    FieldType fieldType(int field) const { return m_cells[field].type; }
    bool isText(int field) const { return m_cells[field].storage == Storage::Text; }

    bool isNull(const std::byte *row, int field) const
    {
        return (std::to_integer<unsigned>(row[field >> 3]) & (1u << (field & 7))) == 0;
    }

    // Reads every field of the row into the first slots of out.
    void read(const std::byte *row, const MemoryVarStore &vars, Record &out) const;
    QVariant value(const std::byte *row, const MemoryVarStore &vars, int field) const;
    // Text cells as a view into the var store (valid while the value lives).
    QStringView text(const std::byte *row, const MemoryVarStore &vars, int field) const;

    // Writes one value (of the field's value type, or convertible to it);
    // releases the var data the cell held before.
    void write(std::byte *row, MemoryVarStore &vars, int field, const QVariant &value) const;
    // Releases every var value of the row (before the row is freed).
    void releaseAll(std::byte *row, MemoryVarStore &vars) const;

    // Orders two non-null cells of a field, or a cell and a value of the
    // field's value type.
    int compareCells(const std::byte *a, const std::byte *b, const MemoryVarStore &vars, int field,
                     Qt::CaseSensitivity cs) const;
    int compareCellValue(const std::byte *row, const MemoryVarStore &vars, int field,
                         const QVariant &value, Qt::CaseSensitivity cs) const;

private:
    struct Cell
    {
        FieldType type;
        Storage storage;
        int offset;
    };
    void setPresent(std::byte *row, int field, bool present) const;
    VarRef varRef(const std::byte *row, int field) const;

    std::vector<Cell> m_cells;
    int m_rowSize = 0;
};

} // namespace dorvane
