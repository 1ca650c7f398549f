/*
 * Shows a LevelEditor's rows in a modal grid and turns grid gestures into calls on the editor. The
 * editor's row 0 supplies the column headers and its rows 1 onward are the grid rows, so every
 * call turns grid row r into editor row r + 1 and back. After each editor change, refill rebuilds
 * the whole grid from the editor, so the grid keeps no copy of its own. The m_filling flag stops
 * the widths that refill sets from being written back to the editor. Mouse and key input reach the
 * form through one event filter, installed on both the grid and its viewport.
 */
#include "dialogs/groupform.h"

#include "dialogs/leveleditor.h"
#include "widgets/errorguard.h"
#include "widgets/windowhelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

namespace {

// Default height of each grid row in pixels.
constexpr int kRowHeight = 20;

} // namespace

TGroupForm::TGroupForm(LevelEditor &editor, const QString &caption, bool levelsChangeable,
                       QWidget *parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("GroupForm"));
    setWindowTitle(caption);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("FieldGrid"));
    m_grid->setMinimumSize(586, 320);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->horizontalHeader()->setDefaultSectionSize(LevelEditor::kDefaultWidth);
    m_grid->horizontalHeader()->setMinimumSectionSize(LevelEditor::kHandleWidth);
    // Cells are never edited in place; every change goes through the editor and is followed by a
    // refill.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewport receives the mouse events used for row drags, and the grid itself receives key
    // presses; eventFilter tells the two apart by the watched object.
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    QString hint = QStringLiteral("Drag a row by its first column or move it with Alt+Up/Down");
    if (levelsChangeable)
        hint += QStringLiteral("; Ctrl+Left/Right changes its level");
    if (editor.hasProperties())
        hint += QStringLiteral(".\nUse right mouse button to change properties (or the menu key)");
    m_grid->setToolTip(hint);

    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("DownLevelBtn"));
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    m_down->setToolTip(QStringLiteral("One level down (Ctrl+Left)"));
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("UpLevelBtn"));
    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    m_up->setToolTip(QStringLiteral("One level up (Ctrl+Right)"));
    // Both buttons follow levelsChangeable and never take focus, so clicking one leaves the grid
    // focused with its current row intact for changeLevel.
    for (QToolButton *b : {m_down, m_up}) {
        b->setFixedSize(55, 25);
        b->setEnabled(levelsChangeable);
        b->setFocusPolicy(Qt::NoFocus);
    }
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setObjectName(QStringLiteral("CancelBtn"));
    m_close->setToolTip(QStringLiteral("Close the window (Esc)"));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu"));
    QAction *properties = m_menu->addAction(QStringLiteral("Properties..."));
    properties->setObjectName(QStringLiteral("PropertiesItem"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_down);
    buttons->addWidget(m_up);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    connect(m_down, &QToolButton::clicked, this, [this] { changeLevel(-1); });
    connect(m_up, &QToolButton::clicked, this, [this] { changeLevel(1); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(properties, &QAction::triggered, this,
            guarded(this, [this] { m_editor.propertiesChosen(); }));
    // A left press on a header passes false, while a right click (through openMenu) passes true;
    // the editor decides from that what to do.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionPressed, this,
            guarded(this, [this](int column) { m_editor.headerPressed(column, false); }));
    connect(m_grid->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint &pos) {
                QHeaderView *header = m_grid->horizontalHeader();
                openMenu(header->logicalIndexAt(pos), header->mapToGlobal(pos));
            });
    connect(m_grid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const int column = m_grid->columnAt(pos.x());
        // A position right of the last column makes columnAt return -1; the current column is used
        // instead.
        openMenu(column >= 0 ? column : m_grid->currentColumn(),
                 m_grid->viewport()->mapToGlobal(pos));
    });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                // Widths the user drags are stored in the editor, but not those refill sets, which
                // only repeat the editor's stored widths.
                if (!m_filling)
                    m_editor.setColumnWidth(column, width);
            });

    // Builds the grid and makes the first item current in its level's column. The scale factor
    // never goes below 1: at 144 dpi widths grow by 1.5, and at 72 dpi they stay as designed.
    refill(0);
    // Designed for a 96-dpi screen.
    ScaleWidths(this, std::max(1.0, logicalDpiX() / 96.0));
}

// Rebuilds the grid entirely from the editor and then makes row current, in the column of that
// item's level (textColumn); a row outside 0..rows-1, such as -1, sets no current cell.
void TGroupForm::refill(int row)
{
    m_filling = true;
    // Editor row 0 is the header line, so an editor with 4 rows gives 3 grid rows.
    const int rows = m_editor.rowCount() - 1;
    const int columns = m_editor.columnCount();
    m_grid->clear();
    m_grid->setRowCount(rows);
    m_grid->setColumnCount(columns);
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << m_editor.cell(0, c);
    m_grid->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto *item = new QTableWidgetItem(m_editor.cell(r + 1, c));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The first column is the drag handle and is painted in the button colour to show it.
            if (c == 0)
                item->setBackground(palette().button());
            m_grid->setItem(r, c, item);
        }
    }
    const std::vector<int> &widths = m_editor.columnWidths();
    // Only as many widths as the editor stores are applied; any further columns keep the header's
    // default width.
    for (int c = 0; c < columns && c < int(widths.size()); ++c)
        m_grid->setColumnWidth(c, widths[size_t(c)]);
    m_filling = false;
    if (row >= 0 && row < rows)
        m_grid->setCurrentCell(row, m_editor.textColumn(row + 1));
}

// row starts as from, so when the editor refuses the move, the refill puts the cursor back on the
// row's old place.
void TGroupForm::moveRow(int from, int to)
{
    int row = from;
    // The grid row is shifted by one into an editor row, and the editor's answer is shifted back.
    runGuarded(this, [&] { row = m_editor.moveRow(from + 1, to + 1) - 1; });
    refill(row);
}

void TGroupForm::changeLevel(int delta)
{
    // m_up's enabled state stands for levelsChangeable, so the keys are ignored along with the
    // buttons when levels are fixed.
    if (!m_up->isEnabled())
        return;
    const int from = m_grid->currentRow();
    // No current row (-1) means there is no item to move.
    if (from < 0)
        return;
    int row = from;
    runGuarded(this, [&] { row = m_editor.changeLevel(from + 1, delta) - 1; });
    refill(row);
}

// The editor is asked with true, the right-click form, and the menu appears only when it answers
// true.
void TGroupForm::openMenu(int column, const QPoint &globalPos)
{
    runGuarded(this, [&] {
        if (m_editor.headerPressed(column, true))
            m_menu->popup(globalPos);
    });
}

bool TGroupForm::gridKey(QKeyEvent *event)
{
    // Keypad arrows carry KeypadModifier; removing it lets Alt+Up on the keypad match as well.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int row = m_grid->currentRow();
    if (mods == Qt::AltModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        const int to = row + (event->key() == Qt::Key_Up ? -1 : 1);
        // At the first row Alt+Up gives to = -1, and at the last row Alt+Down gives rowCount, so
        // nothing moves; the key is still consumed so the grid does not also move its cursor.
        if (row >= 0 && to >= 0 && to < m_grid->rowCount())
            moveRow(row, to);
        return true;
    }
    if (mods == Qt::ControlModifier &&
        (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        changeLevel(event->key() == Qt::Key_Left ? -1 : 1);
        return true;
    }
    return false;
}

bool TGroupForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress)
        return gridKey(static_cast<QKeyEvent *>(event));
    if (watched != m_grid->viewport())
        return QDialog::eventFilter(watched, event);
    // Rows are dragged by their first column.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        // Only a left press in column 0 starts a drag; any other press is left to the grid for
        // normal selection.
        if (mouse->button() != Qt::LeftButton || m_grid->columnAt(pos.x()) != 0)
            return false;
        m_dragRow = m_grid->rowAt(pos.y());
        if (m_dragRow >= 0)
            m_grid->viewport()->setCursor(Qt::SizeVerCursor);
        // Consuming the press keeps the grid from changing its selection while the row is held; a
        // press below the last row gives -1 and is passed on.
        return m_dragRow >= 0;
    }
    case QEvent::MouseMove:
        // Moves are swallowed during a drag so the grid does not extend a selection; the row
        // itself is moved only on release.
        return m_dragRow >= 0;
    case QEvent::MouseButtonRelease: {
        if (m_dragRow < 0)
            return false;
        // std::exchange reads the held row and resets m_dragRow to -1 in one step, so the drag
        // ends here whatever follows.
        const int from = std::exchange(m_dragRow, -1);
        m_grid->viewport()->unsetCursor();
        const int y = static_cast<QMouseEvent *>(event)->position().toPoint().y();
        int to = m_grid->rowAt(y);
        // A release above or below the rows gives rowAt -1. Above the viewport (y < 0) the target
        // is row 0, and below it the target is the last row, so with 5 rows a release below them
        // targets row 4.
        if (to < 0)
            to = y < 0 ? 0 : m_grid->rowCount() - 1;
        // Dropping a row on itself makes no editor call and no refill.
        if (to != from)
            moveRow(from, to);
        return true;
    }
    default:
        return false;
    }
}

bool runLevelEditor(const QString &caption, LevelItems items, bool levelsChangeable,
                    QWidget *parent)
{
    // With no items, neither editor nor window is built and false is returned. Otherwise true is
    // returned whether the window was left with Close or Esc.
    if (items.count <= 0)
        return false;
    // The form holds the editor by reference, so the editor is created first and outlives it; both
    // live only for this call.
    LevelEditor editor(std::move(items));
    TGroupForm form(editor, caption, levelsChangeable, parent);
    form.exec();
    return true;
}

} // namespace dorvane
