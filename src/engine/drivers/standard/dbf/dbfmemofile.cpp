#include "engine/drivers/standard/dbf/dbfmemofile.h"

#include "common/errors.h"
#include "engine/drivers/standard/dbf/dbfbytes.h"

#include <QFileInfo>

namespace dorvane {

namespace {

constexpr int kHeaderSize = 512;
constexpr int kFoxDefaultBlock = 64;
constexpr int kMaxBlockSize = 32 * 512;
constexpr char kTerminator = 0x1A;
constexpr char kFieldEnd = 0x1F;
constexpr uchar kDBase4Signature[4] = {0xFF, 0xFF, 0x08, 0x00};

} // namespace

DbfMemoFile::DbfMemoFile(const QString &path, DbfMemoKind kind, bool writable)
    : m_file(path, writable), m_kind(kind)
{
    char header[32] = {};
    m_file.readAt(0, header, sizeof header);
    int size = 512;
    if (kind == DbfMemoKind::FoxPro)
        size = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(header + 6));
    else if (kind == DbfMemoKind::DBase4)
        size = readLe16(header + 20);
    // dBASE IV writers that leave the field at 0 mean the standard 512.  A
    // file cut inside its header holds no memo to read.
    if ((kind == DbfMemoKind::DBase4 && size == 0) || m_file.size() < kHeaderSize)
        size = kind == DbfMemoKind::FoxPro ? kFoxDefaultBlock : 512;
    // A wrong block size puts every memo somewhere else: refuse it rather
    // than read each memo as empty or as another's bytes.  Both families
    // set sizes of up to 32 blocks of 512 bytes.
    const bool outOfRange = size < 32 || size > kMaxBlockSize;
    if (outOfRange)
        throw DatabaseError(QStringLiteral("Cannot read memo file %1: the block size %2 in its "
                                           "header is out of range.")
                                .arg(m_file.fileName())
                                .arg(size));
    m_blockSize = size;
}

void DbfMemoFile::create(const QString &path, DbfMemoKind kind, const QString &tableBaseName)
{
    FileHandle file = FileHandle::create(path);
    QByteArray header(kHeaderSize, '\0');
    char *h = header.data();
    switch (kind) {
    case DbfMemoKind::FoxPro:
        writeBe32(h, kHeaderSize / kFoxDefaultBlock);
        h[6] = 0;
        h[7] = char(kFoxDefaultBlock);
        break;
    case DbfMemoKind::DBase4: {
        writeLe32(h, 1);
        const QByteArray name = tableBaseName.toUpper().toLatin1().left(8);
        memcpy(h + 8, name.constData(), size_t(name.size()));
        writeLe16(h + 20, 512);
        break;
    }
    default:
        writeLe32(h, 1);
        h[16] = 0x03;
        break;
    }
    file.writeAt(0, header);
}

quint32 DbfMemoFile::nextFreeBlock() const
{
    char h[4] = {};
    if (m_file.readAt(0, h, 4) < 4)
        return 0;
    return m_kind == DbfMemoKind::FoxPro ? readBe32(h) : readLe32(h);
}

void DbfMemoFile::writeNextFree(quint32 block)
{
    char h[4];
    if (m_kind == DbfMemoKind::FoxPro)
        writeBe32(h, block);
    else
        writeLe32(h, block);
    m_file.writeAt(0, h, 4);
}

QByteArray DbfMemoFile::readDBase3(qint64 offset) const
{
    // Text runs to the first end-of-file mark; read block by block so that
    // a long memo costs one pass and a missing mark stops at the file end.
    const qint64 end = m_file.size();
    QByteArray out;
    char buffer[512];
    for (qint64 pos = offset; pos < end;) {
        const qint64 n = m_file.readAt(pos, buffer, sizeof buffer);
        if (n <= 0)
            break;
        const char *stop = static_cast<const char *>(memchr(buffer, kTerminator, size_t(n)));
        if (stop) {
            out.append(buffer, stop - buffer);
            return out;
        }
        out.append(buffer, n);
        pos += n;
    }
    return out;
}

QByteArray DbfMemoFile::read(quint32 block) const
{
    if (block == 0)
        return QByteArray();
    const qint64 offset = qint64(block) * m_blockSize;
    const qint64 fileSize = m_file.size();
    if (offset >= fileSize)
        return QByteArray();
    if (m_kind == DbfMemoKind::DBase3)
        return readDBase3(offset);

    char head[8];
    if (m_file.readAt(offset, head, 8) < 8)
        return QByteArray();
    if (m_kind == DbfMemoKind::FoxPro) {
        const qint64 length = readBe32(head + 4);
        const qint64 size = qMin(length, fileSize - offset - 8);
        return size > 0 ? m_file.readAt(offset + 8, size) : QByteArray("");
    }
    if (memcmp(head, kDBase4Signature, 4) != 0)
        return readDBase3(offset);                        // written by a dBASE III program
    const qint64 length = qint64(readLe32(head + 4)) - 8; // the length counts its header
    const qint64 size = qMin(length, fileSize - offset - 8);
    return size > 0 ? m_file.readAt(offset + 8, size) : QByteArray("");
}

quint32 DbfMemoFile::blocksNeeded(qsizetype size) const
{
    // dBASE III ends text with two marks; the others store a length, and
    // dBASE IV ends the value with a mark as well.
    const qint64 stored = m_kind == DbfMemoKind::DBase3   ? size + 2
                          : m_kind == DbfMemoKind::DBase4 ? size + 9
                                                          : size + 8;
    return quint32((stored + m_blockSize - 1) / m_blockSize);
}

quint32 DbfMemoFile::blocksUsed(quint32 block) const
{
    if (block == 0)
        return 0;
    const qint64 offset = qint64(block) * m_blockSize;
    if (offset >= m_file.size())
        return 0;
    if (m_kind == DbfMemoKind::DBase3)
        return quint32((readDBase3(offset).size() + 1 + m_blockSize - 1) / m_blockSize);
    char head[8];
    if (m_file.readAt(offset, head, 8) < 8)
        return 0;
    qint64 stored;
    if (m_kind == DbfMemoKind::FoxPro)
        stored = qint64(readBe32(head + 4)) + 8;
    else if (memcmp(head, kDBase4Signature, 4) == 0)
        stored = readLe32(head + 4);
    else
        stored = readDBase3(offset).size() + 1;
    // Never claim blocks past the end of the file or the free pointer.
    const quint32 next = nextFreeBlock();
    const quint32 used = quint32((stored + m_blockSize - 1) / m_blockSize);
    return next > block ? qMin(used, next - block) : 0;
}

quint32 DbfMemoFile::write(quint32 oldBlock, const QByteArray &data, quint32 foxType)
{
    if (data.isEmpty())
        return 0;
    const quint32 needed = blocksNeeded(data.size());
    QByteArray image(qsizetype(needed) * m_blockSize, '\0');
    char *p = image.data();
    switch (m_kind) {
    case DbfMemoKind::FoxPro:
        writeBe32(p, foxType);
        writeBe32(p + 4, quint32(data.size()));
        memcpy(p + 8, data.constData(), size_t(data.size()));
        break;
    case DbfMemoKind::DBase4:
        // The length counts the block header.  Readers that take it for the
        // length of the value alone stop at the mark after it.
        memcpy(p, kDBase4Signature, 4);
        writeLe32(p + 4, quint32(data.size() + 8));
        memcpy(p + 8, data.constData(), size_t(data.size()));
        p[8 + data.size()] = kFieldEnd;
        break;
    default:
        memcpy(p, data.constData(), size_t(data.size()));
        p[data.size()] = kTerminator;
        p[data.size() + 1] = kTerminator;
        break;
    }

    quint32 block = oldBlock;
    if (oldBlock == 0 || blocksUsed(oldBlock) < needed) {
        block = nextFreeBlock();
        const quint32 first = quint32((kHeaderSize + m_blockSize - 1) / m_blockSize);
        // Whatever the header says, never write over the header or before
        // the end of what is there.
        const quint32 atEnd = quint32((m_file.size() + m_blockSize - 1) / m_blockSize);
        block = qMax(block, qMax(first, atEnd));
        m_file.writeAt(qint64(block) * m_blockSize, image);
        writeNextFree(block + needed);
    } else {
        // Reused blocks: write only what the value covers, so the tail of
        // the old value's last block stays as it was.
        const qint64 used = m_kind == DbfMemoKind::DBase3   ? data.size() + 2
                            : m_kind == DbfMemoKind::DBase4 ? data.size() + 9
                                                            : data.size() + 8;
        m_file.writeAt(qint64(block) * m_blockSize, image.constData(), used);
    }
    return block;
}

} // namespace dorvane
