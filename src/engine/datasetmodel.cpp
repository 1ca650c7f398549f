#include "engine/datasetmodel.h"

#include "common/errors.h"
#include "engine/datalink.h"
#include "engine/dataset.h"

#include <limits>

namespace dorvane {

class DataSetModel::Link : public DataLink
{
public:
    explicit Link(DataSetModel *model) : m_model(model) {}

protected:
    void activeChanged() override { m_model->reset(); }
    void dataSetChanged() override { m_model->rowsChanged(); }
    void layoutChanged() override { m_model->reset(); }
    void stateChanged() override { m_model->stateChanged(); }
    void scrolled(long long) override { emit m_model->currentRowChanged(m_model->currentRow()); }
    void recordChanged(Field *) override { m_model->currentRecordChanged(); }

private:
    DataSetModel *m_model;
};

DataSetModel::DataSetModel(QObject *parent)
    : QAbstractTableModel(parent), m_link(std::make_unique<Link>(this))
{}

DataSetModel::~DataSetModel() = default;

DataSource *DataSetModel::dataSource() const
{
    return m_link->dataSource();
}

void DataSetModel::setDataSource(DataSource *source)
{
    m_link->setDataSource(source);
}

DataSet *DataSetModel::dataSet() const
{
    return m_link->dataSet();
}

Field *DataSetModel::fieldAt(int column) const
{
    if (column < 0 || column >= int(m_columns.size()))
        return nullptr;
    // Fields destroyed while the data set's controls were disabled are
    // still listed until the reset that follows: never hand them out.
    const DataSet *ds = dataSet();
    if (!ds || ds->fieldsGeneration() != m_fieldsGeneration)
        return nullptr;
    return m_columns[size_t(column)];
}

void DataSetModel::setPageSize(int rows)
{
    m_pageSize = qMax(1, rows);
    m_pages.clear();
}

void DataSetModel::setMaxPages(int pages)
{
    m_maxPages = qMax(1, pages);
    m_pages.clear();
}

void DataSetModel::reset()
{
    beginResetModel();
    m_pages.clear();
    m_columns.clear();
    m_rowCount = 0;
    m_insertRow = -1;
    m_editing = false;
    DataSet *ds = dataSet();
    if (ds && ds->isActive()) {
        m_fieldsGeneration = ds->fieldsGeneration();
        for (int i = 0; i < ds->fieldCount(); ++i) {
            if (ds->field(i)->isVisible())
                m_columns.push_back(ds->field(i));
        }
        try {
            m_rowCount = int(qMin<qint64>(ds->recordCount(), std::numeric_limits<int>::max() - 1));
        } catch (const Error &) {
            m_rowCount = 0;
        }
        if (ds->state() == DataSetState::Insert) {
            m_insertRow = int(ds->currentIndex());
            ++m_rowCount;
        }
        m_editing = ds->state() == DataSetState::Edit;
    }
    endResetModel();
    emit currentRowChanged(currentRow());
}

void DataSetModel::rowsChanged()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive() || ds->state() == DataSetState::Insert || m_insertRow >= 0) {
        reset();
        return;
    }
    int count = 0;
    try {
        count = int(qMin<qint64>(ds->recordCount(), std::numeric_limits<int>::max() - 1));
    } catch (const Error &) {
        reset();
        return;
    }
    if (count != m_rowCount) {
        reset();
        return;
    }
    // Same shape (a post, a refresh): repaint without a reset, so that views
    // keep their scroll position and selection.
    m_pages.clear();
    m_editing = ds->state() == DataSetState::Edit;
    if (m_rowCount > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
    emit currentRowChanged(currentRow());
}

void DataSetModel::stateChanged()
{
    DataSet *ds = dataSet();
    const DataSetState state = ds ? ds->state() : DataSetState::Inactive;
    if (state == DataSetState::Insert && m_insertRow < 0) {
        const int row = int(qBound<qint64>(0, ds->currentIndex(), qint64(m_rowCount)));
        beginInsertRows(QModelIndex(), row, row);
        m_insertRow = row;
        ++m_rowCount;
        endInsertRows();
        emit currentRowChanged(row);
        return;
    }
    if (state != DataSetState::Insert && m_insertRow >= 0) {
        beginRemoveRows(QModelIndex(), m_insertRow, m_insertRow);
        m_insertRow = -1;
        --m_rowCount;
        endRemoveRows();
        emit currentRowChanged(currentRow());
        return;
    }
    const bool editing = state == DataSetState::Edit;
    if (editing != m_editing) {
        m_editing = editing;
        currentRecordChanged();
    }
}

void DataSetModel::currentRecordChanged()
{
    const int row = currentRow();
    if (row < 0 || m_columns.empty())
        return;
    // The current record's cached copy is stale once it has been edited.
    const qint64 index = recordIndexOf(row);
    for (Page &page : m_pages) {
        if (index >= page.first && index < page.first + qint64(page.rows.size()))
            page.first = -1;
    }
    emit dataChanged(this->index(row, 0), this->index(row, int(m_columns.size()) - 1));
}

int DataSetModel::currentRow() const
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive())
        return -1;
    const qint64 index = ds->currentIndex();
    if (ds->state() == DataSetState::Insert)
        return m_insertRow;
    return index < 0 ? -1 : int(qMin<qint64>(index, std::numeric_limits<int>::max()));
}

void DataSetModel::setCurrentRow(int row)
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive() || row < 0 || row >= m_rowCount || row == currentRow())
        return;
    if (row == m_insertRow)
        return;
    ds->setRecordNumber(recordIndexOf(row) + 1);
}

qint64 DataSetModel::recordIndexOf(int row) const
{
    return m_insertRow >= 0 && row > m_insertRow ? row - 1 : row;
}

bool DataSetModel::isEditRow(int row) const
{
    DataSet *ds = dataSet();
    if (!ds)
        return false;
    const DataSetState state = ds->state();
    return (state == DataSetState::Edit || state == DataSetState::Insert) && row == currentRow();
}

const Record *DataSetModel::cachedRecord(qint64 index) const
{
    const qint64 first = index - index % m_pageSize;
    Page *page = nullptr;
    for (Page &p : m_pages) {
        if (p.first == first) {
            page = &p;
            break;
        }
    }
    if (!page) {
        if (int(m_pages.size()) < m_maxPages) {
            m_pages.emplace_back();
            page = &m_pages.back();
        } else {
            page = &m_pages.front();
            for (Page &p : m_pages) {
                if (p.lastUse < page->lastUse)
                    page = &p;
            }
        }
        page->first = -1;
        try {
            dataSet()->readRecords(first, m_pageSize, page->rows);
        } catch (const Error &) {
            page->rows.clear();
            return nullptr;
        }
        page->first = first;
    }
    page->lastUse = ++m_clock;
    const qint64 offset = index - first;
    return offset < qint64(page->rows.size()) ? &page->rows[size_t(offset)] : nullptr;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString DataSetModel::memoCellText(const QVariant &value)
{
    // The first line of the text, and an ellipsis when there is more.
    if (!value.isValid())
        return QString();
    const QString text = value.toString();
    qsizetype end = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || text[i] == u'\r') {
            end = i;
            break;
        }
    }
    constexpr qsizetype kMaxShown = 250;
    const bool more = end < text.size() || end > kMaxShown;
    QString shown = text.left(std::min(end, kMaxShown));
    while (!shown.isEmpty() && shown.back().isSpace())
        shown.chop(1);
    if (more)
        shown += QChar(0x2026);
    return shown;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount)
        return QVariant();
    Field *field = fieldAt(index.column());
    if (!field)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(field->alignment() | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != ValueRole)
        return QVariant();
    try {
        if (isEditRow(index.row())) {
            if (role == Qt::DisplayRole)
                return isMemoType(field->dataType()) ? memoCellText(field->value()) : field->text();
            return role == Qt::EditRole ? QVariant(field->editText()) : field->value();
        }
        const Record *record = cachedRecord(recordIndexOf(index.row()));
        if (!record)
            return QVariant();
        const QVariant &value = field->valueIn(*record);
        if (role == Qt::DisplayRole)
            return isMemoType(field->dataType()) ? memoCellText(value) : field->displayText(value);
        return role == Qt::EditRole ? QVariant(field->editText(value)) : value;
    } catch (const Error &) {
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) {
        if (orientation == Qt::Horizontal && titleRole) {
            if (const Field *field = fieldAt(section))
                return titleRole(*field, role);
        }
        return QVariant();
    }
    if (orientation == Qt::Vertical)
        return section + 1;
    Field *field = fieldAt(section);
    return field ? QVariant(field->displayLabel()) : QVariant();
}

void DataSetModel::titlesChanged()
{
    const int columns = columnCount();
    if (columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    Field *field = fieldAt(index.column());
    DataSet *ds = dataSet();
    if (field && ds && ds->canModify() && !field->isReadOnly() && !field->isCalculated())
        result |= Qt::ItemIsEditable;
    return result;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    DataSet *ds = dataSet();
    Field *field = fieldAt(index.column());
    if (!isEditRow(index.row())) {
        setCurrentRow(index.row());
        if (currentRow() != index.row())
            return false;
    }
    const bool started = !isEditRow(index.row());
    if (started)
        ds->edit();
    try {
        if (value.metaType() == QMetaType::fromType<QString>())
            field->setText(value.toString());
        else
            field->setValue(value);
        if (started)
            ds->post();
    } catch (...) {
        if (started)
            ds->cancel();
        throw;
    }
    return true;
}

} // namespace dorvane
