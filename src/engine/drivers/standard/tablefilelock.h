#pragma once

#include <QSet>
#include <QString>

namespace dorvane {

// The locks that every process of this program takes on a table file, kept
// in a small lock file in the database's lock directory (the network control
// directory, or the table's own folder).  Open-file-description locks
// (F_OFD_SETLK) conflict between two opens in the same process as well as
// between processes, and vanish with the process when it dies.
//
// The lock file lives only while someone holds a lock in it: the last user
// to let go removes it, so that a folder whose tables nobody uses has no
// lock files (a killed process leaves its file until the next user is done
// with the table).
//
// Byte 0 of the lock file is the open lock: shared while a table is open,
// exclusive for exclusive opens and maintenance.  Byte 1 is the write lock,
// held for the length of one write so that two writers never interleave.
// Byte 2 is held shared by every open of the lock file, for as long as it
// keeps the file open.  From kRecordLockBase on, one byte per record is its
// record lock.
class TableFileLock
{
public:
    // No lock file is made until a lock is asked for.
    TableFileLock(const QString &lockDirectory, const QString &tablePath);
    ~TableFileLock();
    TableFileLock(const TableFileLock &) = delete;
    TableFileLock &operator=(const TableFileLock &) = delete;

    // Takes (or converts) the open lock; false when another open holds a
    // conflicting one.  Throws DatabaseError when no lock file can be made.
    bool tryLockOpen(bool exclusive);
    void unlockOpen();
    bool isOpenLocked() const { return m_openMode != 0; }
    bool isExclusive() const { return m_openMode == 2; }

    // Waits a few seconds for the write lock, then throws DatabaseError.
    void lockWrite();
    void unlockWrite();

    // Record locks: one byte per record (a slot the format derives from
    // the record: its number, or a hash of its key) past the open and write
    // bytes, held by a data set from the start of an edit to its post or
    // cancel.  tryLockRecord is false when another open holds the slot;
    // recordLockedElsewhere tells a writer that it must not change the
    // record (this open's own record locks never count).
    bool tryLockRecord(quint64 slot);
    void unlockRecord(quint64 slot);
    bool recordLockedElsewhere(quint64 slot);
    // The slot of a record known by bytes of its own (a key).
    static quint64 recordSlotOf(const QByteArray &key);

    QString lockFilePath() const { return m_lockPath; }
    static QString lockFilePath(const QString &lockDirectory, const QString &tablePath);
    // Removes the lock files of lockDirectory that nobody holds: those a
    // killed process left behind.
    static void removeIdleLockFiles(const QString &lockDirectory);

    static constexpr qint64 kRecordLockBase = 4096;

private:
    void ensureFile();
    // Closes the file, removing it when no one else holds any lock in it.
    void closeFile();
    bool closeFileIfIdle();
    bool setLock(int type, qint64 start, bool wait);

    QString m_lockPath;
    QString m_tableName;
    int m_fd = -1;
    int m_openMode = 0; // 0 none, 1 shared, 2 exclusive
    int m_writeDepth = 0;
    QSet<quint64> m_recordLocks;
};

// Holds the write lock of a table for one scope.
class TableWriteGuard
{
public:
    explicit TableWriteGuard(TableFileLock &lock) : m_lock(lock) { m_lock.lockWrite(); }
    ~TableWriteGuard() { m_lock.unlockWrite(); }
    TableWriteGuard(const TableWriteGuard &) = delete;
    TableWriteGuard &operator=(const TableWriteGuard &) = delete;

private:
    TableFileLock &m_lock;
};

} // namespace dorvane
