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
    const qint64 number = dataSet.recordNumber();
    if (number > 0)
        return number;
    return qMax<qint64>(trackedPosition, 0);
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
        m_lastState = ds->state();
        m_countAtInsert = -1;
        dataSetChanged();
        return;
    }
    m_position = -1;
    m_lastState = DataSetState::Inactive;
    changed();
}

void TMyPositionDataSetLink::stateChanged()
{
    DataSet *ds = dataSet();
    const DataSetState state = ds ? ds->state() : DataSetState::Inactive;
    const bool active = ds && ds->isActive();
    if (state == DataSetState::Insert && m_lastState != DataSetState::Insert && active)
        m_countAtInsert = ds->recordCount();
    // A posted insert adds a row: the new record stands one further on.
    if (m_lastState == DataSetState::Insert && state != DataSetState::Insert && active &&
        m_position >= 0 && ds->recordCount() > m_countAtInsert)
        m_position = qMin(m_position + 1, ds->recordCount());
    m_lastState = state;
    changed();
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
    }
    changed();
}

} // namespace dorvane
