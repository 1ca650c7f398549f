/*
 * Keeps a secondary index file in step with its keyed table, rebuilds it from scratch, judges
 * whether an index can be maintained at all, and creates new empty index files. Every entry comes
 * from buildRecord: the indexed fields' bytes copied from the raw table record, then the table's
 * key bytes, then the data block number as a two-byte hint. PxSecondaryFile must be opened before
 * its change methods run. open turns write-through off, so changes reach disk only at sync. Each
 * change passes through apply, which turns a DatabaseError or a missing entry into the rebuild
 * flag; once that flag is set, later changes are skipped until rebuild, open or clear resets it.
 */
#include "engine/drivers/standard/paradox/pxsecondaryfile.h"

#include "common/errors.h"
#include "engine/drivers/standard/paradox/pxprimaryindex.h"
#include "engine/drivers/standard/paradox/pxvalues.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace dorvane::paradox {

namespace {

// The hint is the one field of an entry outside its key, so the key length is the record length
// minus this.
constexpr int kHintSize = 2;

// Only type, size and decimals are compared; names and offsets are not, so a renamed field still
// matches.
bool sameLayout(const PxField &a, const PxField &b)
{
    return a.type == b.type && a.size == b.size && a.decimals == b.decimals;
}

// Looks at the second character of the suffix: "XG0" gives true, "X01" gives false, whatever the
// letter case.
bool isGeneric(const QString &xPath)
{
    return QFileInfo(xPath).suffix().mid(1, 1).compare(QLatin1String("G"), Qt::CaseInsensitive) ==
           0;
}

// The .X file's record for a table record: index fields, primary key, and
// the block as the hint (stored like a short integer).
void buildRecord(char *out, const char *raw, int block, const QList<int> &fields,
                 const QList<PxField> &tableFields, int tableKeyLength)
{
    // Bytes are copied as stored, in index order, because every later comparison is a plain memcmp
    // over these bytes.
    for (int number : fields) {
        const PxField &f = tableFields[number];
        std::memcpy(out, raw + f.offset, size_t(f.size));
        out += f.size;
    }
    // The table's key fields are its leading fields, so the primary key is the first
    // tableKeyLength bytes of raw.
    std::memcpy(out, raw, size_t(tableKeyLength));
    // The block number is cut to 16 bits and stored with writeIndexShort's flipped top bit.
    writeIndexShort(out + tableKeyLength, quint16(block));
}

// For example, two 4-byte index fields over a table whose key is 10 bytes give 4 + 4 + 10 + 2 = 20
// bytes.
int recordLength(const QList<int> &fields, const QList<PxField> &tableFields, int tableKeyLength)
{
    int length = tableKeyLength + kHintSize;
    for (int number : fields)
        length += tableFields[number].size;
    return length;
}

} // namespace

// Copies the field lists and the key length so that entries can be built without the table; the
// file itself is opened by open.
PxSecondaryFile::PxSecondaryFile(const PxSecondaryIndex &index, const PxHeader &table)
    : m_path(index.path), m_fields(index.fields), m_tableFields(table.fields),
      m_tableKeyLength(keyLength(table))
{}

void PxSecondaryFile::open()
{
    // Releases any earlier handle before a new one opens the same path, which rebuild relies on.
    m_file.reset();
    m_file = std::make_unique<PxDataFile>();
    m_file->open(m_path, true);
    // Changes are written when the table's write is complete.
    m_file->setWriteThrough(false);
    // A freshly opened file is taken to agree with the table.
    m_needsRebuild = false;
}

QByteArray PxSecondaryFile::recordFor(const char *raw, int block) const
{
    // The table's fields are those the index file describes: the layout
    // was checked when the index was found maintainable.
    QByteArray record(m_file->recordSize(), '\0');
    buildRecord(record.data(), raw, block, m_fields, m_tableFields, m_tableKeyLength);
    return record;
}

// Matches on the key bytes only (everything but the hint). lowerBound gives the first entry not
// below the key, and only an exact key match there counts. A miss means the file has drifted, so
// the rebuild flag is set and -1 is returned.
qint64 PxSecondaryFile::find(const QByteArray &record)
{
    const int keyLen = m_file->keyLength();
    const qint64 at = m_file->lowerBound(record.constData(), keyLen);
    // A null record at that position counts as a miss.
    const char *found = m_file->record(at);
    if (found && std::memcmp(found, record.constData(), size_t(keyLen)) == 0)
        return at;
    m_needsRebuild = true;
    return -1;
}

// A file that turns out damaged, or that lacks a record or already has it,
// has drifted from the table: it is rebuilt after the write instead of
// failing a write the table has already taken.
template <typename Change> void PxSecondaryFile::apply(Change change)
{
    // Once drift is known the file will be rewritten anyway, so applying further changes would be
    // wasted work.
    if (m_needsRebuild)
        return;
    // Only DatabaseError is absorbed; any other exception still reaches the caller.
    try {
        change();
    } catch (const DatabaseError &) {
        m_needsRebuild = true;
    }
}

void PxSecondaryFile::inserted(const char *raw, int block)
{
    apply([&] { m_file->insert(recordFor(raw, block).constData()); });
}

void PxSecondaryFile::removed(const char *raw)
{
    apply([&] {
        // The hint lies outside the compared key, so block 0 is enough for the search.
        const qint64 at = find(recordFor(raw, 0));
        if (at >= 0)
            m_file->remove(at);
    });
}

// Different key bytes mean the entry moves within the sorted file, so it is removed and inserted
// again. Otherwise only the hint can differ. For example, editing a field that is neither indexed
// nor part of the key, with the block unchanged, gives equal records and no write at all.
void PxSecondaryFile::changed(const char *oldRaw, const char *newRaw, int block)
{
    const QByteArray before = recordFor(oldRaw, block);
    const QByteArray after = recordFor(newRaw, block);
    const int keyLen = m_file->keyLength();
    if (std::memcmp(before.constData(), after.constData(), size_t(keyLen)) != 0) {
        removed(oldRaw);
        inserted(newRaw, block);
        return;
    }
    // The entry is overwritten only when its stored bytes, hint included, differ from the new
    // ones.
    apply([&] {
        const qint64 at = find(after);
        if (at >= 0 &&
            std::memcmp(m_file->record(at), after.constData(), size_t(after.size())) != 0)
            m_file->overwrite(at, after.constData());
    });
}

// Same key but a new block: passing identical records reduces changed to rewriting the hint.
void PxSecondaryFile::moved(const char *raw, int block)
{
    changed(raw, raw, block);
}

// Empties the file and clears the rebuild flag, so the empty index is then treated as matching the
// table.
void PxSecondaryFile::clear()
{
    m_file->removeAll();
    m_needsRebuild = false;
}

// The current header block is used as the template. It is read through a short-lived handle, then
// the open file is released, write recreates the contents, and open reopens the file with the flag
// cleared.
void PxSecondaryFile::rebuild(PxDataFile &table)
{
    QByteArray header;
    {
        PxFile file;
        file.open(m_path, false);
        readHeader(file, &header, true);
    }
    m_file.reset();
    write(m_path, header, m_fields, table);
    open();
}

void PxSecondaryFile::write(const QString &xPath, const QByteArray &header,
                            const QList<int> &fields, PxDataFile &table)
{
    // Only the header's own layout matters here: its counts are reset.
    PxHeader h =
        parseHeader(header, std::numeric_limits<qint32>::max(), QFileInfo(xPath).fileName());
    const QList<PxField> &tableFields = table.header().fields;
    const int tableKeyLength = table.keyLength();
    const int length = recordLength(fields, tableFields, tableKeyLength);
    // A header whose record size disagrees with the table's fields would give entries of the wrong
    // width, so it is refused before anything is written.
    if (length != h.recordSize)
        throw DatabaseError(
            QStringLiteral("%1 does not match its table.").arg(QFileInfo(xPath).fileName()));
    // Zeroing every count and block pointer and bumping the change count makes the file read as an
    // empty index of a new generation.
    h.numRecords = 0;
    h.usedBlocks = h.fileBlocks = h.firstBlock = h.lastBlock = h.firstFreeBlock = 0;
    ++h.changeCount;
    // Only the header's own bytes are kept; the data blocks are appended again below.
    QByteArray empty = header.left(h.headerSize);
    patchCounters(empty, h);
    {
        PxFile file;
        file.open(xPath, true, true);
        file.writeAt(0, empty);
    }
    // The file's own primary index is deleted, so none describes the emptied data.
    QFile::remove(PxDataFile::indexPathOf(xPath, h.fileType));

    // Every record's entry, sorted by key, then added in order: the blocks
    // fill up the way sequential inserts fill them.
    const qint64 count = table.recordCount();
    // All entries go into one flat buffer of count × length bytes; for example, 1000 records with
    // 20-byte entries take 20000 bytes.
    std::vector<char> records(static_cast<size_t>(count) * length);
    for (qint64 n = 0; n < count; ++n) {
        const char *raw = table.record(n);
        // A record that cannot be read aborts the rebuild, and the error names the table as
        // damaged.
        if (!raw)
            throw DatabaseError(QStringLiteral("%1 is damaged.").arg(table.fileName()));
        buildRecord(records.data() + n * length, raw, table.blockOf(n), fields, tableFields,
                    tableKeyLength);
    }
    const int keyLen = length - kHintSize;
    std::vector<qint64> order(static_cast<size_t>(count));
    // Positions are sorted instead of the entries, so the sort moves 8-byte numbers rather than
    // whole entries.
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qint64 a, qint64 b) {
        return std::memcmp(records.data() + a * length, records.data() + b * length,
                           size_t(keyLen)) < 0;
    });
    PxDataFile x;
    x.open(xPath, true);
    x.setWriteThrough(false);
    for (qint64 n : order)
        x.append(records.data() + n * length);
    // Flushes the buffered appends; only after this is the file complete.
    x.sync(true);
}

QString maintenanceProblem(const PxSecondaryIndex &index, const PxHeader &table)
{
    if (!index.readable)
        return QStringLiteral("it cannot be read");
    if (table.fileType != kKeyedTable)
        return QStringLiteral("the table has no primary key");
    const PxHeader &x = index.header;
    const int count = int(index.fields.size());
    // For example, 2 index fields over a 1-field key give 4 fields, of which 3 are keyed.
    const int expected = count + table.keyFields + 1;
    bool layout = x.fields.size() == expected && x.keyFields == expected - 1 &&
                  x.fields.last().type == PxType::Short && x.fields.last().size == kHintSize;
    bool text = false;
    for (int i = 0; layout && i < expected - 1; ++i) {
        // Positions below count map to the index's own fields, and later ones to the table's key
        // fields in order; with count 2, position 3 is table field 1.
        const PxField &f = i < count ? table.fields[index.fields[i]] : table.fields[i - count];
        layout = sameLayout(f, x.fields[i]);
        if (isBlobType(f.type))
            return QStringLiteral("it indexes a blob field");
        text = text || f.type == PxType::Alpha;
    }
    if (!layout)
        return QStringLiteral("its fields are laid out in a way this program does not know");
    if (index.def.descending)
        return QStringLiteral("it is descending");
    // Text entries follow byte order only when both the table and the index use the ASCII order;
    // the message names whichever of the two does not.
    if (text && (!table.asciiSortOrder() || !x.asciiSortOrder()))
        return QStringLiteral("it sorts text by the '%1' sort order")
            .arg(x.asciiSortOrder() ? table.sortOrderName : x.sortOrderName);
    // For a .XGn file holding text, the case rule cannot be honoured either way; only the message
    // depends on the definition's flag.
    if (text && isGeneric(index.path))
        return index.def.caseInsensitive
                   ? QStringLiteral("it ignores letter case, in an order this program does not "
                                    "reproduce exactly")
                   : QStringLiteral("whether it ignores letter case is not recorded where this "
                                    "program can read it");
    return {};
}

void createSecondaryIndex(const QString &tablePath, const PxHeader &table, const IndexDef &def)
{
    // Labels the error by the index name, or by its field list when it has no name; callers throw
    // what it returns.
    auto fail = [&](const QString &why) {
        return DatabaseError(
            QStringLiteral("Index %1: %2.").arg(def.name.isEmpty() ? def.fields : def.name, why));
    };
    if (table.fileType != kKeyedTable)
        throw fail(QStringLiteral("secondary indexes need a primary key"));
    const QStringList names = def.fieldList();
    if (names.isEmpty() || names.size() > 16)
        throw fail(QStringLiteral("a secondary index has 1 to 16 fields"));
    if (def.descending || def.unique)
        throw fail(QStringLiteral("descending and unique secondary indexes cannot be created"));
    QList<int> fields;
    bool text = false;
    for (const QString &name : names) {
        int number = -1;
        // Names match without regard to case; if two fields match, the last one is taken.
        for (int i = 0; i < table.fields.size(); ++i)
            if (table.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                number = i;
        if (number < 0)
            throw fail(QStringLiteral("there is no field %1").arg(name));
        if (fields.contains(number))
            throw fail(QStringLiteral("field %1 is named twice").arg(name));
        if (number < table.keyFields)
            throw fail(QStringLiteral("field %1 belongs to the primary key, which every "
                                      "secondary index ends with already")
                           .arg(name));
        if (isBlobType(table.fields[number].type))
            throw fail(QStringLiteral("field %1 cannot be indexed").arg(name));
        text = text || table.fields[number].type == PxType::Alpha;
        fields.append(number);
    }
    // Text also counts when the primary key holds an Alpha field, because the key is part of every
    // entry.
    for (int i = 0; i < table.keyFields; ++i)
        text = text || table.fields[i].type == PxType::Alpha;
    const QString &first = table.fields[fields.first()].name;
    // A single-field index that minds letter case is the .Xnn file of its
    // field and carries the field's name; all others are .XGn files.
    const bool plain = fields.size() == 1 && (!def.caseInsensitive || !text) &&
                       (def.name.isEmpty() || def.name.compare(first, Qt::CaseInsensitive) == 0);
    // For example, one field, unnamed and case-sensitive, is plain. A case-insensitive index over
    // that field is not plain, and if it holds text it is refused here.
    if (!plain && text)
        throw fail(def.caseInsensitive
                       ? QStringLiteral("case-insensitive indexes over text cannot be created")
                   : fields.size() == 1
                       ? QStringLiteral("a single-field index is named after its field")
                       : QStringLiteral("composite indexes over text cannot be created"));
    if (!plain && def.name.isEmpty())
        throw fail(QStringLiteral("a composite index needs a name"));
    // Composite .XGn files need a table version above kV35.
    if (!plain && table.version <= kV35)
        throw fail(QStringLiteral("tables of version 3 have single-field indexes only"));
    if (text && !table.asciiSortOrder())
        throw fail(
            QStringLiteral("the table sorts text by the '%1' sort order").arg(table.sortOrderName));

    QString extension;
    if (plain) {
        // The field number is 1-based and written as two upper-case hex digits: field index 10
        // gives X0B.
        extension = QStringLiteral("X%1").arg(fields.first() + 1, 2, 16, QChar(u'0')).toUpper();
    } else {
        // Takes the first free name from XG0 to XGF; with XG0 and XG1 present, XG2 is used.
        for (int n = 0; n < 16 && extension.isEmpty(); ++n) {
            const QString candidate = QStringLiteral("XG%1").arg(n, 1, 16).toUpper();
            if (!QFileInfo::exists(siblingPath(tablePath, candidate)))
                extension = candidate;
        }
        if (extension.isEmpty())
            throw fail(QStringLiteral("a table has at most 16 composite indexes"));
    }
    const QString xPath = siblingPath(tablePath, extension);
    // A clash counts on the file path or on the index name, a plain index being named after its
    // field.
    for (const PxSecondaryIndex &other : readSecondaryIndexes(tablePath, table)) {
        if (other.path == xPath ||
            other.def.name.compare(plain ? first : def.name, Qt::CaseInsensitive) == 0)
            throw fail(QStringLiteral("the table has an index of that name already"));
    }

    PxHeader x;
    x.fileType = plain ? kSecondaryDataInc : kSecondaryDataGInc;
    x.blockSizeCode = table.blockSizeCode;
    x.version = table.version;
    x.codePage = table.codePage;
    x.sortOrder = table.sortOrder;
    x.sortOrderName = table.sortOrderName.isEmpty() ? QStringLiteral("ascii") : table.sortOrderName;
    x.tableName = table.tableName;
    x.indexName = plain ? first : def.name;
    // Only single-field indexes record their 1-based field number; composite ones store 0.
    x.indexFieldNumber = fields.size() == 1 ? fields.first() + 1 : 0;
    x.indexDirection = table.version >= kV7 ? 0x01 : 0;
    int offset = 0;
    // Lays the fields out back to back, recording each one's 1-based table number; the hint gets 0
    // because it is not a table field.
    auto add = [&](PxField f, int number) {
        f.offset = offset;
        offset += f.size;
        x.fields.append(f);
        x.fieldNumbers.append(number);
    };
    for (int number : fields)
        add(table.fields[number], number + 1);
    for (int i = 0; i < table.keyFields; ++i)
        add(table.fields[i], i + 1);
    PxField hint;
    hint.name = QStringLiteral("Hint");
    hint.type = PxType::Short;
    hint.size = kHintSize;
    add(hint, 0);
    x.recordSize = offset;
    x.keyFields = int(x.fields.size()) - 1;
    // One entry must fit in a block after the block header; this is checked before any file is
    // created.
    if (x.recordSize > x.blockSize() - kBlockHeader)
        throw fail(QStringLiteral("its entries do not fit the table's blocks"));
    PxDataFile::create(xPath, x);
}

} // namespace dorvane::paradox
