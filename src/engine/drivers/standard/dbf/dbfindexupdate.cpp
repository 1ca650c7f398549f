// Production index files kept up to date in place: one record's keys go
// into and out of the B-trees of a .mdx or .cdx file, touching only the
// nodes on the way from the root to the key (and new ones from splits).
#include "engine/drivers/standard/dbf/dbfindexupdate.h"

#include "engine/drivers/standard/dbf/dbfbytes.h"
#include "engine/drivers/standard/dbf/dbfcdxleaf.h"
#include "engine/drivers/standard/dbf/keyexpression.h"
#include "engine/drivers/standard/filehandle.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <map>

namespace dorvane {

namespace {

using Type = IndexTagKeys::Type;

// Thrown inside an update when a change cannot be made in place; nothing
// has been written then.
struct NotInPlace
{};

[[noreturn]] void notInPlace()
{
    throw NotInPlace{};
}

constexpr int kPage = 512;
constexpr int kMaxDepth = 32;

// The nodes of an index file that an update reads or changes, kept in
// memory until all of them are written in one go.
class NodeCache
{
public:
    explicit NodeCache(const QString &path) : m_file(path, true), m_size(m_file.size()) {}

    qint64 fileSize() const { return m_size; }

    char *read(qint64 offset, int size)
    {
        auto it = m_nodes.find(offset);
        if (it == m_nodes.end()) {
            if (offset < 0 || offset + size > m_size)
                notInPlace();
            QByteArray bytes = m_file.readAt(offset, size);
            if (bytes.size() != size)
                notInPlace();
            it = m_nodes.emplace(offset, Node{std::move(bytes), false}).first;
        } else if (it->second.bytes.size() != size) {
            // Two nodes overlap: the file is not what it should be.
            notInPlace();
        }
        return it->second.bytes.data();
    }

    // The node, marked to be written.
    char *change(qint64 offset, int size)
    {
        char *p = read(offset, size);
        m_nodes[offset].dirty = true;
        return p;
    }

    // A zeroed node at offset, past the end of what the file holds now.
    char *create(qint64 offset, int size)
    {
        if (m_nodes.count(offset))
            notInPlace();
        m_size = qMax(m_size, offset + size);
        return m_nodes.emplace(offset, Node{QByteArray(size, '\0'), true})
            .first->second.bytes.data();
    }

    void flush()
    {
        for (auto &[offset, node] : m_nodes) {
            if (node.dirty)
                m_file.writeAt(offset, node.bytes);
        }
    }

private:
    struct Node
    {
        QByteArray bytes;
        bool dirty = false;
    };

    FileHandle m_file;
    qint64 m_size = 0;
    std::map<qint64, Node> m_nodes;
};

QByteArray paddedKey(const QByteArray &key, int length, char fill)
{
    if (key.size() > length)
        notInPlace(); // the file's keys are too short: the whole file is written anew
    QByteArray out = key;
    out.append(QByteArray(length - key.size(), fill));
    return out;
}

QString normalName(const QString &name)
{
    return name.trimmed().toUpper();
}

// --- .mdx ----------------------------------------------------------------

constexpr double kMdxBlankDate = 21474835648.0;
constexpr int kMdxHeader = 4 * kPage; // the file header with the tag table

// A tag of a .mdx file.  Nodes are blocks of the file's block size: a key
// count, in a leaf the page of the leaf before it, then entries of a 4-byte
// number and the key.  In a leaf the number is a record; in an interior
// node a child, whose last key the entry holds, and the child after the
// last key follows the entries.  A leaf has 0 in the place of that child.
struct MdxTag
{
    qint64 header = 0;
    char type = 'C';
    int keyLength = 0;
    int item = 0;
    int perBlock = 0;
    bool descending = false;
    bool unique = false;
};

class MdxUpdate
{
public:
    explicit MdxUpdate(const QString &path) : m_cache(path)
    {
        const char *h = m_cache.read(0, kMdxHeader);
        m_blockPages = readLe16(h + 20);
        m_block = readLe16(h + 22);
        m_entryLength = uchar(h[26]);
        m_tagCount = readLe16(h + 28);
        if (m_blockPages < 1 || m_block != m_blockPages * kPage || m_entryLength < 32 ||
            m_tagCount < 1 || m_tagCount > 48 || 544 + m_tagCount * m_entryLength > kMdxHeader)
            notInPlace();
        // New blocks go where the header says the file ends; a file whose
        // header says otherwise is left to the whole rewrite.
        if (qint64(readLe32(h + 32)) * kPage != m_cache.fileSize())
            notInPlace();
    }

    void apply(const TagKeyChange &change)
    {
        // A load changes the same few tags row after row: each is looked up
        // in the file's tag table once.
        auto known = std::find_if(m_tags.begin(), m_tags.end(), [&](const auto &k) {
            return k.first == change.tagName && k.second.first == change.type;
        });
        if (known == m_tags.end())
            known = m_tags.insert(
                m_tags.end(), {change.tagName, {change.type, tag(change.tagName, change.type)}});
        const MdxTag &t = known->second.second;
        if (change.before)
            remove(t, fileKey(t, *change.before), change.recno);
        if (change.after)
            insert(t, fileKey(t, *change.after), change.recno);
    }

    void flush() { m_cache.flush(); }

private:
    struct Step
    {
        quint32 page;
        int slot;
        bool rightEdge; // this node and those above it are the last of their level
    };

    MdxTag tag(const QString &name, Type type)
    {
        const char *h = m_cache.read(0, kMdxHeader);
        for (int i = 0; i < m_tagCount; ++i) {
            const char *e = h + 544 + i * m_entryLength;
            const QByteArray raw(e + 4, qstrnlen(e + 4, 11));
            if (normalName(QString::fromLatin1(raw)) != normalName(name))
                continue;
            MdxTag t;
            t.header = qint64(readLe32(e)) * kPage;
            if (t.header < 4 * kPage)
                notInPlace();
            const char *p = m_cache.read(t.header, m_block);
            t.type = p[9];
            t.keyLength = readLe16(p + 12);
            t.perBlock = readLe16(p + 14);
            t.item = readLe16(p + 18);
            t.descending = uchar(p[8]) & 0x08;
            t.unique = (uchar(p[8]) & 0x40) || p[23] != 0;
            const char want = type == Type::Text     ? 'C'
                              : type == Type::Number ? 'N'
                              : type == Type::Date   ? 'D'
                                                     : '?';
            const bool lengthOk = t.type == 'C'   ? t.keyLength >= 1 && t.keyLength <= 100
                                  : t.type == 'N' ? t.keyLength == 12
                                                  : t.keyLength == 8;
            if (t.type != want || !lengthOk || t.item < t.keyLength + 4 || t.perBlock < 2 ||
                12 + t.perBlock * t.item > m_block)
                notInPlace();
            return t;
        }
        notInPlace();
    }

    QByteArray fileKey(const MdxTag &t, const QByteArray &key) const
    {
        switch (t.type) {
        case 'C':
            return paddedKey(key, t.keyLength, ' ');
        case 'N':
            return mdxNumber(fromSortableNumber(key));
        default: {
            double day = fromSortableNumber(key);
            if (day == 0)
                day = kMdxBlankDate;
            QByteArray out(8, Qt::Uninitialized);
            qToLittleEndian(day, out.data());
            return out;
        }
        }
    }

    // The value of a number or date key (0 for a text key).
    static double keyValue(const MdxTag &t, const char *k)
    {
        return t.type == 'C'   ? 0.0
               : t.type == 'N' ? mdxNumberValue(k)
                               : qFromLittleEndian<double>(k);
    }

    static int compare(const MdxTag &t, const char *a, const char *b)
    {
        return compare(t, a, b, keyValue(t, b));
    }

    // b's value worked out by the caller, once for a whole search.
    static int compare(const MdxTag &t, const char *a, const char *b, double bValue)
    {
        int c;
        if (t.type == 'C') {
            c = std::memcmp(a, b, size_t(t.keyLength));
        } else {
            const double x = keyValue(t, a);
            c = x < bValue ? -1 : x > bValue ? 1 : 0;
        }
        return t.descending ? -c : c;
    }

    char *node(const MdxTag &t, quint32 page, bool changing = false)
    {
        if (page < 4)
            notInPlace();
        char *p = changing ? m_cache.change(qint64(page) * kPage, m_block)
                           : m_cache.read(qint64(page) * kPage, m_block);
        if (readLe32(p) > quint32(t.perBlock))
            notInPlace();
        return p;
    }
    char *entry(const MdxTag &t, char *p, int i) const { return p + 8 + i * t.item; }
    bool isLeaf(const MdxTag &t, char *p) const
    {
        return readLe32(entry(t, p, int(readLe32(p)))) == 0;
    }

    char *tagHeader(const MdxTag &t, bool changing)
    {
        return changing ? m_cache.change(t.header, m_block) : m_cache.read(t.header, m_block);
    }

    quint32 allocate()
    {
        char *h = m_cache.change(0, kMdxHeader);
        const quint32 page = readLe32(h + 32);
        writeLe32(h + 32, page + quint32(m_blockPages));
        m_cache.create(qint64(page) * kPage, m_block);
        return page;
    }

    quint32 lastRecord(const MdxTag &t, quint32 page)
    {
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            char *p = node(t, page);
            const int n = int(readLe32(p));
            if (isLeaf(t, p))
                return n ? readLe32(entry(t, p, n - 1)) : 0;
            page = readLe32(entry(t, p, n));
        }
        notInPlace();
    }

    // The leaf where (key, recno) is or belongs, and the place there.  The
    // interior nodes hold keys without records: among children whose last
    // key equals the key, the one is taken whose last record is not before
    // recno.
    quint32 descend(const MdxTag &t, const QByteArray &key, quint32 recno, std::vector<Step> &path,
                    int &pos)
    {
        path.clear();
        quint32 page = readLe32(tagHeader(t, false));
        bool edge = true;
        const double value = keyValue(t, key.constData());
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            char *p = node(t, page);
            const int n = int(readLe32(p));
            if (isLeaf(t, p)) {
                if (n > t.perBlock)
                    notInPlace();
                int lo = 0, hi = n;
                while (lo < hi) {
                    const int mid = (lo + hi) / 2;
                    const char *e = entry(t, p, mid);
                    const int c = compare(t, e + 4, key.constData(), value);
                    if (c < 0 || (c == 0 && readLe32(e) < recno))
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                pos = lo;
                return page;
            }
            auto firstNotBefore = [&](int from, bool strictly) {
                int lo = from, hi = n;
                while (lo < hi) {
                    const int mid = (lo + hi) / 2;
                    const int c = compare(t, entry(t, p, mid) + 4, key.constData(), value);
                    if (c < 0 || (strictly && c == 0))
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                return lo;
            };
            const int first = firstNotBefore(0, false);
            int lo = first, hi = firstNotBefore(first, true);
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (lastRecord(t, readLe32(entry(t, p, mid))) < recno)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            p = node(t, page); // reading the children may not move it, but be plain
            edge = edge && lo == n;
            path.push_back({page, lo, edge});
            page = readLe32(entry(t, p, lo));
        }
        notInPlace();
    }

    // A node's last key changed: the parents that hold it follow.
    void raiseLast(const MdxTag &t, const std::vector<Step> &path, size_t level,
                   const QByteArray &last)
    {
        while (level-- > 0) {
            char *p = node(t, path[level].page);
            if (path[level].slot < int(readLe32(p))) {
                p = node(t, path[level].page, true);
                std::memcpy(entry(t, p, path[level].slot) + 4, last.constData(),
                            size_t(t.keyLength));
                return;
            }
        }
    }

    void writeLeaf(const MdxTag &t, char *p, quint32 previous, const char *entries, int count)
    {
        std::memset(p, 0, size_t(m_block));
        writeLe32(p, quint32(count));
        writeLe32(p + 4, previous);
        std::memcpy(p + 8, entries, size_t(count) * size_t(t.item));
    }

    struct Child
    {
        quint32 page;
        QByteArray key; // its last key; none for the last child of a node
    };

    void writeInterior(const MdxTag &t, char *p, const std::vector<Child> &children)
    {
        std::memset(p, 0, size_t(m_block));
        const int count = int(children.size()) - 1;
        writeLe32(p, quint32(count));
        for (int i = 0; i <= count; ++i) {
            char *e = entry(t, p, i);
            writeLe32(e, children[size_t(i)].page);
            if (i < count)
                std::memcpy(e + 4, children[size_t(i)].key.constData(), size_t(t.keyLength));
        }
    }

    void insert(const MdxTag &t, const QByteArray &key, quint32 recno)
    {
        std::vector<Step> path;
        int pos = 0;
        // A unique tag holds a key once, for the first record that has it.
        const quint32 page = descend(t, key, t.unique ? 0 : recno, path, pos);
        char *p = node(t, page);
        const int n = int(readLe32(p));
        if (t.unique && pos < n && compare(t, entry(t, p, pos) + 4, key.constData()) == 0) {
            if (readLe32(entry(t, p, pos)) > recno)
                writeLe32(entry(t, node(t, page, true), pos), recno);
            return;
        }
        if (tagHeader(t, false)[246] == 0)
            tagHeader(t, true)[246] = 1; // the tag has keys
        const bool lastChanged = pos == n;
        if (n < t.perBlock) {
            // Room in the leaf: the entries after the place move up one.
            p = node(t, page, true);
            char *at = entry(t, p, pos);
            std::memmove(at + t.item, at, size_t(n - pos) * size_t(t.item));
            std::memset(at, 0, size_t(t.item));
            writeLe32(at, recno);
            std::memcpy(at + 4, key.constData(), size_t(t.keyLength));
            writeLe32(p, quint32(n + 1));
            char *end = entry(t, p, n + 1);
            std::memset(end, 0, size_t(p + m_block - end));
            if (lastChanged)
                raiseLast(t, path, path.size(), key);
            return;
        }
        QByteArray entries(p + 8, qsizetype(n) * t.item);
        QByteArray e(t.item, '\0');
        writeLe32(e.data(), recno);
        std::memcpy(e.data() + 4, key.constData(), size_t(t.keyLength));
        entries.insert(qsizetype(pos) * t.item, e);
        // Split: a new leaf takes the first part and goes before this one,
        // so that only the links of these two change.  Appends at the end
        // of the tag leave the old leaf full.
        const bool edge = path.empty() || path.back().rightEdge;
        const int total = n + 1;
        const int m = lastChanged && edge ? n : total / 2;
        const quint32 left = allocate();
        p = node(t, page, true);
        char *y = node(t, left, true);
        writeLeaf(t, y, readLe32(p + 4), entries.constData(), m);
        writeLeaf(t, p, left, entries.constData() + qsizetype(m) * t.item, total - m);
        if (readLe32(tagHeader(t, false) + 248) == page)
            writeLe32(tagHeader(t, true) + 248, left);
        const QByteArray leftLast(entries.constData() + qsizetype(m - 1) * t.item + 4, t.keyLength);
        addChild(t, path, path.size(), left, leftLast, page, lastChanged, key);
    }

    // A new node `left` went before `right` at the level below path[level-1].
    void addChild(const MdxTag &t, const std::vector<Step> &path, size_t level, quint32 left,
                  const QByteArray &leftLast, quint32 right, bool rightLastChanged,
                  const QByteArray &rightLast)
    {
        if (level == 0) {
            const quint32 root = allocate();
            writeInterior(t, node(t, root, true), {{left, leftLast}, {right, QByteArray()}});
            writeLe32(tagHeader(t, true), root);
            return;
        }
        const Step &step = path[level - 1];
        char *p = node(t, step.page);
        const int n = int(readLe32(p));
        std::vector<Child> children;
        for (int i = 0; i <= n; ++i) {
            const char *e = entry(t, p, i);
            children.push_back(
                {readLe32(e), i < n ? QByteArray(e + 4, t.keyLength) : QByteArray()});
        }
        const size_t slot = size_t(step.slot);
        if (children[slot].page != right)
            notInPlace();
        children.insert(children.begin() + qsizetype(slot), Child{left, leftLast});
        const bool rightIsLast = slot + 1 == children.size() - 1;
        if (rightLastChanged && !rightIsLast)
            children[slot + 1].key = rightLast;
        if (int(children.size()) - 1 <= t.perBlock) {
            writeInterior(t, node(t, step.page, true), children);
            if (rightLastChanged && rightIsLast)
                raiseLast(t, path, level - 1, rightLast);
            return;
        }
        // Split this node too: the new one takes the first children; the
        // last key of its last child goes up as its key.
        const size_t total = children.size();
        const size_t m = rightIsLast && step.rightEdge ? total - 2 : total / 2;
        const quint32 newPage = allocate();
        std::vector<Child> first(children.begin(), children.begin() + qsizetype(m));
        std::vector<Child> rest(children.begin() + qsizetype(m), children.end());
        const QByteArray firstLast = first.back().key;
        first.back().key.clear();
        writeInterior(t, node(t, newPage, true), first);
        writeInterior(t, node(t, step.page, true), rest);
        addChild(t, path, level - 1, newPage, firstLast, step.page, rightLastChanged && rightIsLast,
                 rightLast);
    }

    void remove(const MdxTag &t, const QByteArray &key, quint32 recno)
    {
        std::vector<Step> path;
        int pos = 0;
        const quint32 page = descend(t, key, t.unique ? 0 : recno, path, pos);
        char *p = node(t, page);
        const int n = int(readLe32(p));
        if (pos >= n || compare(t, entry(t, p, pos) + 4, key.constData()) != 0)
            notInPlace(); // the file lacks the key: it is out of step with the table
        if (readLe32(entry(t, p, pos)) != recno) {
            if (t.unique)
                return; // the file holds the key for an earlier record
            notInPlace();
        }
        // In a unique tag another record with this key may have to take
        // its place; and an emptied node would have to leave the tree.
        if (t.unique || (n == 1 && !path.empty()))
            notInPlace();
        QByteArray entries(p + 8, qsizetype(n) * t.item);
        entries.remove(qsizetype(pos) * t.item, t.item);
        p = node(t, page, true);
        writeLeaf(t, p, readLe32(p + 4), entries.constData(), n - 1);
        if (pos == n - 1 && n > 1)
            raiseLast(t, path, path.size(),
                      QByteArray(entries.constData() + qsizetype(n - 2) * t.item + 4, t.keyLength));
    }

    NodeCache m_cache;
    std::vector<std::pair<QString, std::pair<Type, MdxTag>>> m_tags;
    int m_blockPages = 0;
    int m_block = 0;
    int m_entryLength = 0;
    int m_tagCount = 0;
};

// --- .cdx ----------------------------------------------------------------

constexpr int kCdxHeader = 1024;
constexpr int kCdxLeafRoom = kPage - 24;
constexpr quint32 kCdxNone = 0xFFFFFFFFu;

int bitsFor(quint64 value)
{
    int bits = 1;
    while (bits < 64 && (value >> bits) != 0)
        ++bits;
    return bits;
}

struct CdxEntry
{
    QByteArray key;
    quint32 recno = 0;
    quint32 child = 0; // interior nodes
};

bool cdxBefore(const CdxEntry &e, const QByteArray &key, quint32 recno)
{
    const int c = std::memcmp(e.key.constData(), key.constData(), size_t(key.size()));
    return c < 0 || (c == 0 && e.recno < recno);
}

// Packs entries into a leaf; false when they do not fit.
bool encodeCdxLeaf(char *node, quint16 attributes, quint32 left, quint32 right,
                   const CdxEntry *entries, size_t count, int keyLength, bool text)
{
    const int countBits = bitsFor(quint64(keyLength));
    quint32 maxRecno = 1;
    for (size_t i = 0; i < count; ++i)
        maxRecno = qMax(maxRecno, entries[i].recno);
    const int entryBytes = (bitsFor(maxRecno) + 2 * countBits + 7) / 8;
    const int recBits = qMin(32, entryBytes * 8 - 2 * countBits);
    char out[kPage] = {};
    writeLe16(out, attributes);
    writeLe16(out + 2, quint16(count));
    writeLe32(out + 4, left);
    writeLe32(out + 8, right);
    writeLe32(out + 14, recBits >= 32 ? 0xFFFFFFFFu : (quint32(1) << recBits) - 1);
    out[18] = char((1 << countBits) - 1);
    out[19] = char((1 << countBits) - 1);
    out[20] = char(recBits);
    out[21] = char(countBits);
    out[22] = char(countBits);
    out[23] = char(entryBytes);
    int tail = kPage;
    int used = 0;
    for (size_t i = 0; i < count; ++i) {
        const QByteArray &k = entries[i].key;
        int trail = 0;
        if (text) {
            while (trail < keyLength && k.at(keyLength - 1 - trail) == ' ')
                ++trail;
        }
        int dup = 0;
        if (i > 0) {
            const QByteArray &before = entries[i - 1].key;
            while (dup < keyLength - trail && before.at(dup) == k.at(dup))
                ++dup;
        }
        const int take = keyLength - dup - trail;
        used += entryBytes + take;
        if (used > kCdxLeafRoom)
            return false;
        const quint64 v = quint64(entries[i].recno) | quint64(dup) << recBits |
                          quint64(trail) << (recBits + countBits);
        for (int b = 0; b < entryBytes; ++b)
            out[24 + i * size_t(entryBytes) + size_t(b)] = char((v >> (8 * b)) & 0xFF);
        tail -= take;
        std::memcpy(out + tail, k.constData() + dup, size_t(take));
    }
    writeLe16(out + 12, quint16(kCdxLeafRoom - used));
    std::memcpy(node, out, kPage);
    return true;
}

// A tag of a .cdx file: a compact tree whose nodes link to their
// neighbours on the same level; interior entries hold the last key and
// record of each child (big-endian record and child offset).  Keys ascend
// by their bytes, then by record, in every tag.
struct CdxTag
{
    qint64 header = 0;
    int keyLength = 0;
    bool text = true;
    bool unique = false;
};

class CdxUpdate
{
public:
    explicit CdxUpdate(const QString &path) : m_cache(path)
    {
        if (m_cache.fileSize() % kPage != 0)
            notInPlace();
        m_end = m_cache.fileSize();
        readDirectory();
    }

    void apply(const TagKeyChange &change)
    {
        const auto it = m_tags.find(normalName(change.tagName));
        if (it == m_tags.end())
            notInPlace();
        CdxTag t;
        t.header = it->second;
        const char *h = m_cache.read(t.header, kCdxHeader);
        t.keyLength = readLe16(h + 12);
        t.unique = uchar(h[14]) & 0x01;
        t.text = change.type == Type::Text;
        const int want = change.type == Type::Logical ? 1 : 8;
        if (t.keyLength < 1 || t.keyLength > 240 || (!t.text && t.keyLength != want))
            notInPlace();
        if (change.before)
            remove(t, fileKey(t, *change.before), change.recno);
        if (change.after)
            insert(t, fileKey(t, *change.after), change.recno);
    }

    void flush() { m_cache.flush(); }

private:
    struct Step
    {
        quint32 offset;
        int slot;
        bool rightEdge;
    };

    static QByteArray fileKey(const CdxTag &t, const QByteArray &key)
    {
        if (!t.text && key.size() != t.keyLength)
            notInPlace();
        return paddedKey(key, t.keyLength, ' ');
    }

    void readDirectory()
    {
        const char *h = m_cache.read(0, kCdxHeader);
        const int keyLength = readLe16(h + 12);
        if (keyLength < 1 || keyLength > 240)
            notInPlace();
        quint32 at = readLe32(h);
        for (int depth = 0;; ++depth) {
            if (depth > kMaxDepth)
                notInPlace();
            const char *p = m_cache.read(at, kPage);
            if (readLe16(p) & 0x02)
                break;
            if (readLe16(p + 2) == 0)
                notInPlace();
            at = readBe32(p + 12 + keyLength + 4);
        }
        for (int leaves = 0; at != kCdxNone; ++leaves) {
            if (leaves > 1024)
                notInPlace();
            const char *p = m_cache.read(at, kPage);
            std::vector<CdxEntry> names;
            if (!decodeCdxLeaf(p, keyLength, true, names))
                notInPlace();
            for (const CdxEntry &e : names)
                m_tags[normalName(QString::fromLatin1(e.key))] = e.recno;
            at = readLe32(p + 8);
        }
    }

    int interiorRoom(const CdxTag &t) const { return (kPage - 12) / (t.keyLength + 8); }

    char *node(quint32 offset, bool changing = false)
    {
        if (offset < kCdxHeader)
            notInPlace();
        return changing ? m_cache.change(offset, kPage) : m_cache.read(offset, kPage);
    }

    std::vector<CdxEntry> interiorEntries(const CdxTag &t, const char *p)
    {
        const int n = readLe16(p + 2);
        if (n < 1 || n > interiorRoom(t))
            notInPlace();
        std::vector<CdxEntry> out;
        for (int i = 0; i < n; ++i) {
            const char *e = p + 12 + i * (t.keyLength + 8);
            out.push_back({QByteArray(e, t.keyLength), readBe32(e + t.keyLength),
                           readBe32(e + t.keyLength + 4)});
        }
        return out;
    }

    void writeInterior(const CdxTag &t, char *p, quint16 attributes, quint32 left, quint32 right,
                       const CdxEntry *entries, size_t count)
    {
        std::memset(p, 0, kPage);
        writeLe16(p, attributes);
        writeLe16(p + 2, quint16(count));
        writeLe32(p + 4, left);
        writeLe32(p + 8, right);
        for (size_t i = 0; i < count; ++i) {
            char *e = p + 12 + i * size_t(t.keyLength + 8);
            std::memcpy(e, entries[i].key.constData(), size_t(t.keyLength));
            writeBe32(e + t.keyLength, entries[i].recno);
            writeBe32(e + t.keyLength + 4, entries[i].child);
        }
    }

    std::vector<CdxEntry> leafEntries(const CdxTag &t, const char *p)
    {
        std::vector<CdxEntry> out;
        if (!decodeCdxLeaf(p, t.keyLength, t.text, out))
            notInPlace();
        return out;
    }

    quint32 allocate()
    {
        const quint32 at = quint32(m_end);
        m_end += kPage;
        m_cache.create(at, kPage);
        return at;
    }

    quint32 descend(const CdxTag &t, const QByteArray &key, quint32 recno, std::vector<Step> &path,
                    std::vector<CdxEntry> &entries, int &pos)
    {
        path.clear();
        quint32 at = readLe32(m_cache.read(t.header, kCdxHeader));
        bool edge = true;
        for (int depth = 0; depth < kMaxDepth; ++depth) {
            const char *p = node(at);
            const bool leaf = readLe16(p) & 0x02;
            entries = leaf ? leafEntries(t, p) : interiorEntries(t, p);
            const auto it = std::lower_bound(
                entries.begin(), entries.end(), key,
                [recno](const CdxEntry &e, const QByteArray &k) { return cdxBefore(e, k, recno); });
            pos = int(it - entries.begin());
            if (leaf)
                return at;
            // Past the last key: the last child, whose last key grows.
            if (pos == int(entries.size()))
                --pos;
            edge = edge && pos == int(entries.size()) - 1;
            path.push_back({at, pos, edge});
            at = entries[size_t(pos)].child;
        }
        notInPlace();
    }

    void raiseLast(const CdxTag &t, const std::vector<Step> &path, size_t level,
                   const CdxEntry &last)
    {
        while (level-- > 0) {
            char *p = node(path[level].offset, true);
            const int n = readLe16(p + 2);
            char *e = p + 12 + path[level].slot * (t.keyLength + 8);
            std::memcpy(e, last.key.constData(), size_t(t.keyLength));
            writeBe32(e + t.keyLength, last.recno);
            if (path[level].slot != n - 1)
                return;
        }
    }

    void storeLeaf(const CdxTag &t, const std::vector<Step> &path, quint32 at,
                   const std::vector<CdxEntry> &entries, bool lastChanged)
    {
        char *p = node(at, true);
        const quint16 attributes = readLe16(p);
        const quint32 left = readLe32(p + 4);
        const quint32 right = readLe32(p + 8);
        if (encodeCdxLeaf(p, attributes, left, right, entries.data(), entries.size(), t.keyLength,
                          t.text)) {
            if (lastChanged && !entries.empty())
                raiseLast(t, path, path.size(), entries.back());
            return;
        }
        // Split: a new leaf on the left takes the first entries.  Appends
        // at the end of the tag leave the old leaf as full as it was.
        const size_t total = entries.size();
        const bool edge = path.empty() || path.back().rightEdge;
        const size_t preferred = lastChanged && edge ? total - 1 : total / 2;
        char trial[kPage];
        std::optional<size_t> split;
        for (size_t d = 0; d < total && !split; ++d) {
            for (const size_t m : {preferred - d, preferred + d}) {
                if (m < 1 || m >= total || m > preferred + d)
                    continue;
                if (encodeCdxLeaf(trial, 0, 0, 0, entries.data(), m, t.keyLength, t.text) &&
                    encodeCdxLeaf(trial, 0, 0, 0, entries.data() + m, total - m, t.keyLength,
                                  t.text)) {
                    split = m;
                    break;
                }
            }
        }
        if (!split)
            notInPlace();
        const size_t m = *split;
        const quint32 newLeaf = allocate();
        if (left != kCdxNone)
            writeLe32(node(left, true) + 8, newLeaf);
        encodeCdxLeaf(node(newLeaf, true), 0x02, left, at, entries.data(), m, t.keyLength, t.text);
        encodeCdxLeaf(node(at, true), 0x02, newLeaf, right, entries.data() + m, total - m,
                      t.keyLength, t.text);
        addChild(t, path, path.size(), newLeaf, entries[m - 1], at, entries.back(), lastChanged);
    }

    void addChild(const CdxTag &t, const std::vector<Step> &path, size_t level, quint32 newNode,
                  const CdxEntry &newLast, quint32 at, const CdxEntry &atLast, bool atLastChanged)
    {
        if (level == 0) {
            const quint32 root = allocate();
            CdxEntry both[2] = {{newLast.key, newLast.recno, newNode},
                                {atLast.key, atLast.recno, at}};
            writeInterior(t, node(root, true), 0x01, kCdxNone, kCdxNone, both, 2);
            writeLe32(m_cache.change(t.header, kCdxHeader), root);
            return;
        }
        const Step &step = path[level - 1];
        char *p = node(step.offset);
        const quint16 attributes = readLe16(p);
        const quint32 left = readLe32(p + 4);
        const quint32 right = readLe32(p + 8);
        std::vector<CdxEntry> entries = interiorEntries(t, p);
        const size_t slot = size_t(step.slot);
        if (entries[slot].child != at)
            notInPlace();
        entries.insert(entries.begin() + qsizetype(slot), {newLast.key, newLast.recno, newNode});
        entries[slot + 1].key = atLast.key;
        entries[slot + 1].recno = atLast.recno;
        const bool atIsLast = slot + 1 == entries.size() - 1;
        if (int(entries.size()) <= interiorRoom(t)) {
            writeInterior(t, node(step.offset, true), attributes, left, right, entries.data(),
                          entries.size());
            if (atLastChanged && atIsLast)
                raiseLast(t, path, level - 1, atLast);
            return;
        }
        const size_t total = entries.size();
        const size_t m = atIsLast && step.rightEdge ? total - 1 : total / 2;
        const quint32 newInterior = allocate();
        if (left != kCdxNone)
            writeLe32(node(left, true) + 8, newInterior);
        writeInterior(t, node(newInterior, true), 0, left, step.offset, entries.data(), m);
        writeInterior(t, node(step.offset, true), 0, newInterior, right, entries.data() + m,
                      total - m);
        addChild(t, path, level - 1, newInterior, entries[m - 1], step.offset, entries.back(),
                 atLastChanged && atIsLast);
    }

    void insert(const CdxTag &t, const QByteArray &key, quint32 recno)
    {
        std::vector<Step> path;
        std::vector<CdxEntry> entries;
        int pos = 0;
        const quint32 at = descend(t, key, t.unique ? 0 : recno, path, entries, pos);
        if (t.unique && pos < int(entries.size()) && entries[size_t(pos)].key == key) {
            if (entries[size_t(pos)].recno <= recno)
                return;
            entries[size_t(pos)].recno = recno;
        } else {
            entries.insert(entries.begin() + pos, CdxEntry{key, recno, 0});
        }
        storeLeaf(t, path, at, entries, pos == int(entries.size()) - 1);
    }

    void remove(const CdxTag &t, const QByteArray &key, quint32 recno)
    {
        std::vector<Step> path;
        std::vector<CdxEntry> entries;
        int pos = 0;
        const quint32 at = descend(t, key, t.unique ? 0 : recno, path, entries, pos);
        if (pos >= int(entries.size()) || entries[size_t(pos)].key != key)
            notInPlace(); // the file lacks the key: it is out of step with the table
        if (entries[size_t(pos)].recno != recno) {
            if (t.unique)
                return; // the file holds the key for an earlier record
            notInPlace();
        }
        if (t.unique || (entries.size() == 1 && !path.empty()))
            notInPlace();
        entries.erase(entries.begin() + pos);
        storeLeaf(t, path, at, entries, pos == int(entries.size()));
    }

    NodeCache m_cache;
    qint64 m_end = 0;
    std::map<QString, quint32> m_tags; // header offsets by tag name
};

template <typename Update>
bool updateInPlace(const QString &path, const std::vector<TagKeyChange> &changes)
{
    try {
        Update update(path);
        for (const TagKeyChange &c : changes)
            update.apply(c);
        update.flush();
        return true;
    } catch (const NotInPlace &) {
        return false;
    }
}

} // namespace

bool updateMdxInPlace(const QString &path, const std::vector<TagKeyChange> &changes)
{
    return updateInPlace<MdxUpdate>(path, changes);
}

bool updateCdxInPlace(const QString &path, const std::vector<TagKeyChange> &changes)
{
    return updateInPlace<CdxUpdate>(path, changes);
}

} // namespace dorvane
