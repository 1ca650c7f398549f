#include "engine/drivers/standard/tablefilelock.h"

#include "common/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane {

namespace {

constexpr int kWriteWaitMs = 5000;
constexpr int kWritePollMs = 5;
// Byte 2 is held shared by every open of the lock file for as long as it
// keeps the file open; the last one to close it finds no lock at all, may
// lock the whole file and removes it.
constexpr qint64 kPresenceByte = 2;
constexpr int kPresenceWaitMs = 5000;

bool sameFile(int fd, const QByteArray &path)
{
    struct stat opened;
    struct stat named;
    if (::fstat(fd, &opened) != 0 || ::stat(path.constData(), &named) != 0)
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

TableFileLock::TableFileLock(const QString &lockDirectory, const QString &tablePath)
{
    const QFileInfo info(tablePath);
    m_tableName = info.fileName();
    m_lockPath = lockFilePath(lockDirectory, tablePath);
}

QString TableFileLock::lockFilePath(const QString &lockDirectory, const QString &tablePath)
{
    // One lock file per table, named by the table's full path so that a
    // lock directory shared by several folders keeps their tables apart.
    // The Paradox layer names its lock files the same way, so the two see
    // each other's locks.
    const QFileInfo info(tablePath);
    const QString canonical = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    const QString dir = lockDirectory.isEmpty() ? info.absolutePath() : lockDirectory;
    return dir + u'/' + info.completeBaseName().toLower() + u'-' + QString::fromLatin1(hash) +
           QStringLiteral(".lck");
}

void TableFileLock::removeIdleLockFiles(const QString &lockDirectory)
{
    static const QRegularExpression ours(QStringLiteral("-[0-9a-f]{12}\\.lck$"));
    const QDir dir(lockDirectory);
    for (const QString &name :
         dir.entryList({QStringLiteral("*.lck")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray native = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(native.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // As the last user of a lock file does: nobody holds any lock in
        // it when the whole file can be locked.
        struct flock whole;
        memset(&whole, 0, sizeof whole);
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &whole) == 0 && sameFile(fd, native))
            ::unlink(native.constData());
        ::close(fd);
    }
}

TableFileLock::~TableFileLock()
{
    closeFile();
}

void TableFileLock::ensureFile()
{
    if (m_fd >= 0)
        return;
    const QByteArray native = QFile::encodeName(m_lockPath);
    // The file may be removed by its last user between our open and our
    // presence lock; then it is opened again (or made anew), so that every
    // user of the table locks one and the same file.
    for (int waited = 0;;) {
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            throw DatabaseError(
                QStringLiteral("Cannot lock table %1: cannot create lock file %2: %3.")
                    .arg(m_tableName, m_lockPath, QString::fromLocal8Bit(strerror(errno))));
        }
        bool present = false;
        try {
            present = setLock(F_RDLCK, kPresenceByte, false);
        } catch (...) {
            ::close(m_fd);
            m_fd = -1;
            throw;
        }
        if (present && sameFile(m_fd, native))
            return;
        ::close(m_fd);
        m_fd = -1;
        if (!present) {
            // Its last user is removing it this very moment.
            if (waited >= kPresenceWaitMs)
                throw DatabaseError(
                    QStringLiteral("Cannot lock table %1: lock file %2 stays locked.")
                        .arg(m_tableName, m_lockPath));
            QThread::msleep(1);
            ++waited;
        }
    }
}

void TableFileLock::closeFile()
{
    if (m_fd < 0)
        return;
    // When no other open holds any lock on the file (not even its
    // presence), nobody uses the table: the file goes, so that no lock file
    // is left beside the user's tables.  Whoever opened it meanwhile sees
    // it gone once it has its presence lock, and makes it anew.
    struct flock whole;
    memset(&whole, 0, sizeof whole);
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    if (::fcntl(m_fd, F_OFD_SETLK, &whole) == 0) {
        const QByteArray native = QFile::encodeName(m_lockPath);
        if (sameFile(m_fd, native))
            ::unlink(native.constData());
    }
    ::close(m_fd); // releases every lock of this description
    m_fd = -1;
    m_openMode = 0;
    m_writeDepth = 0;
    m_recordLocks.clear();
}

bool TableFileLock::closeFileIfIdle()
{
    if (m_openMode != 0 || m_writeDepth != 0 || !m_recordLocks.isEmpty())
        return false;
    closeFile();
    return true;
}

bool TableFileLock::setLock(int type, qint64 start, bool wait)
{
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = short(type);
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(m_fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw DatabaseError(QStringLiteral("Cannot lock table %1: %2.")
                                .arg(m_tableName, QString::fromLocal8Bit(strerror(errno))));
    }
}

bool TableFileLock::tryLockOpen(bool exclusive)
{
    ensureFile();
    const int wanted = exclusive ? 2 : 1;
    if (m_openMode == wanted)
        return true;
    bool locked = false;
    try {
        locked = setLock(exclusive ? F_WRLCK : F_RDLCK, 0, false);
    } catch (...) {
        closeFileIfIdle();
        throw;
    }
    if (!locked) {
        closeFileIfIdle();
        return false;
    }
    m_openMode = wanted;
    return true;
}

void TableFileLock::unlockOpen()
{
    if (m_openMode != 0 && m_fd >= 0)
        setLock(F_UNLCK, 0, false);
    m_openMode = 0;
    closeFileIfIdle();
}

void TableFileLock::lockWrite()
{
    if (m_writeDepth++ > 0)
        return;
    try {
        ensureFile();
        for (int waited = 0;; waited += kWritePollMs) {
            if (setLock(F_WRLCK, 1, false))
                return;
            if (waited >= kWriteWaitMs)
                break;
            QThread::msleep(kWritePollMs);
        }
    } catch (...) {
        m_writeDepth = 0;
        closeFileIfIdle();
        throw;
    }
    m_writeDepth = 0;
    closeFileIfIdle();
    throw DatabaseError(
        QStringLiteral("Table %1 is being written by another user; try again.").arg(m_tableName));
}

quint64 TableFileLock::recordSlotOf(const QByteArray &key)
{
    // Keys are spread over 2^40 slots, where two keys of one table share a
    // slot too rarely to matter (the cost of a shared slot is one refused
    // edit).
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
    quint64 slot = 0;
    for (int i = 0; i < 5; ++i)
        slot = (slot << 8) | quint8(digest[i]);
    return slot;
}

bool TableFileLock::tryLockRecord(quint64 slot)
{
    ensureFile();
    bool locked = false;
    try {
        locked = setLock(F_WRLCK, kRecordLockBase + qint64(slot), false);
    } catch (...) {
        closeFileIfIdle();
        throw;
    }
    if (locked)
        m_recordLocks.insert(slot);
    else
        closeFileIfIdle();
    return locked;
}

void TableFileLock::unlockRecord(quint64 slot)
{
    if (m_fd >= 0 && m_recordLocks.remove(slot)) {
        setLock(F_UNLCK, kRecordLockBase + qint64(slot), false);
        closeFileIfIdle();
    }
}

bool TableFileLock::recordLockedElsewhere(quint64 slot)
{
    ensureFile();
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(kRecordLockBase + qint64(slot));
    fl.l_len = 1;
    while (::fcntl(m_fd, F_OFD_GETLK, &fl) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            closeFileIfIdle();
            throw DatabaseError(QStringLiteral("Cannot lock table %1: %2.")
                                    .arg(m_tableName, QString::fromLocal8Bit(strerror(error))));
        }
    }
    closeFileIfIdle();
    return fl.l_type != F_UNLCK;
}

void TableFileLock::unlockWrite()
{
    if (m_writeDepth == 0 || --m_writeDepth > 0)
        return;
    if (m_fd >= 0)
        setLock(F_UNLCK, 1, false);
    closeFileIfIdle();
}

} // namespace dorvane
