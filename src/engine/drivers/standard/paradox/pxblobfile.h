#pragma once

#include "engine/drivers/standard/paradox/pxfile.h"

#include <QByteArray>

namespace dorvane::paradox {

// The .mb file holding blob data beyond a field's leader.  A 4 KiB header,
// then blocks of 4 KiB units: one large blob per block (type 2), up to 64
// small ones sharing a block in 16-byte chunks (type 3), or free (type 4).
// A record points at a blob by the block's offset with, in the low byte,
// 0xFF for a single blob or the small blob's slot number.
//
// New blobs always go to fresh blocks at the end of the file; released
// space is marked free and reclaimed when the table is packed.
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
    void writeHeaderCount();

    QString m_path;
    PxFile m_file;
    quint16 m_modCount = 0;
    qint64 m_subBlock = -1; // the small-blob block being filled
    int m_subChunk = 0;
    int m_subSlot = -1;
};

} // namespace dorvane::paradox
