#include "controls/myrecordcount.h"

#include "common/errors.h"

#include <QMouseEvent>

namespace dorvane {

TMyRecordCount::TMyRecordCount(QWidget *parent) : QLabel(parent)
{
    m_link.onChange = [this] { refreshText(); };
    setAutoFillBackground(false);
    refreshText();
}

void TMyRecordCount::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    refreshText();
}

void TMyRecordCount::setDataSource(DataSource *source)
{
    m_link.setDataSource(source);
    refreshText();
}

void TMyRecordCount::setMask(const QString &mask)
{
    m_mask = mask;
    refreshText();
}

qint64 TMyRecordCount::currentRowNumber() const
{
    DataSet *ds = m_link.dataSet();
    if (!ds)
        throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    return counterRowNumber(*ds, m_link.position());
}

void TMyRecordCount::refreshText()
{
    DataSet *ds = m_link.dataSet();
    if (!ds || !ds->isActive()) {
        setText(QString());
        return;
    }
    if (!m_connected) {
        setText(inactiveCounterText(m_link.lastCount));
        return;
    }
    qint64 count = 0;
    qint64 row = 0;
    try {
        count = counterRowCount(*ds);
        row = ds->isEmpty() ? 0 : currentRowNumber();
    } catch (const Error &) {
        // A driver that cannot count right now: show what is known.
        count = qMax<qint64>(m_link.lastCount, 0);
    }
    m_link.lastCount = count;
    setText(recordCounterText(m_mask, row, count));
}

void TMyRecordCount::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick)
        onClick(*this);
}

void TMyRecordCount::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    if (m_allowDblClick)
        setConnected(!m_connected);
}

} // namespace dorvane
