#pragma once

#include "engine/fielddef.h"
#include "engine/indexdef.h"
#include "engine/memory/memoryrowlayout.h"
#include "engine/memory/memoryvarstore.h"

#include <QVariantList>
#include <memory>
#include <vector>

namespace dorvane {

class Record;

// One index of an in-memory table: the row slots sorted by the key fields
// (then by slot, so that the order is total and a slot's position can be
// found by binary search).
struct MemoryIndex
{
    IndexDef def;
    std::vector<int> fieldNos;
    Qt::CaseSensitivity cs = Qt::CaseSensitive;
    std::vector<quint32> order;
};

// The rows and indexes of one in-memory table, shared by every cursor open
// on it.  Rows live in fixed-size slots of MemoryRowLayout bytes, allocated
// in chunks; a slot number is the row's identity for its whole life (slots
// of deleted rows are not reused until the table is emptied, so bookmarks
// never point at another row).  The natural order is ascending slots.
class MemoryStore
{
public:
    // Throws DatabaseError for duplicate or unknown field names, expression
    // indexes and more than one primary index.
    MemoryStore(const FieldDefs &fields, const IndexDefs &indexes);
    ~MemoryStore();
    MemoryStore(const MemoryStore &) = delete;
    MemoryStore &operator=(const MemoryStore &) = delete;

    const FieldDefs &fieldDefs() const { return m_fields; }
    IndexDefs indexDefs() const;
    const MemoryRowLayout &layout() const { return m_layout; }
    // Changes with every write, so cursors know when cached bounds are stale.
    quint64 version() const { return m_version; }

    int indexCount() const { return int(m_indexes.size()); }
    const MemoryIndex &index(int i) const { return m_indexes[i]; }
    // The index for a name (empty: the primary index), -1 when an empty name
    // finds no primary index; throws DatabaseError for an unknown name.
    int resolveIndex(const QString &name) const;

    qint64 rowCount() const;
    quint32 naturalSlot(qint64 position) const;
    qint64 naturalPosition(quint32 slot) const;
    bool isLive(quint32 slot) const { return naturalPosition(slot) >= 0; }

    qint64 indexPosition(int index, quint32 slot) const;
    // Positions in an index between lo and hi: the first whose key is not
    // below key (lowerBound) or is above it (upperBound), comparing only the
    // leading key.size() fields.
    qint64 lowerBound(int index, const QVariantList &key, qint64 lo, qint64 hi) const;
    qint64 upperBound(int index, const QVariantList &key, qint64 lo, qint64 hi) const;
    int compareKey(int index, quint32 slot, const QVariantList &key) const;

    void readRow(quint32 slot, Record &out) const;

    // Writes throw DatabaseError ("Key violation") and change nothing when a
    // unique index would hold a key twice.  Values must have their fields'
    // value types (or convert to them).
    quint32 insert(const Record &values);
    void update(quint32 slot, const Record &values);
    void remove(quint32 slot);
    void clear();

    // Cursor bookkeeping for exclusive opens.
    void attach(const QString &tableName, bool exclusive);
    void detach(bool exclusive);

private:
    std::byte *rowData(quint32 slot) const;
    quint32 allocateSlot();
    void materializeNatural();
    int compareRows(const MemoryIndex &ix, const std::byte *a, const std::byte *b) const;
    int compareRowKey(const MemoryIndex &ix, const std::byte *row, const QVariantList &key) const;
    bool lessInIndex(const MemoryIndex &ix, quint32 a, const std::byte *rowB, quint32 b) const;
    qint64 positionInIndex(const MemoryIndex &ix, const std::byte *row, quint32 slot) const;
    bool hasOtherWithKey(const MemoryIndex &ix, const std::byte *row, quint32 self) const;
    void writeValues(std::byte *row, const Record &values);
    void assignAutoIncrements(std::byte *row);
    void noteAutoIncrements(const std::byte *row);

    static constexpr int kChunkShift = 14;
    static constexpr quint32 kChunkMask = (1u << kChunkShift) - 1;

    FieldDefs m_fields;
    MemoryRowLayout m_layout;
    MemoryVarStore m_vars;
    std::vector<MemoryIndex> m_indexes;
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    quint32 m_slotCount = 0;
    // Ascending live slots, kept only once a row has been deleted; until
    // then every slot below m_slotCount is live and position == slot.
    std::vector<quint32> m_natural;
    bool m_naturalIsIdentity = true;
    std::vector<int> m_autoIncFields;
    std::vector<qint64> m_nextAutoInc;
    quint64 m_version = 0;
    int m_cursors = 0;
    bool m_exclusive = false;
};

} // namespace dorvane
