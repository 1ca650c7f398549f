/*
 * Reads and writes one open Paradox table for the engine. Records are decoded from the .db file
 * through PxDataFile and blob values from the .mb file, and the secondary index files are kept in
 * step with every insert, update and delete. Each write runs in this order: beforeWrite (checks,
 * reloading what other processes wrote, opening the index files), encodeRow, startChange (which
 * creates the ~xi marker), the data-file change with matching calls on each PxSecondaryFile, and
 * afterWrite, which syncs outside exclusive and bulk mode and drops the marker once the indexes
 * agree. Rows are addressed by position in the current order, either the table's record order or a
 * View sorted by a chosen secondary index, and can be narrowed to a key range. Row ids are the key
 * bytes for keyed tables, and the record number followed by the whole record for unkeyed ones.
 */
#include "engine/drivers/standard/paradox/paradoxsource.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "engine/drivers/standard/paradox/pxdefs.h"
#include "engine/drivers/standard/paradox/pxfileswap.h"
#include "engine/drivers/standard/paradox/pxvalidity.h"
#include "engine/drivers/standard/paradox/pxvalues.h"
#include "engine/valueconvert.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace dorvane {

using namespace paradox;

// A secondary index's order: record numbers sorted by the index's key
// bytes (text upper-cased for case-insensitive indexes), the key bytes in
// the same order for searching, and each record's place in the order.
struct ParadoxSource::View
{
    // Position i in the view's order maps to the record number records[i].
    std::vector<qint32> records;
    // The inverse of records: placeOf[n] is the view position of record n.
    std::vector<qint32> placeOf;
    // Holds keyLen bytes per position, in sorted order. With a keyLen of 4, the key of position 3
    // starts at byte 12.
    std::vector<char> keys;
    int keyLen = 0;
    bool descending = false;
    const char *key(qint64 position) const { return keys.data() + position * keyLen; }
};

ParadoxSource::ParadoxSource(const QString &tablePath, const TableOpenOptions &options,
                             const DirectoryContext &context)
    : m_path(tablePath), m_blobs(siblingPath(tablePath, QStringLiteral("mb")))
{
    // Exclusive mode comes from either the open options or the directory context. It decides both
    // the kind of lock and how writes are flushed.
    m_exclusive = options.exclusive || context.exclusive;
    // A file the process cannot write is opened read-only even when the caller asked for write
    // access.
    const bool readOnly =
        options.readOnly || context.readOnly || !QFileInfo(tablePath).isWritable();
    m_lock = std::make_unique<TableFileLock>(context.lockDirectory, tablePath);
    bool conflict = false;
    try {
        // A false return means another process holds a lock that conflicts with the one requested.
        conflict = !m_lock->tryLockOpen(m_exclusive);
    } catch (const DatabaseError &) {
        // A lock directory on read-only media still lets the table be read.
        if (!readOnly || m_exclusive)
            throw;
    }
    if (conflict) {
        const QString name = QFileInfo(tablePath).fileName();
        throw DatabaseError(
            m_exclusive ? QStringLiteral("Table %1 is in use.").arg(name)
                        : QStringLiteral("Table %1 is open exclusively elsewhere.").arg(name));
    }
    // A pack cut short by a crash is finished (or its copy dropped) before
    // the files are read.
    recoverFileSwap(tablePath);
    const QString name = QFileInfo(tablePath).fileName();
    // The secondary index list is read before the data file is opened. Any problem found in it
    // decides whether the table may be opened for writing.
    m_secondaries = readSecondaryIndexes(tablePath, readTableHeader(tablePath));
    QString indexProblem;
    // Only the first index with a problem is described, and it becomes the reason the table is
    // read-only.
    for (const PxSecondaryIndex &index : m_secondaries) {
        if (!index.problem.isEmpty() && indexProblem.isEmpty())
            indexProblem = QStringLiteral("Table %1 is open read-only: this program cannot keep "
                                          "its secondary index %2 up to date (%3).")
                               .arg(name, QFileInfo(index.path).fileName(), index.problem);
    }
    const bool writable = !readOnly && indexProblem.isEmpty();
    m_data.open(tablePath, writable);
    // Write-through is on only in shared mode. In exclusive mode, data reaches disk through flush,
    // which the destructor also calls.
    m_data.setWriteThrough(!m_exclusive);
    const PxHeader &h = m_data.header();
    m_cp = codePageOf(h);
    m_text = std::make_unique<TextDecoder>(*m_cp);
    const PxValidity validity = readValidity(tablePath, h);
    m_required = validity.required;
    // The flags are padded with false to the number of fields, so every field number can index
    // m_required even when the validity file lists fewer.
    m_required.resize(h.fields.size(), false);
    m_markerPath = siblingPath(tablePath, QStringLiteral("~xi"));

    if (readOnly) {
        m_readOnlyReason = QStringLiteral("Table %1 is open read-only.").arg(name);
    } else if (!indexProblem.isEmpty()) {
        m_readOnlyReason = indexProblem;
    } else if (!m_lock->isOpenLocked()) {
        m_readOnlyReason =
            QStringLiteral("Table %1 is open read-only: its lock file cannot be created.")
                .arg(name);
    }
    // A marker left by a writer that died between the table and its
    // indexes is dealt with by the next write (beforeWrite): reading does
    // not use the index files, and never changes them.
    if (m_readOnlyReason.isEmpty() && !m_secondaries.isEmpty()) {
        // When the data file moves records between blocks, recordsMoved passes each record's new
        // block to every secondary file. The listener is set only on a writable table with
        // secondary indexes.
        m_data.setMoveListener([this](const char *records, int count, int block) {
            recordsMoved(records, count, block);
        });
    }

    m_defs = fieldDefsOf(h, m_required);
    m_indexDefs = indexDefsOf(h, m_secondaries);
    // The index option is applied last, because setIndexName needs m_secondaries to be loaded.
    if (!options.indexName.isEmpty())
        setIndexName(options.indexName);
}

ParadoxSource::~ParadoxSource()
{
    try {
        // A read-only object, or one that never wrote, has nothing to write out.
        if (!m_readOnlyReason.isEmpty() || !m_wrote)
            return;
        if (m_exclusive) {
            flush();
        } else {
            // Every write is out already.  A marker still here belongs to a
            // write that failed half way: it stays, and the next writer
            // rebuilds the indexes.
            m_data.sync(false);
            m_blobs.sync();
        }
    } catch (...) {
        // A failure while closing has nobody left to tell; a marker left
        // behind makes the next writer rebuild the indexes.
    }
}

QStringList ParadoxSource::warnings() const
{
    QStringList out;
    // Each damage the data file reports as awaiting repair becomes one warning naming the file.
    for (const QString &what : m_data.repairsDue())
        out.append(QStringLiteral("%1 is damaged: %2.").arg(m_data.fileName(), what));
    return out;
}

qint64 ParadoxSource::rowCount()
{
    // Within a range, the row count is the number of positions between the range's bounds.
    return m_ranged ? m_rangeEnd - m_rangeStart : m_data.recordCount();
}

bool ParadoxSource::readRow(qint64 position, Record &out)
{
    if (position < 0 || position >= rowCount())
        return false;
    // A position is first shifted by the range start and then, under a secondary order, mapped
    // through the view. For example, with a range starting at 10, position 2 becomes view position
    // 12 and then records[12].
    qint64 n = position + (m_ranged ? m_rangeStart : 0);
    if (m_order >= 0)
        n = view().records[size_t(n)];
    const char *raw = m_data.record(n);
    // A record that cannot be read yields false rather than an error.
    if (!raw)
        return false;
    decodeRow(raw, out);
    out.rowId = rowIdOf(n, raw);
    return true;
}

bool ParadoxSource::openRow(qint64 position)
{
    // The open record is cleared first, so after a failed openRow it is null. readField decodes
    // from it and must only follow an openRow that returned true.
    m_openRecord = nullptr;
    if (position < 0 || position >= rowCount())
        return false;
    qint64 n = position + (m_ranged ? m_rangeStart : 0);
    if (m_order >= 0)
        n = view().records[size_t(n)];
    m_openRecord = m_data.record(n);
    return m_openRecord != nullptr;
}

void ParadoxSource::readField(int slot, QVariant &out)
{
    decodeField(slot, m_openRecord, out);
}

void ParadoxSource::decodeRow(const char *raw, Record &out)
{
    const qsizetype count = m_data.header().fields.size();
    for (int i = 0; i < count; ++i)
        decodeField(i, raw, out[i]);
}

void ParadoxSource::decodeField(int i, const char *raw, QVariant &out)
{
    const PxField &f = m_data.header().fields[i];
    const char *p = raw + f.offset;
    if (f.type == PxType::Alpha) {
        // Text up to its first NUL, through the code page's table into the
        // slot's own string; all NULs is null.
        const int length = int(qstrnlen(p, size_t(f.size)));
        // For example, "AB\0\0" decodes as "AB", and a field of NUL bytes only is null. A first
        // byte of NUL followed by other non-zero bytes gives an empty, non-null text.
        if (length == 0 && std::all_of(p, p + f.size, [](char c) { return c == 0; }))
            assignNull(out);
        else
            m_text->decode(p, length, out);
    } else if (isBlobType(f.type)) {
        decodeBlob(i, p, out);
    } else {
        decodeValue(f, p, m_cp, out);
    }
}

void ParadoxSource::decodeBlob(int field, const char *p, QVariant &out)
{
    const PxField &f = m_data.header().fields[field];
    // The leader is the part of the value kept in the record. The pointer follows it, and then the
    // length at leader+4.
    const int leader = f.size - kBlobPointerSize;
    const quint32 pointer = le32(p + leader);
    const quint32 length = le32(p + leader + 4);
    QByteArray data;
    // A length of 0 means null, whatever the pointer says.
    if (length == 0) {
        assignNull(out);
        return;
    }
    if (pointer == 0) {
        // With no pointer, the whole value must fit in the leader. With a 10-byte leader, a length
        // of 8 reads 8 bytes from the record, while a length of 12 is reported as damage.
        if (length > quint32(leader))
            throw DatabaseError(QStringLiteral("%1 is damaged: field %2 has a wrong blob length.")
                                    .arg(m_data.fileName(), f.name));
        data = QByteArray(p, length);
    } else {
        data = m_blobs.read(pointer, length);
    }
    // Memo and formatted memo bytes are decoded through the table's code page into text. Every
    // other blob type stays as raw bytes.
    if (f.type == PxType::Memo || f.type == PxType::FmtMemo)
        out = m_cp->decode(data);
    else
        out = data;
}

void ParadoxSource::blobPointers(const char *raw, std::vector<quint32> &out) const
{
    // Only non-zero pointers are appended, so values kept wholly in the record release nothing.
    // The output vector is appended to, not cleared.
    for (const PxField &f : m_data.header().fields) {
        if (!isBlobType(f.type))
            continue;
        const quint32 pointer = le32(raw + f.offset + f.size - kBlobPointerSize);
        if (pointer != 0)
            out.push_back(pointer);
    }
}

void ParadoxSource::releaseBlobs(const std::vector<quint32> &pointers)
{
    if (m_exclusive) {
        // The records that pointed here may not be on disk yet: a crash
        // must find the old blob where the old record says it is.
        m_pendingReleases.insert(m_pendingReleases.end(), pointers.begin(), pointers.end());
        return;
    }
    // In shared mode each write is already on disk, so the space can be released at once.
    for (quint32 pointer : pointers)
        m_blobs.release(pointer);
}

void ParadoxSource::encodeBlob(int field, const QVariant &value, const char *old, char *p,
                               std::vector<quint32> &released)
{
    const PxField &f = m_data.header().fields[field];
    const int leader = f.size - kBlobPointerSize;
    QByteArray data;
    // A null or invalid value gives empty data, which is stored as an all-zero field, meaning
    // null.
    if (value.isValid() && !value.isNull()) {
        data = f.type == PxType::Memo || f.type == PxType::FmtMemo ? m_cp->encode(value.toString())
                                                                   : value.toByteArray();
    }
    if (old) {
        // An unchanged blob keeps its place in the .mb file.
        QVariant current;
        decodeBlob(field, old, current);
        // The old value is turned back into bytes the same way as the new one, so the comparison
        // is byte for byte on what would be stored.
        const QByteArray before = !current.isValid() ? QByteArray()
                                  : current.metaType() == QMetaType::fromType<QString>()
                                      ? m_cp->encode(current.toString())
                                      : current.toByteArray();
        if (before == data) {
            // An equal value copies the whole old field, including its pointer and mod, and
            // releases nothing.
            std::memcpy(p, old, size_t(f.size));
            return;
        }
        const quint32 pointer = le32(old + leader);
        // A changed value that lived in the .mb has its old pointer handed back. The caller
        // releases it only after the new record is written.
        if (pointer != 0)
            released.push_back(pointer);
    }
    std::memset(p, 0, size_t(f.size));
    if (data.isEmpty())
        return;
    // The first leader bytes of the value always go into the record, and the .mb is written only
    // when the value is longer than the leader. With a 10-byte leader, a 6-byte value is stored
    // with pointer 0 and length 6. A 25-byte value keeps 10 bytes in the record and all 25 in the
    // .mb.
    std::memcpy(p, data.constData(), size_t(qMin<qsizetype>(leader, data.size())));
    quint32 pointer = 0;
    quint16 mod = 0;
    if (data.size() > leader)
        pointer = m_blobs.write(data, mod);
    putLe32(p + leader, pointer);
    putLe32(p + leader + 4, quint32(data.size()));
    putLe16(p + leader + 8, mod);
}

QByteArray ParadoxSource::encodeRow(const Record &values, const char *old,
                                    std::vector<quint32> &released)
{
    const QList<PxField> &fields = m_data.header().fields;
    static const FormatSettings fs = FormatSettings::standard();
    QByteArray raw(m_data.recordSize(), '\0');
    // Fixed fields first: a value that does not fit fails before any blob
    // is written.  Blobs and AutoInc fields keep their values for the second
    // pass; values already of their field's type are not copied.
    std::vector<QVariant> &converted = m_converted;
    converted.assign(size_t(fields.size()), QVariant());
    static const QVariant none;
    for (int i = 0; i < fields.size(); ++i) {
        const PxField &f = fields[i];
        // A record shorter than the field list leaves the missing fields as invalid values, which
        // are encoded as null.
        const QVariant &given = i < values.size() ? values.at(i) : none;
        const bool as =
            !given.isValid() || given.isNull() || isFieldValueAlready(given, m_defs[i].type);
        // This is the fast path: a plain value of the right type, or a null, in a field that is
        // not required is encoded at once.
        if (as && f.type != PxType::AutoInc && !isBlobType(f.type) && !m_required[i]) {
            encodeValue(f, given, m_cp, raw.data() + f.offset);
            continue;
        }
        QVariant v = as ? given : toFieldValue(given, m_defs[i].type, fs);
        // A null AutoInc value keeps the old value on update. On insert it takes the header
        // counter plus one, so a counter of 41 gives 42.
        if (f.type == PxType::AutoInc && (!v.isValid() || v.isNull())) {
            if (old) {
                v = QVariant();
                decodeValue(f, old + f.offset, m_cp, v);
            } else {
                v = int(m_data.header().autoInc + 1);
            }
        }
        // The required check runs after AutoInc values are filled in, so a required AutoInc field
        // never fails for a null input.
        if (m_required[i] && (!v.isValid() || v.isNull()))
            throw DatabaseError(QStringLiteral("Field value required: %1.").arg(f.name));
        if (!isBlobType(f.type))
            encodeValue(f, v, m_cp, raw.data() + f.offset);
        if (isBlobType(f.type) || f.type == PxType::AutoInc)
            converted[size_t(i)] = std::move(v);
    }
    // On insert into a keyed table, the duplicate key is caught here, before any blob is written
    // to the .mb. Updates check a changed key in updateRow instead.
    if (m_data.keyed() && !old) {
        const qint64 at = m_data.lowerBound(raw.constData(), m_data.keyLength());
        const char *found = m_data.record(at);
        if (found && std::memcmp(found, raw.constData(), size_t(m_data.keyLength())) == 0)
            throw m_data.keyViolation();
    }
    for (int i = 0; i < fields.size(); ++i) {
        const PxField &f = fields[i];
        if (isBlobType(f.type))
            encodeBlob(i, converted[size_t(i)], old ? old + f.offset : nullptr,
                       raw.data() + f.offset, released);
        else if (f.type == PxType::AutoInc && converted[size_t(i)].isValid() &&
                 converted[size_t(i)].toInt() > m_data.header().autoInc)
            m_data.setAutoInc(converted[size_t(i)].toInt());
    }
    return raw;
}

void ParadoxSource::checkWritable() const
{
    if (!m_readOnlyReason.isEmpty())
        throw DatabaseError(m_readOnlyReason);
}

void ParadoxSource::checkKeyWrite() const
{
    const PxHeader &h = m_data.header();
    // Only Alpha key fields depend on the sort order. A table keyed on numeric fields alone can
    // still take new keys under any sort order.
    if (h.asciiSortOrder())
        return;
    for (int i = 0; i < h.keyFields; ++i) {
        if (h.fields[i].type == PxType::Alpha)
            throw DatabaseError(
                QStringLiteral("Table %1 sorts its keys by the '%2' sort order, which this "
                               "program cannot reproduce; records cannot be added or their keys "
                               "changed.")
                    .arg(m_data.fileName(), h.sortOrderName));
    }
}

void ParadoxSource::beforeWrite()
{
    checkWritable();
    m_wrote = true;
    // Through a bulk write the table is this writer's alone: it was read
    // again when the write lock was taken.
    const bool others = !m_exclusive && m_bulk == 0;
    // The view is dropped when the file changed, because record numbers and key order may no
    // longer match it.
    if (others && m_data.reloadIfChanged())
        m_view.reset();
    if (m_secondaries.isEmpty())
        return;
    // The index files are (re)opened when they are not yet open, when a write of ours left them
    // behind, or when a marker exists that this object did not make.
    if (!m_secondariesOpen || m_indexesBehind || (!m_marked && QFileInfo::exists(m_markerPath))) {
        openSecondaries();
    } else if (others) {
        for (auto &file : m_secondaryFiles)
            file->reloadIfChanged();
    }
}

void ParadoxSource::beginBulkWrite()
{
    // The write lock is taken on every call, including nested ones. Each endBulkWrite releases one
    // through its guard.
    m_lock->lockWrite();
    // Only the outermost call reloads the table and turns write-through off.
    if (m_bulk++ > 0)
        return;
    try {
        if (!m_exclusive) {
            if (m_data.reloadIfChanged())
                m_view.reset();
            if (m_secondariesOpen)
                for (auto &file : m_secondaryFiles)
                    file->reloadIfChanged();
        }
    } catch (...) {
        // On failure the nesting count goes back to zero and the lock taken above is released, so
        // a failed begin needs no matching end.
        m_bulk = 0;
        m_lock->unlockWrite();
        throw;
    }
    m_data.setWriteThrough(false);
}

void ParadoxSource::endBulkWrite()
{
    // The guard releases the write lock on every return path, including the early returns below.
    const auto unlock = qScopeGuard([this] { m_lock->unlockWrite(); });
    if (--m_bulk > 0)
        return;
    m_data.setWriteThrough(!m_exclusive);
    // Exclusive mode leaves the writes for flush, and a read-only table has nothing to write.
    if (m_exclusive || !m_readOnlyReason.isEmpty())
        return;
    // What every write of the load kept back, written once: blocks, then
    // the indexes, then the counts.
    m_data.sync(false);
    syncSecondaries(false);
    m_blobs.sync();
}

// Called just before a write changes the table: from here until the index
// files have followed, the marker says they may lag.
void ParadoxSource::startChange()
{
    if (m_secondaries.isEmpty())
        return;
    // markIndexWrite creates the marker only once. m_indexesBehind stays true until afterWrite
    // brings the index files level, so a write that throws partway leaves it set.
    markIndexWrite();
    m_indexesBehind = true;
}

void ParadoxSource::afterWrite()
{
    // The view is dropped after every write, because records may have moved, appeared or gone.
    m_view.reset();
    if (!m_secondaryFiles.empty()) {
        // Any secondary file that asks for it is rebuilt from the data file. After that the
        // indexes match the table, and in shared mode outside a bulk write they are synced and the
        // marker removed.
        for (auto &file : m_secondaryFiles)
            if (file->needsRebuild())
                file->rebuild(m_data);
        m_indexesBehind = false;
        if (!m_exclusive && m_bulk == 0)
            syncSecondaries(false);
    }
    if (!m_exclusive && m_bulk == 0)
        m_blobs.sync();
    // The range is computed again from its keys, because positions shift after a write.
    resolveRange();
}

// Opens the index files for writing; with a marker left by a writer that
// died, a write of ours that failed half way, or a file that does not open,
// they are rebuilt from the table.
void ParadoxSource::openSecondaries()
{
    // A marker this object made itself (m_marked) is not a sign that another writer died.
    bool rebuild = m_indexesBehind || (QFileInfo::exists(m_markerPath) && !m_marked);
    m_secondaryFiles.clear();
    m_secondariesOpen = false;
    for (const PxSecondaryIndex &index : m_secondaries) {
        auto file = std::make_unique<PxSecondaryFile>(index, m_data.header());
        if (!rebuild) {
            try {
                file->open();
            } catch (const DatabaseError &) {
                // One file that fails to open switches the remaining files to a rebuild too. All
                // files are still created, so the rebuild covers every one of them.
                rebuild = true;
            }
        }
        m_secondaryFiles.push_back(std::move(file));
    }
    if (rebuild)
        rebuildSecondaries();
    m_secondariesOpen = true;
}

void ParadoxSource::rebuildSecondaries()
{
    // The marker is set before any index file changes. Exclusive mode keeps it until flush, while
    // shared mode removes it in the durable sync below.
    markIndexWrite();
    for (auto &file : m_secondaryFiles)
        file->rebuild(m_data);
    m_indexesBehind = false;
    if (!m_exclusive)
        syncSecondaries(true);
}

void ParadoxSource::markIndexWrite()
{
    if (m_marked)
        return;
    PxFile marker;
    // Opening the marker with the create flags is enough to leave the file on disk. m_marked
    // records that the marker is ours.
    marker.open(m_markerPath, true, true);
    m_marked = true;
}

// Writes the index files, then drops the marker: from here on the table
// and its indexes agree on disk.
void ParadoxSource::syncSecondaries(bool durable)
{
    for (auto &file : m_secondaryFiles)
        file->sync(durable);
    // The marker stays while m_indexesBehind is set, so index files that a failed write left
    // unfinished are rebuilt later.
    if (m_marked && !m_indexesBehind) {
        QFile::remove(m_markerPath);
        m_marked = false;
    }
}

void ParadoxSource::recordsMoved(const char *records, int count, int block)
{
    // records points to count consecutive records of recordSize bytes, all now in the given block.
    const int size = m_data.recordSize();
    for (auto &file : m_secondaryFiles)
        for (int i = 0; i < count; ++i)
            file->moved(records + qint64(i) * size, block);
}

qint64 ParadoxSource::recordOf(const RowId &id)
{
    if (m_data.keyed()) {
        // A keyed row id is exactly the key bytes, so an id of any other length matches no record.
        const QByteArray key = id.toByteArray();
        if (key.size() != m_data.keyLength())
            return -1;
        const qint64 n = m_data.lowerBound(key.constData(), int(key.size()));
        const char *raw = m_data.record(n);
        if (raw && std::memcmp(raw, key.constData(), size_t(key.size())) == 0)
            return n;
        // When the sort order is binary, the binary search is trusted. Otherwise the records
        // follow another program's order, and the key is looked for record by record.
        if (binaryKeyOrder())
            return -1;
        for (qint64 i = 0; i < m_data.recordCount(); ++i)
            if (std::memcmp(m_data.record(i), key.constData(), size_t(key.size())) == 0)
                return i;
        return -1;
    }
    // Unkeyed rows are known by their place and their bytes: a row that
    // moved up after a deletion is found again, a deleted one is not.
    const QByteArray bytes = id.toByteArray();
    const int size = m_data.recordSize();
    // An unkeyed id is an 8-byte record number followed by the record's bytes.
    if (bytes.size() != qsizetype(sizeof(qint64)) + size)
        return -1;
    qint64 n = 0;
    std::memcpy(&n, bytes.constData(), sizeof n);
    const char *want = bytes.constData() + sizeof n;
    const qint64 count = m_data.recordCount();
    // The search starts at the old number and works outward on both sides. For n 5 and a count of
    // 8, the order is 5, 4, 6, 3, 7, 2, 1, 0. If two rows have identical bytes, the one nearest n
    // wins.
    for (qint64 step = 0; step <= count; ++step) {
        for (qint64 at : {n - step, n + step}) {
            if (at < 0 || at >= count || (step == 0 && at != n))
                continue;
            if (std::memcmp(m_data.record(at), want, size_t(size)) == 0)
                return at;
        }
        if (n - step < 0 && n + step >= count)
            break;
    }
    return -1;
}

RowId ParadoxSource::rowIdOf(qint64 n, const char *raw) const
{
    if (m_data.keyed())
        return QByteArray(raw, m_data.keyLength());
    QByteArray id(qsizetype(sizeof n) + m_data.recordSize(), Qt::Uninitialized);
    std::memcpy(id.data(), &n, sizeof n);
    std::memcpy(id.data() + sizeof n, raw, size_t(m_data.recordSize()));
    return id;
}

qint64 ParadoxSource::positionOf(const RowId &id)
{
    qint64 n = recordOf(id);
    if (n < 0)
        return -1;
    // This reverses readRow: record number, then view position, then offset from the range start.
    // A record outside the range gives -1.
    if (m_order >= 0)
        n = view().placeOf[size_t(n)];
    if (m_ranged) {
        if (n < m_rangeStart || n >= m_rangeEnd)
            return -1;
        n -= m_rangeStart;
    }
    return n;
}

RowId ParadoxSource::insertRow(const Record &values)
{
    // The guard holds the table's write lock for the whole call. Encoding, which may throw, runs
    // before startChange, so a rejected record leaves no marker.
    TableWriteGuard guard(*m_lock);
    beforeWrite();
    checkKeyWrite();
    std::vector<quint32> released;
    const QByteArray raw = encodeRow(values, nullptr, released);
    startChange();
    const qint64 n = m_data.insert(raw.constData());
    if (!m_secondaryFiles.empty()) {
        // New index entries need the block the data file placed the record in.
        const int block = m_data.blockOf(n);
        for (auto &file : m_secondaryFiles)
            file->inserted(raw.constData(), block);
    }
    afterWrite();
    return rowIdOf(n, raw.constData());
}

DatabaseErrorKind ParadoxSource::checkValue(int slot, const QVariant &value) const
{
    const QList<PxField> &fields = m_data.header().fields;
    // General is the "no problem found" answer. Nulls, unknown slots and blob fields are always
    // accepted here.
    if (!value.isValid() || value.isNull() || slot < 0 || slot >= fields.size())
        return DatabaseErrorKind::General;
    const PxField &f = fields[slot];
    // Blobs take any length.
    if (isBlobType(f.type))
        return DatabaseErrorKind::General;
    // The scratch buffer is grown to a whole record the first time a field is larger than its
    // current size.
    if (m_scratch.size() < f.size)
        m_scratch.resize(m_data.recordSize());
    try {
        static const FormatSettings fs = FormatSettings::standard();
        const FieldType type = m_defs[slot].type;
        if (isFieldValueAlready(value, type))
            encodeValue(f, value, m_cp, m_scratch.data());
        else
            encodeValue(f, toFieldValue(value, type, fs), m_cp, m_scratch.data());
    } catch (const ConvertError &) {
        return DatabaseErrorKind::InvalidValue;
    } catch (const DatabaseError &e) {
        // A conversion failure, or an encoding error without a more specific kind, counts as an
        // invalid value. Other error kinds are passed through.
        return e.kind() == DatabaseErrorKind::General ? DatabaseErrorKind::InvalidValue : e.kind();
    }
    return DatabaseErrorKind::General;
}

bool ParadoxSource::lockRow(const RowId &id)
{
    // The lock slot is derived from the row id's bytes. The same id always maps to the same slot
    // for every process.
    const quint64 slot = TableFileLock::recordSlotOf(id.toByteArray());
    if (!m_lock->tryLockRecord(slot))
        return false;
    // What another process wrote before the lock is what the edit starts
    // from.
    try {
        refresh();
    } catch (...) {
        // If the refresh fails, the record lock is released, so a failed lockRow holds nothing.
        m_lock->unlockRecord(slot);
        throw;
    }
    return true;
}

void ParadoxSource::unlockRow(const RowId &id)
{
    m_lock->unlockRecord(TableFileLock::recordSlotOf(id.toByteArray()));
}

void ParadoxSource::refuseLockedRow(const RowId &id)
{
    // Only locks held by others refuse the write. A row this process locked can be changed.
    if (m_lock->recordLockedElsewhere(TableFileLock::recordSlotOf(id.toByteArray())))
        throw DatabaseError(QStringLiteral("Record locked by another user."));
}

RowId ParadoxSource::updateRow(const RowId &id, const Record &oldValues, const Record &newValues)
{
    TableWriteGuard guard(*m_lock);
    refuseLockedRow(id);
    beforeWrite();
    const qint64 n = recordOf(id);
    if (n < 0)
        throw DatabaseError(QStringLiteral("Record not found."));
    // The old record is copied, because the data-file calls below may move or overwrite the memory
    // that record(n) points to.
    const QByteArray old(m_data.record(n), m_data.recordSize());
    std::vector<quint32> released;
    const int keyLen = m_data.keyLength();
    QByteArray raw = encodeRow(newValues, old.constData(), released);
    if (keyLen > 0 && std::memcmp(raw.constData(), old.constData(), size_t(keyLen)) != 0) {
        checkKeyWrite();
        const qint64 at = m_data.lowerBound(raw.constData(), keyLen);
        const char *found = m_data.record(at);
        if (found && std::memcmp(found, raw.constData(), size_t(keyLen)) == 0)
            throw m_data.keyViolation();
        // The new record goes in before the old one goes: a crash in between
        // leaves both, never neither.
        startChange();
        const qint64 added = m_data.insert(raw.constData());
        const int block = m_secondaryFiles.empty() ? 0 : m_data.blockOf(added);
        for (auto &file : m_secondaryFiles)
            file->inserted(raw.constData(), block);
        // The old record is found again by its key, because the insert just before may have moved
        // it to another place.
        m_data.remove(m_data.lowerBound(old.constData(), keyLen));
        for (auto &file : m_secondaryFiles)
            file->removed(old.constData());
    } else {
        startChange();
        // With an unchanged key, or on an unkeyed table, the record is overwritten in place, and
        // each index is told the old and new bytes.
        m_data.overwrite(n, raw.constData());
        const int block = m_secondaryFiles.empty() ? 0 : m_data.blockOf(n);
        for (auto &file : m_secondaryFiles)
            file->changed(old.constData(), raw.constData(), block);
    }
    // Blob space is released only after the record that replaced the pointers is written. In
    // exclusive mode it is held until flush.
    releaseBlobs(released);
    afterWrite();
    // For a keyed table the number passed is ignored, since the id is the key bytes. An unkeyed
    // row keeps its record number.
    return rowIdOf(keyLen > 0 ? 0 : n, raw.constData());
}

void ParadoxSource::deleteRow(const RowId &id, const Record &oldValues)
{
    TableWriteGuard guard(*m_lock);
    refuseLockedRow(id);
    beforeWrite();
    const qint64 n = recordOf(id);
    if (n < 0)
        throw DatabaseError(QStringLiteral("Record not found."));
    std::vector<quint32> pointers;
    const QByteArray old(m_data.record(n), m_data.recordSize());
    // Blob pointers are collected from the copy before the remove, while the record's bytes are
    // still known.
    blobPointers(old.constData(), pointers);
    startChange();
    m_data.remove(n);
    for (auto &file : m_secondaryFiles)
        file->removed(old.constData());
    releaseBlobs(pointers);
    afterWrite();
}

void ParadoxSource::emptyTable()
{
    TableWriteGuard guard(*m_lock);
    beforeWrite();
    startChange();
    m_data.removeAll();
    for (auto &file : m_secondaryFiles)
        file->clear();
    // Releases still pending refer to a .mb that is about to be recreated, so they are dropped
    // instead of being applied.
    m_pendingReleases.clear();
    if (m_blobs.exists())
        m_blobs.recreate();
    afterWrite();
}

void ParadoxSource::flush()
{
    if (!m_readOnlyReason.isEmpty())
        return;
    TableWriteGuard guard(*m_lock);
    m_data.sync(true);
    // The data is synced before the indexes. A crash in between leaves the marker, and the next
    // writer then rebuilds the index files.
    syncSecondaries(true);
    // Only now, with the records that replaced them on disk, is the space
    // of released blobs free to be used again.
    for (quint32 pointer : m_pendingReleases)
        m_blobs.release(pointer);
    m_pendingReleases.clear();
    m_blobs.sync();
}

void ParadoxSource::refresh()
{
    if (m_data.reloadIfChanged()) {
        m_view.reset();
        resolveRange();
    }
}

std::optional<std::vector<qint64>> ParadoxSource::findRows(const std::vector<int> &fieldNos,
                                                           const QVariantList &values,
                                                           const LocateOptions &options)
{
    const PxHeader &h = m_data.header();
    // The fast path applies only in record order on a keyed table, for an exact match on leading
    // key fields with an ASCII sort order. Anything else returns nullopt so the caller searches
    // some other way.
    if (m_order >= 0 || !m_data.keyed() || options.partialKey || fieldNos.empty() ||
        int(fieldNos.size()) > h.keyFields || !h.asciiSortOrder())
        return std::nullopt;
    QVariantList key;
    for (size_t i = 0; i < fieldNos.size(); ++i) {
        // The fields must be key fields 0, 1, 2… in that order and all given. For example, {0,1}
        // on a two-field key qualifies, while {1} alone does not.
        if (fieldNos[i] != int(i) || !values.value(int(i)).isValid())
            return std::nullopt;
        if (options.caseInsensitive && h.fields[int(i)].type == PxType::Alpha)
            return std::nullopt;
        key.append(values.value(int(i)));
    }
    int length = 0;
    const QByteArray bytes = encodeKey(key, length);
    // The lower and upper bounds over the first length key bytes enclose the run of matching
    // records. The run is clipped to the range and returned as positions relative to the range
    // start.
    qint64 from = m_data.lowerBound(bytes.constData(), length);
    qint64 to = m_data.upperBound(bytes.constData(), length);
    if (m_ranged) {
        from = qMax(from, m_rangeStart);
        to = qMin(to, m_rangeEnd);
    }
    std::vector<qint64> positions;
    const qint64 offset = m_ranged ? m_rangeStart : 0;
    for (qint64 n = from; n < to; ++n)
        positions.push_back(n - offset);
    return positions;
}

void ParadoxSource::setIndexName(const QString &name)
{
    // -2 means not found, -1 selects record order, and i selects secondary index i. Only readable
    // indexes match, and if two share a name, the later one wins.
    int order = -2;
    if (name.isEmpty()) {
        order = -1;
    } else {
        for (int i = 0; i < m_secondaries.size(); ++i)
            if (m_secondaries[i].readable &&
                m_secondaries[i].def.name.compare(name, Qt::CaseInsensitive) == 0)
                order = i;
    }
    if (order == -2)
        throw DatabaseError(QStringLiteral("Index %1 does not exist.").arg(name));
    m_order = order;
    // A new order drops the view and cancels any range, because both belong to the old order.
    m_view.reset();
    cancelRange();
}

QString ParadoxSource::indexName() const
{
    return m_order >= 0 ? m_secondaries[m_order].def.name : QString();
}

QStringList ParadoxSource::indexFieldNames() const
{
    if (m_order >= 0)
        return m_secondaries[m_order].def.fieldList();
    QStringList names;
    // Without a secondary order, the names are the leading key fields of a keyed table. An unkeyed
    // table gives none.
    for (int i = 0; i < m_data.header().keyFields && m_data.keyed(); ++i)
        names.append(m_data.header().fields[i].name);
    return names;
}

QByteArray ParadoxSource::encodeKey(const QVariantList &key, int &length) const
{
    const PxHeader &h = m_data.header();
    const FormatSettings fs = FormatSettings::standard();
    QByteArray bytes;
    length = 0;
    // Only as many key fields as values are given are encoded, so a shorter key searches by
    // prefix. Key fields of sizes 10 and 4 with two values give length 14. Values beyond the key's
    // field count are ignored.
    for (int i = 0; i < key.size() && i < h.keyFields; ++i) {
        const PxField &f = h.fields[i];
        QByteArray part(f.size, '\0');
        const QVariant v = key[i].isValid() ? toFieldValue(key[i], m_defs[i].type, fs) : QVariant();
        encodeValue(f, v, m_cp, part.data());
        bytes.append(part);
        length += f.size;
    }
    return bytes;
}

bool ParadoxSource::binaryKeyOrder() const
{
    const PxHeader &h = m_data.header();
    // Byte order matches record order when the sort order is ASCII or no key field is Alpha. Only
    // Alpha bytes depend on the sort order.
    if (h.asciiSortOrder())
        return true;
    for (int i = 0; i < h.keyFields; ++i)
        if (h.fields[i].type == PxType::Alpha)
            return false;
    return true;
}

qint64 ParadoxSource::keyBound(const QVariantList &key, bool upper)
{
    if (binaryKeyOrder()) {
        int length = 0;
        const QByteArray bytes = encodeKey(key, length);
        return upper ? m_data.upperBound(bytes.constData(), length)
                     : m_data.lowerBound(bytes.constData(), length);
    }
    // Keys in a sort order of another program: the records are in that
    // order, which is close to a case-insensitive one; look through them.
    const FormatSettings fs = FormatSettings::standard();
    const int fields = int(qMin<qsizetype>(key.size(), m_data.header().keyFields));
    QVariantList wanted;
    for (int i = 0; i < fields; ++i)
        wanted.append(key[i].isValid() ? toFieldValue(key[i], m_defs[i].type, fs) : QVariant());
    Record r(fields);
    const QList<PxField> &pxFields = m_data.header().fields;
    for (qint64 n = 0; n < m_data.recordCount(); ++n) {
        const char *raw = m_data.record(n);
        for (int i = 0; i < fields; ++i)
            decodeValue(pxFields[i], raw + pxFields[i].offset, m_cp, r[i]);
        int c = 0;
        for (int i = 0; i < fields && c == 0; ++i) {
            // A null sorts before any value: a null record value against a given search value
            // gives -1.
            if (!r.at(i).isValid() || !wanted[i].isValid())
                c = int(r.at(i).isValid()) - int(wanted[i].isValid());
            else
                c = compareValues(r.at(i), wanted[i], m_defs[i].type, Qt::CaseInsensitive);
        }
        // The lower bound is the first record not below the key, and the upper bound is the first
        // record above it. When no record qualifies, the result is the record count.
        if (upper ? c > 0 : c >= 0)
            return n;
    }
    return m_data.recordCount();
}

QByteArray ParadoxSource::viewKeyOf(const char *raw) const
{
    // Records are ordered by the concatenated bytes of the index's fields.
    const PxSecondaryIndex &index = m_secondaries[m_order];
    const QList<PxField> &fields = m_data.header().fields;
    QByteArray key;
    for (int number : index.fields) {
        const PxField &f = fields[number];
        // For case-insensitive indexes, Alpha text is upper-cased and encoded again, so "abc" and
        // "ABC" get equal key bytes.
        if (index.def.caseInsensitive && f.type == PxType::Alpha) {
            QVariant text;
            decodeValue(f, raw + f.offset, m_cp, text);
            QByteArray part(f.size, '\0');
            encodeValue(f, text.isValid() ? QVariant(text.toString().toUpper()) : QVariant(), m_cp,
                        part.data());
            key.append(part);
        } else if (isBlobType(f.type)) {
            // Blob fields add only zero bytes, so they never affect the order.
            key.append(QByteArray(f.size, '\0'));
        } else {
            key.append(raw + f.offset, f.size);
        }
    }
    return key;
}

QByteArray ParadoxSource::viewSearchKey(const QVariantList &key) const
{
    const PxSecondaryIndex &index = m_secondaries[m_order];
    const QList<PxField> &fields = m_data.header().fields;
    const FormatSettings fs = FormatSettings::standard();
    QByteArray bytes;
    for (int i = 0; i < key.size() && i < index.fields.size(); ++i) {
        const PxField &f = fields[index.fields[i]];
        QVariant v =
            key[i].isValid() ? toFieldValue(key[i], m_defs[index.fields[i]].type, fs) : QVariant();
        // Search values get the same upper-casing as viewKeyOf gives to the records, so searches
        // line up with the sorted keys.
        if (index.def.caseInsensitive && f.type == PxType::Alpha && v.isValid())
            v = v.toString().toUpper();
        QByteArray part(f.size, '\0');
        // Blob key parts stay zero, matching the zero bytes viewKeyOf stores for them.
        if (!isBlobType(f.type))
            encodeValue(f, v, m_cp, part.data());
        bytes.append(part);
    }
    return bytes;
}

ParadoxSource::View &ParadoxSource::view()
{
    // The view is built on first use and kept until a write, a reload or a change of index resets
    // it.
    if (m_view)
        return *m_view;
    auto v = std::make_unique<View>();
    const PxSecondaryIndex &index = m_secondaries[m_order];
    for (int number : index.fields)
        v->keyLen += m_data.header().fields[number].size;
    v->descending = index.def.descending;
    const qint64 count = m_data.recordCount();
    std::vector<char> keys(size_t(count) * v->keyLen);
    for (qint64 n = 0; n < count; ++n) {
        const QByteArray key = viewKeyOf(m_data.record(n));
        std::memcpy(keys.data() + n * v->keyLen, key.constData(), size_t(v->keyLen));
    }
    v->records.resize(size_t(count));
    std::iota(v->records.begin(), v->records.end(), 0);
    const int len = v->keyLen;
    const bool descending = v->descending;
    // The sort is stable, so records with equal keys keep their table order. For example, records
    // 0, 1 and 2 with the keys "B", "A" and "B" give records {1,0,2} and placeOf {1,0,2} in
    // ascending order, and records {0,2,1} in descending order.
    std::stable_sort(v->records.begin(), v->records.end(), [&](qint32 a, qint32 b) {
        const int c =
            std::memcmp(keys.data() + qint64(a) * len, keys.data() + qint64(b) * len, size_t(len));
        return descending ? c > 0 : c < 0;
    });
    v->keys.resize(keys.size());
    v->placeOf.resize(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        const qint32 n = v->records[size_t(i)];
        v->placeOf[size_t(n)] = qint32(i);
        // The keys are copied into view order, so key(i) belongs to records[i] and a binary search
        // can run over them.
        std::memcpy(v->keys.data() + i * len, keys.data() + qint64(n) * len, size_t(len));
    }
    m_view = std::move(v);
    return *m_view;
}

qint64 ParadoxSource::viewBound(const QVariantList &key, bool upper)
{
    View &v = view();
    const QByteArray search = viewSearchKey(key);
    const int len = int(search.size());
    qint64 lo = 0;
    qint64 hi = qint64(v.records.size());
    while (lo < hi) {
        const qint64 mid = (lo + hi) / 2;
        // Only the search key's length is compared, so a shorter key matches by prefix. Negating
        // the result in a descending view makes the same search work.
        int c = std::memcmp(v.key(mid), search.constData(), size_t(len));
        if (v.descending)
            c = -c;
        // For the lower bound, lo stops at the first key not below the search key; for the upper
        // bound, at the first key above it.
        if (c < 0 || (upper && c == 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

qint64 ParadoxSource::findKey(const QVariantList &key, bool nearest)
{
    qint64 n = -1;
    bool equal = false;
    if (m_order >= 0) {
        n = viewBound(key, false);
        if (n < qint64(view().records.size())) {
            const QByteArray search = viewSearchKey(key);
            // Under a secondary order, a match means the key at the lower bound begins with the
            // search bytes.
            equal = std::memcmp(view().key(n), search.constData(), size_t(search.size())) == 0;
        }
    } else if (m_data.keyed()) {
        n = keyBound(key, false);
        // On the primary key, a match means at least one record lies between the lower and upper
        // bounds.
        equal = n < keyBound(key, true);
    } else {
        throw DatabaseError(
            QStringLiteral("Table %1 has no index to search; choose an index first.")
                .arg(m_data.fileName()));
    }
    const qint64 first = m_ranged ? m_rangeStart : 0;
    const qint64 end = m_ranged ? m_rangeEnd : m_data.recordCount();
    if (n < first)
        n = nearest ? first : -1;
    // Without nearest, only an equal key inside the range counts. The result is a position
    // relative to the range start.
    if (n < 0 || n >= end || (!nearest && !equal))
        return -1;
    return n - first;
}

void ParadoxSource::setRange(const QVariantList &start, const QVariantList &end)
{
    if (m_order < 0 && !m_data.keyed())
        throw DatabaseError(
            QStringLiteral("Table %1 has no index to limit a range by.").arg(m_data.fileName()));
    m_rangeStartKey = start;
    m_rangeEndKey = end;
    m_ranged = true;
    // The keys are kept, so afterWrite and refresh can compute the bounds again as records move.
    resolveRange();
}

void ParadoxSource::cancelRange()
{
    m_ranged = false;
    m_rangeStartKey.clear();
    m_rangeEndKey.clear();
}

void ParadoxSource::resolveRange()
{
    if (!m_ranged)
        return;
    const qint64 count = m_data.recordCount();
    auto bound = [&](const QVariantList &key, bool upper) -> qint64 {
        return m_order >= 0 ? viewBound(key, upper) : keyBound(key, upper);
    };
    // An empty start key begins at position 0, and an empty end key reaches the record count,
    // which is also the view's size.
    m_rangeStart = m_rangeStartKey.isEmpty() ? 0 : bound(m_rangeStartKey, false);
    m_rangeEnd = m_rangeEndKey.isEmpty() ? count : bound(m_rangeEndKey, true);
    // An end below the start gives an empty range instead of a negative row count.
    if (m_rangeEnd < m_rangeStart)
        m_rangeEnd = m_rangeStart;
}

} // namespace dorvane
