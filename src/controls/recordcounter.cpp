#include "controls/recordcounter.h"

#include "common/errors.h"

namespace dorvane {

QString recordCounterText(const QString &mask, qint64 row, qint64 count)
{
    qint64 r = count <= 0 ? 0 : row;
    // A row number that is unknown (negative) shows as 0, never as the last.
    if (r < 0)
        r = 0;
    if (r > count)
        r = count;
    if (count == 1)
        r = 1;
    QString text = mask;
    const qsizetype at = text.indexOf(QLatin1String("#R"));
    if (at >= 0)
        text.replace(at, 2, QString::number(r));
    const qsizetype atN = text.indexOf(QLatin1String("#N"));
    if (atN >= 0)
        text.replace(atN, 2, QString::number(count));
    return text;
}

QString inactiveCounterText(qint64 lastCount)
{
    if (lastCount < 0)
        return QStringLiteral("<Inactive>");
    return QStringLiteral("<Inactive [%1]>").arg(lastCount);
}

qint64 counterRowNumber(DataSet &dataSet, qint64 trackedPosition)
{
    if (!dataSet.isActive())
        throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // A record being inserted has no number yet: it counts as the row it
    // shows at, one after the last for an append.
    if (dataSet.state() == DataSetState::Insert)
        return dataSet.currentIndex() + 1;
    const qint64 number = dataSet.recordNumber();
    if (number > 0)
        return number;
    return qMax<qint64>(trackedPosition, 0);
}

qint64 counterRowCount(DataSet &dataSet)
{
    const qint64 count = dataSet.recordCount();
    // The unposted record is shown among the rows, so it is counted too:
    // appending to ten rows reads "11 of 11", and a cancel goes back to 10.
    return dataSet.state() == DataSetState::Insert ? count + 1 : count;
}

void TMyPositionDataSetLink::changed()
{
    if (onChange)
        onChange();
}

void TMyPositionDataSetLink::activeChanged()
{
    DataSet *ds = dataSet();
    if (ds && ds->isActive()) {
        lastCount = -1;
        m_position = 1;
        dataSetChanged();
        return;
    }
    m_position = -1;
    changed();
}

void TMyPositionDataSetLink::stateChanged()
{
    // Entering insert state does not move the tracked position, so that a
    // cancel comes back to it; a post lands the record wherever its key
    // sorts, which the data set's own number tells.
    follow();
    changed();
}

void TMyPositionDataSetLink::follow()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive() || m_position == -1)
        return;
    const qint64 number = ds->recordNumber();
    if (number > 0)
        m_position = number;
}

void TMyPositionDataSetLink::scrolled(long long distance)
{
    if (m_position != -1)
        m_position += distance;
    DataSet *ds = dataSet();
    if (m_position == 0 && ds && ds->isActive() && !ds->isEmpty())
        m_position = 1;
    changed();
}

void TMyPositionDataSetLink::dataSetChanged()
{
    DataSet *ds = dataSet();
    if (ds && ds->isActive() && m_position != -1) {
        if (ds->bof())
            m_position = 1;
        else if (ds->eof())
            m_position = ds->recordCount();
        follow();
    }
    changed();
}

} // namespace dorvane
