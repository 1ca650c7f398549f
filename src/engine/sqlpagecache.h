#pragma once

#include "engine/record.h"

#include <QVariantList>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace dorvane {

// Paging of tables and query results: a jump reads kPageRows rows; reading
// on doubles the next page up to kMaxChunkRows; at most kCacheRows rows stay
// cached per source.
constexpr qint64 kPageRows = 128;
constexpr qint64 kMaxChunkRows = 4096;
constexpr qint64 kCacheRows = 16384;
// On SQLite, reading on past pages of kStreamChunk rows leaves the cache
// for one open statement, whose rows go straight to the reader.
constexpr qint64 kStreamChunk = 1024;
// Under a filter the first read takes this many rows: a filter often
// leaves fewer, and a read that comes short has found the end, so their
// count is known without a second pass over the table to count them.
constexpr qint64 kFilteredFirstRows = 1024;

// Rows start .. start + rows - 1 of a result, read in one statement, with
// the order keys of its first and last row so that the rows next to it can
// be read by key range.
struct SqlPage
{
    qint64 start = 0;
    int rows = 0;
    int width = 0;                // values per row
    std::vector<QVariant> values; // rows x width, field values
    std::vector<RowId> ids;       // one per row
    QVariantList firstKey;
    QVariantList lastKey;
    quint64 lastUse = 0;

    qint64 end() const { return start + rows; }
    // Copies the values and the id of a row the page holds into out.
    void copyRow(qint64 position, Record &out) const
    {
        const size_t i = size_t(position - start);
        const QVariant *row = values.data() + i * size_t(width);
        for (int f = 0; f < width; ++f)
            out[f] = row[f];
        out.rowId = ids[i];
    }
};

// The pages of a result held in memory, at most maxRows rows in all; the
// page used longest ago goes first.  Pages never overlap.
class SqlPageCache
{
public:
    explicit SqlPageCache(qint64 maxRows) : m_maxRows(maxRows) {}

    const SqlPage *find(qint64 position);
    // The free run of positions around one that no page holds:
    // [gapStart, gapEnd).  gapEnd is the largest qint64 when no page follows.
    qint64 gapStart(qint64 position) const;
    qint64 gapEnd(qint64 position) const;
    const SqlPage *insert(SqlPage page);
    void clear();
    bool isEmpty() const { return m_pages.empty(); }
    qint64 rowCount() const { return m_rows; }
    // The position of the first cached row with this id, or -1.
    qint64 positionOf(const RowId &id) const;
    // Puts the values of row (a one-row page) in place of the cached row
    // with its id, which keeps its position; false when no page holds it.
    bool replaceRow(const SqlPage &row);

    // Read-ahead.  nextChunk: how many rows a read for a miss at position
    // takes - twice the last (up to kMaxChunkRows) when reading goes on
    // where the last forward read ended, kPageRows after a jump.
    qint64 nextChunk(qint64 position);
    qint64 chunk() const { return m_chunk; }
    // Where the last forward read ended (-1 after clear()).
    qint64 sequentialEnd() const { return m_sequentialEnd; }
    void readForwardTo(qint64 end) { m_sequentialEnd = end; }
    // The rows [start, start + rows) to read for a miss at position, from
    // position on; just before a cached page (reading backwards), the page
    // that ends there, so that the next steps back are cached too.
    struct Span
    {
        qint64 start = 0;
        qint64 rows = 0;
    };
    Span readSpan(qint64 position);

private:
    std::map<qint64, SqlPage> m_pages; // by start
    // The page and index of the first cached row with this id (null, -1
    // when none).
    std::pair<const SqlPage *, int> locate(const RowId &id) const;

    qint64 m_maxRows;
    qint64 m_rows = 0;
    quint64 m_clock = 0;
    const SqlPage *m_last = nullptr;
    mutable int m_lastIndex = -1; // where locate() last found a row in m_last
    qint64 m_chunk = kPageRows;
    qint64 m_sequentialEnd = -1;
};

} // namespace dorvane
