/*
 * Reads the tag definitions of .mdx, .cdx and .ndx index files, and writes .ndx files as complete
 * B-trees. The readers parse headers only: an .mdx tag table whose entries point at two-page tag
 * headers, a .cdx tag directory that is itself a compact B-tree, walked down its leftmost branch
 * and then along its chain of leaves, and the one header page of an .ndx. Each page or header
 * offset taken from a file is checked against the file's size before it is read, and any
 * inconsistency throws DatabaseError through damaged(). writeNdxFile builds leaves, then each
 * level above, in one buffer and replaces the file in a single step.
 */
#include "engine/drivers/standard/dbf/dbfindexfiles.h"

#include "common/errors.h"
#include "engine/drivers/standard/dbf/dbfbytes.h"
#include "engine/drivers/standard/dbf/dbfcdxleaf.h"
#include "engine/drivers/standard/filehandle.h"

#include <QFileInfo>
#include <set>

namespace dorvane {

namespace {

// .mdx tag headers are addressed in these units, and .ndx and .cdx nodes are this long.
constexpr int kPage = 512;
constexpr int kMdxTagTable = 544;
// A .cdx tag header block; its key expression starts halfway, at byte 512.
constexpr int kCdxHeader = 1024;
constexpr int kNdxMaxKey = 100;

// Every failure of the readers ends here, naming the file by its name without the directory.
[[noreturn]] void damaged(const QString &path, const QString &why)
{
    throw DatabaseError(
        QStringLiteral("Cannot read index file %1: %2.").arg(QFileInfo(path).fileName(), why));
}

// At most maxLength bytes up to the first NUL, clipped to the buffer and trimmed; an offset past
// the end gives an empty string. For "NAME\0" at offset 0 the result is "NAME".
QString cString(const QByteArray &bytes, qsizetype offset, qsizetype maxLength)
{
    if (offset >= bytes.size())
        return QString();
    const qsizetype end = qMin(bytes.size(), offset + maxLength);
    qsizetype n = offset;
    while (n < end && bytes.at(n) != '\0')
        ++n;
    return QString::fromLatin1(bytes.constData() + offset, n - offset).trimmed();
}

// One key of the tag directory of a compact (FoxPro) index.
struct CompactKey
{
    // The tag name as decoded from a directory leaf.
    QByteArray key;
    // The offset of that tag's header in the file.
    quint32 value = 0;
};

} // namespace

DbfIndexFile readMdxFile(const QString &path)
{
    FileHandle file(path, false);
    const qint64 size = file.size();
    const QByteArray head = file.readAt(0, kMdxTagTable);
    if (head.size() < kMdxTagTable)
        damaged(path, QStringLiteral("the header is cut short"));
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    const int tagCount = readLe16(h + 28);
    // An entry length byte of 0 means the usual 32.
    const int entryLength = h[26] ? h[26] : 32;
    // The name is read from bytes 4 to 14 of an entry, so entries shorter than 32 are refused
    // along with more than 48 tags.
    if (tagCount > 48 || entryLength < 32)
        damaged(path, QStringLiteral("the tag table is out of range"));
    const QByteArray table = file.readAt(kMdxTagTable, qint64(tagCount) * entryLength);
    if (table.size() < tagCount * entryLength)
        damaged(path, QStringLiteral("the tag table is cut short"));

    DbfIndexFile out;
    out.kind = DbfIndexKind::Mdx;
    out.path = path;
    for (int i = 0; i < tagCount; ++i) {
        const char *e = table.constData() + i * entryLength;
        const quint32 page = readLe32(e);
        const qint64 at = qint64(page) * kPage;
        // Page 0 is the file header, so no tag can start there, and the tag's first page must lie
        // wholly inside the file.
        if (page == 0 || at + kPage > size)
            damaged(path, QStringLiteral("tag %1 points outside the file").arg(i + 1));
        // A tag header is a block of two pages; the FOR condition, when
        // byte 245 says there is one, sits in the second.
        const QByteArray header = file.readAt(at, 2 * kPage);
        DbfIndexTag tag;
        tag.name = cString(table, i * entryLength + 4, 11);
        const uchar format = uchar(header.at(8));
        // Bit 0x08 of the format byte marks descending order; unique comes from bit 0x40 or a
        // nonzero byte 23.
        tag.descending = format & 0x08;
        tag.unique = (format & 0x40) || header.at(23) != 0;
        tag.expression = cString(header, 24, 220);
        if (header.at(245) != 0)
            tag.forExpression = cString(header, 762, 2 * kPage - 762);
        if (tag.expression.isEmpty())
            damaged(path, QStringLiteral("tag %1 has no key expression").arg(tag.name));
        out.tags.append(tag);
    }
    return out;
}

DbfIndexFile readCdxFile(const QString &path)
{
    FileHandle file(path, false);
    const qint64 size = file.size();
    const QByteArray head = file.readAt(0, kCdxHeader);
    if (head.size() < kCdxHeader)
        damaged(path, QStringLiteral("the header is cut short"));
    // The directory's key length is the width of a tag name; 240 is the longest compact key.
    const int keyLength = readLe16(head.constData() + 12);
    if (keyLength <= 0 || keyLength > 240)
        damaged(path, QStringLiteral("the tag directory is damaged"));

    // The tag directory is itself a compact index: its keys are tag names
    // and its record numbers the offsets of the tags' headers.
    std::vector<CompactKey> names;
    // Every page visited on either walk is recorded, so a page met twice means a cycle and the
    // file is called damaged.
    std::set<quint32> seen;
    quint32 node = readLe32(head.constData());
    // Down the leftmost branch to the first leaf.
    for (int depth = 0;; ++depth) {
        // A descent deeper than 16 levels or past the end of the file is also taken as damage.
        if (depth > 16 || qint64(node) + kPage > size || !seen.insert(node).second)
            damaged(path, QStringLiteral("the tag directory is damaged"));
        const QByteArray page = file.readAt(node, kPage);
        const int attributes = readLe16(page.constData());
        // Attribute bit 0x02 marks a leaf.
        if (attributes & 0x02)
            break;
        // Interior entries: key, record number and child, both big-endian.
        if (readLe16(page.constData() + 2) == 0 || 12 + keyLength + 8 > kPage)
            damaged(path, QStringLiteral("the tag directory is damaged"));
        node = readBe32(page.constData() + 12 + keyLength + 4);
    }
    // 0xFFFFFFFF ends the chain of right siblings; more than 1024 leaves is treated as damage.
    for (int leaves = 0; node != 0xFFFFFFFFu; ++leaves) {
        if (leaves > 1024 || qint64(node) + kPage > size)
            damaged(path, QStringLiteral("the tag directory is damaged"));
        const QByteArray page = file.readAt(node, kPage);
        // Appends this leaf's tag names and header offsets to names, in leaf order.
        if (!decodeCdxLeaf(page.constData(), keyLength, true, names))
            damaged(path, QStringLiteral("the tag directory is damaged"));
        const quint32 right = readLe32(page.constData() + 8);
        // The leaf reached by the descent is already in seen, so a sibling pointing back to it is
        // caught too.
        if (right != 0xFFFFFFFFu && !seen.insert(right).second)
            damaged(path, QStringLiteral("the tag directory is damaged"));
        node = right;
    }

    DbfIndexFile out;
    out.kind = DbfIndexKind::Cdx;
    out.path = path;
    for (const CompactKey &k : names) {
        // Each tag header is read as one 1024-byte block, which must fit in the file.
        if (qint64(k.value) + kCdxHeader > size)
            damaged(path, QStringLiteral("a tag points outside the file"));
        const QByteArray header = file.readAt(k.value, kCdxHeader);
        const auto *t = reinterpret_cast<const uchar *>(header.constData());
        DbfIndexTag tag;
        tag.name = QString::fromLatin1(k.key).trimmed();
        // Bit 0x01 of byte 14 marks unique; an order word of 1 at byte 502 marks descending.
        tag.unique = t[14] & 0x01;
        tag.descending = readLe16(t + 502) == 1;
        const int forLength = readLe16(t + 506);
        const int keyExprLength = readLe16(t + 510);
        // The key expression is clamped to 1 to 512 bytes, so a bad length still reads inside the
        // block.
        tag.expression = cString(header, 512, qBound(1, keyExprLength, 512));
        // The FOR condition follows the key expression and is read only when both fit in the 512
        // bytes; a length of 0 or 1 gives no condition.
        if (forLength > 1 && keyExprLength > 0 && keyExprLength + forLength <= 512)
            tag.forExpression = cString(header, 512 + keyExprLength, forLength);
        if (tag.expression.isEmpty())
            damaged(path, QStringLiteral("tag %1 has no key expression").arg(tag.name));
        out.tags.append(tag);
    }
    return out;
}

DbfIndexFile readNdxFile(const QString &path)
{
    FileHandle file(path, false);
    const QByteArray head = file.readAt(0, kPage);
    if (head.size() < kPage)
        damaged(path, QStringLiteral("the header is cut short"));
    const int keyLength = readLe16(head.constData() + 12);
    if (keyLength <= 0 || keyLength > kNdxMaxKey)
        damaged(path, QStringLiteral("the key length %1 is out of range").arg(keyLength));
    DbfIndexTag tag;
    // An .ndx holds one unnamed key, so the tag takes the file's name: "CUST.NAME.ndx" gives
    // "CUST.NAME".
    tag.name = QFileInfo(path).completeBaseName();
    tag.unique = head.at(23) != 0;
    tag.expression = cString(head, 24, kPage - 24);
    if (tag.expression.isEmpty())
        damaged(path, QStringLiteral("the key expression is missing"));
    DbfIndexFile out;
    out.kind = DbfIndexKind::Ndx;
    out.path = path;
    out.tags.append(tag);
    return out;
}

void writeNdxFile(const QString &path, const DbfIndexTag &tag, bool numeric, int keyLength,
                  const std::vector<NdxKey> &keys)
{
    // Numeric keys are always 8-byte doubles whatever keyLength says; text keys are clamped to 1
    // to 100 bytes.
    keyLength = numeric ? 8 : qBound(1, keyLength, kNdxMaxKey);
    // Each entry is a 4-byte child, a 4-byte record number and the key padded to a multiple of 4:
    // keyLength 10 gives 8 + 12 = 20 bytes, and (512 - 4) / 20 = 25 entries a page.
    const int group = 8 + (keyLength + 3) / 4 * 4;
    const int perPage = (kPage - 4) / group;

    QByteArray image(kPage, '\0'); // page 0, the header, filled in last
    auto addPage = [&](const std::vector<const NdxKey *> &entries,
                       const std::vector<quint32> &children) -> quint32 {
        // Pages are numbered by their place in image, the header being page 0, so the first added
        // page is 1.
        const quint32 number = quint32(image.size() / kPage);
        QByteArray page(kPage, '\0');
        char *p = page.data();
        writeLe32(p, quint32(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            char *e = p + 4 + i * size_t(group);
            // Leaves carry record numbers with child 0; interior pages carry children with record
            // number 0.
            writeLe32(e, children.empty() ? 0 : children[i]);
            writeLe32(e + 4, children.empty() ? entries[i]->recno : 0);
            const QByteArray &k = entries[i]->key;
            // Text keys are blank-padded and numeric keys zero-padded to keyLength; longer keys
            // are cut.
            memset(e + 8, numeric ? 0 : ' ', size_t(keyLength));
            memcpy(e + 8, k.constData(), size_t(qMin<qsizetype>(k.size(), keyLength)));
        }
        // An interior page has one child more than keys, after the last key.
        if (children.size() > entries.size())
            writeLe32(p + 4 + entries.size() * size_t(group), children.back());
        image.append(page);
        return number;
    };

    // Leaves hold the keys; each level above holds, per child but the last,
    // the greatest key below that child.
    struct Child
    {
        quint32 page;
        const NdxKey *last;
    };
    std::vector<Child> level;
    // With no keys one empty leaf is still written, so the header always has a root.
    for (size_t i = 0; i < keys.size() || level.empty(); i += size_t(perPage)) {
        std::vector<const NdxKey *> entries;
        for (size_t j = i; j < keys.size() && j < i + size_t(perPage); ++j)
            entries.push_back(&keys[j]);
        const NdxKey *last = entries.empty() ? nullptr : entries.back();
        level.push_back({addPage(entries, {}), last});
        if (keys.empty())
            break;
    }
    while (level.size() > 1) {
        std::vector<Child> above;
        // Each interior page takes up to perPage + 1 children with perPage separators: 60 leaves
        // at 25 keys a page give pages of 26, 26 and 8 children, then one root above them.
        for (size_t i = 0; i < level.size(); i += size_t(perPage) + 1) {
            const size_t end = qMin(level.size(), i + size_t(perPage) + 1);
            std::vector<const NdxKey *> entries;
            std::vector<quint32> children;
            for (size_t j = i; j < end; ++j) {
                children.push_back(level[j].page);
                if (j + 1 < end)
                    entries.push_back(level[j].last);
            }
            // The parent passes up the last key of its last child, the greatest key below it.
            above.push_back({addPage(entries, children), level[end - 1].last});
        }
        level = std::move(above);
    }

    char *h = image.data();
    // The header gives the root, the number of pages written, key length, keys per page, key type
    // (1 for numeric) and entry length.
    writeLe32(h, level.front().page);
    writeLe32(h + 4, quint32(image.size() / kPage));
    writeLe16(h + 12, quint16(keyLength));
    writeLe16(h + 14, quint16(perPage));
    writeLe16(h + 16, numeric ? 1 : 0);
    writeLe16(h + 18, quint16(group));
    h[23] = tag.unique ? 1 : 0;
    // At most 487 bytes from byte 24, so byte 511, the page's last, stays NUL after the
    // expression.
    const QByteArray expression = tag.expression.toLatin1().left(kPage - 25);
    memcpy(h + 24, expression.constData(), size_t(expression.size()));

    // Written whole under a temporary name, then renamed, so that a reader
    // never sees half a tree.
    replaceFileWhole(path, image);
}

} // namespace dorvane
