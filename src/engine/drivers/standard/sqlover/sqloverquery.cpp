#include "engine/drivers/standard/sqlover/sqloverquery.h"

#include "common/errors.h"
#include "engine/drivers/standard/sqlover/overtable.h"
#include "engine/drivers/standard/sqlover/sqlovervalues.h"
#include "sqltext/sqltokens.h"

#include <QScopeGuard>

#include <sqlite3.h>

namespace dorvane::sqlover {

SqlOverQuery::SqlOverQuery(std::shared_ptr<SqlOverDatabase> database, QString sql,
                           QVariantList binds, std::optional<SqlOverLiveTarget> live)
    : m_database(std::move(database)), m_sql(std::move(sql)), m_binds(std::move(binds)),
      m_live(std::move(live)), m_cache(kCacheRows)
{
    m_rowQuery = isRowQuery(m_sql);
    openStream();
    // A live result's last column is the row id.
    const int columns = m_stream.columnCount() - (m_live ? 1 : 0);
    for (int i = 0; i < columns; ++i) {
        const QString name = m_stream.columnName(i);
        const std::optional<QString> declared = m_stream.declaredType(i);
        m_defs.append(declared
                          ? fieldDefOfDeclared(name, *declared)
                          : fieldDefOfStorage(name, m_onRow ? m_stream.storage(i) : SQLITE_NULL));
    }
    SqlPage page = readPage(0, m_rowQuery ? kPageRows : -1);
    m_cache.readForwardTo(page.end());
    if (page.rows > 0)
        m_cache.insert(std::move(page));
}

void SqlOverQuery::openStream()
{
    m_stream = SqliteStatement();
    QString tail;
    m_stream = m_database->prepare(m_sql, &tail);
    if (!m_stream)
        throw DatabaseError(QStringLiteral("The SQL text holds no statement."));
    m_stream.bindAll(m_binds);
    m_streamPos = 0;
    m_onRow = m_stream.step();
    if (!m_onRow) {
        m_count = 0;
        if (m_stream.columnCount() == 0)
            m_stream = SqliteStatement(); // a statement without a result has run
    }
}

SqlPage SqlOverQuery::readPage(qint64 start, qint64 limit)
{
    SqlPage page;
    page.start = start;
    page.width = int(m_defs.size());
    if (m_count && start >= *m_count)
        return page;
    if (!m_stream || m_streamPos > start)
        openStream();
    while (m_onRow && m_streamPos < start) {
        m_onRow = m_stream.step();
        ++m_streamPos;
    }
    while (m_onRow && (limit < 0 || page.rows < limit)) {
        const size_t base = page.values.size();
        page.values.resize(base + size_t(page.width));
        for (int f = 0; f < page.width; ++f)
            m_stream.read(f, m_defs[f].type, false, page.values[base + size_t(f)]);
        page.ids.push_back(m_live ? RowId(m_stream.integer(page.width))
                                  : RowId(qint64(start + page.rows)));
        ++page.rows;
        m_onRow = m_stream.step();
        ++m_streamPos;
    }
    if (!m_onRow) {
        m_count = m_streamPos;
        m_stream = SqliteStatement();
    }
    return page;
}

const SqlPage *SqlOverQuery::pageAt(qint64 pos)
{
    if (const SqlPage *page = m_cache.find(pos))
        return page;
    if (m_count && pos >= *m_count)
        return nullptr;
    const SqlPageCache::Span span = m_cache.readSpan(pos);
    SqlPage page = readPage(span.start, span.rows);
    if (page.end() <= pos)
        return nullptr;
    m_cache.readForwardTo(page.end());
    return m_cache.insert(std::move(page));
}

qint64 SqlOverQuery::rowCount()
{
    if (m_count)
        return *m_count;
    if (m_rowQuery) {
        try {
            SqliteStatement count = m_database->prepare(QStringLiteral("SELECT COUNT(*) FROM (\n") +
                                                        m_sql + QStringLiteral("\n)"));
            count.bindAll(m_binds);
            if (count.step()) {
                m_count = count.integer(0);
                return *m_count;
            }
        } catch (const DatabaseError &) {
            // Counted by reading through below.
        }
    }
    SqliteStatement all = m_database->prepare(m_sql);
    all.bindAll(m_binds);
    qint64 n = 0;
    while (all.step())
        ++n;
    m_count = n;
    return n;
}

bool SqlOverQuery::readRow(qint64 position, Record &out)
{
    if (position < 0)
        return false;
    const SqlPage *page = pageAt(position);
    if (!page)
        return false;
    page->copyRow(position, out);
    return true;
}

qint64 SqlOverQuery::positionOf(const RowId &id)
{
    bool ok = false;
    const qint64 p = id.toLongLong(&ok);
    if (!m_live)
        return ok && p >= 0 && p < rowCount() ? p : -1;
    if (!ok)
        return -1;
    if (const qint64 cached = m_cache.positionOf(id); cached >= 0)
        return cached;
    // The statement's order is its own: the row is found by reading the
    // row ids through.
    SqliteStatement all = m_database->prepare(m_sql);
    all.bindAll(m_binds);
    const int column = int(m_defs.size());
    for (qint64 position = 0; all.step(); ++position) {
        if (all.integer(column) == p)
            return position;
    }
    return -1;
}

void SqlOverQuery::checkWritable() const
{
    if (!m_live)
        throw DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

// The table row of a result row: the result's fields put into their
// columns of base.
Record SqlOverQuery::tableRecord(const Record &values, Record base) const
{
    for (int f = 0; f < m_live->fieldColumns.size() && f < values.size(); ++f)
        base[m_live->fieldColumns[f]] = values.at(f);
    return base;
}

// Tells the database a write to the live table starts; the returned guard
// puts the write into the files and reruns the statement.
SqlOverQuery::WriteGuard SqlOverQuery::beginWrite()
{
    m_database->beforeWrite(m_live->path);
    return WriteGuard(this);
}

SqlOverQuery::WriteGuard::~WriteGuard()
{
    m_query->m_database->afterWrite();
    m_query->refresh();
}

RowId SqlOverQuery::insertRow(const Record &values)
{
    checkWritable();
    // The open statement may stand on the row about to change.
    refresh();
    const std::shared_ptr<OverTable> table = m_database->table(m_live->path);
    const auto done = beginWrite();
    return RowId(table->insertRow(tableRecord(values, Record(int(table->columns().size())))));
}

RowId SqlOverQuery::updateRow(const RowId &id, const Record &, const Record &newValues)
{
    checkWritable();
    // The open statement may stand on the row about to change.
    refresh();
    const std::shared_ptr<OverTable> table = m_database->table(m_live->path);
    // Fields the result does not show keep what the row holds now.
    Record current;
    if (!table->readRowById(id.toLongLong(), current))
        throw DatabaseError(QStringLiteral("The row no longer exists."));
    const auto done = beginWrite();
    return RowId(table->updateRow(id.toLongLong(), tableRecord(newValues, current)));
}

void SqlOverQuery::deleteRow(const RowId &id, const Record &)
{
    checkWritable();
    // The open statement may stand on the row about to change.
    refresh();
    const std::shared_ptr<OverTable> table = m_database->table(m_live->path);
    const auto done = beginWrite();
    table->deleteRow(id.toLongLong());
}

void SqlOverQuery::refresh()
{
    // A statement without a result ran once; running it again would do
    // what it does again.
    if (m_defs.isEmpty())
        return;
    m_stream = SqliteStatement();
    m_onRow = false;
    m_cache.clear();
    m_count.reset();
}

} // namespace dorvane::sqlover
