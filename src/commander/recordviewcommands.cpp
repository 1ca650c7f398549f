/*
 * Wires each pane's record view and grid to the form. Both get the same rule for showing the "..."
 * button on memo and picture fields, and the same handler behind it. The record view also colours
 * key-field captions, using the pane's key fields. showRecordView swaps the grid and the view in
 * the pane and carries the lines-per-row setting across. Each edit first selects the pane it was
 * clicked in, so the form's commands act on that side.
 */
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
#include "controls/rtffield.h"
#include "dbaccess/fieldutils.h"
#include "dialogs/rtfeditor.h"
#include "engine/dataset.h"
#include "engine/field.h"

#include <QPainter>
#include <QPushButton>

namespace dorvane {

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
    // For a null field, modified is left as the view passed it.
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
        // Column 0 holds the field captions; negative rows and cells without a field are left as
        // the view draws them.
        if (column != 0 || row < 0 || !field)
            return;
        // The key fields are read at each draw, so a change of the pane's index shows without any
        // rewiring.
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
    // When the wanted state is already shown, only the button is synced, and focus is not moved.
    if (shown == p.recView->isVisible())
        return;
    if (shown) {
        // A grid value below one becomes one line per row in the view.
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
    // Memo fields are checked first; everything else goes to the picture editor, which reports the
    // change itself.
    if (IsMemoField(&field)) {
        // The rich text editor stores before it closes; the record is
        // posted as any edit of the pane is.
        const QVariant before = field.value();
        TRTFEditor editor(&m_form);
        EditField(editor, programTitle() + QStringLiteral(" - ") + field.displayLabel(), field, 2,
                  1);
        // Compares the value before and after the editor, so opening and closing without a change
        // gives false.
        return field.value() != before;
    }
    return EditPictureField(field, &m_form);
}

} // namespace dorvane
