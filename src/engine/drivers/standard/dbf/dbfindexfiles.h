#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace dorvane {

// The index files that go with a .dbf: the production index (.mdx of
// dBASE IV and later, .cdx of FoxPro) holding named tags, and single-key
// .ndx files of dBASE III.  Only their definitions are read: key order is
// served from views built in memory from the key expressions.
struct DbfIndexTag
{
    QString name;
    QString expression;
    QString forExpression;
    bool unique = false;
    bool descending = false;
};

enum class DbfIndexKind { Mdx, Cdx, Ndx };

struct DbfIndexFile
{
    DbfIndexKind kind = DbfIndexKind::Ndx;
    QString path;
    QList<DbfIndexTag> tags;
};

// Throw DatabaseError naming the file when it is not an index of that kind
// or is damaged.
DbfIndexFile readMdxFile(const QString &path);
DbfIndexFile readCdxFile(const QString &path);
DbfIndexFile readNdxFile(const QString &path);

// One key of a .ndx file: fixed-length bytes (code-page text padded with
// blanks, or a little-endian double) and a 1-based record number.
struct NdxKey
{
    QByteArray key;
    quint32 recno = 0;
};

// Writes a complete .ndx B-tree for keys already in ascending order.
// numeric selects the numeric key type (numbers and dates as doubles).
void writeNdxFile(const QString &path, const DbfIndexTag &tag, bool numeric, int keyLength,
                  const std::vector<NdxKey> &keys);

} // namespace dorvane
