#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace dorvane {
class CodePage;
}

namespace dorvane::paradox {

// Field type codes as the file stores them.
enum class PxType : quint8 {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Money = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FmtMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

bool isKnownType(quint8 code);
bool isBlobType(PxType type);

// The BCD field's descriptor holds its number of decimals; the field
// itself always takes 17 bytes.
constexpr int kBcdSize = 17;
// Blob fields end in a 10-byte pointer (offset and index, length,
// modification number) after their leader.
constexpr int kBlobPointerSize = 10;

struct PxField
{
    QString name;
    PxType type = PxType::Alpha;
    int size = 0;     // bytes the field takes in a record
    int offset = 0;   // within the record
    int decimals = 0; // BCD only
};

// The file types of the header's byte 4.
enum PxFileType : quint8 {
    kKeyedTable = 0,
    kPrimaryIndex = 1,
    kPlainTable = 2,
    kSecondaryData = 3,
    kSecondaryIndex = 4,
    kSecondaryDataInc = 5,
    kSecondaryDataG = 6,
    kSecondaryIndexG = 7,
    kSecondaryDataGInc = 8,
};

// The version bytes at 0x39: 3.0, 3.5, 4.x, 5.x, 7.
enum PxVersion : quint8 { kV30 = 3, kV35 = 4, kV4 = 9, kV5 = 11, kV7 = 12 };

// The parts of a .db, .px, .Xnn or .Ynn header this program reads and
// writes.  Integers in headers and block headers are little-endian; only
// record data is stored high byte first.
struct PxHeader
{
    int recordSize = 0;
    int headerSize = 0x800;
    quint8 fileType = kPlainTable;
    int blockSizeCode = 4; // block size in KiB
    qint64 numRecords = 0;
    int usedBlocks = 0;
    int fileBlocks = 0;
    int firstBlock = 0;
    int lastBlock = 0;
    int indexRoot = 0;   // index files
    int indexLevels = 0; // index files
    int indexFieldNumber = 0;
    int keyFields = 0;
    quint8 sortOrder = 0;
    quint8 changeCount = 0;
    quint8 version = kV7;
    qint32 autoInc = 0;
    int firstFreeBlock = 0;
    quint8 indexDirection = 0; // v7 secondary indexes: 0x11 descending
    int codePage = 1250;
    QString tableName;
    QString sortOrderName = QStringLiteral("ascii");
    QList<PxField> fields;
    // Secondary index data files: DB field numbers after the names, and
    // the index's name after the sort order.
    QList<int> fieldNumbers;
    QString indexName;

    int blockSize() const { return blockSizeCode * 1024; }
    bool isIndexFile() const
    {
        return fileType == kPrimaryIndex || fileType == kSecondaryIndex ||
               fileType == kSecondaryIndexG;
    }
    // Where the field descriptors start: 0x78 for data files of 4.0 and
    // later, 0x58 for 3.x tables and index files.
    int fieldInfoOffset() const;
    int tableNameLength() const { return version >= kV7 ? 261 : 79; }
    bool asciiSortOrder() const;
};

// Reads a header from the first bytes of a file (at least 0x58 bytes, up to
// headerSize).  fileSize bounds block numbers.  Throws DatabaseError naming
// the file on anything out of range, on encryption and on unknown types.
PxHeader parseHeader(const QByteArray &bytes, qint64 fileSize, const QString &fileName);

class PxFile;
// Reads and parses the header block of an open file; bytes, when given,
// receives the block.  With layoutOnly, counts that do not fit the file
// are let through (for rewriting a damaged index from its table).
PxHeader readHeader(const PxFile &file, QByteArray *bytes = nullptr, bool layoutOnly = false);

// The complete header block of a data file (headerSize bytes).
QByteArray buildDataHeader(const PxHeader &h);
// The complete header block of a primary index file.
QByteArray buildIndexHeader(const PxHeader &h);
// The bytes a data header needs, to choose headerSize.
int dataHeaderLength(const PxHeader &h);

// Writes the counters that change with every write into an existing header
// block: record and block counts, chain ends, free list, autoincrement,
// change count.
void patchCounters(QByteArray &header, const PxHeader &h);

const CodePage *codePageOf(const PxHeader &h);

// Little-endian helpers over raw buffers.
inline quint16 le16(const char *p)
{
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}
inline qint16 les16(const char *p)
{
    return qint16(le16(p));
}
inline quint32 le32(const char *p)
{
    return quint32(le16(p)) | (quint32(le16(p + 2)) << 16);
}
inline void putLe16(char *p, quint16 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}
inline void putLe32(char *p, quint32 v)
{
    putLe16(p, quint16(v & 0xFFFF));
    putLe16(p + 2, quint16(v >> 16));
}

} // namespace dorvane::paradox
