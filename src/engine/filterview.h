#pragma once

#include "engine/record.h"
#include "engine/sourcerow.h"

#include <functional>
#include <optional>
#include <vector>

namespace dorvane {

class RecordSource;

// The rows of a filtered data set: which source positions pass, found
// lazily.  Moving forward scans only as far as needed; the count, the last
// record and positions far ahead scan to there.  Changes to the source
// invalidate the map from the first position they touch.
class FilterView
{
public:
    using Predicate = std::function<bool(Record &)>;
    using FieldPredicate = std::function<bool(const SourceRow &)>;

    FilterView(RecordSource *source, int recordSize, Predicate accept);
    // Rows judged by their fields one at a time; the source must be able
    // to read them so (RecordSource::canReadFields).
    FilterView(RecordSource *source, int recordSize, FieldPredicate accept);

    bool has(qint64 index);
    qint64 count();
    // The index must exist (has(index) was true).
    qint64 sourcePosition(qint64 index) const { return m_map[size_t(index)]; }
    // The index showing a source position, or -1 when it is filtered out.
    qint64 indexOf(qint64 sourcePosition);
    // The first index at or after a source position; count() when none.
    qint64 nearestIndex(qint64 sourcePosition);
    void invalidateFrom(qint64 sourcePosition);

private:
    bool scanNext();
    void scanPast(qint64 sourcePosition);

    RecordSource *m_source;
    Predicate m_accept;
    Record m_scratch;
    FieldPredicate m_acceptFields;
    std::optional<SourceRow> m_row;
    std::vector<qint64> m_map;
    qint64 m_scanned = 0;
    bool m_complete = false;
};

} // namespace dorvane
