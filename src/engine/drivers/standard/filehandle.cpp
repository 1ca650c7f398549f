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
    Watches &w = watches();
    if (w.count.load(std::memory_order_acquire) == 0)
        return;
    const QFileInfo info(path);
    FileChangeWatch *watch = nullptr;
    {
        QMutexLocker lock(&w.mutex);
        watch = w.byDirectory.value(info.absolutePath());
    }
    if (watch)
        watch->beforeChange(info.absoluteFilePath(), fd, offset, length);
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
    : m_fd(other.m_fd), m_writable(other.m_writable), m_path(std::move(other.m_path))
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
        other.m_fd = -1;
    }
    return *this;
}

FileHandle FileHandle::create(const QString &path)
{
    FileHandle f;
    f.m_path = path;
    f.m_writable = true;
    FileChangeWatch::notify(path, -1, 0, -1);
    const QByteArray native = QFile::encodeName(path);
    f.m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (f.m_fd < 0)
        f.fail("create");
    return f;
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

void FileHandle::writeAt(qint64 offset, const char *data, qint64 size)
{
    FileChangeWatch::notify(m_path, m_fd, offset, size);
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
    FileChangeWatch::notify(m_path, m_fd, size, -1);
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
