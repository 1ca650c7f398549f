#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace dorvane::paradox {

// Puts a finished copy of a table (written beside it under copyPathOf's
// name, with its .px, .mb and secondary index files) in the place of the
// table's files, so that a crash never leaves files of the old table next to
// files of the new one.  The copy's files are put on disk first; then a
// small journal listing the renames is written whole (the commit point);
// then the renames are made and the journal is removed.  Whoever opens the
// table next finishes a journal it finds, or throws away a copy that never
// got one (recoverFileSwap).
class PxFileSwap
{
public:
    PxFileSwap(const QString &tablePath, const QString &copyPath);

    // Puts the copy on disk and writes the journal.
    void commit();
    int renameCount() const { return int(m_renames.size()); }
    // Makes count renames from the first on (all the rest for -1).
    void rename(int first = 0, int count = -1);
    // Removes the journal: the swap is complete.
    void finish();
    void run()
    {
        commit();
        rename();
        finish();
    }

private:
    QString m_dir;
    QString m_journalPath;
    QList<QPair<QString, QString>> m_renames; // file names in m_dir
};

// Where a table's copy is written for a swap: "~pk" before its name.
QString copyPathOf(const QString &tablePath);

// Completes a swap that a journal records, or removes a copy left without
// one.  Call with the table's open lock held.  Throws DatabaseError when a
// journal cannot be read.
void recoverFileSwap(const QString &tablePath);

// The journal's path (a companion file of the table while it exists).
QString swapJournalPath(const QString &tablePath);

} // namespace dorvane::paradox
