#pragma once

#include "report/reportelements.h"

#include <QDialog>
#include <QStringList>
#include <optional>

class QTableView;

namespace dorvane {

class ChangesModel;
class Report;

// "Changed components": the changes of the report against its snapshot,
// one row each (band, then its controls, then the deleted ones), with their
// state on a coloured raised cell and a check box that marks the change to
// cancel.  A fixed window of 454 by 292, centred on the screen.
class TChangesForm : public QDialog
{
    Q_OBJECT

public:
    TChangesForm(const Report &report, const ElementList &snapshot, const ElementList &changes,
                 QWidget *parent = nullptr);
    ~TChangesForm() override;

    ChangesModel &model() const { return *m_model; }
    QTableView *grid() const { return m_grid; }
    // The names of the rows marked to cancel.
    QStringList cancelNames() const;

private:
    ChangesModel *m_model;
    QTableView *m_grid;
};

// Shows the window; the names to cancel when closed with OK, none when
// cancelled.
std::optional<QStringList> ShowChanges(const Report &report, const ElementList &snapshot,
                                       const ElementList &changes, QWidget *parent = nullptr);

} // namespace dorvane
