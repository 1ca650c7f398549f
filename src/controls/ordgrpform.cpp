#include "controls/ordgrpform.h"

#include "dbaccess/sortgroupchoice.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

namespace {

const char *const kSourceHint = "Double click or Enter moves a field to the result";
const char *const kResultHint = "Double click or Delete takes a field back; Alt+Up and "
                                "Alt+Down move it";
const char *const kOrderHint = "Use right mouse button to change sort mode (or Space); double "
                               "click or Delete takes a field back; Alt+Up and Alt+Down move it";

QToolButton *arrowButton(QWidget *parent, const QString &name, Qt::ArrowType arrow,
                         const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setToolTip(hint);
    return button;
}

QListWidget *sourceList(QWidget *parent, const QString &name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setToolTip(QString::fromLatin1(kSourceHint));
    return list;
}

// The list's entries: labels shown, names kept.
void fillList(QListWidget *list, const QStringList &names, const SortGroupChoice &choice)
{
    const int row = list->currentRow();
    list->clear();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(choice.label(name), list);
        item->setData(Qt::UserRole, name);
    }
    if (list->count() > 0)
        list->setCurrentRow(std::clamp(row, 0, list->count() - 1));
}

} // namespace

// GroupResultList ------------------------------------------------------------

void GroupResultList::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
    m_dragRow = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()).row() : -1;
    m_pressed = event->position().toPoint();
    m_dragging = false;
}

void GroupResultList::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragRow >= 0 && (event->buttons() & Qt::LeftButton) && !m_dragging &&
        (event->position().toPoint() - m_pressed).manhattanLength() >=
            QApplication::startDragDistance()) {
        m_dragging = true;
        viewport()->setCursor(Qt::DragMoveCursor);
    }
    if (!m_dragging)
        QListWidget::mouseMoveEvent(event);
}

void GroupResultList::mouseReleaseEvent(QMouseEvent *event)
{
    const bool dropped = m_dragging && event->button() == Qt::LeftButton;
    const int from = m_dragRow;
    m_dragRow = -1;
    m_dragging = false;
    viewport()->unsetCursor();
    if (!dropped) {
        QListWidget::mouseReleaseEvent(event);
        return;
    }
    // Below the last entry there is no place to drop on.
    const int to = indexAt(event->position().toPoint()).row();
    if (to >= 0 && to != from)
        emit dragged(from, to);
}

// TOrdGrpForm ----------------------------------------------------------------

TOrdGrpForm::TOrdGrpForm(SortGroupChoice &choice, QWidget *parent)
    : QDialog(parent), m_choice(choice)
{
    setObjectName(QStringLiteral("OrdGrpForm"));
    setWindowTitle(QStringLiteral("Print ORDER BY & GROUP BY form"));
    resize(379, 401);

    m_groupSource = sourceList(this, QStringLiteral("GroupSource"));
    m_groupResult = new GroupResultList(this);
    m_groupResult->setObjectName(QStringLiteral("GroupResult"));
    m_groupResult->setToolTip(QString::fromLatin1(kResultHint) +
                              QStringLiteral("; drag a field to reorder"));
    m_orderSource = sourceList(this, QStringLiteral("OrderSource"));
    m_orderResult = new QTableWidget(this);
    m_orderResult->setObjectName(QStringLiteral("OrderResult"));
    m_orderResult->setToolTip(QString::fromLatin1(kOrderHint));
    m_orderResult->setColumnCount(3);
    m_orderResult->horizontalHeader()->hide();
    m_orderResult->verticalHeader()->hide();
    m_orderResult->setColumnWidth(0, 15);
    m_orderResult->setColumnWidth(1, 127);
    m_orderResult->setColumnWidth(2, 35);
    m_orderResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_orderResult->setSelectionMode(QAbstractItemView::SingleSelection);
    m_orderResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_orderResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The three columns whole, and room for the scroll bar.
    m_orderResult->setMinimumWidth(15 + 127 + 35 + 2 * m_orderResult->frameWidth() +
                                   style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_groupResult->setMinimumWidth(m_orderResult->minimumWidth());

    const QString go = QStringLiteral("Move the chosen field to the result (Enter)");
    const QString back = QStringLiteral("Take the chosen field back (Delete)");
    m_numBtnGo = arrowButton(this, QStringLiteral("NumBtnGo"), Qt::RightArrow, go);
    m_numBtnBack = arrowButton(this, QStringLiteral("NumBtnBack"), Qt::LeftArrow, back);
    m_orderBtnGo = arrowButton(this, QStringLiteral("OrderBtnGo"), Qt::RightArrow, go);
    m_orderBtnBack = arrowButton(this, QStringLiteral("OrderBtnBack"), Qt::LeftArrow, back);

    auto *grid = new QGridLayout;
    auto part = [&](int top, const QString &heading, QWidget *source, QToolButton *goButton,
                    QToolButton *backButton, QWidget *result) {
        auto *title = new QLabel(heading, this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        grid->addWidget(title, top, 0, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("Fields:"), this), top + 1, 0);
        grid->addWidget(new QLabel(QStringLiteral("Result:"), this), top + 1, 2);
        grid->addWidget(source, top + 2, 0);
        auto *buttons = new QVBoxLayout;
        buttons->addStretch();
        buttons->addWidget(goButton);
        buttons->addWidget(backButton);
        buttons->addStretch();
        grid->addLayout(buttons, top + 2, 1);
        grid->addWidget(result, top + 2, 2);
    };
    part(0, QStringLiteral("GROUP BY: Grouping"), m_groupSource, m_numBtnGo, m_numBtnBack,
         m_groupResult);
    part(3, QStringLiteral("ORDER BY: Sort"), m_orderSource, m_orderBtnGo, m_orderBtnBack,
         m_orderResult);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    auto *box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("OkBtn"));
    box->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelBtn"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in a list moves an entry; it must not close the window.
    for (QAbstractButton *button : box->buttons()) {
        if (auto *push = qobject_cast<QPushButton *>(button))
            push->setAutoDefault(false);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(box);

    connect(m_numBtnGo, &QToolButton::clicked, this, &TOrdGrpForm::groupGo);
    connect(m_numBtnBack, &QToolButton::clicked, this, &TOrdGrpForm::groupBack);
    connect(m_orderBtnGo, &QToolButton::clicked, this, &TOrdGrpForm::orderGo);
    connect(m_orderBtnBack, &QToolButton::clicked, this, &TOrdGrpForm::orderBack);
    connect(m_groupSource, &QListWidget::itemDoubleClicked, this, &TOrdGrpForm::groupGo);
    connect(m_groupResult, &QListWidget::itemDoubleClicked, this, &TOrdGrpForm::groupBack);
    connect(m_orderSource, &QListWidget::itemDoubleClicked, this, &TOrdGrpForm::orderGo);
    connect(m_orderResult, &QTableWidget::cellDoubleClicked, this, &TOrdGrpForm::orderBack);
    connect(m_groupResult, &GroupResultList::dragged, this, [this](int from, int to) {
        if (m_choice.groupMove(from, to))
            changed(m_groupResult, to);
    });
    for (QWidget *view :
         {static_cast<QWidget *>(m_groupSource), static_cast<QWidget *>(m_groupResult),
          static_cast<QWidget *>(m_orderSource), static_cast<QWidget *>(m_orderResult)})
        view->installEventFilter(this);
    m_orderResult->viewport()->installEventFilter(this);

    const bool group = m_choice.canGroupBy();
    const bool order = m_choice.canOrderBy();
    for (QWidget *w : {static_cast<QWidget *>(m_groupSource), static_cast<QWidget *>(m_groupResult),
                       static_cast<QWidget *>(m_numBtnGo), static_cast<QWidget *>(m_numBtnBack)})
        w->setEnabled(group);
    for (QWidget *w :
         {static_cast<QWidget *>(m_orderSource), static_cast<QWidget *>(m_orderResult),
          static_cast<QWidget *>(m_orderBtnGo), static_cast<QWidget *>(m_orderBtnBack)})
        w->setEnabled(order);
    refresh();
}

void TOrdGrpForm::setListFont(const QFont &font)
{
    for (QWidget *w :
         {static_cast<QWidget *>(m_groupSource), static_cast<QWidget *>(m_groupResult),
          static_cast<QWidget *>(m_orderSource), static_cast<QWidget *>(m_orderResult)})
        w->setFont(font);
}

void TOrdGrpForm::refresh()
{
    fillList(m_groupSource, m_choice.groupSource(), m_choice);
    fillList(m_groupResult, m_choice.groupResult(), m_choice);
    fillList(m_orderSource, m_choice.orderSource(), m_choice);

    const QList<TListItem> &rows = m_choice.orderResult();
    const int current = m_orderResult->currentRow();
    m_orderResult->clearContents();
    // One row stays, empty, when nothing is chosen.
    m_orderResult->setRowCount(std::max<int>(1, int(rows.size())));
    for (int row = 0; row < rows.size(); ++row) {
        auto *field = new QTableWidgetItem(m_choice.label(rows.at(row).name));
        field->setData(Qt::UserRole, rows.at(row).name);
        m_orderResult->setItem(row, 1, field);
        m_orderResult->setItem(row, 2, new QTableWidgetItem(rows.at(row).direction));
    }
    if (!rows.isEmpty())
        m_orderResult->setCurrentCell(std::clamp(current, 0, int(rows.size()) - 1), 1);
}

void TOrdGrpForm::changed(QAbstractItemView *view, int row)
{
    refresh();
    if (auto *list = qobject_cast<QListWidget *>(view); list && row >= 0 && row < list->count())
        list->setCurrentRow(row);
    else if (view == m_orderResult && row >= 0 && row < m_choice.orderResult().size())
        m_orderResult->setCurrentCell(row, 1);
}

void TOrdGrpForm::groupGo()
{
    const int row = m_groupSource->currentRow();
    if (m_choice.groupGo(row))
        changed(m_groupSource, std::min(row, m_groupSource->count() - 2));
}

void TOrdGrpForm::groupBack()
{
    const int row = m_groupResult->currentRow();
    if (m_choice.groupBack(row))
        changed(m_groupResult, std::min(row, m_groupResult->count() - 2));
}

void TOrdGrpForm::orderGo()
{
    const int row = m_orderSource->currentRow();
    if (m_choice.orderGo(row))
        changed(m_orderSource, std::min(row, m_orderSource->count() - 2));
}

void TOrdGrpForm::orderBack()
{
    const int row = m_orderResult->currentRow();
    if (m_choice.orderBack(row))
        changed(m_orderResult, std::min<int>(row, int(m_choice.orderResult().size()) - 1));
}

void TOrdGrpForm::orderToggle(int row)
{
    if (m_choice.orderToggle(row))
        changed(m_orderResult, row);
}

bool TOrdGrpForm::keyPressed(QObject *watched, int key, Qt::KeyboardModifiers modifiers)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (modifiers & Qt::AltModifier) {
        const int step = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        if (step == 0)
            return false;
        if (watched == m_groupResult) {
            const int row = m_groupResult->currentRow();
            if (m_choice.groupMove(row, row + step))
                changed(m_groupResult, row + step);
            return true;
        }
        if (watched == m_orderResult) {
            const int row = m_orderResult->currentRow();
            if (m_choice.orderMove(row, row + step))
                changed(m_orderResult, row + step);
            return true;
        }
        return false;
    }
    if (enter && watched == m_groupSource)
        groupGo();
    else if (enter && watched == m_orderSource)
        orderGo();
    else if (key == Qt::Key_Delete && watched == m_groupResult)
        groupBack();
    else if (key == Qt::Key_Delete && watched == m_orderResult)
        orderBack();
    else if (key == Qt::Key_Space && watched == m_orderResult)
        orderToggle(m_orderResult->currentRow());
    else
        return false;
    return true;
}

bool TOrdGrpForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (keyPressed(watched, key->key(), key->modifiers()))
            return true;
    } else if (event->type() == QEvent::MouseButtonPress && watched == m_orderResult->viewport()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            const int row = m_orderResult->rowAt(int(mouse->position().y()));
            if (row >= 0)
                orderToggle(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace dorvane
