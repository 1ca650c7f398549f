#pragma once

#include <QIODevice>
#include <QString>
#include <array>

namespace dorvane {

// What the find dialog remembers between uses: one entry per row position.
// It is saved with the commander's pane state, so its record layout is
// fixed: int32 row count, then per row the SQL text, the advanced flag and
// either the advanced display text or operator, typed value and shown value.
struct FindRowValues
{
    QString sqlText;
    bool advanced = false;
    QString displayText; // advanced rows
    QString operation;   // simple rows
    QString typedValue;
    QString shownValue;
};

class FindState
{
public:
    static constexpr int kMaxRows = 50;

    std::array<FindRowValues, kMaxRows> rows;
    int rowCount = 0;

    void clear();
    void save(QIODevice &stream) const;
    // Reads a saved state; entries from the stored count up to 50 are
    // cleared.  A count outside 0..50 is a damaged record.
    void load(QIODevice &stream);
};

} // namespace dorvane
