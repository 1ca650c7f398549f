#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <vector>

namespace dorvane {

// The identity of a row that survives scrolling, reordering and filtering:
// whatever the driver finds a row again by (a slot number, a record number,
// key values, a rowid).
using RowId = QVariant;

// One row's values, one QVariant per field slot; an invalid QVariant is a
// null value.  Drivers fill the first slots (their field definitions, in
// order); a data set keeps its calculated values in the slots after them.
// Records are reused from row to row: the assign helpers below overwrite a
// slot in place, so moving through a table does not allocate for numbers,
// dates, or text that fits the slot's previous capacity.
class Record
{
public:
    Record() = default;
    explicit Record(int size) : m_values(size) {}

    int size() const { return int(m_values.size()); }
    void resize(int size) { m_values.resize(size); }
    // Every slot null; the row id is kept.
    void clearValues()
    {
        for (QVariant &v : m_values)
            v = QVariant();
    }

    const QVariant &at(int slot) const { return m_values[slot]; }
    QVariant &operator[](int slot) { return m_values[slot]; }
    const QVariant &operator[](int slot) const { return m_values[slot]; }
    bool isNull(int slot) const { return !m_values[slot].isValid(); }

    RowId rowId;

private:
    std::vector<QVariant> m_values;
};

// Overwrite a slot, reusing its storage when it already holds the same type.
template <typename T> inline void assignValue(QVariant &slot, const T &value)
{
    slot.setValue(value);
}

inline void assignNull(QVariant &slot)
{
    if (slot.isValid())
        slot = QVariant();
}

void assignText(QVariant &slot, QStringView text);
void assignBytes(QVariant &slot, const char *data, qsizetype size);

} // namespace dorvane
