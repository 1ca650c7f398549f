/*
 * Keeps the pivot bar's arrangement as one ordered list of entries, one per dimension, each tagged
 * with an axis and an open flag; move, toggle and swapAxes edit that list, and layout reads it
 * into the rows and columns a cube cross-tab uses.
 */
#include "cube/pivotstate.h"

#include <algorithm>

namespace dorvane {

PivotState::PivotState(int dimensionCount)
{
    for (int d = 0; d < dimensionCount; ++d)
        m_entries.push_back({d, d == 1 ? PivotAxis::Columns : PivotAxis::Rows, d < 2});
}

std::vector<PivotState::Entry> PivotState::entries(PivotAxis axis) const
{
    std::vector<Entry> list;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(list),
                 [axis](const Entry &e) { return e.axis == axis; });
    return list;
}

const PivotState::Entry &PivotState::entry(int dimension) const
{
    return *std::find_if(m_entries.begin(), m_entries.end(),
                         [dimension](const Entry &e) { return e.dimension == dimension; });
}

void PivotState::move(int dimension, PivotAxis axis, int position)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [dimension](const Entry &e) { return e.dimension == dimension; });
    if (it == m_entries.end())
        return;
    Entry moved = *it;
    // The entry is taken out first, so position counts the axis's other entries; e.g. with rows A,
    // B and columns C, moving C to rows at position 1 puts it before B: rows A, C, B.
    m_entries.erase(it);
    moved.axis = axis;
    moved.open = true;
    // Before the position-th entry of the axis, else after its last.
    int seen = 0;
    // A position of -1 or past the axis's last entry never matches, so the entry is appended after
    // every other entry, which makes it the axis's last.
    auto at = m_entries.end();
    for (auto e = m_entries.begin(); e != m_entries.end(); ++e) {
        if (e->axis != axis)
            continue;
        if (seen++ == position) {
            at = e;
            break;
        }
    }
    m_entries.insert(at, moved);
}

void PivotState::toggle(int dimension)
{
    setOpen(dimension, !entry(dimension).open);
}

void PivotState::setOpen(int dimension, bool open)
{
    for (Entry &e : m_entries) {
        if (e.dimension == dimension)
            e.open = open;
    }
}

void PivotState::swapAxes()
{
    for (Entry &e : m_entries)
        e.axis = e.axis == PivotAxis::Rows ? PivotAxis::Columns : PivotAxis::Rows;
}

PivotLayout PivotState::layout() const
{
    PivotLayout layout;
    for (const Entry &e : m_entries) {
        // Closed entries are left out, so the cross-tab sums over them.
        if (e.open)
            (e.axis == PivotAxis::Rows ? layout.rows : layout.columns).push_back(e.dimension);
    }
    layout.summary = m_summary;
    return layout;
}

} // namespace dorvane
