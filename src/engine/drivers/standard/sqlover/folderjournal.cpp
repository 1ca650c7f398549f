#include "engine/drivers/standard/sqlover/folderjournal.h"

#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dorvane {

namespace {

// The header: the magic, then the folder's device and inode numbers and
// its canonical path (length, bytes), so that a journal is undone only in
// the folder it was made for.
constexpr char kMagic[8] = {'D', 'O', 'R', 'V', 'J', 'R', 'N', '2'};
constexpr char kOldMagic[8] = {'D', 'O', 'R', 'V', 'J', 'R', 'N', '1'};
constexpr qint64 kHeaderSize = 8 + 8 + 8 + 2;
constexpr quint16 kMaxPath = 4096;
constexpr char kJournalDirName[] = ".dorvane-journal";
// Files changed in place are kept in stretches of this size: one journal
// write and one sync for the first change in each.
constexpr qint64 kChunk = 64 * 1024;
constexpr char kFileRecord = 'F';
constexpr char kBytesRecord = 'P';
// A record is a type byte, a payload length (32 bits), the payload and a
// hash of all that.  A file record: id, whether the file existed, its
// size, its inode and that of the copy kept, the name (length, bytes).  A
// bytes record: id, offset, the bytes that were there.
constexpr quint32 kMaxPayload = quint32(kChunk) + 12;
constexpr qsizetype kMaxName = 255;
constexpr size_t kMaxFiles = 100000;
constexpr size_t kMaxOpenFiles = 64;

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

quint64 hashOf(const char *data, qsizetype size, quint64 h = 14695981039346656037ull)
{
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

// A name the journal may act on: a file directly inside the folder.
bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name.size() <= kMaxName && name != "." && name != ".." &&
           !name.contains('/') && !name.contains('\0');
}

QString shown(const QByteArray &name)
{
    return u'"' + QFile::decodeName(name) + u'"';
}

// A journal that is not one this program wrote for this folder: nothing is
// touched, and it stays where it is.
[[noreturn]] void refuse(const QString &why)
{
    throw DatabaseError(QStringLiteral("The journal is not one this program wrote for this "
                                       "folder: %1. No file was changed, and the journal is "
                                       "left where it is.")
                            .arg(why));
}

// The records of a journal, read one at a time: memory stays that of one
// record whatever the journal's size.  A journal ends at its first record
// that is not whole: that one was being written when the crash came, and
// the change it was to keep had not been made.
class JournalReader
{
public:
    JournalReader(int fd, const QString &path, qint64 size) : m_fd(fd), m_path(path), m_size(size)
    {}

    // Reads and checks the header; at is where the records start.
    void readHeader(const struct stat &folder, const QString &folderPath)
    {
        char head[kHeaderSize];
        if (readAll(m_fd, 0, head, kHeaderSize, m_path) != kHeaderSize)
            refuse(QStringLiteral("it is too short to be a journal"));
        if (std::memcmp(head, kOldMagic, sizeof kOldMagic) == 0)
            refuse(QStringLiteral("it was written by an older version of the program, which "
                                  "did not record the files it kept well enough to undo them "
                                  "safely"));
        if (std::memcmp(head, kMagic, sizeof kMagic) != 0)
            refuse(QStringLiteral("its header is not that of a journal"));
        const quint64 device = qFromLittleEndian<quint64>(head + 8);
        const quint64 inode = qFromLittleEndian<quint64>(head + 16);
        const quint16 pathLength = qFromLittleEndian<quint16>(head + 24);
        if (pathLength > kMaxPath || kHeaderSize + pathLength > m_size)
            refuse(QStringLiteral("its header is not that of a journal"));
        QByteArray recorded(pathLength, Qt::Uninitialized);
        if (readAll(m_fd, kHeaderSize, recorded.data(), pathLength, m_path) != pathLength)
            refuse(QStringLiteral("its header is not that of a journal"));
        // The folder's device number may change when its file system is
        // mounted again (network and btrfs file systems); its inode and its
        // path do not.
        const bool sameFolder =
            inode == quint64(folder.st_ino) &&
            (device == quint64(folder.st_dev) ||
             recorded == QFile::encodeName(QFileInfo(folderPath).canonicalFilePath()));
        if (!sameFolder)
            refuse(QStringLiteral("it was made for another folder (%1)")
                       .arg(QDir::toNativeSeparators(QFile::decodeName(recorded))));
        m_at = kHeaderSize + pathLength;
    }

    bool next(quint8 &type, QByteArray &payload)
    {
        char head[5];
        if (m_size - m_at < qint64(sizeof head) + 8 ||
            readAll(m_fd, m_at, head, sizeof head, m_path) != qint64(sizeof head))
            return false;
        type = quint8(head[0]);
        const quint32 length = qFromLittleEndian<quint32>(head + 1);
        // The program never writes a longer record, so this is no record
        // cut short by a crash.
        if (length > kMaxPayload)
            refuse(QStringLiteral("its record at byte %1 claims %2 bytes, more than a record "
                                  "holds")
                       .arg(m_at)
                       .arg(length));
        if (m_size - m_at - qint64(sizeof head) - 8 < qint64(length))
            return false;
        m_buffer.resize(qsizetype(length) + 8);
        if (readAll(m_fd, m_at + qint64(sizeof head), m_buffer.data(), m_buffer.size(), m_path) !=
            m_buffer.size())
            return false;
        const quint64 hash = qFromLittleEndian<quint64>(m_buffer.constData() + length);
        if (hash != hashOf(m_buffer.constData(), length, hashOf(head, sizeof head)))
            return false;
        payload = QByteArray::fromRawData(m_buffer.constData(), length);
        m_at += qint64(sizeof head) + length + 8;
        return true;
    }

    qint64 at() const { return m_at; }
    void rewind(qint64 at, qint64 end)
    {
        m_at = at;
        m_size = end;
    }

private:
    int m_fd;
    const QString &m_path;
    qint64 m_size;
    qint64 m_at = 0;
    QByteArray m_buffer;
};

struct KeptFile
{
    QByteArray name;
    bool existed = false;
    qint64 size = 0;
    quint64 inode = 0;     // the file when it was kept
    quint64 keptInode = 0; // its kept copy: the same file, or a copy where hard links fail
    bool linked = false;   // the kept copy is still in the journal folder
};

// The file a kept file's before-images go to, opened without following a
// link and checked to be the very file the journal kept.
class Targets
{
public:
    Targets(int folderFd, int journalDirFd, dev_t device)
        : m_folderFd(folderFd), m_journalDirFd(journalDirFd), m_device(device)
    {}
    ~Targets() { closeAll(); }
    Targets(const Targets &) = delete;
    Targets &operator=(const Targets &) = delete;

    int open(quint32 id, const KeptFile &file, const QString &folder)
    {
        if (const auto it = m_fds.find(id); it != m_fds.end())
            return it->second;
        if (m_fds.size() >= kMaxOpenFiles)
            closeAll();
        const QByteArray name = file.linked ? linkName(id).toLatin1() : file.name;
        const int fd = ::openat(file.linked ? m_journalDirFd : m_folderFd, name.constData(),
                                O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const QString path = folder + u'/' + QFile::decodeName(file.name);
        if (fd < 0)
            fail(QStringLiteral("restore"), path);
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != m_device ||
            (quint64(st.st_ino) != file.keptInode && quint64(st.st_ino) != file.inode)) {
            ::close(fd);
            throw DatabaseError(QStringLiteral("Transaction: %1 was replaced while it was being "
                                               "restored.")
                                    .arg(QDir::toNativeSeparators(path)));
        }
        m_fds.emplace(id, fd);
        return fd;
    }

private:
    void closeAll()
    {
        for (const auto &[id, fd] : m_fds)
            ::close(fd);
        m_fds.clear();
    }

    int m_folderFd;
    int m_journalDirFd;
    dev_t m_device;
    std::map<quint32, int> m_fds;
};

// Checks, without opening it, where a kept file's before-images would go.
void checkKept(quint32 id, KeptFile &file, int folderFd, int journalDirFd, dev_t device)
{
    struct stat st;
    file.linked =
        ::fstatat(journalDirFd, linkName(id).toLatin1().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    QString what;
    if (file.linked) {
        what = QStringLiteral("its kept copy of %1").arg(shown(file.name));
    } else {
        // Without its kept copy (a recovery that stopped half way had
        // renamed it back) the name holds the file.
        what = shown(file.name);
        if (::fstatat(folderFd, file.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            refuse(QStringLiteral("%1 is gone, and so is the copy it kept").arg(what));
    }
    if (S_ISLNK(st.st_mode))
        refuse(QStringLiteral("%1 is a symbolic link").arg(what));
    if (!S_ISREG(st.st_mode))
        refuse(QStringLiteral("%1 is not a plain file").arg(what));
    if (st.st_dev != device ||
        (quint64(st.st_ino) != file.keptInode && quint64(st.st_ino) != file.inode))
        refuse(QStringLiteral("%1 is not the file it kept").arg(what));
}

// Puts the files of a journal back.  Everything the journal names is
// checked before the first byte is written; then its before-images are
// written in a second pass over it, record by record.
void undo(const QString &directory, int folderFd, int journalDirFd, int journalFd,
          const QString &journalPath)
{
    struct stat folder;
    struct stat journal;
    if (::fstat(folderFd, &folder) != 0)
        fail(QStringLiteral("read"), directory);
    if (::fstat(journalFd, &journal) != 0)
        fail(QStringLiteral("read"), journalPath);
    JournalReader reader(journalFd, journalPath, journal.st_size);
    reader.readHeader(folder, directory);
    const qint64 start = reader.at();

    std::map<quint32, KeptFile> files;
    quint8 type = 0;
    QByteArray payload;
    while (reader.next(type, payload)) {
        qsizetype at = 0;
        quint32 id = 0;
        if (!take(payload, at, id))
            refuse(QStringLiteral("its record at byte %1 is cut short").arg(reader.at()));
        if (type == quint8(kFileRecord)) {
            KeptFile file;
            quint8 existed = 0;
            quint16 nameLength = 0;
            if (!take(payload, at, existed) || !take(payload, at, file.size) ||
                !take(payload, at, file.inode) || !take(payload, at, file.keptInode) ||
                !take(payload, at, nameLength) || at + nameLength != payload.size())
                refuse(QStringLiteral("its record at byte %1 is cut short").arg(reader.at()));
            file.existed = existed != 0;
            file.name = QByteArray(payload.constData() + at, nameLength);
            if (!isPlainName(file.name))
                refuse(QStringLiteral("it names a file outside the folder (%1)")
                           .arg(shown(file.name)));
            if (file.size < 0 || files.count(id) != 0)
                refuse(
                    QStringLiteral("its record at byte %1 is not one it writes").arg(reader.at()));
            if (files.size() >= kMaxFiles)
                refuse(QStringLiteral("it names more than %1 files").arg(kMaxFiles));
            files.emplace(id, std::move(file));
        } else if (type == quint8(kBytesRecord)) {
            qint64 offset = 0;
            if (!take(payload, at, offset) || offset < 0)
                refuse(
                    QStringLiteral("its record at byte %1 is not one it writes").arg(reader.at()));
            if (files.count(id) == 0)
                refuse(QStringLiteral("it holds bytes of a file it does not name"));
        } else {
            refuse(QStringLiteral("its record at byte %1 is not one it writes").arg(reader.at()));
        }
    }
    const qint64 end = reader.at();
    for (auto &[id, file] : files) {
        if (file.existed)
            checkKept(id, file, folderFd, journalDirFd, folder.st_dev);
    }

    Targets targets(folderFd, journalDirFd, folder.st_dev);
    reader.rewind(start, end);
    while (reader.next(type, payload)) {
        if (type != quint8(kBytesRecord))
            continue;
        qsizetype at = 0;
        quint32 id = 0;
        qint64 offset = 0;
        take(payload, at, id);
        take(payload, at, offset);
        const auto it = files.find(id);
        if (it == files.end() || !it->second.existed || offset >= it->second.size)
            continue;
        const KeptFile &file = it->second;
        const int fd = targets.open(id, file, directory);
        writeAll(fd, offset, payload.constData() + at,
                 qMin<qint64>(payload.size() - at, file.size - offset),
                 directory + u'/' + QFile::decodeName(file.name));
    }

    for (const auto &[id, file] : files) {
        const QString path = directory + u'/' + QFile::decodeName(file.name);
        if (!file.existed) {
            if (::unlinkat(folderFd, file.name.constData(), 0) != 0 && errno != ENOENT)
                fail(QStringLiteral("remove"), path);
            continue;
        }
        const int fd = targets.open(id, file, directory);
        if (::ftruncate(fd, off_t(file.size)) != 0)
            fail(QStringLiteral("restore the size of"), path);
        syncFd(fd, path);
        if (file.linked) {
            // The kept copy holds the file as it was, wherever its name
            // now points.
            const QByteArray link = linkName(id).toLatin1();
            if (::renameat(journalDirFd, link.constData(), folderFd, file.name.constData()) != 0)
                fail(QStringLiteral("restore"), path);
            // Two names of one file: rename leaves both.
            ::unlinkat(journalDirFd, link.constData(), 0);
        }
    }
    if (::fsync(folderFd) != 0)
        fail(QStringLiteral("save to disk"), directory);
}

bool isLocked(int fd)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// Removes what a journal folder holds besides the journal itself; with
// keepLocked not the files a process holds locked (a journal being made).
void clearLeftovers(int journalDirFd, bool keepLocked = false)
{
    const int fd = ::dup(journalDirFd);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    ::rewinddir(dir);
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && name != "journal")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const QByteArray &name : names) {
        if (keepLocked) {
            const int file = ::openat(journalDirFd, name.constData(),
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            const bool locked = file >= 0 && isLocked(file);
            if (file >= 0)
                ::close(file);
            if (locked)
                continue;
        }
        ::unlinkat(journalDirFd, name.constData(), 0);
    }
}

struct Descriptor
{
    explicit Descriptor(int f = -1) : fd(f) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int fd;
};

} // namespace

QString FolderJournal::journalDirectory(const QString &directory)
{
    return directory + u'/' + QLatin1StringView(kJournalDirName);
}

void FolderJournal::recover(const QString &directory)
{
    const QString journalDir = journalDirectory(directory);
    const QString journalPath = journalDir + QStringLiteral("/journal");
    Descriptor folder(::open(native(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return; // the folder's own open says why
    Descriptor journalFolder;
    Descriptor journal;
    try {
        try {
            journalFolder.fd = ::openat(folder.fd, kJournalDirName,
                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (journalFolder.fd < 0) {
                if (errno == ENOENT)
                    return;
                if (errno == ELOOP || errno == ENOTDIR)
                    refuse(QStringLiteral("its folder %1 is a symbolic link or no folder")
                               .arg(QDir::toNativeSeparators(journalDir)));
                fail(QStringLiteral("open"), journalDir);
            }
            struct stat byName;
            if (::fstatat(journalFolder.fd, "journal", &byName, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    fail(QStringLiteral("read"), journalPath);
                // A process killed after its commit, before it removed the
                // folder, or while it made its journal, left it without one.
                // What no running process holds goes, and the folder when it
                // is empty then: a writer that is just making its journal in
                // it finds it gone and makes it again.
                struct stat own;
                if (::fstat(journalFolder.fd, &own) == 0 && own.st_uid == ::geteuid())
                    clearLeftovers(journalFolder.fd, true);
                ::unlinkat(folder.fd, kJournalDirName, AT_REMOVEDIR);
                return;
            }
            if (S_ISLNK(byName.st_mode))
                refuse(QStringLiteral("it is a symbolic link"));
            if (!S_ISREG(byName.st_mode))
                refuse(QStringLiteral("it is not a plain file"));
            journal.fd =
                ::openat(journalFolder.fd, "journal", O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (journal.fd < 0) {
                if (errno == ENOENT)
                    return;
                if (errno != EACCES)
                    fail(QStringLiteral("open"), journalPath);
                // Another user's: its transaction may be running, and
                // then it is locked.
                journal.fd = ::openat(journalFolder.fd, "journal",
                                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (journal.fd < 0 || isLocked(journal.fd))
                    return;
                errno = EACCES;
                fail(QStringLiteral("open"), journalPath);
            }
            if (!lockFile(journal.fd))
                return; // its transaction is running
            // Another process may have finished with it between our open
            // and our lock.
            struct stat byFd;
            if (::fstatat(journalFolder.fd, "journal", &byName, AT_SYMLINK_NOFOLLOW) != 0 ||
                ::fstat(journal.fd, &byFd) != 0 || byName.st_ino != byFd.st_ino ||
                byName.st_dev != byFd.st_dev)
                return;
            if (!S_ISREG(byFd.st_mode))
                refuse(QStringLiteral("it is not a plain file"));
            // Whoever can write into a shared folder can leave a journal in
            // it; only one of the user's own, or of the folder's owner (or
            // the system's), is undone.
            struct stat folderStat;
            struct stat journalFolderStat;
            if (::fstat(folder.fd, &folderStat) != 0 ||
                ::fstat(journalFolder.fd, &journalFolderStat) != 0)
                fail(QStringLiteral("read"), journalDir);
            for (const struct stat *st : {&journalFolderStat, &byFd}) {
                if (st->st_uid != ::geteuid() && st->st_uid != folderStat.st_uid && st->st_uid != 0)
                    refuse(
                        QStringLiteral("%1 belongs to user %2, who is neither you nor the "
                                       "folder's owner")
                            .arg(st == &byFd ? QStringLiteral("it") : QStringLiteral("its folder"))
                            .arg(qint64(st->st_uid)));
            }
            undo(directory, folder.fd, journalFolder.fd, journal.fd, journalPath);
            if (::unlinkat(journalFolder.fd, "journal", 0) != 0)
                fail(QStringLiteral("remove"), journalPath);
            if (::fsync(journalFolder.fd) != 0)
                fail(QStringLiteral("save to disk"), journalDir);
        } catch (const std::bad_alloc &) {
            throw DatabaseError(QStringLiteral("There is not enough memory to read it."));
        }
    } catch (const DatabaseError &e) {
        throw DatabaseError(QStringLiteral("The folder holds changes of a transaction that did "
                                           "not finish, kept in %1, and they cannot be undone. %2")
                                .arg(QDir::toNativeSeparators(journalPath), e.message()));
    }
    journal.reset();
    clearLeftovers(journalFolder.fd);
    ::unlinkat(folder.fd, kJournalDirName, AT_REMOVEDIR);
    return;
}

namespace {

// The journal folder of an open folder, made when it is not there, and
// checked to be a directory of the user's own that nobody else may write
// into: whoever could would plant links where the journal's files go.
int openJournalFolder(int folderFd, const QString &journalDir)
{
    for (int attempt = 0;; ++attempt) {
        if (::mkdirat(folderFd, kJournalDirName, 0755) != 0 && errno != EEXIST)
            fail(QStringLiteral("create"), journalDir);
        const int fd =
            ::openat(folderFd, kJournalDirName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENOTDIR)
                throw DatabaseError(
                    QStringLiteral("Transaction: %1 is a symbolic link or no folder; the "
                                   "folder's journal is kept only in a folder of its own.")
                        .arg(QDir::toNativeSeparators(journalDir)));
            if (errno == ENOENT && attempt < 3)
                continue; // another writer finished with it meanwhile
            fail(QStringLiteral("open"), journalDir);
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            fail(QStringLiteral("read"), journalDir);
        }
        if (st.st_uid == ::geteuid()) {
            if ((st.st_mode & 022) != 0 && ::fchmod(fd, 0755) != 0) {
                ::close(fd);
                fail(QStringLiteral("protect"), journalDir);
            }
            return fd;
        }
        // Another user's: his transaction runs, or a crash left it.  An
        // empty one goes; one that holds a journal is his to finish.
        struct stat journal;
        const bool running = ::fstatat(fd, "journal", &journal, AT_SYMLINK_NOFOLLOW) == 0;
        ::close(fd);
        if (running)
            throw DatabaseError(
                QStringLiteral("Another transaction is in progress in folder %1.")
                    .arg(QDir::toNativeSeparators(QFileInfo(journalDir).absolutePath())));
        if (attempt >= 3 || ::unlinkat(folderFd, kJournalDirName, AT_REMOVEDIR) != 0)
            throw DatabaseError(QStringLiteral("Transaction: %1 belongs to user %2; a transaction "
                                               "keeps its journal only in a folder of its own "
                                               "user. Ask that user to remove it.")
                                    .arg(QDir::toNativeSeparators(journalDir))
                                    .arg(qint64(st.st_uid)));
    }
}

// A file of the journal folder, made anew: never a link someone left.
int createInJournalFolder(int dirFd, const char *name, const QString &journalDir,
                          mode_t mode = 0644)
{
    for (int attempt = 0;; ++attempt) {
        const int fd =
            ::openat(dirFd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST || attempt >= 3 || ::unlinkat(dirFd, name, 0) != 0)
            fail(QStringLiteral("create"), journalDir + u'/' + QLatin1StringView(name));
    }
}

// Where a file system has no hard links, a copy of the file keeps it.
void copyIntoJournalFolder(const QString &path, int dirFd, const QByteArray &name,
                           const QString &journalDir)
{
    Descriptor from(::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (from.fd < 0 || ::fstat(from.fd, &st) != 0)
        fail(QStringLiteral("keep a copy of"), path);
    Descriptor to(createInJournalFolder(dirFd, name.constData(), journalDir, st.st_mode & 0666));
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (qint64 at = 0;; at += buffer.size()) {
        const qint64 n = readAll(from.fd, at, buffer.data(), kChunk, path);
        if (n <= 0)
            break;
        writeAll(to.fd, at, buffer.constData(), n, journalDir);
        if (n < kChunk)
            break;
    }
    syncFd(to.fd, journalDir);
}

} // namespace

FolderJournal::FolderJournal(const QString &directory)
    : m_directory(directory), m_journalDir(journalDirectory(directory))
{
    FileChangeWatch::install(directory, this);
    m_installed = true;
    Descriptor folder;
    try {
        recover(directory);
        folder.fd = ::open(native(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder.fd < 0)
            fail(QStringLiteral("open folder"), directory);
        m_dirFd = openJournalFolder(folder.fd, m_journalDir);
        if (::fsync(folder.fd) != 0)
            fail(QStringLiteral("save to disk"), directory);
        // Made under a name of its own and locked before it becomes the
        // journal, so that nobody takes it for one a crash left.
        const QByteArray temporary =
            QStringLiteral("journal.new-%1").arg(qint64(::getpid())).toLatin1();
        const QString journalPath = m_journalDir + QStringLiteral("/journal");
        m_fd = createInJournalFolder(m_dirFd, temporary.constData(), m_journalDir);
        if (!lockFile(m_fd))
            fail(QStringLiteral("lock"), journalPath);
        struct stat st;
        if (::fstat(m_fd, &st) != 0)
            fail(QStringLiteral("read"), journalPath);
        m_mode = st.st_mode & 0666;
        if (::fstat(folder.fd, &st) != 0)
            fail(QStringLiteral("read"), directory);
        QByteArray header(kMagic, sizeof kMagic);
        put(header, quint64(st.st_dev));
        put(header, quint64(st.st_ino));
        const QByteArray canonical =
            native(QFileInfo(directory).canonicalFilePath()).left(kMaxPath);
        put(header, quint16(canonical.size()));
        header.append(canonical);
        writeAll(m_fd, 0, header.constData(), header.size(), journalPath);
        m_end = header.size();
        syncFd(m_fd, journalPath);
        if (::linkat(m_dirFd, temporary.constData(), m_dirFd, "journal", 0) != 0) {
            const int error = errno;
            ::unlinkat(m_dirFd, temporary.constData(), 0);
            if (error == EEXIST)
                throw DatabaseError(
                    QStringLiteral("Another transaction is in progress in folder %1.")
                        .arg(QDir::toNativeSeparators(directory)));
            errno = error;
            fail(QStringLiteral("create"), journalPath);
        }
        ::unlinkat(m_dirFd, temporary.constData(), 0);
        clearLeftovers(m_dirFd);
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
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    if (!isPlainName(name))
        throw DatabaseError(QStringLiteral("Transaction: cannot keep %1: it is no file of the "
                                           "folder.")
                                .arg(QDir::toNativeSeparators(path)));
    struct stat st;
    if (::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        throw DatabaseError(QStringLiteral("Transaction: %1 is a symbolic link; a transaction "
                                           "keeps only plain files of its folder.")
                                .arg(QDir::toNativeSeparators(path)));
    e.existed = ::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    quint64 keptInode = 0;
    if (e.existed) {
        // The journal will hold bytes of this file: nobody who may not
        // read the file reads them there.
        const mode_t mode = m_mode & st.st_mode & 0666;
        if (mode != m_mode) {
            if (::fchmod(m_fd, mode) != 0)
                fail(QStringLiteral("protect"), m_journalDir + QStringLiteral("/journal"));
            m_mode = mode;
        }
        e.size = st.st_size;
        e.device = st.st_dev;
        e.inode = st.st_ino;
        const QByteArray link = linkName(e.id).toLatin1();
        if (::linkat(AT_FDCWD, native(path).constData(), m_dirFd, link.constData(), 0) != 0)
            copyIntoJournalFolder(path, m_dirFd, link, m_journalDir);
        struct stat kept;
        if (::fstatat(m_dirFd, link.constData(), &kept, AT_SYMLINK_NOFOLLOW) != 0)
            fail(QStringLiteral("keep a copy of"), path);
        keptInode = kept.st_ino;
        syncFd(m_dirFd, m_journalDir);
    }
    QByteArray payload;
    put(payload, e.id);
    put(payload, quint8(e.existed ? 1 : 0));
    put(payload, e.size);
    put(payload, e.inode);
    put(payload, keptInode);
    put(payload, quint16(name.size()));
    payload.append(name);
    append(kFileRecord, payload);
    syncFd(m_fd, m_journalDir);
    return *m_entries.insert(path, std::move(e));
}

void FolderJournal::touchSiblings(const QString &path)
{
    // Most changes are to files met before: their siblings are kept already.
    if (m_touchedFiles.contains(path))
        return;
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
    m_touchedFiles.insert(path);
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
    if (::unlinkat(m_dirFd, "journal", 0) != 0)
        fail(QStringLiteral("remove"), journalPath);
    syncFd(m_dirFd, m_journalDir);
    finish();
}

void FolderJournal::rollback()
{
    const QString journalPath = m_journalDir + QStringLiteral("/journal");
    const Descriptor folder(
        ::open(native(m_directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        fail(QStringLiteral("open folder"), m_directory);
    undo(m_directory, folder.fd, m_dirFd, m_fd, journalPath);
    if (::unlinkat(m_dirFd, "journal", 0) != 0)
        fail(QStringLiteral("remove"), journalPath);
    syncFd(m_dirFd, m_journalDir);
    finish();
}

void FolderJournal::finish()
{
    m_done = true;
    clearLeftovers(m_dirFd);
    ::close(m_fd);
    m_fd = -1;
    ::close(m_dirFd);
    m_dirFd = -1;
    // Emptied above; a folder someone put in its place that holds files
    // stays.
    ::rmdir(native(m_journalDir).constData());
    FileChangeWatch::uninstall(this);
    m_installed = false;
}

} // namespace dorvane
