#include "commander/recordviewcommands.h"

#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "commander/panewidgets.h"
#include "commander/transfercommands.h"
#include "common/colors.h"
#include "common/program.h"
#include "controls/dblookupgrid.h"
#include "controls/picturefield.h"
#include "controls/recordview.h"
#include "dbaccess/fieldutils.h"
#include "engine/dataset.h"
#include "engine/field.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// A memo's text in a plain text editor; true when it was changed and
// confirmed.
bool editMemo(QWidget *parent, Field &field)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(programTitle() + QStringLiteral(" - ") + field.displayLabel());
    dialog.resize(560, 380);
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("MemoText"));
    const QString before = field.asString();
    text->setPlainText(before);
    const bool readOnly = !field.dataSet() || !field.dataSet()->canModify() || field.isReadOnly();
    text->setReadOnly(readOnly);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(readOnly ? QDialogButtonBox::Close
                                                  : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted || readOnly || text->toPlainText() == before)
        return false;
    DataSet *data = field.dataSet();
    if (data->state() != DataSetState::Edit && data->state() != DataSetState::Insert)
        data->edit();
    field.setAsString(text->toPlainText());
    return true;
}

} // namespace

RecordViewCommands::RecordViewCommands(TDorvaneForm &form) : QObject(&form), m_form(form) {}

RecordViewCommands::~RecordViewCommands() = default;

void RecordViewCommands::install(int side)
{
    PaneWidgets &p = m_form.pane(side);
    TRecordView *view = p.recView;
    view->setDataSource(&m_form.paneData(side).source());
    view->onShowEditButton = [](TRecordView &, Field *field, bool &show) {
        show = LRecViewShowEditButton(field);
    };
    view->onClickEditButton = [this, side](TRecordView &, Field *field, bool &modified) {
        if (field)
            modified = RRecViewClickEditButton(side, *field);
    };
    // The grid's memo and picture cells get the same "..." button.
    TDBLookupGrid *grid = p.grid;
    grid->onShowEditButton = [](TDBLookupGrid &, Field *field, bool &show) {
        show = LRecViewShowEditButton(field);
    };
    grid->onEditButtonClick = [this, side](TDBLookupGrid &, Field *field) {
        if (field)
            RRecViewClickEditButton(side, *field);
    };
    // A key field's name on the key colour; the view draws the rest.
    view->onDrawCell = [this, side](TRecordView &, QPainter &painter, int column, int row,
                                    const QRect &, Field *field, TRecordView::DrawState, bool &) {
        if (column != 0 || row < 0 || !field)
            return;
        const QStringList &keys = m_form.paneData(side).keyFields();
        if (keys.contains(field->fieldName(), Qt::CaseInsensitive))
            painter.setBrush(toQColor(TColor(CommanderPane::kKeyFieldColor)));
    };
}

void RecordViewCommands::RRecViewBtnClick(int side)
{
    m_form.SelectSide(side);
    showRecordView(side, m_form.pane(side).recViewBtn->isChecked());
}

void RecordViewCommands::showRecordView(int side, bool shown)
{
    PaneWidgets &p = m_form.pane(side);
    p.recViewBtn->setChecked(shown);
    if (shown == p.recView->isVisible())
        return;
    if (shown) {
        p.recView->setLinesPerRow(std::max(1, p.grid->linesPerRow()));
        p.grid->hide();
        p.recView->show();
        p.recView->setFocus();
    } else {
        p.grid->setLinesPerRow(p.recView->linesPerRow());
        p.recView->hide();
        p.grid->show();
        p.grid->setFocus();
    }
}

bool RecordViewCommands::LRecViewShowEditButton(Field *field)
{
    return field && (IsMemoField(field) || IsPictureField(field, true));
}

bool RecordViewCommands::RRecViewClickEditButton(int side, Field &field)
{
    m_form.SelectSide(side);
    if (IsMemoField(&field))
        return editMemo(&m_form, field);
    return EditPictureField(field, &m_form);
}

} // namespace dorvane
