#include "engine/drivers/standard/filehandle.h"

#include "common/errors.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane {

namespace {

// Watches by folder.  Writes check a counter first: outside transactions
// they cost nothing more.
struct Watches
{
    QMutex mutex;
    QHash<QString, FileChangeWatch *> byDirectory;
    std::atomic<int> count{0};
};

Watches &watches()
{
    static Watches w;
    return w;
}

} // namespace

void FileChangeWatch::notify(const QString &path, int fd, qint64 offset, qint64 length)
{
    if (watches().count.load(std::memory_order_acquire) == 0)
        return;
    const QFileInfo info(path);
    notify(info.absolutePath(), info.absoluteFilePath(), fd, offset, length);
}

void FileChangeWatch::notify(const QString &directory, const QString &absolutePath, int fd,
                             qint64 offset, qint64 length)
{
    Watches &w = watches();
    if (w.count.load(std::memory_order_acquire) == 0)
        return;
    FileChangeWatch *watch = nullptr;
    {
        QMutexLocker lock(&w.mutex);
        watch = w.byDirectory.value(directory);
    }
    if (watch)
        watch->beforeChange(absolutePath, fd, offset, length);
}

void FileChangeWatch::install(const QString &directory, FileChangeWatch *watch)
{
    Watches &w = watches();
    QMutexLocker lock(&w.mutex);
    if (w.byDirectory.contains(directory))
        throw DatabaseError(
            QStringLiteral("Another transaction is in progress in folder %1.").arg(directory));
    w.byDirectory.insert(directory, watch);
    w.count.fetch_add(1, std::memory_order_release);
}

void FileChangeWatch::uninstall(FileChangeWatch *watch)
{
    Watches &w = watches();
    QMutexLocker lock(&w.mutex);
    for (auto it = w.byDirectory.begin(); it != w.byDirectory.end();) {
        if (it.value() == watch) {
            it = w.byDirectory.erase(it);
            w.count.fetch_sub(1, std::memory_order_release);
        } else {
            ++it;
        }
    }
}

FileHandle::FileHandle(const QString &path, bool writable) : m_writable(writable), m_path(path)
{
    const QByteArray native = QFile::encodeName(path);
    do {
        m_fd = ::open(native.constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        fail("open");
}

FileHandle::~FileHandle()
{
    close();
}

FileHandle::FileHandle(FileHandle &&other) noexcept
    : m_fd(other.m_fd), m_writable(other.m_writable), m_path(std::move(other.m_path)),
      m_absolutePath(std::move(other.m_absolutePath)),
      m_absoluteFolder(std::move(other.m_absoluteFolder))
{
    other.m_fd = -1;
}

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_writable = other.m_writable;
        m_path = std::move(other.m_path);
        m_absolutePath = std::move(other.m_absolutePath);
        m_absoluteFolder = std::move(other.m_absoluteFolder);
        other.m_fd = -1;
    }
    return *this;
}

FileHandle FileHandle::create(const QString &path)
{
    FileHandle f;
    f.m_path = path;
    f.m_writable = true;
    f.m_fd = createFileInFolder(path);
    return f;
}

namespace {

[[noreturn]] void failOn(const char *what, const QString &path, int error)
{
    throw DatabaseError(
        QStringLiteral("Cannot %1 file %2: %3.")
            .arg(QLatin1String(what), path, QString::fromLocal8Bit(strerror(error))));
}

// The folder of path, open as a directory: names in it are made and
// removed relative to this descriptor.
int openFolderOf(const QString &path)
{
    const QFileInfo info(path);
    int fd;
    do {
        fd = ::open(QFile::encodeName(info.absolutePath()).constData(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        failOn("create", path, errno);
    return fd;
}

} // namespace

int createFileInFolder(const QString &path, mode_t mode)
{
    // A file at the name is removed, not cut: a transaction keeps it whole
    // by its link, without copying its bytes.
    FileChangeWatch::notify(QFileInfo(path).absoluteFilePath(), -1, 0, 0);
    const int folder = openFolderOf(path);
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    int fd = -1;
    int error = 0;
    // Another process may put a name back between the removal and the
    // creation; a few rounds, then the error.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode);
        if (fd >= 0)
            break;
        error = errno;
        if (error == EINTR)
            continue;
        if (error != EEXIST)
            break;
        struct stat st;
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            break;
        if (::unlinkat(folder, name.constData(), 0) != 0 && errno != ENOENT) {
            error = errno;
            break;
        }
    }
    ::close(folder);
    if (fd < 0)
        failOn("create", path, error);
    return fd;
}

void removeFileInFolder(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0)
        return;
    FileChangeWatch::notify(QFileInfo(path).absoluteFilePath(), -1, 0, 0);
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        failOn("delete", path, errno);
}

void replaceFileWhole(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QString temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                              QStringLiteral(".new-%1").arg(qint64(::getpid()));
    try {
        FileHandle out = FileHandle::create(temporary);
        out.writeAt(0, bytes);
        out.sync();
        out.close();
        // The transaction keeps the file the name held; its bytes stay in
        // that file, which the rename only takes the name from.
        FileChangeWatch::notify(info.absoluteFilePath(), -1, 0, 0);
        const int folder = openFolderOf(path);
        const QByteArray from = QFile::encodeName(QFileInfo(temporary).fileName());
        const QByteArray to = QFile::encodeName(info.fileName());
        const int rc = ::renameat(folder, from.constData(), folder, to.constData());
        const int error = errno;
        ::close(folder);
        if (rc != 0)
            failOn("write", path, error);
    } catch (...) {
        ::unlink(QFile::encodeName(temporary).constData());
        throw;
    }
}

QString FileHandle::fileName() const
{
    return QFileInfo(m_path).fileName();
}

void FileHandle::fail(const char *what) const
{
    throw DatabaseError(
        QStringLiteral("Cannot %1 file %2: %3.")
            .arg(QLatin1String(what), m_path, QString::fromLocal8Bit(strerror(errno))));
}

qint64 FileHandle::size() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        fail("examine");
    return st.st_size;
}

qint64 FileHandle::readAt(qint64 offset, char *data, qint64 size) const
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("read");
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

QByteArray FileHandle::readAt(qint64 offset, qint64 size) const
{
    QByteArray data(size, Qt::Uninitialized);
    data.resize(readAt(offset, data.data(), size));
    return data;
}

void FileHandle::beforeChange(qint64 offset, qint64 length)
{
    if (watches().count.load(std::memory_order_acquire) == 0)
        return;
    if (m_absolutePath.isEmpty()) {
        const QFileInfo info(m_path);
        m_absolutePath = info.absoluteFilePath();
        m_absoluteFolder = info.absolutePath();
    }
    FileChangeWatch::notify(m_absoluteFolder, m_absolutePath, m_fd, offset, length);
}

void FileHandle::writeAt(qint64 offset, const char *data, qint64 size)
{
    beforeChange(offset, size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write");
        }
        done += n;
    }
}

void FileHandle::truncate(qint64 size)
{
    beforeChange(size, -1);
    if (::ftruncate(m_fd, off_t(size)) != 0)
        fail("truncate");
}

void FileHandle::sync()
{
    if (::fdatasync(m_fd) != 0)
        fail("flush");
}

void FileHandle::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace dorvane
