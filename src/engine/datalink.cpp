#include "engine/datalink.h"

#include "engine/dataset.h"

#include <algorithm>

namespace dorvane {

DataLink::~DataLink()
{
    if (m_source)
        m_source->removeLink(this);
}

void DataLink::setDataSource(DataSource *source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
    activeChanged();
}

DataSet *DataLink::dataSet() const
{
    return m_source && m_source->isEnabled() ? m_source->dataSet() : nullptr;
}

bool DataLink::isActive() const
{
    DataSet *ds = dataSet();
    return ds && ds->isActive();
}

DataSource::DataSource(DataSet *dataSet)
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->removeSource(this);
    for (DataLink *link : m_links)
        link->m_source = nullptr;
}

void DataSource::setDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addSource(this);
    notify(Event::Active);
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Links see the data set appear or disappear.
    for (size_t i = 0; i < m_links.size(); ++i)
        m_links[i]->activeChanged();
}

void DataSource::addLink(DataLink *link)
{
    m_links.push_back(link);
}

void DataSource::removeLink(DataLink *link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void DataSource::notify(Event event, Field *field, long long distance)
{
    if (!m_enabled)
        return;
    // Index loop: a handler may detach links while we go.
    for (size_t i = 0; i < m_links.size(); ++i) {
        DataLink *link = m_links[i];
        switch (event) {
        case Event::Active:
            link->activeChanged();
            break;
        case Event::State:
            link->stateChanged();
            break;
        case Event::Scroll:
            link->scrolled(distance);
            break;
        case Event::DataSet:
            link->dataSetChanged();
            break;
        case Event::Record:
            link->recordChanged(field);
            break;
        case Event::Layout:
            link->layoutChanged();
            break;
        case Event::UpdateData:
            link->updateData();
            break;
        }
    }
    switch (event) {
    case Event::State:
    case Event::Active:
        if (onStateChange)
            onStateChange();
        if (event == Event::Active && onDataChange)
            onDataChange(nullptr);
        break;
    case Event::Scroll:
    case Event::DataSet:
        if (onDataChange)
            onDataChange(nullptr);
        break;
    case Event::Record:
        if (onDataChange)
            onDataChange(field);
        break;
    default:
        break;
    }
}

} // namespace dorvane
