#pragma once

#include "common/errors.h"
#include "engine/drivers/standard/paradox/pxfile.h"
#include "engine/drivers/standard/paradox/pxheader.h"
#include "engine/drivers/standard/paradox/pxprimaryindex.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace dorvane::paradox {

// The records of a .db file: a header, then fixed-size blocks holding
// records back to back, linked in a chain (keyed tables: in key order, and
// each block's records sorted).  Positions are record numbers in chain
// order, 0-based.
//
// A block index (chain order, counts, first keys) is built at open from the
// primary index, or by walking the chain when there is none or it does not
// match; any record is then reached without walking blocks.
//
// Writes go to a block cache.  In write-through mode every operation ends
// with the changed data blocks written, then the primary index, then the
// header, so that a crash leaves blocks that are newer than the counts,
// never the other way round; the next open trusts the blocks' own counts.
// Otherwise (exclusive use) the same happens on sync().
class PxDataFile
{
public:
    PxDataFile() = default;
    ~PxDataFile();

    // Opens a table, or the .Xnn/.XGn file of a secondary index (a keyed
    // table of its own whose index is the .Ynn/.YGn file).
    void open(const QString &path, bool writable);
    // Writes an empty table file (and an empty primary index when keyed).
    static void create(const QString &path, const PxHeader &header);
    // The index file that belongs to a table or secondary index file.
    static QString indexPathOf(const QString &path, quint8 fileType);

    const PxHeader &header() const { return m_header; }
    void setAutoInc(qint32 value);
    const QString &path() const { return m_file.path(); }
    QString fileName() const { return m_file.fileName(); }
    bool writable() const { return m_file.isWritable(); }
    void setWriteThrough(bool on) { m_writeThrough = on; }

    qint64 recordCount() const { return m_total; }
    int recordSize() const { return m_header.recordSize; }
    bool keyed() const { return m_keyLen > 0; }
    int keyLength() const { return m_keyLen; }

    // The raw bytes of record n (valid until the next call on this object).
    const char *record(qint64 n);
    // The records of the block holding record n: first is the number of
    // its first record and count how many it holds.  The bytes stay
    // valid, and the records where they are, while generation() keeps its
    // value.
    const char *blockRecords(qint64 n, qint64 &first, int &count);
    quint64 generation() const { return m_generation; }
    // The number of the data block holding record n.
    int blockOf(qint64 n);

    // Told of records that a write moved to another data block (a split,
    // a merge): count records of recordSize bytes, now in block.  Secondary
    // indexes hold the block of each record.
    using MoveListener = std::function<void(const char *records, int count, int block)>;
    void setMoveListener(MoveListener listener) { m_moved = std::move(listener); }

    // Keyed tables: the first position whose key's first len bytes are
    // >= (lowerBound) or > (upperBound) key.
    qint64 lowerBound(const char *key, int len) { return bound(key, len, false); }
    qint64 upperBound(const char *key, int len) { return bound(key, len, true); }

    // Keyed tables insert by key (keyViolation() for a duplicate); others
    // append.  Returns the new record's position.
    qint64 insert(const char *raw);
    // The error of a second record with a key the table holds.  The
    // primary index has no name of its own in the format; messages call it
    // "primary".
    DatabaseError keyViolation() const;
    // Adds a record after the last one without looking at keys: for
    // copying records that arrive in the table's order (pack).
    void append(const char *raw);
    // Replaces record n; its key must not change.
    void overwrite(qint64 n, const char *raw);
    void remove(qint64 n);
    void removeAll();

    // Writes what is pending; with durable, asks the system to put it on
    // disk.
    void sync(bool durable = false);
    // True (and the block index rebuilt) when another writer changed the
    // file since it was last read.
    bool reloadIfChanged();
    // Walks the chain again and rewrites the primary index from it.
    void rebuildIndex();
    // What reading found out of step (header counts, primary index), for
    // the user; reading never writes, and the next change puts it right.
    const QStringList &repairsDue() const { return m_repairs; }

private:
    struct ChainEntry
    {
        quint16 block;
        int count;
    };
    struct CachedBlock
    {
        QByteArray data;
        bool dirty = false;
        std::list<int>::iterator recent; // its place in m_recent
    };

    qint64 bound(const char *key, int len, bool upper);
    int partition(const char *key, int len, bool upper) const;
    int slotFor(const char *data, int count, const char *key, int len, bool upper) const;
    void loadHeader();
    void buildIndex(bool fromPrimary);
    void walkChain();
    bool chainEndsMatch(const std::vector<PxLeaf> &leaves) const;
    void rebuildCounts();
    void noteRepair(const QString &what);
    void ensureVerified();
    int capacity() const { return (m_header.blockSize() - 6) / m_header.recordSize; }
    qint64 blockOffset(int number) const
    {
        return m_header.headerSize + qint64(number - 1) * m_header.blockSize();
    }
    char *block(int number, bool forWrite);
    char *chainBlock(int index, bool forWrite);
    void locate(qint64 n, int &index, int &slot);
    qint64 startOf(int index) const;
    int allocateBlock();
    void freeBlock(int number);
    void linkAfter(int index, int number);
    void unlink(int index);
    void setCount(char *data, int count);
    void countChanged(int index, int delta);
    void structureChanged();
    const char *firstKey(int index) const { return m_firstKeys.data() + size_t(index) * m_keyLen; }
    void setFirstKey(int index, const char *key);
    void refreshFirstKey(int index);
    void afterWrite();
    void writeDirtyBlocks();
    void requireWritable() const;
    [[noreturn]] void damaged(const QString &what) const;

    PxFile m_file;
    std::unique_ptr<PxPrimaryIndex> m_index;
    PxHeader m_header;
    QByteArray m_headerBytes;
    int m_keyLen = 0;
    bool m_writeThrough = true;
    bool m_fromPrimary = false; // block index taken from the .px, not yet checked
    bool m_verified = false;    // the chain was walked and cleaned for writing
    bool m_dirtyHeader = false;
    bool m_dirtyIndex = false;
    bool m_repairDue = false; // the header or .px on disk lags what the blocks say
    QStringList m_repairs;

    std::vector<ChainEntry> m_chain;
    std::vector<char> m_firstKeys;
    std::vector<qint64> m_tree; // Fenwick tree over chain counts
    qint64 m_total = 0;
    int m_lastIndex = -1; // the block the last locate found
    qint64 m_lastStart = 0;

    std::unordered_map<int, CachedBlock> m_cache;
    std::list<int> m_recent;  // cached block numbers, most recently used first
    quint64 m_generation = 0; // unique in the process, new after each change
    void changed();
    CachedBlock *m_hot = nullptr; // the block asked for last, and its number
    int m_hotNumber = -1;
    void clearCache();
    MoveListener m_moved;
};

} // namespace dorvane::paradox
