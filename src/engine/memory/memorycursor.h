#pragma once

#include "engine/recordsource.h"

#include <memory>

namespace dorvane {

class MemoryStore;

// A cursor over an in-memory table: one index order (or the natural order)
// and an optional key range over the shared MemoryStore.  Every cursor on a
// table sees the others' writes at once.
class MemoryCursor : public TableSource
{
public:
    MemoryCursor(std::shared_ptr<MemoryStore> store, const QString &tableName, bool readOnly,
                 bool exclusive);
    ~MemoryCursor() override;

    FieldDefs fieldDefs() const override;
    qint64 rowCount() override;
    bool readRow(qint64 position, Record &out) override;
    qint64 positionOf(const RowId &id) override;

    bool canModify() const override { return !m_readOnly; }
    RowId insertRow(const Record &values) override;
    RowId updateRow(const RowId &id, const Record &oldValues, const Record &newValues) override;
    void deleteRow(const RowId &id, const Record &oldValues) override;

    std::optional<std::vector<qint64>> findRows(const std::vector<int> &fieldNos,
                                                const QVariantList &values,
                                                const LocateOptions &options) override;

    IndexDefs indexDefs() override;
    void setIndexName(const QString &name) override;
    QString indexName() const override { return m_indexName; }
    QStringList indexFieldNames() const override;
    qint64 findKey(const QVariantList &key, bool nearest) override;
    void setRange(const QVariantList &start, const QVariantList &end) override;
    void cancelRange() override;
    void emptyTable() override;

private:
    void updateBounds();
    quint32 slotAt(qint64 position) const;
    qint64 fullPosition(quint32 slot) const;
    QVariantList convertedKey(const QVariantList &key, int index) const;
    void checkWritable() const;

    std::shared_ptr<MemoryStore> m_store;
    QString m_tableName;
    bool m_readOnly;
    bool m_exclusive;
    QString m_indexName;
    int m_index = -1; // -1: natural order
    bool m_hasRange = false;
    QVariantList m_rangeStart;
    QVariantList m_rangeEnd;
    qint64 m_lo = 0;
    qint64 m_hi = 0;
    quint64 m_boundsVersion = ~quint64(0);
};

} // namespace dorvane
