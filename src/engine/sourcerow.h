#pragma once

#include "engine/record.h"

#include <vector>

namespace dorvane {

class RecordSource;

// The open row of a source that reads fields one at a time
// (RecordSource::openRow): each field is read when first asked for and
// kept until the next row, so that a filter pays only for the fields it
// looks at.
class SourceRow
{
public:
    SourceRow(RecordSource *source, int size);

    // The source has opened another row: forget the fields read.
    void next()
    {
        if (++m_generation == 0) {
            std::fill(m_readIn.begin(), m_readIn.end(), 0);
            m_generation = 1;
        }
    }

    const QVariant &at(int slot) const
    {
        if (m_readIn[size_t(slot)] != m_generation)
            read(slot);
        return m_values.at(slot);
    }

private:
    void read(int slot) const;

    RecordSource *m_source;
    mutable Record m_values;
    // The generation each slot was read in: equal to m_generation when it
    // holds the open row's field.
    mutable std::vector<quint32> m_readIn;
    quint32 m_generation = 1;
};

} // namespace dorvane
