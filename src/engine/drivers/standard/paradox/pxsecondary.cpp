/*
 * Finds a table's secondary index files next to it and works out, from each X file's header, which
 * table fields it indexes. secondaryIndexFiles lists the candidates by name, and
 * readSecondaryIndexes keeps the X files, asks describe about each, and keeps unreadable ones with
 * empty field lists instead of dropping them.
 */
#include "engine/drivers/standard/paradox/pxsecondary.h"

#include "common/errors.h"
#include "engine/drivers/standard/paradox/pxfile.h"
#include "engine/drivers/standard/paradox/pxsecondaryfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace dorvane::paradox {

namespace {

// Matches X or Y followed by two hex digits, or by G and one hex digit, in any case, e.g. X03, Y0A
// or XG1.
const QRegularExpression &indexExtension()
{
    static const QRegularExpression re(QStringLiteral("^[XY](?:[0-9A-F]{2}|G[0-9A-F])$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

QStringList secondaryIndexFiles(const QString &tablePath)
{
    const QFileInfo info(tablePath);
    QStringList files;
    const QDir dir = info.dir();
    const QString base = info.completeBaseName();
    for (const QFileInfo &f :
         dir.entryInfoList({base + QStringLiteral(".*")}, QDir::Files | QDir::Hidden)) {
        // The base name is compared again without regard to case, and hidden files are included;
        // the list is then sorted.
        if (f.completeBaseName().compare(base, Qt::CaseInsensitive) == 0 &&
            indexExtension().match(f.suffix()).hasMatch())
            files.append(f.absoluteFilePath());
    }
    files.sort();
    return files;
}

namespace {

bool describe(const QString &path, const PxHeader &table, PxSecondaryIndex &index)
{
    const QString ext = QFileInfo(path).suffix().toUpper();
    PxFile file;
    file.open(path, false);
    // Damaged counts leave the index rebuildable from the table.
    const PxHeader h = readHeader(file, nullptr, true);
    // The fields left after one extra field and the table's key fields are the indexed ones; 4
    // fields over a table with 2 key fields give 1.
    const int count = int(h.fields.size()) - 1 - table.keyFields;
    if (count <= 0)
        return false;
    const bool generic = ext.startsWith(QLatin1String("XG"));
    for (int i = 0; i < count; ++i) {
        // Stored field numbers are 1-based; when one is missing or out of range the field is
        // matched by name, the last match winning.
        int number = i < h.fieldNumbers.size() ? h.fieldNumbers[i] - 1 : -1;
        if (number < 0 || number >= table.fields.size()) {
            number = -1;
            for (int j = 0; j < table.fields.size(); ++j)
                if (table.fields[j].name.compare(h.fields[i].name, Qt::CaseInsensitive) == 0)
                    number = j;
        }
        // Last resort for a single-field, non-generic index: the extension's hex digits, e.g. X0A
        // gives field 10, index 9.
        if (number < 0 && count == 1 && !generic)
            number = ext.mid(1).toInt(nullptr, 16) - 1;
        if (number < 0 || number >= table.fields.size())
            return false;
        index.fields.append(number);
    }
    QStringList names;
    for (int number : index.fields)
        names.append(table.fields[number].name);
    index.def.fields = names.join(u';');
    index.def.name = !h.indexName.isEmpty() ? h.indexName : names.first();
    // Only a single-field generic (XG) index counts as case-insensitive.
    index.def.caseInsensitive = count == 1 && generic;
    index.def.descending = h.indexDirection == 0x11;
    index.header = h;
    return true;
}

} // namespace

QList<PxSecondaryIndex> readSecondaryIndexes(const QString &tablePath, const PxHeader &table)
{
    QList<PxSecondaryIndex> result;
    for (const QString &path : secondaryIndexFiles(tablePath)) {
        // Y files index the X files, so only X files describe an index.
        if (!QFileInfo(path).suffix().startsWith(u'X', Qt::CaseInsensitive))
            continue;
        PxSecondaryIndex index;
        index.path = path;
        // The file name stands as the index name unless describe sets another.
        index.def.name = QFileInfo(path).fileName();
        try {
            index.readable = describe(path, table, index);
        } catch (const DatabaseError &) {
            index.readable = false;
        }
        if (!index.readable) {
            // Listed anyway: a table with an index we cannot read is still
            // not ours to write.
            index.fields.clear();
            index.def.fields.clear();
        }
        index.problem = maintenanceProblem(index, table);
        result.append(index);
    }
    return result;
}

} // namespace dorvane::paradox
