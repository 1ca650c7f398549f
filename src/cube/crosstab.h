#pragma once

#include "cube/cube.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <optional>
#include <unordered_map>

namespace dorvane {

// A cross-tab of the cube: one row per combination of the row dimensions'
// members, one column per combination of the column dimensions' members
// (both sorted, none without a value), and a cell holding the current
// summary added up over the dimensions summed over.  No totals.
//
// The model shows each cell formatted by the summary's display format
// (Qt::UserRole: the number, or nothing for an empty cell); the headers
// show the members' labels, one line per dimension.
class CrossTab : public QAbstractTableModel
{
    Q_OBJECT
public:
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const PivotLayout &layout() const { return m_layout; }
    const CubeField &summary() const { return m_summary; }
    QStringList rowDimensionNames() const;
    QStringList columnDimensionNames() const;
    // The member of the level-th row (column) dimension in a row (column).
    QString rowLabel(int row, int level) const;
    QString columnLabel(int column, int level) const;
    // A row's or column's labels, one per dimension, joined by sep.
    QString rowTitle(int row, const QString &sep = QStringLiteral(" / ")) const;
    QString columnTitle(int column, const QString &sep = QStringLiteral(" / ")) const;
    std::optional<double> value(int row, int column) const;
    QString cellText(int row, int column) const;

    // The cross-tab as CSV or TSV (the shared delimited-text writer): a
    // header row per column dimension with its members (one with the
    // summary's name when none is on columns), the last of them naming the
    // row dimensions in front; then per row its members and the raw
    // numbers with "." decimals, an empty cell an empty field.
    enum class Format { Csv, Tsv };
    QByteArray exportText(Format format) const;
    // The same written whole to a file (beside it first, then renamed);
    // an Error names the file when it cannot be written.
    void exportToFile(const QString &fileName, Format format) const;

private:
    friend class Cube;
    CrossTab() = default;

    struct Axis
    {
        std::vector<int> dimensions;
        std::vector<int> members; // per row or column, one per dimension
        int size = 0;
    };
    QString label(const Axis &axis, int index, int level) const;
    QVariant rawLabel(const Axis &axis, int index, int level) const;

    const Cube *m_cube = nullptr;
    PivotLayout m_layout;
    CubeField m_summary;
    Axis m_rows;
    Axis m_columns;
    // Cells row-major when there are few enough, else by row * columns +
    // column; NaN marks an empty cell.
    std::vector<double> m_dense;
    std::unordered_map<uint64_t, double> m_sparse;
};

} // namespace dorvane
