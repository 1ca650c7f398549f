#include "engine/drivers/sql/sqltablesource.h"

#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqlfilter.h"
#include "engine/drivers/sql/sqlitedirect.h"
#include "engine/drivers/sql/sqllink.h"

#include <QScopeGuard>
#include <QSqlQuery>

namespace dorvane {

namespace {

// Matches that findRows places one by one before it leaves the search to
// the data set.
constexpr int kMaxFound = 256;
constexpr qint64 kNoEnd = std::numeric_limits<qint64>::max();

} // namespace

SqlTableSource::SqlTableSource(std::shared_ptr<SqlLink> link, SqlTableRef table, SqlColumns columns,
                               SqlIndexes indexes, bool readOnly)
    : m_link(std::move(link)), m_table(std::move(table)), m_columns(std::move(columns)),
      m_indexes(std::move(indexes)), m_readOnly(readOnly), m_cache(kCacheRows)
{
    QList<int> fieldColumns;
    for (int c = 0; c < m_columns.size(); ++c) {
        m_defs.append(m_columns[c].def);
        fieldColumns.append(c);
        m_layout.fields.append({m_columns[c].def.type, m_columns[c].padded});
    }
    for (const SqlIndex &ix : m_indexes) {
        if (!ix.def.primary)
            continue;
        for (const QString &f : ix.def.fieldList())
            m_keyColumns.append(indexOfFieldDef(m_defs, f));
        if (m_keyColumns.contains(-1))
            m_keyColumns.clear();
        break;
    }
    // Without a key the writer only empties the table (checkWritable).
    m_writer.emplace(m_link, m_table, m_columns, fieldColumns, m_keyColumns);
    m_layout.idColumns = m_keyColumns;
    setIndexName(QString());
    m_link->addCursorHolder(this);
}

SqlTableSource::~SqlTableSource()
{
    m_stream.reset();
    m_link->removeCursorHolder(this);
}

void SqlTableSource::releaseCursor()
{
    m_stream.reset();
}

void SqlTableSource::dropStream()
{
    m_stream.reset();
    m_resumePos = -1;
    m_resumeKey.clear();
    m_streamedId = RowId();
}

bool SqlTableSource::openStream(qint64 position)
{
    const SqlPage *before = m_cache.find(position - 1);
    if (!before || before->end() != position)
        return false;
    QVariantList binds;
    const QString condition = m_order.condition(SqlBound::After, before->lastKey, binds);
    const QString sql = selectSql(where(condition, binds), false, -1, 0);
    for (QVariant &v : binds)
        v = m_link->dialect().toBindValue(v);
    m_stream.emplace(*m_link->sqlite(), sql, binds);
    m_resumePos = position;
    m_resumeKey = before->lastKey;
    return true;
}

bool SqlTableSource::readStream(Record &out)
{
    if (!m_stream->next()) {
        m_stream.reset();
        m_count = m_resumePos;
        return false;
    }
    const int width = int(m_layout.fields.size());
    for (int f = 0; f < width; ++f)
        m_stream->read(f, m_layout.fields[f].type, m_layout.fields[f].padded, out[f]);
    for (qsizetype k = 0; k < m_layout.keyColumns.size(); ++k)
        m_resumeKey[k] = m_stream->raw(m_layout.keyColumns[k]);
    if (m_layout.idColumns.size() == 1) {
        // In key order the id is the key, read already.
        const int c = m_layout.idColumns.front();
        out.rowId = m_layout.keyColumns.size() == 1 && m_layout.keyColumns.front() == c
                        ? m_resumeKey.front()
                        : m_stream->raw(c);
    } else if (m_layout.idColumns.isEmpty()) {
        out.rowId = m_resumePos;
    } else {
        QVariantList id;
        for (int c : m_layout.idColumns)
            id.append(m_stream->raw(c));
        out.rowId = id;
    }
    m_streamedId = out.rowId;
    ++m_resumePos;
    return true;
}

void SqlTableSource::setIndexName(const QString &name)
{
    const IndexDefs defs = indexDefsOf(m_indexes);
    const int index = findIndexDef(defs, name);
    if (index < 0 && !name.isEmpty())
        throw DatabaseError(QStringLiteral("Index '%1' not found").arg(name));

    QList<SqlOrderColumn> order;
    QList<int> orderColumns;
    QStringList fields;
    auto add = [&](int c, bool descending) {
        if (orderColumns.contains(c))
            return;
        orderColumns.append(c);
        order.append({m_columns[c].quotedName, descending, !m_columns[c].def.required});
    };
    bool total = false;
    if (index >= 0) {
        const SqlIndex &ix = m_indexes[index];
        const QStringList names = ix.def.fieldList();
        for (int i = 0; i < names.size(); ++i) {
            const int c = indexOfFieldDef(m_defs, names[i]);
            if (c < 0)
                throw DatabaseError(QStringLiteral("Index '%1' names unknown field '%2'")
                                        .arg(ix.def.name, names[i]));
            fields.append(m_columns[c].def.name);
            add(c, ix.descending.value(i, ix.def.descending));
        }
        total = ix.def.unique && std::all_of(orderColumns.begin(), orderColumns.end(),
                                             [&](int c) { return m_columns[c].def.required; });
    }
    // Rows with equal index values follow the primary key (or the row id),
    // so that the order is total and a key says where a row stands.
    m_selectList.clear();
    for (const SqlColumn &c : m_columns)
        m_selectList += (m_selectList.isEmpty() ? QString() : QStringLiteral(", ")) +
                        (c.unread ? QStringLiteral("NULL") : c.selectText());
    if (!m_keyColumns.isEmpty()) {
        for (int c : m_keyColumns)
            add(c, false);
        total = true;
    } else if (const QString rowId = m_link->dialect().rowIdColumn(m_table); !rowId.isEmpty()) {
        orderColumns.append(int(m_columns.size()));
        order.append({rowId, false, false});
        m_selectList += QStringLiteral(", ") + rowId;
        total = true;
    }
    m_order = SqlOrder(order, m_link->dialect().nullsSortLow());
    m_keyset = total && !m_order.isEmpty();
    m_layout.keyColumns = orderColumns;
    m_indexName = name;
    m_indexFields = fields;
    m_readBack = {};
    const bool hadRange = !m_range.isEmpty();
    m_range.clear();
    m_rangeBinds.clear();
    if (hadRange)
        m_count.reset();
    m_cache.clear();
    dropStream();
}

QString SqlTableSource::where(const QString &condition, QVariantList &binds) const
{
    if (m_range.isEmpty() && m_filter.isEmpty())
        return condition;
    QStringList parts;
    QVariantList all;
    if (!m_range.isEmpty()) {
        parts.append(m_range);
        all += m_rangeBinds;
    }
    if (!m_filter.isEmpty()) {
        parts.append(m_filter);
        all += m_filterBinds;
    }
    if (!condition.isEmpty()) {
        parts.append(condition);
        all += binds;
    }
    binds = all;
    if (parts.size() == 1)
        return parts.front();
    return u'(' + parts.join(QStringLiteral(") AND (")) + u')';
}

QString SqlTableSource::selectSql(const QString &condition, bool reversed, qint64 limit,
                                  qint64 offset) const
{
    const SqlDialect &d = m_link->dialect();
    QString sql = QStringLiteral("SELECT ");
    if (d.canPage())
        sql += d.selectHead(limit, offset);
    sql += m_selectList + QStringLiteral(" FROM ") + m_table.sql;
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    sql += m_order.orderBy(reversed);
    if (d.canPage())
        sql += d.selectTail(limit, offset);
    return sql;
}

SqlPage SqlTableSource::fetch(const QString &condition, const QVariantList &binds, bool reversed,
                              qint64 limit, qint64 offset, qint64 start)
{
    QVariantList all = binds;
    const QString sql = selectSql(where(condition, all), reversed, limit, offset);
    return fetchSql(sql, std::move(all), reversed, limit, offset, start);
}

SqlPage SqlTableSource::fetchSql(const QString &sql, QVariantList all, bool reversed, qint64 limit,
                                 qint64 offset, qint64 start)
{
    if (SqliteDirect *direct = m_link->sqlite()) {
        for (QVariant &v : all)
            v = m_link->dialect().toBindValue(v);
        if (m_fetched && m_fetchedSql == sql) {
            m_fetched->rerun(all);
        } else {
            m_fetched.reset();
            m_fetched.emplace(*direct, sql, all);
            m_fetchedSql = sql;
        }
        const auto reset = qScopeGuard([this] { m_fetched->reset(); });
        return m_layout.read(*m_fetched, start, limit, reversed);
    }
    QSqlQuery q = m_link->run(sql, all);
    if (!m_link->dialect().canPage()) {
        for (qint64 i = 0; i < offset; ++i) {
            if (!q.next()) {
                SqlPage empty;
                empty.start = start;
                return empty;
            }
        }
    }
    return m_layout.read(q, start, limit, reversed);
}

const SqlPage *SqlTableSource::pageAt(qint64 pos)
{
    if (const SqlPage *page = m_cache.find(pos))
        return page;
    if (m_count && pos >= *m_count)
        return nullptr;
    const SqlDialect &d = m_link->dialect();
    const qint64 lo = m_cache.gapStart(pos);
    const qint64 hi = m_cache.gapEnd(pos);
    const qint64 chunk = m_cache.nextChunk(pos);

    SqlPage page;
    bool forward = true;
    qint64 wanted = 0;
    QVariantList from;
    if (m_keyset && lo == pos && pos > 0)
        from = m_cache.find(pos - 1)->lastKey;
    else if (m_keyset && pos == m_resumePos && !m_stream)
        from = m_resumeKey;
    if (!from.isEmpty()) {
        // On from the row before: the rows after its key.
        const QVariantList key = from;
        QVariantList binds;
        const QString condition = m_order.condition(SqlBound::After, key, binds);
        wanted = qMin(chunk, hi - pos);
        page = fetch(condition, binds, false, wanted, 0, pos);
    } else if (m_keyset && hi == pos + 1 && d.cheapReverseOrder()) {
        // Back from the page after: the rows before its first key, read in
        // the reversed order.
        const QVariantList key = m_cache.find(pos + 1)->firstKey;
        QVariantList binds;
        const QString condition = m_order.condition(SqlBound::Before, key, binds);
        forward = false;
        page = fetch(condition, binds, true, qMin(kPageRows, pos - lo + 1), 0, pos);
    } else if (!m_order.isEmpty() && d.cheapReverseOrder() && pos >= 4 * kPageRows &&
               pos >= rowCount() / 2) {
        // Nearer the end: counted back from it.
        if (pos >= *m_count)
            return nullptr;
        forward = false;
        page = fetch(QString(), {}, true, qMin(kPageRows, pos - lo + 1), *m_count - 1 - pos, pos);
    } else {
        // Just before a cached page (reading backwards): the page that
        // ends there, so that the next steps back are cached too.
        const qint64 start = hi - pos < kPageRows ? qMax(lo, hi - kPageRows) : pos;
        wanted = qMin(qMax(chunk, pos - start + 1), hi - start);
        page = fetch(QString(), {}, false, wanted, start, start);
    }

    // A forward read that came short with nothing cached after it found the
    // end (when its first row, or the row before it, is known to exist).
    if (forward && page.rows < wanted && hi == kNoEnd && (page.rows > 0 || page.start == lo))
        m_count = page.end();
    if (page.end() <= pos) {
        if (forward && hi == kNoEnd)
            return nullptr; // past the end
        // The rows are not where the cache and the count say: the table
        // changed underneath.  Start over from the server's present state.
        refresh();
        return nullptr;
    }
    if (forward)
        m_cache.readForwardTo(page.end());
    return m_cache.insert(std::move(page));
}

qint64 SqlTableSource::count(const QString &condition, const QVariantList &binds)
{
    QVariantList all = binds;
    const QString cond = where(condition, all);
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + m_table.sql;
    if (!cond.isEmpty())
        sql += QStringLiteral(" WHERE ") + cond;
    return m_link->scalar(sql, all).toLongLong();
}

qint64 SqlTableSource::rowCount()
{
    if (!m_count && !m_filter.isEmpty() && m_cache.isEmpty() && !m_stream) {
        // The rows a data set shows first, read before they are asked for.
        SqlPage page = fetch(QString(), {}, false, kFilteredFirstRows, 0, 0);
        if (page.rows < kFilteredFirstRows)
            m_count = page.rows;
        m_cache.readForwardTo(page.end());
        if (page.rows > 0)
            m_cache.insert(std::move(page));
    }
    if (!m_count)
        m_count = count(QString(), {});
    return *m_count;
}

bool SqlTableSource::readRow(qint64 position, Record &out)
{
    if (position < 0)
        return false;
    if (!m_cache.find(position)) {
        if (m_stream && position == m_resumePos)
            return readStream(out);
        if (m_link->sqlite() && m_keyset && position == m_cache.sequentialEnd() &&
            m_cache.chunk() >= kStreamChunk && openStream(position))
            return readStream(out);
    }
    const SqlPage *page = pageAt(position);
    if (!page)
        return false;
    page->copyRow(position, out);
    return true;
}

qint64 SqlTableSource::positionOf(const RowId &id)
{
    if (m_layout.idColumns.isEmpty()) {
        // Without a key a row is known by its position alone.
        bool ok = false;
        const qint64 p = id.toLongLong(&ok);
        return ok && p >= 0 && p < rowCount() ? p : -1;
    }
    if (const qint64 p = m_cache.positionOf(id); p >= 0)
        return p;
    QStringList exprs;
    for (int i = 0; i < m_order.size(); ++i)
        exprs.append(m_order.column(i).expr);
    QVariantList binds;
    const QString keyCondition = m_writer->keyCondition(id, binds);
    const QString cond = where(keyCondition, binds);
    QSqlQuery q = m_link->run(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                  .arg(exprs.join(QStringLiteral(", ")), m_table.sql, cond),
                              binds);
    if (!q.next())
        return -1;
    QVariantList key;
    for (int i = 0; i < m_order.size(); ++i)
        key.append(q.value(i));
    q.finish();
    QVariantList before;
    return count(m_order.condition(SqlBound::Before, key, before), before);
}

void SqlTableSource::checkNotReadOnly() const
{
    if (m_readOnly)
        throw DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void SqlTableSource::checkWritable() const
{
    checkNotReadOnly();
    if (m_keyColumns.isEmpty())
        throw DatabaseError(QStringLiteral("Table '%1' has no primary key and cannot be modified")
                                .arg(m_table.name));
}

void SqlTableSource::changed(int rowDelta)
{
    dropStream();
    m_cache.clear();
    // A row changed inside a range or under a filter may have gone in or out.
    if (m_count && m_range.isEmpty() && m_filter.isEmpty())
        *m_count += rowDelta;
    else
        m_count.reset();
}

RowId SqlTableSource::insertRow(const Record &values)
{
    checkWritable();
    const RowId id = m_writer->insertRow(values);
    changed(1);
    return id;
}

RowId SqlTableSource::updateRow(const RowId &id, const Record &oldValues, const Record &newValues)
{
    checkWritable();
    const RowId newId = m_writer->updateRow(id, oldValues, newValues);
    if (!refreshRowInPlace(id, newId, oldValues, newValues))
        changed(0);
    return newId;
}

bool SqlTableSource::refreshRowInPlace(const RowId &id, const RowId &newId, const Record &oldValues,
                                       const Record &newValues)
{
    // A row that keeps its id and its order key, in a table read without a
    // range or a filter, stays where it was: only its values are read again
    // (the server may have changed more than was written), so that updating
    // row after row does not count and page the table anew each time.
    if (newId != id || !id.isValid() || m_layout.idColumns.isEmpty() || !m_range.isEmpty() ||
        !m_filter.isEmpty())
        return false;
    for (const int c : m_layout.keyColumns) {
        if (c >= oldValues.size() || c >= newValues.size())
            continue; // the row id column, which the id's equality covers
        if (oldValues.at(c) != newValues.at(c))
            return false;
    }
    // The row a long read took from its statement, past the cache, is
    // where the statement gave it: it goes into the cache there, so that
    // its position is known without counting the rows before it.
    qint64 streamed = -1;
    if (m_cache.positionOf(id) < 0) {
        if (!m_stream || m_resumePos <= 0 || m_streamedId != id || m_cache.find(m_resumePos - 1))
            return false;
        streamed = m_resumePos - 1;
    } else if (m_writeBatch) {
        // In a batch the row keeps what was written until the batch ends.
        SqlPage row;
        row.rows = 1;
        row.width = int(m_layout.fields.size());
        if (newValues.size() < row.width)
            return false;
        row.values.reserve(size_t(row.width));
        for (int f = 0; f < row.width; ++f)
            row.values.push_back(newValues.at(f));
        row.ids.push_back(id);
        if (!m_cache.replaceRow(row))
            return false;
        m_keptWritten = true;
        dropStream();
        return true;
    }
    QVariantList binds;
    const QString keyCondition = m_writer->keyCondition(id, binds);
    if (keyCondition != m_readBack.condition)
        m_readBack = {keyCondition, selectSql(keyCondition, false, 2, 0)};
    SqlPage row = fetchSql(m_readBack.sql, binds, false, 2, 0, qMax<qint64>(streamed, 0));
    if (row.rows != 1 || row.ids.front() != id)
        return false;
    if (streamed >= 0)
        m_cache.insert(std::move(row));
    else if (!m_cache.replaceRow(row))
        return false;
    dropStream();
    return true;
}

void SqlTableSource::deleteRow(const RowId &id, const Record &)
{
    checkWritable();
    m_writer->deleteRow(id);
    changed(-1);
}

void SqlTableSource::emptyTable()
{
    // One DELETE of every row names no row, so a table without a key is
    // emptied too.
    checkNotReadOnly();
    m_writer->deleteAll();
    refresh();
}

bool SqlTableSource::setFilter(const FilterExpression *filter, const FilterOptions &options)
{
    std::optional<SqlCondition> condition;
    if (filter && !filter->isEmpty())
        condition = sqlFilterCondition(*filter->root(), options, m_columns, m_link->dialect());
    m_filter = condition ? condition->sql : QString();
    m_filterBinds = condition ? condition->binds : QVariantList();
    refresh();
    return !filter || filter->isEmpty() || condition.has_value();
}

void SqlTableSource::refresh()
{
    dropStream();
    m_cache.clear();
    m_count.reset();
    m_keptWritten = false;
}

bool SqlTableSource::endWriteBatch()
{
    m_writeBatch = false;
    if (!m_keptWritten)
        return false;
    refresh();
    return true;
}

void SqlTableSource::checkIndex(const QVariantList &key) const
{
    if (m_indexFields.isEmpty())
        throw DatabaseError(QStringLiteral("No index is active"));
    if (key.size() > m_indexFields.size())
        throw DatabaseError(QStringLiteral("Too many key values for index '%1'").arg(m_indexName));
}

qint64 SqlTableSource::findKey(const QVariantList &key, bool nearest)
{
    checkIndex(key);
    QVariantList binds;
    const qint64 before = count(m_order.condition(SqlBound::Before, key, binds), binds);
    if (before >= rowCount())
        return -1;
    // The rows from the key on start at that position: read them now, so
    // that showing them does not skip through the table.
    if (!m_cache.find(before)) {
        QVariantList from;
        const QString condition = m_order.condition(SqlBound::AtOrAfter, key, from);
        const qint64 hi = m_cache.gapEnd(before);
        SqlPage page = fetch(condition, from, false, qMin(kPageRows, hi - before), 0, before);
        if (page.rows > 0)
            m_cache.insert(std::move(page));
    }
    if (nearest)
        return before;
    QVariantList equal;
    const QString condition = m_order.condition(SqlBound::Equal, key, equal);
    QVariantList all = equal;
    const QString sql = selectSql(where(condition, all), false, 1, 0);
    QSqlQuery q = m_link->run(sql, all);
    return q.next() ? before : -1;
}

void SqlTableSource::setRange(const QVariantList &start, const QVariantList &end)
{
    checkIndex(start);
    checkIndex(end);
    QVariantList binds;
    QStringList parts;
    if (!start.isEmpty())
        parts.append(m_order.condition(SqlBound::AtOrAfter, start, binds));
    if (!end.isEmpty())
        parts.append(m_order.condition(SqlBound::AtOrBefore, end, binds));
    m_range = parts.isEmpty() ? QString() : u'(' + parts.join(QStringLiteral(") AND (")) + u')';
    m_rangeBinds = binds;
    refresh();
}

void SqlTableSource::cancelRange()
{
    if (m_range.isEmpty())
        return;
    m_range.clear();
    m_rangeBinds.clear();
    refresh();
}

std::optional<std::vector<qint64>> SqlTableSource::findRows(const std::vector<int> &fieldNos,
                                                            const QVariantList &values,
                                                            const LocateOptions &options)
{
    if (fieldNos.empty() || values.size() != qsizetype(fieldNos.size()) || m_order.isEmpty() ||
        !m_keyset)
        return std::nullopt;
    QVariantList binds;
    QStringList parts;
    for (size_t i = 0; i < fieldNos.size(); ++i) {
        const int f = fieldNos[i];
        if (f < 0 || f >= m_columns.size())
            return std::nullopt;
        // The server compares text its own way (collation, case); only
        // exact matches are left to it.
        if (isTextType(m_columns[f].def.type) && (options.caseInsensitive || options.partialKey))
            return std::nullopt;
        if (isBlobType(m_columns[f].def.type))
            return std::nullopt;
        const QVariant &v = values[qsizetype(i)];
        if (v.isNull()) {
            parts.append(m_columns[f].quotedName + QStringLiteral(" IS NULL"));
        } else {
            parts.append(m_columns[f].quotedName + QStringLiteral(" = ?"));
            binds.append(v);
        }
    }
    const QString condition = parts.join(QStringLiteral(" AND "));

    // The leading fields of the index: the matches are one run of rows.
    QVariantList prefix;
    for (const QString &name : m_indexFields) {
        const int c = indexOfFieldDef(m_defs, name);
        const auto at = std::find(fieldNos.begin(), fieldNos.end(), c);
        if (at == fieldNos.end())
            break;
        prefix.append(values[qsizetype(at - fieldNos.begin())]);
    }
    std::vector<qint64> positions;
    if (prefix.size() == qsizetype(fieldNos.size())) {
        QVariantList before;
        const qint64 first = count(m_order.condition(SqlBound::Before, prefix, before), before);
        const qint64 n = count(condition, binds);
        positions.reserve(size_t(n));
        for (qint64 i = 0; i < n; ++i)
            positions.push_back(first + i);
        return positions;
    }

    QStringList exprs;
    for (int i = 0; i < m_order.size(); ++i)
        exprs.append(m_order.column(i).expr);
    QVariantList all = binds;
    const QString cond = where(condition, all);
    const SqlDialect &d = m_link->dialect();
    QString sql = QStringLiteral("SELECT ") +
                  (d.canPage() ? d.selectHead(kMaxFound + 1, 0) : QString()) +
                  exprs.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_table.sql +
                  QStringLiteral(" WHERE ") + cond + m_order.orderBy() +
                  (d.canPage() ? d.selectTail(kMaxFound + 1, 0) : QString());
    QList<QVariantList> keys;
    {
        QSqlQuery q = m_link->run(sql, all);
        while (q.next()) {
            if (keys.size() == kMaxFound)
                return std::nullopt;
            QVariantList key;
            for (int i = 0; i < m_order.size(); ++i)
                key.append(q.value(i));
            keys.append(key);
        }
    }
    for (const QVariantList &key : keys) {
        QVariantList before;
        positions.push_back(count(m_order.condition(SqlBound::Before, key, before), before));
    }
    return positions;
}

} // namespace dorvane
