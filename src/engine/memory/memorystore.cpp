/*
 * Keeps an in-memory table's rows in chunked fixed-size slots, its variable-length values in a
 * MemoryVarStore, and each index as a vector of slots sorted by key and then by slot. Insert and
 * update build and check the new row first and throw before any index is touched; only then is the
 * slot placed in the indexes whose key changed, and m_version is bumped. The natural order is
 * implicit (position == slot) until the first remove, which turns it into an explicit ascending
 * slot list. Comparisons put nulls before values and negate the result for descending indexes.
 */
#include "engine/memory/memorystore.h"

#include "common/errors.h"
#include "engine/record.h"

#include <algorithm>
#include <cstring>

namespace dorvane {

namespace {

DatabaseError keyViolation()
{
    return DatabaseError(QStringLiteral("Key violation"), DatabaseErrorKind::KeyViolation);
}

} // namespace

MemoryStore::MemoryStore(const FieldDefs &fields, const IndexDefs &indexes)
    : m_fields(fields), m_layout(fields)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name.trimmed().isEmpty())
            throw DatabaseError(QStringLiteral("Field %1 has no name").arg(i + 1));
        // A name found at a position other than i means another field already carries it.
        if (indexOfFieldDef(fields, fields[i].name) != i)
            throw DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(fields[i].name));
        // Each AutoInc field's counter sits at the same k in m_nextAutoInc as its field number in
        // m_autoIncFields; counters start at 1.
        if (fields[i].type == FieldType::AutoInc) {
            m_autoIncFields.push_back(i);
            m_nextAutoInc.push_back(1);
        }
    }
    bool primarySeen = false;
    for (const IndexDef &def : indexes) {
        if (!def.expression.isEmpty())
            throw DatabaseError(
                QStringLiteral("Expression indexes are not supported by in-memory tables"));
        if (def.primary) {
            if (primarySeen)
                throw DatabaseError(QStringLiteral("A table can have only one primary index"));
            primarySeen = true;
        }
        MemoryIndex ix;
        ix.def = def;
        // Forcing unique makes insert and update reject duplicate primary keys.
        if (def.primary)
            ix.def.unique = true;
        ix.cs = def.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (const QString &name : def.fieldList()) {
            const int f = indexOfFieldDef(fields, name);
            if (f < 0)
                throw DatabaseError(
                    QStringLiteral("Index '%1' names unknown field '%2'").arg(def.name, name));
            ix.fieldNos.push_back(f);
        }
        // With no key fields every row would compare equal, so a unique index would reject the
        // second row.
        if (ix.fieldNos.empty())
            throw DatabaseError(QStringLiteral("Index '%1' has no fields").arg(def.name));
        m_indexes.push_back(std::move(ix));
    }
}

MemoryStore::~MemoryStore() = default;

// Rebuilt on each call in m_indexes order, so a position in the result is also an m_indexes
// number, which resolveIndex depends on.
IndexDefs MemoryStore::indexDefs() const
{
    IndexDefs defs;
    for (const MemoryIndex &ix : m_indexes)
        defs.append(ix.def);
    return defs;
}

int MemoryStore::resolveIndex(const QString &name) const
{
    const IndexDefs defs = indexDefs();
    const int i = findIndexDef(defs, name);
    if (i < 0 && !name.isEmpty())
        throw DatabaseError(QStringLiteral("Index '%1' not found").arg(name));
    return i;
}

std::byte *MemoryStore::rowData(quint32 slot) const
{
    // High bits pick the chunk and the low 14 bits the row in it; for example, slot 16385 is chunk
    // 1, row 1, starting rowSize bytes into that chunk.
    return m_chunks[slot >> kChunkShift].get() + size_t(slot & kChunkMask) * m_layout.rowSize();
}

qint64 MemoryStore::rowCount() const
{
    // While the order is the identity, every allocated slot is live.
    return m_naturalIsIdentity ? qint64(m_slotCount) : qint64(m_natural.size());
}

quint32 MemoryStore::naturalSlot(qint64 position) const
{
    return m_naturalIsIdentity ? quint32(position) : m_natural[size_t(position)];
}

qint64 MemoryStore::naturalPosition(quint32 slot) const
{
    // Otherwise binary search works because slots are appended in increasing order and only ever
    // erased, so m_natural stays ascending; -1 marks a removed or unallocated slot, which isLive
    // relies on.
    if (m_naturalIsIdentity)
        return slot < m_slotCount ? qint64(slot) : -1;
    auto it = std::lower_bound(m_natural.begin(), m_natural.end(), slot);
    return it != m_natural.end() && *it == slot ? qint64(it - m_natural.begin()) : -1;
}

// With three slots this fills {0,1,2}, after which remove can erase the deleted slot's position.
void MemoryStore::materializeNatural()
{
    if (!m_naturalIsIdentity)
        return;
    m_natural.resize(m_slotCount);
    for (quint32 s = 0; s < m_slotCount; ++s)
        m_natural[s] = s;
    m_naturalIsIdentity = false;
}

int MemoryStore::compareRows(const MemoryIndex &ix, const std::byte *a, const std::byte *b) const
{
    for (int f : ix.fieldNos) {
        const bool na = m_layout.isNull(a, f);
        const bool nb = m_layout.isNull(b, f);
        int c;
        if (na || nb)
            c = na == nb ? 0 : (na ? -1 : 1); // nulls sort first
        else
            c = m_layout.compareCells(a, b, m_vars, f, ix.cs);
        if (c != 0)
            return ix.def.descending ? -c : c;
    }
    return 0;
}

int MemoryStore::compareRowKey(const MemoryIndex &ix, const std::byte *row,
                               const QVariantList &key) const
{
    // Only the leading min(key size, field count) fields are compared, so key {5} on an index over
    // (A, B) ties with every row where A is 5, which lowerBound and upperBound turn into a range.
    const int n = int(qMin<qsizetype>(key.size(), qsizetype(ix.fieldNos.size())));
    for (int k = 0; k < n; ++k) {
        const int f = ix.fieldNos[k];
        const bool nr = m_layout.isNull(row, f);
        // An invalid QVariant counts as null, like a null one.
        const bool nk = !key[k].isValid() || key[k].isNull();
        int c;
        if (nr || nk)
            c = nr == nk ? 0 : (nr ? -1 : 1);
        else
            c = m_layout.compareCellValue(row, m_vars, f, key[k], ix.cs);
        if (c != 0)
            return ix.def.descending ? -c : c;
    }
    return 0;
}

int MemoryStore::compareKey(int index, quint32 slot, const QVariantList &key) const
{
    return compareRowKey(m_indexes[index], rowData(slot), key);
}

bool MemoryStore::lessInIndex(const MemoryIndex &ix, quint32 a, const std::byte *rowB,
                              quint32 b) const
{
    const int c = compareRows(ix, rowData(a), rowB);
    // Ties fall back to slot numbers, which gives every slot one unique place. The row of b is
    // passed as bytes so that callers can supply it directly.
    return c != 0 ? c < 0 : a < b;
}

// The search uses the row's current bytes, so it finds the slot only while those bytes are the
// ones the slot was sorted under.
qint64 MemoryStore::positionInIndex(const MemoryIndex &ix, const std::byte *row, quint32 slot) const
{
    auto it = std::lower_bound(ix.order.begin(), ix.order.end(), slot,
                               [&](quint32 a, quint32 b) { return lessInIndex(ix, a, row, b); });
    return it != ix.order.end() && *it == slot ? qint64(it - ix.order.begin()) : -1;
}

qint64 MemoryStore::indexPosition(int index, quint32 slot) const
{
    if (!isLive(slot))
        return -1;
    return positionInIndex(m_indexes[index], rowData(slot), slot);
}

// The search is limited to [lo, hi), but the result is an absolute position in the order.
qint64 MemoryStore::lowerBound(int index, const QVariantList &key, qint64 lo, qint64 hi) const
{
    const MemoryIndex &ix = m_indexes[index];
    auto it = std::partition_point(ix.order.begin() + lo, ix.order.begin() + hi, [&](quint32 s) {
        return compareRowKey(ix, rowData(s), key) < 0;
    });
    return it - ix.order.begin();
}

qint64 MemoryStore::upperBound(int index, const QVariantList &key, qint64 lo, qint64 hi) const
{
    const MemoryIndex &ix = m_indexes[index];
    auto it = std::partition_point(ix.order.begin() + lo, ix.order.begin() + hi, [&](quint32 s) {
        return compareRowKey(ix, rowData(s), key) <= 0;
    });
    return it - ix.order.begin();
}

bool MemoryStore::hasOtherWithKey(const MemoryIndex &ix, const std::byte *row, quint32 self) const
{
    // Finds the first row with an equal full key, then scans that run of equal keys for any slot
    // other than self. In update, self is still in the order with its old key; in insert, it is
    // not in the order yet.
    auto it = std::partition_point(ix.order.begin(), ix.order.end(),
                                   [&](quint32 s) { return compareRows(ix, rowData(s), row) < 0; });
    for (; it != ix.order.end() && compareRows(ix, rowData(*it), row) == 0; ++it) {
        if (*it != self)
            return true;
    }
    return false;
}

void MemoryStore::readRow(quint32 slot, Record &out) const
{
    m_layout.read(rowData(slot), m_vars, out);
}

quint32 MemoryStore::allocateSlot()
{
    // Slot numbers must fit in quint32.
    if (m_slotCount == 0xFFFFFFFFu)
        throw DatabaseError(QStringLiteral("In-memory table is full"));
    const quint32 slot = m_slotCount;
    // A chunk is added only when the slot moves past the last one; a slot handed back by a failed
    // insert is reused in its existing chunk.
    if ((slot >> kChunkShift) >= m_chunks.size()) {
        const size_t bytes = size_t(kChunkMask + 1) * m_layout.rowSize();
        m_chunks.push_back(std::make_unique<std::byte[]>(bytes));
    }
    // Zeroing clears the presence bitmap, so every field starts as null; assignAutoIncrements
    // relies on this.
    std::memset(rowData(slot), 0, size_t(m_layout.rowSize()));
    ++m_slotCount;
    return slot;
}

void MemoryStore::writeValues(std::byte *row, const Record &values)
{
    // Extra values are ignored, and fields with no value stay null.
    const int n = qMin(values.size(), int(m_fields.size()));
    for (int f = 0; f < n; ++f)
        m_layout.write(row, m_vars, f, values.at(f));
}

void MemoryStore::assignAutoIncrements(std::byte *row)
{
    for (size_t k = 0; k < m_autoIncFields.size(); ++k) {
        const int f = m_autoIncFields[k];
        // Only fields the caller left null get a number; explicit values are kept, and
        // noteAutoIncrements then moves the counter past them (an explicit 10 makes the next
        // number 11).
        if (m_layout.isNull(row, f))
            m_layout.write(row, m_vars, f, int(m_nextAutoInc[k]));
    }
}

void MemoryStore::noteAutoIncrements(const std::byte *row)
{
    for (size_t k = 0; k < m_autoIncFields.size(); ++k) {
        const qint64 v = m_layout.value(row, m_vars, m_autoIncFields[k]).toLongLong();
        // The counter never goes down: with a counter of 5 and a row holding 3, it stays 5.
        m_nextAutoInc[k] = qMax(m_nextAutoInc[k], v + 1);
    }
}

quint32 MemoryStore::insert(const Record &values)
{
    const quint32 slot = allocateSlot();
    std::byte *row = rowData(slot);
    // Until the slot joins the natural order and the indexes, undoing it needs only releasing its
    // var values and handing the slot back.
    try {
        writeValues(row, values);
        assignAutoIncrements(row);
        for (const MemoryIndex &ix : m_indexes) {
            if (ix.def.unique && hasOtherWithKey(ix, row, slot))
                throw keyViolation();
        }
    } catch (...) {
        m_layout.releaseAll(row, m_vars);
        // This gives the slot back because it was the last one allocated.
        --m_slotCount;
        throw;
    }
    noteAutoIncrements(row);
    // While the order is the identity, the new slot is already covered by m_slotCount.
    if (!m_naturalIsIdentity)
        m_natural.push_back(slot);
    for (MemoryIndex &ix : m_indexes) {
        // Rows loaded in key order append at the end without a search.
        if (ix.order.empty() || lessInIndex(ix, ix.order.back(), row, slot)) {
            ix.order.push_back(slot);
            continue;
        }
        auto it =
            std::lower_bound(ix.order.begin(), ix.order.end(), slot,
                             [&](quint32 a, quint32 b) { return lessInIndex(ix, a, row, b); });
        ix.order.insert(it, slot);
    }
    ++m_version;
    return slot;
}

void MemoryStore::update(quint32 slot, const Record &values)
{
    if (!isLive(slot))
        throw DatabaseError(QStringLiteral("Record not found"));
    std::byte *row = rowData(slot);
    const size_t size = size_t(m_layout.rowSize());
    // The new values go into a separate buffer, so a failure leaves the stored row untouched.
    auto fresh = std::make_unique<std::byte[]>(size);
    std::memset(fresh.get(), 0, size);
    std::vector<char> changed(m_indexes.size(), 0);
    try {
        writeValues(fresh.get(), values);
        // AutoInc fields not supplied keep the row's current value instead of taking a new number.
        for (size_t k = 0; k < m_autoIncFields.size(); ++k) {
            const int f = m_autoIncFields[k];
            if (m_layout.isNull(fresh.get(), f))
                m_layout.write(fresh.get(), m_vars, f, m_layout.value(row, m_vars, f));
        }
        for (size_t i = 0; i < m_indexes.size(); ++i) {
            const MemoryIndex &ix = m_indexes[i];
            // Rows order by key, then slot: an equal key keeps its place.
            changed[i] = compareRows(ix, row, fresh.get()) != 0;
            if (changed[i] && ix.def.unique && hasOtherWithKey(ix, fresh.get(), slot))
                throw keyViolation();
        }
    } catch (...) {
        m_layout.releaseAll(fresh.get(), m_vars);
        throw;
    }
    // Erasing has to happen while the row still holds its old bytes, because positionInIndex
    // searches by the values the slot was sorted under.
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        if (!changed[i])
            continue;
        MemoryIndex &ix = m_indexes[i];
        const qint64 pos = positionInIndex(ix, row, slot);
        ix.order.erase(ix.order.begin() + pos);
    }
    // The old var values are released, and the memcpy hands the fresh buffer's VarRefs over to the
    // row.
    m_layout.releaseAll(row, m_vars);
    std::memcpy(row, fresh.get(), size);
    noteAutoIncrements(row);
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        if (!changed[i])
            continue;
        MemoryIndex &ix = m_indexes[i];
        auto it =
            std::lower_bound(ix.order.begin(), ix.order.end(), slot,
                             [&](quint32 a, quint32 b) { return lessInIndex(ix, a, row, b); });
        ix.order.insert(it, slot);
    }
    ++m_version;
}

void MemoryStore::remove(quint32 slot)
{
    // Looked up before materializeNatural, since the identity position equals the slot and is
    // still valid afterwards.
    const qint64 natural = naturalPosition(slot);
    if (natural < 0)
        throw DatabaseError(QStringLiteral("Record not found"));
    std::byte *row = rowData(slot);
    // Index entries are erased before releaseAll, because the search reads the row's values.
    for (MemoryIndex &ix : m_indexes) {
        const qint64 pos = positionInIndex(ix, row, slot);
        ix.order.erase(ix.order.begin() + pos);
    }
    materializeNatural();
    m_natural.erase(m_natural.begin() + natural);
    // The slot stays allocated and is not reused, so its number never names another row.
    m_layout.releaseAll(row, m_vars);
    ++m_version;
}

void MemoryStore::clear()
{
    // Slot numbering restarts at 0, the only point where slot numbers are reused; the version bump
    // tells cursors that cached positions are stale.
    m_chunks.clear();
    m_vars.clear();
    m_slotCount = 0;
    m_natural.clear();
    m_naturalIsIdentity = true;
    for (MemoryIndex &ix : m_indexes)
        ix.order.clear();
    std::fill(m_nextAutoInc.begin(), m_nextAutoInc.end(), 1);
    ++m_version;
}

void MemoryStore::attach(const QString &tableName, bool exclusive)
{
    // Any attach is refused while an exclusive cursor is attached, and an exclusive attach is
    // refused while any cursor is attached; detach must be passed the same flag.
    if (m_exclusive || (exclusive && m_cursors > 0))
        throw DatabaseError(QStringLiteral("Table %1 is in use").arg(tableName));
    ++m_cursors;
    m_exclusive = exclusive;
}

void MemoryStore::detach(bool exclusive)
{
    --m_cursors;
    if (exclusive)
        m_exclusive = false;
}

} // namespace dorvane
