#pragma once

#include "engine/fielddef.h"
#include "engine/record.h"
#include "engine/recordsource.h"

#include <QDateTime>
#include <QHash>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3_context;

namespace dorvane::sqlover {

// A key order of a table that a statement can be answered from: rows with
// given values of the leading key columns, optionally limited by a range of
// the next one, found without reading the others.
struct KeyOrder
{
    QString indexName;  // for TableSource::setIndexName; empty: the primary key
    QList<int> columns; // field slots of the key, in key order
    bool unique = false;
    // Per key column: whether a range (<, >, BETWEEN) can be looked up, and
    // whether rows come out in the order SQLite sorts that column in
    // (nulls first, text by its UTF-8 bytes).  Text in code-page byte order
    // or without regard to case can be looked up by equality only.
    QList<bool> rangeable;
    QList<bool> ordered;
    bool reversible = false; // can be read backwards (ORDER BY ... DESC)
    // Looked up in values the format keeps sorted itself, rows read field
    // by field: costs what rows read in file order cost.
    bool direct = false;
};

// What a cursor is to visit.
struct ScanPlan
{
    enum Kind { Natural, Key, RowId };
    Kind kind = Natural;
    int key = -1;    // into OverTable::keys()
    QVariantList eq; // values of the leading key columns
    // A range of the next key column; inclusive even where the statement
    // is not (SQLite checks every row again).
    std::optional<QVariant> low;
    std::optional<QVariant> high;
    bool reverse = false;
    qint64 rowId = 0;
    bool empty = false; // nothing can match
};

// The table source a virtual table reads and writes through, shared by its
// cursors.  Cursors that change its index and range say so here, so that
// each puts back what it needs before reading.
class SharedSource
{
public:
    explicit SharedSource(std::unique_ptr<TableSource> source) : m_source(std::move(source)) {}
    TableSource &source() { return *m_source; }
    // Puts the index and range back if another user changed them.
    void use(const void *owner, const QString &indexName, const QVariantList &start,
             const QVariantList &end, bool ranged);
    // Forget who set the state (after a write, which may move rows).
    void invalidate() { m_owner = nullptr; }

private:
    std::unique_ptr<TableSource> m_source;
    const void *m_owner = nullptr;
};

class OverCursor;

// One table file as SQLite sees it.  Reading goes through the format's own
// layer (its locks, caches and index views); the formats that can read
// single fields from raw records do so instead of decoding whole rows.
class OverTable
{
public:
    virtual ~OverTable() = default;

    const FieldDefs &columns() const { return m_columns; }
    const std::vector<KeyOrder> &keys() const { return m_keys; }
    // Whether a float column holds whole numbers that SQL sees as integers
    // (see resultValue).
    bool wholeNumbers(int slot) const
    {
        return size_t(slot) < m_wholeNumbers.size() && m_wholeNumbers[size_t(slot)];
    }
    // Rows, read from the header: the planner's estimate.
    virtual qint64 estimatedRows() = 0;
    // A statement starts: changes made by other programs become visible.
    virtual void beginStatement() = 0;
    virtual std::unique_ptr<OverCursor> openCursor() = 0;

    std::shared_ptr<SharedSource> shared() const { return m_shared; }

    // The row id SQLite knows a row by (1-based record numbers, or numbers
    // handed out for key values).
    virtual qint64 rowIdOfSourceId(const RowId &id);

    // Whether a row keeps its row id while other rows are written (dBASE
    // record numbers, keyed Paradox rows): only then can a result stay live.
    virtual bool stableRowIds() const = 0;
    // Writing, through the table source (its locks and index upkeep).
    // Records hold every column; ids are SQLite's.  Throws DatabaseError,
    // the table unchanged.
    bool readRowById(qint64 rowId, Record &out);
    qint64 insertRow(const Record &values);
    // The row's id afterwards (a new key is a new row id).
    qint64 updateRow(qint64 rowId, const Record &values);
    void deleteRow(qint64 rowId);

protected:
    explicit OverTable(std::unique_ptr<TableSource> source);
    // Where a row stands in the source's file order (no index, no range);
    // -1 when it is gone.
    virtual qint64 sourcePositionOf(qint64 rowId) = 0;
    // The table's files were written by us: nothing for the next statement
    // to reload.
    virtual void wrote() {}
    qint64 idOfKey(const QByteArray &key);
    Record existingRow(qint64 rowId); // throws when the row is gone
    void written();
    const QByteArray *keyOfId(qint64 id) const;

    std::shared_ptr<SharedSource> m_shared;
    FieldDefs m_columns;
    std::vector<KeyOrder> m_keys;
    std::vector<bool> m_wholeNumbers; // by column; none when empty

private:
    QHash<QByteArray, qint64> m_idOfKey;
    std::vector<QByteArray> m_keyOfId;
};

// A position among the rows of a plan.
class OverCursor
{
public:
    virtual ~OverCursor() = default;
    // Throws DatabaseError.
    virtual void start(const ScanPlan &plan) = 0;
    virtual bool atEnd() const = 0;
    virtual void next() = 0;
    virtual void column(int slot, sqlite3_context *ctx) = 0;
    virtual qint64 rowId() = 0;
};

// Reads through the TableSource interface: index order and range, whole
// rows.  Used for the orders a format's fast reader does not cover.
class SourceCursor : public OverCursor
{
public:
    explicit SourceCursor(OverTable &table) : m_table(table), m_shared(table.shared()) {}

    void start(const ScanPlan &plan) override;
    bool atEnd() const override { return m_at >= m_count || m_at < 0; }
    void next() override;
    void column(int slot, sqlite3_context *ctx) override;
    qint64 rowId() override;

private:
    void useState();
    void load();

    OverTable &m_table;
    std::shared_ptr<SharedSource> m_shared;
    QString m_index;
    QVariantList m_start;
    QVariantList m_end;
    bool m_ranged = false;
    bool m_reverse = false;
    qint64 m_count = 0;
    qint64 m_step = 0; // rows visited
    qint64 m_at = 0;   // position in the source
    Record m_row;
    bool m_loaded = false;
};

// The table of a format, by the kind of source the format opened.
std::unique_ptr<OverTable> makeOverTable(std::unique_ptr<TableSource> source);

} // namespace dorvane::sqlover
