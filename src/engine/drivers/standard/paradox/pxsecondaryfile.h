#pragma once

#include "engine/drivers/standard/paradox/pxdatafile.h"
#include "engine/drivers/standard/paradox/pxsecondary.h"

#include <QByteArray>
#include <memory>

namespace dorvane::paradox {

// A secondary index kept up to date with the writes to its table.  Its
// .Xnn file is a keyed table of its own: one record per table record,
// holding the index fields, then the table's primary key, then "Hint", the
// number of the table's data block that holds the record; every field but
// the hint is the key.  The .Ynn file is that table's primary index.
//
// The changes are written when sync() is called; a change the file does
// not match (a record it lacks) marks the index for a rebuild instead of
// failing the table's write.
class PxSecondaryFile
{
public:
    PxSecondaryFile(const PxSecondaryIndex &index, const PxHeader &table);

    void open();
    const QString &path() const { return m_path; }
    // True when another writer changed the file since it was read.
    bool reloadIfChanged() { return m_file->reloadIfChanged(); }

    void inserted(const char *raw, int block);
    void removed(const char *raw);
    void changed(const char *oldRaw, const char *newRaw, int block);
    // A table record moved to another data block.
    void moved(const char *raw, int block);
    void clear();
    void sync(bool durable) { m_file->sync(durable); }

    bool needsRebuild() const { return m_needsRebuild; }
    // Rewrites the file from the table's records and opens it again.
    void rebuild(PxDataFile &table);

    // Writes a complete index file at xPath (and its .Ynn) from every
    // record of table: the header block is header (of the same index, or of
    // the index being copied), with its counts reset.
    static void write(const QString &xPath, const QByteArray &header, const QList<int> &fields,
                      PxDataFile &table);

private:
    template <typename Change> void apply(Change change);
    QByteArray recordFor(const char *raw, int block) const;
    qint64 find(const QByteArray &record);

    QString m_path;
    QList<int> m_fields;
    QList<PxField> m_tableFields;
    int m_tableKeyLength = 0;
    std::unique_ptr<PxDataFile> m_file;
    bool m_needsRebuild = false;
};

// Why the index cannot be kept up to date by this program, or empty when
// it can: it must index a keyed table in the binary sort order, with the
// layout described above, ascending, and without a rule for letter case
// this program cannot see (composite and case-insensitive indexes that
// hold text).
QString maintenanceProblem(const PxSecondaryIndex &index, const PxHeader &table);

// Creates the empty .Xnn/.Ynn (or .XGn/.YGn) files of a new secondary
// index of an empty keyed table; throws DatabaseError for an index this
// program could not keep up to date.
void createSecondaryIndex(const QString &tablePath, const PxHeader &table, const IndexDef &def);

} // namespace dorvane::paradox
