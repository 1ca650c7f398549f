#pragma once

#include "engine/drivers/standard/paradox/pxfile.h"

#include <QByteArray>
#include <map>

namespace dorvane::paradox {

// The .mb file holding blob data beyond a field's leader.  A 4 KiB header,
// then blocks of 4 KiB units: one large blob per block (type 2), up to 64
// small ones sharing a block in 16-byte chunks (type 3), or free (type 4).
// A record points at a blob by the block's offset with, in the low byte,
// 0xFF for a single blob or the small blob's slot number.
//
// Released space is marked free (a free block's header covers its units;
// neighbouring free blocks are used as one) and used again for new blobs:
// a large blob takes the first free run it fits, a small one the first
// sub-allocated block with a slot and room, else a free unit, else the end
// of the file.  Where the free space is comes from one walk over the block
// headers, made again when another writer changed the file (its header's
// modification count or its size moved).
class PxBlobFile
{
public:
    explicit PxBlobFile(QString path) : m_path(std::move(path)) {}

    static void create(const QString &path);
    bool exists() const;
    // Opens on first use; a missing file is created when writing.
    void ensureOpen(bool writable);

    // The blob a record points at; throws DatabaseError when the pointer or
    // the block is damaged.
    QByteArray read(quint32 pointer, quint32 length);
    // Stores data (not empty) and returns its pointer; modNumber is set to
    // the value stored with it.
    quint32 write(const QByteArray &data, quint16 &modNumber);
    void release(quint32 pointer);
    void sync();
    // Empties the file (the table was emptied).
    void recreate();

private:
    // A sub-allocated block's free room as last seen.
    struct Room
    {
        int largestGap = 0; // in 16-byte chunks
        int freeSlot = -1;  // the highest free slot, -1 for none
    };

    void writeHeaderCount();
    void checkMap();
    void scan();
    Room roomOf(qint64 block);
    qint64 takeUnits(int units);
    void addFree(qint64 offset, int units);
    quint32 writeSmall(const QByteArray &data, quint16 modNumber);

    QString m_path;
    PxFile m_file;
    quint16 m_modCount = 0;
    quint16 m_diskCount = 0; // the count the file's header holds
    bool m_mapped = false;
    qint64 m_mappedSize = 0;
    std::map<qint64, int> m_free;    // free runs: offset -> 4 KiB units
    std::map<qint64, Room> m_shared; // sub-allocated blocks
};

} // namespace dorvane::paradox
