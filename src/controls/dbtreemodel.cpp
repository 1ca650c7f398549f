#include "controls/dbtreemodel.h"

#include "common/errors.h"
#include "engine/field.h"
#include "engine/table.h"
#include "engine/valueconvert.h"

#include <QDateTime>
#include <QSet>
#include <cmath>
#include <cstring>
#include <optional>

namespace dorvane {

namespace {

constexpr int kMaxNodeText = 100;

qint64 realBits(double value)
{
    if (value == 0.0)
        value = 0.0; // -0 and 0 are one key
    qint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool isIntegral(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A text key of a real kind: a number, or a date or date-time as written
// by the toolkit.
std::optional<double> realFromText(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (ok)
        return d;
    const QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (when.isValid())
        return dateTimeToDays(when);
    const QDate day = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (day.isValid())
        return dateTimeToDays(QDateTime(day, QTime(0, 0)));
    return std::nullopt;
}

} // namespace

TreeKeyKind treeKeyKind(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return TreeKeyKind::Integer;
    // BCD keys may carry decimals: compared as integers, 1.5 and 2 would
    // be one key.
    case FieldType::BCD:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return TreeKeyKind::Real;
    default:
        return TreeKeyKind::Text;
    }
}

size_t qHash(const TreeKey &key, size_t seed) noexcept
{
    return key.text.isEmpty() ? ::qHash(key.number, seed) : ::qHash(key.text, seed);
}

TreeKey treeKey(const QVariant &value, TreeKeyKind kind)
{
    TreeKey key;
    if (value.isNull())
        return key;
    switch (kind) {
    case TreeKeyKind::Integer:
        if (isIntegral(value)) {
            key.number = value.toLongLong();
            key.valid = true;
            return key;
        }
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
                key.number = qint64(d);
                key.valid = true;
            }
            return key;
        }
        {
            bool ok = false;
            key.number = value.toString().trimmed().toLongLong(&ok);
            key.valid = ok;
        }
        return key;
    case TreeKeyKind::Real:
        if (value.typeId() == QMetaType::QString) {
            if (const auto d = realFromText(value.toString())) {
                key.number = realBits(*d);
                key.valid = true;
            }
            return key;
        }
        try {
            key.number = realBits(valueToFloat(value, FormatSettings::standard()));
            key.valid = true;
        } catch (const Error &) {
        }
        return key;
    case TreeKeyKind::Text:
        key.text = value.toString();
        // The empty text is a key of its own, apart from every number.
        key.number = key.text.isEmpty() ? -1 : 0;
        key.valid = true;
        return key;
    }
    return key;
}

QString TNodeIndex::keyText() const
{
    if (kind == TreeKeyKind::Integer && key.valid)
        return QString::number(key.number);
    return keyValue.toString();
}

QString TNodeIndex::parentKeyText() const
{
    if (kind == TreeKeyKind::Integer && parentKey.valid)
        return QString::number(parentKey.number);
    return parentValue.toString();
}

// ---------------------------------------------------------------------------

class DBTreeModel::TableScope
{
public:
    explicit TableScope(Table &table) : m_table(table)
    {
        m_wasActive = table.isActive();
        if (!m_wasActive)
            table.open();
        table.disableControls();
        m_mark = table.bookmark();
        m_indexName = table.indexName();
    }
    ~TableScope()
    {
        try {
            if (m_table.state() == DataSetState::Edit || m_table.state() == DataSetState::Insert)
                m_table.cancel();
            if (m_table.indexName() != m_indexName)
                m_table.setIndexName(m_indexName);
            if (!m_mark.isNull() && m_table.bookmarkValid(m_mark))
                m_table.gotoBookmark(m_mark);
        } catch (const Error &) {
            // The record may be gone; the table stays where it is.
        }
        m_table.enableControls();
        if (!m_wasActive)
            m_table.close();
    }
    TableScope(const TableScope &) = delete;
    TableScope &operator=(const TableScope &) = delete;

    // Orders the table by its primary index.
    void primaryOrder()
    {
        if (!m_table.indexName().isEmpty())
            m_table.setIndexName(QString());
    }

private:
    Table &m_table;
    bool m_wasActive = false;
    Bookmark m_mark;
    QString m_indexName;
};

DBTreeModel::DBTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

DBTreeModel::~DBTreeModel() = default;

void DBTreeModel::setRootValue(const QString &text)
{
    m_rootValue = text;
    if (m_nodes.empty()) {
        beginResetModel();
        Node root;
        root.index.keyValue = m_nilValue;
        root.index.key = treeKey(m_nilValue, m_kind);
        m_nodes.push_back(std::move(root));
        m_orderDirty = true;
        endResetModel();
    }
    m_nodes[0].text = text;
    const QModelIndex root = createIndex(0, 0, quintptr(0));
    emit dataChanged(root, root);
}

void DBTreeModel::setNilValue(const QString &value)
{
    m_nilValue = value;
    if (!m_nodes.empty()) {
        m_nodes[0].index.keyValue = value;
        m_nodes[0].index.key = treeKey(value, m_kind);
    }
}

void DBTreeModel::setPrimaryKeyField(const QString &name)
{
    if (!name.isEmpty() && name.compare(m_parentField, Qt::CaseInsensitive) == 0)
        throw Error(QStringLiteral("You cannot have the same name as TreeField"));
    m_keyField = name;
}

void DBTreeModel::setParentKeyField(const QString &name)
{
    if (!name.isEmpty() && name.compare(m_keyField, Qt::CaseInsensitive) == 0)
        throw Error(QStringLiteral("You cannot have the same name as KeyField"));
    m_parentField = name;
}

Table &DBTreeModel::checkedTable() const
{
    if (!m_table)
        throw Error(QStringLiteral("The tree has no table"));
    return *m_table;
}

void DBTreeModel::clear()
{
    beginResetModel();
    m_nodes.clear();
    m_byKey.clear();
    m_orderDirty = true;
    endResetModel();
}

void DBTreeModel::buildTree()
{
    Table &table = checkedTable();
    beginResetModel();
    m_nodes.clear();
    m_byKey.clear();
    m_orderDirty = true;
    struct Reset
    {
        DBTreeModel *model;
        ~Reset() { model->endResetModel(); }
    } reset{this};

    TableScope scope(table);
    if (table.isEmpty())
        return;
    Field *keyField = table.fieldByName(m_keyField);
    Field *parentField = table.fieldByName(m_parentField);
    m_kind = treeKeyKind(keyField->dataType());

    const qint64 total = table.recordCount();
    m_nodes.reserve(size_t(total) + 1);
    m_byKey.reserve(qsizetype(total));
    Node root;
    root.text = m_rootValue;
    root.index.kind = m_kind;
    root.index.keyValue = m_nilValue;
    root.index.key = treeKey(m_nilValue, m_kind);
    m_nodes.push_back(std::move(root));

    // First pass: one node per record, in table order; the first record of
    // each key is the one its children find.
    qint64 done = 0;
    for (table.first(); !table.eof(); table.next()) {
        Node node;
        node.index.kind = m_kind;
        node.index.keyValue = keyField->value();
        node.index.parentValue = parentField->value();
        node.index.key = treeKey(node.index.keyValue, m_kind);
        node.index.parentKey = treeKey(node.index.parentValue, m_kind);
        if (onGetNodeData) {
            onGetNodeData(node.text);
            node.text.truncate(kMaxNodeText);
        }
        if (node.index.key.valid) {
            // Only the first record of a key is found by its children.
            const qsizetype before = m_byKey.size();
            int &first = m_byKey[node.index.key];
            if (m_byKey.size() != before)
                first = int(m_nodes.size());
        }
        m_nodes.push_back(std::move(node));
        if (onProgress && (++done & 1023) == 0)
            onProgress(done, total);
    }

    // Second pass, in table order: a record goes under its parent unless
    // the parent key is nil or has no record, or the parent is the record
    // itself or already hangs below it.  Every record still under the root
    // heads its own group of nodes; the groups are kept in a disjoint-set
    // forest so that "hangs below it" is a near-constant lookup.
    const int n = int(m_nodes.size());
    std::vector<int> set(m_nodes.size());
    std::vector<int> head(m_nodes.size()); // set representative -> its top node
    for (int i = 0; i < n; ++i)
        set[size_t(i)] = head[size_t(i)] = i;
    auto find = [&set](int x) {
        while (set[size_t(x)] != x) {
            set[size_t(x)] = set[size_t(set[size_t(x)])];
            x = set[size_t(x)];
        }
        return x;
    };
    const TreeKey nil = m_nodes[0].index.key;
    std::vector<int> parentOf(m_nodes.size(), 0);
    parentOf[0] = -1;
    for (int i = 1; i < n; ++i) {
        const TreeKey &pk = m_nodes[size_t(i)].index.parentKey;
        if (!pk.valid || pk == nil)
            continue;
        const auto it = m_byKey.constFind(pk);
        if (it == m_byKey.cend())
            continue;
        const int p = it.value();
        const int top = find(p);
        if (head[size_t(top)] == i)
            continue; // p is i or hangs below it
        parentOf[size_t(i)] = p;
        const int mine = find(i);
        set[size_t(mine)] = top;
    }
    for (int i = 1; i < n; ++i) {
        Node &parentNode = m_nodes[size_t(parentOf[size_t(i)])];
        m_nodes[size_t(i)].parent = parentOf[size_t(i)];
        m_nodes[size_t(i)].row = int(parentNode.children.size());
        parentNode.children.push_back(i);
    }
    if (onProgress)
        onProgress(total, total);
}

// Numbers -------------------------------------------------------------------

void DBTreeModel::renumber() const
{
    if (!m_orderDirty)
        return;
    const size_t n = m_nodes.size();
    m_order.clear();
    m_order.reserve(n);
    m_number.assign(n, 0);
    m_level.assign(n, 0);
    if (n > 0) {
        std::vector<int> stack{0};
        m_level[0] = 1;
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            m_order.push_back(id);
            m_number[size_t(id)] = int(m_order.size());
            const auto &children = m_nodes[size_t(id)].children;
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                m_level[size_t(*it)] = m_level[size_t(id)] + 1;
                stack.push_back(*it);
            }
        }
    }
    m_orderDirty = false;
}

int DBTreeModel::idOf(int number) const
{
    if (number < 1 || number > count())
        return -1;
    renumber();
    return m_order[size_t(number - 1)];
}

int DBTreeModel::numberOf(int id) const
{
    if (id < 0 || id >= count())
        return 0;
    renumber();
    return m_number[size_t(id)];
}

int DBTreeModel::level(int number) const
{
    const int id = idOf(number);
    return id < 0 ? 0 : m_level[size_t(id)];
}

int DBTreeModel::parentNode(int number) const
{
    const int id = idOf(number);
    return id <= 0 ? 0 : numberOf(m_nodes[size_t(id)].parent);
}

int DBTreeModel::childCount(int number) const
{
    const int id = idOf(number);
    return id < 0 ? 0 : int(m_nodes[size_t(id)].children.size());
}

int DBTreeModel::child(int number, int i) const
{
    const int id = idOf(number);
    if (id < 0 || i < 0 || i >= int(m_nodes[size_t(id)].children.size()))
        return 0;
    return numberOf(m_nodes[size_t(id)].children[size_t(i)]);
}

QString DBTreeModel::text(int number) const
{
    const int id = idOf(number);
    return id < 0 ? QString() : m_nodes[size_t(id)].text;
}

const TNodeIndex *DBTreeModel::nodeIndex(int number) const
{
    const int id = idOf(number);
    return id <= 0 ? nullptr : &m_nodes[size_t(id)].index;
}

QString DBTreeModel::nodeKey(int number) const
{
    const TNodeIndex *index = nodeIndex(number);
    return index ? index->keyText() : m_nilValue;
}

QString DBTreeModel::nodeParentKey(int number) const
{
    const TNodeIndex *index = nodeIndex(number);
    return index ? index->parentKeyText() : m_nilValue;
}

TreeKey DBTreeModel::keyOfText(const QString &text) const
{
    return treeKey(text, m_kind);
}

int DBTreeModel::findKey(const QString &key) const
{
    const TreeKey wanted = keyOfText(key);
    const auto it = m_byKey.constFind(wanted);
    return it == m_byKey.cend() ? 0 : numberOf(it.value());
}

int DBTreeModel::selectableNode(int number, bool allowLeafSelect) const
{
    if (allowLeafSelect || number < 1 || number > count() || childCount(number) > 0)
        return number;
    return parentNode(number) > 0 ? parentNode(number) : number;
}

int DBTreeModel::findText(int from, const QString &text, QChar joker, bool caseSensitive) const
{
    if (text.isEmpty())
        return 0;
    const bool contains = text.front() == joker;
    const QString wanted = contains ? text.mid(1) : text;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int number = std::max(from, 1); number <= count(); ++number) {
        const QString &nodeText = m_nodes[size_t(idOf(number))].text;
        if (contains ? nodeText.contains(wanted, cs) : nodeText.startsWith(wanted, cs))
            return number;
    }
    return 0;
}

int DBTreeModel::firstOnLevel(int number) const
{
    const int wanted = level(number);
    for (int n = 1; wanted > 0 && n <= count(); ++n)
        if (level(n) == wanted)
            return n;
    return 0;
}

int DBTreeModel::priorOnLevel(int number) const
{
    const int wanted = level(number);
    for (int n = number - 1; wanted > 0 && n >= 1; --n)
        if (level(n) == wanted)
            return n;
    return 0;
}

int DBTreeModel::nextOnLevel(int number) const
{
    const int wanted = level(number);
    for (int n = number + 1; wanted > 0 && n <= count(); ++n)
        if (level(n) == wanted)
            return n;
    return 0;
}

int DBTreeModel::lastOnLevel(int number) const
{
    const int wanted = level(number);
    for (int n = count(); wanted > 0 && n >= 1; --n)
        if (level(n) == wanted)
            return n;
    return 0;
}

int DBTreeModel::firstLeafBelow(int number) const
{
    if (level(number) == 0)
        return 0;
    while (childCount(number) > 0)
        number = child(number, 0);
    return number;
}

// Moving --------------------------------------------------------------------

DBTreeModel::MoveResult DBTreeModel::moveNode(int source, int target)
{
    const int sourceId = idOf(source);
    const int targetId = idOf(target);
    if (sourceId <= 0 || targetId < 0)
        return MoveResult::Unchanged;
    const QString sourceKey = nodeKey(source);
    const QString targetKey = nodeKey(target);
    const TreeKey s = m_nodes[size_t(sourceId)].index.key;
    const TreeKey t =
        targetId == 0 ? treeKey(m_nilValue, m_kind) : m_nodes[size_t(targetId)].index.key;
    const TreeKey nil = treeKey(m_nilValue, m_kind);
    if (sourceKey.isEmpty() || targetKey.isEmpty() || sourceId == targetId || s == t)
        return MoveResult::Unchanged;

    Table &table = checkedTable();
    TableScope scope(table);
    scope.primaryOrder();
    Field *keyField = table.fieldByName(m_keyField);
    Field *parentField = table.fieldByName(m_parentField);
    const auto missing = [] { return ConvertError(QStringLiteral("Parent is missing!")); };
    const auto locate = [&](const TNodeIndex &index) {
        return table.locate(m_keyField, index.keyValue);
    };
    const QString cycle =
        QStringLiteral("Ancestor node cannot become descendant of its descendant!");

    // The target's chain of parents, read from the table.
    if (targetId != 0) {
        if (!locate(m_nodes[size_t(targetId)].index))
            throw missing();
        QSet<TreeKey> seen{t};
        QVariant parentValue = parentField->value();
        TreeKey p = treeKey(parentValue, m_kind);
        while (!(p == nil)) {
            if (p == s || seen.contains(p))
                throw Error(cycle);
            seen.insert(p);
            if (!p.valid || !table.locate(m_keyField, parentValue))
                throw missing();
            parentValue = parentField->value();
            p = treeKey(parentValue, m_kind);
        }
    }
    if (onCanMove && !onCanMove(sourceKey, targetKey))
        return MoveResult::Vetoed;

    if (!locate(m_nodes[size_t(sourceId)].index))
        throw missing();
    table.edit();
    if (targetId == 0)
        parentField->setAsString(m_nilValue);
    else
        parentField->setValue(m_nodes[size_t(targetId)].index.keyValue);
    table.post();
    const QVariant written = parentField->value();

    reparent(sourceId, targetId);
    TNodeIndex &index = m_nodes[size_t(sourceId)].index;
    index.parentValue = written;
    index.parentKey = treeKey(written, m_kind);
    return MoveResult::Moved;
}

void DBTreeModel::reparent(int id, int newParent)
{
    Node &node = m_nodes[size_t(id)];
    const int oldParent = node.parent;
    const int last = int(m_nodes[size_t(newParent)].children.size());
    if (oldParent == newParent && node.row == last - 1)
        return; // already the last child there
    const QModelIndex from = createIndex(m_nodes[size_t(oldParent)].row, 0, quintptr(oldParent));
    const QModelIndex to = createIndex(m_nodes[size_t(newParent)].row, 0, quintptr(newParent));
    const bool announced = beginMoveRows(from, node.row, node.row, to, last);
    if (!announced)
        beginResetModel();
    auto &oldChildren = m_nodes[size_t(oldParent)].children;
    oldChildren.erase(oldChildren.begin() + node.row);
    for (int r = node.row; r < int(oldChildren.size()); ++r)
        m_nodes[size_t(oldChildren[size_t(r)])].row = r;
    auto &newChildren = m_nodes[size_t(newParent)].children;
    node.row = int(newChildren.size());
    newChildren.push_back(id);
    node.parent = newParent;
    m_orderDirty = true;
    if (announced)
        endMoveRows();
    else
        endResetModel();
}

// Item model ----------------------------------------------------------------

QModelIndex DBTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 && !m_nodes.empty() ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    const Node &p = m_nodes[size_t(parent.internalId())];
    if (row >= int(p.children.size()))
        return {};
    return createIndex(row, 0, quintptr(p.children[size_t(row)]));
}

QModelIndex DBTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int id = int(child.internalId());
    if (id <= 0 || id >= count())
        return {};
    const int p = m_nodes[size_t(id)].parent;
    return createIndex(m_nodes[size_t(p)].row, 0, quintptr(p));
}

int DBTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_nodes.empty() ? 0 : 1;
    if (parent.column() != 0)
        return 0;
    return int(m_nodes[size_t(parent.internalId())].children.size());
}

int DBTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool DBTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant DBTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_nodes[size_t(index.internalId())].text;
}

Qt::ItemFlags DBTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QModelIndex DBTreeModel::indexOfNode(int number) const
{
    const int id = idOf(number);
    if (id < 0)
        return {};
    return createIndex(m_nodes[size_t(id)].row, 0, quintptr(id));
}

int DBTreeModel::nodeOfIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return 0;
    return numberOf(int(index.internalId()));
}

} // namespace dorvane
