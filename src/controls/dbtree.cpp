/*
 * Shows a self-referencing table's records as a tree through TDBTree over DBTreeModel. Mouse and
 * keyboard handling enforces a selection rule that may keep leaves unselectable. Drag and drop or
 * Ctrl+X then Ctrl+V lead into moveNodeTo, which asks the model to move the node. ShowNodeRecords
 * limits another table to the selected node's records by an index range or by a filter built with
 * the helpers at the top. A right click can show THintPanel with the node's text; a static guarded
 * pointer tracks the single panel shown.
 */
#include "controls/dbtree.h"

#include "common/errors.h"
#include "engine/field.h"
#include "engine/indexdef.h"
#include "engine/table.h"
#include "engine/valueconvert.h"
#include "widgets/errorguard.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

namespace dorvane {

namespace {

// The dragged node number travels as decimal text under this type, and acceptsDrag accepts only
// this format.
const char *const kNodeMime = "application/x-dorvane-tree-node";

QPointer<THintPanel> &shownPanel()
{
    // The QPointer turns null once the panel is deleted on close, so current() and showText never
    // reach a deleted panel.
    static QPointer<THintPanel> panel;
    return panel;
}

// A field name as the filter language reads it.
QString filterFieldName(const QString &name)
{
    // Brackets are tried first, and a name containing ']' is double-quoted instead. A name holding
    // both ']' and '"' has no usable form and throws.
    if (!name.contains(u']'))
        return u'[' + name + u']';
    if (!name.contains(u'"'))
        return u'"' + name + u'"';
    throw Error(QStringLiteral("The field name %1 cannot be used in a filter").arg(name));
}

QString quotedFilterText(const QString &text)
{
    QString out = text;
    // Single quotes are doubled, so it's becomes 'it''s'.
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

// A key value as a filter literal of the key's kind.
QString filterLiteral(const QVariant &value, TreeKeyKind kind, const Field &field,
                      const FormatSettings &fs)
{
    // A null key is written as the bare word NULL, unquoted.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (kind) {
    case TreeKeyKind::Integer: {
        // Integer keys go through treeKey and are written as the plain number. A value that does
        // not convert throws ConvertError.
        const TreeKey key = treeKey(value, kind);
        if (!key.valid)
            throw ConvertError(
                QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        return QString::number(key.number);
    }
    case TreeKeyKind::Real:
        // A real key on a date or time field is converted to the field's value and written as
        // quoted text in the table's format. Any other real key is written with 17 significant
        // digits, which reads back as the same double.
        if (isDateTimeType(field.dataType()))
            return quotedFilterText(
                valueToText(toFieldValue(value, field.dataType(), fs), field.dataType(), fs));
        return QString::number(valueToFloat(value, fs), 'g', 17);
    case TreeKeyKind::Text:
        break;
    }
    // Text keys are written as quoted text.
    return quotedFilterText(value.toString());
}

} // namespace

// Hint panel ------------------------------------------------------------------

THintPanel::THintPanel(QWidget *window, const QString &text) : QWidget(window)
{
    setObjectName(QStringLiteral("HintPanel"));
    // close() then deletes the panel, which also clears shownPanel.
    setAttribute(Qt::WA_DeleteOnClose);
    m_label = new QLabel(text, this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(14);
    m_label->setFont(font);
    // The label covers the whole panel, so mouse events land on it; the filter lets eventFilter
    // catch its double click.
    m_label->installEventFilter(this);
    const QFontMetrics metrics(font);
    const QSize textSize(metrics.horizontalAdvance(text), metrics.height());
    // The panel is the text's width plus 10 pixels and its height plus 4.
    resize(textSize.width() + 10, textSize.height() + 4);
    m_label->setGeometry(rect());
}

THintPanel *THintPanel::showText(QWidget *window, const QPoint &bottomLeft, const QString &text)
{
    if (THintPanel *old = shownPanel())
        old->close();
    auto *panel = new THintPanel(window, text);
    // The point is the panel's bottom left corner.
    const int textHeight = panel->height() - 4;
    panel->move(bottomLeft.x(), bottomLeft.y() - textHeight);
    panel->raise();
    panel->show();
    shownPanel() = panel;
    return panel;
}

THintPanel *THintPanel::current()
{
    return shownPanel();
}

QString THintPanel::text() const
{
    return m_label->text();
}

void THintPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0xCF, 0xCF, 0xCF));
    gradient.setColorAt(0.5, QColor(0xC0, 0xC0, 0xC0));
    gradient.setColorAt(1, QColor(0x80, 0x80, 0x80));
    p.fillRect(rect(), gradient);
}

void THintPanel::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // The panel disappears at once; the close, which deletes it, follows 150 ms later on a timer
    // owned by the panel.
    hide();
    QTimer::singleShot(150, this, &QWidget::close);
}

bool THintPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonDblClick && onDoubleClick) {
        // The handler is copied out, and the panel is closed before the handler runs; the double
        // click is then consumed.
        const auto handler = onDoubleClick;
        close();
        runGuarded(parentWidget(), handler);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Tree ------------------------------------------------------------------------

TDBTree::TDBTree(QWidget *parent) : QTreeView(parent)
{
    setModel(&m_model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAutoScroll(false); // dragging scrolls by its own margins
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TDBTree::~TDBTree() = default;

void TDBTree::setAllowNodeMove(bool on)
{
    m_allowNodeMove = on;
    // An item view receives drops on its viewport, so both the view and the viewport follow the
    // setting.
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
}

void TDBTree::setDataSet(DataSet *dataSet)
{
    auto *table = qobject_cast<Table *>(dataSet);
    // A null data set clears the table. Anything that is not a table throws before the model is
    // touched.
    if (dataSet && !table)
        throw Error(QStringLiteral("Data set can be only TTable Component!"));
    m_model.setTable(table);
}

void TDBTree::BuildTree()
{
    // The model's callback is rebound on every build so it reaches the tree's current
    // onGetNodeData with this tree.
    if (onGetNodeData)
        m_model.onGetNodeData = [this](QString &text) { onGetNodeData(*this, text); };
    else
        m_model.onGetNodeData = nullptr;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QProgressDialog> progress;
    // A dialog appears only for totals of 4096 or more. It is created on the first such report,
    // has no cancel button, and shows only after 500 ms. It belongs to this call and goes away
    // when BuildTree returns.
    m_model.onProgress = [this, &progress](qint64 done, qint64 total) {
        if (total < 4096)
            return;
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(QStringLiteral("Loading tree data..."),
                                                         QString(), 0, int(total), this);
            progress->setCancelButton(nullptr);
            progress->setMinimumDuration(500);
        }
        progress->setValue(int(done));
    };
    struct Restore
    {
        // The destructor puts the cursor back on every exit, including when buildTree throws.
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    // A cut node number refers to the old tree, so it is dropped before rebuilding.
    m_cutNode = 0;
    m_model.buildTree();
    // The callback refers to progress, a local of this call, so it is cleared once the build is
    // done.
    m_model.onProgress = nullptr;
    if (m_model.count() > 0)
        expand(m_model.indexOfNode(1));
}

int TDBTree::selectedNode() const
{
    return m_model.nodeOfIndex(currentIndex());
}

void TDBTree::selectNode(int number)
{
    const QModelIndex index = m_model.indexOfNode(number);
    if (!index.isValid())
        return;
    // Every ancestor is expanded first so the node is visible when it is selected and scrolled to.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        expand(p);
    setCurrentIndex(index);
    scrollTo(index);
}

bool TDBTree::isNodeExpanded(int number) const
{
    return isExpanded(m_model.indexOfNode(number));
}

void TDBTree::setNodeExpanded(int number, bool expanded)
{
    setExpanded(m_model.indexOfNode(number), expanded);
}

bool TDBTree::SelectNodeByKey(const QString &key)
{
    const int number = m_model.findKey(key);
    // findKey gives 0 when no node has the key.
    if (number == 0)
        return false;
    selectNode(number);
    return true;
}

void TDBTree::ShowNodeRecords(Table *table, const QString &keyField, const QString &extraFilter,
                              bool useRange, const QString &parentField)
{
    const int node = selectedNode();
    // Node 0 means nothing is selected.
    if (!table || node == 0)
        return;
    const std::optional<TNodeIndex> index = m_model.nodeIndex(node);
    const bool hasChildren = m_model.childCount(node) > 0;
    // The parent value the shown records carry.
    QVariant value;
    // A node with children shows those children, whose parent value is its own key. A leaf shows
    // its siblings, which share its parent value. Without an index entry the tree's nilValue is
    // used.
    if (hasChildren)
        value = index ? index->keyValue : QVariant(nilValue());
    else
        value = index ? index->parentValue : QVariant(nilValue());
    const TreeKeyKind kind =
        index ? index->kind : treeKeyKind(table->fieldByName(keyField)->dataType());

    // afterScroll is switched off for the rest of this call. Restore puts the saved events back on
    // return or throw, and saved outlives it.
    const DataSetEvents saved = table->events();
    DataSetEvents quiet = saved;
    quiet.afterScroll = nullptr;
    table->setEvents(quiet);
    struct Restore
    {
        Table *table;
        const DataSetEvents &events;
        ~Restore() { table->setEvents(events); }
    } restore{table, saved};

    QString rangeIndex;
    bool ranged = false;
    if (useRange) {
        for (const IndexDef &def : table->indexDefs()) {
            const QString first = def.fields.section(u';', 0, 0).trimmed();
            // A range is used only when some index's first field is parentField, compared
            // case-insensitively. For example, an index on "Parent;Name" matches parentField
            // parent. Otherwise the records are filtered.
            if (first.compare(parentField, Qt::CaseInsensitive) == 0) {
                rangeIndex = def.name;
                ranged = true;
                break;
            }
        }
    }
    Field *parent = table->fieldByName(parentField);
    if (ranged) {
        table->setIndexName(rangeIndex);
        // The range runs from value to value, which keeps exactly the records whose indexed parent
        // field equals it.
        table->setRange({value}, {value});
    } else {
        const QString literal = filterLiteral(value, kind, *parent, table->formatSettings());
        // With parent field Parent, integer key 7 and extra filter Active=1, the filter reads
        // Active=1 and [Parent]=7.
        QString filter = filterFieldName(parent->fieldName()) + u'=' + literal;
        if (!extraFilter.isEmpty())
            filter = extraFilter + QStringLiteral(" and ") + filter;
        // A quoted text ending in '*' would match as a prefix.
        if (kind == TreeKeyKind::Text && value.toString().endsWith(u'*')) {
            FilterOptions options = table->filterOptions();
            options.noPartialCompare = true;
            table->setFilterOptions(options);
        }
        table->setFilterText(filter);
        table->setFiltered(true);
    }
    // For a leaf, the cursor goes to its own record among the siblings shown.
    if (!hasChildren && index)
        table->locate(keyField, index->keyValue);
}

void TDBTree::moveNodeTo(int source, int target)
{
    // The persistent index follows the node through the model's row changes, so its new number can
    // be read after the move.
    const QPersistentModelIndex moved = m_model.indexOfNode(source);
    if (onCanMove)
        m_model.onCanMove = [this](const QString &s, const QString &t) {
            return onCanMove(*this, s, t);
        };
    else
        m_model.onCanMove = nullptr;
    DBTreeModel::MoveResult result = DBTreeModel::MoveResult::Unchanged;
    // An error in the move leaves result at Unchanged, and then neither onMoved nor onClick runs.
    runGuarded(this, [&] { result = m_model.moveNode(source, target); });
    if (result != DBTreeModel::MoveResult::Moved)
        return;
    if (onMoved)
        runGuarded(this, [this] { onMoved(*this); });
    // The click event is held off while the node is selected, then called
    // once.
    selectNode(m_model.nodeOfIndex(moved));
    if (onClick)
        runGuarded(this, [this] { onClick(*this); });
}

void TDBTree::toggleMaximized()
{
    m_maximizer.toggle(this);
}

int TDBTree::nodeAt(const QPoint &pos) const
{
    return m_model.nodeOfIndex(indexAt(pos));
}

void TDBTree::applySelectionRule()
{
    const int node = selectedNode();
    // selectableNode gives the node to select in place of this one, given whether leaves may be
    // selected.
    const int settled = m_model.selectableNode(node, m_allowLeafSelect);
    if (settled != node)
        setCurrentIndex(m_model.indexOfNode(settled));
}

void TDBTree::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // A right press never changes the selection. It shows the hint only over a node and only
        // when the tree is not itself the window, placed 2 pixels left of and 2 below the click in
        // window coordinates.
        const int node = nodeAt(event->position().toPoint());
        if (m_showPanelHint && node > 0 && window() != this) {
            const QPoint at = mapTo(window(), event->position().toPoint()) + QPoint(-2, 2);
            THintPanel *panel = THintPanel::showText(window(), at, m_model.text(node));
            if (m_rightButtonMaximize)
                panel->onDoubleClick = [tree = QPointer<TDBTree>(this)] {
                    if (tree)
                        tree->toggleMaximized();
                };
        }
        event->accept();
        return;
    }
    // The base class handles the press first, so it selects. A left press then records the node
    // and position a drag would start from.
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_dragSource = nodeAt(event->position().toPoint());
        m_pressPos = event->position().toPoint();
    }
}

void TDBTree::mouseMoveEvent(QMouseEvent *event)
{
    // A drag starts once the left button has moved at least startDragDistance, measured as a
    // Manhattan length, from a press over a node. m_dragSource is cleared before exec, so moves
    // during the drag start no second one.
    if (m_allowNodeMove && m_dragSource > 0 && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >=
            QApplication::startDragDistance()) {
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(kNodeMime), QByteArray::number(m_dragSource));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        m_dragSource = 0;
        drag->exec(Qt::MoveAction);
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void TDBTree::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    m_dragSource = 0;
    if (event->button() != Qt::LeftButton)
        return;
    // After a left release the selection rule corrects the current node, and onClick fires only
    // when the release was over a node.
    applySelectionRule();
    if (onClick && nodeAt(event->position().toPoint()) > 0)
        onClick(*this);
}

void TDBTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (m_rightButtonMaximize && window() != this)
            toggleMaximized();
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TDBTree::keyPressEvent(QKeyEvent *event)
{
    if (m_allowNodeMove && event->modifiers() == Qt::ControlModifier) {
        if (event->key() == Qt::Key_X) {
            // The root, node 1, cannot be cut.
            m_cutNode = selectedNode() > 1 ? selectedNode() : 0;
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_V) {
            if (m_cutNode > 0 && selectedNode() > 0)
                moveNodeTo(std::exchange(m_cutNode, 0), selectedNode());
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape)
        m_cutNode = 0;
    const int key = event->key();
    const bool down = key == Qt::Key_Down || key == Qt::Key_PageDown || key == Qt::Key_End;
    const bool up = key == Qt::Key_Up || key == Qt::Key_PageUp || key == Qt::Key_Home;
    if (m_allowLeafSelect || (!down && !up)) {
        QTreeView::keyPressEvent(event);
        return;
    }
    // Leaves cannot be selected here, so a step by the keyboard goes on past
    // them the way it went; were it to settle back on the parent, the arrow
    // keys could never get beyond an open group of leaves.
    const QModelIndex start = currentIndex();
    QTreeView::keyPressEvent(event);
    QModelIndex at = currentIndex();
    const auto blocked = [this](const QModelIndex &index) {
        const int node = m_model.nodeOfIndex(index);
        return m_model.selectableNode(node, false) != node;
    };
    // For example, stepping down from node 4 when nodes 5 and 6 are leaves continues to node 7. If
    // nothing selectable remains before the end, the selection returns to start.
    while (at.isValid() && blocked(at))
        at = down ? indexBelow(at) : indexAbove(at);
    setCurrentIndex(at.isValid() ? at : start);
}

void TDBTree::keyReleaseEvent(QKeyEvent *event)
{
    QTreeView::keyReleaseEvent(event);
    // Only the final release of a held key applies the selection rule, not each auto-repeat.
    if (!event->isAutoRepeat())
        applySelectionRule();
}

bool TDBTree::acceptsDrag(const QDropEvent *event) const
{
    // Only drags started by this tree and carrying the node type are accepted.
    return m_allowNodeMove && event->source() == this &&
           event->mimeData()->hasFormat(QString::fromLatin1(kNodeMime));
}

void TDBTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDBTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    // Near the top or bottom edge the tree scrolls a tenth of its visible
    // rows at a time.
    const int y = event->position().toPoint().y();
    // With 20-pixel rows and a 400-pixel viewport, the step is 400 / 20 / 10 + 1 = 3 rows.
    // Scrolling starts within 10 pixels of the top or 32 pixels of the bottom.
    const int rowHeight = std::max(1, sizeHintForRow(0));
    const int step = viewport()->height() / rowHeight / 10 + 1;
    QScrollBar *bar = verticalScrollBar();
    if (y < 10)
        bar->setValue(bar->value() - step);
    else if (y > viewport()->height() - 32)
        bar->setValue(bar->value() + step);
    event->acceptProposedAction();
}

void TDBTree::dropEvent(QDropEvent *event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    bool ok = false;
    const int source = event->mimeData()->data(QString::fromLatin1(kNodeMime)).toInt(&ok);
    const int target = nodeAt(event->position().toPoint());
    // The drop is always accepted. A drop on empty space (target 0) or an unreadable number moves
    // nothing.
    event->acceptProposedAction();
    if (ok && target > 0)
        moveNodeTo(source, target);
}

} // namespace dorvane
