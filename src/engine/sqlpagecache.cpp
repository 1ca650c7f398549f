/*
 * Keeps the cached pages of a result in a map keyed by each page's first position, so the only
 * page that can hold a position is the last one starting at or before it. find looks a position
 * up; insert adds a page, replacing one with the same start and evicting the least recently used
 * pages until the row total fits maxRows. readSpan and nextChunk size the read for a miss from the
 * gap around it. locate searches pages for a row id and backs replaceRow and positionOf. m_last
 * points into the map, so it is cleared whenever its page is erased.
 */
#include "engine/sqlpagecache.h"

namespace dorvane {

// The m_last shortcut leaves lastUse as it was; only a hit through the map below stamps the page.
const SqlPage *SqlPageCache::find(qint64 position)
{
    // Sequential reading stays in one page most of the time.
    if (m_last && position >= m_last->start && position < m_last->end())
        return m_last;
    // upper_bound gives the first page starting after position, so the one before it is the only
    // candidate: with pages at 0 (128 rows) and 256, position 200 steps back to the page at 0, and
    // 200 >= 128 makes it a miss.
    auto it = m_pages.upper_bound(position);
    if (it == m_pages.begin())
        return nullptr;
    --it;
    if (position >= it->second.end())
        return nullptr;
    it->second.lastUse = ++m_clock;
    m_last = &it->second;
    return m_last;
}

// With no page at or before position the gap starts at 0; otherwise it starts at the end of the
// nearest page at or before it.
qint64 SqlPageCache::gapStart(qint64 position) const
{
    auto it = m_pages.upper_bound(position);
    if (it == m_pages.begin())
        return 0;
    --it;
    return it->second.end();
}

qint64 SqlPageCache::gapEnd(qint64 position) const
{
    auto it = m_pages.upper_bound(position);
    return it == m_pages.end() ? std::numeric_limits<qint64>::max() : it->first;
}

const SqlPage *SqlPageCache::insert(SqlPage page)
{
    // The clock only grows, so a larger lastUse always means a more recent use.
    page.lastUse = ++m_clock;
    const qint64 start = page.start;
    if (auto old = m_pages.find(start); old != m_pages.end()) {
        m_rows -= old->second.rows;
        if (m_last == &old->second)
            m_last = nullptr;
        m_pages.erase(old);
    }
    m_rows += page.rows;
    auto it = m_pages.emplace(start, std::move(page)).first;
    const SqlPage *added = &it->second;
    // The size check keeps the new page even when it alone has more rows than maxRows, and the
    // scan never picks it as the oldest.
    while (m_rows > m_maxRows && m_pages.size() > 1) {
        auto oldest = m_pages.end();
        for (auto p = m_pages.begin(); p != m_pages.end(); ++p) {
            if (&p->second != added &&
                (oldest == m_pages.end() || p->second.lastUse < oldest->second.lastUse))
                oldest = p;
        }
        m_rows -= oldest->second.rows;
        if (m_last == &oldest->second)
            m_last = nullptr;
        m_pages.erase(oldest);
    }
    m_last = added;
    return added;
}

void SqlPageCache::clear()
{
    m_pages.clear();
    m_rows = 0;
    m_last = nullptr;
    m_sequentialEnd = -1;
}

qint64 SqlPageCache::nextChunk(qint64 position)
{
    // A miss exactly where the last forward read ended doubles the chunk (128, 256, 512, up to
    // 4096); a miss anywhere else starts again at 128.
    m_chunk = position == m_sequentialEnd ? qMin(m_chunk * 2, kMaxChunkRows) : kPageRows;
    return m_chunk;
}

SqlPageCache::Span SqlPageCache::readSpan(qint64 position)
{
    const qint64 hi = gapEnd(position);
    const qint64 chunk = nextChunk(position);
    Span span;
    // Near the next page, the read ends at that page instead: page at 1000, miss at 950 gives
    // start max(gapStart, 872), and rows min(max(chunk, 79), 128) = 128 when the gap begins at or
    // before 872.
    span.start = hi - position < kPageRows ? qMax(gapStart(position), hi - kPageRows) : position;
    span.rows = qMin(qMax(chunk, position - span.start + 1), hi - span.start);
    return span;
}

std::pair<const SqlPage *, int> SqlPageCache::locate(const RowId &id) const
{
    // A data set asks for the row it works on, mostly the one after the row
    // found last, in the page read last: looked at first.
    const auto in = [this, &id](const SqlPage &page) {
        // The same hints are tried in every page, though m_lastIndex refers to m_last.
        for (const int hint : {m_lastIndex + 1, m_lastIndex}) {
            if (hint >= 0 && hint < page.rows && page.ids[size_t(hint)] == id)
                return hint;
        }
        for (int i = 0; i < page.rows; ++i) {
            if (page.ids[size_t(i)] == id)
                return i;
        }
        return -1;
    };
    if (m_last) {
        if (const int i = in(*m_last); i >= 0) {
            // m_lastIndex changes only on a hit in m_last, which is why it is mutable in this
            // const method.
            m_lastIndex = i;
            return {m_last, i};
        }
    }
    for (const auto &[start, page] : m_pages) {
        if (&page == m_last)
            continue;
        if (const int i = in(page); i >= 0)
            return {&page, i};
    }
    return {nullptr, -1};
}

bool SqlPageCache::replaceRow(const SqlPage &row)
{
    if (row.rows != 1)
        return false;
    const auto [found, index] = locate(row.ids.front());
    if (!found || found->width != row.width)
        return false;
    // Looked up again through the map to get a page that can be written; row index 3 of width 5
    // overwrites values 15 to 19.
    SqlPage &page = m_pages.at(found->start);
    std::copy(row.values.begin(), row.values.end(),
              page.values.begin() + qsizetype(index) * page.width);
    return true;
}

qint64 SqlPageCache::positionOf(const RowId &id) const
{
    const auto [page, index] = locate(id);
    return page ? page->start + index : -1;
}

} // namespace dorvane
