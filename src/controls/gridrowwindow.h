#pragma once

#include <QAbstractTableModel>

namespace dorvane {

class DataSetModel;

// The rows of a data set model that a grid view holds at one time: a window
// of at most kRows consecutive rows.  A view keeps a header section per row
// it is given, so a view over the whole of a large table would spend time
// and memory in proportion to the table; over the window it costs the same
// for a thousand rows as for ten million.  Moving the window keeps the view's
// sections (a layout change); a change of the rows themselves resets it.
class GridRowWindow : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kRows = 2048;

    explicit GridRowWindow(DataSetModel *source, QObject *parent = nullptr);

    DataSetModel *source() const { return m_source; }
    int offset() const { return m_offset; }
    // The window does not hold every row of the source.
    bool isPartial() const;
    int toSource(int row) const { return row < 0 ? -1 : row + m_offset; }
    // -1 when the source row is outside the window.
    int fromSource(int sourceRow) const;
    // Moves the window so that rows first .. first + count - 1 are inside,
    // centred when it has to move.  Returns how far it moved.
    int ensureRows(int first, int count);
    // Moves the window so that a row stands in its middle (as far as the
    // ends of the source allow).
    void centreOn(int sourceRow) { moveTo(clampOffset(sourceRow - kRows / 2)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Shows the error of a value the source refuses and returns false.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QModelIndex sourceIndex(const QModelIndex &index) const;
    int clampOffset(int offset) const;
    void moveTo(int offset);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);

    DataSetModel *m_source;
    int m_offset = 0;
};

} // namespace dorvane
