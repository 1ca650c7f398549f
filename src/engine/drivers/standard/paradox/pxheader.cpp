/*
 * Parses and builds the header blocks of Paradox table, primary index and secondary index files.
 * parseHeader turns the raw first block into a PxHeader, checking counts, sizes and block numbers
 * against the header and the file, and throws DatabaseError on the first mismatch; readHeader
 * first fetches that block from an open PxFile. The writers go the other way: dataHeaderLength
 * sizes a data header, buildDataHeader and buildIndexHeader lay out a zero-filled block of
 * headerSize bytes, and patchCounters rewrites only the counters that change as records are
 * written. Where the descriptors, names and table name sit depends on version and file type, which
 * fieldInfoOffset and tableNameLength decide for both reading and writing.
 */
#include "engine/drivers/standard/paradox/pxheader.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "engine/drivers/standard/paradox/pxfile.h"

#include <cstring>

namespace dorvane::paradox {

namespace {

// Bytes of the header layout every file shares; 3.x files and index files put their field
// descriptors right after it.
constexpr int kFixedPart = 0x58;
// Where data files newer than 3.5 put their field descriptors, after an extra area that holds the
// code page at 0x6A.
constexpr int kV4Part = 0x78;

DatabaseError damaged(const QString &fileName, const QString &what)
{
    return DatabaseError(QStringLiteral("%1 is damaged: %2.").arg(fileName, what));
}

// Accepts the codes 1 to 4, 8, 16 and 32, which blockSize() turns into that many KiB, e.g. code 8
// gives 8192-byte blocks.
bool validBlockCode(int code)
{
    return (code >= 1 && code <= 4) || code == 8 || code == 16 || code == 32;
}

// The fixed size a field of this type takes, or 0 for types whose size the
// descriptor gives.
int fixedSize(PxType type)
{
    switch (type) {
    case PxType::Date:
    case PxType::Long:
    case PxType::Time:
    case PxType::AutoInc:
        return 4;
    case PxType::Short:
        return 2;
    case PxType::Money:
    case PxType::Number:
    case PxType::Timestamp:
        return 8;
    case PxType::Logical:
        return 1;
    case PxType::Bcd:
        return kBcdSize;
    default:
        return 0;
    }
}

// Data-bearing file types: tables and the secondary index data files, as opposed to the three
// index file types.
bool isDataLike(quint8 fileType)
{
    return fileType == kKeyedTable || fileType == kPlainTable || fileType == kSecondaryData ||
           fileType == kSecondaryDataInc || fileType == kSecondaryDataG ||
           fileType == kSecondaryDataGInc;
}

// Reads a zero-terminated string starting at pos, not beyond end; false
// when no terminator comes before end.
bool readAsciiz(const QByteArray &bytes, int &pos, int end, QByteArray &out)
{
    // Clamping to the array size keeps a too-large end from reading past the bytes; pos moves past
    // the terminator only on success, so a failed read leaves it unchanged.
    const int stop = qMin(end, int(bytes.size()));
    for (int i = pos; i < stop; ++i) {
        if (bytes[i] == '\0') {
            out = bytes.mid(pos, i - pos);
            pos = i + 1;
            return true;
        }
    }
    return false;
}

// Reads count names into fields, which must already hold that many entries; an empty or
// unterminated name fails, which is how parseHeader tells a wrong table name length from the right
// one. after receives the position past the last terminator.
bool parseNames(const QByteArray &bytes, int start, int end, int count, const CodePage *cp,
                QList<PxField> &fields, int &after)
{
    int pos = start;
    for (int i = 0; i < count; ++i) {
        QByteArray raw;
        if (!readAsciiz(bytes, pos, end, raw) || raw.isEmpty())
            return false;
        fields[i].name = cp->decode(raw);
    }
    after = pos;
    return true;
}

} // namespace

bool isKnownType(quint8 code)
{
    switch (PxType(code)) {
    case PxType::Alpha:
    case PxType::Date:
    case PxType::Short:
    case PxType::Long:
    case PxType::Money:
    case PxType::Number:
    case PxType::Logical:
    case PxType::Memo:
    case PxType::Blob:
    case PxType::FmtMemo:
    case PxType::Ole:
    case PxType::Graphic:
    case PxType::Time:
    case PxType::Timestamp:
    case PxType::AutoInc:
    case PxType::Bcd:
    case PxType::Bytes:
        return true;
    }
    return false;
}

bool isBlobType(PxType type)
{
    return type == PxType::Memo || type == PxType::Blob || type == PxType::FmtMemo ||
           type == PxType::Ole || type == PxType::Graphic;
}

// Only data files newer than 3.5 use the longer layout; a 4.x primary index, for example, still
// starts its descriptors at 0x58.
int PxHeader::fieldInfoOffset() const
{
    return version > kV35 && isDataLike(fileType) ? kV4Part : kFixedPart;
}

// A sort order name read from the header decides; only when there is none does the sort order
// byte, where 0 means ascii.
bool PxHeader::asciiSortOrder() const
{
    if (!sortOrderName.isEmpty())
        return sortOrderName.compare(QLatin1String("ascii"), Qt::CaseInsensitive) == 0;
    return sortOrder == 0;
}

// Files of 3.5 and older always use code page 437; newer ones use the stored number, falling back
// to the system code page when no CodePage matches it.
const CodePage *codePageOf(const PxHeader &h)
{
    if (h.version <= kV35)
        return CodePage::byNumber(437);
    if (const CodePage *cp = CodePage::byNumber(h.codePage))
        return cp;
    return &CodePage::system();
}

PxHeader parseHeader(const QByteArray &bytes, qint64 fileSize, const QString &fileName)
{
    // Every fixed field below is read from the first 0x58 bytes, so shorter input is rejected
    // before any read.
    if (bytes.size() < kFixedPart)
        throw damaged(fileName, QStringLiteral("the header is incomplete"));
    const char *p = bytes.constData();
    PxHeader h;
    h.recordSize = le16(p);
    h.headerSize = le16(p + 2);
    h.fileType = quint8(p[4]);
    h.blockSizeCode = quint8(p[5]);
    // Read as signed so a count with the top bit set shows up as negative and is rejected below
    // instead of becoming a huge count.
    const qint32 records = qint32(le32(p + 6));
    h.usedBlocks = le16(p + 0x0A);
    h.fileBlocks = le16(p + 0x0C);
    h.firstBlock = le16(p + 0x0E);
    h.lastBlock = le16(p + 0x10);
    h.indexFieldNumber = quint8(p[0x15]);
    h.indexRoot = le16(p + 0x1E);
    h.indexLevels = quint8(p[0x20]);
    const int numFields = les16(p + 0x21);
    h.keyFields = les16(p + 0x23);
    h.sortOrder = quint8(p[0x29]);
    h.changeCount = quint8(p[0x2D]);
    h.version = quint8(p[0x39]);
    h.autoInc = qint32(le32(p + 0x49));
    h.firstFreeBlock = le16(p + 0x4D);
    h.indexDirection = quint8(p[0x55]);

    if (h.fileType > kSecondaryDataGInc)
        throw damaged(fileName, QStringLiteral("unknown file type %1").arg(h.fileType));
    if (h.recordSize <= 0)
        throw damaged(fileName, QStringLiteral("the record size is zero"));
    // headerSize must also fit in the bytes given, since descriptors and names are read from them
    // up to headerSize.
    if (h.headerSize < kFixedPart || h.headerSize > bytes.size())
        throw damaged(fileName, QStringLiteral("the header size is out of range"));
    if (!validBlockCode(h.blockSizeCode))
        throw damaged(fileName, QStringLiteral("unknown block size"));
    // Each block starts with 6 bytes of its own, so with code 2 (2048-byte blocks) a record may
    // take at most 2042 bytes.
    if (h.recordSize > h.blockSize() - 6)
        throw damaged(fileName, QStringLiteral("a record does not fit in a block"));
    if (records < 0)
        throw damaged(fileName, QStringLiteral("negative record count"));
    h.numRecords = records;
    if (numFields <= 0 || numFields > 255 || h.keyFields < 0 || h.keyFields > numFields)
        throw damaged(fileName, QStringLiteral("field count out of range"));
    // The product is taken in 64 bits; readHeader passes 0x7FFFFFFF as the size for layoutOnly
    // reads, so this check then passes damaged counts.
    if (qint64(h.headerSize) + qint64(h.fileBlocks) * h.blockSize() > fileSize)
        throw damaged(fileName, QStringLiteral("the file is shorter than its blocks"));
    // Block numbers start at 1, so a value equal to fileBlocks is still the last block, and 0
    // passes as no block.
    if (h.firstBlock > h.fileBlocks || h.lastBlock > h.fileBlocks ||
        h.firstFreeBlock > h.fileBlocks || h.indexRoot > h.fileBlocks)
        throw damaged(fileName, QStringLiteral("a block number is out of range"));

    // The old layout covers 3.x files and all index files: encryption word at 0x25 and no code
    // page field.
    const bool oldLayout = h.version <= kV35 || !isDataLike(h.fileType);
    const qint32 encryption =
        oldLayout ? qint32(le32(p + 0x25)) : (bytes.size() >= kV4Part ? qint32(le32(p + 0x5C)) : 0);
    if (encryption != 0)
        throw DatabaseError(QStringLiteral("%1 is encrypted; it cannot be opened.").arg(fileName));
    if (!oldLayout) {
        if (h.headerSize < kV4Part)
            throw damaged(fileName, QStringLiteral("the header is incomplete"));
        h.codePage = le16(p + 0x6A);
    } else {
        h.codePage = 437;
    }

    const int fio = h.fieldInfoOffset();
    // Each field has two descriptor bytes, type then size, so n fields need 2n bytes starting at
    // fio.
    if (fio + 2 * numFields > h.headerSize)
        throw damaged(fileName, QStringLiteral("the field descriptors do not fit the header"));
    // offset accumulates so each field starts where the previous ended; an Alpha of 10 followed by
    // a Long gives offsets 0 and 10 and a total of 14.
    int offset = 0;
    for (int i = 0; i < numFields; ++i) {
        const quint8 code = quint8(p[fio + 2 * i]);
        const int fsize = quint8(p[fio + 2 * i + 1]);
        if (!isKnownType(code))
            throw damaged(fileName, QStringLiteral("unknown field type %1").arg(code));
        PxField f;
        f.type = PxType(code);
        f.offset = offset;
        // For BCD the size byte holds the decimals, at most 32, while the field always takes
        // kBcdSize bytes.
        if (f.type == PxType::Bcd) {
            if (fsize > 32)
                throw damaged(fileName, QStringLiteral("BCD decimals out of range"));
            f.decimals = fsize;
            f.size = kBcdSize;
        } else {
            f.size = fsize;
            const int fixed = fixedSize(f.type);
            // Fixed-size types must carry exactly their size, no field may be empty, and blob
            // fields need room for at least their 10-byte pointer.
            if ((fixed != 0 && fsize != fixed) || fsize == 0 ||
                (isBlobType(f.type) && fsize < kBlobPointerSize))
                throw damaged(fileName, QStringLiteral("field %1 has a wrong size").arg(i + 1));
        }
        offset += f.size;
        h.fields.append(f);
    }
    // Index records hold 6 bytes after the key fields, so a 14-byte key gives a 20-byte index
    // record; data records are just the fields.
    const int expected = offset + (h.isIndexFile() ? 6 : 0);
    if (expected != h.recordSize)
        throw damaged(fileName, QStringLiteral("the record size does not match the fields"));

    const CodePage *cp = codePageOf(h);
    // Four bytes follow the descriptors; in index files the table name comes next and ends what is
    // read.
    int pos = fio + 2 * numFields + 4;
    if (h.isIndexFile()) {
        QByteArray name;
        int at = pos;
        // The name is bounded by both headerSize and the table name length; an unterminated name
        // leaves tableName empty instead of failing.
        if (readAsciiz(bytes, at, qMin(h.headerSize, pos + h.tableNameLength()), name))
            h.tableName = cp->decode(name);
        return h;
    }
    // Data files have 4 more bytes per field before the table name area.
    pos += 4 * numFields;
    // The table name area grew in 7.0; descriptions disagree on how much,
    // so the names are looked for after each known length.
    int after = 0;
    bool found = false;
    // The version's own length is tried first, then the others; the first offset at which all
    // numFields names parse wins, and the table name is read from pos.
    for (int nameLength : {h.tableNameLength(), 79, 261, 271}) {
        if (parseNames(bytes, pos + nameLength, h.headerSize, numFields, cp, h.fields, after)) {
            QByteArray name;
            int at = pos;
            if (readAsciiz(bytes, at, pos + nameLength, name))
                h.tableName = cp->decode(name);
            found = true;
            break;
        }
    }
    if (!found)
        throw damaged(fileName, QStringLiteral("the field names cannot be read"));
    // Field numbers, then the sort order's name; secondary index data files
    // add the index's name.  Without the name the sort order byte decides.
    h.sortOrderName.clear();
    // These trailing parts are optional: without room for the field numbers, fieldNumbers and
    // sortOrderName stay empty and asciiSortOrder falls back to the byte.
    if (after + 2 * numFields <= h.headerSize) {
        for (int i = 0; i < numFields; ++i)
            h.fieldNumbers.append(les16(p + after + 2 * i));
        int at = after + 2 * numFields;
        QByteArray sortName;
        // The sort order name is taken as Latin-1 while other names use the table's code page; the
        // index name is read only after a terminated sort order name.
        if (readAsciiz(bytes, at, h.headerSize, sortName)) {
            h.sortOrderName = QString::fromLatin1(sortName);
            QByteArray indexName;
            if (readAsciiz(bytes, at, h.headerSize, indexName))
                h.indexName = cp->decode(indexName);
        }
    }
    return h;
}

PxHeader readHeader(const PxFile &file, QByteArray *bytes, bool layoutOnly)
{
    // Headers are usually 2 KiB; a longer one says so at offset 2.
    QByteArray block = file.readAt(0, qMin<qint64>(file.size(), 0x800));
    // When the header's size word says it is longer than 2 KiB, the block is read again at that
    // size, capped at the file's length.
    if (block.size() >= 4 && le16(block.constData() + 2) > block.size())
        block = file.readAt(0, qMin<qint64>(file.size(), le16(block.constData() + 2)));
    PxHeader h = parseHeader(block, layoutOnly ? 0x7FFFFFFF : file.size(), file.fileName());
    if (bytes)
        *bytes = block.left(h.headerSize);
    return h;
}

namespace {

// Writes the layout fields into a buffer of at least kFixedPart bytes; counts and chain ends are
// left to patchCounters, so a new header needs both calls.
void writeFixedPart(char *p, const PxHeader &h, int numFields)
{
    putLe16(p, quint16(h.recordSize));
    putLe16(p + 2, quint16(h.headerSize));
    p[4] = char(h.fileType);
    p[5] = char(h.blockSizeCode);
    p[0x15] = char(h.indexFieldNumber);
    putLe16(p + 0x21, quint16(numFields));
    putLe16(p + 0x23, quint16(h.keyFields));
    p[0x29] = char(h.sortOrder);
    p[0x39] = char(h.version);
    p[0x3E] = 0x0F;
    p[0x3F] = 0x1F;
    p[0x55] = char(h.indexDirection);
}

// Mirrors the reading loop: BCD fields store their decimals in the size byte, every other type its
// size.
void writeFieldInfo(char *p, const QList<PxField> &fields)
{
    for (int i = 0; i < fields.size(); ++i) {
        p[2 * i] = char(fields[i].type);
        p[2 * i + 1] = char(fields[i].type == PxType::Bcd ? fields[i].decimals : fields[i].size);
    }
}

} // namespace

// Writes at the offsets parseHeader reads from, plus a second copy of fileBlocks at 0x3A; header
// must already hold at least kFixedPart bytes.
void patchCounters(QByteArray &header, const PxHeader &h)
{
    char *p = header.data();
    putLe32(p + 6, quint32(h.numRecords));
    putLe16(p + 0x0A, quint16(h.usedBlocks));
    putLe16(p + 0x0C, quint16(h.fileBlocks));
    putLe16(p + 0x0E, quint16(h.firstBlock));
    putLe16(p + 0x10, quint16(h.lastBlock));
    putLe16(p + 0x1E, quint16(h.indexRoot));
    p[0x20] = char(h.indexLevels);
    p[0x2D] = char(h.changeCount);
    putLe16(p + 0x3A, quint16(h.fileBlocks));
    putLe32(p + 0x49, quint32(h.autoInc));
    putLe16(p + 0x4D, quint16(h.firstFreeBlock));
}

// Adds up the areas buildDataHeader writes, in the same order. A version 7 table with fields ID
// and NAME and sort order ascii gives 0x78 + 4 + 4 + 8 = 136, plus 261 = 397, names 3 + 5 = 405,
// numbers 409, sort name 415.
int dataHeaderLength(const PxHeader &h)
{
    const CodePage *cp = codePageOf(h);
    const int n = int(h.fields.size());
    int length = h.fieldInfoOffset() + 2 * n + 4 + 4 * n + h.tableNameLength();
    for (const PxField &f : h.fields)
        length += int(cp->encode(f.name).size()) + 1;
    // Field numbers plus the sort order name, one Latin-1 byte per character, and its terminator.
    length += 2 * n + int(h.sortOrderName.size()) + 1;
    if (!h.indexName.isEmpty())
        length += int(cp->encode(h.indexName).size()) + 1;
    return length;
}

QByteArray buildDataHeader(const PxHeader &h)
{
    // The buffer starts zeroed, so terminators and unused areas come from the zeros; headerSize
    // must be at least dataHeaderLength(h) or the copies below run past the end.
    QByteArray bytes(h.headerSize, '\0');
    char *p = bytes.data();
    const int n = int(h.fields.size());
    writeFixedPart(p, h, n);
    // Only files newer than 3.5 get the longer area, including the code page that parseHeader
    // reads back from 0x6A.
    if (h.version > kV35) {
        putLe32(p + 0x25, 0xFF00FF00u);
        const quint16 verId = quint16(0x0100 | h.version);
        putLe16(p + 0x58, verId);
        putLe16(p + 0x5A, verId);
        putLe16(p + 0x64, quint16(n + 1));
        putLe16(p + 0x66, quint16(n + 1));
        putLe16(p + 0x68, quint16(n));
        putLe16(p + 0x6A, quint16(h.codePage));
    }
    const CodePage *cp = codePageOf(h);
    int pos = h.fieldInfoOffset();
    writeFieldInfo(p + pos, h.fields);
    pos += 2 * n + 4 + 4 * n;
    // Truncated to one byte under the area's length so a terminator always remains.
    const QByteArray table = cp->encodeTruncated(h.tableName, h.tableNameLength() - 1);
    std::memcpy(p + pos, table.constData(), size_t(table.size()));
    pos += h.tableNameLength();
    for (const PxField &f : h.fields) {
        const QByteArray name = cp->encode(f.name);
        std::memcpy(p + pos, name.constData(), size_t(name.size()));
        pos += int(name.size()) + 1;
    }
    for (int i = 0; i < n; ++i) {
        // Missing field numbers default to 1-based positions, e.g. the third field gets 3.
        const int number = i < h.fieldNumbers.size() ? h.fieldNumbers[i] : i + 1;
        putLe16(p + pos + 2 * i, quint16(number));
    }
    pos += 2 * n;
    const QByteArray sortName = h.sortOrderName.toLatin1();
    std::memcpy(p + pos, sortName.constData(), size_t(sortName.size()));
    pos += int(sortName.size()) + 1;
    if (!h.indexName.isEmpty()) {
        const QByteArray name = cp->encode(h.indexName);
        std::memcpy(p + pos, name.constData(), size_t(name.size()));
    }
    // Counters go last, over the fixed part already written.
    patchCounters(bytes, h);
    return bytes;
}

// Lays out the parts parseHeader reads from an index file: descriptors at kFixedPart, 4 bytes,
// then the table name.
QByteArray buildIndexHeader(const PxHeader &h)
{
    QByteArray bytes(h.headerSize, '\0');
    char *p = bytes.data();
    writeFixedPart(p, h, int(h.fields.size()));
    writeFieldInfo(p + kFixedPart, h.fields);
    const int pos = kFixedPart + 2 * int(h.fields.size()) + 4;
    const QByteArray table = codePageOf(h)->encodeTruncated(h.tableName, h.tableNameLength() - 1);
    std::memcpy(p + pos, table.constData(), size_t(table.size()));
    patchCounters(bytes, h);
    return bytes;
}

} // namespace dorvane::paradox
