#include "common/errors.h"
#include "engine/dataset.h"
#include "engine/filterview.h"
#include "engine/valueconvert.h"

namespace dorvane {

bool DataSet::canModify() const
{
    return isActive() && m_source->canModify();
}

void DataSet::checkCanModify() const
{
    if (!canModify())
        throw DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::edit()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (isEmpty()) {
        insert();
        return;
    }
    checkCanModify();
    fire(m_events.beforeEdit);
    lockCurrentRow();
    m_old = m_current;
    m_state = DataSetState::Edit;
    m_modified = false;
    notify(DataSource::Event::State);
    fire(m_events.afterEdit);
}

bool DataSet::hasRecordLocks() const
{
    return isActive() && m_source && m_source->hasRowLocks();
}

void DataSet::lockCurrentRow()
{
    if (!m_source->hasRowLocks())
        return;
    const RowId id = m_current.rowId;
    if (!m_source->lockRow(id))
        throw DatabaseError(QStringLiteral("Record locked by another user."));
    m_lockedRow = id;
    m_rowLocked = true;
    try {
        // The edit starts from what is stored now, not from what was read
        // before another user's change.
        const qint64 position = sourcePosition(m_pos);
        if (m_source->positionOf(id) == position) {
            Record fresh = m_current;
            if (m_source->readRow(position, fresh) && fresh.rowId == id) {
                bool changed = false;
                for (int i = 0; i < fresh.size() && !changed; ++i)
                    changed = fresh.at(i) != m_current.at(i);
                if (changed) {
                    calculate(fresh);
                    m_current = std::move(fresh);
                    notify(DataSource::Event::Record);
                }
            }
        } else {
            // Moved or gone: show the table as it is now.
            afterSourceRowsChanged(id, true);
            if (m_current.rowId != id)
                throw DatabaseError(QStringLiteral("Record changed by another user."));
        }
    } catch (...) {
        unlockRow();
        throw;
    }
}

void DataSet::unlockRow()
{
    if (!m_rowLocked)
        return;
    m_rowLocked = false;
    if (m_source)
        m_source->unlockRow(std::exchange(m_lockedRow, RowId()));
}

void DataSet::append()
{
    beginInsert(true);
}

void DataSet::insert()
{
    beginInsert(false);
}

void DataSet::beginInsert(bool append)
{
    checkActive();
    if (!checkBrowseMode())
        return;
    checkCanModify();
    fire(m_events.beforeInsert);
    fire(m_events.beforeScroll);
    m_insertAppend = append;
    m_insertIndex = (append || m_pos < 0) ? viewCount() : m_pos;
    if (m_insertIndex < 0)
        m_insertIndex = 0;
    m_old = m_current;
    m_current.clearValues();
    m_current.rowId = RowId();
    m_state = DataSetState::Insert;
    try {
        calculate(m_current);
        if (m_events.onNewRecord)
            m_events.onNewRecord(*this);
    } catch (...) {
        m_state = DataSetState::Browse;
        m_current = m_old;
        throw;
    }
    // Defaults alone do not make a record worth keeping: leaving it without
    // typing anything cancels it.
    m_modified = false;
    m_bof = m_eof = false;
    notify(DataSource::Event::State);
    fire(m_events.afterInsert);
    fire(m_events.afterScroll);
}

void DataSet::checkRequired() const
{
    for (Field *f : m_fields) {
        if (!f->isCalculated() && f->isRequired() && m_current.isNull(f->m_slot) &&
            f->dataType() != FieldType::AutoInc)
            throw DatabaseError(
                QStringLiteral("Field '%1' must have a value").arg(f->displayLabel()));
    }
}

bool DataSet::post()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return true;
    notify(DataSource::Event::UpdateData);
    checkRequired();
    fire(m_events.beforePost);
    const bool inserting = m_state == DataSetState::Insert;
    const qint64 oldPosition = inserting || m_pos < 0 ? -1 : sourcePosition(m_pos);
    RowId id;
    for (;;) {
        try {
            id = inserting ? m_source->insertRow(m_current)
                           : m_source->updateRow(m_current.rowId, m_old, m_current);
            break;
        } catch (const DatabaseError &e) {
            const PostErrorAction action =
                m_events.onPostError ? m_events.onPostError(*this, e) : PostErrorAction::Fail;
            if (action == PostErrorAction::Retry)
                continue;
            if (action == PostErrorAction::Abort)
                return false;
            throw;
        }
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    unlockRow();
    repositionAfterWrite(id, oldPosition, inserting ? m_insertIndex : m_pos);
    notify(DataSource::Event::State);
    notify(DataSource::Event::DataSet);
    fire(m_events.afterPost);
    return true;
}

void DataSet::cancel()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    fire(m_events.beforeCancel);
    const bool inserting = m_state == DataSetState::Insert;
    m_state = DataSetState::Browse;
    m_modified = false;
    unlockRow();
    if (rowExists(m_pos)) {
        load(m_pos);
        m_bof = m_bof && m_pos == 0;
    } else if (!rowExists(0) || !tryMoveTo(0, true, false)) {
        setEmpty();
    }
    notify(DataSource::Event::State);
    if (!inserting)
        notify(DataSource::Event::Record);
    fire(m_events.afterCancel);
}

void DataSet::deleteRecord()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_pos < 0 || !rowExists(m_pos))
        throw DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    checkCanModify();
    fire(m_events.beforeDelete);
    fire(m_events.beforeScroll);
    const bool editing = m_state == DataSetState::Edit;
    const qint64 position = sourcePosition(m_pos);
    if (!editing)
        lockCurrentRow();
    try {
        m_source->deleteRow(m_current.rowId, editing ? m_old : m_current);
    } catch (...) {
        if (!editing)
            unlockRow();
        throw;
    }
    m_state = DataSetState::Browse;
    m_modified = false;
    unlockRow();
    invalidateView(position);
    if (rowExists(m_pos))
        moveTo(m_pos, false, false);
    else if (viewCount() > 0)
        moveTo(viewCount() - 1, false, true);
    else
        setEmpty();
    if (editing)
        notify(DataSource::Event::State);
    notify(DataSource::Event::DataSet);
    fire(m_events.afterDelete);
    fire(m_events.afterScroll);
}

void DataSet::appendRecord(const QVariantList &values)
{
    append();
    try {
        for (int i = 0; i < values.size() && i < fieldCount(); ++i) {
            Field *f = field(i);
            if (f->isCalculated() || (f->isReadOnly() && !values[i].isValid()))
                continue;
            f->setValue(values[i]);
        }
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

// Field values ---------------------------------------------------------

const QVariant &DataSet::fieldValue(const Field &field) const
{
    if (!m_active)
        throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    return m_active->at(field.m_slot);
}

void DataSet::checkWritable(const Field &field) const
{
    switch (m_state) {
    case DataSetState::Calculating:
        if (field.isCalculated())
            return;
        break;
    case DataSetState::Edit:
    case DataSetState::Insert:
        if (field.isCalculated())
            break;
        if (field.isReadOnly())
            break;
        return;
    case DataSetState::Inactive:
        throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    default:
        if (!field.isCalculated())
            throw DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
        break;
    }
    throw DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field.displayLabel()));
}

void DataSet::setFieldValue(Field &field, const QVariant &value)
{
    checkWritable(field);
    QVariant converted = toFieldValue(value, field.dataType(), formatSettings());
    // Strings longer than the field are cut, as the table would store them.
    if (field.dataType() == FieldType::String && field.size() > 0 && converted.isValid()) {
        QString *text = static_cast<QString *>(converted.data());
        if (text->size() > field.size())
            text->truncate(field.size());
    }
    (*m_active)[field.m_slot] = std::move(converted);
    if (m_state == DataSetState::Calculating)
        return;
    m_modified = true;
    calculate(m_current);
    notify(DataSource::Event::Record, &field);
}

} // namespace dorvane
