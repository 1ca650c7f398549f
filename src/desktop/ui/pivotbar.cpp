/*
 * Shows a pivot arrangement as three labelled groups (Rows, Columns, Summaries), with one
 * checkable tool button per dimension and one per summary. m_state, a PivotState, is the model.
 * Each user action (click, drag and drop, context menu, menu key) changes m_state first, then
 * arrange() puts the buttons into the group and order the state gives, then changed() is emitted.
 * Dimension buttons are watched by eventFilter to tell a drag from a click. Summary buttons form a
 * QButtonGroup keyed by summary index.
 */
#include "desktop/ui/pivotbar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>

namespace dorvane {

namespace {

constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 24;
constexpr int kSpacing = 3;
constexpr int kGroupSpacing = 10;

// The width is the text width plus 12, clamped to 64..192. A 40-pixel name gives 52, raised to 64;
// a 250-pixel name gives 262, cut to 192.
QToolButton *makeButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(text);
    button->setCheckable(true);
    // As wide as its name, within reason: a longer one is in the tool tip.
    const int textWidth = button->fontMetrics().horizontalAdvance(text) + 12;
    button->setFixedSize(std::clamp(textWidth, kButtonWidth, 3 * kButtonWidth), kButtonHeight);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Returns the group widget and hands back its inner button layout through layout. The caption
// label sits outside that inner layout, so only buttons are ever added to or removed from it.
QWidget *makeGroup(const QString &caption, QHBoxLayout *&layout, QWidget *parent)
{
    auto *group = new QWidget(parent);
    auto *outer = new QHBoxLayout(group);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(kSpacing);
    outer->addWidget(new QLabel(caption, group));
    layout = new QHBoxLayout;
    layout->setSpacing(kSpacing);
    outer->addLayout(layout);
    // Room to drop onto an empty group.
    group->setMinimumWidth(kButtonWidth);
    return group;
}

} // namespace

// m_state is sized from the dimension count. Dimension buttons start parented to the bar itself,
// and the final arrange() moves each one into the group its state entry names.
PivotBar::PivotBar(const QStringList &dimensions, const QStringList &summaries, QWidget *parent)
    : QWidget(parent), m_state(int(dimensions.size()))
{
    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(kGroupSpacing);
    m_rowsGroup = makeGroup(QStringLiteral("Rows:"), m_rowsLayout, this);
    m_rowsGroup->setObjectName(QStringLiteral("RowsGroup"));
    m_columnsGroup = makeGroup(QStringLiteral("Columns:"), m_columnsLayout, this);
    m_columnsGroup->setObjectName(QStringLiteral("ColumnsGroup"));
    QHBoxLayout *sumLayout = nullptr;
    QWidget *sums = makeGroup(QStringLiteral("Summaries:"), sumLayout, this);
    sums->setObjectName(QStringLiteral("SummariesGroup"));
    bar->addWidget(m_rowsGroup);
    bar->addWidget(m_columnsGroup);
    bar->addWidget(sums);

    for (qsizetype d = 0; d < dimensions.size(); ++d) {
        QToolButton *button = makeButton(dimensions[d], this);
        button->setObjectName(QStringLiteral("Dimension%1").arg(d));
        button->installEventFilter(this);
        // A click toggles the dimension's open flag in the state. arrange() then sets the checked
        // mark from the state, not from the button's own toggle.
        connect(button, &QToolButton::clicked, this, [this, d] {
            m_state.toggle(int(d));
            arrange();
            emit changed();
        });
        m_dimButtons.push_back(button);
    }
    m_summaryGroup = new QButtonGroup(this);
    for (qsizetype s = 0; s < summaries.size(); ++s) {
        QToolButton *button = makeButton(summaries[s], sums);
        button->setObjectName(QStringLiteral("Summary%1").arg(s));
        sumLayout->addWidget(button);
        m_summaryGroup->addButton(button, int(s));
        m_sumButtons.push_back(button);
    }
    // Clicking the summary already chosen emits nothing.
    connect(m_summaryGroup, &QButtonGroup::idClicked, this, [this](int s) {
        if (s == m_state.summary())
            return;
        m_state.setSummary(s);
        emit changed();
    });
    arrange();
}

void PivotBar::setState(const PivotState &state)
{
    m_state = state;
    arrange();
}

QWidget *PivotBar::group(PivotAxis axis) const
{
    return axis == PivotAxis::Rows ? m_rowsGroup : m_columnsGroup;
}

void PivotBar::arrange()
{
    // Each button is removed and re-added, so the layout order follows the entry order.
    // Reparenting hides a widget, hence the show().
    for (const auto axis : {PivotAxis::Rows, PivotAxis::Columns}) {
        QHBoxLayout *layout = axis == PivotAxis::Rows ? m_rowsLayout : m_columnsLayout;
        QWidget *group = this->group(axis);
        for (const PivotState::Entry &e : m_state.entries(axis)) {
            QToolButton *button = m_dimButtons[size_t(e.dimension)];
            if (button->parentWidget() != group)
                button->setParent(group);
            layout->removeWidget(button);
            layout->addWidget(button);
            button->setChecked(e.open);
            button->show();
        }
    }
    if (!m_sumButtons.empty())
        m_sumButtons[size_t(m_state.summary())]->setChecked(true);
}

int PivotBar::dimensionOf(QObject *button) const
{
    for (size_t d = 0; d < m_dimButtons.size(); ++d) {
        if (m_dimButtons[d] == button)
            return int(d);
    }
    return -1;
}

// Only a release inside the Rows or Columns group counts; anywhere else leaves the state as it
// was. Button geometry is in group coordinates, the same as at. With other buttons centred at x =
// 40, 110 and 180 and a drop at x = 120, position becomes 2.
void PivotBar::drop(int dimension, const QPoint &globalPos)
{
    for (const auto axis : {PivotAxis::Rows, PivotAxis::Columns}) {
        QWidget *target = group(axis);
        const QPoint at = target->mapFromGlobal(globalPos);
        if (!target->rect().contains(at))
            continue;
        // Before the first button whose middle lies right of the drop.
        int position = 0;
        for (const PivotState::Entry &e : m_state.entries(axis)) {
            if (e.dimension == dimension)
                continue;
            const QWidget *button = m_dimButtons[size_t(e.dimension)];
            if (button->geometry().center().x() > at.x())
                break;
            ++position;
        }
        m_state.move(dimension, axis, position);
        arrange();
        emit changed();
        return;
    }
}

// step is -1 or +1 from the menu. A move past either end of the axis does nothing. The open flag
// is read before move() and set again after it, so a reorder keeps the dimension open or closed.
void PivotBar::moveAlong(int dimension, int step)
{
    const PivotAxis axis = m_state.entry(dimension).axis;
    const std::vector<PivotState::Entry> entries = m_state.entries(axis);
    int at = 0;
    while (entries[size_t(at)].dimension != dimension)
        ++at;
    const int to = at + step;
    if (to < 0 || to >= int(entries.size()))
        return;
    const bool open = m_state.entry(dimension).open;
    m_state.move(dimension, axis, to);
    m_state.setOpen(dimension, open);
    arrange();
    emit changed();
}

// The menu is parented to the button, deletes itself once closed, and pops up just below the
// button. Each action captures the dimension, and each one except the two reorders updates the
// state, re-arranges and emits changed() itself; the reorders do this through moveAlong.
QMenu *PivotBar::showMenu(int dimension)
{
    QToolButton *button = m_dimButtons[size_t(dimension)];
    auto *menu = new QMenu(button);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const PivotState::Entry &e = m_state.entry(dimension);
    menu->addAction(e.open ? QStringLiteral("&Close") : QStringLiteral("&Open"), this,
                    [this, dimension] {
                        m_state.toggle(dimension);
                        arrange();
                        emit changed();
                    });
    const bool onRows = e.axis == PivotAxis::Rows;
    menu->addAction(onRows ? QStringLiteral("Move &to columns") : QStringLiteral("Move &to rows"),
                    this, [this, dimension, onRows] {
                        m_state.move(dimension, onRows ? PivotAxis::Columns : PivotAxis::Rows);
                        arrange();
                        emit changed();
                    });
    menu->addAction(QStringLiteral("Move &left"), this,
                    [this, dimension] { moveAlong(dimension, -1); });
    menu->addAction(QStringLiteral("Move r&ight"), this,
                    [this, dimension] { moveAlong(dimension, 1); });
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    return menu;
}

// A left press records the dimension and position. Movement beyond the platform drag distance
// turns it into a drag. The release after a drag is consumed after the button is un-pressed, so
// clicked() never fires and the open flag is not toggled. The context menu event, Shift+F10 and
// the Menu key all open the same menu.
bool PivotBar::eventFilter(QObject *watched, QEvent *event)
{
    const int dimension = dimensionOf(watched);
    if (dimension < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            m_pressed = dimension;
            m_pressPos = e->globalPosition().toPoint();
            m_dragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_pressed == dimension && (e->buttons() & Qt::LeftButton) &&
            (e->globalPosition().toPoint() - m_pressPos).manhattanLength() >=
                QApplication::startDragDistance()) {
            m_dragging = true;
            static_cast<QWidget *>(watched)->setCursor(Qt::DragMoveCursor);
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        const bool dragged = m_dragging && m_pressed == dimension;
        m_pressed = -1;
        m_dragging = false;
        if (dragged) {
            auto *button = static_cast<QToolButton *>(watched);
            button->unsetCursor();
            button->setDown(false);
            drop(dimension, e->globalPosition().toPoint());
            return true; // a drag is no click
        }
        break;
    }
    case QEvent::ContextMenu:
        showMenu(dimension);
        return true;
    case QEvent::KeyPress: {
        auto *e = static_cast<QKeyEvent *>(event);
        if ((e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) ||
            e->key() == Qt::Key_Menu) {
            showMenu(dimension);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dorvane
