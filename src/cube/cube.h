#pragma once

#include "cube/cuberoles.h"
#include "engine/fieldtype.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace dorvane {

class CrossTab;
class DataSet;
class Field;

// How a date dimension groups its values.
enum class CubeBin { None, Year, Quarter, Month };

// A field of the cube as its dimension map describes it.
struct CubeField
{
    QString fieldName;
    QString displayName;
    FieldType type = FieldType::Unknown;
    QString displayFormat;
    CubeBin bin = CubeBin::None; // dimensions of dates only
    bool count = false;          // a summary that is a COUNT

    bool isDate() const { return type == FieldType::Date || type == FieldType::DateTime; }
    bool operator==(const CubeField &) const = default;
};

// The dimension map's copy that is edited and then swapped in.
using DimensionMap = std::vector<CubeField>;

// A field's display name and format as the cube shows it: its display
// label, and for a number its display format, else ",#0.00" for a float,
// currency or BCD and ",#0" for an integer type; without a field the
// defaults stay.
void prepareCubeField(CubeField &cubeField, const Field *field);

// Which dimensions show, and how: those on rows and on columns in their
// order (the others are summed over), and the current summary.
struct PivotLayout
{
    std::vector<int> rows;
    std::vector<int> columns;
    int summary = 0;
};

// The cube of a grouped result: every row read once, each dimension's
// values made member numbers, each summary's values kept per row, so that
// any arrangement of the dimensions and any binning of a date is computed
// without reading the rows again.
class Cube
{
public:
    Cube();
    ~Cube();
    Cube(const Cube &) = delete;
    Cube &operator=(const Cube &) = delete;

    // Called between pages with the rows read and the rows there are;
    // false stops the reading.
    using Progress = std::function<bool(qint64 read, qint64 total)>;
    // Reads every row of the open data set through readRecords, a page at
    // a time, without moving its current record; the fields are found by
    // the roles (an Error names one that is not there) and prepared
    // (prepareCubeField).  False when progress stopped it: the cube is then
    // empty.
    bool build(DataSet &data, const CubeRoles &roles, const Progress &progress = {});
    bool isBuilt() const { return m_built; }
    qint64 rowCount() const { return m_rowCount; }

    const DimensionMap &dimensions() const { return m_dimensions; }
    const std::vector<CubeField> &summaries() const { return m_summaries; }
    int dimensionIndex(const QString &name) const; // by field or display name; -1
    int summaryIndex(const QString &name) const;
    bool hasDateDimensions() const;
    // Swaps an edited copy of the dimension map in (the same dimensions);
    // members of a changed bin are made again from the values kept.
    void setDimensions(const DimensionMap &map);

    // The members a dimension shows under its bin, in order: NULL first as
    // "(null)", then by value (dates by date).  Labels are formatted by the
    // dimension's display format; raw values are what an export writes.
    int memberCount(int dimension) const;
    QString memberLabel(int dimension, int member) const;
    QVariant memberValue(int dimension, int member) const;

    // The cross-tab of a layout: SUM and COUNT summaries add their values,
    // NULL values are left out; only row and column members that hold a
    // value show; a cell without one is empty.
    std::unique_ptr<CrossTab> crossTab(const PivotLayout &layout) const;

private:
    struct Dimension;
    void makeShownMembers(int dimension);

    bool m_built = false;
    qint64 m_rowCount = 0;
    DimensionMap m_dimensions;
    std::vector<CubeField> m_summaries;
    std::vector<std::unique_ptr<Dimension>> m_dims;
    std::vector<uint32_t> m_members; // per row, each dimension's raw member
    std::vector<double> m_values;    // per row, each summary's value; NaN is NULL
};

// The layout the window opens with and dorvane-cli crosstab defaults to:
// the first dimension on rows, the second on columns, the first summary.
PivotLayout defaultPivotLayout(const Cube &cube);

} // namespace dorvane
