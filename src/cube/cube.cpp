/*
 * Reads a data set once into a compact cube and cuts cross-tabs from it. build resolves each
 * dimension and summary role to a field and pages through the records, storing one member number
 * per dimension and one double per summary for each row (NaN for NULL). It then sorts each
 * dimension's distinct values, renumbers the stored members and derives the shown members, where a
 * date bin can merge several values into one. setDimensions re-derives the shown members when a
 * bin or format changes, without reading the data again. crossTab numbers the row and column
 * combinations the rows hold, keeps those with a value in member order and adds the chosen summary
 * into dense or sparse cells.
 */
#include "cube/cube.h"

#include "common/displayformat.h"
#include "common/errors.h"
#include "cube/crosstab.h"
#include "engine/currency.h"
#include "engine/dataset.h"
#include "engine/field.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace dorvane {

namespace {

// Rows read per readRecords call.
constexpr qint64 kPage = 4096;
// NaN marks a NULL summary value; crossTab skips such rows, so they neither add to a cell nor make
// one show.
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

// How a dimension's values are told apart and ordered.
enum class ValueKind { Integer, Real, Text, Date, DateTime, Time };

// Boolean is grouped with integers, so its members are keyed and ordered by toLongLong; any other
// type that is neither numeric nor temporal is compared as text.
ValueKind kindOf(FieldType type)
{
    if (isIntegerType(type) || type == FieldType::Boolean)
        return ValueKind::Integer;
    if (isNumericType(type))
        return ValueKind::Real;
    switch (type) {
    case FieldType::Date:
        return ValueKind::Date;
    case FieldType::DateTime:
        return ValueKind::DateTime;
    case FieldType::Time:
        return ValueKind::Time;
    default:
        return ValueKind::Text;
    }
}

double numberOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    return v.toDouble();
}

// The value of a key of a numeric kind, as 64 bits.
qint64 keyOf(ValueKind kind, const QVariant &v)
{
    switch (kind) {
    case ValueKind::Integer:
        return v.toLongLong();
    case ValueKind::Real: {
        double d = numberOf(v);
        // -0 and 0 have different bits; -0 compares equal to 0, so this assignment stores +0 and
        // both become one member.
        if (d == 0)
            d = 0; // -0 is 0
        qint64 bits;
        // A real's key is its bit pattern, so equal doubles share a member; the pattern is used
        // only for identity, not order.
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }
    case ValueKind::Date:
        return v.toDate().toJulianDay();
    case ValueKind::DateTime:
        return v.toDateTime().toMSecsSinceEpoch();
    case ValueKind::Time:
        // Times are keyed by milliseconds since midnight, dates by Julian day.
        return v.toTime().msecsSinceStartOfDay();
    case ValueKind::Text:
        break;
    }
    return 0;
}

QDate dateOf(const QVariant &v)
{
    // A DateTime is binned by its date part.
    return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

// The bin a date falls in, as a number that orders like the bins, and its
// label.
int binKey(CubeBin bin, const QDate &d)
{
    switch (bin) {
    case CubeBin::Year:
        return d.year();
    case CubeBin::Quarter:
        // The keys grow with the date: May 2023 is quarter key 2023*4+1 = 8093 and month key
        // 2023*12+4 = 24280.
        return d.year() * 4 + (d.month() - 1) / 3;
    case CubeBin::Month:
        return d.year() * 12 + d.month() - 1;
    case CubeBin::None:
        break;
    }
    return 0;
}

QString binLabel(CubeBin bin, const QDate &d)
{
    // The year is padded to four digits, so labels read "0987", "2023 Q2" or "2023-05".
    const QString year = QString::number(d.year()).rightJustified(4, u'0');
    switch (bin) {
    case CubeBin::Year:
        return year;
    case CubeBin::Quarter:
        return year + QStringLiteral(" Q") + QString::number((d.month() - 1) / 3 + 1);
    case CubeBin::Month:
        return year + u'-' + QString::number(d.month()).rightJustified(2, u'0');
    case CubeBin::None:
        break;
    }
    return QString();
}

const QString &nullLabel()
{
    static const QString text = QStringLiteral("(null)");
    return text;
}

} // namespace

// One dimension's members: the distinct values read (sorted, NULL first),
// and the members shown under its bin with the value each falls in.
struct Cube::Dimension
{
    ValueKind kind = ValueKind::Text;
    // Member numbers index this vector; the NULL member is an invalid QVariant.
    std::vector<QVariant> values;      // raw members, sorted
    // Indexed by raw member number; crossTab reads shown member numbers through this map.
    std::vector<uint32_t> shownOf;     // raw member -> shown member
    std::vector<QVariant> shownValues; // what an export writes
    QStringList shownLabels;

    // While reading: values by key in the order first met.
    std::unordered_map<qint64, uint32_t> numberIds;
    QHash<QString, uint32_t> textIds;
    // -1 until a NULL is met; every NULL then shares this one member.
    int nullId = -1;

    uint32_t memberOf(const QVariant &v)
    {
        if (!v.isValid()) {
            if (nullId < 0) {
                nullId = int(values.size());
                values.emplace_back();
            }
            return uint32_t(nullId);
        }
        // Text is keyed by its string, so values of different types with the same text become one
        // member.
        if (kind == ValueKind::Text) {
            const QString text = v.toString();
            const auto it = textIds.constFind(text);
            if (it != textIds.constEnd())
                return *it;
            const auto id = uint32_t(values.size());
            textIds.insert(text, id);
            values.emplace_back(text);
            return id;
        }
        // A later value with an equal key reuses the first member, so only the first such QVariant
        // is stored.
        const auto [it, added] = numberIds.try_emplace(keyOf(kind, v), uint32_t(values.size()));
        if (added)
            values.push_back(v);
        return it->second;
    }

    // Sorts the values; returns the new number of each old one.
    std::vector<uint32_t> sortValues()
    {
        std::vector<uint32_t> order(values.size());
        std::iota(order.begin(), order.end(), 0);
        // NULL sorts before every value and two NULLs compare equal. Text compares by QString's
        // operator<. Reals compare by value because bit-pattern keys do not order negative
        // numbers.
        const auto less = [this](uint32_t a, uint32_t b) {
            const QVariant &x = values[a];
            const QVariant &y = values[b];
            if (!x.isValid() || !y.isValid())
                return !x.isValid() && y.isValid();
            switch (kind) {
            case ValueKind::Text:
                return x.toString() < y.toString();
            case ValueKind::Real:
                return numberOf(x) < numberOf(y);
            default:
                return keyOf(kind, x) < keyOf(kind, y);
            }
        };
        std::sort(order.begin(), order.end(), less);
        std::vector<QVariant> sorted(values.size());
        // renumber maps old number to sorted position. Values met as "b", "a" have old numbers 0,
        // 1 and order 1, 0, so "b" becomes 1 and "a" becomes 0.
        std::vector<uint32_t> renumber(values.size());
        for (size_t i = 0; i < order.size(); ++i) {
            sorted[i] = values[order[i]];
            renumber[order[i]] = uint32_t(i);
        }
        values = std::move(sorted);
        // The key maps hold the old numbers and are no longer needed once reading is over.
        numberIds.clear();
        textIds.clear();
        return renumber;
    }
};

// A field supplies its display label and, only when numeric, its display format. When the format
// is still empty, a default follows from the cube type.
void prepareCubeField(CubeField &cubeField, const Field *field)
{
    if (field) {
        cubeField.displayName = field->displayLabel();
        if (isNumericType(field->dataType()))
            cubeField.displayFormat = field->displayFormat();
    }
    if (!cubeField.displayFormat.isEmpty())
        return;
    const FieldType t = cubeField.type;
    // Float, currency and BCD get grouping with two decimals and integers get grouping alone;
    // other types keep an empty format.
    if (t == FieldType::Float || t == FieldType::Currency || t == FieldType::BCD)
        cubeField.displayFormat = QStringLiteral(",#0.00");
    else if (isIntegerType(t))
        cubeField.displayFormat = QStringLiteral(",#0");
}

Cube::Cube() = default;
Cube::~Cube() = default;

bool Cube::build(DataSet &data, const CubeRoles &roles, const Progress &progress)
{
    // Everything is reset first, so a throw or a cancel leaves the cube unbuilt and empty.
    m_built = false;
    m_rowCount = 0;
    m_dimensions.clear();
    m_summaries.clear();
    m_dims.clear();
    m_members.clear();
    m_values.clear();

    // A name is looked up before a position. A missing field throws, naming the field, or the
    // role's label when the role gave a position.
    const auto fieldOf = [&data](const CubeFieldRole &role) -> Field * {
        Field *f = !role.fieldName.isEmpty() ? data.findField(role.fieldName)
                   : role.position >= 0 && role.position < data.fieldCount()
                       ? data.field(role.position)
                       : nullptr;
        if (!f)
            throw Error(QStringLiteral("Decision support: the result has no field %1")
                            .arg(role.fieldName.isEmpty() ? role.label : role.fieldName));
        return f;
    };
    const auto describe = [](const Field *f) {
        CubeField c;
        c.fieldName = f->fieldName();
        c.displayName = f->fieldName();
        c.type = f->dataType();
        return c;
    };
    std::vector<int> dimSlots, sumSlots;
    for (const CubeFieldRole &role : roles.dimensions) {
        const Field *f = fieldOf(role);
        CubeField c = describe(f);
        prepareCubeField(c, f);
        m_dimensions.push_back(c);
        auto dim = std::make_unique<Dimension>();
        dim->kind = kindOf(c.type);
        m_dims.push_back(std::move(dim));
        dimSlots.push_back(f->index());
    }
    for (const CubeFieldRole &role : roles.summaries) {
        const Field *f = fieldOf(role);
        CubeField c = describe(f);
        // A count of a non-numeric field is typed Integer, which gives it the integer default
        // format.
        c.count = role.kind == CubeFieldRole::Count;
        if (c.count && !isNumericType(c.type))
            c.type = FieldType::Integer;
        prepareCubeField(c, f);
        m_summaries.push_back(c);
        sumSlots.push_back(f->index());
    }

    const size_t dims = dimSlots.size();
    const size_t sums = sumSlots.size();
    // The count only for a progress window: a query result not yet counted
    // counts itself by running its statement once more.
    const qint64 total = progress ? data.recordCount() : 0;
    // Space is reserved only when the count is known.
    if (total > 0) {
        m_members.reserve(size_t(total) * dims);
        m_values.reserve(size_t(total) * sums);
    }
    std::vector<Record> page;
    qint64 first = 0;
    for (;;) {
        // A page shorter than kPage ends the loop; when the row count is an exact multiple of
        // 4096, one more call returns 0 rows.
        const qint64 read = data.readRecords(first, kPage, page);
        for (qint64 r = 0; r < read; ++r) {
            const Record &rec = page[size_t(r)];
            for (size_t d = 0; d < dims; ++d)
                m_members.push_back(m_dims[d]->memberOf(rec.at(dimSlots[d])));
            for (size_t s = 0; s < sums; ++s) {
                const QVariant &v = rec.at(sumSlots[s]);
                m_values.push_back(v.isValid() ? numberOf(v) : kNull);
            }
        }
        first += read;
        // qMax keeps the total at least the rows read, in case the count was low. Returning false
        // cancels the build, clears what was read and leaves m_built false.
        if (progress && !progress(first, qMax(total, first))) {
            m_members.clear();
            m_values.clear();
            m_dims.clear();
            m_dimensions.clear();
            m_summaries.clear();
            return false;
        }
        if (read < kPage)
            break;
    }
    m_rowCount = first;
    for (size_t d = 0; d < dims; ++d) {
        const std::vector<uint32_t> renumber = m_dims[d]->sortValues();
        // Every stored member of the dimension is renumbered to the sorted order before
        // makeShownMembers, which depends on sorted values.
        for (size_t r = 0; r < size_t(m_rowCount); ++r) {
            uint32_t &m = m_members[r * dims + d];
            m = renumber[m];
        }
        makeShownMembers(int(d));
    }
    m_built = true;
    return true;
}

// Walks the sorted raw values once. NULL becomes a "(null)" member, a binned date joins or opens a
// bin, and any other value becomes its own member with a label formatted by its kind.
void Cube::makeShownMembers(int d)
{
    Dimension &dim = *m_dims[size_t(d)];
    const CubeField &field = m_dimensions[size_t(d)];
    const FormatSettings &fs = FormatSettings::standard();
    dim.shownOf.assign(dim.values.size(), 0);
    dim.shownValues.clear();
    dim.shownLabels.clear();
    // Only Date and DateTime dimensions bin; a bin set on any other kind is ignored.
    const bool binned = field.bin != CubeBin::None &&
                        (dim.kind == ValueKind::Date || dim.kind == ValueKind::DateTime);
    int lastKey = 0;
    for (size_t m = 0; m < dim.values.size(); ++m) {
        const QVariant &v = dim.values[m];
        if (!v.isValid()) {
            dim.shownOf[m] = uint32_t(dim.shownValues.size());
            dim.shownValues.emplace_back(nullLabel());
            dim.shownLabels.append(nullLabel());
            continue;
        }
        if (binned) {
            // Sorted by date, a bin's values follow each other.
            const QDate date = dateOf(v);
            const int key = binKey(field.bin, date);
            // The first value, and the first after the NULL member, always opens a bin, so
            // lastKey's starting 0 never merges a date into the wrong bin.
            const bool sameBin =
                !dim.shownValues.empty() && dim.shownLabels.last() != nullLabel() && key == lastKey;
            if (!sameBin) {
                const QString label = binLabel(field.bin, date);
                dim.shownValues.emplace_back(label);
                dim.shownLabels.append(label);
            }
            lastKey = key;
            // The value points to the last shown member, whether it was just opened or continued.
            dim.shownOf[m] = uint32_t(dim.shownValues.size() - 1);
            continue;
        }
        QString label;
        switch (dim.kind) {
        case ValueKind::Integer:
            label = formatInteger(field.displayFormat, v.toLongLong(), fs);
            break;
        case ValueKind::Real:
            label = formatFloat(field.displayFormat, numberOf(v), fs);
            break;
        case ValueKind::Date:
            label = v.toDate().toString(Qt::ISODate);
            break;
        case ValueKind::DateTime:
            label = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            break;
        case ValueKind::Time:
            label = v.toTime().toString(QStringLiteral("HH:mm:ss"));
            break;
        case ValueKind::Text:
            label = v.toString();
            break;
        }
        dim.shownOf[m] = uint32_t(dim.shownValues.size());
        // A real is stored as a plain double, so a Currency is exported as a number.
        dim.shownValues.push_back(dim.kind == ValueKind::Real ? QVariant(numberOf(v)) : v);
        dim.shownLabels.append(label);
    }
}

int Cube::dimensionIndex(const QString &name) const
{
    // Names match case-insensitively against the field name or the display name; the first match
    // wins, and -1 means none.
    for (size_t i = 0; i < m_dimensions.size(); ++i) {
        if (m_dimensions[i].fieldName.compare(name, Qt::CaseInsensitive) == 0 ||
            m_dimensions[i].displayName.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int Cube::summaryIndex(const QString &name) const
{
    for (size_t i = 0; i < m_summaries.size(); ++i) {
        if (m_summaries[i].fieldName.compare(name, Qt::CaseInsensitive) == 0 ||
            m_summaries[i].displayName.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool Cube::hasDateDimensions() const
{
    return std::any_of(m_dimensions.begin(), m_dimensions.end(),
                       [](const CubeField &f) { return f.isDate(); });
}

void Cube::setDimensions(const DimensionMap &map)
{
    // The map needs one entry per dimension and throws otherwise.
    if (map.size() != m_dimensions.size())
        throw Error(QStringLiteral("Decision support: the dimension map does not fit the cube"));
    for (size_t d = 0; d < map.size(); ++d) {
        // Only a change of bin or format rebuilds the shown members. Before build, the map is only
        // stored, and build makes the members later.
        const bool rebin = map[d].bin != m_dimensions[d].bin ||
                           map[d].displayFormat != m_dimensions[d].displayFormat;
        m_dimensions[d] = map[d];
        if (rebin && m_built)
            makeShownMembers(int(d));
    }
}

int Cube::memberCount(int d) const
{
    // Counts shown members, after binning and with "(null)" included.
    return int(m_dims[size_t(d)]->shownValues.size());
}

QString Cube::memberLabel(int d, int member) const
{
    return m_dims[size_t(d)]->shownLabels.at(member);
}

QVariant Cube::memberValue(int d, int member) const
{
    return m_dims[size_t(d)]->shownValues[size_t(member)];
}

namespace {

// Numbers the combinations of members that rows hold, one dimension after
// the other: each step pairs the number so far with the next dimension's
// member.  Afterwards ids[row] is the row's combination and tuples holds
// each combination's members.
struct Combinations
{
    // The caller sizes ids to the row count, all 0. With count 1 and one empty tuple, rows with no
    // dimensions fall into a single combination with no members.
    std::vector<uint32_t> ids;
    uint32_t count = 1;
    std::vector<std::vector<int>> tuples{std::vector<int>{}};

    void add(const std::vector<uint32_t> &members, size_t stride, size_t dimension,
             const std::vector<uint32_t> &shownOf, uint32_t memberCount)
    {
        const size_t rows = ids.size();
        std::vector<std::vector<int>> next;
        // space counts the possible (combination, member) pairs. Up to 2^22 = 4,194,304 pairs a
        // flat array is used; 1000 combinations by 5000 members is 5,000,000 pairs and uses the
        // map.
        const uint64_t space = uint64_t(count) * memberCount;
        auto take = [&](uint32_t previous, uint32_t member) {
            next.push_back(tuples[previous]);
            next.back().push_back(int(member));
            return uint32_t(next.size() - 1);
        };
        if (space <= (uint64_t(1) << 22)) {
            std::vector<int32_t> found(size_t(space), -1);
            for (size_t r = 0; r < rows; ++r) {
                const uint32_t member = shownOf[members[r * stride + dimension]];
                // Pairs are numbered in order of first appearance, not sorted; crossTab sorts the
                // combinations afterwards.
                int32_t &slot = found[size_t(uint64_t(ids[r]) * memberCount + member)];
                if (slot < 0)
                    slot = int32_t(take(ids[r], member));
                ids[r] = uint32_t(slot);
            }
        } else {
            std::unordered_map<uint64_t, uint32_t> found;
            for (size_t r = 0; r < rows; ++r) {
                const uint32_t member = shownOf[members[r * stride + dimension]];
                const uint64_t key = uint64_t(ids[r]) * memberCount + member;
                auto it = found.find(key);
                if (it == found.end())
                    it = found.emplace(key, take(ids[r], member)).first;
                ids[r] = it->second;
            }
        }
        // Pairs no row holds are never numbered, so count stays at most the number of rows.
        tuples = std::move(next);
        count = uint32_t(tuples.size());
    }
};

// 2^24 = 16,777,216 cells, 128 MiB of doubles, is the most a dense vector holds; larger tables use
// the map.
constexpr uint64_t kDenseCells = uint64_t(1) << 24;

} // namespace

std::unique_ptr<CrossTab> Cube::crossTab(const PivotLayout &layout) const
{
    // The constructor is private; Cube is a friend.
    std::unique_ptr<CrossTab> tab(new CrossTab);
    tab->m_cube = this;
    tab->m_layout = layout;
    tab->m_rows.dimensions = layout.rows;
    tab->m_columns.dimensions = layout.columns;
    // An unbuilt cube or an out-of-range summary gives a tab with its dimensions set but no rows
    // or columns.
    if (!m_built || layout.summary < 0 || layout.summary >= int(m_summaries.size()))
        return tab;
    tab->m_summary = m_summaries[size_t(layout.summary)];

    const size_t rows = size_t(m_rowCount);
    const size_t dims = m_dimensions.size();
    const size_t sums = m_summaries.size();
    Combinations rowCombos, columnCombos;
    // Combinations are numbered over all rows, including rows whose summary is NULL; the used
    // flags filter those out.
    rowCombos.ids.assign(rows, 0);
    columnCombos.ids.assign(rows, 0);
    for (int d : layout.rows)
        rowCombos.add(m_members, dims, size_t(d), m_dims[size_t(d)]->shownOf,
                      uint32_t(memberCount(d)));
    for (int d : layout.columns)
        columnCombos.add(m_members, dims, size_t(d), m_dims[size_t(d)]->shownOf,
                         uint32_t(memberCount(d)));

    // Only combinations with a value show, in member order.
    std::vector<char> rowUsed(rowCombos.count, 0), columnUsed(columnCombos.count, 0);
    // Offset by the summary, so row r's value is values[r * sums].
    const double *values = m_values.data() + layout.summary;
    for (size_t r = 0; r < rows; ++r) {
        // A combination shows only when some row in it has a non-NULL value; a region whose values
        // are all NULL disappears.
        if (!std::isnan(values[r * sums])) {
            rowUsed[rowCombos.ids[r]] = 1;
            columnUsed[columnCombos.ids[r]] = 1;
        }
    }
    const auto order = [](const Combinations &c, const std::vector<char> &used,
                          CrossTab::Axis &axis) {
        std::vector<uint32_t> shown;
        for (uint32_t i = 0; i < c.count; ++i) {
            if (used[i])
                shown.push_back(i);
        }
        // Tuples compare by shown member numbers, which follow sorted value order, so rows sort by
        // the first dimension, then the next.
        std::sort(shown.begin(), shown.end(),
                  [&c](uint32_t a, uint32_t b) { return c.tuples[a] < c.tuples[b]; });
        // place maps a combination to its row or column position, -1 for unused ones; only rows
        // with a value reach place, and those rows are always used.
        std::vector<int32_t> place(c.count, -1);
        axis.size = int(shown.size());
        axis.members.reserve(shown.size() * axis.dimensions.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            place[shown[i]] = int32_t(i);
            axis.members.insert(axis.members.end(), c.tuples[shown[i]].begin(),
                                c.tuples[shown[i]].end());
        }
        return place;
    };
    const std::vector<int32_t> rowPlace = order(rowCombos, rowUsed, tab->m_rows);
    const std::vector<int32_t> columnPlace = order(columnCombos, columnUsed, tab->m_columns);

    // With no column dimension there is one column combination, and one column when any value
    // exists.
    const uint64_t width = uint64_t(tab->m_columns.size);
    const uint64_t cells = uint64_t(tab->m_rows.size) * width;
    const bool dense = cells <= kDenseCells;
    if (dense)
        tab->m_dense.assign(size_t(cells), kNull);
    for (size_t r = 0; r < rows; ++r) {
        const double v = values[r * sums];
        if (std::isnan(v))
            continue;
        const uint64_t cell = uint64_t(rowPlace[rowCombos.ids[r]]) * width +
                              uint64_t(columnPlace[columnCombos.ids[r]]);
        // try_emplace creates a NaN entry the first time a sparse cell is met.
        double &sum = dense ? tab->m_dense[size_t(cell)]
                            : tab->m_sparse.try_emplace(cell, kNull).first->second;
        // The first value replaces NaN and later ones add: values 2, NULL and 3 in one cell give
        // 5.
        sum = std::isnan(sum) ? v : sum + v;
    }
    return tab;
}

// Puts the first dimension on rows and the second on columns; crossTab sums over every other
// dimension.
PivotLayout defaultPivotLayout(const Cube &cube)
{
    PivotLayout layout;
    const int dims = int(cube.dimensions().size());
    if (dims > 0)
        layout.rows.push_back(0);
    if (dims > 1)
        layout.columns.push_back(1);
    return layout;
}

} // namespace dorvane
