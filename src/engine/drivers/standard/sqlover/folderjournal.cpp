#include "engine/drivers/standard/sqlover/folderjournal.h"

#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dorvane {

namespace {

constexpr char kMagic[8] = {'D', 'O', 'R', 'V', 'J', 'R', 'N', '1'};
// Files changed in place are kept in stretches of this size: one journal
// write and one sync for the first change in each.
constexpr qint64 kChunk = 64 * 1024;
constexpr char kFileRecord = 'F';
constexpr char kBytesRecord = 'P';

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void fail(const QString &what, const QString &path)
{
    throw DatabaseError(QStringLiteral("Transaction: cannot %1 %2: %3.")
                            .arg(what, QDir::toNativeSeparators(path),
                                 QString::fromLocal8Bit(std::strerror(errno))));
}

void writeAll(int fd, qint64 offset, const char *data, qint64 size, const QString &path)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(QStringLiteral("write"), path);
        done += n;
    }
}

qint64 readAll(int fd, qint64 offset, char *data, qint64 size, const QString &path)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(QStringLiteral("read"), path);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void syncFd(int fd, const QString &path)
{
    if (::fsync(fd) != 0)
        fail(QStringLiteral("save to disk"), path);
}

// Syncs a directory, so that names made, renamed or removed in it last.
void syncDirectory(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("open folder"), path);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        fail(QStringLiteral("save to disk"), path);
}

bool lockFile(int fd)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

quint64 hashOf(const char *data, qsizetype size)
{
    quint64 h = 14695981039346656037ull;
    for (qsizetype i = 0; i < size; ++i) {
        h ^= quint8(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

template <typename T> void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

template <typename T> bool take(const QByteArray &in, qsizetype &at, T &value)
{
    if (at + qsizetype(sizeof(T)) > in.size())
        return false;
    value = qFromLittleEndian<T>(in.constData() + at);
    at += sizeof(T);
    return true;
}

QString linkName(quint32 id)
{
    return QStringLiteral("f%1").arg(id);
}

// Puts the files of a journal back.  A journal ends at its first record
// that is not whole: that one was being written when the crash came, and
// the change it was to keep had not been made.
void undo(const QString &directory, const QString &journalDir, int journalFd,
          const QString &journalPath)
{
    struct stat st;
    if (::fstat(journalFd, &st) != 0)
        fail(QStringLiteral("read"), journalPath);
    QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
    data.resize(readAll(journalFd, 0, data.data(), data.size(), journalPath));
    if (data.size() < qsizetype(sizeof kMagic) ||
        std::memcmp(data.constData(), kMagic, sizeof kMagic) != 0)
        return; // nothing was kept, so nothing was changed

    struct FileEntry
    {
        QString name;
        bool existed = false;
        qint64 size = 0;
    };
    std::map<quint32, FileEntry> files;
    struct Bytes
    {
        quint32 id;
        qint64 offset;
        qsizetype at;
        qsizetype size;
    };
    std::vector<Bytes> images;
    qsizetype at = sizeof kMagic;
    while (true) {
        qsizetype p = at;
        quint8 type = 0;
        quint32 length = 0;
        if (!take(data, p, type) || !take(data, p, length) ||
            p + qsizetype(length) + 8 > data.size())
            break;
        const qsizetype payload = p;
        p += length;
        quint64 hash = 0;
        take(data, p, hash);
        if (hash != hashOf(data.constData() + at, payload + length - at))
            break;
        qsizetype q = payload;
        quint32 id = 0;
        take(data, q, id);
        if (type == quint8(kFileRecord)) {
            FileEntry e;
            quint8 existed = 0;
            quint16 nameLength = 0;
            take(data, q, existed);
            take(data, q, e.size);
            take(data, q, nameLength);
            e.existed = existed != 0;
            e.name = QFile::decodeName(data.mid(q, nameLength));
            // A name is a file of the folder, never a path elsewhere.
            if (!e.name.isEmpty() && !e.name.contains(u'/') && e.name != u"." && e.name != u"..")
                files[id] = e;
        } else if (type == quint8(kBytesRecord)) {
            qint64 offset = 0;
            take(data, q, offset);
            images.push_back({id, offset, q, payload + qsizetype(length) - q});
        }
        at = p;
    }

    for (const auto &[id, file] : files) {
        const QString path = directory + u'/' + file.name;
        const QString link = journalDir + u'/' + linkName(id);
        if (!file.existed) {
            if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
                fail(QStringLiteral("remove"), path);
            continue;
        }
        // The link holds the file as it was, wherever its name now points;
        // without it (already renamed back) the name does.
        const bool linked = exists(link);
        const QString target = linked ? link : path;
        const int fd = ::open(native(target).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            fail(QStringLiteral("restore"), path);
        try {
            for (const Bytes &b : images) {
                if (b.id == id && b.offset < file.size)
                    writeAll(fd, b.offset, data.constData() + b.at,
                             qMin<qint64>(b.size, file.size - b.offset), target);
            }
            if (::ftruncate(fd, off_t(file.size)) != 0)
                fail(QStringLiteral("restore the size of"), path);
            syncFd(fd, target);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        if (linked) {
            if (::rename(native(link).constData(), native(path).constData()) != 0)
                fail(QStringLiteral("restore"), path);
            // Two names of one file: rename leaves both.
            ::unlink(native(link).constData());
        }
    }
    syncDirectory(directory);
}

// Removes what a journal directory holds besides the journal itself.
void clearLeftovers(const QString &journalDir)
{
    const QDir dir(journalDir);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name != u"journal")
            ::unlink(native(dir.filePath(name)).constData());
    }
}

} // namespace

QString FolderJournal::journalDirectory(const QString &directory)
{
    return directory + QStringLiteral("/.dorvane-journal");
}

void FolderJournal::recover(const QString &directory)
{
    const QString journalDir = journalDirectory(directory);
    const QString journalPath = journalDir + QStringLiteral("/journal");
    const int fd = ::open(native(journalPath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    try {
        if (!lockFile(fd)) {
            ::close(fd); // its transaction is running
            return;
        }
        // Another process may have finished with it between our open and
        // our lock.
        struct stat byName;
        struct stat byFd;
        if (::stat(native(journalPath).constData(), &byName) != 0 || ::fstat(fd, &byFd) != 0 ||
            byName.st_ino != byFd.st_ino) {
            ::close(fd);
            return;
        }
        undo(directory, journalDir, fd, journalPath);
        if (::unlink(native(journalPath).constData()) != 0)
            fail(QStringLiteral("remove"), journalPath);
        syncDirectory(journalDir);
    } catch (const DatabaseError &e) {
        ::close(fd);
        throw DatabaseError(QStringLiteral("The folder holds changes of a transaction that "
                                           "did not finish, and they cannot be undone. %1")
                                .arg(e.message()));
    }
    ::close(fd);
    clearLeftovers(journalDir);
    ::rmdir(native(journalDir).constData());
}

FolderJournal::FolderJournal(const QString &directory)
    : m_directory(directory), m_journalDir(journalDirectory(directory))
{
    FileChangeWatch::install(directory, this);
    m_installed = true;
    try {
        recover(directory);
        if (::mkdir(native(m_journalDir).constData(), 0755) != 0 && errno != EEXIST)
            fail(QStringLiteral("create"), m_journalDir);
        syncDirectory(directory);
        m_dirFd = ::open(native(m_journalDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_dirFd < 0)
            fail(QStringLiteral("open"), m_journalDir);
        // Made under a name of its own and locked before it becomes the
        // journal, so that nobody takes it for one a crash left.
        const QString temporary =
            m_journalDir + QStringLiteral("/journal.new-%1").arg(qint64(::getpid()));
        const QString journalPath = m_journalDir + QStringLiteral("/journal");
        m_fd = ::open(native(temporary).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC,
                      0644);
        if (m_fd < 0)
            fail(QStringLiteral("create"), temporary);
        if (!lockFile(m_fd))
            fail(QStringLiteral("lock"), temporary);
        writeAll(m_fd, 0, kMagic, sizeof kMagic, temporary);
        m_end = sizeof kMagic;
        syncFd(m_fd, temporary);
        if (::link(native(temporary).constData(), native(journalPath).constData()) != 0) {
            const int error = errno;
            ::unlink(native(temporary).constData());
            if (error == EEXIST)
                throw DatabaseError(
                    QStringLiteral("Another transaction is in progress in folder %1.")
                        .arg(QDir::toNativeSeparators(directory)));
            errno = error;
            fail(QStringLiteral("create"), journalPath);
        }
        ::unlink(native(temporary).constData());
        clearLeftovers(m_journalDir);
        syncFd(m_dirFd, m_journalDir);
    } catch (...) {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_dirFd >= 0)
            ::close(m_dirFd);
        FileChangeWatch::uninstall(this);
        throw;
    }
}

FolderJournal::~FolderJournal()
{
    if (m_done)
        return;
    try {
        rollback();
    } catch (const DatabaseError &) {
        // The journal stays; whoever opens the folder next puts the files
        // back.
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_dirFd >= 0)
            ::close(m_dirFd);
        FileChangeWatch::uninstall(this);
    }
}

void FolderJournal::append(char type, const QByteArray &payload)
{
    QByteArray record;
    record.reserve(payload.size() + 13);
    put(record, quint8(type));
    put(record, quint32(payload.size()));
    record.append(payload);
    put(record, hashOf(record.constData(), record.size()));
    writeAll(m_fd, m_end, record.constData(), record.size(), m_journalDir);
    m_end += record.size();
}

FolderJournal::Entry &FolderJournal::touch(const QString &path)
{
    if (const auto it = m_entries.find(path); it != m_entries.end())
        return *it;
    Entry e;
    e.id = quint32(m_entries.size() + 1);
    struct stat st;
    e.existed = ::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    if (e.existed) {
        e.size = st.st_size;
        e.device = st.st_dev;
        e.inode = st.st_ino;
        const QString link = m_journalDir + u'/' + linkName(e.id);
        if (::link(native(path).constData(), native(link).constData()) != 0) {
            // A file system without hard links: a copy keeps it as well.
            if (!QFile::copy(path, link))
                fail(QStringLiteral("keep a copy of"), path);
            const int fd = ::open(native(link).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                fail(QStringLiteral("keep a copy of"), path);
            const int rc = ::fsync(fd);
            ::close(fd);
            if (rc != 0)
                fail(QStringLiteral("keep a copy of"), path);
        }
        syncFd(m_dirFd, m_journalDir);
    }
    QByteArray payload;
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    put(payload, e.id);
    put(payload, quint8(e.existed ? 1 : 0));
    put(payload, e.size);
    put(payload, quint16(name.size()));
    payload.append(name);
    append(kFileRecord, payload);
    syncFd(m_fd, m_journalDir);
    return *m_entries.insert(path, std::move(e));
}

void FolderJournal::touchSiblings(const QString &path)
{
    const QFileInfo info(path);
    const QString base = info.completeBaseName().toLower();
    if (!m_touchedBases.contains(base)) {
        const QDir dir(m_directory);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
            if (QFileInfo(name).completeBaseName().toLower() == base)
                touch(dir.filePath(name));
        }
        m_touchedBases.insert(base);
    }
    touch(path);
}

void FolderJournal::touchTable(const QString &path, const QStringList &extraFiles)
{
    touchSiblings(path);
    for (const QString &file : extraFiles) {
        const QFileInfo info(file);
        if (info.absolutePath() == m_directory)
            touch(info.absoluteFilePath());
    }
}

void FolderJournal::beforeChange(const QString &path, int fd, qint64 offset, qint64 length)
{
    if (m_done)
        return;
    touchSiblings(path);
    Entry &e = m_entries[path];
    if (!e.existed)
        return; // made by this transaction: removed by a rollback
    struct stat st;
    const bool known = fd >= 0 ? ::fstat(fd, &st) == 0 : ::stat(native(path).constData(), &st) == 0;
    // A file that replaced the one kept is new in this transaction: a
    // rollback puts the kept one back in its place.
    if (!known || quint64(st.st_dev) != e.device || quint64(st.st_ino) != e.inode)
        return;
    const qint64 end = length < 0 ? e.size : qMin(e.size, offset + length);
    if (offset >= end)
        return;
    int readFd = fd;
    if (readFd < 0) {
        readFd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
        if (readFd < 0)
            fail(QStringLiteral("read"), path);
    }
    bool kept = false;
    try {
        QByteArray bytes;
        for (qint64 chunk = offset / kChunk; chunk * kChunk < end; ++chunk) {
            if (e.chunks.count(chunk))
                continue;
            const qint64 start = chunk * kChunk;
            const qint64 size = qMin(kChunk, e.size - start);
            bytes.resize(size);
            bytes.resize(readAll(readFd, start, bytes.data(), size, path));
            QByteArray payload;
            payload.reserve(bytes.size() + 12);
            put(payload, e.id);
            put(payload, start);
            payload.append(bytes);
            append(kBytesRecord, payload);
            e.chunks.insert(chunk);
            kept = true;
        }
        if (kept)
            syncFd(m_fd, m_journalDir);
    } catch (...) {
        if (readFd != fd)
            ::close(readFd);
        throw;
    }
    if (readFd != fd)
        ::close(readFd);
}

void FolderJournal::commit()
{
    // Everything the transaction wrote goes to disk before the journal
    // goes: until then a crash takes the folder back to the start.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const int fd = ::open(native(it.key()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue; // removed by the transaction
        const int rc = ::fsync(fd);
        ::close(fd);
        if (rc != 0)
            fail(QStringLiteral("save to disk"), it.key());
    }
    syncDirectory(m_directory);
    const QString journalPath = m_journalDir + QStringLiteral("/journal");
    if (::unlink(native(journalPath).constData()) != 0)
        fail(QStringLiteral("remove"), journalPath);
    syncFd(m_dirFd, m_journalDir);
    finish();
}

void FolderJournal::rollback()
{
    const QString journalPath = m_journalDir + QStringLiteral("/journal");
    undo(m_directory, m_journalDir, m_fd, journalPath);
    if (::unlink(native(journalPath).constData()) != 0)
        fail(QStringLiteral("remove"), journalPath);
    syncFd(m_dirFd, m_journalDir);
    finish();
}

void FolderJournal::finish()
{
    m_done = true;
    clearLeftovers(m_journalDir);
    ::close(m_fd);
    m_fd = -1;
    ::close(m_dirFd);
    m_dirFd = -1;
    ::rmdir(native(m_journalDir).constData());
    FileChangeWatch::uninstall(this);
    m_installed = false;
}

} // namespace dorvane
