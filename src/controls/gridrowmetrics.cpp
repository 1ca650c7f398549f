#include "controls/gridrowmetrics.h"

#include "common/errors.h"

namespace dorvane {

GridRowMetrics gridRowMetrics(int dataTextHeight, int titleTextHeight, int linesPerRow,
                              bool rowLines, int lineWidth)
{
    const int extra = rowLines ? lineWidth : 0;
    return GridRowMetrics{(dataTextHeight + 3 + extra) * linesPerRow, titleTextHeight + 4 + extra};
}

int gridShownRows(bool active, int clientHeight, int titleHeight, int rowHeight, qint64 recordCount)
{
    if (!active || rowHeight <= 0)
        return 2;
    qint64 rows = qMax(0, clientHeight - titleHeight) / rowHeight + 1;
    if (recordCount + 1 < rows)
        rows = recordCount + 1;
    return int(qMax<qint64>(rows, 1));
}

int spinLinesPerRow(int lines, bool up)
{
    return up ? qMin(lines + 1, kMaxLinesPerRow) : qMax(lines - 1, 1);
}

void checkLinesPerRow(int lines)
{
    if (lines <= 0)
        throw Error(QStringLiteral("Value must be greater than 0"));
}

} // namespace dorvane
