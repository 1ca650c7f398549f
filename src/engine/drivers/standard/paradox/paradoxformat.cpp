/*
 * Implements the Paradox table format for the directory driver. It reads field definitions, index
 * definitions and referential rules from a table's header, validity file and secondary index
 * files, and it opens tables through ParadoxSource. It also creates, packs and reindexes tables.
 * Creation builds a header from the field definitions and checks it against the chosen version and
 * block size. It then writes the .db file, an .mb file when any field is a blob, the validity file
 * and the secondary indexes, and removes all of it if a secondary index fails. Pack and index
 * regeneration each take the open lock exclusively and first finish any interrupted file swap;
 * they then copy records into a new file set through copyTable and swap it in with PxFileSwap.
 * companionExtensions is the one list of sibling suffixes used both to report and to delete a
 * table's companion files.
 */
#include "engine/drivers/standard/paradox/paradoxformat.h"

#include "common/errors.h"
#include "engine/drivers/standard/filehandle.h"
#include "engine/drivers/standard/paradox/paradoxsource.h"
#include "engine/drivers/standard/paradox/pxblobfile.h"
#include "engine/drivers/standard/paradox/pxdatafile.h"
#include "engine/drivers/standard/paradox/pxdefs.h"
#include "engine/drivers/standard/paradox/pxfileswap.h"
#include "engine/drivers/standard/paradox/pxsecondaryfile.h"
#include "engine/drivers/standard/paradox/pxvalidity.h"
#include "engine/drivers/standard/paradox/pxvalues.h"
#include "engine/drivers/standard/tablefilelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace dorvane {

using namespace paradox;

namespace {

// Suffixes of the sibling files that go with a table, apart from its secondary index files.
// companionFiles reports them and removeCompanions deletes them. The list is a function-local
// static, so it is built on the first call and shared afterwards.
const QStringList &companionExtensions()
{
    static const QStringList extensions = {QStringLiteral("px"), QStringLiteral("mb"),
                                           QStringLiteral("val"), QStringLiteral("tv"),
                                           QStringLiteral("fam"),
                                           // a write's or a pack's unfinished business
                                           QStringLiteral("~xi"), QStringLiteral("~sw")};
    return extensions;
}

// Maps the version numbers accepted in ParadoxCreateOptions to the header's version byte. For
// example, 35 gives kV35 and 7 gives kV7. Any other number, such as 6, throws before any file is
// touched.
quint8 versionByte(int version)
{
    switch (version) {
    case 3:
        return kV30;
    case 35:
        return kV35;
    case 4:
        return kV4;
    case 5:
        return kV5;
    case 7:
        return kV7;
    default:
        throw DatabaseError(QStringLiteral("Unknown Paradox table version %1.").arg(version));
    }
}

// The field types each table level added.
bool versionHolds(quint8 version, PxType type)
{
    // Alpha, Number, Money, Date and Short are allowed at every level. The memo, blob, OLE and
    // graphic types need at least kV4, and every other type needs kV5. The >= tests depend on the
    // version bytes rising with the version.
    switch (type) {
    case PxType::Alpha:
    case PxType::Number:
    case PxType::Money:
    case PxType::Date:
    case PxType::Short:
        return true;
    case PxType::Memo:
    case PxType::Blob:
    case PxType::FmtMemo:
    case PxType::Ole:
    case PxType::Graphic:
        return version >= kV4;
    default:
        return version >= kV5;
    }
}

// Maintenance and creation hold a table's open lock exclusively.
void lockExclusively(TableFileLock &lock, const QString &tablePath)
{
    // The lock is requested exclusively and not waited for. A false return means some other holder
    // has the table open, and this is reported as "in use" instead of blocking.
    if (!lock.tryLockOpen(true))
        throw DatabaseError(
            QStringLiteral("Table %1 is in use.").arg(QFileInfo(tablePath).fileName()));
}

void removeCompanions(const QString &tablePath)
{
    // Removes every listed suffix whether or not the file exists, then every secondary index file
    // the table has now. This runs before a table is created and again to undo a creation whose
    // secondary index failed.
    for (const QString &ext : companionExtensions())
        removeFileInFolder(siblingPath(tablePath, ext));
    for (const QString &file : secondaryIndexFiles(tablePath))
        removeFileInFolder(file);
}

// The table's secondary indexes, which maintenance rewrites; throws when
// one is of a kind this program cannot write.
QList<PxSecondaryIndex> rewritableSecondaries(const QString &tablePath)
{
    QList<PxSecondaryIndex> indexes = readSecondaryIndexes(tablePath, readTableHeader(tablePath));
    // The first index with a non-empty problem aborts the whole operation before any copy or
    // rewrite starts, so a pack never leaves an index that disagrees with the moved records.
    for (const PxSecondaryIndex &index : indexes)
        if (!index.problem.isEmpty())
            throw DatabaseError(QStringLiteral("Table %1: its secondary index %2 cannot be "
                                               "rebuilt by this program (%3).")
                                    .arg(QFileInfo(tablePath).fileName(),
                                         QFileInfo(index.path).fileName(), index.problem));
    return indexes;
}

// Returns the raw header bytes of an existing index file. A rewritten secondary index is written
// with the header of the file it replaces.
QByteArray headerBytesOf(const QString &path)
{
    PxFile file;
    file.open(path, false);
    QByteArray bytes;
    readHeader(file, &bytes, true);
    return bytes;
}

// Copies every record of a table into a new file set beside it, in the
// given order, moving blobs into a fresh .mb and writing the secondary
// indexes anew; returns the copy's path.
QString copyTable(const QString &tablePath, const std::vector<qint64> *order,
                  const QList<PxSecondaryIndex> &secondaries)
{
    const QFileInfo info(tablePath);
    // copyPathOf gives the path of the new file set beside the table. PxFileSwap later exchanges
    // that file set with the original one.
    const QString copyPath = copyPathOf(tablePath);
    {
        // The inner block ends the lifetimes of the source, target and both blob files before the
        // copy's path is handed to PxFileSwap.
        PxDataFile source;
        source.open(tablePath, false);
        PxHeader h = source.header();
        // Any .px or .mb files already at the copy's path are deleted first. This way the new .mb
        // starts empty and no index from before lies beside the new data.
        for (const QString &ext : {QStringLiteral("px"), QStringLiteral("mb")})
            QFile::remove(siblingPath(copyPath, ext));
        PxDataFile::create(copyPath, h);
        PxDataFile target;
        target.open(copyPath, true);
        // Write-through is turned off for the whole copy; everything is synced once after the last
        // record is appended.
        target.setWriteThrough(false);
        // The copy carries over the header's auto-increment counter. New values after a pack
        // therefore continue from the old counter, not from the highest value that is left.
        target.setAutoInc(h.autoInc);
        PxBlobFile oldBlobs(siblingPath(tablePath, QStringLiteral("mb")));
        PxBlobFile newBlobs(siblingPath(copyPath, QStringLiteral("mb")));
        const bool blobs = std::any_of(h.fields.begin(), h.fields.end(),
                                       [](const PxField &f) { return isBlobType(f.type); });
        // The new .mb file is made only when some field is a blob. Otherwise the blob loop below
        // skips every field, and newBlobs is never written.
        if (blobs)
            PxBlobFile::create(siblingPath(copyPath, QStringLiteral("mb")));
        QByteArray raw(h.recordSize, '\0');
        // Without an order, copy record i is source record i, for every record in the table. With
        // an order, copy record i is source record order[i]; for example, the order {2,0,1} writes
        // source records 2, 0 and 1.
        const qint64 count = order ? qint64(order->size()) : source.recordCount();
        for (qint64 i = 0; i < count; ++i) {
            const char *rec = source.record(order ? (*order)[size_t(i)] : i);
            // A record that cannot be read aborts the copy with an error. The half-written copy is
            // then never swapped in.
            if (!rec)
                throw DatabaseError(QStringLiteral("%1 is damaged.").arg(info.fileName()));
            std::memcpy(raw.data(), rec, size_t(h.recordSize));
            for (const PxField &f : h.fields) {
                if (!isBlobType(f.type))
                    continue;
                // The last kBlobPointerSize bytes of a blob field hold a 4-byte pointer, the
                // 4-byte length at p+4 and the 2-byte mod at p+8. A zero pointer means the whole
                // value fits in the leader, and the field is copied unchanged.
                char *p = raw.data() + f.offset + f.size - kBlobPointerSize;
                const quint32 pointer = le32(p);
                if (pointer == 0)
                    continue;
                quint16 mod = 0;
                // Each outside blob is read from the old .mb and written to the new one. The
                // record then gets the new pointer and mod, while the length at p+4 stays, because
                // the bytes are unchanged.
                putLe32(p, newBlobs.write(oldBlobs.read(pointer, le32(p + 4)), mod));
                putLe16(p + 8, mod);
            }
            target.append(raw.constData());
        }
        // The data file and the new .mb are synced before the secondary indexes are built, because
        // those indexes are written from the finished copy through target.
        target.sync(true);
        newBlobs.sync();
        // Each secondary index is written beside the copy under its original suffix. It keeps its
        // original header bytes and its field numbers, and its entries are computed from the
        // copy's records and blocks.
        for (const PxSecondaryIndex &index : secondaries)
            PxSecondaryFile::write(siblingPath(copyPath, QFileInfo(index.path).suffix()),
                                   headerBytesOf(index.path), index.fields, target);
    }
    return copyPath;
}

// The TableFormat for Paradox tables. It has no state of its own, and each call works from the
// files at the path it is given.
class ParadoxFormat : public TableFormat
{
public:
    QString name() const override { return QStringLiteral("Paradox"); }
    QString extension() const override { return QStringLiteral("db"); }

    // Lists only the companion files that exist, then every secondary index file the table has.
    QStringList companionFiles(const QString &tablePath) const override
    {
        QStringList files;
        for (const QString &ext : companionExtensions()) {
            const QString path = siblingPath(tablePath, ext);
            if (QFileInfo::exists(path))
                files.append(path);
        }
        files.append(secondaryIndexFiles(tablePath));
        return files;
    }

    // Maps a generic field definition to one Paradox can store. A String of size 300 becomes a
    // Memo of size 0, and a String of size 0 gets size 255. Bytes fields of size 0 or above 255
    // become Blob, a BCD size outside 0..32 becomes Float, and Word becomes Integer. Memo-like
    // sizes are clamped to 0..240, so 300 becomes 240.
    FieldDef storableFieldDef(const FieldDef &def) const override
    {
        constexpr int kMaxFixed = 255; // Alpha and Bytes fields
        constexpr int kMaxLeader = 240;
        FieldDef out = def;
        // Only an empty name is filled in, and nothing here makes names unique. Two unnamed fields
        // both become "Field", and createParadoxTable then rejects them as duplicates.
        if (out.name.isEmpty())
            out.name = QStringLiteral("Field");
        // Size and precision are reset together with the type, so a String's length is not carried
        // over as a Memo's leader size. The size defaults to 0.
        auto becomes = [&](FieldType type, int size = 0) {
            out.type = type;
            out.size = size;
            out.precision = 0;
        };
        switch (def.type) {
        case FieldType::String:
            if (def.size > kMaxFixed)
                becomes(FieldType::Memo);
            else if (def.size < 1)
                out.size = kMaxFixed;
            break;
        case FieldType::Bytes:
            if (def.size < 1 || def.size > kMaxFixed)
                becomes(FieldType::Blob);
            break;
        // Bytes fields have a fixed length: a blob keeps each value's own.
        case FieldType::VarBytes:
            becomes(FieldType::Blob);
            break;
        case FieldType::BCD:
            if (def.size < 0 || def.size > 32)
                becomes(FieldType::Float);
            break;
        case FieldType::Word:
            becomes(FieldType::Integer);
            break;
        case FieldType::Memo:
        case FieldType::FmtMemo:
        case FieldType::Blob:
        case FieldType::Graphic:
        case FieldType::ParadoxOle:
        case FieldType::DBaseOle:
        case FieldType::TypedBinary:
            // The size is the part of the value kept in the record.
            out.size = qBound(0, def.size, kMaxLeader);
            break;
        case FieldType::Unknown:
        case FieldType::Cursor:
            becomes(FieldType::Memo);
            break;
        default:
            break;
        }
        return out;
    }
    int maxFieldNameLength() const override { return 25; }

    // Required flags come from the validity file and are matched to the header's fields by
    // position.
    FieldDefs fieldDefs(const QString &tablePath, const DirectoryContext &) override
    {
        const PxHeader h = readTableHeader(tablePath);
        return fieldDefsOf(h, readValidity(tablePath, h).required);
    }

    IndexDefs indexDefs(const QString &tablePath, const DirectoryContext &) override
    {
        const PxHeader h = readTableHeader(tablePath);
        // The secondary indexes are passed along unfiltered, so indexes with a problem are still
        // reported as definitions.
        return indexDefsOf(h, readSecondaryIndexes(tablePath, h));
    }

    // The format has no delete rule but RESTRICT; modify either restricts
    // or cascades.
    ReferentialRules declaredRules(const QString &tablePath, const DirectoryContext &) override
    {
        const PxHeader h = readTableHeader(tablePath);
        ReferentialRules rules;
        for (const PxReference &ref : readValidity(tablePath, h).references) {
            ReferentialRule rule;
            rule.name = ref.name;
            rule.kind = ReferentialRule::Kind::Dependant;
            // The master is kept as a path of the machine that made the rule.
            rule.otherTable =
                ref.masterTable.section(QRegularExpression(QStringLiteral("[\\\\/:]")), -1);
            rule.modifyRule =
                ref.cascade ? ReferentialAction::Cascade : ReferentialAction::Restrict;
            rule.deleteRule = ReferentialAction::Restrict;
            // The rule's fields are stored as field numbers and are turned into names through the
            // header. The numbers must therefore lie within the header's field list.
            for (int field : ref.fields)
                rule.fields.append(h.fields[field].name);
            rules.append(rule);
        }
        return rules;
    }

    std::unique_ptr<TableSource> open(const QString &tablePath, const TableOpenOptions &options,
                                      const DirectoryContext &context) override
    {
        // Locking, crash recovery and index checks all happen in ParadoxSource's constructor, so a
        // failure to open is thrown from there.
        return std::make_unique<ParadoxSource>(tablePath, options, context);
    }

    void create(const QString &tablePath, const FieldDefs &fields, const IndexDefs &indexes,
                const DirectoryContext &context, const QString &storedName) override
    {
        // Everything apart from the stored name takes the defaults of ParadoxCreateOptions:
        // version 7, code page 1250 and an automatically chosen block size.
        ParadoxCreateOptions options;
        options.storedName = storedName;
        createParadoxTable(tablePath, fields, indexes, context, options);
    }

    void pack(const QString &tablePath, const DirectoryContext &context) override
    {
        // The lock object holds the exclusive open lock until the function returns. The steps run
        // in this order: lock, finish any interrupted swap, check the indexes, copy, then swap.
        TableFileLock lock(context.lockDirectory, tablePath);
        lockExclusively(lock, tablePath);
        recoverFileSwap(tablePath);
        const QList<PxSecondaryIndex> secondaries = rewritableSecondaries(tablePath);
        // A null order copies the records in their current order. The swap replaces the table's
        // files with the freshly written copy.
        PxFileSwap(tablePath, copyTable(tablePath, nullptr, secondaries)).run();
    }

    void regenerateIndexes(const QString &tablePath, const DirectoryContext &context) override
    {
        TableFileLock lock(context.lockDirectory, tablePath);
        lockExclusively(lock, tablePath);
        recoverFileSwap(tablePath);
        // Indexes of a kind this program cannot write are left as they are
        // while no record moves, and reported once the rest is done.
        QList<PxSecondaryIndex> secondaries;
        QString leftOut;
        // Only the first index that cannot be written is described in leftOut. Every index without
        // a problem is still rebuilt.
        for (const PxSecondaryIndex &index :
             readSecondaryIndexes(tablePath, readTableHeader(tablePath))) {
            if (index.problem.isEmpty())
                secondaries.append(index);
            else if (leftOut.isEmpty())
                leftOut = QStringLiteral("Table %1: its other indexes were rebuilt, but this "
                                         "program cannot rebuild its secondary index %2 (%3).")
                              .arg(QFileInfo(tablePath).fileName(),
                                   QFileInfo(index.path).fileName(), index.problem);
        }
        // reportLeftOut is called only after the primary index and every writable secondary index
        // have been rebuilt. The skipped index therefore surfaces as an error even though the rest
        // of the work is already on disk.
        auto reportLeftOut = [&] {
            if (!leftOut.isEmpty())
                throw DatabaseError(leftOut);
        };
        // The order is filled only when the records are out of key order. It is declared outside
        // the block so the data file's scope ends before copyTable reopens the table.
        std::vector<qint64> order;
        {
            PxDataFile table;
            table.open(tablePath, true);
            // The primary index is rebuilt first, and the secondary indexes are then computed from
            // the table as it now stands.
            table.rebuildIndex();
            const PxHeader &h = table.header();
            // The secondary indexes are written again from the table; the
            // marker tells a later writer to finish the job after a crash.
            auto rebuildSecondaries = [&] {
                if (secondaries.isEmpty())
                    return;
                // The ~xi marker exists only while the index files are being rewritten. If a write
                // throws, the marker stays, and ParadoxSource::openSecondaries rebuilds the
                // indexes when it next sees it.
                const QString marker = siblingPath(tablePath, QStringLiteral("~xi"));
                {
                    PxFile file;
                    file.open(marker, true, true);
                }
                for (const PxSecondaryIndex &index : secondaries)
                    PxSecondaryFile::write(index.path, headerBytesOf(index.path), index.fields,
                                           table);
                QFile::remove(marker);
            };
            // Unkeyed tables have no record order to check. For tables whose sort order is not
            // ASCII, a byte comparison would not show their real order. In both cases only the
            // secondary indexes are rebuilt.
            if (!table.keyed() || !h.asciiSortOrder()) {
                rebuildSecondaries();
                reportLeftOut();
                return;
            }
            // Records out of key order (a foreign tool's damage) are put back
            // in order; duplicate keys cannot be, and are reported.
            const int keyLen = table.keyLength();
            const qint64 count = table.recordCount();
            QByteArray previous;
            bool sorted = true;
            std::vector<QByteArray> keys;
            keys.reserve(size_t(count));
            for (qint64 n = 0; n < count; ++n) {
                const char *rec = table.record(n);
                if (!rec)
                    throw DatabaseError(QStringLiteral("%1 is damaged.").arg(table.fileName()));
                keys.emplace_back(rec, keyLen);
                // Using >= means equal neighbouring keys also mark the table unsorted. A table
                // with the keys A, A therefore goes through the sort and has its duplicates
                // reported below.
                if (n > 0 && std::memcmp(previous.constData(), rec, size_t(keyLen)) >= 0)
                    sorted = false;
                previous = keys.back();
            }
            if (sorted) {
                rebuildSecondaries();
                reportLeftOut();
                return;
            }
            // Putting records back in order moves them between blocks.
            rewritableSecondaries(tablePath);
            order.resize(size_t(count));
            for (qint64 n = 0; n < count; ++n)
                order[size_t(n)] = n;
            // Record numbers are sorted by their raw key bytes, keeping equal keys in table order.
            // For example, records 0, 1 and 2 with the keys "C", "A" and "B" give the order
            // {1,2,0}.
            std::stable_sort(order.begin(), order.end(),
                             [&](qint64 a, qint64 b) { return keys[size_t(a)] < keys[size_t(b)]; });
            // After the sort, equal keys sit next to each other, so one pass over neighbours finds
            // any duplicate.
            for (size_t i = 1; i < order.size(); ++i)
                if (keys[size_t(order[i])] == keys[size_t(order[i - 1])])
                    throw DatabaseError(
                        QStringLiteral("%1 holds duplicate keys; its index cannot be rebuilt.")
                            .arg(table.fileName()));
        }
        // Reaching this line means rewritableSecondaries found no problem, so leftOut is empty.
        // copyTable writes the records in key order together with fresh secondary indexes, and the
        // swap puts the copy in place.
        PxFileSwap(tablePath, copyTable(tablePath, &order, secondaries)).run();
    }
};

} // namespace

void createParadoxTable(const QString &tablePath, const FieldDefs &fields, const IndexDefs &indexes,
                        const DirectoryContext &context, const ParadoxCreateOptions &options)
{
    PxHeader h;
    h.version = versionByte(options.version);
    // Versions 3.0 and 3.5 always get code page 437, whatever the options ask for.
    h.codePage = h.version <= kV35 ? 437 : options.codePage;
    // With no stored name, the file's base name is used; for example, "orders.db" gives "orders".
    h.tableName =
        options.storedName.isEmpty() ? QFileInfo(tablePath).completeBaseName() : options.storedName;
    if (fields.isEmpty() || fields.size() > 255)
        throw DatabaseError(QStringLiteral("A table has 1 to 255 fields."));
    int offset = 0;
    for (const FieldDef &def : fields) {
        PxField f = pxFieldFor(def.name, def.type, def.size, def.precision);
        // Each field is checked against the chosen version before any file exists. A bad field
        // therefore leaves an existing table of that name untouched.
        if (!versionHolds(h.version, f.type))
            throw DatabaseError(QStringLiteral("Field %1: type %2 needs a newer table version.")
                                    .arg(def.name, fieldTypeName(def.type)));
        // Names are compared without regard to case, so "Name" and "NAME" count as duplicates.
        for (const PxField &other : h.fields)
            if (other.name.compare(f.name, Qt::CaseInsensitive) == 0)
                throw DatabaseError(QStringLiteral("Duplicate field name %1.").arg(def.name));
        // Fields are laid end to end. Sizes of 10, 4 and 8 give offsets 0, 10 and 14 and a record
        // size of 22.
        f.offset = offset;
        offset += f.size;
        h.fields.append(f);
    }
    h.recordSize = offset;
    h.fileType = kPlainTable;
    IndexDefs secondaries;
    // Secondary indexes are kept for after the files exist. The primary index is checked here and
    // sets the key field count.
    for (const IndexDef &index : indexes) {
        if (!index.primary) {
            secondaries.append(index);
            continue;
        }
        const QStringList keyNames = index.fieldList();
        if (keyNames.isEmpty() || keyNames.size() > 16 || index.descending)
            throw DatabaseError(QStringLiteral("The primary key has 1 to 16 ascending fields."));
        // The key fields must be the table's leading fields, in the same order. With fields A, B
        // and C, the key A,B is accepted, but the key B or the key B,A is rejected.
        for (int i = 0; i < keyNames.size(); ++i) {
            if (i >= h.fields.size() ||
                h.fields[i].name.compare(keyNames[i], Qt::CaseInsensitive) != 0)
                throw DatabaseError(
                    QStringLiteral("The primary key's fields must be the table's first fields."));
            if (isBlobType(h.fields[i].type))
                throw DatabaseError(
                    QStringLiteral("Field %1 cannot be part of a key.").arg(h.fields[i].name));
        }
        h.fileType = kKeyedTable;
        h.keyFields = int(keyNames.size());
    }
    // A block size of 0 starts at 4 KiB and doubles, up to 32, while the block minus 6 bytes is
    // smaller than a record. A 5000-byte record gets 8 KiB, because 4096 minus 6 is less than 5000
    // and 8192 minus 6 is not.
    int blockKiB = options.blockSizeKiB;
    if (blockKiB == 0) {
        blockKiB = 4;
        while (blockKiB * 1024 - 6 < h.recordSize && blockKiB < 32)
            blockKiB *= 2;
    }
    h.blockSizeCode = blockKiB;
    // A record must fit in a block less 6 bytes, and versions below 7 allow at most 4 KiB blocks.
    // A 5000-byte record at version 5 therefore throws even though the automatic choice was 8 KiB.
    if (h.blockSize() - 6 < h.recordSize || (h.version < kV7 && blockKiB > 4))
        throw DatabaseError(
            QStringLiteral("Records of %1 bytes are too long for this table version.")
                .arg(h.recordSize));

    // The lock is taken only after every check has passed, so a rejected definition never disturbs
    // an existing table.
    TableFileLock lock(context.lockDirectory, tablePath);
    lockExclusively(lock, tablePath);
    // The companions of any table being replaced are removed first, so its old .px, .mb, .val or
    // index files cannot sit beside the new .db.
    removeCompanions(tablePath);
    PxDataFile::create(tablePath, h);
    if (std::any_of(h.fields.begin(), h.fields.end(),
                    [](const PxField &f) { return isBlobType(f.type); }))
        PxBlobFile::create(siblingPath(tablePath, QStringLiteral("mb")));
    // Required flags are written to the validity file in field order. This is the order in which
    // fieldDefs reads them back.
    QList<bool> required;
    for (const FieldDef &def : fields)
        required.append(def.required);
    writeValidity(tablePath, h, required);
    // Only a DatabaseError from secondary index creation is caught. It removes the .db file and
    // every companion, so no partial table is left, and is then thrown on.
    try {
        for (const IndexDef &index : secondaries)
            createSecondaryIndex(tablePath, h, index);
    } catch (const DatabaseError &) {
        removeCompanions(tablePath);
        QFile::remove(tablePath);
        throw;
    }
}

std::unique_ptr<TableFormat> makeParadoxFormat()
{
    return std::make_unique<ParadoxFormat>();
}

} // namespace dorvane
