/*
 * Builds an in-memory tree from a table whose records point at a parent record by key, and serves
 * it to views as a one-column item model. buildTree reads every record once into Node entries,
 * indexKeys maps each key to its first record, and a second pass picks each node's parent while
 * refusing cycles. layoutChildren then packs every child list into m_childIds. Display numbers
 * come from renumber, a depth-first walk that is cached until m_orderDirty is set. moveNode checks
 * the target's parent chain in the table, writes the new parent key, and calls reparent to move
 * the node in the model.
 */
#include "controls/dbtreemodel.h"

#include "common/errors.h"
#include "engine/field.h"
#include "engine/table.h"
#include "engine/valueconvert.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace dorvane {

namespace {

// Longest node text kept; buildTree truncates anything longer before storing it.
constexpr int kMaxNodeText = 100;

// Turns a double into its bit pattern so real keys can be compared and hashed as integers: equal
// doubles give equal bits.
qint64 realBits(double value)
{
    // The comparison is true for both zeros, so the assignment always stores +0's bit pattern.
    if (value == 0.0)
        value = 0.0; // -0 and 0 are one key
    qint64 bits = 0;
    // memcpy copies the 8 bytes without type punning, which a cast through pointers would not
    // allow.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Variant types that toLongLong takes exactly. Other types, ULongLong included, fall through to
// the double or text branches of treeKey.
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
    // A plain number is tried first, so "2.5" gives 2.5 before any date parsing happens.
    const double d = text.trimmed().toDouble(&ok);
    if (ok)
        return d;
    // A date-time with optional milliseconds, converted with dateTimeToDays.
    const QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (when.isValid())
        return dateTimeToDays(when);
    // A bare date counts as midnight of that day.
    const QDate day = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (day.isValid())
        return dateTimeToDays(QDateTime(day, QTime(0, 0)));
    return std::nullopt;
}

// Stores id under key only when the key is new. operator[] inserts a default slot, so a growth in
// size shows that this call created the entry. Callers pass ids in ascending order, so a duplicate
// key keeps its earliest record.
template <typename Key> void keepFirst(QHash<Key, int> &hash, const Key &key, int id)
{
    const qsizetype before = hash.size();
    int &slot = hash[key];
    if (hash.size() != before)
        slot = id;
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
    // Any other type, such as a string, is compared as text.
    default:
        return TreeKeyKind::Text;
    }
}

// Keys with text hash their text, and all others hash their number. Keys that are equal have the
// same text and number, so they always hash alike.
size_t qHash(const TreeKey &key, size_t seed) noexcept
{
    return key.text.isEmpty() ? ::qHash(key.number, seed) : ::qHash(key.text, seed);
}

// A null value gives an invalid key, which matches no node.
TreeKey treeKey(const QVariant &value, TreeKeyKind kind)
{
    TreeKey key;
    if (value.isNull())
        return key;
    switch (kind) {
    case TreeKeyKind::Integer:
        // Integer kind: integral variants are taken as they are.
        if (isIntegral(value)) {
            key.number = value.toLongLong();
            key.valid = true;
            return key;
        }
        // A double counts only if it is finite, whole and below 9.2e18 in size, so the cast to
        // qint64 stays defined. 3.0 gives 3, while 3.5 gives an invalid key.
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
                key.number = qint64(d);
                key.valid = true;
            }
            return key;
        }
        {
            // Any other value is parsed as text after trimming: " 42 " gives 42, and "4.2" fails,
            // leaving the key invalid.
            bool ok = false;
            key.number = value.toString().trimmed().toLongLong(&ok);
            key.valid = ok;
        }
        return key;
    case TreeKeyKind::Real:
        // Real kind: strings go through realFromText; other values go through valueToFloat with
        // the standard settings.
        if (value.typeId() == QMetaType::QString) {
            if (const auto d = realFromText(value.toString())) {
                key.number = realBits(*d);
                key.valid = true;
            }
            return key;
        }
        try {
            key.number = realBits(valueToFloat(value, FormatSettings::standard()));
            // If valueToFloat throws Error, this line is skipped and the key stays invalid.
            key.valid = true;
        } catch (const Error &) {
        }
        return key;
    case TreeKeyKind::Text:
        // Text kind: any non-null value is a valid key made of its text.
        key.text = value.toString();
        // The empty text is a key of its own, apart from every number.
        key.number = key.text.isEmpty() ? -1 : 0;
        key.valid = true;
        return key;
    }
    // Reached only for a kind outside the three handled above; gives an invalid key.
    return key;
}

QString TNodeIndex::keyText() const
{
    const TreeKey k = key();
    // A valid integer key prints in canonical decimal, so a stored 7.0 shows as "7". Any other key
    // prints the variant's own text.
    return kind == TreeKeyKind::Integer && k.valid ? QString::number(k.number)
                                                   : keyValue.toString();
}

QString TNodeIndex::parentKeyText() const
{
    const TreeKey k = parentKey();
    return kind == TreeKeyKind::Integer && k.valid ? QString::number(k.number)
                                                   : parentValue.toString();
}

// ---------------------------------------------------------------------------

class DBTreeModel::TableScope
{
public:
    // Opens a closed table, holds its controls, and remembers the current record and index name
    // for the destructor.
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
            // An unposted edit or insert is cancelled first, so nothing half-written stays behind.
            if (m_table.state() == DataSetState::Edit || m_table.state() == DataSetState::Insert)
                m_table.cancel();
            if (m_table.indexName() != m_indexName)
                m_table.setIndexName(m_indexName);
            if (!m_mark.isNull() && m_table.bookmarkValid(m_mark))
                m_table.gotoBookmark(m_mark);
        } catch (const Error &) {
            // The record may be gone; the table stays where it is.
        }
        // Controls are re-enabled and the table is closed outside the try, so both happen even
        // when restoring the index or record throws.
        m_table.enableControls();
        if (!m_wasActive)
            m_table.close();
    }
    // Not copyable: a copy would restore and close the table twice.
    TableScope(const TableScope &) = delete;
    TableScope &operator=(const TableScope &) = delete;

    // Orders the table by its primary index.
    void primaryOrder()
    {
        // An empty index name selects the primary order. It is only set when it differs from the
        // current one.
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
    // With no nodes, a lone root is made inside a model reset. For non-integer kinds the value
    // vectors need a slot 0 for it, and its key is the nil value.
    m_rootValue = text;
    if (m_nodes.empty()) {
        beginResetModel();
        Node root;
        m_nodes.push_back(std::move(root));
        if (m_kind != TreeKeyKind::Integer) {
            m_keyValues.resize(1);
            m_parentValues.resize(1);
        }
        setKeyValue(0, m_nilValue);
        m_sequence = {0};
        layoutChildren();
        m_orderDirty = true;
        endResetModel();
    }
    // The root's text comes from m_rootValue, so views are told to repaint it.
    const QModelIndex root = createIndex(0, 0, quintptr(0));
    emit dataChanged(root, root);
}

void DBTreeModel::setNilValue(const QString &value)
{
    m_nilValue = value;
    if (!m_nodes.empty()) {
        // Only the root's key changes. Nodes placed by the old nil value keep their parents until
        // the next buildTree.
        setKeyValue(0, value);
    }
}

void DBTreeModel::setPrimaryKeyField(const QString &name)
{
    // Compared case-insensitively; an empty name skips the check.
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
    // Also throws once the QPointer has been cleared because the table was destroyed.
    if (!m_table)
        throw Error(QStringLiteral("The tree has no table"));
    return *m_table;
}

void DBTreeModel::clear()
{
    beginResetModel();
    dropNodes();
    endResetModel();
}

void DBTreeModel::dropNodes()
{
    // m_kind is left as it is. Marking the order dirty makes the next number lookup rebuild its
    // caches.
    m_nodes.clear();
    m_texts.clear();
    m_keyValues.clear();
    m_parentValues.clear();
    m_childIds.clear();
    m_sequence.clear();
    m_numberKeys.clear();
    m_textKeys.clear();
    m_denseKeys.clear();
    m_orderDirty = true;
}

int DBTreeModel::lookup(const TreeKey &key) const
{
    if (!key.valid)
        return -1;
    // Text keys go through the text hash; real keys and sparse integer keys go through
    // m_numberKeys.
    if (m_kind == TreeKeyKind::Text)
        return m_textKeys.value(key.text, -1);
    if (!m_denseKeys.empty()) {
        // The subtraction is unsigned, so a key below the base wraps to a huge value and fails the
        // bound check. With base 100, key 99 gives 2^64-1, so one comparison covers both sides.
        const quint64 at = quint64(key.number) - quint64(m_denseBase);
        return at < m_denseKeys.size() ? m_denseKeys[size_t(at)] : -1;
    }
    return m_numberKeys.value(key.number, -1);
}

void DBTreeModel::buildTree()
{
    Table &table = checkedTable();
    beginResetModel();
    dropNodes();
    struct Reset
    {
        DBTreeModel *model;
        // Ends the reset on every exit, early returns and exceptions included. It is declared
        // before scope, so the table is restored before views are told the reset is over.
        ~Reset() { model->endResetModel(); }
    } reset{this};

    TableScope scope(table);
    // An empty table leaves no nodes at all, not even the root, so rowCount reports 0.
    if (table.isEmpty())
        return;
    Field *keyField = table.fieldByName(m_keyField);
    Field *parentField = table.fieldByName(m_parentField);
    // The kind follows the key field only; parent values are converted to that same kind.
    m_kind = treeKeyKind(keyField->dataType());

    // A filtered table is not counted first, which would read it twice:
    // progress goes against its rows before the filter.
    const qint64 total = table.isFiltered() ? table.unfilteredCount() : table.recordCount();
    // One extra slot for the root. For a filtered table this may reserve more than the rows that
    // get read.
    m_nodes.reserve(size_t(total) + 1);
    Node root;
    m_nodes.push_back(std::move(root));
    const bool integers = m_kind == TreeKeyKind::Integer;
    // Both fields whole numbers: read as such, without a variant per value.
    const bool integerFields = integers && treeKeyKind(parentField->dataType()) == m_kind;
    if (!integers) {
        m_keyValues.reserve(size_t(total) + 1);
        m_parentValues.reserve(size_t(total) + 1);
        // Slot 0 belongs to the root.
        m_keyValues.resize(1);
        m_parentValues.resize(1);
    }
    setKeyValue(0, m_nilValue);

    // First pass: one node per record, in table order; the first record of
    // each key is the one its children find.
    qint64 done = 0;
    // One buffer is reused for every record's text.
    QString text;
    for (table.first(); !table.eof(); table.next()) {
        Node &node = m_nodes.emplace_back();
        if (integerFields) {
            node.keyValid = !keyField->isNull();
            node.key = node.keyValid ? keyField->asInteger() : 0;
            node.parentKeyValid = !parentField->isNull();
            node.parentKey = node.parentKeyValid ? parentField->asInteger() : 0;
        } else if (integers) {
            const TreeKey key = treeKey(keyField->value(), m_kind);
            const TreeKey parent = treeKey(parentField->value(), m_kind);
            node.key = key.number;
            node.keyValid = key.valid;
            node.parentKey = parent.number;
            node.parentKeyValid = parent.valid;
        } else {
            m_keyValues.push_back(keyField->value());
            m_parentValues.push_back(parentField->value());
        }
        // The handler reads the table's current record. Its text is cut to kMaxNodeText and
        // appended to the shared m_texts. Nodes built without a handler keep a zero start and
        // length, so their text is empty.
        if (onGetNodeData) {
            text.clear();
            onGetNodeData(text);
            node.textStart = int(m_texts.size());
            node.textLength = int(std::min<qsizetype>(text.size(), kMaxNodeText));
            m_texts.append(QStringView(text).left(node.textLength));
        }
        // Records are counted only when a handler is set, and it is called at every 1024th record
        // (1024, 2048, ...).
        if (onProgress && (++done & 1023) == 0)
            onProgress(done, total);
    }
    const int n = int(m_nodes.size());
    // Keys are indexed only after every record is read, so a parent can be found even when it
    // comes later in the table.
    indexKeys();

    // Second pass, in table order: a record goes under its parent unless
    // the parent key is nil or has no record, or the parent is the record
    // itself or already hangs below it.  Every record still under the root
    // heads its own group of nodes; the groups are kept in a disjoint-set
    // forest so that "hangs below it" is a near-constant lookup.
    std::vector<int> set(m_nodes.size());
    std::vector<int> head(m_nodes.size()); // set representative -> its top node
    // Every node starts as its own group and is the head of that group.
    for (int i = 0; i < n; ++i)
        set[size_t(i)] = head[size_t(i)] = i;
    // Path halving: each step points x at its grandparent, which keeps later lookups short.
    auto find = [&set](int x) {
        while (set[size_t(x)] != x) {
            set[size_t(x)] = set[size_t(set[size_t(x)])];
            x = set[size_t(x)];
        }
        return x;
    };
    // The nil key is the root's key, which was set from m_nilValue.
    const TreeKey nil = keyOf(0);
    m_nodes[0].parent = -1;
    for (int i = 1; i < n; ++i) {
        Node &node = m_nodes[size_t(i)];
        // Every node starts under the root; the checks below only keep it there.
        node.parent = 0;
        const TreeKey pk = parentKeyOf(i);
        if (!pk.valid || pk == nil)
            continue;
        const int p = lookup(pk);
        if (p < 0)
            continue;
        // If the head of p's group is i, then p is i or lies below it. Example: A has key 1 and
        // parent 2, B has key 2 and parent 1. A goes under B, joining B's group. For B, find(A)
        // has head B, so B stays under the root.
        const int top = find(p);
        if (head[size_t(top)] == i)
            continue; // p is i or hangs below it
        node.parent = p;
        // i heads its own group here, since it is still under the root. Its group joins p's, and
        // head[top] is unchanged, so the merged group keeps p's top node.
        set[size_t(find(i))] = top;
    }
    // Siblings start in table order.
    m_sequence.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_sequence[size_t(i)] = i;
    layoutChildren();
    // The last call reports total, even when a filter meant fewer records were read.
    if (onProgress)
        onProgress(total, total);
}

void DBTreeModel::indexKeys()
{
    // Only the first record of a key is found by its children.
    const int n = int(m_nodes.size());
    if (m_kind == TreeKeyKind::Text) {
        // Ids rise, so keepFirst keeps each text's first record.
        m_textKeys.reserve(n);
        for (int id = 1; id < n; ++id) {
            const TreeKey key = keyOf(id);
            if (key.valid)
                keepFirst(m_textKeys, key.text, id);
        }
        return;
    }
    // Keys are converted once and reused by both loops below.
    std::vector<TreeKey> keys(m_nodes.size());
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = std::numeric_limits<qint64>::min();
    for (int id = 1; id < n; ++id) {
        keys[size_t(id)] = keyOf(id);
        if (keys[size_t(id)].valid && m_kind == TreeKeyKind::Integer) {
            low = std::min(low, keys[size_t(id)].number);
            high = std::max(high, keys[size_t(id)].number);
        }
    }
    // An integer range uses the direct array when its span is under 4n+1024. For n = 1001 and keys
    // 1..5000, the span is 4999 < 5028, giving 5000 slots; keys up to 10^6 use the hash. With no
    // valid key low > high, and the unsigned subtraction cannot overflow.
    const bool dense = m_kind == TreeKeyKind::Integer && low <= high &&
                       quint64(high) - quint64(low) < quint64(n) * 4 + 1024;
    if (dense) {
        m_denseBase = low;
        m_denseKeys.assign(size_t(quint64(high) - quint64(low) + 1), -1);
    } else {
        m_numberKeys.reserve(n);
    }
    for (int id = 1; id < n; ++id) {
        const TreeKey &key = keys[size_t(id)];
        if (!key.valid)
            continue;
        if (dense) {
            int &slot = m_denseKeys[size_t(quint64(key.number) - quint64(low))];
            // Only an empty slot is filled, so a duplicate key keeps its first record.
            if (slot < 0)
                slot = id;
        } else {
            keepFirst(m_numberKeys, key.number, id);
        }
    }
}

void DBTreeModel::layoutChildren()
{
    // Counting sort: first the children of each parent are counted.
    for (Node &node : m_nodes)
        node.childCount = 0;
    // Starts at 1 because the root's parent is -1. Every other node must already have a parent of
    // at least 0.
    for (size_t i = 1; i < m_nodes.size(); ++i)
        ++m_nodes[size_t(m_nodes[i].parent)].childCount;
    int offset = 0;
    // Running totals give each parent its first slot; the counts are then reset so they can serve
    // as fill positions.
    for (Node &node : m_nodes) {
        node.firstChild = offset;
        offset += node.childCount;
        node.childCount = 0;
    }
    m_childIds.resize(size_t(offset));
    // Children are placed in m_sequence order, and each node's row is its position among its
    // siblings.
    for (const int id : m_sequence) {
        Node &node = m_nodes[size_t(id)];
        if (node.parent < 0)
            continue;
        Node &parent = m_nodes[size_t(node.parent)];
        node.row = parent.childCount++;
        m_childIds[size_t(parent.firstChild + node.row)] = id;
    }
    // Node numbers are now stale and are rebuilt on the next lookup.
    m_orderDirty = true;
}

// Numbers -------------------------------------------------------------------

void DBTreeModel::renumber() const
{
    // The result is cached until a layout change; the cached vectors are mutable, so a const
    // caller can still rebuild them.
    if (!m_orderDirty)
        return;
    const size_t n = m_nodes.size();
    m_order.clear();
    m_order.reserve(n);
    m_number.assign(n, 0);
    m_level.assign(n, 0);
    if (n > 0) {
        // A depth-first walk with an explicit stack, so a deep tree cannot exhaust the call stack.
        // Children are pushed from last to first, so the first child comes out first. Root with
        // children A and B, where A has child C, gives the numbers root 1, A 2, C 3, B 4.
        std::vector<int> stack{0};
        m_level[0] = 1;
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            m_order.push_back(id);
            m_number[size_t(id)] = int(m_order.size());
            for (int r = m_nodes[size_t(id)].childCount - 1; r >= 0; --r) {
                const int c = childId(id, r);
                m_level[size_t(c)] = m_level[size_t(id)] + 1;
                stack.push_back(c);
            }
        }
    }
    m_orderDirty = false;
}

int DBTreeModel::idOf(int number) const
{
    // The range is checked against the node count before any rebuild; an out-of-range number gives
    // -1.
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
    // The root and out-of-range numbers give 0. A child of the root gives 1, the root's number.
    return id <= 0 ? 0 : numberOf(m_nodes[size_t(id)].parent);
}

int DBTreeModel::childCount(int number) const
{
    const int id = idOf(number);
    return id < 0 ? 0 : m_nodes[size_t(id)].childCount;
}

int DBTreeModel::child(int number, int i) const
{
    const int id = idOf(number);
    if (id < 0 || i < 0 || i >= m_nodes[size_t(id)].childCount)
        return 0;
    return numberOf(childId(id, i));
}

QString DBTreeModel::text(int number) const
{
    const int id = idOf(number);
    return id < 0 ? QString() : nodeText(id).toString();
}

std::optional<TNodeIndex> DBTreeModel::nodeIndex(int number) const
{
    const int id = idOf(number);
    // The root has no index, and neither does an out-of-range number.
    if (id <= 0)
        return std::nullopt;
    return TNodeIndex{m_kind, keyValueOf(id), parentValueOf(id)};
}

TreeKey DBTreeModel::keyOf(int id) const
{
    // Non-integer kinds convert the stored variant again on every call; integer kinds read the
    // number kept in Node.
    if (m_kind != TreeKeyKind::Integer)
        return treeKey(m_keyValues[size_t(id)], m_kind);
    const Node &node = m_nodes[size_t(id)];
    return TreeKey{node.key, QString(), node.keyValid};
}

TreeKey DBTreeModel::parentKeyOf(int id) const
{
    if (m_kind != TreeKeyKind::Integer)
        return treeKey(m_parentValues[size_t(id)], m_kind);
    const Node &node = m_nodes[size_t(id)];
    return TreeKey{node.parentKey, QString(), node.parentKeyValid};
}

QVariant DBTreeModel::keyValueOf(int id) const
{
    if (m_kind != TreeKeyKind::Integer)
        return m_keyValues[size_t(id)];
    const Node &node = m_nodes[size_t(id)];
    return node.keyValid ? QVariant(node.key) : QVariant();
}

QVariant DBTreeModel::parentValueOf(int id) const
{
    if (m_kind != TreeKeyKind::Integer)
        return m_parentValues[size_t(id)];
    const Node &node = m_nodes[size_t(id)];
    return node.parentKeyValid ? QVariant(node.parentKey) : QVariant();
}

void DBTreeModel::setKeyValue(int id, const QVariant &value)
{
    if (m_kind != TreeKeyKind::Integer) {
        m_keyValues[size_t(id)] = value;
        return;
    }
    // An integer key is stored already converted. The default nil value "-1" gives the valid key
    // -1, while a non-numeric value leaves the key invalid.
    const TreeKey key = treeKey(value, m_kind);
    m_nodes[size_t(id)].key = key.number;
    m_nodes[size_t(id)].keyValid = key.valid;
}

void DBTreeModel::setParentValue(int id, const QVariant &value)
{
    if (m_kind != TreeKeyKind::Integer) {
        m_parentValues[size_t(id)] = value;
        return;
    }
    const TreeKey key = treeKey(value, m_kind);
    m_nodes[size_t(id)].parentKey = key.number;
    m_nodes[size_t(id)].parentKeyValid = key.valid;
}

QString DBTreeModel::nodeKey(int number) const
{
    const auto index = nodeIndex(number);
    // The root and out-of-range numbers give the nil value's text.
    return index ? index->keyText() : m_nilValue;
}

QString DBTreeModel::nodeParentKey(int number) const
{
    const auto index = nodeIndex(number);
    return index ? index->parentKeyText() : m_nilValue;
}

int DBTreeModel::findKey(const QString &key) const
{
    // The text is converted to the key kind, so for integer keys "007" finds 7. The root is never
    // indexed, so its key is never found.
    const TreeKey wanted = treeKey(key, m_kind);
    const int id = lookup(wanted);
    return id < 0 ? 0 : numberOf(id);
}

int DBTreeModel::selectableNode(int number, bool allowLeafSelect) const
{
    // Leaves are the only nodes that give way. Out-of-range numbers are returned unchanged, and a
    // leaf directly under the root gives 1.
    if (allowLeafSelect || number < 1 || number > count() || childCount(number) > 0)
        return number;
    return parentNode(number) > 0 ? parentNode(number) : number;
}

int DBTreeModel::findText(int from, const QString &text, QChar joker, bool caseSensitive) const
{
    if (text.isEmpty())
        return 0;
    // With joker '*', the text "*ab" searches for nodes that contain "ab".
    const bool contains = text.front() == joker;
    const QString wanted = contains ? text.mid(1) : text;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int number = std::max(from, 1); number <= count(); ++number) {
        // Here text is the node's text; the search text was already copied into wanted. The root's
        // own text is searched too.
        const QStringView text = nodeText(idOf(number));
        if (contains ? text.contains(wanted, cs) : text.startsWith(wanted, cs))
            return number;
    }
    return 0;
}

int DBTreeModel::firstOnLevel(int number) const
{
    const int wanted = level(number);
    // A linear scan in display order. An out-of-range number has level 0, which ends the loop at
    // once and gives 0.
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
    // A leaf gives its own number.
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
    // The root cannot be moved, but it can be the target.
    if (sourceId <= 0 || targetId < 0)
        return MoveResult::Unchanged;
    const QString sourceKey = nodeKey(source);
    const QString targetKey = nodeKey(target);
    const TreeKey s = keyOf(sourceId);
    const TreeKey t = targetId == 0 ? treeKey(m_nilValue, m_kind) : keyOf(targetId);
    const TreeKey nil = treeKey(m_nilValue, m_kind);
    // A key with empty text refuses the move, as do the same node and the same key. Moving to the
    // current parent is not refused here.
    if (sourceKey.isEmpty() || targetKey.isEmpty() || sourceId == targetId || s == t)
        return MoveResult::Unchanged;

    Table &table = checkedTable();
    // The table is restored on every exit, throws included.
    TableScope scope(table);
    scope.primaryOrder();
    Field *parentField = table.fieldByName(m_parentField);
    const auto missing = [] { return ConvertError(QStringLiteral("Parent is missing!")); };
    // Makes the record holding the node's stored key current.
    const auto locate = [&](int id) { return table.locate(m_keyField, keyValueOf(id)); };
    const QString cycle =
        QStringLiteral("Ancestor node cannot become descendant of its descendant!");

    // The target's chain of parents, read from the table.
    if (targetId != 0) {
        if (!locate(targetId))
            throw missing();
        QSet<TreeKey> seen{t};
        QVariant parentValue = parentField->value();
        TreeKey p = treeKey(parentValue, m_kind);
        while (!(p == nil)) {
            if (p == s || seen.contains(p))
                throw Error(cycle);
            seen.insert(p);
            // A parent key that is invalid or has no record breaks the chain.
            if (!p.valid || !table.locate(m_keyField, parentValue))
                throw missing();
            parentValue = parentField->value();
            p = treeKey(parentValue, m_kind);
        }
    }
    // The handler runs after every check and before anything is written.
    if (onCanMove && !onCanMove(sourceKey, targetKey))
        return MoveResult::Vetoed;

    if (!locate(sourceId))
        throw missing();
    table.edit();
    if (targetId == 0)
        parentField->setAsString(m_nilValue);
    else
        parentField->setValue(keyValueOf(targetId));
    table.post();
    // The value is read back after post, so the model keeps what the table actually holds.
    const QVariant written = parentField->value();

    // The model changes only after the write succeeded. If post throws, the model is untouched and
    // the scope cancels the edit.
    reparent(sourceId, targetId);
    setParentValue(sourceId, written);
    return MoveResult::Moved;
}

void DBTreeModel::reparent(int id, int newParent)
{
    Node &node = m_nodes[size_t(id)];
    const int oldParent = node.parent;
    const int last = m_nodes[size_t(newParent)].childCount;
    // The node is always appended as the new parent's last child, so it is left alone when it
    // already sits there.
    if (oldParent == newParent && node.row == last - 1)
        return; // already the last child there
    const QModelIndex from = createIndex(m_nodes[size_t(oldParent)].row, 0, quintptr(oldParent));
    const QModelIndex to = createIndex(m_nodes[size_t(newParent)].row, 0, quintptr(newParent));
    // beginMoveRows returns false for moves the model framework refuses; those fall back to a full
    // reset.
    const bool announced = beginMoveRows(from, node.row, node.row, to, last);
    if (!announced)
        beginResetModel();
    // The node comes after all its new siblings.
    m_sequence.erase(std::find(m_sequence.begin(), m_sequence.end(), id));
    m_sequence.push_back(id);
    node.parent = newParent;
    layoutChildren();
    if (announced)
        endMoveRows();
    else
        endResetModel();
}

// Item model ----------------------------------------------------------------

QModelIndex DBTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Single column. The top level holds only the root, at row 0, and an index's internal id is
    // the node id.
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 && !m_nodes.empty() ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    const int p = int(parent.internalId());
    if (row >= m_nodes[size_t(p)].childCount)
        return {};
    return createIndex(row, 0, quintptr(childId(p, row)));
}

QModelIndex DBTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int id = int(child.internalId());
    // The root and ids outside the nodes have no parent index.
    if (id <= 0 || id >= count())
        return {};
    const int p = m_nodes[size_t(id)].parent;
    return createIndex(m_nodes[size_t(p)].row, 0, quintptr(p));
}

int DBTreeModel::rowCount(const QModelIndex &parent) const
{
    // One top-level row, the root, once the tree has nodes.
    if (!parent.isValid())
        return m_nodes.empty() ? 0 : 1;
    if (parent.column() != 0)
        return 0;
    return m_nodes[size_t(parent.internalId())].childCount;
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
    // The display and tooltip roles show the same node text.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return nodeText(int(index.internalId())).toString();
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
    // An index from another model gives 0.
    if (!index.isValid() || index.model() != this)
        return 0;
    return numberOf(int(index.internalId()));
}

} // namespace dorvane
