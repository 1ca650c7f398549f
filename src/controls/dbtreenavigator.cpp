/*
 * Builds a strip of owner-drawn buttons and a quick-find line edit. Together they move the
 * selection through a TDBTree by level and by sibling, expand or collapse it, and search its node
 * texts. The bitset of visible items drives layoutItems, which creates or deletes buttons, gets
 * their positions from treeNavigatorGeometry and puts the find box at the right end. Changing
 * hints, visible items or the box width runs the layout again, and so does each resize. Button
 * clicks and find-box keys both end in click or findFrom, which act only while a tree is attached;
 * a node number of 0 stands for no node.
 */
#include "controls/dbtreenavigator.h"

#include "controls/dbtree.h"
#include "widgets/errorguard.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace dorvane {

namespace {

// clang-format off
struct ItemText { const char *image; const char *hint; };
// treeItemImageName and treeItemDefaultHint index this table by the enum's integer value, so its
// entries must follow TDBTreeItem's order. The last entry, with an empty image name, belongs to
// the find box, which gets no button.
constexpr ItemText kItems[kTreeItemCount] = {
    {"FIRSTH", "Go to root"},
    {"PRIORH", "Go to previous level"},
    {"NEXTH", "Go to next level"},
    {"LASTH", "Go to last level"},
    {"FIRSTV", "Go to current level`s first element"},
    {"PRIORV", "Go to previous element on current level"},
    {"NEXTV", "Go to current level`s next element"},
    {"LASTV", "Go to last element on current level"},
    {"FULL", "Expand / collapse whole tree"},
    {"PARTIAL", "Expand / collapse current branch"},
    {"FINDNEXT", "Find next row"},
    {"", "Searching for"},
};
// clang-format on

// Arrows point left (-1, 0), right (1, 0), up (0, -1) or down (0, 1).
void arrow(QPainter &p, int dx, int dy)
{
    // Each triangle fits the 14 x 14 pixmap with its tip 3 to 4 pixels in from the edge it points
    // to; the left arrow, for example, has its tip at x=4 and its base at x=9 from y=2 to y=12.
    // Any other (dx, dy) with dx=0 and dy>=0 draws the down arrow.
    QPolygon poly;
    if (dx < 0)
        poly << QPoint(4, 7) << QPoint(9, 2) << QPoint(9, 12);
    else if (dx > 0)
        poly << QPoint(10, 7) << QPoint(5, 2) << QPoint(5, 12);
    else if (dy < 0)
        poly << QPoint(7, 4) << QPoint(2, 9) << QPoint(12, 9);
    else
        poly << QPoint(7, 10) << QPoint(2, 5) << QPoint(12, 5);
    p.drawPolygon(poly);
}

// Draws a white square with a 5-pixel minus sign at its centre, and a vertical stroke as well when
// plus is set.
void box(QPainter &p, const QRect &r, bool plus)
{
    p.setBrush(Qt::white);
    p.drawRect(r);
    const QPoint c = r.center();
    p.drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    if (plus)
        p.drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
    // Puts the black fill back so that arrows drawn after a box are still solid.
    p.setBrush(Qt::black);
}

// Paints a button's glyph on a transparent 14 x 14 pixmap with a black pen and fill. The First and
// Last items add a 1-pixel bar on the side the arrow points to; the find box's item is left blank.
QPixmap itemImage(TDBTreeItem item)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    switch (item) {
    case TDBTreeItem::DBFirstH:
        p.drawRect(2, 2, 1, 10);
        arrow(p, -1, 0);
        break;
    case TDBTreeItem::dbPriorH:
        arrow(p, -1, 0);
        break;
    case TDBTreeItem::DBnextH:
        arrow(p, 1, 0);
        break;
    case TDBTreeItem::DBLastH:
        arrow(p, 1, 0);
        p.drawRect(11, 2, 1, 10);
        break;
    case TDBTreeItem::DBFirstV:
        p.drawRect(2, 2, 10, 1);
        arrow(p, 0, -1);
        break;
    case TDBTreeItem::dbPriorV:
        arrow(p, 0, -1);
        break;
    case TDBTreeItem::DBnextV:
        arrow(p, 0, 1);
        break;
    case TDBTreeItem::DBLastV:
        arrow(p, 0, 1);
        p.drawRect(2, 11, 10, 1);
        break;
    case TDBTreeItem::DBFull:
        // Two overlapping squares, the back one with a plus and the front one with a minus, stand
        // for the whole tree.
        box(p, QRect(1, 1, 7, 7), true);
        box(p, QRect(5, 5, 7, 7), false);
        break;
    case TDBTreeItem::DBPartial:
        box(p, QRect(3, 3, 8, 8), true);
        break;
    case TDBTreeItem::DBFindNext:
        // With no brush the lens stays hollow; the two diagonal lines give the handle a thickness
        // of 2 pixels.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(2, 2, 7, 7));
        p.drawLine(8, 8, 12, 12);
        p.drawLine(9, 8, 12, 11);
        break;
    case TDBTreeItem::dbFastFind:
        break;
    }
    return pixmap;
}

} // namespace

QString treeItemImageName(TDBTreeItem item)
{
    return QString::fromLatin1(kItems[int(item)].image);
}

QString treeItemDefaultHint(TDBTreeItem item)
{
    return QString::fromLatin1(kItems[int(item)].hint);
}

// Example: width 200, 11 buttons and a 100-pixel find box give (200-100)/11 = 9.09, which rounds
// to 9 and is raised to the 18-pixel minimum. The width then becomes max(200, 11*18+100) = 298,
// and the find box starts at 198.
TreeNavigatorGeometry treeNavigatorGeometry(int width, int buttons, bool findBox, int findBoxWidth)
{
    TreeNavigatorGeometry g;
    g.width = width;
    const int findWidth = findBox ? findBoxWidth : 0;
    // With no buttons the find box alone fills the given width, the width is never widened, and
    // buttonWidth keeps its default.
    if (buttons == 0) {
        g.findLeft = 0;
        g.findWidth = findBox ? width : 0;
        return g;
    }
    // The space left by the find box is shared evenly, rounded to the nearest pixel, and no button
    // is narrower than 18.
    g.buttonWidth = std::max(18, int(std::lround(double(width - findWidth) / buttons)));
    g.width = std::max(width, buttons * 18 + findWidth);
    g.findWidth = findWidth;
    g.findLeft = g.width - findWidth;
    return g;
}

// Button ----------------------------------------------------------------------

TDBTreeButton::TDBTreeButton(TDBTreeItem item, QWidget *parent)
    : QAbstractButton(parent), m_item(item), m_image(itemImage(item))
{
    // With no focus policy, a click on a button leaves keyboard focus in the tree or the find box.
    setFocusPolicy(Qt::NoFocus);
    setObjectName(treeItemImageName(item));
}

// Raised look: a lighter top, a darker bottom and a white-over-gray bevel. Pressing reverses the
// gradient and the bevel colours and shifts the image 1 pixel down and to the right.
void TDBTreeButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    const bool down = isDown();
    const QColor face = palette().color(QPalette::Button);
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, down ? face.darker(115) : face.lighter(115));
    gradient.setColorAt(1, down ? face.lighter(105) : face.darker(110));
    p.fillRect(r, gradient);
    p.setPen(down ? Qt::gray : Qt::white);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(down ? Qt::white : Qt::gray);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    QPoint at((r.width() - m_image.width()) / 2, (r.height() - m_image.height()) / 2);
    if (down)
        at += QPoint(1, 1);
    p.drawPixmap(at, m_image);
}

// Navigator -------------------------------------------------------------------

TDBTreeNavigator::TDBTreeNavigator(QWidget *parent) : QFrame(parent)
{
    // The event filter sends the find box's key presses to findBoxKey before the line edit handles
    // them.
    m_findBox = new QLineEdit(this);
    m_findBox->setObjectName(QStringLiteral("FastFind"));
    m_findBox->setFrame(false);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    m_findBox->setFont(font);
    m_findBox->installEventFilter(this);
    setMinimumHeight(18);
    resize(350, 18);
    // Every item starts visible, so this first layout creates all buttons.
    layoutItems();
}

TDBTreeNavigator::~TDBTreeNavigator() = default;

void TDBTreeNavigator::setHints(const QStringList &hints)
{
    m_hints = hints;
    layoutItems();
}

QString TDBTreeNavigator::hint(TDBTreeItem item) const
{
    const int i = int(item);
    // A hint list shorter than the item's index falls back to the built-in hint; an empty string
    // inside the list is used as it is.
    return i < m_hints.size() ? m_hints[i] : treeItemDefaultHint(item);
}

QFont TDBTreeNavigator::findFont() const
{
    return m_findBox->font();
}

void TDBTreeNavigator::setFindFont(const QFont &font)
{
    m_findBox->setFont(font);
}

void TDBTreeNavigator::setVisibleItems(TDBTreeItems items)
{
    // An empty set is turned into the find box alone, so the panel is never empty.
    if (items.none())
        items.set(size_t(TDBTreeItem::dbFastFind));
    m_visible = items;
    layoutItems();
}

void TDBTreeNavigator::setFastFindBoxWidth(quint16 width)
{
    m_findBoxWidth = width;
    layoutItems();
}

TDBTreeButton *TDBTreeNavigator::button(TDBTreeItem item) const
{
    const int i = int(item);
    // The find box's index equals kTreeButtonCount, so it yields null here.
    return i < kTreeButtonCount ? m_buttons[size_t(i)] : nullptr;
}

void TDBTreeNavigator::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutItems();
}

// The resize calls below can deliver a resize event back into this method; the flag makes such a
// nested call return at once.
void TDBTreeNavigator::layoutItems()
{
    if (m_layingOut)
        return;
    m_layingOut = true;
    int buttons = 0;
    for (int i = 0; i < kTreeButtonCount; ++i)
        buttons += m_visible.test(size_t(i)) ? 1 : 0;
    const bool findBox = m_visible.test(size_t(TDBTreeItem::dbFastFind));
    // The panel is kept at least 18 pixels high, matching the minimum button width.
    if (height() < 18)
        resize(width(), 18);
    const TreeNavigatorGeometry g =
        treeNavigatorGeometry(width(), buttons, findBox, m_findBoxWidth);
    if (g.width != width())
        resize(g.width, height());
    // visibleIndex counts only the shown buttons, so they pack to the left with no gaps for hidden
    // items.
    int visibleIndex = 0;
    for (int i = 0; i < kTreeButtonCount; ++i) {
        TDBTreeButton *&b = m_buttons[size_t(i)];
        if (!m_visible.test(size_t(i))) {
            // A hidden button is destroyed, which is why button() returns null for it; showing the
            // item again creates a fresh button.
            delete b;
            b = nullptr;
            continue;
        }
        const auto item = TDBTreeItem(i);
        if (!b) {
            b = new TDBTreeButton(item, this);
            // Each button captures its own item, so a click calls click with that item.
            connect(b, &QAbstractButton::clicked, this,
                    guarded(this, [this, item] { click(item); }));
            b->show();
        }
        b->setToolTip(hint(item));
        // Buttons leave a 1-pixel margin at the top and bottom; the find box below takes the full
        // height.
        b->setGeometry(g.buttonLeft(visibleIndex), 1, g.buttonWidth, height() - 2);
        ++visibleIndex;
    }
    m_findBox->setVisible(findBox);
    m_findBox->setToolTip(hint(TDBTreeItem::dbFastFind));
    if (findBox)
        m_findBox->setGeometry(g.findLeft, 0, g.findWidth, height());
    m_layingOut = false;
}

// Without a tree or with empty text, nothing is searched and the result is false. findText returns
// the number of the matching node, or 0 when nothing matches.
bool TDBTreeNavigator::findFrom(int from, const QString &text)
{
    if (!m_tree || text.isEmpty())
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int found = m_tree->treeModel().findText(from, text, m_joker, m_caseSensitive);
    QGuiApplication::restoreOverrideCursor();
    if (found == 0)
        return false;
    m_tree->selectNode(found);
    return true;
}

// Only acts while a tree is attached, and the find box's item is ignored. Every other item,
// including one that finds nothing to do, repaints the tree's viewport and then calls
// onButtonClick.
void TDBTreeNavigator::click(TDBTreeItem item)
{
    if (!m_tree || item == TDBTreeItem::dbFastFind)
        return;
    TDBTree &tree = *m_tree;
    const DBTreeModel &model = tree.treeModel();
    const int current = tree.selectedNode();
    // Numbers of 0 or below mean there is no target, so the selection stays where it is.
    const auto go = [&tree](int number) {
        if (number > 0)
            tree.selectNode(number);
    };
    switch (item) {
    case TDBTreeItem::DBFirstH:
        // Node 1 is the first node; an empty model gives 0, which go ignores.
        go(model.count() > 0 ? 1 : 0);
        break;
    case TDBTreeItem::dbPriorH:
        go(model.parentNode(current));
        break;
    case TDBTreeItem::DBnextH:
        if (model.childCount(current) > 0) {
            // The node is expanded first so that the child being selected is visible.
            tree.setNodeExpanded(current, true);
            go(model.child(current, 0));
        }
        break;
    case TDBTreeItem::DBLastH:
        if (model.childCount(current) > 0)
            go(model.firstLeafBelow(current));
        break;
    case TDBTreeItem::DBFirstV:
        go(model.firstOnLevel(current));
        break;
    case TDBTreeItem::dbPriorV:
        go(model.priorOnLevel(current));
        break;
    case TDBTreeItem::DBnextV:
        go(model.nextOnLevel(current));
        break;
    case TDBTreeItem::DBLastV:
        go(model.lastOnLevel(current));
        break;
    case TDBTreeItem::DBFull:
        // The count is checked before node 1 is asked about; an empty tree gets expandAll.
        if (model.count() > 0 && tree.isNodeExpanded(1))
            tree.collapseAll();
        else
            tree.expandAll();
        break;
    case TDBTreeItem::DBPartial:
        if (current > 0)
            tree.setNodeExpanded(current, !tree.isNodeExpanded(current));
        break;
    case TDBTreeItem::DBFindNext:
        // Starts at the node after the selection, so the current match is skipped.
        findFrom(current + 1, m_findBox->text());
        break;
    case TDBTreeItem::dbFastFind:
        break;
    }
    tree.viewport()->update();
    if (onButtonClick)
        onButtonClick(*this, item);
}

bool TDBTreeNavigator::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the find box are intercepted. Returning true consumes the key, so the
    // line edit never inserts it; findBoxKey sets the text itself.
    if (watched == m_findBox && event->type() == QEvent::KeyPress) {
        bool handled = false;
        runGuarded(this, [&] { handled = findBoxKey(static_cast<QKeyEvent *>(event)); });
        return handled;
    }
    return QFrame::eventFilter(watched, event);
}

bool TDBTreeNavigator::findBoxKey(QKeyEvent *event)
{
    // Without a tree the search starts at node 1.
    const int next = m_tree ? m_tree->selectedNode() + 1 : 1;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        findFrom(next, m_findBox->text());
        return true;
    }
    // When searching at once is off, all keys other than Enter reach the line edit unchanged.
    if (!m_searchAtOnce)
        return false;
    const QString typed = event->text();
    // Backspace, arrows and Ctrl or Alt shortcuts fail this test and go to the line edit as usual.
    if (typed.size() != 1 || !typed.front().isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QChar ch = typed.front();
    // The joker character is never appended. With jokers on it replaces the whole text, and either
    // way the key is consumed.
    if (ch == m_joker) {
        if (m_useJokers) {
            m_findBox->setText(QString(ch));
            m_findBox->setCursorPosition(1);
        }
        return true;
    }
    // Typing narrows the search: the current node stays when it still
    // matches the longer text.
    const QString wanted = m_findBox->text() + ch;
    // The search starts at the current node itself. For example, with node 5 selected, next is 6
    // and the search begins at 5, so node 5 stays selected if it still matches. When nothing
    // matches, the key is consumed and the text stays as it was.
    if (findFrom(std::max(next - 1, 1), wanted)) {
        m_findBox->setText(wanted);
        m_findBox->setCursorPosition(int(wanted.size()));
    }
    return true;
}

} // namespace dorvane
