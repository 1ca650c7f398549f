#include "engine/drivers/sql/sqlquerysource.h"

#include "engine/drivers/sql/sqldialect.h"
#include "sqltext/sqltokens.h"

#include <QSqlField>
#include <QSqlRecord>

namespace dorvane {

SqlQuerySource::SqlQuerySource(std::shared_ptr<SqlLink> link, QString sql, QVariantList binds,
                               std::optional<SqlLiveTarget> live, const SqlColumns &typed)
    : m_link(std::move(link)), m_sql(std::move(sql)), m_binds(std::move(binds)), m_cache(kCacheRows)
{
    const SqlDialect &d = m_link->dialect();
    m_whole = !isRowQuery(m_sql);
    m_wrap = !m_whole;
    QSqlQuery first;
    try {
        first = m_link->run(paged() ? wrapped(d.concurrentCursors() ? -1 : kPageRows, 0) : m_sql,
                            m_binds);
    } catch (const DatabaseError &) {
        if (!paged())
            throw;
        // Not every statement can be a derived table (some servers refuse
        // duplicate column names there).  The statement as given either
        // runs, and is read in sequence, or fails with the server's message
        // about what the user wrote.
        first = m_link->run(m_sql, m_binds);
        m_wrap = false;
    }
    describe(first, typed, live);
    if (m_whole) {
        readWhole(first);
        return;
    }
    m_link->addCursorHolder(this);
    m_stream.emplace(std::move(first));
    SqlPage page = m_layout.read(*m_stream, 0, kPageRows);
    m_streamPos = page.rows;
    if (page.rows < kPageRows)
        m_count = page.rows;
    if (page.rows < kPageRows || (paged() && !d.concurrentCursors()))
        m_stream.reset();
    m_cache.readForwardTo(page.end());
    if (page.rows > 0)
        m_cache.insert(std::move(page));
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
    m_stream.reset();
    m_link->removeCursorHolder(this);
}

void SqlQuerySource::describe(const QSqlQuery &query, const SqlColumns &typed,
                              const std::optional<SqlLiveTarget> &live)
{
    const SqlDialect &d = m_link->dialect();
    const QSqlRecord record = query.record();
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
    m_stream.reset();
}

void SqlQuerySource::openStream(qint64 position)
{
    m_stream.reset();
    m_stream.emplace(m_link->run(paged() ? wrapped(-1, position) : m_sql, m_binds));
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
        if (!m_stream || m_streamPos > start || (paged && m_streamPos != start))
            openStream(start);
        for (; m_streamPos < start; ++m_streamPos) {
            if (!m_stream->next()) {
                m_stream.reset();
                m_count = m_streamPos;
                return nullptr;
            }
        }
        page = m_layout.read(*m_stream, start, wanted);
        m_streamPos += page.rows;
        if (page.rows < wanted)
            m_stream.reset();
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

bool SqlQuerySource::readRow(qint64 position, Record &out)
{
    if (position < 0)
        return false;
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

void SqlQuerySource::refresh()
{
    m_stream.reset();
    m_cache.clear();
    m_count.reset();
}

} // namespace dorvane
