/*
 * Shows the Massive update window and runs the update it sets up. The constructor places two
 * grids, a checkbox and three buttons at fixed positions, then wires double clicks, Enter and
 * Delete to chooseRow and unchooseRow. Each of these changes the UpdateFieldsModel first and then
 * calls refresh, which rebuilds both grids from the model. A value typed into the right grid's
 * second column goes straight back into the model, and m_refreshing stops refresh's own item
 * writes from doing the same. runMassUpdateWindow shows the window modally and on OK hands the
 * chosen pairs and the checkbox state to the controller.
 */
#include "desktop/ui/updateform.h"

#include "desktop/desktopcontroller.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace dorvane {

namespace {

// These items can be selected but never edited, so in the right grid only the value column, built
// from plain items in refresh, accepts typing.
QTableWidgetItem *fixedItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Every button sits on one row at y 256 and is 80 by 25; the x values 206, 292 and 378 leave
// 6-pixel gaps and an 8-pixel margin inside the 466-wide window.
QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, 256, 80, 25);
    // Enter belongs to the grids: it never closes the window.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TUpdateForm::TUpdateForm(std::vector<GridFieldEntry> entries, QWidget *parent)
    : QDialog(parent), m_model(std::move(entries))
{
    setObjectName(QStringLiteral("UpdateForm"));
    setWindowTitle(QStringLiteral("Massive update"));
    // The window cannot be resized because every child is placed by absolute geometry.
    setFixedSize(466, 292);

    auto *allLabel = new QLabel(QStringLiteral("Available fields:"), this);
    allLabel->setGeometry(8, 6, 170, 16);
    m_allFields = new QTableWidget(this);
    m_allFields->setObjectName(QStringLiteral("AllFieldsGrid"));
    m_allFields->setGeometry(8, 24, 170, 196);
    m_allFields->setColumnCount(2);
    m_allFields->setColumnWidth(0, 85);
    m_allFields->setColumnWidth(1, 64);
    m_allFields->horizontalHeader()->hide();
    m_allFields->verticalHeader()->hide();
    m_allFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_allFields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_allFields->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *updateLabel = new QLabel(QStringLiteral("Fields to update:"), this);
    updateLabel->setGeometry(190, 6, 268, 16);
    m_updateFields = new QTableWidget(this);
    m_updateFields->setObjectName(QStringLiteral("UpdateFieldsGrid"));
    m_updateFields->setGeometry(190, 24, 268, 196);
    m_updateFields->setColumnCount(2);
    m_updateFields->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
    m_updateFields->setColumnWidth(0, 90);
    m_updateFields->setColumnWidth(1, 144);
    m_updateFields->verticalHeader()->hide();
    m_updateFields->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click takes the row back, so values are edited by typing.
    m_updateFields->setEditTriggers(QAbstractItemView::AnyKeyPressed |
                                    QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::SelectedClicked);

    m_fromBegin = new QCheckBox(QStringLiteral("Update from the beginning of table"), this);
    m_fromBegin->setObjectName(QStringLiteral("UpdateFromBeginChk"));
    m_fromBegin->setGeometry(8, 228, 300, 20);
    // The checkbox starts checked, so updateFromBegin is true unless the user clears it.
    m_fromBegin->setChecked(true);

    m_deleteAll = button(this, QStringLiteral("DeleteAllBtn"), QStringLiteral("Delete all"), 206);
    QPushButton *ok = button(this, QStringLiteral("OKBtn"), QStringLiteral("&OK"), 292);
    QPushButton *cancel = button(this, QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 378);

    connect(m_allFields, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { chooseRow(row); });
    connect(m_updateFields, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { unchooseRow(row); });
    // Row numbers equal chosen indices because refresh lists the chosen entries in model order;
    // while refresh is rebuilding the rows any itemChanged is ignored, so an entry is never
    // written back onto itself.
    connect(m_updateFields, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_refreshing && item->column() == 1)
            m_model.setValue(item->row(), item->text());
    });
    // Every chosen field goes back to the available list, and its value goes with it.
    connect(m_deleteAll, &QPushButton::clicked, this, [this] {
        m_model.unchooseAll();
        refresh();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The filter gives the keyboard the same moves as the double clicks.
    m_allFields->installEventFilter(this);
    m_updateFields->installEventFilter(this);
    refresh();
}

bool TUpdateForm::updateFromBegin() const
{
    return m_fromBegin->isChecked();
}

bool TUpdateForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter chooses the current row; a current row of -1 or the placeholder row of an empty
        // list is rejected by chooseRow, and returning true keeps the grid from acting on the key.
        if (watched == m_allFields && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            chooseRow(m_allFields->currentRow());
            return true;
        }
        // While a value is edited its editor has the keys, not the grid.
        if (watched == m_updateFields && key == Qt::Key_Delete) {
            unchooseRow(m_updateFields->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TUpdateForm::chooseRow(int row)
{
    // Bounds are checked against the model, not the grid, because the left grid always shows at
    // least one row even when nothing is available.
    if (row < 0 || row >= int(m_model.available().size()))
        return;
    m_model.choose(row);
    refresh();
    // The cursor stays at the same index, which now holds the next field, clamped to the last row:
    // choosing row 4 of 5 leaves 4 rows and the cursor on row 3.
    m_allFields->setCurrentCell(std::min(row, m_allFields->rowCount() - 1), 0);
    // The new entry is the last chosen one; putting the cursor on its value cell lets the user
    // type its value at once.
    m_updateFields->setCurrentCell(m_updateFields->rowCount() - 1, 1);
}

void TUpdateForm::unchooseRow(int row)
{
    if (row < 0 || row >= int(m_model.chosen().size()))
        return;
    m_model.unchoose(row);
    refresh();
    // The right grid may now be empty, so the cursor is only placed when rows remain, at the same
    // index or on the new last row.
    if (m_updateFields->rowCount() > 0)
        m_updateFields->setCurrentCell(std::min(row, m_updateFields->rowCount() - 1), 1);
}

void TUpdateForm::refresh()
{
    // Raised for the whole rebuild so that the itemChanged handler does not store rebuilt texts as
    // typed values.
    m_refreshing = true;
    const auto &available = m_model.available();
    // An empty list still shows one empty row.
    m_allFields->setRowCount(std::max(1, int(available.size())));
    for (int r = 0; r < m_allFields->rowCount(); ++r) {
        const bool has = r < int(available.size());
        m_allFields->setItem(r, 0, fixedItem(has ? available[size_t(r)].caption : QString()));
        m_allFields->setItem(r, 1, fixedItem(has ? available[size_t(r)].typeName : QString()));
    }
    const auto &chosen = m_model.chosen();
    // Unlike the left grid, the right grid shrinks to zero rows when nothing is chosen.
    m_updateFields->setRowCount(int(chosen.size()));
    for (int r = 0; r < int(chosen.size()); ++r) {
        m_updateFields->setItem(r, 0, fixedItem(chosen[size_t(r)].entry.caption));
        m_updateFields->setItem(r, 1, new QTableWidgetItem(chosen[size_t(r)].value));
    }
    // An empty right grid is disabled, so it takes neither focus nor Delete.
    m_updateFields->setEnabled(!chosen.empty());
    m_refreshing = false;
}

bool runMassUpdateWindow(DesktopController &controller)
{
    // The window lives on the stack and takes the active window as its parent, so it is gone once
    // the update has been handed on.
    TUpdateForm form(controller.updateEntries(), QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return false;
    // The pairs follow the order in which the fields were chosen; an empty value is passed as
    // null.
    return controller.runMassUpdate(form.model().pairs(), form.updateFromBegin());
}

} // namespace dorvane
