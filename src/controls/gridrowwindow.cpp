#include "controls/gridrowwindow.h"

#include "engine/datasetmodel.h"
#include "widgets/errorguard.h"

#include <QWidget>

namespace dorvane {

GridRowWindow::GridRowWindow(DataSetModel *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    // Changes of the rows themselves (open, post, delete, the row being
    // inserted) start the view afresh; the window stays where it was.
    auto begin = [this] { beginResetModel(); };
    auto end = [this] {
        m_offset = clampOffset(m_offset);
        endResetModel();
    };
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(source, &QAbstractItemModel::modelReset, this, end);
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
    connect(source, &QAbstractItemModel::rowsInserted, this, end);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(source, &QAbstractItemModel::rowsRemoved, this, end);
    connect(source, &QAbstractItemModel::dataChanged, this, &GridRowWindow::sourceDataChanged);
    connect(source, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                if (orientation == Qt::Horizontal)
                    emit headerDataChanged(orientation, first, last);
            });
}

bool GridRowWindow::isPartial() const
{
    return m_source->rowCount() > kRows;
}

int GridRowWindow::fromSource(int sourceRow) const
{
    const int row = sourceRow - m_offset;
    return row >= 0 && row < rowCount() ? row : -1;
}

int GridRowWindow::clampOffset(int offset) const
{
    return qBound(0, offset, qMax(0, m_source->rowCount() - kRows));
}

int GridRowWindow::ensureRows(int first, int count)
{
    const int last = first + qMax(count, 1) - 1;
    if (first >= m_offset && last < m_offset + kRows)
        return 0;
    const int before = m_offset;
    moveTo(clampOffset(first - (kRows - qMax(count, 1)) / 2));
    return m_offset - before;
}

void GridRowWindow::moveTo(int offset)
{
    if (offset == m_offset)
        return;
    const int delta = offset - m_offset;
    emit layoutAboutToBeChanged();
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    m_offset = offset;
    for (const QModelIndex &index : from) {
        const int row = index.row() - delta;
        to.append(row >= 0 && row < rowCount() ? this->index(row, index.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

QModelIndex GridRowWindow::sourceIndex(const QModelIndex &index) const
{
    return index.isValid() ? m_source->index(index.row() + m_offset, index.column())
                           : QModelIndex();
}

int GridRowWindow::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : qBound(0, m_source->rowCount() - m_offset, kRows);
}

int GridRowWindow::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source->columnCount();
}

QVariant GridRowWindow::data(const QModelIndex &index, int role) const
{
    // Asked while a view paints: a cell that cannot be read shows empty
    // (the source already treats the program's errors so), and no window
    // comes up in the middle of a paint.
    try {
        return m_source->data(sourceIndex(index), role);
    } catch (const std::exception &) {
        return QVariant();
    }
}

QVariant GridRowWindow::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return m_source->headerData(section + m_offset, orientation, role);
    return m_source->headerData(section, orientation, role);
}

Qt::ItemFlags GridRowWindow::flags(const QModelIndex &index) const
{
    return m_source->flags(sourceIndex(index));
}

bool GridRowWindow::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // A value the data set refuses (a field's check, a record locked
    // elsewhere) is shown, and the record stays as it was.
    bool stored = false;
    runGuarded(qobject_cast<QWidget *>(QObject::parent()),
               [&] { stored = m_source->setData(sourceIndex(index), value, role); });
    return stored;
}

void GridRowWindow::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QList<int> &roles)
{
    const int first = qMax(topLeft.row() - m_offset, 0);
    const int last = qMin(bottomRight.row() - m_offset, rowCount() - 1);
    if (first > last)
        return;
    emit dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
}

} // namespace dorvane
