#include "dialogs/leveleditor.h"

#include <algorithm>
#include <utility>

namespace dorvane {

namespace {

// Empty levels between the lowest and the highest of normalised entries.
template <class Entries> int gaps(const Entries &entries)
{
    int count = 0;
    for (size_t i = 1; i < entries.size(); ++i)
        count += std::max(0, entries[i].level - entries[i - 1].level - 1);
    return count;
}

} // namespace

LevelEditor::LevelEditor(LevelItems items) : m_items(std::move(items))
{
    for (int i = 0; i < m_items.count; ++i)
        m_entries.push_back(Entry{i, {}, 0, 0});
    normalise();
}

QString LevelEditor::cell(int row, int column) const
{
    if (row == 0)
        return column < 1 ? QString()
                          : QString::number(column - 1) +
                                (hasProperties() ? QStringLiteral("...") : QString());
    return column >= 1 && column == textColumn(row) ? m_entries[size_t(row - 1)].text : QString();
}

void LevelEditor::setColumnWidth(int column, int width)
{
    if (column >= 0 && column < int(m_widths.size()))
        m_widths[size_t(column)] = width;
}

int LevelEditor::itemAt(int row) const
{
    return row >= 1 && row < rowCount() ? m_entries[size_t(row - 1)].item : -1;
}

int LevelEditor::textColumn(int row) const
{
    return row >= 1 && row < rowCount() ? m_entries[size_t(row - 1)].level + 1 : -1;
}

int LevelEditor::rowOf(int item) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].item == item)
            return int(i) + 1;
    }
    return -1;
}

void LevelEditor::fitWidths()
{
    int top = 0;
    for (const Entry &e : m_entries)
        top = std::max(top, e.level);
    if (m_widths.empty())
        m_widths.push_back(kHandleWidth);
    m_widths.resize(size_t(top + 2), kDefaultWidth);
}

void LevelEditor::read()
{
    for (Entry &e : m_entries) {
        const LevelItems::Place place = m_items.describe(e.item);
        e.text = place.text.left(kMaxText);
        e.level = place.level;
        e.order = place.order;
    }
}

// By level, then order (ties keep their list order); the lowest level
// becomes 0 and the others move with it; orders count each level's items
// from 0.
void LevelEditor::normalised(std::vector<Entry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return std::pair(a.level, a.order) < std::pair(b.level, b.order);
    });
    if (entries.empty())
        return;
    const int base = entries.front().level;
    int previous = base;
    int order = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry &e = entries[i];
        order = i > 0 && e.level == previous ? order + 1 : 0;
        previous = e.level;
        e.level -= base;
        e.order = order;
    }
}

// Takes the plan's list order and tells the owner every place that changed,
// then reads back what the owner made of it.
void LevelEditor::apply(std::vector<Entry> plan)
{
    std::vector<std::pair<int, int>> was(size_t(m_items.count));
    for (const Entry &e : m_entries)
        was[size_t(e.item)] = {e.level, e.order};
    m_entries = std::move(plan);
    for (const Entry &e : m_entries) {
        if (was[size_t(e.item)] != std::pair(e.level, e.order))
            m_items.set(e.item, e.level, e.order);
    }
    read();
}

template <class F> void LevelEditor::transaction(F &&gesture)
{
    const std::vector<Entry> before = m_entries;
    const std::function<void()> restore = m_items.snapshot ? m_items.snapshot() : nullptr;
    try {
        gesture();
    } catch (...) {
        if (restore) {
            restore();
        } else {
            for (const Entry &e : before) {
                try {
                    m_items.set(e.item, e.level, e.order);
                } catch (...) {
                    // Put back what can be; the first refusal is the one told.
                }
            }
        }
        m_entries = before;
        fitWidths();
        throw;
    }
    fitWidths();
}

void LevelEditor::normalise()
{
    read();
    std::vector<Entry> plan = m_entries;
    normalised(plan);
    transaction([&] { apply(std::move(plan)); });
}

int LevelEditor::moveRow(int from, int to)
{
    m_changed = false;
    const int item = itemAt(from);
    if (item < 0 || itemAt(to) < 0 || from == to)
        return from;
    std::vector<Entry> plan = m_entries;
    const Entry moved = plan[size_t(from - 1)];
    plan.erase(plan.begin() + (from - 1));
    plan.insert(plan.begin() + (to - 1), moved);
    // Within each level the list order is the order.
    std::vector<int> next(size_t(columnCount()), 0);
    for (Entry &e : plan)
        e.order = next[size_t(e.level)]++;
    normalised(plan);
    transaction([&] { apply(std::move(plan)); });
    m_changed = true;
    return rowOf(item);
}

int LevelEditor::changeLevel(int row, int delta)
{
    m_changed = false;
    const int item = itemAt(row);
    if (item < 0 || delta == 0)
        return row;
    std::vector<Entry> plan = m_entries;
    plan[size_t(row - 1)].level += delta;
    normalised(plan);
    // A gesture may not empty a level between others; gaps that were there
    // before may stay (or be closed).
    if (gaps(plan) > gaps(m_entries))
        return row;
    transaction([&] { apply(std::move(plan)); });
    m_changed = true;
    return rowOf(item);
}

bool LevelEditor::headerPressed(int column, bool rightButton)
{
    if (!hasProperties() || column < 1 || column >= columnCount())
        return false;
    m_headerColumn = column;
    if (rightButton)
        return true;
    m_items.properties(column - 1);
    return false;
}

void LevelEditor::propertiesChosen()
{
    if (hasProperties() && m_headerColumn >= 1)
        m_items.properties(m_headerColumn - 1);
}

} // namespace dorvane
