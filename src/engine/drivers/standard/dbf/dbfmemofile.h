#pragma once

#include "engine/drivers/standard/dbf/dbfstructure.h"
#include "engine/drivers/standard/filehandle.h"

#include <QByteArray>

namespace dorvane {

// The memo file of a table (.dbt or .fpt): values too long for the record,
// in numbered blocks.  Reads never go past the end of the file: a block
// number that points outside it reads as no value.
class DbfMemoFile
{
public:
    DbfMemoFile(const QString &path, DbfMemoKind kind, bool writable);

    // A new, empty memo file.  tableBaseName goes into the dBASE IV header.
    static void create(const QString &path, DbfMemoKind kind, const QString &tableBaseName);

    DbfMemoKind kind() const { return m_kind; }
    int blockSize() const { return m_blockSize; }
    const QString &path() const { return m_file.path(); }

    // The stored bytes of a block; null for block 0 or a block that is not
    // there.
    QByteArray read(quint32 block) const;

    // Stores data and returns its block number: the old blocks when data
    // fits in them, new blocks at the end of the file otherwise.  Empty data
    // stores nothing and returns 0.  foxType is the FoxPro block signature
    // (0 picture, 1 text, 2 object).  Call under the table's write lock.
    quint32 write(quint32 oldBlock, const QByteArray &data, quint32 foxType = 1);

    // Next free block as the header says now.
    quint32 nextFreeBlock() const;

private:
    QByteArray readDBase3(qint64 offset) const;
    quint32 blocksUsed(quint32 block) const;
    quint32 blocksNeeded(qsizetype size) const;
    void writeNextFree(quint32 block);

    FileHandle m_file;
    DbfMemoKind m_kind;
    int m_blockSize = 512;
};

} // namespace dorvane
