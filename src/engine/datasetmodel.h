#pragma once

#include "engine/record.h"

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <vector>

namespace dorvane {

class DataSet;
class DataSource;
class Field;

// A table model over a data set for grid views: one column per visible
// field, one row per record (plus the record being inserted).  It reads
// only the rows a view asks for, in pages kept in a small cache, without
// moving the data set; its current row follows the data set's current
// record and moving it moves the data set.  Edits go through the data set:
// setData on a browsing row is edit, set, post; on the row being edited or
// inserted it only sets the field.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The raw field value (QVariant of the field's value type).
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit DataSetModel(QObject *parent = nullptr);
    ~DataSetModel() override;

    DataSource *dataSource() const;
    void setDataSource(DataSource *source);
    DataSet *dataSet() const;
    Field *fieldAt(int column) const;
    // What a cell shows of a memo: its first line, with an ellipsis when
    // the text goes on.
    static QString memoCellText(const QVariant &value);

    // The row of the data set's current record (or of the record being
    // inserted); -1 when there is none.
    int currentRow() const;
    // Moves the data set to the record shown in a row.
    void setCurrentRow(int row);

    // Other roles of a field's title (a colour, a font), decided by the
    // window that shows the grid; call titlesChanged when they change.
    std::function<QVariant(const Field &, int role)> titleRole;
    void titlesChanged();

    // Cache bounds: rows per page and pages kept.
    void setPageSize(int rows);
    void setMaxPages(int pages);
    int cachedPages() const { return int(m_pages.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Throws the data set's error when the value is refused (an edit it
    // started is cancelled first).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int row);

private:
    class Link;
    struct Page
    {
        qint64 first = -1;
        std::vector<Record> rows;
        quint64 lastUse = 0;
    };

    void reset();
    void rowsChanged();
    void stateChanged();
    void currentRecordChanged();
    qint64 recordIndexOf(int row) const;
    bool isEditRow(int row) const;
    const Record *cachedRecord(qint64 index) const;

    std::unique_ptr<Link> m_link;
    std::vector<Field *> m_columns;
    // The data set's field generation when m_columns were taken.
    quint64 m_fieldsGeneration = 0;
    int m_rowCount = 0;
    int m_insertRow = -1; // model row of the record being inserted
    bool m_editing = false;
    int m_pageSize = 64;
    int m_maxPages = 8;
    mutable std::vector<Page> m_pages;
    mutable quint64 m_clock = 0;
};

} // namespace dorvane
