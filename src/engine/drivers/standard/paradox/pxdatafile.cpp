/*
 * Keeps a table's data file: a header, then fixed-size blocks joined into a chain by next and
 * previous links, each block holding records that are sorted by key for keyed tables and in
 * arrival order for plain ones. In memory the chain is a vector of (block number, record count),
 * with a binary indexed tree over the counts to turn a record number into a block and slot, and
 * each block's first key for binary search. That picture comes from the primary index's leaves
 * when they agree with the file, otherwise from walking the block links. Blocks pass through a
 * least-recently-used cache that writes mark dirty; sync writes the blocks, then the index, then
 * the header counters. The first change after opening runs ensureVerified, which checks every
 * block and writes any repair that reading found.
 */
#include "engine/drivers/standard/paradox/pxdatafile.h"

#include "common/errors.h"
#include "engine/drivers/standard/paradox/pxvalues.h"
#include "engine/drivers/standard/tableformat.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cstring>

namespace dorvane::paradox {

namespace {

// Most blocks the cache holds at once; past this, the least recently used block is written if
// dirty and dropped.
constexpr size_t kCacheLimit = 512;

// Generations are unique across every data file of the process, so that
// bytes kept from one file never pass for another's.
quint64 nextGeneration()
{
    // Atomic, so data files used from different threads still draw distinct values; the
    // pre-increment makes the first value 1.
    static std::atomic<quint64> counter{0};
    return ++counter;
}

// memcmp's order, inline: keys are short, and a binary search over a block
// compares a dozen of them per lookup.
int compareKeys(const char *a, const char *b, int len)
{
    // Bytes compare as unsigned, as memcmp does, so 0x80 sorts after 0x7F; the result is the
    // difference at the first unequal byte, e.g. "AB" against "AC" gives -1.
    for (int i = 0; i < len; ++i) {
        const int d = int(quint8(a[i])) - int(quint8(b[i]));
        if (d != 0)
            return d;
    }
    return 0;
}
// Block numbers are stored in 16-bit links where 0 means no block, so 0xFFFF is the highest usable
// number.
constexpr int kMaxBlocks = 0xFFFF;

// The next-block link is the block header's first two bytes, little-endian; 0 ends the chain or
// the free list.
void setNext(char *data, int number)
{
    putLe16(data, quint16(number));
}
// The previous-block link is bytes 2-3 of the block header.
void setPrev(char *data, int number)
{
    putLe16(data + 2, quint16(number));
}

} // namespace

PxDataFile::~PxDataFile()
{
    // A destructor must not throw, so a failed final sync is swallowed.
    try {
        if (m_file.isOpen() && m_file.isWritable())
            sync();
    } catch (...) {
        // Nothing sensible is left to do with a failure while closing.
    }
}

void PxDataFile::damaged(const QString &what) const
{
    // Always throws, so callers use it as a dead end for that path.
    throw DatabaseError(QStringLiteral("%1 is damaged: %2.").arg(m_file.fileName(), what));
}

void PxDataFile::requireWritable() const
{
    if (!m_file.isWritable())
        throw DatabaseError(
            QStringLiteral("%1 is open read-only; it cannot be changed.").arg(m_file.fileName()));
}

QString PxDataFile::indexPathOf(const QString &path, quint8 fileType)
{
    // Tables use the sibling .px file; other file types swap the extension's first letter,
    // lower-case x becoming y and anything else Y, e.g. "a.X02" gives "a.Y02" and "a.xg1" gives
    // "a.yg1".
    if (fileType == kKeyedTable || fileType == kPlainTable)
        return siblingPath(path, QStringLiteral("px"));
    // .X02 -> .Y02, .xg1 -> .yg1: the same name with Y for X, in its case.
    const QFileInfo info(path);
    QString ext = info.suffix();
    if (!ext.isEmpty())
        ext[0] = ext[0] == u'x' ? u'y' : u'Y';
    return info.path() + u'/' + info.completeBaseName() + u'.' + ext;
}

void PxDataFile::open(const QString &path, bool writable)
{
    m_file.open(path, writable);
    // The header must be loaded first: it gives the file type, which decides whether there is a
    // primary index and which file it lives in.
    loadHeader();
    m_index = keyed() ? std::make_unique<PxPrimaryIndex>(indexPathOf(path, m_header.fileType),
                                                         indexFileTypeOf(m_header.fileType))
                      : nullptr;
    buildIndex(true);
}

void PxDataFile::create(const QString &path, const PxHeader &header)
{
    PxHeader h = header;
    // Only the header is written, with every count and block link zeroed; the table starts with no
    // blocks.
    h.numRecords = 0;
    h.usedBlocks = h.fileBlocks = h.firstBlock = h.lastBlock = h.firstFreeBlock = 0;
    const int needed = dataHeaderLength(h);
    // Rounds up to a multiple of 0x800 with 0x800 as the least, e.g. a header needing 0x900 bytes
    // gets 0x1000.
    h.headerSize = qMax(0x800, (needed + 0x7FF) & ~0x7FF);
    if (h.headerSize > 0xF800)
        throw DatabaseError(QStringLiteral("Too many fields or names too long for one table."));
    PxFile file;
    file.open(path, true, true);
    file.writeAt(0, buildDataHeader(h));
    file.sync();
    // Keyed tables get an empty primary index at once, so a later open finds one whose ends match
    // the empty chain.
    if (h.fileType != kPlainTable) {
        PxPrimaryIndex index(indexPathOf(path, h.fileType), indexFileTypeOf(h.fileType));
        index.write(h, {});
        index.sync();
    }
}

void PxDataFile::loadHeader()
{
    // Another writer may have grown the file since it was last measured.
    m_file.refreshSize();
    QByteArray bytes;
    PxHeader h = readHeader(m_file, &bytes);
    if (h.isIndexFile())
        damaged(QStringLiteral("it is not a table"));
    if (h.fileType != kPlainTable && h.keyFields == 0)
        damaged(QStringLiteral("a keyed table without key fields"));
    m_header = h;
    // The raw header bytes are kept so sync can patch the counters into them without rebuilding
    // the rest.
    m_headerBytes = bytes;
    // A key length of 0 marks a plain table; several paths test m_keyLen > 0 rather than the file
    // type.
    m_keyLen = h.fileType != kPlainTable ? paradox::keyLength(h) : 0;
    m_dirtyHeader = false;
}

void PxDataFile::buildIndex(bool fromPrimary)
{
    // Every derived state is reset: repair notes, cache and the one-block locate shortcut.
    m_verified = false;
    m_repairDue = false;
    m_repairs.clear();
    clearCache();
    m_lastIndex = -1;
    std::vector<PxLeaf> leaves;
    // Index leaves are used only if they read and their first and last blocks agree with the file;
    // their per-block counts are then trusted until record or ensureVerified checks the blocks
    // themselves.
    if (fromPrimary && m_index && m_index->readLeaves(m_header, leaves) && chainEndsMatch(leaves)) {
        m_chain.clear();
        m_firstKeys.assign(leaves.size() * size_t(m_keyLen), '\0');
        for (size_t i = 0; i < leaves.size(); ++i) {
            m_chain.push_back({leaves[i].block, leaves[i].count});
            std::memcpy(m_firstKeys.data() + i * size_t(m_keyLen), leaves[i].key.constData(),
                        size_t(m_keyLen));
        }
        m_fromPrimary = true;
        rebuildCounts();
        if (m_total != m_header.numRecords)
            noteRepair(QStringLiteral("the header counts %1 records, its blocks hold %2")
                           .arg(m_header.numRecords)
                           .arg(m_total));
        return;
    }
    // For a keyed table, falling back here means the index disagreed with the file, so a repair is
    // noted; plain tables have no index and always walk.
    walkChain();
    if (keyed())
        noteRepair(QStringLiteral("its primary index %1 does not match the table")
                       .arg(QFileInfo(m_index->path()).fileName()));
}

bool PxDataFile::chainEndsMatch(const std::vector<PxLeaf> &leaves) const
{
    // A block added at the end after the index was written shows in the
    // last block's link.
    if (leaves.empty())
        return m_header.firstBlock == 0;
    char head[kBlockHeader];
    return m_file.readAt(blockOffset(leaves.back().block), head, kBlockHeader) && le16(head) == 0 &&
           leaves.front().block == m_header.firstBlock;
}

void PxDataFile::walkChain()
{
    clearCache();
    m_chain.clear();
    m_firstKeys.clear();
    m_fromPrimary = false;
    m_verified = false;
    const int rs = m_header.recordSize;
    // Blocks are written before the header counts them: the file's size
    // bounds the block numbers.
    const int inFile =
        int(qMin<qint64>(kMaxBlocks, (m_file.size() - m_header.headerSize) / m_header.blockSize()));
    const int limit = qMax(m_header.fileBlocks, inFile);
    // A block met twice means a loop in the links, so the walk ends either at a 0 link or with an
    // error.
    std::vector<bool> seen(size_t(limit) + 1, false);
    QByteArray head(kBlockHeader + m_keyLen, Qt::Uninitialized);
    int number = m_header.firstBlock;
    int prev = 0;
    while (number != 0) {
        if (number < 1 || number > limit || seen[size_t(number)])
            damaged(QStringLiteral("the chain of blocks is broken"));
        seen[size_t(number)] = true;
        if (!m_file.readAt(blockOffset(number), head.data(), head.size()))
            damaged(QStringLiteral("a block lies beyond the end of the file"));
        // Bytes 4-5 hold the signed offset of the block's last record: (count - 1) * recordSize,
        // or -recordSize when empty.
        const int last = les16(head.constData() + 4);
        const int count = blockRecordCount(head.constData(), rs);
        // With a record size of 20, 40 means 3 records and -20 an empty block; 30 or -40 are
        // rejected.
        if ((last >= 0 && last % rs != 0) || (last < 0 && last != -rs) || count > capacity())
            damaged(QStringLiteral("block %1 has a wrong record count").arg(number));
        m_chain.push_back({quint16(number), count});
        const size_t at = m_firstKeys.size();
        m_firstKeys.resize(at + size_t(m_keyLen));
        if (m_keyLen > 0) {
            // An empty block keeps the key before it, so first keys stay sorted.
            const char *key = count > 0 ? head.constData() + kBlockHeader
                              : at > 0  ? m_firstKeys.data() + at - m_keyLen
                                        : nullptr;
            if (key)
                std::memmove(m_firstKeys.data() + at, key, size_t(m_keyLen));
            else
                std::memset(m_firstKeys.data() + at, 0, size_t(m_keyLen));
        }
        prev = number;
        number = le16(head.constData());
    }
    rebuildCounts();
    // What the header says is corrected here in memory only; the file is
    // put right by the next write, never by reading.
    if (inFile > m_header.fileBlocks) {
        // Raising the block count keeps allocateBlock from handing out blocks that already hold
        // data.
        m_header.fileBlocks = inFile;
        noteRepair(QString());
    }
    if (m_total != m_header.numRecords || m_header.lastBlock != prev ||
        m_header.usedBlocks != int(m_chain.size())) {
        // The blocks are written before the counts: after a crash they are
        // the truth.
        if (m_total != m_header.numRecords)
            noteRepair(QStringLiteral("the header counts %1 records, its blocks hold %2")
                           .arg(m_header.numRecords)
                           .arg(m_total));
        else
            noteRepair(QString());
        // The header is brought in line with the blocks found: record total, last block and number
        // of blocks in the chain.
        m_header.numRecords = m_total;
        m_header.lastBlock = prev;
        m_header.usedBlocks = int(m_chain.size());
    }
}

void PxDataFile::noteRepair(const QString &what)
{
    m_repairDue = true;
    // Each message is kept once; an empty one only marks that the header must be rewritten.
    if (!what.isEmpty() && !m_repairs.contains(what))
        m_repairs.append(what);
}

void PxDataFile::rebuildCounts()
{
    const size_t n = m_chain.size();
    // The tree is 1-based: m_tree[i] sums the counts of the chain entries ending at i, as many of
    // them as i's lowest set bit.
    m_tree.assign(n + 1, 0);
    m_total = 0;
    for (size_t i = 0; i < n; ++i) {
        m_tree[i + 1] += m_chain[i].count;
        m_total += m_chain[i].count;
        // (i+1) & (~(i+1)+1) is the lowest set bit by two's complement, so j is the entry that
        // also covers i+1; e.g. 6 has lowest bit 2, so entry 6 feeds entry 8.
        const size_t j = (i + 1) + ((i + 1) & (~(i + 1) + 1));
        if (j <= n)
            m_tree[j] += m_tree[i + 1];
    }
    m_lastIndex = -1;
}

qint64 PxDataFile::startOf(int index) const
{
    qint64 sum = 0;
    // Sums the records in the first index blocks, i.e. the record number of that block's first
    // record; with counts 5, 3, 4, startOf(2) reads m_tree[2] = 8.
    for (size_t i = size_t(index); i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

void PxDataFile::locate(qint64 n, int &index, int &slot)
{
    // Repeated lookups in one block skip the tree; the shortcut is cleared whenever counts change.
    if (m_lastIndex >= 0 && n >= m_lastStart &&
        n < m_lastStart + m_chain[size_t(m_lastIndex)].count) {
        index = m_lastIndex;
        slot = int(n - m_lastStart);
        return;
    }
    const size_t size = m_chain.size();
    size_t pos = 0;
    qint64 rest = n;
    size_t step = 1;
    // Descends the tree from its largest power of two, taking each step whose sum still fits in
    // what is left of n.
    while (step * 2 <= size)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (pos + step <= size && m_tree[pos + step] <= rest) {
            pos += step;
            rest -= m_tree[pos];
        }
    }
    // With counts 5, 3, 4 and n = 6: m_tree[2] = 8 is too much, m_tree[1] = 5 fits, so index 1 and
    // slot 1. Expects n below the total.
    index = int(pos);
    slot = int(rest);
    m_lastIndex = index;
    m_lastStart = n - rest;
}

char *PxDataFile::block(int number, bool forWrite)
{
    // Writing marks the block dirty and moves the generation on, so bytes others kept from this
    // file are known to be stale.
    if (forWrite) {
        requireWritable();
        changed();
    }
    // Lookups and scans ask for the same block many times in a row.
    if (m_hot && number == m_hotNumber) {
        if (forWrite)
            m_hot->dirty = true;
        return m_hot->data.data();
    }
    auto it = m_cache.find(number);
    if (it == m_cache.end()) {
        if (m_cache.size() >= kCacheLimit) {
            // The least recently used block goes.
            auto victim = m_cache.find(m_recent.back());
            // A dirty victim is written at once; a pointer from an earlier call to it now dangles,
            // so the hot pointer is dropped and the generation moved on.
            if (victim->second.dirty)
                m_file.writeAt(blockOffset(victim->first), victim->second.data);
            m_recent.pop_back();
            if (&victim->second == m_hot)
                m_hot = nullptr;
            changed();
            m_cache.erase(victim);
        }
        CachedBlock entry;
        const qint64 offset = blockOffset(number);
        // A block past the end of the file exists only when it is being created, and it starts as
        // zeros.
        if (offset >= m_file.size() && forWrite) {
            entry.data = QByteArray(m_header.blockSize(), '\0');
        } else {
            entry.data = QByteArray(m_header.blockSize(), Qt::Uninitialized);
            if (!m_file.readAt(offset, entry.data.data(), entry.data.size()))
                damaged(QStringLiteral("a block lies beyond the end of the file"));
        }
        m_recent.push_front(number);
        entry.recent = m_recent.begin();
        it = m_cache.emplace(number, std::move(entry)).first;
    } else if (it->second.recent != m_recent.begin()) {
        // The list's front is the most recently used block; its back is the next victim.
        m_recent.splice(m_recent.begin(), m_recent, it->second.recent);
    }
    if (forWrite)
        it->second.dirty = true;
    m_hot = &it->second;
    m_hotNumber = number;
    return it->second.data.data();
}

char *PxDataFile::chainBlock(int index, bool forWrite)
{
    // Every fetch rechecks the count field, since a chain built from the index was never checked
    // block by block.
    char *data = block(m_chain[size_t(index)].block, forWrite);
    const int last = les16(data + 4);
    const int rs = m_header.recordSize;
    if ((last >= 0 && (last % rs != 0 || last / rs + 1 > capacity())) || (last < 0 && last != -rs))
        damaged(
            QStringLiteral("block %1 has a wrong record count").arg(m_chain[size_t(index)].block));
    return data;
}

const char *PxDataFile::record(qint64 n)
{
    if (n < 0 || n >= m_total)
        return nullptr;
    for (int attempt = 0;; ++attempt) {
        int index = 0;
        int slot = 0;
        locate(n, index, slot);
        const char *data = chainBlock(index, false);
        // A mismatch means the chain's counts, taken from the primary index, are older than the
        // blocks.
        if (blockRecordCount(data, m_header.recordSize) == m_chain[size_t(index)].count)
            return data + kBlockHeader + qint64(slot) * m_header.recordSize;
        if (attempt > 0 || !m_fromPrimary)
            damaged(QStringLiteral("a block's record count does not match the table"));
        // The primary index was older than the blocks (a write cut short):
        // trust the blocks.
        walkChain();
        noteRepair(QStringLiteral("its primary index %1 does not match the table")
                       .arg(QFileInfo(m_index->path()).fileName()));
        // The blocks may hold fewer records than the index said.
        if (n >= m_total)
            return nullptr;
    }
}

const char *PxDataFile::blockRecords(qint64 n, qint64 &first, int &count)
{
    const char *rec = record(n);
    if (!rec)
        return nullptr;
    int index = 0;
    int slot = 0;
    // record already called locate for n, so this call is answered by the one-block shortcut; with
    // counts 5, 3, 4 and n = 6, first is 5 and count 3.
    locate(n, index, slot);
    first = n - slot;
    count = m_chain[size_t(index)].count;
    return rec - qint64(slot) * m_header.recordSize;
}

void PxDataFile::changed()
{
    m_generation = nextGeneration();
}

int PxDataFile::blockOf(qint64 n)
{
    // Yields the physical block number, not the position in the chain.
    if (!record(n))
        throw DatabaseError(QStringLiteral("Record not found."));
    int index = 0;
    int slot = 0;
    locate(n, index, slot);
    return m_chain[size_t(index)].block;
}

// Keys compare as bytes: the first len bytes of a record against key.
// Before (lower) or at-or-before (upper) splits sorted records in two.
int PxDataFile::partition(const char *key, int len, bool upper) const
{
    // Compares only len bytes, so a shorter len searches by key prefix. The result is the number
    // of chain entries whose first key sorts before key (or at or before it, when upper).
    int lo = 0;
    int hi = int(m_chain.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareKeys(firstKey(mid), key, len);
        if (c < 0 || (upper && c == 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int PxDataFile::slotFor(const char *data, int count, const char *key, int len, bool upper) const
{
    // The same search as partition, over the count records of one block.
    int lo = 0;
    int hi = count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c =
            compareKeys(data + kBlockHeader + qint64(mid) * m_header.recordSize, key, len);
        if (c < 0 || (upper && c == 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

qint64 PxDataFile::bound(const char *key, int len, bool upper)
{
    // The answer lies in the last block whose first key comes before key,
    // or at the start of the next one.
    const int after = partition(key, len, upper);
    // The key comes before every block's first key.
    if (after == 0)
        return 0;
    const int index = after - 1;
    const char *data = chainBlock(index, false);
    // With first keys A, D, G and key E, the search lands in block 1; if E is past all its
    // records, slotFor returns the count, which is the start of block 2.
    return startOf(index) + slotFor(data, m_chain[size_t(index)].count, key, len, upper);
}

void PxDataFile::setCount(char *data, int count)
{
    // With a record size of 20, count 3 stores 40 and count 0 stores -20, written as the 16-bit
    // 0xFFEC.
    putLe16(data + 4,
            quint16(count > 0 ? (count - 1) * m_header.recordSize : -m_header.recordSize));
}

void PxDataFile::countChanged(int index, int delta)
{
    changed();
    m_chain[size_t(index)].count += delta;
    // Walks only the tree entries that cover index, keeping the sums right without a rebuild.
    for (size_t i = size_t(index) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += delta;
    m_total += delta;
    m_header.numRecords = m_total;
    m_dirtyHeader = true;
    m_dirtyIndex = keyed();
    // Record starts have shifted, so the one-block locate shortcut is no longer valid.
    m_lastIndex = -1;
}

void PxDataFile::structureChanged()
{
    changed();
    // The chain's shape changed, so the whole tree is rebuilt and the header's first, last and
    // used block counts follow the chain.
    rebuildCounts();
    m_header.firstBlock = m_chain.empty() ? 0 : m_chain.front().block;
    m_header.lastBlock = m_chain.empty() ? 0 : m_chain.back().block;
    m_header.usedBlocks = int(m_chain.size());
    m_dirtyHeader = true;
    m_dirtyIndex = keyed();
}

void PxDataFile::setFirstKey(int index, const char *key)
{
    if (m_keyLen == 0)
        return;
    // memmove, since the source may be another slot of m_firstKeys itself.
    std::memmove(m_firstKeys.data() + size_t(index) * m_keyLen, key, size_t(m_keyLen));
    m_dirtyIndex = true;
}

void PxDataFile::refreshFirstKey(int index)
{
    // An empty block keeps its old first key, so the first keys stay sorted.
    if (m_keyLen > 0 && m_chain[size_t(index)].count > 0)
        setFirstKey(index, chainBlock(index, false) + kBlockHeader);
}

int PxDataFile::allocateBlock()
{
    int number = m_header.firstFreeBlock;
    if (number != 0) {
        char *data = block(number, true);
        const int next = le16(data);
        // A free-list link past the counted blocks is not followed; the list is cut there instead.
        m_header.firstFreeBlock = next <= m_header.fileBlocks ? next : 0;
    } else {
        if (m_header.fileBlocks >= kMaxBlocks)
            throw DatabaseError(QStringLiteral("%1 is full.").arg(m_file.fileName()));
        // New blocks go after the last counted one; their bytes appear in the file only when the
        // dirty block is written.
        number = ++m_header.fileBlocks;
    }
    char *data = block(number, true);
    // The whole block is zeroed, clearing links and stale records, then marked empty.
    std::memset(data, 0, size_t(m_header.blockSize()));
    setCount(data, 0);
    m_dirtyHeader = true;
    return number;
}

void PxDataFile::freeBlock(int number)
{
    char *data = block(number, true);
    // The block goes on the front of the free list through its next link; callers unlink it from
    // the chain first.
    setNext(data, m_header.firstFreeBlock);
    setPrev(data, 0);
    setCount(data, 0);
    m_header.firstFreeBlock = number;
    m_dirtyHeader = true;
}

void PxDataFile::linkAfter(int index, int number)
{
    // Index -1 puts the block first in the chain. E.g. chain 7 -> 9 with linkAfter(0, 12) gives 7
    // -> 12 -> 9.
    const int prevNumber = index >= 0 ? m_chain[size_t(index)].block : 0;
    const int nextNumber = index + 1 < int(m_chain.size()) ? m_chain[size_t(index) + 1].block : 0;
    char *data = block(number, true);
    setNext(data, nextNumber);
    setPrev(data, prevNumber);
    if (prevNumber != 0)
        setNext(block(prevNumber, true), number);
    if (nextNumber != 0)
        setPrev(block(nextNumber, true), number);
    m_chain.insert(m_chain.begin() + (index + 1), {quint16(number), 0});
    // The new entry's first key starts as zeros until a record sets it.
    m_firstKeys.insert(m_firstKeys.begin() + qint64(index + 1) * m_keyLen, size_t(m_keyLen), '\0');
    structureChanged();
}

void PxDataFile::unlink(int index)
{
    const int prevNumber = index > 0 ? m_chain[size_t(index) - 1].block : 0;
    const int nextNumber = index + 1 < int(m_chain.size()) ? m_chain[size_t(index) + 1].block : 0;
    if (prevNumber != 0)
        setNext(block(prevNumber, true), nextNumber);
    if (nextNumber != 0)
        setPrev(block(nextNumber, true), prevNumber);
    // The block's records leave the totals along with it.
    m_total -= m_chain[size_t(index)].count;
    m_header.numRecords = m_total;
    m_chain.erase(m_chain.begin() + index);
    m_firstKeys.erase(m_firstKeys.begin() + qint64(index) * m_keyLen,
                      m_firstKeys.begin() + qint64(index + 1) * m_keyLen);
    structureChanged();
}

void PxDataFile::ensureVerified()
{
    // Runs before every change, so nothing is written until the chain has been checked.
    requireWritable();
    if (m_verified)
        return;
    if (m_fromPrimary) {
        // A chain built from the index is walked here, checking every block header before the
        // first write, and the index is marked for rewriting.
        walkChain();
        m_dirtyIndex = keyed();
        if (m_index)
            m_index->forget();
    }
    // What reading found out of step is written with this first change.
    if (m_repairDue) {
        m_dirtyHeader = true;
        m_dirtyIndex = keyed();
        m_repairDue = false;
    }
    // Empty blocks inside the chain would upset the search by first keys.
    for (int i = int(m_chain.size()) - 1; i >= 0; --i) {
        if (m_chain[size_t(i)].count == 0) {
            const int number = m_chain[size_t(i)].block;
            unlink(i);
            freeBlock(number);
        }
    }
    m_verified = true;
}

DatabaseError PxDataFile::keyViolation() const
{
    return keyViolationError(QStringLiteral("primary"), fileName());
}

qint64 PxDataFile::insert(const char *raw)
{
    ensureVerified();
    const int rs = m_header.recordSize;
    const int cap = capacity();
    qint64 position = 0;
    // The first record of an empty table gets a fresh block and becomes its first key.
    if (m_chain.empty()) {
        linkAfter(-1, allocateBlock());
        char *data = chainBlock(0, true);
        std::memcpy(data + kBlockHeader, raw, size_t(rs));
        setCount(data, 1);
        countChanged(0, 1);
        setFirstKey(0, raw);
    } else if (!keyed()) {
        // Plain tables only append, opening a new block when the last is full.
        int last = int(m_chain.size()) - 1;
        if (m_chain[size_t(last)].count >= cap) {
            linkAfter(last, allocateBlock());
            ++last;
        }
        char *data = chainBlock(last, true);
        const int count = m_chain[size_t(last)].count;
        std::memcpy(data + kBlockHeader + qint64(count) * rs, raw, size_t(rs));
        setCount(data, count + 1);
        countChanged(last, 1);
        position = m_total - 1;
    } else {
        // The last block whose first key is at or before raw; qMax sends a key below every first
        // key into block 0.
        int index = qMax(0, partition(raw, m_keyLen, true) - 1);
        char *data = chainBlock(index, false);
        int count = m_chain[size_t(index)].count;
        const int a = slotFor(data, count, raw, m_keyLen, false);
        // A record with the same key bytes is a primary key violation; the throw comes before any
        // record moves.
        if (a < count &&
            std::memcmp(data + kBlockHeader + qint64(a) * rs, raw, size_t(m_keyLen)) == 0)
            throw keyViolation();
        int slot = a;
        if (count >= cap) {
            // Inserting past the last record of the last block means keys are arriving in order.
            const bool atEnd = index == int(m_chain.size()) - 1 && slot == count;
            linkAfter(index, allocateBlock());
            if (atEnd) {
                // Records arriving in key order fill blocks completely.
                ++index;
                slot = 0;
            } else {
                // Otherwise the full block splits in half: with a capacity of 10 and slot 7, 5
                // records stay, 5 move, and the insert goes to the new block at slot 2; slot 5
                // stays in the old block.
                const int keep = count / 2;
                char *from = chainBlock(index, true);
                char *to = chainBlock(index + 1, true);
                std::memcpy(to + kBlockHeader, from + kBlockHeader + qint64(keep) * rs,
                            size_t(count - keep) * rs);
                setCount(to, count - keep);
                setCount(from, keep);
                countChanged(index + 1, count - keep);
                countChanged(index, keep - count);
                setFirstKey(index + 1, to + kBlockHeader);
                // The callback is told which records now live in which block.
                if (m_moved)
                    m_moved(to + kBlockHeader, count - keep, m_chain[size_t(index) + 1].block);
                if (slot > keep) {
                    ++index;
                    slot -= keep;
                }
            }
            count = m_chain[size_t(index)].count;
        }
        // Fetched again: allocating and splitting can evict cached blocks, leaving earlier
        // pointers stale.
        data = chainBlock(index, true);
        char *at = data + kBlockHeader + qint64(slot) * rs;
        std::memmove(at + rs, at, size_t(count - slot) * rs);
        std::memcpy(at, raw, size_t(rs));
        setCount(data, count + 1);
        countChanged(index, 1);
        // A record placed first becomes its block's first key.
        if (slot == 0)
            setFirstKey(index, raw);
        position = startOf(index) + slot;
    }
    afterWrite();
    return position;
}

void PxDataFile::append(const char *raw)
{
    ensureVerified();
    int last = int(m_chain.size()) - 1;
    // No key order or duplicate check is made: the record goes after the last one, in a new block
    // when the last is full.
    if (last < 0 || m_chain[size_t(last)].count >= capacity()) {
        linkAfter(last, allocateBlock());
        ++last;
    }
    char *data = chainBlock(last, true);
    const int count = m_chain[size_t(last)].count;
    std::memcpy(data + kBlockHeader + qint64(count) * m_header.recordSize, raw,
                size_t(m_header.recordSize));
    setCount(data, count + 1);
    countChanged(last, 1);
    if (count == 0)
        setFirstKey(last, raw);
    afterWrite();
}

void PxDataFile::overwrite(qint64 n, const char *raw)
{
    ensureVerified();
    if (n < 0 || n >= m_total)
        throw DatabaseError(QStringLiteral("Record not found."));
    int index = 0;
    int slot = 0;
    locate(n, index, slot);
    char *at = chainBlock(index, true) + kBlockHeader + qint64(slot) * m_header.recordSize;
    // Changing the key in place could break the block's sort order, so only non-key bytes may
    // change.
    if (m_keyLen > 0 && std::memcmp(at, raw, size_t(m_keyLen)) != 0)
        throw DatabaseError(QStringLiteral("A record's key cannot be changed in place."));
    std::memcpy(at, raw, size_t(m_header.recordSize));
    afterWrite();
}

void PxDataFile::remove(qint64 n)
{
    ensureVerified();
    if (n < 0 || n >= m_total)
        throw DatabaseError(QStringLiteral("Record not found."));
    const int rs = m_header.recordSize;
    int index = 0;
    int slot = 0;
    locate(n, index, slot);
    char *data = chainBlock(index, true);
    const int count = m_chain[size_t(index)].count;
    char *at = data + kBlockHeader + qint64(slot) * rs;
    // Later records shift down one slot to close the gap.
    std::memmove(at, at + rs, size_t(count - slot - 1) * rs);
    setCount(data, count - 1);
    countChanged(index, -1);
    const int left = count - 1;
    if (left == 0) {
        if (m_chain.size() > 1 && index == 0) {
            // The first block stays first: the next block's records move in.
            const int nextNumber = m_chain[1].block;
            const int moved = m_chain[1].count;
            const char *next = chainBlock(1, false);
            data = chainBlock(0, true);
            std::memcpy(data + kBlockHeader, next + kBlockHeader, size_t(moved) * rs);
            setCount(data, moved);
            countChanged(0, moved);
            setFirstKey(0, data + kBlockHeader);
            if (m_moved)
                m_moved(data + kBlockHeader, moved, m_chain[0].block);
            unlink(1);
            freeBlock(nextNumber);
        } else {
            const int number = m_chain[size_t(index)].block;
            unlink(index);
            freeBlock(number);
        }
    } else {
        if (slot == 0)
            refreshFirstKey(index);
        const int cap = capacity();
        // A block under a quarter full merges with the next when both fit: with a capacity of 40,
        // 9 left and 25 next gives 34.
        if (left < cap / 4 && index + 1 < int(m_chain.size()) &&
            left + m_chain[size_t(index) + 1].count <= cap) {
            const int nextNumber = m_chain[size_t(index) + 1].block;
            const int moved = m_chain[size_t(index) + 1].count;
            const char *next = chainBlock(index + 1, false);
            data = chainBlock(index, true);
            std::memcpy(data + kBlockHeader + qint64(left) * rs, next + kBlockHeader,
                        size_t(moved) * rs);
            setCount(data, left + moved);
            countChanged(index, moved);
            if (m_moved)
                m_moved(data + kBlockHeader + qint64(left) * rs, moved,
                        m_chain[size_t(index)].block);
            unlink(index + 1);
            freeBlock(nextNumber);
        }
    }
    afterWrite();
}

void PxDataFile::removeAll()
{
    requireWritable();
    clearCache();
    m_chain.clear();
    m_firstKeys.clear();
    m_fromPrimary = false;
    m_header.fileBlocks = 0;
    m_header.firstFreeBlock = 0;
    structureChanged();
    m_header.numRecords = 0;
    // The change count moves so other openers see the header differ and reload.
    ++m_header.changeCount;
    // Counts first, then the blocks go: a crash in between leaves an empty
    // table with spare bytes.
    patchCounters(m_headerBytes, m_header);
    // Only the first 0x58 header bytes, where the counters live, are rewritten.
    m_file.writeAt(0, m_headerBytes.constData(), 0x58);
    m_file.truncate(m_header.headerSize);
    m_dirtyHeader = false;
    m_repairDue = false;
    if (m_index) {
        m_index->write(m_header, {});
        m_dirtyIndex = false;
    }
}

void PxDataFile::setAutoInc(qint32 value)
{
    m_header.autoInc = value;
    // Written to the file with the header at the next sync.
    m_dirtyHeader = true;
}

void PxDataFile::clearCache()
{
    m_cache.clear();
    m_recent.clear();
    m_hot = nullptr;
    // Every cached pointer is now invalid, so the generation moves on.
    changed();
}

void PxDataFile::afterWrite()
{
    ++m_header.changeCount;
    m_dirtyHeader = true;
    // Write-through syncs after each change without flushing to disk.
    if (m_writeThrough)
        sync(false);
}

void PxDataFile::writeDirtyBlocks()
{
    std::vector<int> numbers;
    for (auto &[number, entry] : m_cache)
        if (entry.dirty)
            numbers.push_back(number);
    // Blocks are written in ascending order, so the writes go through the file front to back.
    std::sort(numbers.begin(), numbers.end());
    for (int number : numbers) {
        CachedBlock &entry = m_cache[number];
        m_file.writeAt(blockOffset(number), entry.data);
        entry.dirty = false;
    }
}

void PxDataFile::sync(bool durable)
{
    if (!m_file.isWritable())
        return;
    // Blocks go first and the header counters last, so the header never counts blocks not yet
    // written; walkChain relies on that after a crash.
    writeDirtyBlocks();
    if (m_dirtyIndex && m_index) {
        std::vector<PxLeaf> leaves;
        leaves.reserve(m_chain.size());
        for (size_t i = 0; i < m_chain.size(); ++i)
            leaves.push_back(
                {QByteArray(firstKey(int(i)), m_keyLen), m_chain[i].block, m_chain[i].count});
        m_index->write(m_header, leaves);
        m_dirtyIndex = false;
    }
    if (durable) {
        m_file.sync();
        if (m_index)
            m_index->sync();
    }
    // With durable, the header is flushed only after the blocks and index have reached the disk.
    if (m_dirtyHeader) {
        patchCounters(m_headerBytes, m_header);
        m_file.writeAt(0, m_headerBytes.constData(), 0x58);
        m_dirtyHeader = false;
        if (durable)
            m_file.sync();
    }
}

bool PxDataFile::reloadIfChanged()
{
    char head[0x58];
    if (!m_file.readAt(0, head, sizeof head))
        damaged(QStringLiteral("the header is incomplete"));
    // Equal bytes mean no other writer changed the file; an unsynced header of our own is never
    // overwritten by a reload.
    if (m_dirtyHeader || std::memcmp(head, m_headerBytes.constData(), sizeof head) == 0)
        return false;
    loadHeader();
    buildIndex(true);
    return true;
}

void PxDataFile::rebuildIndex()
{
    requireWritable();
    // The chain is rebuilt from the blocks alone, then the index and header are rewritten and
    // flushed.
    walkChain();
    if (m_index) {
        m_index->forget();
        m_dirtyIndex = true;
    }
    m_dirtyHeader = true;
    m_repairDue = false;
    sync(true);
}

} // namespace dorvane::paradox
