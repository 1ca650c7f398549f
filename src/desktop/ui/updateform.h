#pragma once

#include "desktop/updatefieldsmodel.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace dorvane {

class DesktopController;

// "Massive update": the fields of the result on the left, the fields to
// set with their values on the right.  A double click (or Enter) on an
// available field chooses it; a double click (or Delete) on a chosen one
// puts it back.  The lists live in an UpdateFieldsModel.
class TUpdateForm : public QDialog
{
    Q_OBJECT
public:
    explicit TUpdateForm(std::vector<GridFieldEntry> entries, QWidget *parent = nullptr);

    const UpdateFieldsModel &model() const { return m_model; }
    bool updateFromBegin() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseRow(int row);
    void unchooseRow(int row);
    void refresh();

    UpdateFieldsModel m_model;
    QTableWidget *m_allFields = nullptr;
    QTableWidget *m_updateFields = nullptr;
    QCheckBox *m_fromBegin = nullptr;
    QPushButton *m_deleteAll = nullptr;
    bool m_refreshing = false;
};

// The desktop's Massive update: the window over the controller's result,
// and on OK the update with the pairs chosen (DesktopController::
// runMassUpdate).  False when cancelled, when nothing was chosen or when
// the update did not run through.
bool runMassUpdateWindow(DesktopController &controller);

} // namespace dorvane
