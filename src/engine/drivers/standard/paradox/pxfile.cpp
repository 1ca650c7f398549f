#include "engine/drivers/standard/paradox/pxfile.h"

#include "common/errors.h"
#include "engine/drivers/standard/filehandle.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane::paradox {

PxFile::~PxFile()
{
    close();
}

QString PxFile::fileName() const
{
    return QFileInfo(m_path).fileName();
}

void PxFile::fail(const QString &what) const
{
    throw DatabaseError(
        QStringLiteral("%1: %2 (%3).")
            .arg(QFileInfo(m_path).fileName(), what, QString::fromLocal8Bit(std::strerror(errno))));
}

void PxFile::open(const QString &path, bool writable, bool create)
{
    close();
    m_path = path;
    int flags = writable ? O_RDWR : O_RDONLY;
    if (create) {
        FileChangeWatch::notify(path, -1, 0, -1);
        flags |= O_CREAT | O_TRUNC;
    }
    m_fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0666);
    if (m_fd < 0)
        fail(create ? QStringLiteral("cannot create the file")
                    : QStringLiteral("cannot open the file"));
    m_writable = writable;
    refreshSize();
}

void PxFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

qint64 PxFile::refreshSize()
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        fail(QStringLiteral("cannot read the file's size"));
    m_size = st.st_size;
    return m_size;
}

bool PxFile::readAt(qint64 offset, char *data, qint64 length) const
{
    if (offset < 0 || length < 0 || offset + length > m_size)
        return false;
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, data + done, size_t(length - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray PxFile::readAt(qint64 offset, qint64 length) const
{
    QByteArray bytes(length, Qt::Uninitialized);
    if (!readAt(offset, bytes.data(), length))
        return QByteArray();
    return bytes;
}

void PxFile::writeAt(qint64 offset, const char *data, qint64 length)
{
    FileChangeWatch::notify(m_path, m_fd, offset, length);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(m_fd, data + done, size_t(length - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(QStringLiteral("cannot write"));
        done += n;
    }
    m_size = qMax(m_size, offset + length);
}

void PxFile::truncate(qint64 length)
{
    FileChangeWatch::notify(m_path, m_fd, length, -1);
    if (::ftruncate(m_fd, length) != 0)
        fail(QStringLiteral("cannot change the file's size"));
    m_size = length;
}

QString siblingPath(const QString &tablePath, const QString &extension)
{
    const QFileInfo info(tablePath);
    const QString base = info.path() + u'/' + info.completeBaseName() + u'.';
    for (const QString &ext : {extension, extension.toLower(), extension.toUpper()}) {
        if (QFileInfo::exists(base + ext))
            return base + ext;
    }
    const QString suffix = info.suffix();
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper();
    return base + (upper ? extension.toUpper() : extension.toLower());
}

void PxFile::sync()
{
    if (m_fd >= 0 && m_writable && ::fdatasync(m_fd) != 0)
        fail(QStringLiteral("cannot save to disk"));
}

} // namespace dorvane::paradox
