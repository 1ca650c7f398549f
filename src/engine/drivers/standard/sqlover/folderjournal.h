#pragma once

#include "engine/drivers/standard/filehandle.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_set>

namespace dorvane {

// The transaction of a folder of table files: before a file of the folder
// changes, what the change overwrites is written to a journal in the
// folder and put on disk; rollback writes it back, so that every file is
// again what it was, byte for byte.  A crash leaves the journal behind,
// and whoever opens the folder next rolls it back: the files are as they
// were before the transaction or, once commit has removed the journal, as
// they were after it.
//
// The journal lives in the folder's ".dorvane-journal" directory: a file
// "journal" (locked while its transaction runs, so that nobody rolls back
// a transaction that is still going on) and a hard link to each file the
// transaction touched, taken before the first change.  The links keep the
// files that are replaced whole (index files written under a new name and
// renamed over the old one) or deleted; the journal keeps the stretches of
// files changed in place, and their sizes.  Touching a file also touches
// the other files of its table (the files with its base name), since some
// of them are replaced without being written in place first.
//
// Whoever can write into a shared folder can leave a journal there, so
// recovery undoes only a journal it can check: the journal and its
// directory are no symbolic links and belong to the user who recovers, to
// the folder's owner or to root; its header names the folder it was made
// for (device and inode, or inode and canonical path once the file system
// was mounted again); each name is a plain name of a file directly in the
// folder; each file written is opened relative to the folder without
// following links, and is the very file (inode) the journal kept.  A
// journal that fails any of this is refused with a message before a byte
// changes, and stays where it is.  Recovery reads the journal record by
// record, once to check it and once to write the kept bytes back, so that
// memory stays small whatever its size.  A table file that is a symbolic
// link is not kept: writing it under a transaction fails.
class FolderJournal : public FileChangeWatch
{
public:
    // Starts a transaction in directory (an absolute path).  Throws
    // DatabaseError when another one is in progress there.
    explicit FolderJournal(const QString &directory);
    ~FolderJournal() override;
    FolderJournal(const FolderJournal &) = delete;
    FolderJournal &operator=(const FolderJournal &) = delete;

    // Keeps a table's files (and the extra ones named) before a write.
    void touchTable(const QString &path, const QStringList &extraFiles);
    // Puts every changed file on disk, then drops the journal.
    void commit();
    // Puts every file back.
    void rollback();

    void beforeChange(const QString &path, int fd, qint64 offset, qint64 length) override;

    // Rolls back what a transaction that ended without commit or rollback
    // (a crash) left in directory; nothing when there is none, or when its
    // transaction is still running.  Throws DatabaseError when the files
    // cannot be put back.
    static void recover(const QString &directory);
    static QString journalDirectory(const QString &directory);

private:
    struct Entry
    {
        quint32 id = 0;
        bool existed = false;
        qint64 size = 0;
        quint64 device = 0;
        quint64 inode = 0;
        std::unordered_set<qint64> chunks; // stretches kept, by number
    };

    Entry &touch(const QString &path);
    void touchSiblings(const QString &path);
    void append(char type, const QByteArray &payload);
    void finish();

    QString m_directory;
    QString m_journalDir;
    int m_fd = -1;                   // the journal file, locked
    int m_dirFd = -1;                // the journal directory, for syncing links
    unsigned m_mode = 0;             // the journal file's: no wider than its files'
    qint64 m_end = 0;                // bytes of the journal written
    QHash<QString, Entry> m_entries; // by absolute path
    QSet<QString> m_touchedBases;    // lower-case base names whose files are kept
    QSet<QString> m_touchedFiles;    // files whose siblings were kept (see touchSiblings)
    bool m_installed = false;
    bool m_done = false;
};

} // namespace dorvane
