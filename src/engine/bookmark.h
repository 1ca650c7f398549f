#pragma once

#include "engine/record.h"

namespace dorvane {

// A mark on one record of a data set that stays valid while the data set
// scrolls, is filtered or is reordered, for as long as the record exists.
class Bookmark
{
public:
    Bookmark() = default;
    bool isNull() const { return !m_id.isValid(); }
    bool operator==(const Bookmark &other) const { return m_id == other.m_id; }

private:
    friend class DataSet;
    explicit Bookmark(RowId id) : m_id(std::move(id)) {}
    RowId m_id;
};

} // namespace dorvane
