/*
 * Lays out one table's referential-integrity rules in a styled grid inside a modal dialog, and can
 * apply the rules on the selected rows. showRelationForm reads the relations under a wait cursor
 * and stops with a message when there are none; otherwise it runs the dialog. The constructor
 * turns the relations into a RelationGrid, and fillGrid writes that grid's cells into the sheet
 * using the named styles below. Selection changes keep the Set button's enabled state in step
 * through relationSetEnabled. setClick hands the selected row span to the apply callback and adds
 * up the relations it reports, which decides showRelationForm's result.
 */
#include "controls/relationform.h"

#include "common/colors.h"
#include "common/fontspec.h"
#include "controls/stylegrid.h"
#include "widgets/errorguard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// Sheet defaults, set in fillGrid before any cell is put; the column count comes from
// RelationGrid::kColumns and the row count from the layout.
constexpr int kColumnWidth = 51;
constexpr int kRowHeight = 20;

// One entry of the style table. fillGrid copies each entry into a TPrintStyle, and the layout's
// cells pick their style by this name, so a name missing here leaves those cells without their
// style.
struct CellStyle
{
    const char *name;
    const char *font;
    int points;
    TColor textColor;
    // FrameStyle bitmask, the same one TStylePtyForm edits edge by edge; 0 draws no edges.
    int frame;
    TColor cellColor; // clWindow: the palette's
};

// The marks were the Symbol font's double arrow; they are drawn as U+21D2
// in a text font that has it.  The states are 8 points, not 10: the face
// standing in for the original one is wider, and at 10 points 153 pixels
// cut "NO ACTION" and "SET DEFAULT".
// clang-format off
constexpr CellStyle kStyles[] = {
    {"Master",    "MS Sans Serif", 10, colors::clBlack, 15, TColor(0x00FF9B9B)},
    {"Dependant", "MS Sans Serif", 10, colors::clBlack, 15, TColor(0x00938AF7)},
    {"DataR",     "MS Sans Serif",  8, colors::clBlack, 13, colors::clWindow},
    {"DataL",     "MS Sans Serif",  8, colors::clBlack, 14, colors::clWindow},
    {"DataM",     "MS Sans Serif",  8, colors::clBlack, 12, colors::clWindow},
    {"Caption",   "Arial",         16, colors::clRed,    0, colors::clWindow},
    {"State",     "MS Sans Serif",  8, colors::clBlack, 15, colors::clSilver},
    {"RelMark",   "MS Sans Serif", 10, colors::clBlack,  0, colors::clWindow},
};
// clang-format on

} // namespace

TTolmarRelationForm::TTolmarRelationForm(TDBRelations &relations, const QString &tableName,
                                         RelationApply apply, QWidget *parent)
    : QDialog(parent), m_relations(relations), m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("TolmarRelationForm"));
    // The layout is computed once, here; the grid, the Set checks and the caption all read this
    // copy.
    m_layout = relationGrid(m_relations, tableName);
    setWindowTitle(m_layout.caption);

    m_grid = new TStyleGrid(this);
    m_grid->setObjectName(QStringLiteral("RelGrid"));
    m_grid->setMinimumSize(438, 281);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the first selected range is read later, so the selection is kept to one contiguous
    // block of rows.
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    fillGrid();

    m_setBtn = new QPushButton(QStringLiteral("Set... "), this);
    m_setBtn->setObjectName(QStringLiteral("SetBtn"));
    m_setBtn->setToolTip(QStringLiteral("Set selected relations"));
    // Without an apply callback the button stays hidden, and setClick also returns at once.
    m_setBtn->setVisible(bool(m_apply));
    auto *closeBtn = new QPushButton(QStringLiteral("&Close"), this);
    closeBtn->setObjectName(QStringLiteral("CloseBtn"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_setBtn);
    buttons->addWidget(closeBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    connect(closeBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_setBtn, &QPushButton::clicked, this, guarded(this, &TTolmarRelationForm::setClick));
    // Connected only after fillGrid and after m_setBtn exists: fillGrid's setCurrentCell(-1, -1)
    // would otherwise call updateSetButton on a null button.
    connect(m_grid, &QTableWidget::itemSelectionChanged, this,
            &TTolmarRelationForm::updateSetButton);
    connect(m_grid, &QTableWidget::currentCellChanged, this, &TTolmarRelationForm::updateSetButton);
    // No signal has fired yet, so the first enabled state is computed here.
    updateSetButton();
}

void TTolmarRelationForm::fillGrid()
{
    StyleSheet &sheet = m_grid->sheet();
    sheet.setDefaultColumnWidth(kColumnWidth);
    sheet.setDefaultRowHeight(kRowHeight);
    sheet.setColumnCount(RelationGrid::kColumns);
    sheet.setRowCount(m_layout.rowCount);
    for (const CellStyle &c : kStyles) {
        TPrintStyle style;
        style.StyleName = QLatin1String(c.name);
        style.Font.name = QLatin1String(c.font);
        style.Font.setSize(c.points);
        style.Font.color = c.textColor;
        style.FrameStyle = c.frame;
        style.CellColor = c.cellColor;
        sheet.addStyle(style);
    }
    // A text given a width is padded to it and so runs on over the columns
    // it takes.
    for (const RelationCell &cell : m_layout.cells) {
        if (cell.width > 0)
            sheet.PutText(cell.column, cell.row, cell.width, cell.style, cell.text);
        else
            sheet.PutStyled(cell.column, cell.row, cell.style, cell.text);
    }
    // No row is selected at first, so that the colours of the rules show.
    m_grid->setCurrentCell(-1, -1);
}

void TTolmarRelationForm::updateSetButton()
{
    // With no selection both ends are -1; selecting rows 3 to 5 passes top 3 and bottom 5,
    // together with the current row.
    const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
    const int top = ranges.isEmpty() ? -1 : ranges.first().topRow();
    const int bottom = ranges.isEmpty() ? -1 : ranges.first().bottomRow();
    m_setBtn->setEnabled(relationSetEnabled(m_layout, top, bottom, m_grid->currentRow()));
}

void TTolmarRelationForm::setClick()
{
    if (!m_apply)
        return;
    const QList<QTableWidgetSelectionRange> ranges = m_grid->selectedRanges();
    // With nothing selected, both ends fall back to the current row: current row 4 gives
    // apply(relations, 4, 4), and no current row gives -1, -1.
    int top = m_grid->currentRow();
    int bottom = top;
    if (!ranges.isEmpty()) {
        top = ranges.first().topRow();
        bottom = ranges.first().bottomRow();
    }
    const RelationApplyResult result = m_apply(m_relations, top, bottom);
    // Adds up over every Set click in this window; the callback's message is shown after each
    // click.
    m_added += result.added;
    QMessageBox::information(this, windowTitle(), result.message());
}

bool showRelationForm(Database &database, const QString &tableName, const RelationApply &apply,
                      QWidget *parent)
{
    // Declared before the form, because the form keeps a reference to it.
    TDBRelations relations;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor restores the cursor on leaving this block, also when ReadFrom throws; the
        // exception then goes to the caller.
        struct Restore
        {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        relations.ReadFrom(tableName, database);
    }
    // With no master and no dependant rules, a message is shown and no dialog opens.
    if (relations.MasterCount() + relations.DependantCount() == 0) {
        QMessageBox::information(parent, tableName, noRelationsMessage(tableName));
        return false;
    }
    TTolmarRelationForm form(relations, tableName, apply, parent);
    form.exec();
    // True when the Set clicks together reported more than zero added relations.
    return form.added() > 0;
}

} // namespace dorvane
