#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <array>
#include <bitset>
#include <functional>

class QLineEdit;

namespace dorvane {

class TDBTree;

// The items of a tree navigator, in the order they stand on the panel; the
// last is the find box.
enum class TDBTreeItem {
    DBFirstH,
    dbPriorH,
    DBnextH,
    DBLastH,
    DBFirstV,
    dbPriorV,
    DBnextV,
    DBLastV,
    DBFull,
    DBPartial,
    DBFindNext,
    dbFastFind,
};

inline constexpr int kTreeItemCount = 12;
inline constexpr int kTreeButtonCount = 11;
using TDBTreeItems = std::bitset<kTreeItemCount>;

// "FIRSTH", ...; empty for the find box.
QString treeItemImageName(TDBTreeItem item);
// "Go to root", ...
QString treeItemDefaultHint(TDBTreeItem item);

// Where the buttons and the find box of a navigator go.
struct TreeNavigatorGeometry
{
    int width = 0; // the navigator's, widened when the buttons need it
    int buttonWidth = 18;
    int findLeft = 0;
    int findWidth = 0; // 0 without the find box
    int buttonLeft(int visibleIndex) const { return 1 + visibleIndex * buttonWidth; }
};

TreeNavigatorGeometry treeNavigatorGeometry(int width, int buttons, bool findBox, int findBoxWidth);

// A button of the tree navigator: a gradient face on the button colour and
// a 14 x 14 image.
class TDBTreeButton : public QAbstractButton
{
    Q_OBJECT
public:
    TDBTreeButton(TDBTreeItem item, QWidget *parent);
    TDBTreeItem item() const { return m_item; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TDBTreeItem m_item;
    QPixmap m_image;
};

// A panel that moves through a TDBTree by level and by sibling, expands and
// collapses it and finds nodes by their text.
class TDBTreeNavigator : public QFrame
{
    Q_OBJECT
public:
    explicit TDBTreeNavigator(QWidget *parent = nullptr);
    ~TDBTreeNavigator() override;

    // Item i's hint is hints[i]; item 11 is the find box's.
    const QStringList &hints() const { return m_hints; }
    void setHints(const QStringList &hints);
    QString hint(TDBTreeItem item) const;
    QFont findFont() const;
    void setFindFont(const QFont &font);
    TDBTreeItems visibleItems() const { return m_visible; }
    // An empty set shows the find box alone.
    void setVisibleItems(TDBTreeItems items);
    bool useJokersInFind() const { return m_useJokers; }
    void setUseJokersInFind(bool on) { m_useJokers = on; }
    QChar jockerSymbol() const { return m_joker; }
    void setJockerSymbol(QChar symbol) { m_joker = symbol; }
    quint16 fastFindBoxWidth() const { return m_findBoxWidth; }
    void setFastFindBoxWidth(quint16 width);
    TDBTree *dbTree() const { return m_tree; }
    void setDBTree(TDBTree *tree) { m_tree = tree; }
    bool caseSensitiveFind() const { return m_caseSensitive; }
    void setCaseSensitiveFind(bool on) { m_caseSensitive = on; }
    bool searchImediatelly() const { return m_searchAtOnce; }
    void setSearchImediatelly(bool on) { m_searchAtOnce = on; }

    std::function<void(TDBTreeNavigator &, TDBTreeItem)> onButtonClick;

    // What the item does; the find box's item does nothing.
    void click(TDBTreeItem item);
    // Finds text from node number from onward; selects the match.
    bool findFrom(int from, const QString &text);
    // The button, or null while it is not visible.
    TDBTreeButton *button(TDBTreeItem item) const;
    QLineEdit *findBox() const { return m_findBox; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutItems();
    bool findBoxKey(QKeyEvent *event);

    QPointer<TDBTree> m_tree;
    std::array<TDBTreeButton *, kTreeButtonCount> m_buttons{};
    QLineEdit *m_findBox = nullptr;
    QStringList m_hints;
    TDBTreeItems m_visible = TDBTreeItems().set();
    bool m_useJokers = false;
    QChar m_joker = u'*';
    quint16 m_findBoxWidth = 100;
    bool m_caseSensitive = false;
    bool m_searchAtOnce = false;
    bool m_layingOut = false;
};

} // namespace dorvane
