#pragma once

#include <QtGlobal>

namespace dorvane {

inline constexpr int kMaxLinesPerRow = 50;

// Row heights of a data grid from the text height of "Wg" in the grid's
// and the title's fonts.  With row lines the line width is added.
struct GridRowMetrics
{
    int dataRowHeight = 0;
    int titleRowHeight = 0;
};

GridRowMetrics gridRowMetrics(int dataTextHeight, int titleTextHeight, int linesPerRow,
                              bool rowLines, int lineWidth);

// The rows a data grid shows, the title row included: the whole data rows
// the client area holds plus the title, no more than the records plus the
// title; 2 without an active data set.
int gridShownRows(bool active, int clientHeight, int titleHeight, int rowHeight,
                  qint64 recordCount);

// The lines per row after a click on the spin button: one more up to 50,
// one less down to 1.
int spinLinesPerRow(int lines, bool up);

// Throws Error "Value must be greater than 0" for lines <= 0.
void checkLinesPerRow(int lines);

} // namespace dorvane
