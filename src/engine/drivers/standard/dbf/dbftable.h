#pragma once

#include "engine/drivers/standard/dbf/dbfcodec.h"
#include "engine/drivers/standard/dbf/dbfindexfiles.h"
#include "engine/drivers/standard/dbf/dbfindexupdate.h"
#include "engine/drivers/standard/dbf/dbfindexview.h"
#include "engine/drivers/standard/dbf/dbfkeyrecord.h"
#include "engine/drivers/standard/dbf/dbfmemofile.h"
#include "engine/drivers/standard/dbf/dbfrecordfile.h"
#include "engine/drivers/standard/tablefilelock.h"
#include "engine/drivers/standard/tableformat.h"
#include "engine/recordsource.h"

#include <QScopeGuard>
#include <functional>
#include <memory>
#include <vector>

namespace dorvane {

// An open dBASE or FoxPro table.  Rows are the records without the deleted
// ones, in record order or in the order of an index view; a row's id is its
// 1-based record number.  Writes go to the file at once, under the table's
// write lock, and keep the index files of the table up to date before the
// lock is released: the production .mdx or .cdx takes each record's key
// changes in place (written whole when a change cannot be made in place),
// and a .ndx file whose key changed is rewritten whole.  A marker file
// beside the table (<table>.~dx) lives while a write has changed the table
// but not yet its index files; whoever next opens the table for writing or
// writes to it finds the marker and writes the index files anew.  A table with an
// index file that cannot be kept up to date here (a key expression this
// program cannot evaluate, a damaged file) opens read-only and says why when
// written to.
class DbfTable : public TableSource
{
public:
    DbfTable(const QString &path, const TableOpenOptions &options, const DirectoryContext &context);
    ~DbfTable() override;

    FieldDefs fieldDefs() const override;
    qint64 rowCount() override;
    bool readRow(qint64 position, Record &out) override;
    qint64 positionOf(const RowId &id) override;
    bool canReadFields() const override { return true; }
    bool openRow(qint64 position) override;
    void readField(int slot, QVariant &out) override;

    bool canModify() const override
    {
        return m_readOnlyReason.isEmpty() && m_file->shortfall().isEmpty();
    }
    QStringList warnings() const override;
    RowId insertRow(const Record &values) override;
    // Encodes the value into a scratch record as insertRow would: text
    // counts the bytes of the code page, numbers the field's width.
    DatabaseErrorKind checkValue(int slot, const QVariant &value) const override;
    RowId updateRow(const RowId &id, const Record &oldValues, const Record &newValues) override;
    bool hasRowLocks() const override { return true; }
    void holdWriteLock() override { m_lock.lockWrite(); }
    void releaseWriteLock() override { m_lock.unlockWrite(); }
    // A load of many inserts: the index marker is made once, and the index
    // files and the header's count are written when it ends.
    void beginBulkWrite() override;
    void endBulkWrite() override;
    bool lockRow(const RowId &id) override;
    void unlockRow(const RowId &id) override;
    void deleteRow(const RowId &id, const Record &oldValues) override;
    std::optional<std::vector<qint64>> findRows(const std::vector<int> &fieldNos,
                                                const QVariantList &values,
                                                const LocateOptions &options) override;
    void refresh() override;

    IndexDefs indexDefs() override;
    void setIndexName(const QString &name) override;
    QString indexName() const override;
    QStringList indexFieldNames() const override;
    qint64 findKey(const QVariantList &key, bool nearest) override;
    void setRange(const QVariantList &start, const QVariantList &end) override;
    void cancelRange() override;
    void emptyTable() override;

    // Why the table cannot be written; empty when it can.
    const QString &readOnlyReason() const { return m_readOnlyReason; }
    const DbfStructure &structure() const { return m_file->structure(); }
    // For readers that decode only the fields they need from raw records.
    DbfRecordFile &recordFile() { return *m_file; }
    const DbfCodec &codec() const { return *m_codec; }
    const DbfMemoFile *memoFile() const { return m_memo.get(); }
    // For readers that decode fields themselves: after a record's numbers
    // were read, say those no reading made sense of.
    void noteUnreadable(const char *record, quint32 recno, int slot) const
    {
        noteUnreadableNumbers(record, recno, slot);
    }

    // Maintenance; the table must be open exclusively.
    void pack();
    void regenerateIndexes();

private:
    struct IndexSlot
    {
        DbfIndexTag tag;
        DbfIndexKind kind = DbfIndexKind::Ndx;
        QString filePath;
        IndexDef def;
        QString error; // why the key expression cannot be used
        std::unique_ptr<DbfIndexView> view;
    };

    void openFiles(bool writable);
    void loadIndexes();
    void addIndexFile(const DbfIndexFile &file);
    void checkProductionTags();
    void makeReadOnly(const QString &reason);
    // Says which number fields of a record no reading made sense of (see
    // DbfCodec::takeUnreadable), through the context's late warnings.
    // slot: that field only; -1: every number field of the record.
    void noteUnreadableNumbers(const char *record, quint32 recno, int slot = -1) const;
    // After decoding a record: the warnings of what could not be read.
    void checkDecoded(const char *record, quint32 recno) const
    {
        if (m_codec->takeUnreadable())
            noteUnreadableNumbers(record, recno);
    }
    // Refuses a write to a read-only table, and to one whose file holds
    // fewer records than its header counts unless the write is the repair.
    void requireWritable(bool repairing = false) const;
    void requireExclusive(const QString &what);
    // Holds the table exclusively for one piece of work (what it is to be,
    // for the message when others have it open); the returned guard goes
    // back to shared use if the table was shared before.
    [[nodiscard]] QScopeGuard<std::function<void()>> holdExclusive(const QString &what);

    // The bytes of the record at a position and its 0-based number; null
    // when the position is out of range.
    const char *recordAt(qint64 position, quint32 &recno);

    // Natural order.  Which records are deleted is learnt a stretch of
    // records at a time, when rows there are read: opening a table and
    // reading its last page costs the same for any size.  Until a stretch
    // is read its records count as live; the row count and the positions
    // after a stretch drop when reading it finds deleted records, as when
    // another user deletes them.
    void resetDeletedKnowledge();
    void learnStretch(size_t stretch);
    void learnRecord(quint32 record);
    void scanDeletedIfNeeded();
    quint32 naturalRecord(qint64 position) const;
    qint64 naturalPosition(quint32 record) const;
    bool isDeletedRecord(quint32 record) const;
    quint32 liveCount() const;

    // Index views.
    DbfIndexView &view(IndexSlot &slot);
    DbfIndexView *currentView();
    void buildView(IndexSlot &slot);
    void updateRange();
    QByteArray probeKey(DbfIndexView &view, const QVariantList &key);
    std::optional<QByteArray> keyOf(const DbfIndexView &view, const char *record);

    // Writing (dbftablewrite.cpp).
    // Throws (see requireWritable) when the file turns out cut short.
    void syncWithFile(bool repairing = false);
    QByteArray encodeRecord(const QByteArray &base, const Record &values, const Record *oldValues);
    void writeMemos(QByteArray &record, const QByteArray &stored, const Record &values,
                    const Record *oldValues);
    void checkUnique(const QByteArray &record, quint32 except);
    void indexRemove(quint32 recno, const char *record);
    void indexInsert(quint32 recno, const char *record);
    // Brings the index files up to date with one record that was before
    // and is now after (nullptr: no record).
    void maintainIndexFiles(quint32 recno, const char *before, const char *after);
    // Applies index changes to the production file in place, or writes it
    // whole when they do not fit.
    void updateProductionFile(const QString &path, DbfIndexKind kind,
                              const std::vector<TagKeyChange> &changes);
    // What a bulk load kept back: index changes, then the count.
    void writeBulkChanges();
    // Rewrite the index files whole.
    void writeIndexFiles();
    // After the records were rewritten as a whole: the in-memory views
    // dropped, and every index file written from the records.
    void indexesFromScratch();
    void writeProductionFile();
    void writeIndexFile(IndexSlot &slot);
    // Around a change of the table: the marker file that says the index
    // files may lag behind it.
    void beginIndexWrite();
    void endIndexWrite();
    // The slot's view, made for computing keys without reading the table.
    DbfIndexView &keyView(IndexSlot &slot);
    std::unique_ptr<DbfIndexView> newView(const IndexSlot &slot);
    // Every key of a tag as an index file holds it: those of the deleted
    // records too, which other programs keep in their files.
    IndexTagKeys tagShape(IndexSlot &slot);
    IndexTagKeys tagKeys(IndexSlot &slot);
    quint32 recordOfRowId(const RowId &id);
    // Under the write lock, before a record is changed: refuses a record
    // another open is editing, and reads the record as stored now.
    const char *freshRecordToChange(quint32 recno);
    void assignAutoIncrements(QByteArray &record);

    QString m_path;
    TableOpenOptions m_options;
    DirectoryContext m_context;
    TableFileLock m_lock;
    std::unique_ptr<DbfRecordFile> m_file;
    std::unique_ptr<DbfCodec> m_codec;
    std::unique_ptr<DbfMemoFile> m_memo;
    std::unique_ptr<DbfKeyRecord> m_keyRecord;
    QString m_readOnlyReason;
    QString m_memoWarning;
    mutable int m_unreadableSaid = 0;
    QString m_markerPath;
    bool m_indexRepairDue = false;
    // A bulk load (beginBulkWrite calls not ended yet), and the changes of
    // the index files it keeps back.
    int m_bulk = 0;
    std::vector<TagKeyChange> m_bulkChanges;
    QString m_bulkProduction;
    DbfIndexKind m_bulkKind = DbfIndexKind::Mdx;
    std::vector<size_t> m_bulkNdx; // slots whose .ndx files are behind
    mutable QByteArray m_scratch;  // a record checkValue encodes into
    // Per field, the last value checkValue encoded (its bytes stay in
    // m_scratch): a load checks each row just before inserting it, and the
    // insert takes the bytes instead of encoding the value again.  Kept
    // only for tables without null flags, where a field's bytes are all it
    // writes.
    struct CheckedValue
    {
        QVariant value;
        bool encoded = false;
    };
    mutable std::vector<CheckedValue> m_checked;
    const char *m_openRecord = nullptr; // see openRow
    quint32 m_openRecno = 0;

    bool m_scanned = false;         // every deleted record is known
    std::vector<quint32> m_deleted; // known ones: sorted 0-based record indexes
    // Stretches of the records there were at open (or refresh) whose
    // deleted records are known; later records are learnt as they come.
    std::vector<bool> m_stretchKnown;
    size_t m_stretchesUnknown = 0;
    quint32 m_stretchRecords = 1;
    quint32 m_baseCount = 0;

    std::vector<IndexSlot> m_indexes;
    int m_current = -1;
    bool m_ranged = false;
    std::optional<QByteArray> m_rangeStart;
    std::optional<QByteArray> m_rangeEnd;
    qint64 m_lo = 0;
    qint64 m_hi = 0;
};

} // namespace dorvane
