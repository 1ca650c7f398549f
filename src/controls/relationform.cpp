#include "controls/relationform.h"

#include "common/colors.h"
#include "common/fontspec.h"
#include "widgets/errorguard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace dorvane {

namespace {

constexpr int kColumnWidth = 51;
constexpr int kRowHeight = 20;

struct CellStyle
{
    const char *name;
    const char *font;
    int points;
    TColor textColor;
    TColor cellColor; // clWindow: the palette's
};

// clang-format off
constexpr CellStyle kStyles[] = {
    {"Master",    "MS Sans Serif", 10, colors::clBlack, TColor(0x00FF9B9B)},
    {"Dependant", "MS Sans Serif", 10, colors::clBlack, TColor(0x00938AF7)},
    {"DataR",     "MS Sans Serif",  8, colors::clBlack, colors::clWindow},
    {"DataL",     "MS Sans Serif",  8, colors::clBlack, colors::clWindow},
    // The mark was the Symbol font's double arrow; it is drawn as U+21D2
    // in a text font that has it.
    {"DataM",     "MS Sans Serif",  8, colors::clBlack, colors::clWindow},
    {"Caption",   "Arial",         16, colors::clRed,   colors::clWindow},
    {"State",     "MS Sans Serif", 10, colors::clBlack, colors::clSilver},
    {"RelMark",   "MS Sans Serif", 10, colors::clBlack, colors::clWindow},
};
// clang-format on

const CellStyle &styleNamed(const QString &name)
{
    for (const CellStyle &s : kStyles)
        if (name == QLatin1String(s.name))
            return s;
    return kStyles[2];
}

} // namespace

TTolmarRelationForm::TTolmarRelationForm(TDBRelations &relations, const QString &tableName,
                                         RelationApply apply, QWidget *parent)
    : QDialog(parent), m_relations(relations), m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("TolmarRelationForm"));
    m_layout = relationGrid(m_relations, tableName);
    setWindowTitle(m_layout.caption);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("RelGrid"));
    m_grid->setMinimumSize(438, 281);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setShowGrid(false);
    m_grid->setWordWrap(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grid->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    fillGrid();

    m_setBtn = new QPushButton(QStringLiteral("Set... "), this);
    m_setBtn->setObjectName(QStringLiteral("SetBtn"));
    m_setBtn->setToolTip(QStringLiteral("Set selected relations"));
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
    connect(m_grid, &QTableWidget::itemSelectionChanged, this,
            &TTolmarRelationForm::updateSetButton);
    connect(m_grid, &QTableWidget::currentCellChanged, this, &TTolmarRelationForm::updateSetButton);
    updateSetButton();
}

void TTolmarRelationForm::fillGrid()
{
    m_grid->setColumnCount(RelationGrid::kColumns);
    m_grid->setRowCount(m_layout.rowCount);
    const QPalette palette = m_grid->palette();
    for (const RelationCell &cell : m_layout.cells) {
        const CellStyle &style = styleNamed(cell.style);
        FontSpec font;
        font.name = QLatin1String(style.font);
        font.setSize(style.points);
        auto *item = new QTableWidgetItem(cell.text);
        item->setFont(font.toQFont());
        item->setForeground(toQColor(style.textColor, palette));
        item->setBackground(toQColor(style.cellColor, palette));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_grid->setItem(cell.row, cell.column, item);
        // A cell wider than its column runs over the columns to its right.
        const int span = qMin((cell.width + kColumnWidth - 1) / kColumnWidth,
                              RelationGrid::kColumns - cell.column);
        if (span > 1)
            m_grid->setSpan(cell.row, cell.column, 1, span);
    }
    m_grid->resizeRowsToContents();
    // No row is selected at first, so that the colours of the rules show.
    m_grid->setCurrentCell(-1, -1);
}

void TTolmarRelationForm::updateSetButton()
{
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
    int top = m_grid->currentRow();
    int bottom = top;
    if (!ranges.isEmpty()) {
        top = ranges.first().topRow();
        bottom = ranges.first().bottomRow();
    }
    const RelationApplyResult result = m_apply(m_relations, top, bottom);
    m_added += result.added;
    QMessageBox::information(this, windowTitle(), result.message());
}

bool showRelationForm(Database &database, const QString &tableName, const RelationApply &apply,
                      QWidget *parent)
{
    TDBRelations relations;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore
        {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        relations.ReadFrom(tableName, database);
    }
    if (relations.MasterCount() + relations.DependantCount() == 0) {
        QMessageBox::information(parent, tableName, noRelationsMessage(tableName));
        return false;
    }
    TTolmarRelationForm form(relations, tableName, apply, parent);
    form.exec();
    return form.added() > 0;
}

} // namespace dorvane
