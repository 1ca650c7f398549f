#pragma once

#include "engine/drivers/sql/sqlpagecache.h"
#include "engine/drivers/standard/sqlover/sqloverdatabase.h"
#include "engine/recordsource.h"

#include <memory>
#include <optional>

namespace dorvane::sqlover {

// The rows of a statement over a directory's tables, read a page at a time
// as the SQL driver reads its results (see SqlPageCache): the statement
// stays open and reading on continues it; a jump back runs it again.  The
// count is one COUNT(*) over the statement.  Read-only; row ids are
// positions.
class SqlOverQuery : public RecordSource
{
public:
    // sql is one statement with ? placeholders for binds.  Runs it for its
    // first page; throws DatabaseError with SQLite's message.
    SqlOverQuery(std::shared_ptr<SqlOverDatabase> database, QString sql, QVariantList binds);

    FieldDefs fieldDefs() const override { return m_defs; }
    qint64 rowCount() override;
    bool readRow(qint64 position, Record &out) override;
    qint64 positionOf(const RowId &id) override;

    bool canModify() const override { return false; }
    RowId insertRow(const Record &values) override;
    RowId updateRow(const RowId &id, const Record &oldValues, const Record &newValues) override;
    void deleteRow(const RowId &id, const Record &oldValues) override;
    void refresh() override;

private:
    void openStream();
    SqlPage readPage(qint64 start, qint64 limit);
    const SqlPage *pageAt(qint64 position);

    std::shared_ptr<SqlOverDatabase> m_database;
    QString m_sql;
    QVariantList m_binds;
    bool m_rowQuery = true;
    FieldDefs m_defs;

    Statement m_stream;
    qint64 m_streamPos = 0; // rows of the stream read so far
    bool m_onRow = false;   // the stream stands on row m_streamPos, not read yet
    std::optional<qint64> m_count;
    SqlPageCache m_cache;
    qint64 m_chunk;
    qint64 m_sequentialEnd = -1;
};

} // namespace dorvane::sqlover
