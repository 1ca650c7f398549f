#include "engine/drivers/sql/sqlquerysource.h"

#include "engine/drivers/sql/sqldialect.h"
#include "engine/drivers/sql/sqlfilter.h"
#include "sqltext/sqltokens.h"

#include <QSet>
#include <QSqlField>
#include <QSqlRecord>

namespace dorvane {

SqlQuerySource::SqlQuerySource(std::shared_ptr<SqlLink> link, QString sql, QVariantList binds,
                               std::optional<SqlLiveTarget> live, const SqlColumns &typed)
    : m_link(std::move(link)), m_sql(std::move(sql)), m_binds(std::move(binds)), m_given(m_sql),
      m_givenBinds(m_binds), m_cache(kCacheRows)
{
    const SqlDialect &d = m_link->dialect();
    m_whole = !isRowQuery(m_sql);
    m_wrap = !m_whole;
    QSqlRecord columns;
    try {
        columns = startStream(paged() ? wrapped(d.concurrentCursors() ? -1 : kPageRows, 0) : m_sql);
    } catch (const DatabaseError &) {
        if (!paged())
            throw;
        // Not every statement can be a derived table (some servers refuse
        // duplicate column names there).  The statement as given either
        // runs, and is read in sequence, or fails with the server's message
        // about what the user wrote.
        m_wrap = false;
        columns = startStream(m_sql);
    }
    describe(columns, typed, live);
    if (m_whole) {
        readWhole(*m_stream);
        m_stream.reset();
        return;
    }
    m_link->addCursorHolder(this);
    SqlPage page = readStream(0, kPageRows);
    m_streamPos = page.rows;
    if (page.rows < kPageRows)
        m_count = page.rows;
    if (page.rows < kPageRows || (paged() && !d.concurrentCursors()))
        closeStream();
    m_cache.readForwardTo(page.end());
    if (page.rows > 0)
        m_cache.insert(std::move(page));
}

QSqlRecord SqlQuerySource::startStream(const QString &sql)
{
    closeStream();
    SqliteDirect *direct = m_link->sqlite();
    if (!direct || m_whole) {
        m_stream.emplace(m_link->run(sql, m_binds));
        return m_stream->record();
    }
    QVariantList binds = m_binds;
    for (QVariant &v : binds)
        v = m_link->dialect().toBindValue(v);
    m_direct.emplace(*direct, sql, binds, SqliteDirect::RealText::Shortest);
    m_direct->peek();
    return m_direct->record();
}

void SqlQuerySource::closeStream()
{
    m_stream.reset();
    m_direct.reset();
}

SqlPage SqlQuerySource::readStream(qint64 start, qint64 limit)
{
    return m_direct ? m_layout.read(*m_direct, start, limit)
                    : m_layout.read(*m_stream, start, limit);
}

bool SqlQuerySource::paged() const
{
    return m_wrap && m_link->dialect().canPage();
}

void SqlQuerySource::readWhole(QSqlQuery &query)
{
    SqlPage page = m_layout.read(query, 0, -1);
    m_count = page.rows;
    if (page.rows > 0)
        m_cache.insert(std::move(page));
}

SqlQuerySource::~SqlQuerySource()
{
    closeStream();
    m_link->removeCursorHolder(this);
}

void SqlQuerySource::describe(const QSqlRecord &record, const SqlColumns &typed,
                              const std::optional<SqlLiveTarget> &live)
{
    const SqlDialect &d = m_link->dialect();
    const int keyCount = live ? int(live->keyColumns.size()) : 0;
    const int fieldCount = record.count() - keyCount;
    for (int i = 0; i < fieldCount; ++i) {
        const QSqlField field = record.field(i);
        FieldDef def;
        bool padded = false;
        if (i < typed.size() && typed[i].def.type != FieldType::Unknown) {
            def = typed[i].def;
            def.name = field.name();
            padded = typed[i].padded;
        } else {
            def = d.fieldDefOf(field);
            padded = d.isPadded(field);
        }
        m_defs.append(def);
        m_layout.fields.append({def.type, padded});
    }
    if (live && fieldCount == live->fieldColumns.size()) {
        for (int k = 0; k < keyCount; ++k)
            m_layout.idColumns.append(fieldCount + k);
        m_writer.emplace(m_link, live->table, live->columns, live->fieldColumns, live->keyColumns);
    } else if (live) {
        throw DatabaseError(QStringLiteral("The query result cannot be modified"));
    }
}

QString SqlQuerySource::wrapped(qint64 limit, qint64 offset) const
{
    return m_link->dialect().pageOfQuery(m_sql, limit, offset);
}

void SqlQuerySource::releaseCursor()
{
    closeStream();
}

void SqlQuerySource::openStream(qint64 position)
{
    startStream(paged() ? wrapped(-1, position) : m_sql);
    m_streamPos = paged() ? position : 0;
}

const SqlPage *SqlQuerySource::pageAt(qint64 pos)
{
    if (const SqlPage *page = m_cache.find(pos))
        return page;
    if (m_count && pos >= *m_count)
        return nullptr;
    if (m_whole) {
        QSqlQuery q = m_link->run(m_sql, m_binds);
        readWhole(q);
        return m_cache.find(pos);
    }
    const SqlDialect &d = m_link->dialect();
    const bool paged = this->paged();
    const qint64 hi = m_cache.gapEnd(pos);
    const SqlPageCache::Span span = m_cache.readSpan(pos);
    const qint64 start = span.start;
    const qint64 wanted = span.rows;

    SqlPage page;
    if (paged && !d.concurrentCursors()) {
        // One statement per page.
        QSqlQuery q = m_link->run(wrapped(wanted, start), m_binds);
        page = m_layout.read(q, start, wanted);
    } else {
        if (!streaming() || m_streamPos > start || (paged && m_streamPos != start))
            openStream(start);
        for (; m_streamPos < start; ++m_streamPos) {
            if (!(m_direct ? m_direct->next() : m_stream->next())) {
                closeStream();
                m_count = m_streamPos;
                return nullptr;
            }
        }
        page = readStream(start, wanted);
        m_streamPos += page.rows;
        if (page.rows < wanted)
            closeStream();
    }
    if (page.rows < wanted && hi == std::numeric_limits<qint64>::max())
        m_count = page.end();
    if (page.end() <= pos)
        return nullptr;
    m_cache.readForwardTo(page.end());
    return m_cache.insert(std::move(page));
}

qint64 SqlQuerySource::rowCount()
{
    if (m_count)
        return *m_count;
    if (m_wrap) {
        try {
            m_count = m_link
                          ->scalar(QStringLiteral("SELECT COUNT(*) FROM (\n") + m_sql +
                                       QStringLiteral("\n) dorvane_q"),
                                   m_binds)
                          .toLongLong();
            return *m_count;
        } catch (const DatabaseError &) {
            // Counted by reading through below.
        }
    }
    QSqlQuery q = m_link->run(m_sql, m_binds);
    qint64 n = 0;
    while (q.next())
        ++n;
    m_count = n;
    return n;
}

bool SqlQuerySource::hasRow(qint64 position)
{
    if (position < 0)
        return false;
    if (m_count)
        return position < *m_count;
    // The rows read so far, or read on to it: no COUNT of the whole result.
    return pageAt(position) != nullptr;
}

bool SqlQuerySource::readRow(qint64 position, Record &out)
{
    if (position < 0)
        return false;
    // Reading on through a long result, as a dump does: the rows go from
    // the open statement to the reader, past the cache.
    if (m_direct && position == m_streamPos && m_cache.chunk() >= kStreamChunk &&
        !m_cache.find(position)) {
        if (!m_direct->next()) {
            closeStream();
            m_count = m_streamPos;
            return false;
        }
        m_layout.readRecord(*m_direct, position, out);
        ++m_streamPos;
        return true;
    }
    const SqlPage *page = pageAt(position);
    if (!page)
        return false;
    page->copyRow(position, out);
    return true;
}

qint64 SqlQuerySource::positionOf(const RowId &id)
{
    if (!m_writer) {
        bool ok = false;
        const qint64 p = id.toLongLong(&ok);
        return ok && p >= 0 && p < rowCount() ? p : -1;
    }
    if (const qint64 p = m_cache.positionOf(id); p >= 0)
        return p;
    // A query's order is its own: the row is found by reading the keys
    // through.
    QStringList keys;
    for (int k = 0; k < m_layout.idColumns.size(); ++k)
        keys.append(QStringLiteral("dorvane_k%1").arg(k));
    // Only the keys, where a derived table keeps the statement's order.
    const bool keysOnly = m_wrap && m_link->dialect().derivedTablesKeepOrder();
    QSqlQuery q = m_link->run(keysOnly ? QStringLiteral("SELECT %1 FROM (\n%2\n) dorvane_q")
                                             .arg(keys.join(QStringLiteral(", ")), m_sql)
                                       : m_sql,
                              m_binds);
    const QVariantList wanted = m_layout.idColumns.size() == 1 ? QVariantList{id} : id.toList();
    const int base = keysOnly ? 0 : int(m_defs.size());
    for (qint64 p = 0; q.next(); ++p) {
        bool same = true;
        for (int k = 0; k < wanted.size() && same; ++k)
            same = q.value(base + k) == wanted[k];
        if (same)
            return p;
    }
    return -1;
}

void SqlQuerySource::checkWritable() const
{
    if (!m_writer)
        throw DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

RowId SqlQuerySource::insertRow(const Record &values)
{
    checkWritable();
    const RowId id = m_writer->insertRow(values);
    refresh();
    return id;
}

RowId SqlQuerySource::updateRow(const RowId &id, const Record &oldValues, const Record &newValues)
{
    checkWritable();
    const RowId newId = m_writer->updateRow(id, oldValues, newValues);
    refresh();
    return newId;
}

void SqlQuerySource::deleteRow(const RowId &id, const Record &)
{
    checkWritable();
    m_writer->deleteRow(id);
    refresh();
}

bool SqlQuerySource::setFilter(const FilterExpression *filter, const FilterOptions &options)
{
    const SqlDialect &d = m_link->dialect();
    std::optional<SqlCondition> condition;
    if (filter && !filter->isEmpty() && m_wrap && d.derivedTablesKeepOrder()) {
        SqlColumns columns;
        QSet<QString> names;
        for (int i = 0; i < m_defs.size(); ++i) {
            names.insert(m_defs[i].name.toLower());
            SqlColumn c;
            c.def = m_defs[i];
            c.quotedName = d.quote(m_defs[i].name);
            c.padded = m_layout.fields[i].padded;
            columns.append(c);
        }
        // A name the result has twice, or none, names no column of it.
        if (names.size() == m_defs.size() && !names.contains(QString()))
            condition = sqlFilterCondition(*filter->root(), options, columns, d);
    }
    if (condition) {
        // The line breaks keep a trailing comment of the statement from
        // swallowing what follows.
        m_sql = QStringLiteral("SELECT * FROM (\n") + m_given +
                QStringLiteral("\n) dorvane_f WHERE ") + condition->sql;
        m_binds = m_givenBinds + condition->binds;
    } else {
        m_sql = m_given;
        m_binds = m_givenBinds;
    }
    refresh();
    return !filter || filter->isEmpty() || condition.has_value();
}

void SqlQuerySource::refresh()
{
    closeStream();
    m_cache.clear();
    m_count.reset();
}

} // namespace dorvane
