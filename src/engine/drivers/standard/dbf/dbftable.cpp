/*
 * Serves a .dbf table to the engine as rows, in natural order or through an index. The constructor
 * takes the open lock, then openFiles opens the record file, codec and memo file, and loadIndexes
 * reads the production and .ndx indexes. Each obstacle to writing only records a read-only reason
 * through makeReadOnly, and requireWritable throws the first one later. In natural order, deletion
 * marks are learnt in stretches as rows are reached, and positions map to record numbers through
 * the sorted m_deleted list. An index picked by setIndexName is built in memory from the records,
 * and setRange narrows it to the positions m_lo to m_hi, from which rows are numbered.
 */
#include "engine/drivers/standard/dbf/dbftable.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "engine/drivers/standard/dbf/dbfcompanions.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace dorvane {

DbfTable::DbfTable(const QString &path, const TableOpenOptions &options,
                   const DirectoryContext &context)
    : m_path(path), m_options(options), m_context(context), m_lock(context.lockDirectory, path)
{
    const QString name = QFileInfo(path).fileName();
    // Writing needs three things: the caller asked for it, the folder allows it, and the file is
    // writable. A missing lock later takes it away as well.
    const bool wantWrite = !options.readOnly && !context.readOnly;
    const bool exclusive = options.exclusive || context.exclusive;
    bool writable = wantWrite && QFileInfo(path).isWritable();
    bool locked = false;
    bool conflict = false;
    try {
        // false means another user holds a conflicting lock. A throw means no lock could be made
        // at all, which a shared, read-only open tolerates.
        locked = m_lock.tryLockOpen(exclusive);
        conflict = !locked;
    } catch (const DatabaseError &) {
        // Without a lock file (a read-only folder) a table can still be read.
        if (exclusive)
            throw;
    }
    // A conflict fails the open in either mode; only the absence of a lock file is tolerated.
    if (conflict) {
        throw DatabaseError(
            exclusive
                ? QStringLiteral("Table %1 is in use by another user; it cannot be opened "
                                 "exclusively.")
                      .arg(name)
                : QStringLiteral("Table %1 is opened exclusively by another user.").arg(name));
    }
    // A table is never written without a lock, even where the file itself is writable.
    if (!locked)
        writable = false;

    openFiles(writable);
    // This must follow openFiles: the stretches are sized from the record file's count and record
    // length.
    resetDeletedKnowledge();
    // makeReadOnly keeps only its first reason, so a missing memo file found by openFiles outranks
    // both of these.
    if (!wantWrite)
        makeReadOnly(QStringLiteral("Table %1 is open read-only.").arg(name));
    else if (!writable)
        makeReadOnly(QStringLiteral("Table %1 cannot be written: no permission to change the "
                                    "file or to lock it.")
                         .arg(name));
    // Index problems found while loading also only make the table read-only; they do not fail the
    // open.
    loadIndexes();
    // A marker left by a writer that died between the table and its index
    // files is dealt with by the next write (beginIndexWrite): reading uses
    // views built from the records, and never changes a file.
    m_markerPath = newCompanionPath(m_path, QStringLiteral("~dx"));
    // The index is selected last, from the open file; an unknown name throws and so fails the
    // open.
    if (!options.indexName.isEmpty())
        setIndexName(options.indexName);
}

DbfTable::~DbfTable() = default;

void DbfTable::openFiles(bool writable)
{
    // m_codec is built on this structure and m_keyRecord on the codec, so all three are replaced
    // together.
    m_file = std::make_unique<DbfRecordFile>(m_path, writable, m_context.codePage);
    const DbfStructure &s = m_file->structure();
    // An unknown code page number decodes in the program's code page, as parseDbfStructure does
    // for names.
    const CodePage *cp = CodePage::byNumber(s.codePage);
    m_codec = std::make_unique<DbfCodec>(s, cp ? *cp : CodePage::system());
    m_checked.clear();
    if (s.codePageSource == DbfCodePageSource::Assumed)
        m_codec->setTextRefusal(
            QStringLiteral("Field %1 of table %2 cannot be written: the table records no code "
                           "page, and text written in a guessed one could spoil it. Give the "
                           "folder's code page (alias parameter CODE PAGE, or --code-page of "
                           "dorvane-cli), or put a %3 file naming it beside the table.")
                .arg(QStringLiteral("%1"), m_file->fileName(),
                     QFileInfo(m_path).completeBaseName() + QStringLiteral(".cpg")));
    m_keyRecord = std::make_unique<DbfKeyRecord>(*m_codec);
    m_memo.reset();
    if (s.hasMemo()) {
        const DbfCompanions c = findDbfCompanions(m_path);
        // .fpt for FoxPro memos, .dbt for both dBASE kinds.
        QString memoPath = s.memoKind == DbfMemoKind::FoxPro ? c.fpt : c.dbt;
        // A missing memo file still lets the table be read. Memo fields show a placeholder,
        // writing is refused, and a warning is kept for warnings().
        if (memoPath.isEmpty()) {
            const QString memoName =
                QFileInfo(newCompanionPath(m_path, s.memoKind == DbfMemoKind::FoxPro
                                                       ? QStringLiteral("fpt")
                                                       : QStringLiteral("dbt")))
                    .fileName();
            makeReadOnly(QStringLiteral("Table %1 cannot be written: its memo file %2 is missing.")
                             .arg(m_file->fileName(), memoName));
            m_memoWarning = QStringLiteral("%1: its memo file %2 is missing; memo fields show "
                                           "\"(memo file missing)\" and the table is read-only.")
                                .arg(m_file->fileName(), memoName);
            m_codec->setMemoFileMissing(true);
        } else {
            m_memo = std::make_unique<DbfMemoFile>(memoPath, s.memoKind, writable);
        }
    }
}

void DbfTable::makeReadOnly(const QString &reason)
{
    // Only the first reason is kept, so later and more general reasons do not hide the one that
    // came first.
    if (m_readOnlyReason.isEmpty())
        m_readOnlyReason = reason;
}

void DbfTable::requireWritable(bool repairing) const
{
    // repairing lets a pack proceed past a file shortfall that blocks other writes; a read-only
    // reason blocks both.
    if (!m_readOnlyReason.isEmpty())
        throw DatabaseError(m_readOnlyReason);
    const QString shortfall = m_file->shortfall();
    if (!repairing && !shortfall.isEmpty())
        throw DatabaseError(
            QStringLiteral("%1 Table %2 cannot be written until it is repaired (packed).")
                .arg(shortfall, m_file->fileName()));
}

QStringList DbfTable::warnings() const
{
    // Built fresh on each call, since the shortfall can change while the table is open.
    QStringList out = m_file->structure().warnings;
    if (!m_memoWarning.isEmpty())
        out.append(m_memoWarning);
    const QString shortfall = m_file->shortfall();
    if (!shortfall.isEmpty())
        out.append(shortfall);
    return out;
}

void DbfTable::noteUnreadableNumbers(const char *record, quint32 recno, int only) const
{
    // At most a few sentences a table: a file written wrong is wrong in
    // every record.
    constexpr int kMaxSaid = 5;
    // An only of -1 checks every N and F slot; any other value checks that slot alone. With
    // kMaxSaid at 5, the first five bad numbers get a sentence each and the sixth gets the closing
    // one. The count keeps rising past 6, so the closing sentence is said once.
    for (int slot = 0; slot < m_codec->slotCount(); ++slot) {
        const DbfField &f = m_codec->field(slot);
        if ((only >= 0 && slot != only) || (f.type != 'N' && f.type != 'F'))
            continue;
        const DbfFieldDecoder &decoder = m_codec->decoder(slot);
        // Null values and readable numbers are skipped; only a number of kind Invalid is reported.
        if (decoder.isNull(record) || decoder.number(record).kind != DbfNumber::Invalid)
            continue;
        if (m_unreadableSaid >= kMaxSaid) {
            if (m_unreadableSaid++ == kMaxSaid)
                m_context.lateWarnings->add(
                    QStringLiteral("%1: more numbers cannot be read; they show as empty.")
                        .arg(m_file->fileName()));
            return;
        }
        ++m_unreadableSaid;
        // The raw bytes are shown as Latin-1, so every byte appears as some character.
        const QString text = QString::fromLatin1(decoder.bytes(record), decoder.length()).trimmed();
        m_context.lateWarnings->add(
            QStringLiteral("%1: field %2 of record %3 holds \"%4\", which is no number; it "
                           "shows as empty.")
                .arg(m_file->fileName(), f.name)
                .arg(recno + 1)
                .arg(text));
    }
}

void DbfTable::loadIndexes()
{
    const DbfStructure &s = m_file->structure();
    const DbfCompanions c = findDbfCompanions(m_path);
    // Byte 28 flags a production index in both families; a table of version
    // 3 may be dBASE or FoxPro, so the other family's file is looked for too.
    const bool foxFirst = s.level == DbfLevel::FoxPro || s.level == DbfLevel::VisualFoxPro;
    QString production;
    if (s.hasProductionIndex())
        production =
            foxFirst ? (c.cdx.isEmpty() ? c.mdx : c.cdx) : (c.mdx.isEmpty() ? c.cdx : c.mdx);
    // The index family follows the file found, not the table's level.
    const bool fox = production.endsWith(u".cdx", Qt::CaseInsensitive);
    if (!production.isEmpty()) {
        try {
            addIndexFile(fox ? readCdxFile(production) : readMdxFile(production));
            // Runs after the production tags are in m_indexes; it skips .ndx slots, so later .ndx
            // files do not affect it.
            checkProductionTags();
        } catch (const DatabaseError &e) {
            makeReadOnly(
                QStringLiteral("Table %1 is read-only: %2").arg(m_file->fileName(), e.message()));
        }
    }
    // Each .ndx file is read on its own; one that fails makes the table read-only without stopping
    // the others.
    for (const QString &ndx : c.ndx) {
        try {
            addIndexFile(readNdxFile(ndx));
        } catch (const DatabaseError &e) {
            makeReadOnly(
                QStringLiteral("Table %1 is read-only: %2").arg(m_file->fileName(), e.message()));
        }
    }
}

void DbfTable::addIndexFile(const DbfIndexFile &file)
{
    // Key expressions are compiled against the codec's fields, so slot numbers in a key are codec
    // slots.
    const std::vector<KeyField> fields = dbfKeyFields(*m_codec);
    const QString base = QFileInfo(m_path).completeBaseName();
    for (const DbfIndexTag &tag : file.tags) {
        IndexSlot slot;
        slot.tag = tag;
        slot.kind = file.kind;
        slot.filePath = file.path;
        slot.def.name = tag.name;
        // An .ndx tag named after the table plus an underscore loses that prefix. In table ORDERS,
        // a tag ORDERS_DATE becomes DATE, while a tag named just ORDERS_ keeps its name.
        if (file.kind == DbfIndexKind::Ndx && tag.name.size() > base.size() + 1 &&
            tag.name.startsWith(base + u'_', Qt::CaseInsensitive))
            slot.def.name = tag.name.mid(base.size() + 1);
        slot.def.unique = tag.unique;
        slot.def.descending = tag.descending;
        try {
            // Both expressions are compiled here only to test them. A failure keeps the tag listed
            // with its error, and newView later throws that error if the tag is used.
            const KeyExpression key(tag.expression, fields);
            if (!tag.forExpression.isEmpty())
                KeyExpression(tag.forExpression, fields);
            // A single-field, unfiltered tag is reported by field name, which is what findRows
            // matches on; any other tag is reported by expression.
            if (key.isSingleField() && tag.forExpression.isEmpty())
                slot.def.fields = fields[size_t(key.fields().front())].name;
            else
                slot.def.expression = tag.expression;
        } catch (const DatabaseError &e) {
            slot.error = e.message();
            slot.def.expression = tag.expression;
            // Only .ndx failures make the table read-only here; production tag errors are handled
            // by checkProductionTags.
            if (file.kind == DbfIndexKind::Ndx)
                makeReadOnly(
                    QStringLiteral("Table %1 is read-only: index %2 cannot be kept up to "
                                   "date. %3")
                        .arg(m_file->fileName(), QFileInfo(file.path).fileName(), e.message()));
        }
        m_indexes.push_back(std::move(slot));
    }
}

void DbfTable::checkProductionTags()
{
    int mdxTags = 0;
    for (IndexSlot &slot : m_indexes) {
        // .ndx slots are skipped; their problems were handled by addIndexFile.
        if (slot.kind == DbfIndexKind::Ndx)
            continue;
        const QString fileName = QFileInfo(slot.filePath).fileName();
        if (!slot.error.isEmpty()) {
            makeReadOnly(QStringLiteral("Table %1 is read-only: tag %2 of index file %3 cannot be "
                                        "kept up to date. %4")
                             .arg(m_file->fileName(), slot.tag.name, fileName, slot.error));
            continue;
        }
        // Only .mdx tags count toward kMdxMaxTags; .cdx tags are checked but not counted.
        mdxTags += slot.kind == DbfIndexKind::Mdx ? 1 : 0;
        const IndexTagKeys shape = tagShape(slot);
        const QString problem =
            slot.kind == DbfIndexKind::Mdx ? mdxTagProblem(shape) : cdxTagProblem(shape);
        if (!problem.isEmpty())
            makeReadOnly(QStringLiteral("Table %1 is read-only: index file %2 cannot be kept up "
                                        "to date here: %3.")
                             .arg(m_file->fileName(), fileName, problem));
    }
    if (mdxTags > kMdxMaxTags)
        makeReadOnly(QStringLiteral("Table %1 is read-only: its .mdx file has more tags than this "
                                    "program writes.")
                         .arg(m_file->fileName()));
}

FieldDefs DbfTable::fieldDefs() const
{
    return m_file->structure().fieldDefs();
}

// --- natural order -------------------------------------------------------

void DbfTable::resetDeletedKnowledge()
{
    // A stretch is read in one go; small tables are one or two stretches,
    // learnt whole at the first count.
    constexpr qint64 kStretchBytes = 256 * 1024;
    // Records deleted by this table are dropped too; they are found again when their stretch is
    // scanned.
    m_deleted.clear();
    m_baseCount = m_file->count();
    // Example: 100-byte records give 2621 records per stretch; records over 4096 bytes still get
    // 64 per stretch.
    m_stretchRecords = quint32(qMax<qint64>(64, kStretchBytes / m_file->structure().recordLength));
    // Ceiling division: 5000 records in stretches of 2621 make 2 stretches. An empty table has
    // none and counts as scanned at once.
    m_stretchKnown.assign((size_t(m_baseCount) + m_stretchRecords - 1) / m_stretchRecords, false);
    m_stretchesUnknown = m_stretchKnown.size();
    m_scanned = m_stretchesUnknown == 0;
}

void DbfTable::learnStretch(size_t stretch)
{
    if (m_scanned || stretch >= m_stretchKnown.size() || m_stretchKnown[stretch])
        return;
    const quint32 from = quint32(stretch) * m_stretchRecords;
    // Capped at m_baseCount, so the last stretch may be short: with 5000 records it covers 2621 up
    // to 5000.
    const quint32 to = quint32(qMin<quint64>(m_baseCount, quint64(from) + m_stretchRecords));
    std::vector<quint32> found;
    m_file->scanDeleted(from, to, found);
    if (!found.empty()) {
        // Known ones there came from our own deletes.
        std::vector<quint32> merged;
        merged.reserve(m_deleted.size() + found.size());
        std::merge(m_deleted.begin(), m_deleted.end(), found.begin(), found.end(),
                   std::back_inserter(merged));
        merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
        m_deleted = std::move(merged);
    }
    m_stretchKnown[stretch] = true;
    // Set once the last unknown stretch is learnt, so every later call returns at once.
    m_scanned = --m_stretchesUnknown == 0;
}

void DbfTable::learnRecord(quint32 record)
{
    // Records at or past m_baseCount were added since the last count and belong to no stretch.
    if (record < m_baseCount)
        learnStretch(record / m_stretchRecords);
}

void DbfTable::scanDeletedIfNeeded()
{
    for (size_t i = 0; i < m_stretchKnown.size() && !m_scanned; ++i)
        learnStretch(i);
}

quint32 DbfTable::liveCount() const
{
    // Counts only the deleted records known so far, so it can fall as more stretches are learnt.
    return m_file->count() - quint32(m_deleted.size());
}

quint32 DbfTable::naturalRecord(qint64 position) const
{
    // The k-th deleted record shifts every later position by one; the count
    // of deleted records before the answer is the number of k with
    // deleted[k] - k <= position.
    size_t lo = 0;
    // deleted[k] - k never decreases, because m_deleted is sorted and unique, and that is what the
    // binary search relies on. Example: with deleted {2, 5} the values are 2 and 4. Position 3
    // passes one of them and maps to record 4; position 4 passes both and maps to record 6.
    size_t hi = m_deleted.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (qint64(m_deleted[mid]) - qint64(mid) <= position)
            lo = mid + 1;
        else
            hi = mid;
    }
    return quint32(position + qint64(lo));
}

qint64 DbfTable::naturalPosition(quint32 record) const
{
    const auto it = std::lower_bound(m_deleted.begin(), m_deleted.end(), record);
    // Deleted records have no position. Otherwise the position is the record number minus the
    // deleted records before it: with deleted {2, 5}, record 6 is at 4.
    if (it != m_deleted.end() && *it == record)
        return -1;
    return qint64(record) - (it - m_deleted.begin());
}

bool DbfTable::isDeletedRecord(quint32 record) const
{
    return std::binary_search(m_deleted.begin(), m_deleted.end(), record);
}

qint64 DbfTable::rowCount()
{
    if (DbfIndexView *v = currentView()) {
        // v is needed only so that currentView builds the view and its range.
        Q_UNUSED(v);
        return m_hi - m_lo;
    }
    // The first and the last stretch: where browsing starts and where the
    // last page is.
    learnStretch(0);
    if (!m_stretchKnown.empty())
        learnStretch(m_stretchKnown.size() - 1);
    return liveCount();
}

bool DbfTable::readRow(qint64 position, Record &out)
{
    quint32 recno = 0;
    const char *rec = recordAt(position, recno);
    if (!rec)
        return false;
    m_codec->decodeAll(rec, out, m_memo.get());
    checkDecoded(rec, recno);
    // rowId is the 1-based record number, which positionOf reads back.
    out.rowId = qint64(recno) + 1;
    return true;
}

bool DbfTable::openRow(qint64 position)
{
    // readField decodes from the record kept here, so it must follow an openRow that returned
    // true.
    m_openRecord = recordAt(position, m_openRecno);
    return m_openRecord != nullptr;
}

void DbfTable::readField(int slot, QVariant &out)
{
    m_codec->decode(m_openRecord, slot, out, m_memo.get());
    checkDecoded(m_openRecord, m_openRecno);
}

const char *DbfTable::recordAt(qint64 position, quint32 &recno)
{
    if (position < 0)
        return nullptr;
    if (DbfIndexView *v = currentView()) {
        if (position >= m_hi - m_lo)
            return nullptr;
        // Positions are counted from the start of the range, m_lo.
        recno = v->recordAt(m_lo + position);
    } else {
        // Learning the stretch of the record may find deleted records
        // before it, which moves the position further on.
        for (;;) {
            if (position >= liveCount())
                return nullptr;
            recno = naturalRecord(position);
            const size_t known = m_deleted.size();
            learnRecord(recno);
            if (m_deleted.size() == known)
                break;
        }
    }
    return m_file->record(recno);
}

qint64 DbfTable::positionOf(const RowId &id)
{
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    // A rowId is a 1-based record number; anything else, or a number out of range, gives -1.
    if (!ok || number < 1 || number > m_file->count())
        return -1;
    const quint32 recno = quint32(number - 1);
    // The stretch is learnt first, so that a deleted record is recognised and natural positions
    // before it are counted.
    learnRecord(recno);
    if (isDeletedRecord(recno))
        return -1;
    if (DbfIndexView *v = currentView()) {
        const char *rec = m_file->record(recno);
        if (!rec)
            return -1;
        // Under an index the record is placed by its key; a record outside the range gives -1.
        const std::optional<QByteArray> key = keyOf(*v, rec);
        const qint64 at = key ? v->find(recno, *key) : -1;
        return at >= m_lo && at < m_hi ? at - m_lo : -1;
    }
    return naturalPosition(recno);
}

void DbfTable::refresh()
{
    // The count is reloaded before the deletion knowledge is reset, since the stretches are sized
    // from it.
    m_file->invalidateCache();
    m_file->reloadCount();
    resetDeletedKnowledge();
    // Views are dropped so that the next use rebuilds them from the refreshed file.
    for (IndexSlot &slot : m_indexes)
        slot.view.reset();
}

// --- indexes -------------------------------------------------------------

IndexDefs DbfTable::indexDefs()
{
    IndexDefs defs;
    for (const IndexSlot &slot : m_indexes)
        defs.append(slot.def);
    return defs;
}

std::unique_ptr<DbfIndexView> DbfTable::newView(const IndexSlot &slot)
{
    // A tag whose expressions failed to compile in addIndexFile cannot be used.
    if (!slot.error.isEmpty())
        throw DatabaseError(slot.error);
    const std::vector<KeyField> fields = dbfKeyFields(*m_codec);
    std::optional<KeyExpression> filter;
    if (!slot.tag.forExpression.isEmpty())
        filter.emplace(slot.tag.forExpression, fields);
    const CodePage *cp = CodePage::byNumber(m_file->structure().codePage);
    // Keys compare in the table's code page, falling back to the program's one as elsewhere.
    return std::make_unique<DbfIndexView>(slot.def, KeyExpression(slot.tag.expression, fields),
                                          std::move(filter), cp ? *cp : CodePage::system());
}

DbfIndexView &DbfTable::keyView(IndexSlot &slot)
{
    if (!slot.view)
        slot.view = newView(slot);
    return *slot.view;
}

void DbfTable::buildView(IndexSlot &slot)
{
    // This always replaces the view, even one made unbuilt by keyView.
    slot.view = newView(slot);
    scanDeletedIfNeeded();
    const quint32 count = m_file->count();
    for (quint32 r = 0; r < count; ++r) {
        const char *rec = m_file->record(r);
        // A record that cannot be read ends the build.
        if (!rec)
            break;
        // Deleted records are skipped by their own flag, so the view never holds one.
        if (DbfCodec::isDeleted(rec))
            continue;
        // A record for which keyOf gives no key is left out of the view.
        if (const std::optional<QByteArray> key = keyOf(*slot.view, rec))
            slot.view->add(r, *key);
    }
    slot.view->finishBuild();
}

DbfIndexView &DbfTable::view(IndexSlot &slot)
{
    if (!slot.view || !slot.view->isBuilt())
        buildView(slot);
    return *slot.view;
}

DbfIndexView *DbfTable::currentView()
{
    if (m_current < 0)
        return nullptr;
    IndexSlot &slot = m_indexes[size_t(m_current)];
    // Whenever the view is built here, the range is recomputed, because m_lo and m_hi are
    // positions in that view.
    if (!slot.view || !slot.view->isBuilt()) {
        buildView(slot);
        updateRange();
    }
    return slot.view.get();
}

std::optional<QByteArray> DbfTable::keyOf(const DbfIndexView &view, const char *record)
{
    m_keyRecord->setRecord(record);
    return view.keyOf(*m_keyRecord);
}

void DbfTable::setIndexName(const QString &name)
{
    // Selecting any index, or none, drops the range.
    m_ranged = false;
    m_rangeStart.reset();
    m_rangeEnd.reset();
    if (name.isEmpty()) {
        m_current = -1;
        return;
    }
    int found = -1;
    for (size_t i = 0; i < m_indexes.size() && found < 0; ++i) {
        const IndexSlot &slot = m_indexes[i];
        // Matched by index name, or for an .ndx also by file name, case-insensitively; the first
        // match wins.
        if (slot.def.name.compare(name, Qt::CaseInsensitive) == 0 ||
            (slot.kind == DbfIndexKind::Ndx &&
             QFileInfo(slot.filePath).fileName().compare(name, Qt::CaseInsensitive) == 0))
            found = int(i);
    }
    // Only a bare file name ending in .ndx qualifies. The folder is listed so that the name
    // matches case-insensitively.
    if (found < 0 && name.endsWith(u".ndx", Qt::CaseInsensitive) && !name.contains(u'/')) {
        // An index file named explicitly, as dBASE III programs open them:
        // from now on this table keeps it up to date too.
        const QDir dir = QFileInfo(m_path).absoluteDir();
        for (const QString &entry : dir.entryList(QDir::Files)) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                addIndexFile(readNdxFile(dir.filePath(entry)));
                found = int(m_indexes.size()) - 1;
                break;
            }
        }
    }
    if (found < 0) {
        throw DatabaseError(
            QStringLiteral("Index %1 does not exist for table %2.").arg(name, m_file->fileName()));
    }
    // The view is built before m_current changes, so a build that throws leaves the previous index
    // selected.
    view(m_indexes[size_t(found)]);
    m_current = found;
    updateRange();
}

QString DbfTable::indexName() const
{
    return m_current < 0 ? QString() : m_indexes[size_t(m_current)].def.name;
}

QStringList DbfTable::indexFieldNames() const
{
    if (m_current < 0)
        return {};
    const IndexSlot &slot = m_indexes[size_t(m_current)];
    QStringList names;
    // Names come only from a view that has already been created.
    if (!slot.view)
        return names;
    for (int f : slot.view->key().fields())
        names.append(m_codec->field(f).name);
    return names;
}

void DbfTable::updateRange()
{
    if (m_current < 0 || !m_indexes[size_t(m_current)].view ||
        !m_indexes[size_t(m_current)].view->isBuilt()) {
        m_lo = m_hi = 0;
        return;
    }
    const DbfIndexView &v = *m_indexes[size_t(m_current)].view;
    // The range ends are probe keys. m_lo is the first entry not below the start, and m_hi is past
    // the last entry the end admits. An empty or inverted range is made empty with m_hi = m_lo.
    m_lo = m_ranged && m_rangeStart ? v.lowerBound(*m_rangeStart) : 0;
    m_hi = m_ranged && m_rangeEnd ? v.upperBound(*m_rangeEnd) : v.size();
    if (m_hi < m_lo)
        m_hi = m_lo;
}

QByteArray DbfTable::probeKey(DbfIndexView &view, const QVariantList &key)
{
    // The key goes into a blank record, so that the expression sees the
    // values exactly as it sees stored ones (blank-padded text, and so on).
    QByteArray rec = m_codec->blankRecord();
    const std::vector<int> &fields = view.key().fields();
    // Values beyond the key's field count are ignored; prefixKeyOf is told how many were given.
    const int given = int(qMin<qsizetype>(key.size(), qsizetype(fields.size())));
    for (int i = 0; i < given; ++i)
        m_codec->encode(rec.data(), fields[size_t(i)], key[i]);
    m_keyRecord->setRecord(rec.constData());
    return view.prefixKeyOf(*m_keyRecord, given);
}

qint64 DbfTable::findKey(const QVariantList &key, bool nearest)
{
    DbfIndexView *v = currentView();
    if (!v)
        throw DatabaseError(
            QStringLiteral("Table %1 has no index selected.").arg(m_file->fileName()));
    const QByteArray probe = probeKey(*v, key);
    // The result is clamped into the range, so a key below the range finds its start.
    const qint64 at = qBound(m_lo, v->lowerBound(probe), m_hi);
    if (at >= m_hi)
        return -1;
    if (nearest)
        return at - m_lo;
    // Compares the probe with the same number of leading bytes of the key found, so a shorter
    // probe matches as a prefix: SMI matches SMITH.
    return v->keyAt(at).first(qMin(probe.size(), v->keyAt(at).size())) == probe ? at - m_lo : -1;
}

void DbfTable::setRange(const QVariantList &start, const QVariantList &end)
{
    DbfIndexView *v = currentView();
    if (!v)
        throw DatabaseError(
            QStringLiteral("Table %1 has no index selected.").arg(m_file->fileName()));
    // An empty list leaves that end of the range open.
    m_rangeStart = start.isEmpty() ? std::nullopt : std::optional(probeKey(*v, start));
    m_rangeEnd = end.isEmpty() ? std::nullopt : std::optional(probeKey(*v, end));
    m_ranged = true;
    updateRange();
}

void DbfTable::cancelRange()
{
    m_ranged = false;
    m_rangeStart.reset();
    m_rangeEnd.reset();
    updateRange();
}

std::optional<std::vector<qint64>> DbfTable::findRows(const std::vector<int> &fieldNos,
                                                      const QVariantList &values,
                                                      const LocateOptions &options)
{
    // An index on exactly that one field finds the rows; anything else is
    // left to the data set's scan.
    if (fieldNos.size() != 1 || values.size() != 1 || options.caseInsensitive ||
        !values.front().isValid())
        return std::nullopt;
    const int slotNo = fieldNos.front();
    for (IndexSlot &slot : m_indexes) {
        // Only an unfiltered tag without errors, whose single field is the field searched,
        // qualifies; the first such tag is used.
        if (!slot.error.isEmpty() || !slot.tag.forExpression.isEmpty() ||
            slot.def.fields.compare(m_codec->field(slotNo).name, Qt::CaseInsensitive) != 0)
            continue;
        DbfIndexView &v = view(slot);
        QByteArray probe;
        // A partial string key is just the text in the table's code page. It does not go through a
        // blank record, so it is not padded to the field width.
        if (options.partialKey && m_codec->field(slotNo).def.type == FieldType::String)
            probe = m_codec->codePage().encode(values.front().toString());
        else
            probe = probeKey(v, values);
        const qint64 first = v.lowerBound(probe);
        const qint64 last = v.upperBound(probe);
        std::vector<qint64> out;
        // When the tag is the current index, the matches are the found positions inside the range,
        // already in order.
        if (m_current >= 0 && &v == m_indexes[size_t(m_current)].view.get()) {
            for (qint64 p = qMax(first, m_lo); p < qMin(last, m_hi); ++p)
                out.push_back(p - m_lo);
            return out;
        }
        // When another index is current, each found record is placed by its key in the current
        // view. Places outside the range are dropped, and the rest are sorted below.
        if (m_current >= 0) {
            DbfIndexView *current = currentView();
            for (qint64 p = first; p < last; ++p) {
                const char *rec = m_file->record(v.recordAt(p));
                const std::optional<QByteArray> key = rec ? keyOf(*current, rec) : std::nullopt;
                const qint64 at = key ? current->find(v.recordAt(p), *key) : -1;
                if (at >= m_lo && at < m_hi)
                    out.push_back(at - m_lo);
            }
        } else {
            // Without an index, positions are natural ones, which are exact only once every
            // stretch is known.
            scanDeletedIfNeeded();
            for (qint64 p = first; p < last; ++p)
                out.push_back(naturalPosition(v.recordAt(p)));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    return std::nullopt;
}

} // namespace dorvane
