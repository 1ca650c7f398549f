#include "engine/filterview.h"

#include "engine/recordsource.h"

#include <algorithm>

namespace dorvane {

FilterView::FilterView(RecordSource *source, int recordSize, Predicate accept)
    : m_source(source), m_accept(std::move(accept)), m_scratch(recordSize)
{}

FilterView::FilterView(RecordSource *source, int recordSize, FieldPredicate accept)
    : m_source(source), m_acceptFields(std::move(accept))
{
    m_row.emplace(source, recordSize);
}

bool FilterView::scanNext()
{
    if (m_complete)
        return false;
    bool accepted = false;
    if (m_row) {
        if (m_source->openRow(m_scanned)) {
            m_row->next();
            accepted = m_acceptFields(*m_row);
        } else {
            m_complete = true;
        }
    } else if (m_source->readRow(m_scanned, m_scratch)) {
        accepted = m_accept(m_scratch);
    } else {
        m_complete = true;
    }
    if (m_complete)
        return false;
    if (accepted)
        m_map.push_back(m_scanned);
    ++m_scanned;
    return true;
}

void FilterView::scanPast(qint64 sourcePosition)
{
    while (m_scanned <= sourcePosition && scanNext()) {
    }
}

bool FilterView::has(qint64 index)
{
    if (index < 0)
        return false;
    while (qint64(m_map.size()) <= index) {
        if (!scanNext())
            return false;
    }
    return true;
}

qint64 FilterView::count()
{
    while (scanNext()) {
    }
    return qint64(m_map.size());
}

qint64 FilterView::indexOf(qint64 sourcePosition)
{
    if (sourcePosition < 0)
        return -1;
    scanPast(sourcePosition);
    auto it = std::lower_bound(m_map.begin(), m_map.end(), sourcePosition);
    return it != m_map.end() && *it == sourcePosition ? qint64(it - m_map.begin()) : -1;
}

qint64 FilterView::nearestIndex(qint64 sourcePosition)
{
    while ((m_map.empty() || m_map.back() < sourcePosition) && scanNext()) {
    }
    return qint64(std::lower_bound(m_map.begin(), m_map.end(), sourcePosition) - m_map.begin());
}

void FilterView::invalidateFrom(qint64 sourcePosition)
{
    if (sourcePosition < 0)
        sourcePosition = 0;
    m_map.erase(std::lower_bound(m_map.begin(), m_map.end(), sourcePosition), m_map.end());
    m_scanned = std::min(m_scanned, sourcePosition);
    m_complete = false;
}

} // namespace dorvane
