#pragma once

#include "engine/drivers/sql/sqlitedirect.h"
#include "engine/drivers/sql/sqllink.h"
#include "engine/drivers/sql/sqlrowreader.h"
#include "engine/drivers/sql/sqlrowwriter.h"
#include "engine/recordsource.h"
#include "engine/sqlpagecache.h"

#include <memory>
#include <optional>

namespace dorvane {

// What makes a query result live: its base table, the table column of
// each result field, and how many key columns the statement was given at
// its end to find the rows again.
struct SqlLiveTarget
{
    SqlTableRef table;
    SqlColumns columns;
    QList<int> fieldColumns;
    QList<int> keyColumns;
};

// The rows of a query result.  A statement that returns rows is wrapped as
// a derived table: counted with one COUNT(*) and read a page at a time with
// the server's LIMIT/OFFSET (or FIRST/SKIP).  Where the server lets a
// result stay open beside other statements, reading on continues the open
// result instead of skipping again from the start.  The rows of a SQLite
// connection are read straight through SQLite (see SqliteDirect), described
// and converted as through Qt SQL.  Other statements (PRAGMA, SHOW,
// procedures) are small catalog answers and are read whole.
class SqlQuerySource : public RecordSource, private SqlCursorHolder
{
public:
    // sql has ? placeholders for binds.  typed holds what the catalog says
    // of the result's columns where the statement names them plainly (type
    // Unknown where it does not).  Runs the statement for its first page;
    // throws DatabaseError with the server's message for the statement as
    // given.
    SqlQuerySource(std::shared_ptr<SqlLink> link, QString sql, QVariantList binds,
                   std::optional<SqlLiveTarget> live, const SqlColumns &typed);
    ~SqlQuerySource() override;

    FieldDefs fieldDefs() const override { return m_defs; }
    qint64 rowCount() override;
    bool hasRow(qint64 position) override;
    bool readRow(qint64 position, Record &out) override;
    qint64 positionOf(const RowId &id) override;

    bool canModify() const override { return m_writer.has_value(); }
    RowId insertRow(const Record &values) override;
    RowId updateRow(const RowId &id, const Record &oldValues, const Record &newValues) override;
    void deleteRow(const RowId &id, const Record &oldValues) override;
    // The statement becomes a derived table under the filter's WHERE, when
    // it can be one and its columns have names of their own.
    bool setFilter(const FilterExpression *filter, const FilterOptions &options) override;
    void refresh() override;

private:
    void releaseCursor() override;
    void checkWritable() const;
    QString wrapped(qint64 limit, qint64 offset) const;
    const SqlPage *pageAt(qint64 position);
    // Runs sql as the stream; the columns of its result.
    QSqlRecord startStream(const QString &sql);
    void openStream(qint64 position);
    void closeStream();
    bool streaming() const { return m_stream || m_direct; }
    SqlPage readStream(qint64 start, qint64 limit);
    bool paged() const;
    void readWhole(QSqlQuery &query);
    void describe(const QSqlRecord &record, const SqlColumns &typed,
                  const std::optional<SqlLiveTarget> &live);

    std::shared_ptr<SqlLink> m_link;
    // The statement read, and its values: the one given, or that one
    // filtered (m_given, m_givenBinds).
    QString m_sql;
    QVariantList m_binds;
    QString m_given;
    QVariantList m_givenBinds;
    bool m_whole = false; // not a row query: read whole
    bool m_wrap = true;   // can be a derived table: counted and paged on the server
    FieldDefs m_defs;
    SqlRowLayout m_layout;
    std::optional<SqlRowWriter> m_writer;

    std::optional<qint64> m_count;
    SqlPageCache m_cache;
    // The running statement, through Qt SQL or straight through SQLite.
    std::optional<QSqlQuery> m_stream;
    std::optional<SqliteDirect::Cursor> m_direct;
    qint64 m_streamPos = 0;
};

} // namespace dorvane
