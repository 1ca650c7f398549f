#pragma once

#include "engine/drivers/standard/paradox/pxblobfile.h"
#include "engine/drivers/standard/paradox/pxdatafile.h"
#include "engine/drivers/standard/paradox/pxsecondary.h"
#include "engine/drivers/standard/paradox/pxsecondaryfile.h"
#include "engine/drivers/standard/tablefilelock.h"
#include "engine/drivers/standard/tableformat.h"
#include "engine/drivers/standard/textdecoder.h"
#include "engine/recordsource.h"

#include <memory>
#include <vector>

namespace dorvane {

// An open Paradox table.  Rows are addressed in the order of the current
// index: the primary key (the file's own order), the natural order of an
// unkeyed table, or a secondary index served by an in-memory view.  Row ids
// are the raw key bytes of keyed tables; for unkeyed ones, the record number
// with the record's bytes.
//
// Secondary index files are kept up to date by every write: the change to
// each .Xnn file is made under the same write lock as the table's, and is
// on disk before the lock is released (at flush or close when the table is
// open exclusively).  A marker file exists while the two may disagree; a
// writer that finds one left by a crash rebuilds the index files from the
// table.
class ParadoxSource : public TableSource
{
public:
    ParadoxSource(const QString &tablePath, const TableOpenOptions &options,
                  const DirectoryContext &context);
    ~ParadoxSource() override;

    FieldDefs fieldDefs() const override { return m_defs; }
    qint64 rowCount() override;
    bool readRow(qint64 position, Record &out) override;
    bool canReadFields() const override { return true; }
    bool openRow(qint64 position) override;
    void readField(int slot, QVariant &out) override;
    qint64 positionOf(const RowId &id) override;

    bool canModify() const override { return m_readOnlyReason.isEmpty(); }
    QStringList warnings() const override;
    RowId insertRow(const Record &values) override;
    // Encodes the value into a scratch field as insertRow would: text
    // counts the bytes of the code page, integers the range of their size.
    DatabaseErrorKind checkValue(int slot, const QVariant &value) const override;
    RowId updateRow(const RowId &id, const Record &oldValues, const Record &newValues) override;
    bool hasRowLocks() const override { return true; }
    void holdWriteLock() override { m_lock->lockWrite(); }
    void releaseWriteLock() override { m_lock->unlockWrite(); }
    // The data blocks, primary and secondary indexes, blobs and header are
    // written once at the end instead of after every record.
    void beginBulkWrite() override;
    void endBulkWrite() override;
    void abandonWrites() override { m_wrote = false; }
    bool lockRow(const RowId &id) override;
    void unlockRow(const RowId &id) override;
    void deleteRow(const RowId &id, const Record &oldValues) override;
    std::optional<std::vector<qint64>> findRows(const std::vector<int> &fieldNos,
                                                const QVariantList &values,
                                                const LocateOptions &options) override;
    void refresh() override;

    IndexDefs indexDefs() override { return m_indexDefs; }
    void setIndexName(const QString &name) override;
    QString indexName() const override;
    QStringList indexFieldNames() const override;
    qint64 findKey(const QVariantList &key, bool nearest) override;
    void setRange(const QVariantList &start, const QVariantList &end) override;
    void cancelRange() override;
    void emptyTable() override;

    // Why the table cannot be written (empty when it can): a read-only
    // open, a secondary index of a kind this program cannot keep up to date.
    QString readOnlyReason() const { return m_readOnlyReason; }
    // Writes pending changes and asks the system to put them on disk.
    void flush() override;
    // For readers that decode only the fields they need from raw records.
    paradox::PxDataFile &dataFile() { return m_data; }

private:
    // A row another open is editing is not changed under it.
    void refuseLockedRow(const RowId &id);
    struct View; // a secondary index's order

    void decodeRow(const char *raw, Record &out);
    void decodeField(int field, const char *raw, QVariant &out);
    void decodeBlob(int field, const char *p, QVariant &out);
    QByteArray encodeRow(const Record &values, const char *old, std::vector<quint32> &released);
    void encodeBlob(int field, const QVariant &value, const char *old, char *p,
                    std::vector<quint32> &released);
    void blobPointers(const char *raw, std::vector<quint32> &out) const;
    void releaseBlobs(const std::vector<quint32> &pointers);
    QByteArray encodeKey(const QVariantList &key, int &length) const;
    qint64 recordOf(const RowId &id);
    RowId rowIdOf(qint64 n, const char *raw) const;
    void checkWritable() const;
    void checkKeyWrite() const;
    void beforeWrite();
    void afterWrite();
    void startChange();
    void openSecondaries();
    void rebuildSecondaries();
    void markIndexWrite();
    void syncSecondaries(bool durable);
    void recordsMoved(const char *records, int count, int block);
    void resolveRange();
    bool binaryKeyOrder() const;
    qint64 keyBound(const QVariantList &key, bool upper);
    View &view();
    qint64 viewBound(const QVariantList &key, bool upper);
    QByteArray viewKeyOf(const char *raw) const;
    QByteArray viewSearchKey(const QVariantList &key) const;

    QString m_path;
    std::unique_ptr<TableFileLock> m_lock;
    paradox::PxDataFile m_data;
    paradox::PxBlobFile m_blobs;
    const CodePage *m_cp = nullptr;
    std::unique_ptr<TextDecoder> m_text;
    FieldDefs m_defs;
    IndexDefs m_indexDefs;
    QList<paradox::PxSecondaryIndex> m_secondaries;
    std::vector<std::unique_ptr<paradox::PxSecondaryFile>> m_secondaryFiles;
    bool m_secondariesOpen = false;
    QString m_markerPath; // exists while secondary index files may lag
    bool m_marked = false;
    bool m_wrote = false;
    bool m_indexesBehind = false; // a change the index files have not followed yet
    // Blob space given up by writes not yet on disk (exclusive use): freed
    // after the table's blocks are written, never before.
    std::vector<quint32> m_pendingReleases;
    QList<bool> m_required;
    QString m_readOnlyReason;
    bool m_exclusive = false;
    int m_bulk = 0;                     // beginBulkWrite calls not ended yet
    mutable QByteArray m_scratch;       // a field checkValue encodes into
    std::vector<QVariant> m_converted;  // encodeRow's values of blobs and AutoInc fields
    const char *m_openRecord = nullptr; // see openRow

    int m_order = -1; // index into m_secondaries, -1 for the file's order
    std::unique_ptr<View> m_view;
    bool m_ranged = false;
    QVariantList m_rangeStartKey;
    QVariantList m_rangeEndKey;
    qint64 m_rangeStart = 0;
    qint64 m_rangeEnd = 0;
};

} // namespace dorvane
