#pragma once

#include "engine/fieldtype.h"
#include "engine/table.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace dorvane {

// How the keys of a tree compare, decided by the primary key field's type.
enum class TreeKeyKind {
    Integer, // small integer, integer, word, auto-increment
    Real,    // float, currency, BCD, date, time, date-time
    Text,    // everything else, compared character by character
};

TreeKeyKind treeKeyKind(FieldType type);

// A key reduced to what it is compared by: a number (a real keeps its bit
// pattern) or the whole text.  An invalid key (a null field, a text that is
// not a number of the key's kind) equals nothing.
struct TreeKey
{
    qint64 number = 0;
    QString text;
    bool valid = false;

    bool operator==(const TreeKey &other) const
    {
        return valid && other.valid && number == other.number && text == other.text;
    }
};

size_t qHash(const TreeKey &key, size_t seed = 0) noexcept;

// The key of a value as a tree of the given kind compares it.
TreeKey treeKey(const QVariant &value, TreeKeyKind kind);

// What a node knows of its record: its key and parent key as read, and the
// key kind they are compared by.  The root's index holds the nil value as
// its key.
struct TNodeIndex
{
    TreeKeyKind kind = TreeKeyKind::Text;
    QVariant keyValue;
    QVariant parentValue;

    TreeKey key() const { return treeKey(keyValue, kind); }
    TreeKey parentKey() const { return treeKey(parentValue, kind); }
    QString keyText() const;
    QString parentKeyText() const;
};

// The records of a self-referencing table as a tree, without any window:
// one node per record under the record whose primary key equals its parent
// key, records with the nil parent key, a missing parent or a parent that
// would close a cycle under one root.  Nodes are numbered from 1 in display
// order (the root first, then depth first, children in table order) over
// the whole tree, expanded or not.  As an item model it has one column and
// hands out children only when a view asks for them.
class DBTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit DBTreeModel(QObject *parent = nullptr);
    ~DBTreeModel() override;

    // Settings --------------------------------------------------------------
    Table *table() const { return m_table; }
    void setTable(Table *table) { m_table = table; }
    const QString &rootValue() const { return m_rootValue; }
    // Renames the root (making one when the tree has none).
    void setRootValue(const QString &text);
    const QString &nilValue() const { return m_nilValue; }
    void setNilValue(const QString &value);
    const QString &primaryKeyField() const { return m_keyField; }
    const QString &parentKeyField() const { return m_parentField; }
    // Refused when equal to the other key field: "You cannot have the same
    // name as TreeField" / "... KeyField".
    void setPrimaryKeyField(const QString &name);
    void setParentKeyField(const QString &name);

    // The text of the node for the data set's current record (at most 100
    // characters are kept); without it nodes have no text.
    std::function<void(QString &text)> onGetNodeData;
    // Asked before a move writes anything, with the source's and the
    // target's key texts (the nil value for the root); false refuses the
    // move quietly.
    std::function<bool(const QString &sourceKey, const QString &targetKey)> onCanMove;
    // Called while building, every few hundred records, with the records
    // read and their count (of a filtered table, its rows before the
    // filter).
    std::function<void(qint64 done, qint64 total)> onProgress;

    // Building --------------------------------------------------------------
    // Rebuilds every node from the table; an empty table gives no nodes.
    void buildTree();
    void clear();

    // Nodes by number -------------------------------------------------------
    int count() const { return int(m_nodes.size()); }
    // 1 for the root, 2 for its children, ...; 0 for a number out of range.
    int level(int number) const;
    // 0 for the root and out of range.
    int parentNode(int number) const;
    int childCount(int number) const;
    // The number of the node's i-th child (0-based); 0 when none.
    int child(int number, int i) const;
    QString text(int number) const;
    // The node's index; none for the root and out of range.
    std::optional<TNodeIndex> nodeIndex(int number) const;
    // The node's key and parent key texts; the nil value for the root.
    QString nodeKey(int number) const;
    QString nodeParentKey(int number) const;
    // The first node after the root whose key equals key (compared by the
    // key kind); 0 when none.
    int findKey(const QString &key) const;

    // The node a selection of number settles on: without leaf selection a
    // node with no children gives way to its parent.
    int selectableNode(int number, bool allowLeafSelect) const;
    // The first node from number on whose text starts with text, or, when
    // text starts with joker, contains the rest; compared in capitals unless
    // caseSensitive.  0 when none or text is empty.
    int findText(int from, const QString &text, QChar joker, bool caseSensitive) const;

    // The nodes a navigator reaches from number: the first, previous, next
    // or last node of the same level in display order; the deepest node
    // reached by taking first children.  0 when there is none.
    int firstOnLevel(int number) const;
    int priorOnLevel(int number) const;
    int nextOnLevel(int number) const;
    int lastOnLevel(int number) const;
    int firstLeafBelow(int number) const;

    // Moving ----------------------------------------------------------------
    enum class MoveResult { Moved, Unchanged, Vetoed };
    // Makes the source node a child of the target node: checks the table's
    // parent chain above the target for the source (throws "Ancestor node
    // cannot become descendant of its descendant!" and for a cycle in the
    // data too), asks onCanMove, writes the target's key into the source
    // record's parent key field and moves the node.  Throws ConvertError
    // "Parent is missing!" when a key on the chain or the source key has no
    // record.  The table returns to its record, order and open state in all
    // cases; nothing is written unless Moved is returned.
    MoveResult moveNode(int source, int target);

    // Item model ------------------------------------------------------------
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QModelIndex indexOfNode(int number) const;
    int nodeOfIndex(const QModelIndex &index) const;

private:
    // Forgets every node, key and text (the model reset is the caller's).
    void dropNodes();
    struct Node
    {
        // Integer keys; the others are kept in m_keyValues, m_parentValues.
        qint64 key = 0;
        qint64 parentKey = 0;
        bool keyValid = false;
        bool parentKeyValid = false;
        int textStart = 0; // in m_texts
        int textLength = 0;
        int parent = -1;    // node id; -1 for the root
        int row = 0;        // place among the parent's children
        int firstChild = 0; // where the children start in m_childIds
        int childCount = 0;
    };

    // Opens the table when closed, holds its controls, remembers its record
    // and order; undone by the destructor.
    class TableScope;

    Table &checkedTable() const;
    int idOf(int number) const;
    int numberOf(int id) const;
    void renumber() const;
    int childId(int id, int row) const
    {
        return m_childIds[size_t(m_nodes[size_t(id)].firstChild + row)];
    }
    // The root's is the root value.
    QStringView nodeText(int id) const
    {
        const Node &node = m_nodes[size_t(id)];
        return id == 0 ? QStringView(m_rootValue)
                       : QStringView(m_texts).mid(node.textStart, node.textLength);
    }
    TreeKey keyOf(int id) const;
    TreeKey parentKeyOf(int id) const;
    QVariant keyValueOf(int id) const;
    QVariant parentValueOf(int id) const;
    void setKeyValue(int id, const QVariant &value);
    void setParentValue(int id, const QVariant &value);
    // The node holding a key first; -1 when none.
    int lookup(const TreeKey &key) const;
    // Fills the key lookup from the nodes.
    void indexKeys();
    // Lays the children of every node out in m_childIds, in m_sequence
    // order.
    void layoutChildren();
    void reparent(int id, int newParent);

    QPointer<Table> m_table;
    QString m_rootValue;
    QString m_nilValue = QStringLiteral("-1");
    QString m_keyField;
    QString m_parentField;
    TreeKeyKind m_kind = TreeKeyKind::Text;

    // Node 0 is the root; the others in table order.
    std::vector<Node> m_nodes;
    QString m_texts;                      // the texts of the nodes one after another
    std::vector<QVariant> m_keyValues;    // keys that are not integers
    std::vector<QVariant> m_parentValues; // parent keys that are not integers
    // The children of each node one after another; siblings stand in
    // m_sequence order: table order, a moved node after all others.
    std::vector<int> m_childIds;
    std::vector<int> m_sequence;
    // The first node of each key.
    QHash<qint64, int> m_numberKeys;
    QHash<QString, int> m_textKeys;
    // Integer keys of a close range (the usual counters) by their distance
    // from the smallest, in place of the hash.
    std::vector<int> m_denseKeys;
    qint64 m_denseBase = 0;
    // Display order, made again after a move.
    mutable std::vector<int> m_order;  // number - 1 -> id
    mutable std::vector<int> m_number; // id -> number
    mutable std::vector<int> m_level;  // id -> level
    mutable bool m_orderDirty = true;
};

} // namespace dorvane
