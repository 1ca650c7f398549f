#include "common/errors.h"
#include "engine/dataset.h"
#include "engine/filterview.h"

namespace dorvane {

// Rows of the current view ----------------------------------------------

bool DataSet::rowExists(qint64 index)
{
    if (index < 0)
        return false;
    return m_view ? m_view->has(index) : m_source->hasRow(index);
}

qint64 DataSet::viewCount()
{
    return m_view ? m_view->count() : m_source->rowCount();
}

qint64 DataSet::sourcePosition(qint64 index) const
{
    return m_view ? m_view->sourcePosition(index) : index;
}

qint64 DataSet::viewIndexOf(const RowId &id)
{
    if (!id.isValid())
        return -1;
    const qint64 position = m_source->positionOf(id);
    if (position < 0)
        return -1;
    return m_view ? m_view->indexOf(position) : position;
}

void DataSet::calculate(Record &record)
{
    if (m_calcFields.empty())
        return;
    for (Field *f : m_calcFields)
        assignNull(record[f->m_slot]);
    if (!m_events.onCalcFields)
        return;
    BufferScope scope(this, DataSetState::Calculating, &record);
    m_events.onCalcFields(*this);
}

void DataSet::readInto(qint64 index, Record &record)
{
    if (!m_source->readRow(sourcePosition(index), record))
        throw DatabaseError(QStringLiteral("Record not found"));
    calculate(record);
}

void DataSet::load(qint64 index)
{
    readInto(index, m_current);
    m_pos = index;
}

void DataSet::setEmpty()
{
    m_current.clearValues();
    m_current.rowId = RowId();
    m_pos = -1;
    m_bof = m_eof = true;
}

void DataSet::moveTo(qint64 index, bool bof, bool eof)
{
    load(index);
    m_bof = bof;
    m_eof = eof;
}

bool DataSet::tryMoveTo(qint64 index, bool bof, bool eof)
{
    if (!m_source->readRow(sourcePosition(index), m_current))
        return false;
    calculate(m_current);
    m_pos = index;
    m_bof = bof;
    m_eof = eof;
    return true;
}

bool DataSet::checkBrowseMode()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return true;
    notify(DataSource::Event::UpdateData);
    if (m_modified)
        return post();
    cancel();
    return true;
}

// Moving ---------------------------------------------------------------

void DataSet::first()
{
    checkActive();
    if (!checkBrowseMode())
        return;
    fire(m_events.beforeScroll);
    const qint64 old = m_pos;
    if (!rowExists(0) || !tryMoveTo(0, true, false))
        setEmpty();
    notify(DataSource::Event::Scroll, nullptr, old >= 0 && m_pos >= 0 ? m_pos - old : 0);
    fire(m_events.afterScroll);
}

void DataSet::last()
{
    checkActive();
    if (!checkBrowseMode())
        return;
    fire(m_events.beforeScroll);
    const qint64 old = m_pos;
    // Reading the last row can teach the source that there are fewer.
    qint64 count = viewCount();
    while (count > 0 && !tryMoveTo(count - 1, false, true)) {
        const qint64 now = viewCount();
        if (now >= count)
            throw DatabaseError(QStringLiteral("Record not found"));
        count = now;
    }
    if (count <= 0)
        setEmpty();
    notify(DataSource::Event::Scroll, nullptr, old >= 0 && m_pos >= 0 ? m_pos - old : 0);
    fire(m_events.afterScroll);
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

qint64 DataSet::moveBy(qint64 distance)
{
    checkActive();
    if (!checkBrowseMode())
        return 0;
    if (distance == 0 || m_pos < 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    fire(m_events.beforeScroll);
    const qint64 old = m_pos;
    const qint64 target = old + distance;
    if (distance > 0) {
        if (rowExists(target)) {
            moveTo(target, false, false);
        } else {
            // Past the end: stay on (or go to) the last record, at EOF.
            const qint64 lastIndex = viewCount() - 1;
            if (lastIndex != m_pos)
                load(lastIndex);
            m_bof = false;
            m_eof = true;
        }
    } else {
        if (target >= 0) {
            moveTo(target, false, false);
        } else {
            if (m_pos != 0)
                load(0);
            m_bof = true;
            m_eof = false;
        }
    }
    const qint64 moved = m_pos - old;
    notify(DataSource::Event::Scroll, nullptr, moved);
    fire(m_events.afterScroll);
    return moved;
}

bool DataSet::isEmpty()
{
    checkActive();
    return m_state != DataSetState::Insert && !rowExists(0);
}

qint64 DataSet::recordNumber() const
{
    if (!isActive() || m_state == DataSetState::Insert || m_pos < 0)
        return -1;
    return m_pos + 1;
}

void DataSet::setRecordNumber(qint64 number)
{
    checkActive();
    if (!checkBrowseMode())
        return;
    qint64 target = qMax<qint64>(number - 1, 0);
    if (!rowExists(target))
        target = viewCount() - 1;
    if (target < 0 || target == m_pos)
        return;
    scrollTo(target);
}

qint64 DataSet::recordCount()
{
    checkActive();
    return viewCount();
}

qint64 DataSet::unfilteredCount()
{
    checkActive();
    return m_source->rowCount();
}

qint64 DataSet::currentIndex() const
{
    if (!isActive())
        return -1;
    if (m_state == DataSetState::Insert)
        return m_insertIndex;
    return m_pos;
}

bool DataSet::gotoSourcePosition(qint64 position)
{
    if (position < 0)
        return false;
    const qint64 index = m_view ? m_view->nearestIndex(position) : position;
    if (!rowExists(index))
        return false;
    scrollTo(index);
    return true;
}

void DataSet::scrollTo(qint64 index)
{
    fire(m_events.beforeScroll);
    const qint64 old = m_pos;
    moveTo(index, false, false);
    notify(DataSource::Event::Scroll, nullptr, old >= 0 ? m_pos - old : 0);
    fire(m_events.afterScroll);
}

// After the rows changed ---------------------------------------------------

void DataSet::goFirstAfterChange()
{
    if (!checkBrowseMode())
        return;
    rebuildView();
    if (!rowExists(0) || !tryMoveTo(0, true, false))
        setEmpty();
    notify(DataSource::Event::DataSet);
    fire(m_events.afterScroll);
}

void DataSet::afterSourceRowsChanged(const RowId &id, bool keepRecord)
{
    const qint64 oldPos = m_pos;
    rebuildView();
    qint64 index = keepRecord ? viewIndexOf(id) : -1;
    if (keepRecord && index < 0 && oldPos >= 0) {
        index = oldPos;
        if (!rowExists(index))
            index = viewCount() - 1;
    }
    if (index < 0 && rowExists(0))
        index = 0;
    if (index >= 0)
        moveTo(index, index == 0 && !keepRecord, false);
    else
        setEmpty();
    notify(DataSource::Event::DataSet);
    fire(m_events.afterScroll);
}

void DataSet::invalidateView(qint64 fromSourcePosition)
{
    if (m_view)
        m_view->invalidateFrom(fromSourcePosition);
}

void DataSet::repositionAfterWrite(const RowId &id, qint64 changedFrom, qint64 fallbackIndex)
{
    const qint64 position = id.isValid() ? m_source->positionOf(id) : -1;
    if (position >= 0 && (changedFrom < 0 || position < changedFrom))
        changedFrom = position;
    invalidateView(changedFrom < 0 ? 0 : changedFrom);
    qint64 index = -1;
    if (position >= 0)
        index = m_view ? m_view->nearestIndex(position) : position;
    else
        index = fallbackIndex;
    if (!rowExists(index))
        index = viewCount() - 1;
    if (index >= 0)
        moveTo(index, false, false);
    else
        setEmpty();
}

} // namespace dorvane
