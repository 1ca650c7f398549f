#pragma once

#include "cube/cube.h"

#include <vector>

namespace dorvane {

enum class PivotAxis { Rows, Columns };

// Where each dimension sits in the pivot bar: on rows or on columns, in
// order, open (shown) or closed (summed over); and the current summary.
// The pivot bar's gestures (drag, click, a button's menu) are these moves.
class PivotState
{
public:
    struct Entry
    {
        int dimension = 0;
        PivotAxis axis = PivotAxis::Rows;
        bool open = false;
    };

    PivotState() = default;
    // The opening arrangement: the first dimension open on rows, the
    // second open on columns, the others closed on rows.
    explicit PivotState(int dimensionCount);

    // The dimensions on an axis, in order.
    std::vector<Entry> entries(PivotAxis axis) const;
    const Entry &entry(int dimension) const;
    int summary() const { return m_summary; }
    void setSummary(int summary) { m_summary = summary; }

    // Puts a dimension at position (-1: the end) among the axis's
    // dimensions, open: what a drop or a menu's move does.
    void move(int dimension, PivotAxis axis, int position = -1);
    // Opens a closed dimension, closes an open one.
    void toggle(int dimension);
    void setOpen(int dimension, bool open);
    // Rows and columns swapped, each keeping its order.
    void swapAxes();

    PivotLayout layout() const;

private:
    std::vector<Entry> m_entries; // in order; an axis's order is its entries' order
    int m_summary = 0;
};

} // namespace dorvane
