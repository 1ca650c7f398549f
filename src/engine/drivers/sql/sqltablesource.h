#pragma once

#include "engine/drivers/sql/sqlcatalog.h"
#include "engine/drivers/sql/sqlitedirect.h"
#include "engine/drivers/sql/sqllink.h"
#include "engine/drivers/sql/sqlorder.h"
#include "engine/drivers/sql/sqlrowreader.h"
#include "engine/drivers/sql/sqlrowwriter.h"
#include "engine/recordsource.h"
#include "engine/sqlpagecache.h"

#include <memory>
#include <optional>

namespace dorvane {

class SqlLink;

// The rows of one server table in the order of an index (the primary key
// by default, the row id or the server's own order without one), within a
// key range and a filter that the server evaluates, so that counting and
// paging filtered rows reads no more of them than unfiltered.
//
// Rows are read a page at a time and kept in a bounded page cache.  The
// page after (or before) a cached page is read by key range from the
// cached page's last (first) key, so reading on in either direction costs
// one index seek per page however deep in the table; a jump reads with
// OFFSET from the nearer end, so the last page of any table is one
// statement.  The row count is one COUNT(*), kept until the next change.
//
// Reading on and on through a SQLite table (a dump, a copy) leaves the page
// cache after a few pages: the rest comes straight from one open statement
// into the caller's record, which is as fast as SQLite itself allows.
class SqlTableSource : public TableSource, private SqlCursorHolder
{
public:
    SqlTableSource(std::shared_ptr<SqlLink> link, SqlTableRef table, SqlColumns columns,
                   SqlIndexes indexes, bool readOnly);
    ~SqlTableSource() override;

    FieldDefs fieldDefs() const override { return m_defs; }
    qint64 rowCount() override;
    bool readRow(qint64 position, Record &out) override;
    qint64 positionOf(const RowId &id) override;

    bool canModify() const override { return !m_readOnly && !m_keyColumns.isEmpty(); }
    RowId insertRow(const Record &values) override;
    RowId updateRow(const RowId &id, const Record &oldValues, const Record &newValues) override;
    void deleteRow(const RowId &id, const Record &oldValues) override;

    std::optional<std::vector<qint64>> findRows(const std::vector<int> &fieldNos,
                                                const QVariantList &values,
                                                const LocateOptions &options) override;
    bool setFilter(const FilterExpression *filter, const FilterOptions &options) override;
    void refresh() override;
    // A row updated in a batch keeps the values written in the cache rather
    // than being read back; the batch's end drops the cache.
    void beginWriteBatch() override { m_writeBatch = true; }
    bool endWriteBatch() override;

    IndexDefs indexDefs() override { return indexDefsOf(m_indexes); }
    void setIndexName(const QString &name) override;
    QString indexName() const override { return m_indexName; }
    QStringList indexFieldNames() const override { return m_indexFields; }
    qint64 findKey(const QVariantList &key, bool nearest) override;
    void setRange(const QVariantList &start, const QVariantList &end) override;
    void cancelRange() override;
    void emptyTable() override;

private:
    void releaseCursor() override;
    bool openStream(qint64 position);
    bool readStream(Record &out);
    void dropStream();
    const SqlPage *pageAt(qint64 position);
    SqlPage fetch(const QString &where, const QVariantList &binds, bool reversed, qint64 limit,
                  qint64 offset, qint64 start);
    // The rows of a statement selectSql made.
    SqlPage fetchSql(const QString &sql, QVariantList binds, bool reversed, qint64 limit,
                     qint64 offset, qint64 start);
    QString selectSql(const QString &where, bool reversed, qint64 limit, qint64 offset) const;
    // The range and filter conditions joined with another; binds in text
    // order.
    QString where(const QString &condition, QVariantList &binds) const;
    qint64 count(const QString &condition, const QVariantList &binds);
    void checkNotReadOnly() const;
    // Changing single rows needs a key to find them by.
    void checkWritable() const;
    void checkIndex(const QVariantList &key) const;
    void changed(int rowDelta);
    bool refreshRowInPlace(const RowId &id, const RowId &newId, const Record &oldValues,
                           const Record &newValues);

    std::shared_ptr<SqlLink> m_link;
    SqlTableRef m_table;
    SqlColumns m_columns;
    SqlIndexes m_indexes;
    FieldDefs m_defs;
    bool m_readOnly;
    QList<int> m_keyColumns;
    std::optional<SqlRowWriter> m_writer;

    QString m_indexName;
    QStringList m_indexFields;
    SqlOrder m_order;
    bool m_keyset = false; // the order is total, so a key says where a row stands
    QString m_selectList;
    SqlRowLayout m_layout;

    QString m_range;
    QVariantList m_rangeBinds;
    // The data set's filter, evaluated by the server.
    QString m_filter;
    QVariantList m_filterBinds;

    std::optional<qint64> m_count;
    SqlPageCache m_cache;
    bool m_writeBatch = false;
    bool m_keptWritten = false; // the cache holds rows as written, not as read

    // The open statement of a long sequential read, the position of the row
    // it gives next, and that row's predecessor's key, from which reading
    // resumes by key range when the statement has to be closed.
    std::optional<SqliteDirect::Cursor> m_stream;
    qint64 m_resumePos = -1;
    QVariantList m_resumeKey;
    RowId m_streamedId; // of the row the statement gave last

    // The statement fetch() ran last on SQLite, reset and kept for the
    // next fetch of the same text: a row read back after each write of a
    // row, the pages of reading on by key.
    std::optional<SqliteDirect::Cursor> m_fetched;
    QString m_fetchedSql;
    // The statement reading a row back by its key, made for the key
    // condition of the index order it was made in.
    struct ReadBack
    {
        QString condition;
        QString sql;
    };
    ReadBack m_readBack;
};

} // namespace dorvane
