#pragma once

#include "engine/drivers/standard/dbf/dbfbytes.h"

#include <QByteArray>
#include <vector>

namespace dorvane {

// The keys of a leaf node of a FoxPro compact index (.cdx, and its tag
// directory).  Leaves pack each entry's record number, the count of bytes
// shared with the key before and the count of trailing blanks into a few
// bytes after the leaf's header, and store what is left of the key from the
// end of the node backwards; the header says how it packs them.  Trailing
// "blanks" are spaces in text keys and zero bytes in the others.  Entry is
// built as Entry{key, recno}.  False when the node contradicts itself.
template <typename Entry>
bool decodeCdxLeaf(const char *node, int keyLength, bool text, std::vector<Entry> &out)
{
    constexpr int kNode = 512;
    const auto *p = reinterpret_cast<const uchar *>(node);
    const int count = readLe16(p + 2);
    const quint32 recMask = readLe32(p + 14);
    const int dupMask = p[18];
    const int trailMask = p[19];
    const int recBits = p[20];
    const int dupBits = p[21];
    const int entryBytes = p[23];
    if (count == 0)
        return true;
    if (entryBytes < 1 || entryBytes > 8 || recBits > 32 || recBits + dupBits > 56 ||
        24 + count * entryBytes > kNode)
        return false;
    const char blank = text ? ' ' : '\0';
    QByteArray previous(keyLength, blank);
    int tail = kNode;
    for (int i = 0; i < count; ++i) {
        quint64 v = 0;
        for (int b = entryBytes - 1; b >= 0; --b)
            v = (v << 8) | p[24 + i * entryBytes + b];
        const quint32 recno = quint32(v) & recMask;
        const int dup = int((v >> recBits) & quint64(dupMask));
        const int trail = int((v >> (recBits + dupBits)) & quint64(trailMask));
        const int take = keyLength - dup - trail;
        if (take < 0 || dup > keyLength || tail - take < 24 + count * entryBytes)
            return false;
        tail -= take;
        QByteArray key = previous.left(dup);
        key.append(node + tail, take);
        key.append(QByteArray(trail, blank));
        out.push_back(Entry{key, recno});
        previous = key;
    }
    return true;
}

} // namespace dorvane
