#pragma once

#include "cube/cube.h"

#include <QStringList>
#include <vector>

namespace dorvane {

// "Dimension properties" without its dialog: a working copy of the
// cube's dimension map, the date dimensions offered ("Dims": dates and
// date-times; a time of day has nothing to group by), and the grouping
// type ("BinType": 0 no grouping, 1 by year, 2 by quarter, 3 by month)
// of the one selected.  OK swaps the copy in; Cancel drops it.
class DimensionProperties
{
public:
    explicit DimensionProperties(const Cube &cube);

    static QString choices() { return QStringLiteral("No grouping;By year;By quarter;By month"); }
    QStringList names() const;
    // The list's row selected (-1: none); the grouping type to show.
    int select(int row);
    int selected() const { return m_selected; }
    // The grouping type chosen: stored in the copy for the selected
    // dimension; with none selected nothing changes.  The grouping type
    // the radio shows afterwards (-1: none).
    int choose(int binType);
    const DimensionMap &copy() const { return m_copy; }
    // Swaps the copy into the cube (OK).
    void apply(Cube &cube) const;

private:
    DimensionMap m_copy;
    std::vector<int> m_offered; // dimension of each row
    int m_selected = -1;
};

} // namespace dorvane
