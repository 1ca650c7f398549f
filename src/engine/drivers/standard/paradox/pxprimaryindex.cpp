/*
 * Reads and rewrites a primary index tree file or the tree file of a secondary index. readLeaves
 * walks the tree from its root down to level 1 and returns the entries only when the file's
 * layout, block numbers and record counts all agree with the table, so callers can fall back to
 * the data blocks otherwise. write builds the whole tree bottom-up from the leaves, then compares
 * each block and the header with the images kept from the previous write and writes only those
 * that differ, trimming the file when it shrank.
 */
#include "engine/drivers/standard/paradox/pxprimaryindex.h"

#include "engine/drivers/standard/paradox/pxvalues.h"

#include <QFileInfo>
#include <cstring>
#include <functional>

namespace dorvane::paradox {

namespace {

// Bounds the tree depth readLeaves accepts, which also bounds its recursion.
constexpr int kMaxLevels = 16;

// One entry of a tree level as write builds it: first key, child block number and the record count
// below it.
struct Entry
{
    QByteArray key;
    quint16 child = 0;
    qint64 count = 0;
};

} // namespace

// The key is the first keyFields fields; an Alpha of 10 and a Long give 14 bytes.
int keyLength(const PxHeader &table)
{
    int length = 0;
    for (int i = 0; i < table.keyFields; ++i)
        length += table.fields[i].size;
    return length;
}

quint8 indexFileTypeOf(quint8 dataFileType)
{
    switch (dataFileType) {
    case kSecondaryData:
    case kSecondaryDataInc:
        return kSecondaryIndex;
    case kSecondaryDataG:
    case kSecondaryDataGInc:
        return kSecondaryIndexG;
    default:
        return kPrimaryIndex;
    }
}

bool PxPrimaryIndex::readLeaves(const PxHeader &table, std::vector<PxLeaf> &out) const
{
    out.clear();
    if (!QFileInfo::exists(m_path))
        return false;
    try {
        PxFile file;
        file.open(m_path, false);
        const PxHeader h = readHeader(file);
        const int keyLen = keyLength(table);
        // The index record must be the key plus 6 bytes, and its fields must copy the table's key
        // fields in type and size.
        if (h.fileType != m_fileType || h.fields.size() != table.keyFields ||
            h.recordSize != keyLen + 6)
            return false;
        for (int i = 0; i < table.keyFields; ++i) {
            if (h.fields[i].type != table.fields[i].type ||
                h.fields[i].size != table.fields[i].size)
                return false;
        }
        // Root 0 marks an empty tree, valid only for an empty table.
        if (h.indexRoot == 0)
            return table.numRecords == 0;
        if (h.indexLevels < 1 || h.indexLevels > kMaxLevels)
            return false;
        int visited = 0;
        // visited counts every block read, so a cycle or a shared child fails once there are more
        // visits than file blocks.
        std::function<bool(int, int)> visit = [&](int number, int level) -> bool {
            if (number < 1 || number > h.fileBlocks || ++visited > h.fileBlocks)
                return false;
            QByteArray data(h.blockSize(), Qt::Uninitialized);
            // Blocks are numbered from 1, starting right after the header.
            if (!file.readAt(h.headerSize + qint64(number - 1) * h.blockSize(), data.data(),
                             data.size()))
                return false;
            const int n = blockRecordCount(data.constData(), h.recordSize);
            if (qint64(n) * h.recordSize > h.blockSize() - kBlockHeader)
                return false;
            for (int i = 0; i < n; ++i) {
                const char *rec = data.constData() + kBlockHeader + i * h.recordSize;
                const quint16 child = readIndexShort(rec + keyLen);
                if (level == 1) {
                    // Level-1 children are the table's data block numbers, so they are checked
                    // against its block count rather than the index's.
                    if (child < 1 || child > table.fileBlocks)
                        return false;
                    out.push_back(
                        {QByteArray(rec, keyLen), child, int(readIndexShort(rec + keyLen + 2))});
                } else if (!visit(child, level - 1)) {
                    return false;
                }
            }
            return true;
        };
        if (!visit(h.indexRoot, h.indexLevels))
            return false;
        qint64 total = 0;
        for (const PxLeaf &leaf : out)
            total += leaf.count;
        // The leaf counts must add up to the table's record count, so a stale index is rejected.
        return total == table.numRecords;
    } catch (...) {
        // A damaged index is rebuilt from the data; it never stops a read.
        out.clear();
        return false;
    }
}

void PxPrimaryIndex::write(const PxHeader &table, const std::vector<PxLeaf> &leaves)
{
    // The file is opened on first write and created when missing; the images are cleared so every
    // block gets written.
    if (!m_file.isOpen()) {
        const bool exists = QFileInfo::exists(m_path);
        m_file.open(m_path, true, !exists);
        m_image.clear();
        m_headerImage.clear();
    }
    const int keyLen = keyLength(table);
    const int recordSize = keyLen + 6;
    const int blockSize = table.blockSize();
    // If a block holds 127 records, 300 leaves make 3 level-1 blocks, whose 3 entries then fit one
    // root block, giving 2 levels.
    const int perBlock = (blockSize - kBlockHeader) / recordSize;

    std::vector<QByteArray> blocks;
    std::vector<Entry> level;
    level.reserve(leaves.size());
    for (const PxLeaf &leaf : leaves)
        level.push_back({leaf.key, leaf.block, leaf.count});
    int levels = 0;
    int root = 0;
    while (!level.empty()) {
        ++levels;
        // Each level takes the block numbers after those of the levels below, so level 1 starts at
        // block 1 and the root is the last block.
        const int first = int(blocks.size()) + 1;
        const int count = int((level.size() + perBlock - 1) / perBlock);
        std::vector<Entry> upper;
        for (int b = 0; b < count; ++b) {
            QByteArray data(blockSize, '\0');
            char *p = data.data();
            const int begin = b * perBlock;
            const int n = qMin<int>(perBlock, int(level.size()) - begin);
            // Blocks of one level are chained, next at 0 and previous at 2, with 0 at either end;
            // at 4 goes the offset of the last record.
            putLe16(p, quint16(b + 1 < count ? first + b + 1 : 0));
            putLe16(p + 2, quint16(b > 0 ? first + b - 1 : 0));
            putLe16(p + 4, quint16((n - 1) * recordSize));
            qint64 sum = 0;
            for (int i = 0; i < n; ++i) {
                const Entry &e = level[begin + i];
                char *rec = p + kBlockHeader + i * recordSize;
                std::memcpy(rec, e.key.constData(), size_t(keyLen));
                writeIndexShort(rec + keyLen, e.child);
                // Counts are 16-bit; upper levels of big tables saturate.
                writeIndexShort(rec + keyLen + 2, quint16(qMin<qint64>(e.count, 0xFFFF)));
                sum += e.count;
            }
            // The parent entry takes the block's first key and the full 64-bit sum, which is
            // saturated only when written.
            upper.push_back({level[begin].key, quint16(first + b), sum});
            blocks.push_back(data);
        }
        // A level that fits one block is the root; with no leaves the loop never runs, leaving
        // root and levels at 0 as readLeaves expects for an empty table.
        if (count == 1) {
            root = first;
            break;
        }
        level = std::move(upper);
    }

    PxHeader h;
    h.recordSize = recordSize;
    h.headerSize = 0x800;
    h.fileType = m_fileType;
    h.blockSizeCode = table.blockSizeCode;
    h.numRecords = qint64(leaves.size());
    h.usedBlocks = int(blocks.size());
    h.fileBlocks = int(blocks.size());
    h.firstBlock = blocks.empty() ? 0 : 1;
    h.lastBlock = int(blocks.size());
    h.indexRoot = root;
    h.indexLevels = levels;
    h.keyFields = 0;
    h.sortOrder = table.sortOrder;
    h.version = table.version;
    h.codePage = table.codePage;
    h.tableName = table.tableName;
    // Only the key fields go into the index header, matching what readLeaves checks.
    h.fields = table.fields.mid(0, table.keyFields);

    for (size_t i = 0; i < blocks.size(); ++i) {
        // Blocks equal to the image of the last write are skipped.
        if (i < m_image.size() && m_image[i] == blocks[i])
            continue;
        m_file.writeAt(h.headerSize + qint64(i) * blockSize, blocks[i]);
    }
    const qint64 length = h.headerSize + qint64(blocks.size()) * blockSize;
    // A tree with fewer blocks than before would leave stale blocks after it; they are cut off
    // here.
    if (m_file.size() > length)
        m_file.truncate(length);
    // The header goes last, after the blocks it points to.
    const QByteArray header = buildIndexHeader(h);
    if (header != m_headerImage)
        m_file.writeAt(0, header);
    m_headerImage = header;
    m_image = std::move(blocks);
}

void PxPrimaryIndex::sync()
{
    if (m_file.isOpen())
        m_file.sync();
}

} // namespace dorvane::paradox
