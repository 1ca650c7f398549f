#pragma once

#include "engine/drivers/standard/sqlover/sqloverdatabase.h"
#include "engine/recordsource.h"
#include "engine/sqlpagecache.h"

#include <memory>
#include <optional>

namespace dorvane::sqlover {

// What makes a result live: the one table file its rows are rows of, and
// the table column of each result field.  The statement then ends with the
// table's row id as an extra column.
struct SqlOverLiveTarget
{
    QString path;
    QList<int> fieldColumns;
};

// The rows of a statement over a directory's tables, read a page at a time
// as the SQL driver reads its results (see SqlPageCache): the statement
// stays open and reading on continues it; a jump back runs it again.  The
// count is one COUNT(*) over the statement.  Row ids are positions, or for
// a live result the table's own row ids, which writes go back by.
class SqlOverQuery : public RecordSource
{
public:
    // sql is one statement with ? placeholders for binds.  Runs it for its
    // first page; throws DatabaseError with SQLite's message.
    SqlOverQuery(std::shared_ptr<SqlOverDatabase> database, QString sql, QVariantList binds,
                 std::optional<SqlOverLiveTarget> live = std::nullopt);

    FieldDefs fieldDefs() const override { return m_defs; }
    qint64 rowCount() override;
    bool readRow(qint64 position, Record &out) override;
    qint64 positionOf(const RowId &id) override;

    bool canModify() const override { return m_live.has_value(); }
    RowId insertRow(const Record &values) override;
    RowId updateRow(const RowId &id, const Record &oldValues, const Record &newValues) override;
    void deleteRow(const RowId &id, const Record &oldValues) override;
    void refresh() override;

private:
    class WriteGuard
    {
    public:
        explicit WriteGuard(SqlOverQuery *query) : m_query(query) {}
        ~WriteGuard();
        WriteGuard(const WriteGuard &) = delete;
        WriteGuard &operator=(const WriteGuard &) = delete;

    private:
        SqlOverQuery *m_query;
    };
    [[nodiscard]] WriteGuard beginWrite();
    void checkWritable() const;
    Record tableRecord(const Record &values, Record base) const;
    void openStream();
    SqlPage readPage(qint64 start, qint64 limit);
    const SqlPage *pageAt(qint64 position);

    std::shared_ptr<SqlOverDatabase> m_database;
    QString m_sql;
    QVariantList m_binds;
    bool m_rowQuery = true;
    std::optional<SqlOverLiveTarget> m_live;
    FieldDefs m_defs;

    SqliteStatement m_stream;
    qint64 m_streamPos = 0; // rows of the stream read so far
    bool m_onRow = false;   // the stream stands on row m_streamPos, not read yet
    std::optional<qint64> m_count;
    SqlPageCache m_cache;
};

} // namespace dorvane::sqlover
