#pragma once

#include "engine/drivers/standard/paradox/pxfile.h"
#include "engine/drivers/standard/paradox/pxheader.h"

#include <QByteArray>
#include <vector>

namespace dorvane::paradox {

// One level-1 entry of a primary index: a data block, its first key and
// its record count.
struct PxLeaf
{
    QByteArray key;
    quint16 block = 0;
    int count = 0;
};

// The primary index (.px): a tree of blocks whose level-1 entries hold the
// first key, number and record count of each data block in key order, and
// whose upper levels index the level below (counts summed).  The file is
// laid out again from the data blocks after changes; only blocks whose
// bytes changed are written.
class PxPrimaryIndex
{
public:
    // fileType: kPrimaryIndex for a .px, kSecondaryIndex(G) for the .Ynn
    // (.YGn) that indexes a secondary index's .Xnn (.XGn) file.
    explicit PxPrimaryIndex(QString path, quint8 fileType = kPrimaryIndex)
        : m_path(std::move(path)), m_fileType(fileType)
    {}

    // The level-1 entries in key order, or false when the file is missing,
    // damaged or does not match the table (the caller then walks the data
    // blocks instead).
    bool readLeaves(const PxHeader &table, std::vector<PxLeaf> &out) const;

    // Brings the file up to date with the data blocks.
    void write(const PxHeader &table, const std::vector<PxLeaf> &leaves);
    void sync();
    // Forget what was written, so the next write rewrites every block.
    void forget() { m_image.clear(); }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    quint8 m_fileType;
    PxFile m_file;
    std::vector<QByteArray> m_image; // blocks as last written, from block 1
    QByteArray m_headerImage;
};

int keyLength(const PxHeader &table);
// The type of the index file that belongs to a table or secondary index
// file of the given type.
quint8 indexFileTypeOf(quint8 dataFileType);

} // namespace dorvane::paradox
