// Production index files written whole: the .mdx of dBASE IV and later and
// the compound .cdx of FoxPro, each a set of B-trees built bottom-up from
// keys in file order.
#include "common/errors.h"
#include "common/exactdecimal.h"
#include "engine/drivers/standard/dbf/dbfbytes.h"
#include "engine/drivers/standard/dbf/dbfindexfiles.h"
#include "engine/drivers/standard/dbf/dbfindexupdate.h"
#include "engine/drivers/standard/dbf/keyexpression.h"
#include "engine/drivers/standard/filehandle.h"

#include <QDate>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dorvane {

namespace {

using Type = IndexTagKeys::Type;

// A key as it goes into a file, with the bytes that order it there.
struct FileKey
{
    QByteArray order;
    QByteArray bytes;
    quint32 recno = 0;
};

QByteArray padded(const QByteArray &text, int length)
{
    QByteArray out = text.left(length);
    out.append(QByteArray(length - out.size(), ' '));
    return out;
}

// Sorts keys in the file's order (descending ones by key only: equal keys
// stay in record order) and drops all but the first record of a key of a
// unique tag.
void sortKeys(std::vector<FileKey> &keys, bool descending, bool unique)
{
    std::sort(keys.begin(), keys.end(), [descending](const FileKey &a, const FileKey &b) {
        const int c = a.order.compare(b.order);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a.recno < b.recno;
    });
    if (unique) {
        keys.erase(
            std::unique(keys.begin(), keys.end(),
                        [](const FileKey &a, const FileKey &b) { return a.order == b.order; }),
            keys.end());
    }
}

void putDate(char *at, const QDate &day)
{
    at[0] = char(day.year() - 1900);
    at[1] = char(day.month());
    at[2] = char(day.day());
}

QString tagNameProblem(const DbfIndexTag &tag)
{
    const QString name = tag.name.trimmed();
    if (name.isEmpty() || name.size() > kProductionTagName)
        return QStringLiteral("the tag name \"%1\" must have 1 to %2 characters")
            .arg(tag.name)
            .arg(kProductionTagName);
    for (QChar c : name) {
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == u'_'))
            return QStringLiteral("the tag name \"%1\" may hold only letters, digits and _")
                .arg(tag.name);
    }
    return QString();
}

QByteArray tagName(const DbfIndexTag &tag)
{
    return tag.name.trimmed().toUpper().toLatin1();
}

// --- .mdx ----------------------------------------------------------------

constexpr int kPage = 512;
constexpr int kMdxBlockPages = 2;
constexpr int kMdxBlock = kPage * kMdxBlockPages;
constexpr int kMdxHeaderPages = 4;
constexpr int kMdxTagTable = 544;
constexpr int kMdxTagEntry = 32;
constexpr int kMdxMaxTagEntries = 48;
// dBASE gives a blank date this day number in its index files.
constexpr double kMdxBlankDate = 21474835648.0;

std::vector<FileKey> mdxKeys(const IndexTagKeys &t)
{
    std::vector<FileKey> out;
    out.reserve(t.keys.size());
    for (const NdxKey &k : t.keys) {
        FileKey f;
        f.recno = k.recno;
        switch (t.type) {
        case Type::Text:
            f.bytes = padded(k.key, t.keyLength);
            f.order = f.bytes;
            break;
        case Type::Number:
            // Ordered by the digits the file holds, as in-place updates
            // compare them.
            f.bytes = mdxNumber(fromSortableNumber(k.key));
            f.order = sortableNumber(mdxNumberValue(f.bytes.constData()));
            break;
        case Type::Date:
        case Type::Logical: {
            double day = fromSortableNumber(k.key);
            if (day == 0)
                day = kMdxBlankDate;
            f.order = sortableNumber(day);
            f.bytes = QByteArray(8, Qt::Uninitialized);
            qToLittleEndian(day, f.bytes.data());
            break;
        }
        }
        out.push_back(std::move(f));
    }
    sortKeys(out, t.tag.descending, t.tag.unique);
    return out;
}

int mdxKeyLength(const IndexTagKeys &t)
{
    return t.type == Type::Text ? t.keyLength : t.type == Type::Number ? 12 : 8;
}

char mdxKeyType(const IndexTagKeys &t)
{
    return t.type == Type::Text ? 'C' : t.type == Type::Number ? 'N' : 'D';
}

// The nodes of one tag, numbered in pages from firstPage.  Nodes hold a key
// count, the page of the node before on the same level (0 for none), then
// entries of a 4-byte number and the key; in a leaf the number is the
// record, in an interior node the child, whose greatest key the entry
// holds, and the child after the last key follows the entries.
struct MdxTree
{
    QByteArray nodes;
    quint32 root = 0;
    quint32 firstLeaf = 0;
    quint32 lastLeaf = 0;
};

MdxTree buildMdxTree(const std::vector<FileKey> &keys, int keyLength, quint32 firstPage)
{
    const int item = (keyLength + 4 + 3) / 4 * 4;
    const int perBlock = (kMdxBlock - 12) / item;
    MdxTree tree;
    auto addNode = [&](const QByteArray &block) -> quint32 {
        const quint32 page = firstPage + quint32(tree.nodes.size() / kPage);
        tree.nodes.append(block);
        return page;
    };
    struct Child
    {
        quint32 page;
        QByteArray last;
    };
    std::vector<Child> level;
    quint32 previous = 0;
    for (size_t i = 0; i < keys.size() || level.empty(); i += size_t(perBlock)) {
        QByteArray block(kMdxBlock, '\0');
        const size_t end = qMin(keys.size(), i + size_t(perBlock));
        writeLe32(block.data(), quint32(end - qMin(end, i)));
        writeLe32(block.data() + 4, previous);
        for (size_t j = i; j < end; ++j) {
            char *e = block.data() + 8 + (j - i) * size_t(item);
            writeLe32(e, keys[j].recno);
            memcpy(e + 4, keys[j].bytes.constData(), size_t(keyLength));
        }
        previous = addNode(block);
        level.push_back({previous, end > i ? keys[end - 1].bytes : QByteArray(keyLength, ' ')});
        if (keys.empty())
            break;
    }
    tree.firstLeaf = level.front().page;
    tree.lastLeaf = level.back().page;
    while (level.size() > 1) {
        std::vector<Child> above;
        previous = 0;
        for (size_t i = 0; i < level.size(); i += size_t(perBlock) + 1) {
            const size_t end = qMin(level.size(), i + size_t(perBlock) + 1);
            QByteArray block(kMdxBlock, '\0');
            writeLe32(block.data(), quint32(end - i - 1));
            for (size_t j = i; j < end; ++j) {
                char *e = block.data() + 8 + (j - i) * size_t(item);
                writeLe32(e, level[j].page);
                if (j + 1 < end)
                    memcpy(e + 4, level[j].last.constData(), size_t(keyLength));
            }
            above.push_back({addNode(block), level[end - 1].last});
        }
        level = std::move(above);
    }
    tree.root = level.front().page;
    return tree;
}

// --- .cdx ----------------------------------------------------------------

constexpr int kCdxHeader = 1024;
constexpr int kCdxNode = 512;
constexpr int kCdxLeafRoom = kCdxNode - 24;
constexpr int kCdxInteriorRoom = kCdxNode - 12;
constexpr quint32 kCdxNone = 0xFFFFFFFFu;

int bitsFor(quint64 value)
{
    int bits = 1;
    while (bits < 64 && (value >> bits) != 0)
        ++bits;
    return bits;
}

std::vector<FileKey> cdxKeys(const IndexTagKeys &t, int keyLength)
{
    std::vector<FileKey> out;
    out.reserve(t.keys.size());
    for (const NdxKey &k : t.keys) {
        FileKey f;
        f.recno = k.recno;
        f.bytes = t.type == Type::Text ? padded(k.key, keyLength) : k.key;
        f.order = f.bytes;
        out.push_back(std::move(f));
    }
    // The tree keeps ascending order; a descending tag is read backwards.
    sortKeys(out, false, t.tag.unique);
    return out;
}

int cdxKeyLength(const IndexTagKeys &t)
{
    switch (t.type) {
    case Type::Text:
        return t.keyLength;
    case Type::Logical:
        return 1;
    default:
        return 8;
    }
}

// A compact tree: leaves pack each entry's record number, the count of
// bytes shared with the key before and the count of trailing blanks into a
// few bytes at the front, and store what is left of the key from the end
// of the node backwards; interior nodes hold whole keys, each with the
// record number and the offset of its child (both big-endian), the key
// being the last one of that child.  Nodes at one level link to their
// neighbours.  recordBits 0 sizes the record numbers from the keys.
struct CdxTree
{
    QByteArray nodes;
    quint32 root = 0;
};

CdxTree buildCdxTree(const std::vector<FileKey> &keys, int keyLength, bool text,
                     quint32 firstOffset, int recordBits = 0)
{
    const int countBits = bitsFor(quint64(keyLength));
    quint32 maxRecno = 1;
    for (const FileKey &k : keys)
        maxRecno = qMax(maxRecno, k.recno);
    const int needRecord = recordBits > 0 ? recordBits : bitsFor(maxRecno);
    const int entryBytes = (needRecord + 2 * countBits + 7) / 8;
    const int recBits = qMin(32, entryBytes * 8 - 2 * countBits);

    struct Packed
    {
        quint32 recno;
        int dup;
        int trail;
        QByteArray stored;
    };
    // Leaves: as many entries as fit, each compressed against the one
    // before it in the same leaf.
    std::vector<std::vector<Packed>> leaves(1);
    std::vector<QByteArray> leafLast(1, QByteArray(keyLength, ' '));
    int used = 0;
    const QByteArray *previous = nullptr;
    for (const FileKey &k : keys) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            int trail = 0;
            if (text) {
                while (trail < keyLength && k.bytes.at(keyLength - 1 - trail) == ' ')
                    ++trail;
            }
            int dup = 0;
            if (previous) {
                while (dup < keyLength - trail && previous->at(dup) == k.bytes.at(dup))
                    ++dup;
            }
            const int take = keyLength - dup - trail;
            if (used + entryBytes + take <= kCdxLeafRoom) {
                leaves.back().push_back({k.recno, dup, trail, k.bytes.mid(dup, take)});
                leafLast.back() = k.bytes;
                used += entryBytes + take;
                previous = &k.bytes;
                break;
            }
            leaves.emplace_back();
            leafLast.emplace_back();
            used = 0;
            previous = nullptr;
        }
    }

    struct Node
    {
        QByteArray key;
        quint32 recno;
    };
    // Offsets: leaves first, then each level above.
    CdxTree tree;
    auto offsetOf = [&](size_t index) { return firstOffset + quint32(index) * kCdxNode; };

    QByteArray nodes(qsizetype(leaves.size()) * kCdxNode, '\0');
    for (size_t n = 0; n < leaves.size(); ++n) {
        char *p = nodes.data() + n * kCdxNode;
        const std::vector<Packed> &entries = leaves[n];
        writeLe16(p + 2, quint16(entries.size()));
        writeLe32(p + 4, n == 0 ? kCdxNone : offsetOf(n - 1));
        writeLe32(p + 8, n + 1 == leaves.size() ? kCdxNone : offsetOf(n + 1));
        writeLe32(p + 14, recBits >= 32 ? 0xFFFFFFFFu : (quint32(1) << recBits) - 1);
        p[18] = char((1 << countBits) - 1);
        p[19] = char((1 << countBits) - 1);
        p[20] = char(recBits);
        p[21] = char(countBits);
        p[22] = char(countBits);
        p[23] = char(entryBytes);
        int tail = kCdxNode;
        int room = kCdxLeafRoom;
        for (size_t i = 0; i < entries.size(); ++i) {
            const Packed &e = entries[i];
            const quint64 v = quint64(e.recno) | quint64(e.dup) << recBits |
                              quint64(e.trail) << (recBits + countBits);
            for (int b = 0; b < entryBytes; ++b)
                p[24 + i * size_t(entryBytes) + size_t(b)] = char((v >> (8 * b)) & 0xFF);
            tail -= int(e.stored.size());
            memcpy(p + tail, e.stored.constData(), size_t(e.stored.size()));
            room -= entryBytes + int(e.stored.size());
        }
        writeLe16(p + 12, quint16(room));
    }

    std::vector<Node> level;
    for (size_t n = 0; n < leaves.size(); ++n)
        level.push_back({leafLast[n], leaves[n].empty() ? 0 : leaves[n].back().recno});
    std::vector<quint32> levelOffsets;
    for (size_t n = 0; n < leaves.size(); ++n)
        levelOffsets.push_back(offsetOf(n));
    size_t firstOfLevel = 0;

    const int perInterior = kCdxInteriorRoom / (keyLength + 8);
    while (level.size() > 1) {
        std::vector<Node> above;
        std::vector<quint32> aboveOffsets;
        const size_t groups = (level.size() + size_t(perInterior) - 1) / size_t(perInterior);
        const size_t base = size_t(nodes.size() / kCdxNode);
        for (size_t g = 0; g < groups; ++g) {
            QByteArray node(kCdxNode, '\0');
            char *p = node.data();
            const size_t from = g * size_t(perInterior);
            const size_t to = qMin(level.size(), from + size_t(perInterior));
            writeLe16(p + 2, quint16(to - from));
            writeLe32(p + 4, g == 0 ? kCdxNone : offsetOf(base + g - 1));
            writeLe32(p + 8, g + 1 == groups ? kCdxNone : offsetOf(base + g + 1));
            for (size_t j = from; j < to; ++j) {
                char *e = p + 12 + (j - from) * size_t(keyLength + 8);
                memcpy(e, level[j].key.constData(), size_t(keyLength));
                writeBe32(e + keyLength, level[j].recno);
                writeBe32(e + keyLength + 4, levelOffsets[j]);
            }
            nodes.append(node);
            above.push_back(level[to - 1]);
            aboveOffsets.push_back(offsetOf(base + g));
        }
        firstOfLevel = base;
        level = std::move(above);
        levelOffsets = std::move(aboveOffsets);
    }
    // The root: attribute 1, plus 2 when it is also the only leaf.
    char *root = nodes.data() + firstOfLevel * kCdxNode;
    writeLe16(root, quint16(readLe16(root) | (leaves.size() == 1 ? 3 : 1)));
    for (size_t n = 0; n < leaves.size() && leaves.size() > 1; ++n) {
        char *p = nodes.data() + n * kCdxNode;
        writeLe16(p, 2);
    }
    tree.nodes = std::move(nodes);
    tree.root = offsetOf(firstOfLevel);
    return tree;
}

// The 1024-byte header of a compact tree.
QByteArray cdxHeader(quint32 root, int keyLength, quint8 options, bool descending,
                     const QByteArray &key, const QByteArray &filter)
{
    QByteArray h(kCdxHeader, '\0');
    char *p = h.data();
    writeLe32(p, root);
    writeLe32(p + 4, kCdxNone);
    writeLe16(p + 12, quint16(keyLength));
    p[14] = char(options);
    p[15] = 1;
    writeLe16(p + 502, descending ? 1 : 0);
    const int keyPool = int(key.size()) + 1;
    const int filterPool = int(filter.size()) + 1;
    writeLe16(p + 504, quint16(keyPool + filterPool));
    writeLe16(p + 506, quint16(filterPool));
    writeLe16(p + 510, quint16(keyPool));
    memcpy(p + 512, key.constData(), size_t(key.size()));
    memcpy(p + 512 + keyPool, filter.constData(), size_t(filter.size()));
    return h;
}

} // namespace

// Numeric keys of a .mdx are 12 bytes of decimal digits: the position of
// the decimal point after the first significant digit (biased by 52), the
// digit count with the sign bit, then up to 20 digits, two to a byte.
QByteArray mdxNumber(double value)
{
    QByteArray out(12, '\0');
    out[0] = char(52);
    out[1] = char(0x01);
    if (value == 0 || !std::isfinite(value))
        return out;
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    // The significant digits and the place of the point after the first of
    // them.  A whole number below 10^15 has exactly its own digits, which
    // is what the 15 significant digits below would write for it.
    char digits[24];
    int count = 0;
    int point = 0;
    if (magnitude < 1e15 && magnitude == std::floor(magnitude)) {
        const auto end = std::to_chars(digits, digits + sizeof digits, qint64(magnitude)).ptr;
        count = int(end - digits);
        point = count;
    } else {
        char text[40];
        // "d.dddddddddddddde+XX", as printf's %.14e writes it.
        const auto end = std::to_chars(text, text + sizeof text - 1, magnitude,
                                       std::chars_format::scientific, 14)
                             .ptr;
        *end = '\0';
        for (const char *p = text; *p && *p != 'e'; ++p) {
            if (*p >= '0' && *p <= '9')
                digits[count++] = *p;
        }
        point = std::atoi(std::strchr(text, 'e') + 1) + 1;
        while (count > 1 && digits[count - 1] == '0')
            --count;
        // Whole numbers keep the zeros before their decimal point.
        while (count < point && count < 20)
            digits[count++] = '0';
    }
    count = qMin(count, 20);
    out[0] = char(52 + point);
    out[1] = char((count << 2) | 0x01 | (negative ? 0x80 : 0));
    for (int i = 0; i < count; ++i) {
        const int d = digits[i] - '0';
        out[2 + i / 2] = char(uchar(out[2 + i / 2]) | (i % 2 ? d : d << 4));
    }
    return out;
}

double mdxNumberValue(const char *key)
{
    const auto *k = reinterpret_cast<const uchar *>(key);
    const int count = (k[1] >> 2) & 0x1F;
    if (count == 0)
        return 0;
    // The digits as an integer, then scaled by the point's place: exact for
    // the 15 digits mdxNumber writes.
    std::uint64_t digits = 0;
    bool exact = true;
    for (int i = 0; i < count && i < 20 && exact; ++i) {
        const int byte = k[2 + i / 2];
        exact = appendExactDigit(digits, unsigned((i % 2 ? byte : byte >> 4) & 0x0F));
    }
    if (exact) {
        if (const std::optional<double> v = exactDecimal(digits, int(k[0]) - 52 - qMin(count, 20)))
            return k[1] & 0x80 ? -*v : *v;
    }
    char text[48];
    int n = 0;
    if (k[1] & 0x80)
        text[n++] = '-';
    text[n++] = '.';
    for (int i = 0; i < count && i < 20; ++i) {
        const int byte = k[2 + i / 2];
        text[n++] = char('0' + ((i % 2 ? byte : byte >> 4) & 0x0F));
    }
    n += std::snprintf(text + n, sizeof text - size_t(n), "e%d", int(k[0]) - 52);
    text[n] = '\0';
    return std::strtod(text, nullptr);
}

QString mdxTagProblem(const IndexTagKeys &t)
{
    const QString name = tagNameProblem(t.tag);
    if (!name.isEmpty())
        return name;
    if (t.type == Type::Logical)
        return QStringLiteral("tag %1 has a logical key, which a .mdx file cannot hold")
            .arg(t.tag.name);
    if (t.tag.expression.toLatin1().size() > kMdxMaxExpression ||
        t.tag.forExpression.toLatin1().size() > kMdxMaxExpression)
        return QStringLiteral("an expression of tag %1 is longer than %2 characters")
            .arg(t.tag.name)
            .arg(kMdxMaxExpression);
    if (t.type == Type::Text && t.keyLength > kMdxMaxKey)
        return QStringLiteral("the key of tag %1 is longer than %2 bytes")
            .arg(t.tag.name)
            .arg(kMdxMaxKey);
    return QString();
}

QString cdxTagProblem(const IndexTagKeys &t)
{
    const QString name = tagNameProblem(t.tag);
    if (!name.isEmpty())
        return name;
    if (t.tag.expression.toLatin1().size() + t.tag.forExpression.toLatin1().size() + 2 >
        kCdxMaxExpressions)
        return QStringLiteral("the expressions of tag %1 are longer than %2 characters")
            .arg(t.tag.name)
            .arg(kCdxMaxExpressions - 2);
    if (t.type == Type::Text && t.keyLength > kCdxMaxKey)
        return QStringLiteral("the key of tag %1 is longer than %2 bytes")
            .arg(t.tag.name)
            .arg(kCdxMaxKey);
    return QString();
}

void writeMdxFile(const QString &path, const QString &tableName,
                  const std::vector<IndexTagKeys> &tags)
{
    const QString fileName = QFileInfo(path).fileName();
    if (tags.empty() || tags.size() > size_t(kMdxMaxTags))
        throw DatabaseError(QStringLiteral("Cannot write index file %1: it must hold 1 to %2 tags.")
                                .arg(fileName)
                                .arg(kMdxMaxTags));
    for (const IndexTagKeys &t : tags) {
        const QString problem = mdxTagProblem(t);
        if (!problem.isEmpty())
            throw DatabaseError(
                QStringLiteral("Cannot write index file %1: %2.").arg(fileName, problem));
    }
    const QDate today = QDate::currentDate();
    QByteArray image(kMdxHeaderPages * kPage, '\0');
    char *h = image.data();
    h[0] = 2;
    putDate(h + 1, today);
    const QByteArray base = tableName.toUpper().toLatin1().left(16);
    memcpy(h + 4, base.constData(), size_t(base.size()));
    writeLe16(h + 20, kMdxBlockPages);
    writeLe16(h + 22, kMdxBlock);
    h[24] = 1; // production index
    h[25] = char(kMdxMaxTagEntries);
    h[26] = char(kMdxTagEntry);
    writeLe16(h + 28, quint16(tags.size()));
    h[30] = char(tags.size() + 1);
    h[31] = 0x1B;
    putDate(h + 44, today);
    h[529] = 1;

    // The tag table doubles as a binary search tree on the tag names:
    // entries link to the entries before and after them in name order, and
    // back to their parent (1-based entry numbers, 0 for none).
    std::vector<int> left(tags.size()), right(tags.size()), parent(tags.size());
    for (size_t i = 1; i < tags.size(); ++i) {
        const QByteArray name = tagName(tags[i].tag);
        size_t at = 0;
        for (;;) {
            std::vector<int> &side = name < tagName(tags[at].tag) ? left : right;
            if (side[at] == 0) {
                side[at] = int(i) + 1;
                parent[i] = int(at) + 1;
                break;
            }
            at = size_t(side[at]) - 1;
        }
    }

    for (size_t i = 0; i < tags.size(); ++i) {
        const IndexTagKeys &t = tags[i];
        const int keyLength = mdxKeyLength(t);
        const std::vector<FileKey> keys = mdxKeys(t);
        const quint32 headerPage = quint32(image.size() / kPage);
        const MdxTree tree = buildMdxTree(keys, keyLength, headerPage + kMdxBlockPages);

        char *e = image.data() + kMdxTagTable + i * size_t(kMdxTagEntry);
        writeLe32(e, headerPage);
        const QByteArray name = tagName(t.tag);
        memcpy(e + 4, name.constData(), size_t(name.size()));
        e[15] = 0x10;
        e[16] = char(left[i]);
        e[17] = char(right[i]);
        e[18] = char(parent[i]);
        e[19] = 0x02;
        e[20] = mdxKeyType(t);

        QByteArray header(kMdxBlock, '\0');
        char *p = header.data();
        writeLe32(p, tree.root);
        writeLe32(p + 4, quint32(tree.nodes.size() / kPage));
        p[8] = char(0x10 | (t.tag.descending ? 0x08 : 0) | (t.tag.unique ? 0x40 : 0));
        p[9] = mdxKeyType(t);
        p[11] = 0x1B;
        const int item = (keyLength + 4 + 3) / 4 * 4;
        writeLe16(p + 12, quint16(keyLength));
        writeLe16(p + 14, quint16((kMdxBlock - 12) / item));
        writeLe16(p + 16, t.type == Type::Date ? 1 : 0);
        writeLe16(p + 18, quint16(item));
        p[20] = 1; // changes counter
        p[23] = t.tag.unique ? 1 : 0;
        const QByteArray expression = t.tag.expression.toLatin1();
        memcpy(p + 24, expression.constData(), size_t(expression.size()));
        p[245] = t.tag.forExpression.isEmpty() ? 0 : 1;
        p[246] = keys.empty() ? 0 : 1;
        writeLe32(p + 248, tree.firstLeaf);
        writeLe32(p + 252, tree.lastLeaf);
        putDate(p + 257, today);
        p[480] = t.singleField ? 1 : 0;
        const QByteArray filter = t.tag.forExpression.toLatin1();
        memcpy(p + 762, filter.constData(), size_t(filter.size()));
        image.append(header);
        image.append(tree.nodes);
    }
    writeLe32(image.data() + 32, quint32(image.size() / kPage));
    replaceFileWhole(path, image);
}

void writeCdxFile(const QString &path, const std::vector<IndexTagKeys> &tags)
{
    const QString fileName = QFileInfo(path).fileName();
    if (tags.empty())
        throw DatabaseError(
            QStringLiteral("Cannot write index file %1: it holds no tags.").arg(fileName));
    for (const IndexTagKeys &t : tags) {
        const QString problem = cdxTagProblem(t);
        if (!problem.isEmpty())
            throw DatabaseError(
                QStringLiteral("Cannot write index file %1: %2.").arg(fileName, problem));
    }

    // The tag directory is a compact tree of its own, keyed by tag name,
    // whose "record numbers" are the offsets of the tags' headers.  Its
    // entries get room for any offset, so that its size is known before the
    // offsets are.
    constexpr int kNameKey = kProductionTagName;
    auto directory = [&](const std::vector<quint32> &offsets) {
        std::vector<FileKey> names;
        for (size_t i = 0; i < tags.size(); ++i) {
            FileKey k;
            k.bytes = padded(tagName(tags[i].tag), kNameKey);
            k.order = k.bytes;
            k.recno = offsets[i];
            names.push_back(std::move(k));
        }
        std::sort(names.begin(), names.end(),
                  [](const FileKey &a, const FileKey &b) { return a.order < b.order; });
        return buildCdxTree(names, kNameKey, true, kCdxHeader, 32);
    };
    const qsizetype directorySize = directory(std::vector<quint32>(tags.size(), 0)).nodes.size();

    QByteArray body;
    std::vector<quint32> offsets;
    const quint32 first = quint32(kCdxHeader + directorySize);
    for (const IndexTagKeys &t : tags) {
        const int keyLength = cdxKeyLength(t);
        const quint32 at = first + quint32(body.size());
        offsets.push_back(at);
        const CdxTree tree =
            buildCdxTree(cdxKeys(t, keyLength), keyLength, t.type == Type::Text, at + kCdxHeader);
        const quint8 options =
            0x60 | (t.tag.unique ? 0x01 : 0) | (t.tag.forExpression.isEmpty() ? 0 : 0x08);
        body.append(cdxHeader(tree.root, keyLength, options, t.tag.descending,
                              t.tag.expression.toLatin1(), t.tag.forExpression.toLatin1()));
        body.append(tree.nodes);
    }
    const CdxTree dir = directory(offsets);
    Q_ASSERT(dir.nodes.size() == directorySize);
    QByteArray image = cdxHeader(dir.root, kNameKey, 0xE0, false, QByteArray(), QByteArray());
    image.append(dir.nodes);
    image.append(body);
    replaceFileWhole(path, image);
}

} // namespace dorvane
