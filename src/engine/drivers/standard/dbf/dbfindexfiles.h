#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace dorvane {

// The index files that go with a .dbf: the production index (.mdx of
// dBASE IV and later, .cdx of FoxPro) holding named tags, and single-key
// .ndx files of dBASE III.  Only their definitions are read: key order is
// served from views built in memory from the key expressions.  Files are
// written whole, as complete B-trees, from keys the caller supplies.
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

// One tag of a production index with its keys, in the bytes of the
// in-memory index views (see sortableNumber): text in the table's code
// page, numbers and dates as sortable doubles (a blank date as day 0),
// logicals as T or F.  Keys may come in any order; the writers sort them
// as the file kind orders its keys, and keep only the first record of each
// key for a unique tag.
struct IndexTagKeys
{
    enum class Type { Text, Number, Date, Logical };

    DbfIndexTag tag;
    Type type = Type::Text;
    int keyLength = 1;        // text keys: bytes, blank-padded in the file
    bool singleField = false; // the expression is one field's name
    std::vector<NdxKey> keys;
};

// Longest tag name, key and expressions each file kind holds.
constexpr int kProductionTagName = 10;
constexpr int kMdxMaxTags = 47;
constexpr int kMdxMaxKey = 100;
constexpr int kMdxMaxExpression = 220;
constexpr int kCdxMaxKey = 240;
constexpr int kCdxMaxExpressions = 510;

// Why a tag cannot go into that kind of file (an empty string when it can).
QString mdxTagProblem(const IndexTagKeys &tag);
QString cdxTagProblem(const IndexTagKeys &tag);

// Write a whole production index under a temporary name, then rename it
// over path, so that a reader sees the old file or the new one.
// tableName is the table's base name, recorded in a .mdx header.
void writeMdxFile(const QString &path, const QString &tableName,
                  const std::vector<IndexTagKeys> &tags);
void writeCdxFile(const QString &path, const std::vector<IndexTagKeys> &tags);

} // namespace dorvane
