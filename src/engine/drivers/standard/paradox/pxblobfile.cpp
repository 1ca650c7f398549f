/*
 * Keeps a Paradox table's blob file: a header block, then 4096-byte units that hold either one
 * large blob, up to 64 small blobs in 16-byte chunks, or free space. Blob pointers carry a block's
 * file offset with the low byte as slot number, 0xFF meaning a block given to one blob. write and
 * release first call ensureOpen and checkMap, which rebuild an in-memory map of free runs and of
 * shared blocks' room whenever the header's modification count or the file size differs from what
 * this object last saw. The count goes back to the header only in sync, and that is when other
 * opens notice the change.
 */
#include "engine/drivers/standard/paradox/pxblobfile.h"

#include "common/errors.h"
#include "engine/drivers/standard/paradox/pxheader.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <vector>

namespace dorvane::paradox {

namespace {

constexpr int kUnit = 4096;
constexpr int kSingleHeader = 9;
constexpr int kSlots = 64;
constexpr int kSlotTable = 12;
// Chunk 21, at byte 336, is the first after the slot table, which ends at 12 + 5 * 64 = 332.
constexpr int kFirstChunk = 0x150 / 16;
constexpr int kChunksPerBlock = kUnit / 16;
// Blobs shorter than this share blocks.
constexpr int kSmallLimit = 2048;

// The type byte that starts every block; bytes 1 and 2 give the block's length in units.
enum BlockType : quint8 { kHeader = 0, kSingle = 2, kShared = 3, kFree = 4 };

DatabaseError damaged(const QString &path)
{
    return DatabaseError(
        QStringLiteral("%1 is damaged: a blob cannot be read.").arg(QFileInfo(path).fileName()));
}

// The header block records one unit and a modification count of 1 at offset 3, which ensureOpen
// and checkMap read back; the other fields carry the constants above.
QByteArray headerBlock()
{
    QByteArray h(kUnit, '\0');
    char *p = h.data();
    p[0] = char(kHeader);
    putLe16(p + 1, 1);
    putLe16(p + 3, 1);
    putLe16(p + 0x0B, kUnit);
    putLe16(p + 0x0D, kUnit);
    p[0x10] = 16;
    putLe16(p + 0x11, kSlots);
    putLe16(p + 0x13, kSmallLimit);
    return h;
}

} // namespace

void PxBlobFile::create(const QString &path)
{
    PxFile f;
    f.open(path, true, true);
    f.writeAt(0, headerBlock());
}

bool PxBlobFile::exists() const
{
    return m_file.isOpen() || QFileInfo::exists(m_path);
}

// A missing file is an error for a reader but is created for a writer, and any reopen resets both
// counts from the header and forces a rescan.
void PxBlobFile::ensureOpen(bool writable)
{
    if (m_file.isOpen() && (!writable || m_file.isWritable()))
        return;
    if (!QFileInfo::exists(m_path)) {
        if (!writable)
            throw DatabaseError(QStringLiteral("%1 is missing; the table's blobs cannot be read.")
                                    .arg(QFileInfo(m_path).fileName()));
        create(m_path);
    }
    m_file.open(m_path, writable);
    char head[5];
    if (!m_file.readAt(0, head, 5) || head[0] != char(kHeader))
        throw damaged(m_path);
    m_modCount = m_diskCount = le16(head + 3);
    m_mapped = false;
}

void PxBlobFile::checkMap()
{
    // Writers hold the table's write lock; another writer may have changed
    // the file since our last write.
    m_file.refreshSize();
    char count[2];
    if (!m_file.readAt(3, count, 2))
        throw damaged(m_path);
    // A count different from the last one read or written here means another open has written, so
    // the map is stale.
    if (le16(count) != m_diskCount) {
        m_modCount = m_diskCount = le16(count);
        m_mapped = false;
    }
    if (m_mapped && m_file.size() != m_mappedSize)
        m_mapped = false;
    if (!m_mapped)
        scan();
}

// Walks the blocks by their own lengths from the first unit after the header, stopping at a zero
// length, a block running past the end, or a shared block claiming more than one unit, so only
// space before such a block is reused.
void PxBlobFile::scan()
{
    m_free.clear();
    m_shared.clear();
    const qint64 size = m_file.size();
    qint64 offset = kUnit;
    char head[3];
    while (offset + kUnit <= size && m_file.readAt(offset, head, 3)) {
        const int units = le16(head + 1);
        if (units == 0 || offset + qint64(units) * kUnit > size)
            break;
        if (head[0] == char(kFree)) {
            addFree(offset, units);
        } else if (head[0] == char(kShared)) {
            if (units != 1)
                break;
            m_shared[offset] = roomOf(offset);
        } else if (head[0] != char(kSingle)) {
            break; // a block of a kind not known here: reuse nothing beyond
        }
        offset += qint64(units) * kUnit;
    }
    m_mapped = true;
    m_mappedSize = size;
}

// The cap is 0xFFFF because the unit count in a block header is 16 bits. For example, a run of 2
// units at 4096 ends at 12288, so freeing 1 unit at 12288 grows that run to 3.
void PxBlobFile::addFree(qint64 offset, int units)
{
    // One run for neighbouring free blocks, up to what a header can count.
    auto next = m_free.find(offset + qint64(units) * kUnit);
    if (next != m_free.end() && units + next->second <= 0xFFFF) {
        units += next->second;
        m_free.erase(next);
    }
    auto it = m_free.lower_bound(offset);
    if (it != m_free.begin()) {
        auto prev = std::prev(it);
        if (prev->first + qint64(prev->second) * kUnit == offset &&
            prev->second + units <= 0xFFFF) {
            prev->second += units;
            return;
        }
    }
    m_free[offset] = units;
}

// First fit in offset order; -1 means no run is large enough. Taking 2 units from a 5-unit run at
// offset X returns X and leaves a 3-unit free run at X + 8192.
qint64 PxBlobFile::takeUnits(int units)
{
    for (auto it = m_free.begin(); it != m_free.end(); ++it) {
        if (it->second < units)
            continue;
        const qint64 offset = it->first;
        const int rest = it->second - units;
        m_free.erase(it);
        if (rest > 0) {
            // The rest is marked before the front is used, so the file's
            // headers always cover it.
            char head[3];
            head[0] = char(kFree);
            putLe16(head + 1, quint16(rest));
            const qint64 tail = offset + qint64(units) * kUnit;
            m_file.writeAt(tail, head, 3);
            m_free[tail] = rest;
        }
        return offset;
    }
    return -1;
}

// A slot is in use only when its start, chunk count and tail byte are all non-zero; scanning from
// the last slot down makes freeSlot the highest empty one. largestGap counts free chunks between
// used ranges from chunk 21 to 256. A short read gives back the default Room.
PxBlobFile::Room PxBlobFile::roomOf(qint64 block)
{
    Room room;
    QByteArray table = m_file.readAt(block + kSlotTable, 5 * kSlots);
    if (table.size() != 5 * kSlots)
        return room;
    std::vector<std::pair<int, int>> used;
    for (int i = kSlots - 1; i >= 0; --i) {
        const char *e = table.constData() + 5 * i;
        const int start = quint8(e[0]);
        const int chunks = quint8(e[1]);
        if (start != 0 && chunks != 0 && e[4] != 0)
            used.push_back({start, start + chunks});
        else if (room.freeSlot < 0)
            room.freeSlot = i;
    }
    std::sort(used.begin(), used.end());
    int at = kFirstChunk;
    for (const auto &[from, to] : used) {
        room.largestGap = qMax(room.largestGap, from - at);
        at = qMax(at, to);
    }
    room.largestGap = qMax(room.largestGap, kChunksPerBlock - at);
    return room;
}

// Takes the first known shared block with an empty slot and a large enough gap, otherwise turns a
// free unit or the end of the file into a new shared block. A 100-byte blob needs 7 chunks and is
// padded with zeros to 112 bytes.
quint32 PxBlobFile::writeSmall(const QByteArray &data, quint16 modNumber)
{
    const qint64 length = data.size();
    const int chunks = int((length + 15) / 16);
    qint64 block = -1;
    for (const auto &[offset, room] : m_shared) {
        if (room.freeSlot >= 0 && room.largestGap >= chunks) {
            block = offset;
            break;
        }
    }
    if (block < 0) {
        block = takeUnits(1);
        if (block < 0)
            block = m_file.size();
        QByteArray fresh(kUnit, '\0');
        fresh[0] = char(kShared);
        putLe16(fresh.data() + 1, 1);
        m_file.writeAt(block, fresh);
    }
    // The block's own slot table decides where the data goes.
    QByteArray table = m_file.readAt(block + kSlotTable, 5 * kSlots);
    if (table.size() != 5 * kSlots)
        throw damaged(m_path);
    std::vector<std::pair<int, int>> used;
    int slot = -1;
    for (int i = kSlots - 1; i >= 0; --i) {
        const char *e = table.constData() + 5 * i;
        if (e[0] != 0 && e[1] != 0 && e[4] != 0)
            used.push_back({quint8(e[0]), quint8(e[0]) + quint8(e[1])});
        else if (slot < 0)
            slot = i;
    }
    std::sort(used.begin(), used.end());
    int start = -1;
    int at = kFirstChunk;
    for (const auto &[from, to] : used) {
        // The data goes into the first gap that fits, not the largest one.
        if (from - at >= chunks) {
            start = at;
            break;
        }
        at = qMax(at, to);
    }
    if (start < 0 && kChunksPerBlock - at >= chunks)
        start = at;
    if (slot < 0 || start < 0)
        throw damaged(m_path);
    QByteArray padded = data;
    padded.append(QByteArray(chunks * 16 - length, '\0'));
    m_file.writeAt(block + qint64(start) * 16, padded);
    char entry[5];
    entry[0] = char(start);
    entry[1] = char(chunks);
    putLe16(entry + 2, modNumber);
    // The tail byte is 16 when the length fills its last chunk, so (chunks - 1) * 16 + tail gives
    // back the length: 7 chunks with tail 4 are 100 bytes.
    entry[4] = char(length % 16 == 0 ? 16 : length % 16);
    m_file.writeAt(block + kSlotTable + 5 * slot, entry, 5);
    m_shared[block] = roomOf(block);
    // Block offsets are multiples of 4096, so OR-ing in the slot leaves the offset intact.
    return quint32(block) | quint32(slot);
}

// The length comes from the caller, and the read fails as damaged unless it equals the length the
// file stores for that pointer.
QByteArray PxBlobFile::read(quint32 pointer, quint32 length)
{
    ensureOpen(false);
    // Another process may have added blobs since the size was read.
    if (qint64(pointer & ~quint32(0xFF)) + kSingleHeader > m_file.size())
        m_file.refreshSize();
    const qint64 block = pointer & ~quint32(0xFF);
    const int slot = int(pointer & 0xFF);
    char head[kSingleHeader];
    if (block < kUnit || !m_file.readAt(block, head, kSingleHeader))
        throw damaged(m_path);
    if (slot == 0xFF) {
        const quint32 stored = le32(head + 3);
        if (head[0] != char(kSingle) || stored != length ||
            qint64(length) + kSingleHeader > qint64(le16(head + 1)) * kUnit)
            throw damaged(m_path);
        QByteArray data = m_file.readAt(block + kSingleHeader, length);
        if (data.size() != qint64(length))
            throw damaged(m_path);
        return data;
    }
    char entry[5];
    if (head[0] != char(kShared) || slot >= kSlots ||
        !m_file.readAt(block + kSlotTable + 5 * slot, entry, 5))
        throw damaged(m_path);
    const int start = quint8(entry[0]) * 16;
    const int chunks = quint8(entry[1]);
    const int tail = quint8(entry[4]);
    const qint64 stored = qint64(chunks - 1) * 16 + tail;
    if (start == 0 || chunks == 0 || tail == 0 || tail > 16 || stored != qint64(length) ||
        start + qint64(chunks) * 16 > kUnit)
        throw damaged(m_path);
    QByteArray data = m_file.readAt(block + start, length);
    if (data.size() != qint64(length))
        throw damaged(m_path);
    return data;
}

// Every write bumps the modification count and stamps the new value on the blob. A 5000-byte blob
// takes (5000 + 9 + 4095) / 4096 = 2 units.
quint32 PxBlobFile::write(const QByteArray &data, quint16 &modNumber)
{
    ensureOpen(true);
    checkMap();
    modNumber = ++m_modCount;
    const qint64 length = data.size();
    quint32 pointer = 0;
    if (length < kSmallLimit) {
        pointer = writeSmall(data, modNumber);
    } else {
        const qint64 units = (length + kSingleHeader + kUnit - 1) / kUnit;
        qint64 block = units <= 0xFFFF ? takeUnits(int(units)) : -1;
        if (block < 0)
            block = m_file.size();
        // A pointer is 32 bits with the low byte as slot, so a block may not end beyond
        // 0xFFFFFF00, and a header cannot count more than 0xFFFF units.
        if (units > 0xFFFF || block + units * kUnit > 0xFFFFFF00LL)
            throw DatabaseError(QStringLiteral("%1 is full; the blob cannot be stored.")
                                    .arg(QFileInfo(m_path).fileName()));
        QByteArray bytes(units * kUnit, '\0');
        char *p = bytes.data();
        p[0] = char(kSingle);
        putLe16(p + 1, quint16(units));
        putLe32(p + 3, quint32(length));
        putLe16(p + 7, modNumber);
        std::memcpy(p + kSingleHeader, data.constData(), size_t(length));
        m_file.writeAt(block, bytes);
        pointer = quint32(block) | 0xFF;
    }
    // Recording the size we caused keeps the next checkMap from rescanning after our own growth.
    m_mappedSize = m_file.size();
    return pointer;
}

// A large blob's block is marked free in place. A small blob's slot is cleared, and the shared
// block becomes a free unit once no slot has a tail byte.
void PxBlobFile::release(quint32 pointer)
{
    ensureOpen(true);
    checkMap();
    const qint64 block = pointer & ~quint32(0xFF);
    const int slot = int(pointer & 0xFF);
    char head[3];
    if (block < kUnit || !m_file.readAt(block, head, 3))
        return; // nothing sound to release
    ++m_modCount;
    if (slot == 0xFF) {
        const int units = le16(head + 1);
        if (head[0] == char(kSingle) && units > 0) {
            const char type = char(kFree);
            m_file.writeAt(block, &type, 1);
            addFree(block, units);
        }
        return;
    }
    if (head[0] != char(kShared) || slot >= kSlots)
        return;
    const char cleared[5] = {0, 0, 0, 0, 0};
    m_file.writeAt(block + kSlotTable + 5 * slot, cleared, 5);
    QByteArray table = m_file.readAt(block + kSlotTable, 5 * kSlots);
    bool empty = table.size() == 5 * kSlots;
    for (int i = 0; empty && i < kSlots; ++i)
        empty = table[5 * i + 4] == 0;
    if (empty) {
        const char type = char(kFree);
        m_file.writeAt(block, &type, 1);
        m_shared.erase(block);
        addFree(block, 1);
    } else {
        m_shared[block] = roomOf(block);
    }
}

// Afterwards the file is closed, so the next use reopens it through ensureOpen.
void PxBlobFile::recreate()
{
    // Emptied in place: other opens of the table go on reading this file.
    m_file.close();
    if (QFileInfo::exists(m_path)) {
        m_file.open(m_path, true);
        m_file.truncate(0);
        m_file.writeAt(0, headerBlock());
        m_file.close();
    } else {
        create(m_path);
    }
    m_mapped = false;
    m_modCount = m_diskCount = 1;
}

// Matching m_diskCount to what was written keeps checkMap from taking our own count for another
// writer's.
void PxBlobFile::writeHeaderCount()
{
    char count[2];
    putLe16(count, m_modCount);
    m_file.writeAt(3, count, 2);
    m_diskCount = m_modCount;
}

// A read-only or closed file has nothing to write back.
void PxBlobFile::sync()
{
    if (m_file.isOpen() && m_file.isWritable()) {
        writeHeaderCount();
        m_file.sync();
    }
}

} // namespace dorvane::paradox
