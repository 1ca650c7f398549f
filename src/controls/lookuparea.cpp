#include "controls/lookuparea.h"

#include "common/errors.h"
#include "widgets/errorguard.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace dorvane {

namespace {

// The list's cells: drawn as usual, then handed to the area's hook.
class DrawCellDelegate : public QStyledItemDelegate
{
public:
    using Hook = decltype(TLookupArea::onDrawCell);

    DrawCellDelegate(Hook hook, QTableWidget *table)
        : QStyledItemDelegate(table), m_hook(std::move(hook)), m_table(table)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
        m_hook(*m_table, index.column(), index.row(), *painter, option.rect, option.state);
        painter->restore();
    }

private:
    Hook m_hook;
    QTableWidget *m_table;
};

} // namespace

TLookupArea::TLookupArea(QObject *owner) : TCustomLookupArea(owner)
{
    setGridFont(QFont(QStringLiteral("MS Sans serif")));
    m_values = LookupValueList::parse(m_lines);
}

TLookupArea::~TLookupArea()
{
    hide();
}

TLookupArea *TLookupArea::clone(QObject *owner) const
{
    auto *copy = new TLookupArea(owner);
    copySettingsTo(*copy);
    copy->m_caseSensitive = m_caseSensitive;
    copy->m_lines = m_lines;
    copy->m_values = m_values;
    copy->m_rowHeight = m_rowHeight;
    copy->m_valuesColWidth = m_valuesColWidth;
    copy->m_descColWidth = m_descColWidth;
    copy->onDrawCell = onDrawCell;
    return copy;
}

void TLookupArea::setLookupValues(const QStringList &lines)
{
    m_values = LookupValueList::parse(lines);
    m_lines = lines;
}

QWidget *TLookupArea::createList(QWidget *panel)
{
    if (m_lines.isEmpty())
        throw Error(QStringLiteral("You should define some lookup values"));
    m_values = LookupValueList::parse(m_lines);
    auto *table = new QTableWidget(m_values.count(), 2, panel);
    table->setObjectName(QStringLiteral("LookupList"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setFont(gridFont());
    table->setFrameShape(gridBorder() ? QFrame::Box : QFrame::NoFrame);
    QPalette pal = table->palette();
    pal.setColor(QPalette::Base, gridColor());
    table->setPalette(pal);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    table->setColumnWidth(0, m_valuesColWidth);
    table->setColumnWidth(1, m_descColWidth);
    table->setHorizontalHeaderLabels({m_values.header().value, m_values.header().description});
    table->horizontalHeader()->setVisible(useHeaderLine());
    if (onDrawCell)
        table->setItemDelegate(new DrawCellDelegate(onDrawCell, table));
    for (int i = 0; i < m_values.count(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(m_values.entry(i).value));
        table->setItem(i, 1, new QTableWidgetItem(m_values.entry(i).description));
    }
    connect(table, &QTableWidget::cellClicked, this,
            guarded(table, [this](int row) { selectEntry(row); }));
    m_table = table;
    if (m_values.count() > 0)
        selectEntry(0);
    return table;
}

int TLookupArea::currentEntry() const
{
    return m_table ? m_table->currentRow() : -1;
}

void TLookupArea::selectEntry(int entry)
{
    if (!m_table || entry < 0 || entry >= m_values.count())
        return;
    m_table->setCurrentCell(entry, 0);
    m_table->scrollToItem(m_table->item(entry, 0));
}

QString TLookupArea::currentValue() const
{
    if (!isOpen())
        return m_closedValue;
    const int entry = currentEntry();
    return entry >= 0 && entry < m_values.count() ? m_values.entry(entry).value : QString();
}

QString TLookupArea::currentDescription() const
{
    if (!isOpen())
        return m_closedDescription;
    const int entry = currentEntry();
    return entry >= 0 && entry < m_values.count() ? m_values.entry(entry).description : QString();
}

void TLookupArea::rememberChoice()
{
    m_closedValue = currentValue();
    m_closedDescription = currentDescription();
}

QString TLookupArea::decode(const QString &key)
{
    return m_values.decode(key);
}

bool TLookupArea::locateText(const QString &text)
{
    const int entry = m_values.locatePrefix(text, m_caseSensitive);
    selectEntry(entry);
    return entry >= 0;
}

bool TLookupArea::findWholeValue(const QString &text)
{
    const int entry = m_values.findValue(text, m_caseSensitive);
    selectEntry(entry);
    return entry >= 0;
}

bool TLookupArea::searchSecondText(const QString &text)
{
    const int entry = m_values.locateDescription(text, m_caseSensitive);
    selectEntry(entry);
    return entry >= 0;
}

int TLookupArea::visibleRows() const
{
    if (!m_table)
        return 1;
    return qMax(1, m_table->viewport()->height() / qMax(1, m_rowHeight));
}

bool TLookupArea::navigateKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier))
        return false;
    if (!m_table || m_values.count() == 0)
        return false;
    const int current = qMax(0, currentEntry());
    int target = current;
    switch (key) {
    case Qt::Key_PageUp:
        target = current - visibleRows();
        break;
    case Qt::Key_PageDown:
        target = current + visibleRows();
        break;
    case Qt::Key_Up:
        target = current - 1;
        break;
    case Qt::Key_Down:
        target = current + 1;
        break;
    default:
        return false;
    }
    selectEntry(qBound(0, target, m_values.count() - 1));
    listMoved(false);
    return true;
}

} // namespace dorvane
