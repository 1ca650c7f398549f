// Writing to an open dBASE table: records, memos, autoincrement counters,
// unique checks, the .ndx files, and the maintenance of an exclusive open.
#include "engine/drivers/standard/dbf/dbftable.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "engine/drivers/standard/dbf/dbfbytes.h"
#include "engine/drivers/standard/dbf/dbfcompanions.h"
#include "engine/drivers/standard/dbf/dbfindexupdate.h"
#include "engine/drivers/standard/filehandle.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace dorvane {

namespace {

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a == b;
}

void renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DatabaseError(QStringLiteral("Cannot replace %1 with the packed table.")
                                .arg(QFileInfo(to).fileName()));
}

} // namespace

void DbfTable::requireExclusive(const QString &what)
{
    if (m_lock.isExclusive())
        return;
    if (!m_lock.tryLockOpen(true)) {
        throw DatabaseError(QStringLiteral("Table %1 is in use by another user; it can be %2 only "
                                           "when no one else has it open.")
                                .arg(m_file->fileName(), what));
    }
}

QScopeGuard<std::function<void()>> DbfTable::holdExclusive(const QString &what)
{
    const bool wasExclusive = m_lock.isExclusive();
    requireExclusive(what);
    return QScopeGuard<std::function<void()>>([this, wasExclusive] {
        if (!wasExclusive)
            m_lock.tryLockOpen(false);
    });
}

void DbfTable::indexesFromScratch()
{
    for (IndexSlot &slot : m_indexes)
        slot.view.reset();
    writeIndexFiles();
    // Whatever a marker said, the index files now follow the table.
    m_indexRepairDue = false;
}

quint32 DbfTable::recordOfRowId(const RowId &id)
{
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    const char *rec = ok && number >= 1 && number <= m_file->count()
                          ? m_file->record(quint32(number - 1))
                          : nullptr;
    if (!rec || DbfCodec::isDeleted(rec))
        throw DatabaseError(
            QStringLiteral("The record no longer exists in table %1.").arg(m_file->fileName()));
    return quint32(number - 1);
}

void DbfTable::syncWithFile(bool repairing)
{
    // Another process of this program may have appended since we last
    // looked; its records join our natural order and our index views.
    const quint32 before = m_file->count();
    const quint32 now = m_file->reloadCount();
    // The file may have been cut short since the open.
    requireWritable(repairing);
    if (now == before)
        return;
    if (now < before) {
        refresh();
        return;
    }
    // Records added since open are always known: all known ones lie
    // before them.
    m_file->scanDeleted(before, now, m_deleted);
    for (quint32 r = before; r < now; ++r) {
        const char *rec = m_file->record(r);
        if (rec && !DbfCodec::isDeleted(rec))
            indexInsert(r, rec);
    }
    updateRange();
}

QByteArray DbfTable::encodeRecord(const QByteArray &base, const Record &values,
                                  const Record *oldValues)
{
    QByteArray rec = base;
    rec[0] = ' ';
    const int n = qMin(m_codec->slotCount(), values.size());
    for (int slot = 0; slot < n; ++slot) {
        const DbfField &f = m_codec->field(slot);
        if (f.isMemo() || f.def.type == FieldType::AutoInc)
            continue;
        // An update writes only what changed, so stored bytes the user did
        // not touch (odd number formats, say) stay as they are.
        if (oldValues && slot < oldValues->size() && sameValue(values[slot], (*oldValues)[slot]))
            continue;
        if (size_t(slot) < m_checked.size()) {
            const CheckedValue &c = m_checked[size_t(slot)];
            const QVariant &v = values[slot];
            if (c.encoded && c.value.metaType() == v.metaType() && c.value == v) {
                memcpy(rec.data() + f.offset, m_scratch.constData() + f.offset, size_t(f.length));
                continue;
            }
        }
        m_codec->encode(rec.data(), slot, values[slot]);
    }
    return rec;
}

void DbfTable::assignAutoIncrements(QByteArray &record)
{
    DbfStructure &s = m_file->structure();
    for (int slot = 0; slot < m_codec->slotCount(); ++slot) {
        if (m_codec->field(slot).def.type != FieldType::AutoInc)
            continue;
        const int index = s.visible[slot];
        m_file->reloadDescriptor(index);
        DbfField &f = s.fields[index];
        const quint32 value = qMax<quint32>(1, f.autoIncNext);
        m_codec->encode(record.data(), slot, int(value));
        f.autoIncNext = value + qMax<quint32>(1, f.autoIncStep);
        // The counter goes to the header before the record: a crash between
        // the two leaves a gap, never a number used twice.
        m_file->writeDescriptor(index);
    }
}

void DbfTable::writeMemos(QByteArray &record, const QByteArray &stored, const Record &values,
                          const Record *oldValues)
{
    const int n = qMin(m_codec->slotCount(), values.size());
    for (int slot = 0; slot < n; ++slot) {
        const DbfField &f = m_codec->field(slot);
        if (!f.isMemo())
            continue;
        if (oldValues && slot < oldValues->size() && sameValue(values[slot], (*oldValues)[slot]))
            continue;
        const QByteArray bytes = m_codec->memoBytes(slot, values[slot]);
        if (!m_memo) {
            if (bytes.isEmpty())
                continue;
            throw DatabaseError(
                QStringLiteral("Table %1 has no memo file.").arg(m_file->fileName()));
        }
        const quint32 oldBlock =
            stored.isEmpty() ? 0 : m_codec->memoBlock(stored.constData(), slot);
        const quint32 block = m_memo->write(oldBlock, bytes, m_codec->memoSignature(slot));
        m_codec->setMemoBlock(record.data(), slot, block);
        m_codec->setNull(record.data(), slot, bytes.isEmpty());
    }
}

void DbfTable::checkUnique(const QByteArray &record, quint32 except)
{
    for (IndexSlot &slot : m_indexes) {
        if (!(slot.def.unique || slot.def.primary) || !slot.error.isEmpty())
            continue;
        DbfIndexView &v = view(slot);
        const std::optional<QByteArray> key = keyOf(v, record.constData());
        if (key && v.holdsKey(*key, except))
            throw keyViolationError(slot.def.name, m_file->fileName());
    }
}

void DbfTable::indexRemove(quint32 recno, const char *record)
{
    for (IndexSlot &slot : m_indexes) {
        if (slot.view && slot.view->isBuilt()) {
            if (const std::optional<QByteArray> key = keyOf(*slot.view, record))
                slot.view->remove(recno, *key);
        }
    }
}

void DbfTable::indexInsert(quint32 recno, const char *record)
{
    for (IndexSlot &slot : m_indexes) {
        if (slot.view && slot.view->isBuilt()) {
            if (const std::optional<QByteArray> key = keyOf(*slot.view, record))
                slot.view->insert(recno, *key);
        }
    }
}

IndexTagKeys DbfTable::tagShape(IndexSlot &slot)
{
    // Parsed afresh rather than through the view, so that checking a tag
    // at open does not read the records.
    const KeyExpression key(slot.tag.expression, dbfKeyFields(*m_codec));
    IndexTagKeys out;
    out.tag = slot.tag;
    out.singleField = key.isSingleField();
    switch (key.type()) {
    case KeyExpression::Type::Text:
        out.type = IndexTagKeys::Type::Text;
        break;
    case KeyExpression::Type::Number:
        out.type = IndexTagKeys::Type::Number;
        break;
    case KeyExpression::Type::Date:
        out.type = IndexTagKeys::Type::Date;
        break;
    case KeyExpression::Type::Logical:
        out.type = IndexTagKeys::Type::Logical;
        break;
    }
    if (out.type == IndexTagKeys::Type::Text) {
        // The width the key has on a blank record: what dBASE and FoxPro
        // take as the key length.
        const QByteArray blank = m_codec->blankRecord();
        m_keyRecord->setRecord(blank.constData());
        out.keyLength =
            qMax(1, int(m_codec->codePage().encode(key.evaluate(*m_keyRecord).text).size()));
    }
    return out;
}

IndexTagKeys DbfTable::tagKeys(IndexSlot &slot)
{
    IndexTagKeys out = tagShape(slot);
    DbfIndexView &v = view(slot);
    scanDeletedIfNeeded();
    out.keys.reserve(size_t(v.size()) + m_deleted.size());
    for (qint64 i = 0; i < v.size(); ++i)
        out.keys.push_back({v.keyAt(i).toByteArray(), v.recordAt(i) + 1});
    for (quint32 r : m_deleted) {
        const char *rec = m_file->record(r);
        if (const std::optional<QByteArray> key = rec ? keyOf(v, rec) : std::nullopt)
            out.keys.push_back({*key, r + 1});
    }
    if (out.type == IndexTagKeys::Type::Text) {
        for (const NdxKey &k : out.keys)
            out.keyLength = qMax(out.keyLength, int(k.key.size()));
    }
    return out;
}

void DbfTable::writeIndexFile(IndexSlot &slot)
{
    IndexTagKeys t = tagKeys(slot);
    const bool numeric = t.type == IndexTagKeys::Type::Number || t.type == IndexTagKeys::Type::Date;
    std::vector<NdxKey> &keys = t.keys;
    std::stable_sort(keys.begin(), keys.end(), [](const NdxKey &a, const NdxKey &b) {
        const int c = a.key.compare(b.key);
        return c < 0 || (c == 0 && a.recno < b.recno);
    });
    if (slot.tag.unique) {
        // A unique index file holds each key once, for its first record.
        keys.erase(std::unique(keys.begin(), keys.end(),
                               [](const NdxKey &a, const NdxKey &b) { return a.key == b.key; }),
                   keys.end());
    }
    for (NdxKey &k : keys) {
        if (numeric) {
            const double d = fromSortableNumber(k.key);
            k.key = QByteArray(8, Qt::Uninitialized);
            qToLittleEndian(d, k.key.data());
        }
    }
    writeNdxFile(slot.filePath, slot.tag, numeric, t.keyLength, keys);
}

void DbfTable::writeIndexFiles()
{
    for (IndexSlot &slot : m_indexes) {
        if (slot.kind == DbfIndexKind::Ndx && slot.error.isEmpty())
            writeIndexFile(slot);
    }
    writeProductionFile();
}

void DbfTable::writeProductionFile()
{
    // A production index is one file for all its tags.
    QString production;
    DbfIndexKind kind = DbfIndexKind::Mdx;
    std::vector<IndexTagKeys> tags;
    for (IndexSlot &slot : m_indexes) {
        if (slot.kind != DbfIndexKind::Ndx && slot.error.isEmpty()) {
            production = slot.filePath;
            kind = slot.kind;
            tags.push_back(tagKeys(slot));
        }
    }
    if (production.isEmpty())
        return;
    if (kind == DbfIndexKind::Mdx)
        writeMdxFile(production, QFileInfo(m_path).completeBaseName(), tags);
    else
        writeCdxFile(production, tags);
}

namespace {

IndexTagKeys::Type tagTypeOf(const KeyExpression &key)
{
    switch (key.type()) {
    case KeyExpression::Type::Number:
        return IndexTagKeys::Type::Number;
    case KeyExpression::Type::Date:
        return IndexTagKeys::Type::Date;
    case KeyExpression::Type::Logical:
        return IndexTagKeys::Type::Logical;
    case KeyExpression::Type::Text:
        break;
    }
    return IndexTagKeys::Type::Text;
}

} // namespace

void DbfTable::maintainIndexFiles(quint32 recno, const char *before, const char *after)
{
    if (m_indexRepairDue) {
        // A write before this one died between the table and its indexes.
        writeIndexFiles();
        m_indexRepairDue = false;
        return;
    }
    QString production;
    DbfIndexKind kind = DbfIndexKind::Mdx;
    std::vector<TagKeyChange> changes;
    for (IndexSlot &slot : m_indexes) {
        if (!slot.error.isEmpty())
            continue;
        DbfIndexView &v = keyView(slot);
        // The index files keep the keys of deleted records too: a delete
        // changes only keys and conditions that read DELETED().
        std::optional<QByteArray> was = before ? keyOf(v, before) : std::nullopt;
        std::optional<QByteArray> now = after ? keyOf(v, after) : std::nullopt;
        if (was == now)
            continue;
        if (slot.kind == DbfIndexKind::Ndx) {
            if (m_bulk == 0) {
                writeIndexFile(slot);
            } else {
                const size_t at = size_t(&slot - m_indexes.data());
                if (std::find(m_bulkNdx.begin(), m_bulkNdx.end(), at) == m_bulkNdx.end())
                    m_bulkNdx.push_back(at);
            }
            continue;
        }
        production = slot.filePath;
        kind = slot.kind;
        changes.push_back(
            {slot.tag.name, tagTypeOf(v.key()), recno + 1, std::move(was), std::move(now)});
    }
    if (changes.empty())
        return;
    if (m_bulk > 0) {
        m_bulkProduction = production;
        m_bulkKind = kind;
        std::move(changes.begin(), changes.end(), std::back_inserter(m_bulkChanges));
        return;
    }
    updateProductionFile(production, kind, changes);
}

void DbfTable::updateProductionFile(const QString &path, DbfIndexKind kind,
                                    const std::vector<TagKeyChange> &changes)
{
    const bool done = kind == DbfIndexKind::Mdx ? updateMdxInPlace(path, changes)
                                                : updateCdxInPlace(path, changes);
    if (!done)
        writeProductionFile();
}

void DbfTable::beginBulkWrite()
{
    m_lock.lockWrite();
    if (m_bulk > 0) {
        ++m_bulk;
        return;
    }
    try {
        requireWritable();
        syncWithFile();
        beginIndexWrite();
    } catch (...) {
        m_lock.unlockWrite();
        throw;
    }
    m_file->setCountDeferred(true);
    m_bulk = 1;
}

void DbfTable::endBulkWrite()
{
    const auto unlock = qScopeGuard([this] { m_lock.unlockWrite(); });
    if (--m_bulk > 0)
        return;
    writeBulkChanges();
}

void DbfTable::writeBulkChanges()
{
    std::vector<TagKeyChange> changes;
    changes.swap(m_bulkChanges);
    std::vector<size_t> ndx;
    ndx.swap(m_bulkNdx);
    m_file->setCountDeferred(false);
    // The indexes first, then the count: a reader that sees the count finds
    // every record's keys.
    if (!changes.empty())
        updateProductionFile(m_bulkProduction, m_bulkKind, changes);
    for (size_t at : ndx)
        writeIndexFile(m_indexes[at]);
    m_file->touchHeader();
    endIndexWrite();
}

void DbfTable::beginIndexWrite()
{
    if (m_indexes.empty())
        return;
    const QByteArray marker = QFile::encodeName(m_markerPath);
    if (::access(marker.constData(), F_OK) == 0) {
        m_indexRepairDue = true;
        return;
    }
    // Made in the folder's transaction, which removes it with a rollback.
    ::close(createFileInFolder(m_markerPath));
}

void DbfTable::endIndexWrite()
{
    if (!m_indexes.empty())
        removeFileInFolder(m_markerPath);
}

RowId DbfTable::insertRow(const Record &values)
{
    requireWritable();
    TableWriteGuard guard(m_lock);
    // A bulk load holds the write lock throughout: no one else can have
    // appended, and the header's count lags until the load ends.
    if (m_bulk == 0)
        syncWithFile();
    QByteArray rec = encodeRecord(m_codec->blankRecord(), values, nullptr);
    assignAutoIncrements(rec);
    checkUnique(rec, quint32(-1));
    writeMemos(rec, QByteArray(), values, nullptr);
    const quint32 recno = m_file->count();
    if (m_bulk == 0)
        beginIndexWrite();
    m_file->appendRecord(rec);
    indexInsert(recno, rec.constData());
    maintainIndexFiles(recno, nullptr, rec.constData());
    if (m_bulk == 0)
        endIndexWrite();
    updateRange();
    return RowId(qint64(recno) + 1);
}

DatabaseErrorKind DbfTable::checkValue(int slot, const QVariant &value) const
{
    if (!value.isValid() || value.isNull() || slot < 0 || slot >= m_codec->slotCount())
        return DatabaseErrorKind::General;
    // Memo fields take any length, and insertRow numbers AutoInc fields
    // itself.
    const DbfField &f = m_codec->field(slot);
    if (f.isMemo() || f.def.type == FieldType::AutoInc)
        return DatabaseErrorKind::General;
    if (m_scratch.size() != m_file->structure().recordLength) {
        m_scratch = m_codec->blankRecord();
        m_checked.clear();
    }
    if (m_checked.size() != size_t(m_codec->slotCount()))
        m_checked.resize(size_t(m_codec->slotCount()));
    CheckedValue &c = m_checked[size_t(slot)];
    c.encoded = false;
    try {
        m_codec->encode(m_scratch.data(), slot, value);
    } catch (const DatabaseError &e) {
        return e.kind() == DatabaseErrorKind::General ? DatabaseErrorKind::InvalidValue : e.kind();
    }
    if (m_file->structure().nullFlagsField < 0) {
        c.value = value;
        c.encoded = true;
    }
    return DatabaseErrorKind::General;
}

const char *DbfTable::freshRecordToChange(quint32 recno)
{
    if (m_lock.recordLockedElsewhere(recno))
        throw DatabaseError(QStringLiteral("Record locked by another user."));
    // Another process may have changed the record since it was read; what
    // is written goes onto what is stored now.
    const char *rec = m_file->reloadRecord(recno);
    if (!rec || DbfCodec::isDeleted(rec))
        throw DatabaseError(
            QStringLiteral("The record no longer exists in table %1.").arg(m_file->fileName()));
    return rec;
}

bool DbfTable::lockRow(const RowId &id)
{
    const quint32 recno = recordOfRowId(id);
    if (!m_lock.tryLockRecord(recno))
        return false;
    try {
        syncWithFile();
    } catch (...) {
        m_lock.unlockRecord(recno);
        throw;
    }
    const char *rec = m_file->reloadRecord(recno);
    if (!rec || DbfCodec::isDeleted(rec)) {
        m_lock.unlockRecord(recno);
        throw DatabaseError(
            QStringLiteral("The record no longer exists in table %1.").arg(m_file->fileName()));
    }
    return true;
}

void DbfTable::unlockRow(const RowId &id)
{
    // The record may be gone by now (deleted while locked).
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    if (ok && number >= 1)
        m_lock.unlockRecord(quint64(number - 1));
}

RowId DbfTable::updateRow(const RowId &id, const Record &oldValues, const Record &newValues)
{
    requireWritable();
    TableWriteGuard guard(m_lock);
    syncWithFile();
    const quint32 recno = recordOfRowId(id);
    const QByteArray stored(freshRecordToChange(recno), m_file->structure().recordLength);
    QByteArray rec = encodeRecord(stored, newValues, &oldValues);
    checkUnique(rec, recno);
    writeMemos(rec, stored, newValues, &oldValues);
    if (rec != stored) {
        beginIndexWrite();
        m_file->writeRecord(recno, rec);
        m_file->touchHeader();
        indexRemove(recno, stored.constData());
        indexInsert(recno, rec.constData());
        maintainIndexFiles(recno, stored.constData(), rec.constData());
        endIndexWrite();
        updateRange();
    }
    return RowId(qint64(recno) + 1);
}

void DbfTable::deleteRow(const RowId &id, const Record &oldValues)
{
    Q_UNUSED(oldValues);
    requireWritable();
    TableWriteGuard guard(m_lock);
    syncWithFile();
    const quint32 recno = recordOfRowId(id);
    const QByteArray stored(freshRecordToChange(recno), m_file->structure().recordLength);
    QByteArray rec = stored;
    rec[0] = '*';
    beginIndexWrite();
    m_file->writeRecord(recno, rec);
    m_file->touchHeader();
    const auto at = std::lower_bound(m_deleted.begin(), m_deleted.end(), recno);
    if (at == m_deleted.end() || *at != recno)
        m_deleted.insert(at, recno);
    indexRemove(recno, stored.constData());
    maintainIndexFiles(recno, stored.constData(), rec.constData());
    endIndexWrite();
    updateRange();
}

void DbfTable::emptyTable()
{
    requireWritable();
    const auto restore = holdExclusive(QStringLiteral("emptied"));
    TableWriteGuard guard(m_lock);
    beginIndexWrite();
    m_file->truncateToEmpty();
    if (m_memo) {
        const QString memoPath = m_memo->path();
        const DbfMemoKind kind = m_memo->kind();
        m_memo.reset();
        DbfMemoFile::create(memoPath, kind, QFileInfo(m_path).completeBaseName());
        m_memo = std::make_unique<DbfMemoFile>(memoPath, kind, true);
    }
    resetDeletedKnowledge();
    indexesFromScratch();
    endIndexWrite();
    updateRange();
}

void DbfTable::pack()
{
    // Packing copies the records the file holds under a header that counts
    // them: it is how a file cut short is repaired.
    requireWritable(true);
    const auto restore = holdExclusive(QStringLiteral("packed"));
    TableWriteGuard guard(m_lock);
    syncWithFile(true);
    scanDeletedIfNeeded();

    const DbfStructure &s = m_file->structure();
    const QString dir = QFileInfo(m_path).absolutePath();
    const QString tempDbf =
        dir + QStringLiteral("/.") + QFileInfo(m_path).fileName() + QStringLiteral(".pack");
    QString tempMemo;
    std::unique_ptr<DbfMemoFile> newMemo;
    if (m_memo) {
        tempMemo = dir + QStringLiteral("/.") + QFileInfo(m_memo->path()).fileName() +
                   QStringLiteral(".pack");
        DbfMemoFile::create(tempMemo, m_memo->kind(), QFileInfo(m_path).completeBaseName());
        newMemo = std::make_unique<DbfMemoFile>(tempMemo, m_memo->kind(), true);
    }
    auto cleanup = qScopeGuard([&] {
        QFile::remove(tempDbf);
        if (!tempMemo.isEmpty())
            QFile::remove(tempMemo);
    });

    const quint32 live = liveCount();
    QByteArray header = m_file->headerBytes();
    writeLe32(header.data() + 4, live);
    FileHandle out = FileHandle::create(tempDbf);
    out.writeAt(0, header);
    qint64 offset = header.size();
    QByteArray chunk;
    const quint32 count = m_file->count();
    for (quint32 r = 0; r < count; ++r) {
        const char *rec = m_file->record(r);
        if (!rec)
            break;
        if (DbfCodec::isDeleted(rec))
            continue;
        QByteArray copy(rec, s.recordLength);
        if (newMemo) {
            for (int slot = 0; slot < m_codec->slotCount(); ++slot) {
                if (!m_codec->field(slot).isMemo())
                    continue;
                const QByteArray data = m_memo->read(m_codec->memoBlock(rec, slot));
                m_codec->setMemoBlock(copy.data(), slot,
                                      newMemo->write(0, data, m_codec->memoSignature(slot)));
            }
        }
        chunk.append(copy);
        if (chunk.size() >= 1 << 20) {
            out.writeAt(offset, chunk);
            offset += chunk.size();
            chunk.clear();
        }
    }
    chunk.append(char(0x1A));
    out.writeAt(offset, chunk);
    out.sync();
    out.close();

    // The memo file first: a crash between the two renames leaves the old
    // records with the new memo file, which reads (wrong memos, never a
    // crash); the other order could not be told apart either.
    const QString memoPath = m_memo ? m_memo->path() : QString();
    if (newMemo) {
        newMemo.reset();
        m_memo.reset();
        renameOver(tempMemo, memoPath);
    }
    beginIndexWrite();
    renameOver(tempDbf, m_path);
    cleanup.dismiss();

    openFiles(true);
    m_file->touchHeader();
    resetDeletedKnowledge();
    indexesFromScratch();
    endIndexWrite();
    updateRange();
}

void DbfTable::regenerateIndexes()
{
    requireExclusive(QStringLiteral("reindexed"));
    requireWritable();
    TableWriteGuard guard(m_lock);
    syncWithFile();
    indexesFromScratch();
    endIndexWrite();
    updateRange();
}

} // namespace dorvane
