#include "engine/sourcerow.h"

#include "engine/recordsource.h"

namespace dorvane {

SourceRow::SourceRow(RecordSource *source, int size)
    : m_source(source), m_values(size), m_readIn(size_t(size), 0)
{}

void SourceRow::read(int slot) const
{
    m_source->readField(slot, m_values[slot]);
    m_readIn[size_t(slot)] = m_generation;
}

} // namespace dorvane
