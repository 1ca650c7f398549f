#include "engine/memory/memorycursor.h"

#include "common/errors.h"
#include "engine/memory/memorystore.h"
#include "engine/valueconvert.h"

#include <algorithm>

namespace dorvane {

MemoryCursor::MemoryCursor(std::shared_ptr<MemoryStore> store, const QString &tableName,
                           bool readOnly, bool exclusive)
    : m_store(std::move(store)), m_tableName(tableName), m_readOnly(readOnly),
      m_exclusive(exclusive)
{
    m_store->attach(tableName, exclusive);
    m_index = m_store->resolveIndex(QString());
}

MemoryCursor::~MemoryCursor()
{
    m_store->detach(m_exclusive);
}

FieldDefs MemoryCursor::fieldDefs() const
{
    return m_store->fieldDefs();
}

void MemoryCursor::updateBounds()
{
    if (m_boundsVersion == m_store->version())
        return;
    const qint64 total = m_store->rowCount();
    m_lo = 0;
    m_hi = total;
    if (m_hasRange && m_index >= 0) {
        if (!m_rangeStart.isEmpty())
            m_lo = m_store->lowerBound(m_index, m_rangeStart, 0, total);
        if (!m_rangeEnd.isEmpty())
            m_hi = qMax(m_lo, m_store->upperBound(m_index, m_rangeEnd, m_lo, total));
    }
    m_boundsVersion = m_store->version();
}

quint32 MemoryCursor::slotAt(qint64 position) const
{
    const qint64 full = m_lo + position;
    return m_index >= 0 ? m_store->index(m_index).order[size_t(full)] : m_store->naturalSlot(full);
}

qint64 MemoryCursor::fullPosition(quint32 slot) const
{
    return m_index >= 0 ? m_store->indexPosition(m_index, slot) : m_store->naturalPosition(slot);
}

qint64 MemoryCursor::rowCount()
{
    updateBounds();
    return m_hi - m_lo;
}

bool MemoryCursor::readRow(qint64 position, Record &out)
{
    updateBounds();
    if (position < 0 || position >= m_hi - m_lo)
        return false;
    const quint32 slot = slotAt(position);
    m_store->readRow(slot, out);
    assignValue(out.rowId, qint64(slot));
    return true;
}

qint64 MemoryCursor::positionOf(const RowId &id)
{
    updateBounds();
    bool ok = false;
    const qint64 slot = id.toLongLong(&ok);
    if (!ok || slot < 0 || slot > 0xFFFFFFFFll)
        return -1;
    const qint64 full = fullPosition(quint32(slot));
    if (full < m_lo || full >= m_hi)
        return -1;
    return full - m_lo;
}

void MemoryCursor::checkWritable() const
{
    if (m_readOnly)
        throw DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

RowId MemoryCursor::insertRow(const Record &values)
{
    checkWritable();
    return qint64(m_store->insert(values));
}

RowId MemoryCursor::updateRow(const RowId &id, const Record &, const Record &newValues)
{
    checkWritable();
    m_store->update(quint32(id.toLongLong()), newValues);
    return id;
}

void MemoryCursor::deleteRow(const RowId &id, const Record &)
{
    checkWritable();
    m_store->remove(quint32(id.toLongLong()));
}

std::optional<std::vector<qint64>> MemoryCursor::findRows(const std::vector<int> &fieldNos,
                                                          const QVariantList &values,
                                                          const LocateOptions &options)
{
    if (options.partialKey)
        return std::nullopt;
    const FieldDefs &defs = m_store->fieldDefs();
    for (int i = 0; i < m_store->indexCount(); ++i) {
        const MemoryIndex &ix = m_store->index(i);
        if (ix.fieldNos.size() < fieldNos.size() ||
            !std::equal(fieldNos.begin(), fieldNos.end(), ix.fieldNos.begin()))
            continue;
        // A case-insensitive index finds case-sensitive matches only among
        // others that differ in case, and the reverse misses some; use an
        // index only when it compares text as asked.
        const bool hasText = std::any_of(fieldNos.begin(), fieldNos.end(),
                                         [&](int f) { return isTextType(defs[f].type); });
        if (hasText && (ix.cs == Qt::CaseInsensitive) != options.caseInsensitive)
            continue;
        const qint64 total = m_store->rowCount();
        const qint64 first = m_store->lowerBound(i, values, 0, total);
        const qint64 last = m_store->upperBound(i, values, first, total);
        updateBounds();
        std::vector<qint64> positions;
        positions.reserve(size_t(last - first));
        for (qint64 p = first; p < last; ++p) {
            const quint32 slot = ix.order[size_t(p)];
            const qint64 full = i == m_index ? p : fullPosition(slot);
            if (full >= m_lo && full < m_hi)
                positions.push_back(full - m_lo);
        }
        std::sort(positions.begin(), positions.end());
        return positions;
    }
    return std::nullopt;
}

IndexDefs MemoryCursor::indexDefs()
{
    return m_store->indexDefs();
}

void MemoryCursor::setIndexName(const QString &name)
{
    m_index = m_store->resolveIndex(name);
    m_indexName = name;
    m_hasRange = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
    m_boundsVersion = ~quint64(0);
}

QStringList MemoryCursor::indexFieldNames() const
{
    QStringList names;
    if (m_index >= 0) {
        for (int f : m_store->index(m_index).fieldNos)
            names.append(m_store->fieldDefs()[f].name);
    }
    return names;
}

QVariantList MemoryCursor::convertedKey(const QVariantList &key, int index) const
{
    const MemoryIndex &ix = m_store->index(index);
    if (key.size() > qsizetype(ix.fieldNos.size()))
        throw DatabaseError(QStringLiteral("Too many key values for index '%1'").arg(ix.def.name));
    QVariantList converted;
    converted.reserve(key.size());
    for (int k = 0; k < key.size(); ++k)
        converted.append(toFieldValue(key[k], m_store->fieldDefs()[ix.fieldNos[k]].type,
                                      FormatSettings::standard()));
    return converted;
}

qint64 MemoryCursor::findKey(const QVariantList &key, bool nearest)
{
    if (m_index < 0)
        throw DatabaseError(QStringLiteral("No index is active"));
    updateBounds();
    const QVariantList k = convertedKey(key, m_index);
    const qint64 full = m_store->lowerBound(m_index, k, m_lo, m_hi);
    if (full >= m_hi)
        return -1;
    if (!nearest && m_store->compareKey(m_index, slotAt(full - m_lo), k) != 0)
        return -1;
    return full - m_lo;
}

void MemoryCursor::setRange(const QVariantList &start, const QVariantList &end)
{
    if (m_index < 0)
        throw DatabaseError(QStringLiteral("No index is active"));
    m_rangeStart = convertedKey(start, m_index);
    m_rangeEnd = convertedKey(end, m_index);
    m_hasRange = true;
    m_boundsVersion = ~quint64(0);
}

void MemoryCursor::cancelRange()
{
    m_hasRange = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
    m_boundsVersion = ~quint64(0);
}

void MemoryCursor::emptyTable()
{
    checkWritable();
    m_store->clear();
}

} // namespace dorvane
