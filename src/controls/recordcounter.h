#pragma once

#include "engine/datalink.h"
#include "engine/dataset.h"

#include <QString>
#include <functional>

namespace dorvane {

// The counter's text: the mask's first "#R" becomes the current row number
// and its first "#N" the row count.  R is 0 for an empty data set, never
// above N and never negative; with one row it is 1.
QString recordCounterText(const QString &mask, qint64 row, qint64 count);
// "<Inactive>" or "<Inactive [count]>" while disconnected.
QString inactiveCounterText(qint64 lastCount);

// A data link that also follows the position of the current record: the
// data set's record number where it has one, else the distances scrolled.
// Every change calls onChange.
class TMyPositionDataSetLink : public DataLink
{
public:
    // -1 while inactive.
    qint64 position() const { return m_position; }
    // The count last read by the counter; -1 when unknown.
    qint64 lastCount = -1;
    std::function<void()> onChange;

protected:
    void activeChanged() override;
    void stateChanged() override;
    void scrolled(long long distance) override;
    void dataSetChanged() override;
    void recordChanged(Field *) override { changed(); }
    void layoutChanged() override { changed(); }

private:
    void changed();
    void follow();

    qint64 m_position = -1;
};

// The current row number the counter shows: while inserting, the row the
// new record shows at (count + 1 for an append); else the data set's record
// number, or the tracked position when the data set has none (0 when that
// is unknown).  Throws "Cannot perform this operation on a closed dataset".
qint64 counterRowNumber(DataSet &dataSet, qint64 trackedPosition);
// The row count the counter shows: the record count, plus the record being
// inserted.
qint64 counterRowCount(DataSet &dataSet);

} // namespace dorvane
