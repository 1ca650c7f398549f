#include "engine/drivers/standard/sqlover/overtable.h"

#include "common/errors.h"
#include "engine/drivers/standard/sqlover/sqlovervalues.h"

#include <QScopeGuard>
#include <QtEndian>
#include <cstring>

namespace dorvane::sqlover {

void SharedSource::use(const void *owner, const QString &indexName, const QVariantList &start,
                       const QVariantList &end, bool ranged)
{
    if (m_owner == owner)
        return;
    // Choosing an index can cost a pass over the table (Paradox secondary
    // views): only when it differs.
    if (m_source->indexName().compare(indexName, Qt::CaseInsensitive) != 0)
        m_source->setIndexName(indexName);
    if (ranged)
        m_source->setRange(start, end);
    else
        m_source->cancelRange();
    m_owner = owner;
}

OverTable::OverTable(std::unique_ptr<TableSource> source)
    : m_shared(std::make_shared<SharedSource>(std::move(source)))
{
    m_columns = m_shared->source().fieldDefs();
}

qint64 OverTable::idOfKey(const QByteArray &key)
{
    // Keyed Paradox rows have no number that survives inserts: they are
    // numbered here the first time SQLite asks, for the life of the table.
    const auto it = m_idOfKey.constFind(key);
    if (it != m_idOfKey.constEnd())
        return *it;
    m_keyOfId.push_back(key);
    const qint64 id = qint64(m_keyOfId.size());
    m_idOfKey.insert(key, id);
    return id;
}

const QByteArray *OverTable::keyOfId(qint64 id) const
{
    if (id < 1 || id > qint64(m_keyOfId.size()))
        return nullptr;
    return &m_keyOfId[size_t(id - 1)];
}

qint64 OverTable::rowIdOfSourceId(const RowId &id)
{
    if (id.metaType().id() == QMetaType::QByteArray)
        return idOfKey(id.toByteArray());
    return id.toLongLong();
}

bool OverTable::readRowById(qint64 rowId, Record &out)
{
    m_shared->use(this, QString(), {}, {}, false);
    const qint64 position = sourcePositionOf(rowId);
    if (out.size() < int(m_columns.size()))
        out.resize(int(m_columns.size()));
    return position >= 0 && m_shared->source().readRow(position, out);
}

Record OverTable::existingRow(qint64 rowId)
{
    Record row;
    if (!readRowById(rowId, row))
        throw DatabaseError(QStringLiteral("The row no longer exists."));
    return row;
}

// After a write, whatever its outcome: cursors set their index and range
// again, and the table knows its files changed.
void OverTable::written()
{
    m_shared->invalidate();
    wrote();
}

qint64 OverTable::insertRow(const Record &values)
{
    // Whatever happens, cursors set their index and range again.
    m_shared->invalidate();
    const auto done = qScopeGuard([this] { written(); });
    return rowIdOfSourceId(m_shared->source().insertRow(values));
}

qint64 OverTable::updateRow(qint64 rowId, const Record &values)
{
    const Record old = existingRow(rowId);
    const auto done = qScopeGuard([this] { written(); });
    return rowIdOfSourceId(m_shared->source().updateRow(old.rowId, old, values));
}

void OverTable::deleteRow(qint64 rowId)
{
    const Record old = existingRow(rowId);
    const auto done = qScopeGuard([this] { written(); });
    m_shared->source().deleteRow(old.rowId, old);
}

// --- reading through the TableSource interface ---------------------------

void SourceCursor::useState()
{
    m_shared->use(this, m_index, m_start, m_end, m_ranged);
}

void SourceCursor::start(const ScanPlan &plan)
{
    m_loaded = false;
    m_step = 0;
    m_count = 0;
    m_at = 0;
    m_ranged = false;
    m_start.clear();
    m_end.clear();
    m_index.clear();
    m_reverse = plan.reverse;
    if (plan.empty)
        return;
    if (plan.kind == ScanPlan::Key) {
        const KeyOrder &key = m_table.keys()[size_t(plan.key)];
        m_index = key.indexName;
        m_start = plan.eq;
        m_end = plan.eq;
        if (plan.low)
            m_start.append(*plan.low);
        if (plan.high)
            m_end.append(*plan.high);
        m_ranged = !m_start.isEmpty() || !m_end.isEmpty();
    } else if (plan.kind == ScanPlan::RowId) {
        throw DatabaseError(QStringLiteral("Rows of this table cannot be found by row id."));
    }
    // The state is set again by whoever reads next.
    m_shared->invalidate();
    try {
        useState();
    } catch (const DatabaseError &) {
        // A bound the field cannot hold limits nothing (SQLite checks the
        // rows itself); a value it cannot hold equals no stored one.
        m_shared->invalidate();
        if (!plan.low && !plan.high)
            return;
        m_start = plan.eq;
        m_end = plan.eq;
        m_ranged = !plan.eq.isEmpty();
        try {
            useState();
        } catch (const DatabaseError &) {
            m_shared->invalidate();
            return;
        }
    }
    m_count = m_shared->source().rowCount();
    m_at = m_reverse ? m_count - 1 : 0;
}

void SourceCursor::next()
{
    ++m_step;
    m_at += m_reverse ? -1 : 1;
    m_loaded = false;
    if (m_step >= m_count)
        m_at = m_count;
}

void SourceCursor::load()
{
    if (m_loaded)
        return;
    useState();
    TableSource &source = m_shared->source();
    if (m_row.size() < int(m_table.columns().size()))
        m_row.resize(int(m_table.columns().size()));
    if (!source.readRow(m_at, m_row))
        m_row.clearValues();
    m_loaded = true;
}

void SourceCursor::column(int slot, sqlite3_context *ctx)
{
    load();
    resultValue(ctx, m_row.at(slot), m_table.wholeNumbers(slot));
}

qint64 SourceCursor::rowId()
{
    load();
    return m_table.rowIdOfSourceId(m_row.rowId);
}

} // namespace dorvane::sqlover
