#include "engine/drivers/standard/paradox/pxblobfile.h"

#include "common/errors.h"
#include "engine/drivers/standard/paradox/pxheader.h"

#include <QFileInfo>
#include <cstring>

namespace dorvane::paradox {

namespace {

constexpr int kUnit = 4096;
constexpr int kSingleHeader = 9;
constexpr int kSlots = 64;
constexpr int kSlotTable = 12;
constexpr int kFirstChunk = 0x150 / 16;
constexpr int kChunksPerBlock = kUnit / 16;
// Blobs shorter than this share blocks.
constexpr int kSmallLimit = 2048;

enum BlockType : quint8 { kHeader = 0, kSingle = 2, kShared = 3, kFree = 4 };

DatabaseError damaged(const QString &path)
{
    return DatabaseError(
        QStringLiteral("%1 is damaged: a blob cannot be read.").arg(QFileInfo(path).fileName()));
}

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
    m_modCount = le16(head + 3);
    m_subBlock = -1;
}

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

quint32 PxBlobFile::write(const QByteArray &data, quint16 &modNumber)
{
    ensureOpen(true);
    // Writers hold the table's write lock; the file may have grown under
    // another writer since.
    m_file.refreshSize();
    modNumber = ++m_modCount;
    const qint64 length = data.size();
    if (length < kSmallLimit) {
        const int chunks = int((length + 15) / 16);
        if (m_subBlock < 0 || m_subSlot < 0 || m_subChunk + chunks > kChunksPerBlock) {
            m_subBlock = m_file.size();
            QByteArray block(kUnit, '\0');
            block[0] = char(kShared);
            putLe16(block.data() + 1, 1);
            m_file.writeAt(m_subBlock, block);
            m_subChunk = kFirstChunk;
            m_subSlot = kSlots - 1;
        }
        QByteArray padded = data;
        padded.append(QByteArray(chunks * 16 - length, '\0'));
        m_file.writeAt(m_subBlock + m_subChunk * 16, padded);
        char entry[5];
        entry[0] = char(m_subChunk);
        entry[1] = char(chunks);
        putLe16(entry + 2, modNumber);
        entry[4] = char(length % 16 == 0 ? 16 : length % 16);
        m_file.writeAt(m_subBlock + kSlotTable + 5 * m_subSlot, entry, 5);
        const quint32 pointer = quint32(m_subBlock) | quint32(m_subSlot);
        m_subChunk += chunks;
        --m_subSlot;
        return pointer;
    }
    const qint64 units = (length + kSingleHeader + kUnit - 1) / kUnit;
    if (units > 0xFFFF || m_file.size() + units * kUnit > 0xFFFFFF00LL)
        throw DatabaseError(QStringLiteral("%1 is full; the blob cannot be stored.")
                                .arg(QFileInfo(m_path).fileName()));
    const qint64 block = m_file.size();
    QByteArray bytes(units * kUnit, '\0');
    char *p = bytes.data();
    p[0] = char(kSingle);
    putLe16(p + 1, quint16(units));
    putLe32(p + 3, quint32(length));
    putLe16(p + 7, modNumber);
    std::memcpy(p + kSingleHeader, data.constData(), size_t(length));
    m_file.writeAt(block, bytes);
    return quint32(block) | 0xFF;
}

void PxBlobFile::release(quint32 pointer)
{
    ensureOpen(true);
    const qint64 block = pointer & ~quint32(0xFF);
    const int slot = int(pointer & 0xFF);
    char head[3];
    if (block < kUnit || !m_file.readAt(block, head, 3))
        return; // nothing sound to release
    if (slot == 0xFF) {
        if (head[0] == char(kSingle)) {
            const char type = char(kFree);
            m_file.writeAt(block, &type, 1);
        }
        return;
    }
    if (head[0] != char(kShared) || slot >= kSlots)
        return;
    const char cleared[5] = {0, 0, 0, 0, 0};
    m_file.writeAt(block + kSlotTable + 5 * slot, cleared, 5);
    if (block == m_subBlock)
        return; // still being filled
    QByteArray table = m_file.readAt(block + kSlotTable, 5 * kSlots);
    bool empty = table.size() == 5 * kSlots;
    for (int i = 0; empty && i < kSlots; ++i)
        empty = table[5 * i + 4] == 0;
    if (empty) {
        const char type = char(kFree);
        m_file.writeAt(block, &type, 1);
    }
}

void PxBlobFile::recreate()
{
    m_file.close();
    create(m_path);
    m_subBlock = -1;
    m_modCount = 0;
}

void PxBlobFile::writeHeaderCount()
{
    char count[2];
    putLe16(count, m_modCount);
    m_file.writeAt(3, count, 2);
}

void PxBlobFile::sync()
{
    if (m_file.isOpen() && m_file.isWritable()) {
        writeHeaderCount();
        m_file.sync();
    }
}

} // namespace dorvane::paradox
