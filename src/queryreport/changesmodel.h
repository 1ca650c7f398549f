#pragma once

#include "common/colors.h"
#include "report/reportelements.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace dorvane {

class Report;

// The rows of the "Changed components" window: every change of a computed
// change list, with its state and whether the user cancels it.  Bands come
// in band order, each followed by its controls (indented by seven blanks)
// in control order, each written when the list changes it; then the
// changes not shown yet (deletion markers of removed controls, indented by
// three blanks).  Columns: "Element" (the name, ":TQR" and the element
// class without its "TW"), "State" and "Cancel changes" (a check box a
// click toggles); nothing is edited otherwise.
class ChangesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum ChangeState { New = 0, Changed = 1, Deleted = 2 };
    enum Column { ElementColumn = 0, StateColumn = 1, CancelColumn = 2 };
    // The state cell's colours ($00BBGGRR).
    static constexpr TColor kNewColor = 0xF4FB77;
    static constexpr TColor kChangedColor = 0xFFA2A2;
    static constexpr TColor kDeletedColor = 0xBE7DFF;

    struct Row
    {
        QString text;
        ChangeState state = New;
        bool cancel = false;
    };

    // changes: the list just computed against the snapshot.
    ChangesModel(const Report &report, const ElementList &snapshot, const ElementList &changes,
                 QObject *parent = nullptr);

    const std::vector<Row> &rows() const { return m_rows; }
    static QString stateText(ChangeState state);
    static TColor stateColor(ChangeState state);
    // A click into the cancel column of a row.
    void toggleCancel(int row);
    // The name a row stands for: its text up to the first ":" (all of it
    // without one), without blanks.
    static QString cancelName(const QString &rowText);
    // The names of the rows whose cancel box is checked, in row order, each
    // once.
    QStringList cancelNames() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<Row> m_rows;
};

} // namespace dorvane
