#include "engine/dataset.h"

#include "common/errors.h"
#include "engine/aliascatalog.h"
#include "engine/database.h"
#include "engine/filterview.h"
#include "engine/session.h"

#include <algorithm>

namespace dorvane {

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet()
{
    // Handlers and links must not run against a half-destroyed object.
    m_events = DataSetEvents();
    m_state = DataSetState::Inactive;
    m_source.reset();
    m_view.reset();
    for (DataSource *source : m_sources) {
        source->m_dataSet = nullptr;
        source->notify(DataSource::Event::Active);
    }
    if (m_database)
        m_database->removeDataSet(this);
}

void DataSet::fire(const DataSetEvents::Handler &handler)
{
    if (handler)
        handler(*this);
}

void DataSet::notify(DataSource::Event event, Field *field, long long distance)
{
    if (m_disableCount > 0) {
        if (event == DataSource::Event::Active)
            m_pendingActive = true;
        else if (event != DataSource::Event::UpdateData)
            m_pendingChange = true;
        if (event != DataSource::Event::UpdateData)
            return;
    }
    for (size_t i = 0; i < m_sources.size(); ++i)
        m_sources[i]->notify(event, field, distance);
}

void DataSet::addSource(DataSource *source)
{
    m_sources.push_back(source);
}

void DataSet::removeSource(DataSource *source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void DataSet::checkActive() const
{
    if (!isActive())
        throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void DataSet::checkInactive() const
{
    if (isActive())
        throw DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

void DataSet::setDatabase(Database *database)
{
    if (database == m_database)
        return;
    close();
    if (m_database)
        m_database->removeDataSet(this);
    m_database = database;
    if (m_database)
        m_database->addDataSet(this);
}

Connection &DataSet::databaseConnection(const QString &owner) const
{
    if (!m_database)
        throw DatabaseError(QStringLiteral("%1 has no database").arg(owner));
    if (!m_database->isConnected() && !m_database->connect())
        throw DatabaseError(
            QStringLiteral("Database %1 is not connected").arg(m_database->databaseName()));
    return *m_database->connection();
}

const FormatSettings &DataSet::formatSettings() const
{
    if (m_formatSettings)
        return *m_formatSettings;
    if (m_database && m_database->session())
        return m_database->session()->formatSettings();
    static const FormatSettings standard = FormatSettings::standard();
    return standard;
}

void DataSet::setFormatSettings(const FormatSettings &settings)
{
    m_formatSettings = settings;
}

QString DataSet::databaseKey() const
{
    if (!m_database)
        return QString();
    if (!m_database->aliasName().isEmpty())
        return m_database->aliasName();
    QStringList parts{m_database->driverName()};
    for (const QString &param : m_database->params())
        parts.append(paramWithoutSecrets(param));
    return parts.join(u'|');
}

// Opening -----------------------------------------------------------------

void DataSet::open()
{
    if (isActive())
        return;
    fire(m_events.beforeOpen);
    try {
        m_source = openSource();
        bindFields();
        FilterExpression filter = FilterExpression::parse(m_filterText);
        bindFilter(filter);
        m_filter = std::move(filter);
        m_state = DataSetState::Browse;
        m_modified = false;
        rebuildView();
        if (!rowExists(0) || !tryMoveTo(0, true, false))
            setEmpty();
    } catch (...) {
        m_state = DataSetState::Inactive;
        m_filterInSource = false;
        m_view.reset();
        m_source.reset();
        unbindFields();
        throw;
    }
    notify(DataSource::Event::Active);
    fire(m_events.afterOpen);
    fire(m_events.afterScroll);
}

void DataSet::close()
{
    if (!isActive())
        return;
    fire(m_events.beforeClose);
    m_state = DataSetState::Inactive;
    m_filterInSource = false;
    m_pos = -1;
    m_bof = m_eof = true;
    m_modified = false;
    // Links (grids, record views) let go of the fields while they still
    // exist: a grid reads its columns' fields as it resets.
    notify(DataSource::Event::Active);
    unlockRow();
    m_view.reset();
    m_source.reset();
    unbindFields();
    sourceClosed();
    fire(m_events.afterClose);
}

void DataSet::setActive(bool active)
{
    if (active)
        open();
    else
        close();
}

void DataSet::refresh()
{
    checkActive();
    if (!checkBrowseMode())
        return;
    const RowId id = m_current.rowId;
    m_source->refresh();
    afterSourceRowsChanged(id, true);
}

void DataSet::recalculate()
{
    checkActive();
    if (m_state != DataSetState::Browse || m_pos < 0)
        return;
    calculate(m_current);
    // Views keep rows they read before: all of them may show other values.
    notify(DataSource::Event::DataSet);
}

void DataSet::flushBuffers()
{
    checkActive();
    m_source->flush();
}

void DataSet::beginWriteBatch()
{
    checkActive();
    m_source->beginWriteBatch();
}

void DataSet::endWriteBatch()
{
    if (!isActive() || !m_source->endWriteBatch())
        return;
    if (m_state == DataSetState::Browse)
        afterSourceRowsChanged(m_current.rowId, true);
}

// Structure ---------------------------------------------------------------

FieldDefs DataSet::fieldDefs()
{
    return isActive() ? m_source->fieldDefs() : loadFieldDefs();
}

Field *DataSet::findField(QStringView name) const
{
    for (Field *f : m_fields) {
        if (name.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
            return f;
    }
    return nullptr;
}

Field *DataSet::fieldByName(QStringView name) const
{
    Field *f = findField(name);
    if (!f)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

Field *DataSet::createField(const QString &fieldName)
{
    checkInactive();
    auto f = std::unique_ptr<Field>(
        new Field(this, FieldDef(fieldName, FieldType::Unknown), Field::Kind::Data));
    f->m_persistent = true;
    m_persistentFields.push_back(std::move(f));
    unbindFields();
    return m_persistentFields.back().get();
}

Field *DataSet::createCalculatedField(const QString &name, FieldType type, int size)
{
    checkInactive();
    auto f = std::unique_ptr<Field>(
        new Field(this, FieldDef(name, type, size), Field::Kind::Calculated));
    f->m_persistent = true;
    m_persistentFields.push_back(std::move(f));
    unbindFields();
    return m_persistentFields.back().get();
}

void DataSet::clearFields()
{
    checkInactive();
    m_fields.clear();
    m_calcFields.clear();
    m_persistentFields.clear();
}

void DataSet::bindFields()
{
    ++m_fieldsGeneration;
    const FieldDefs defs = m_source->fieldDefs();
    m_sourceFieldCount = int(defs.size());
    m_defaultFields.clear();
    m_fields.clear();
    m_calcFields.clear();
    const bool persistentData = std::any_of(m_persistentFields.begin(), m_persistentFields.end(),
                                            [](const auto &f) { return !f->isCalculated(); });
    if (!persistentData) {
        for (int i = 0; i < defs.size(); ++i) {
            auto f = std::unique_ptr<Field>(new Field(this, defs[i], Field::Kind::Data));
            f->m_sourceNo = i;
            f->m_slot = i;
            f->m_readOnly = defs[i].type == FieldType::AutoInc;
            m_fields.push_back(f.get());
            m_defaultFields.push_back(std::move(f));
        }
    }
    int slot = m_sourceFieldCount;
    for (auto &f : m_persistentFields) {
        if (f->isCalculated()) {
            f->m_slot = slot++;
            m_calcFields.push_back(f.get());
        } else {
            const int no = indexOfFieldDef(defs, f->m_name);
            if (no < 0)
                throw DatabaseError(QStringLiteral("Field '%1' not found").arg(f->m_name));
            const FieldDef &def = defs[no];
            f->m_type = def.type;
            f->m_size = def.size;
            f->m_precision = def.precision;
            f->m_required = f->m_required || def.required;
            f->m_sourceNo = no;
            f->m_slot = no;
        }
        if (persistentData || f->isCalculated())
            m_fields.push_back(f.get());
    }
    for (int i = 0; i < int(m_fields.size()); ++i)
        m_fields[size_t(i)]->m_index = i;
    m_recordSize = slot;
    m_current = Record(m_recordSize);
    m_old = Record(m_recordSize);
    m_active = &m_current;
}

void DataSet::unbindFields()
{
    ++m_fieldsGeneration;
    m_defaultFields.clear();
    m_fields.clear();
    m_calcFields.clear();
    for (auto &f : m_persistentFields) {
        f->m_index = int(m_fields.size());
        m_fields.push_back(f.get());
        if (f->isCalculated())
            m_calcFields.push_back(f.get());
    }
    m_active = nullptr;
}

// Filters -----------------------------------------------------------------

void DataSet::bindFilter(FilterExpression &expression) const
{
    QList<FilterField> fields;
    fields.reserve(qsizetype(m_fields.size()));
    for (Field *f : m_fields)
        fields.append({f->fieldName(), f->dataType(), f->m_slot});
    expression.bind(fields, formatSettings());
}

void DataSet::rebuildView()
{
    m_view.reset();
    const bool byText = m_filtered && !m_filter.isEmpty();
    bool inSource = false;
    if (byText)
        inSource = m_source->setFilter(&m_filter, m_filterOptions);
    else if (m_filterInSource)
        m_source->setFilter(nullptr, m_filterOptions);
    m_filterInSource = inSource;
    if (m_filtered && m_events.onFilterRecord) {
        m_view = std::make_unique<FilterView>(m_source.get(), m_recordSize,
                                              [this](Record &r) { return acceptRecord(r); });
    } else if (byText && !inSource) {
        // The filter alone decides: where the source reads fields one at a
        // time, only those the filter looks at are read.
        if (m_calcFields.empty() && m_source->canReadFields())
            m_view = std::make_unique<FilterView>(
                m_source.get(), m_recordSize,
                [this](const SourceRow &row) { return m_filter.matches(row, m_filterOptions); });
        else
            m_view = std::make_unique<FilterView>(m_source.get(), m_recordSize,
                                                  [this](Record &r) { return acceptRecord(r); });
    }
}

bool DataSet::acceptRecord(Record &record)
{
    calculate(record);
    if (!m_filterInSource && !m_filter.matches(record, m_filterOptions))
        return false;
    if (!m_events.onFilterRecord)
        return true;
    BufferScope scope(this, DataSetState::Filter, &record);
    return m_events.onFilterRecord(*this);
}

void DataSet::setFilterText(const QString &text)
{
    FilterExpression filter = FilterExpression::parse(text);
    if (isActive())
        bindFilter(filter);
    m_filterText = text;
    m_filter = std::move(filter);
    if (isActive() && m_filtered)
        goFirstAfterChange();
}

void DataSet::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    if (isActive())
        goFirstAfterChange();
}

void DataSet::setFilterOptions(const FilterOptions &options)
{
    if (options == m_filterOptions)
        return;
    m_filterOptions = options;
    if (isActive() && m_filtered)
        goFirstAfterChange();
}

// Events and controls -----------------------------------------------------

void DataSet::setEvents(DataSetEvents events)
{
    const bool hadFilterHandler = bool(m_events.onFilterRecord);
    m_events = std::move(events);
    if (!isActive())
        return;
    if (m_filtered && (hadFilterHandler || m_events.onFilterRecord)) {
        if (m_state == DataSetState::Browse) {
            afterSourceRowsChanged(m_current.rowId, true);
        } else {
            rebuildView();
            if (m_pos >= 0 && !rowExists(m_pos))
                m_pos = viewCount() - 1;
        }
    }
}

DataSetEvents DataSet::takeEvents()
{
    DataSetEvents taken = m_events;
    setEvents(DataSetEvents());
    return taken;
}

void DataSet::disableControls()
{
    if (m_disableCount++ == 0) {
        m_pendingActive = false;
        m_pendingChange = false;
    }
}

void DataSet::enableControls()
{
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (m_pendingActive) {
        notify(DataSource::Event::Active);
    } else if (m_pendingChange) {
        notify(DataSource::Event::State);
        notify(DataSource::Event::DataSet);
    }
    m_pendingActive = m_pendingChange = false;
}

} // namespace dorvane
