/*
 * Serves a cube's cross-tab to Qt views and writes it out as delimited text. Every cell accessor
 * goes through value, which reads the dense vector when Cube::crossTab filled one and the sparse
 * map otherwise, treating a missing entry and NaN alike as an empty cell. Labels are looked up in
 * the cube by the member numbers each axis stores, so the model needs its cube alive and
 * unchanged. Display text uses the summary's display format, while the export writes the raw shown
 * member values and numbers rounded by significant.
 */
#include "cube/crosstab.h"

#include "common/displayformat.h"
#include "common/wholefile.h"
#include "engine/record.h"
#include "engine/text/delimitedtext.h"

#include <QBuffer>
#include <cmath>

namespace dorvane {

namespace {

// A sum to the 15 significant digits a double holds for sure: adding up
// 0.1 and 0.2 gives 0.3, as a spreadsheet or SQLite would show it, not the
// binary remainder after it.
double significant(double v)
{
    // The round trip through text at 15 digits: 0.30000000000000004 prints as "0.3" and reads back
    // as the double nearest 0.3.
    return QString::number(v, 'g', 15).toDouble();
}

} // namespace

int CrossTab::rowCount(const QModelIndex &parent) const
{
    // The table is flat: any valid parent has no children.
    return parent.isValid() ? 0 : m_rows.size;
}

int CrossTab::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.size;
}

std::optional<double> CrossTab::value(int row, int column) const
{
    // The cell number is computed in 64 bits, the same way crossTab stored it: with 10 columns,
    // row 2, column 3 is cell 23.
    const uint64_t cell = uint64_t(row) * uint64_t(m_columns.size) + uint64_t(column);
    double v;
    // A table with no cells has an empty vector and an empty map, so the lookup falls through to
    // the map and reports an empty cell.
    if (!m_dense.empty()) {
        v = m_dense[size_t(cell)];
    } else {
        const auto it = m_sparse.find(cell);
        if (it == m_sparse.end())
            return std::nullopt;
        v = it->second;
    }
    // NaN is the mark crossTab leaves in dense cells that no row filled.
    if (std::isnan(v))
        return std::nullopt;
    return v;
}

QString CrossTab::cellText(int row, int column) const
{
    const std::optional<double> v = value(row, column);
    if (!v)
        return QString();
    // An empty cell shows as an empty string, not as a formatted zero.
    return formatFloat(m_summary.displayFormat, *v, FormatSettings::standard());
}

QVariant CrossTab::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::UserRole:
        // Qt::UserRole gives the unformatted number, or an invalid QVariant for an empty cell.
        if (const std::optional<double> v = value(index.row(), index.column()))
            return *v;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CrossTab::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        // With no column dimension there is a single column, headed by the summary's name.
        if (m_columns.dimensions.empty())
            return m_summary.displayName;
        // Several column dimensions stack in the header, one line per dimension.
        return columnTitle(section, QStringLiteral("\n"));
    }
    return rowTitle(section);
}

QStringList CrossTab::rowDimensionNames() const
{
    QStringList names;
    for (int d : m_rows.dimensions)
        names << m_cube->dimensions()[size_t(d)].displayName;
    return names;
}

QStringList CrossTab::columnDimensionNames() const
{
    QStringList names;
    for (int d : m_columns.dimensions)
        names << m_cube->dimensions()[size_t(d)].displayName;
    return names;
}

QString CrossTab::label(const Axis &axis, int index, int level) const
{
    // members is flat, with `levels` entries per row or column: with 2 levels, row 3, level 1 is
    // entry 3*2+1 = 7.
    const size_t levels = axis.dimensions.size();
    return m_cube->memberLabel(axis.dimensions[size_t(level)],
                               axis.members[size_t(index) * levels + size_t(level)]);
}

QVariant CrossTab::rawLabel(const Axis &axis, int index, int level) const
{
    const size_t levels = axis.dimensions.size();
    // Gives the shown value (bin text, "(null)" or the value itself) that the export writes, where
    // label gives the formatted text.
    return m_cube->memberValue(axis.dimensions[size_t(level)],
                               axis.members[size_t(index) * levels + size_t(level)]);
}

QString CrossTab::rowLabel(int row, int level) const
{
    return label(m_rows, row, level);
}

QString CrossTab::columnLabel(int column, int level) const
{
    return label(m_columns, column, level);
}

QString CrossTab::rowTitle(int row, const QString &sep) const
{
    QStringList parts;
    for (size_t l = 0; l < m_rows.dimensions.size(); ++l)
        parts << rowLabel(row, int(l));
    return parts.join(sep);
}

QString CrossTab::columnTitle(int column, const QString &sep) const
{
    QStringList parts;
    for (size_t l = 0; l < m_columns.dimensions.size(); ++l)
        parts << columnLabel(column, int(l));
    return parts.join(sep);
}

QByteArray CrossTab::exportText(Format format) const
{
    QByteArray bytes;
    {
        // The buffer and writer live in this block so they are destroyed, after the flush, before
        // bytes is returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        DelimitedWriter writer(buffer, format == Format::Csv ? DelimitedWriter::Format::Csv
                                                             : DelimitedWriter::Format::Tsv);
        const int leading = int(m_rows.dimensions.size());
        // There is at least one header row, even when no dimension is on columns.
        const int headerRows = qMax(1, int(m_columns.dimensions.size()));
        Record record(leading + m_columns.size);
        for (int h = 0; h < headerRows; ++h) {
            // Clearing each time keeps the previous row's values out of cells this row leaves
            // empty.
            record.clearValues();
            // The row dimensions' names go only on the last header row. With year and region on
            // columns and one row dimension, row 0 reads "", years... and row 1 reads the row
            // dimension's name, regions...
            if (h == headerRows - 1) {
                const QStringList names = rowDimensionNames();
                for (int l = 0; l < leading; ++l)
                    record[l] = names[l];
            }
            for (int c = 0; c < m_columns.size; ++c)
                record[leading + c] = m_columns.dimensions.empty() ? QVariant(m_summary.displayName)
                                                                   : rawLabel(m_columns, c, h);
            writer.writeRecord(record, record.size());
        }
        for (int r = 0; r < m_rows.size; ++r) {
            record.clearValues();
            for (int l = 0; l < leading; ++l)
                record[l] = rawLabel(m_rows, r, l);
            for (int c = 0; c < m_columns.size; ++c) {
                // A missing value leaves the cleared field empty.
                if (const std::optional<double> v = value(r, c))
                    record[leading + c] = significant(*v);
            }
            writer.writeRecord(record, record.size());
        }
        writer.flush();
    }
    return bytes;
}

void CrossTab::exportToFile(const QString &fileName, Format format) const
{
    // writeFileWhole raises the Error described in the header when the file cannot be written.
    writeFileWhole(fileName, exportText(format));
}

} // namespace dorvane
