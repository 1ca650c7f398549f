#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace dorvane {

// Told before a file of a folder changes while the folder is inside a
// transaction, so that what the change overwrites is kept first.  Every
// writer of table files (FileHandle here, the Paradox layer's own file
// class) reports its changes through notify; a folder's transaction
// installs itself for that folder only.
class FileChangeWatch
{
public:
    virtual ~FileChangeWatch() = default;
    // Bytes [offset, offset + length) of path, open as fd (or -1 when it
    // is not open), are about to be overwritten; a length of -1: the file is
    // about to be cut to offset bytes (0 when it is created anew).  Throws
    // DatabaseError when they cannot be kept, and the change must not
    // happen.
    virtual void beforeChange(const QString &path, int fd, qint64 offset, qint64 length) = 0;

    static void notify(const QString &path, int fd, qint64 offset, qint64 length);
    // The same for a file already known by its absolute folder and path.
    static void notify(const QString &directory, const QString &absolutePath, int fd, qint64 offset,
                       qint64 length);
    // directory: an absolute path.  One watch per folder.
    static void install(const QString &directory, FileChangeWatch *watch);
    static void uninstall(FileChangeWatch *watch);
};

// An open file read and written at explicit offsets (pread/pwrite), so that
// several readers of one table never disturb each other's position.  Errors
// throw DatabaseError naming the file.
class FileHandle
{
public:
    FileHandle() = default;
    // Opens path for reading, or for reading and writing.
    FileHandle(const QString &path, bool writable);
    ~FileHandle();
    FileHandle(FileHandle &&other) noexcept;
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    // Makes a new, empty file at path for reading and writing (see
    // createFileInFolder).
    static FileHandle create(const QString &path);

    bool isOpen() const { return m_fd >= 0; }
    bool isWritable() const { return m_writable; }
    const QString &path() const { return m_path; }
    QString fileName() const;

    qint64 size() const;
    // Reads up to size bytes at offset; returns how many were there (fewer
    // at the end of the file).
    qint64 readAt(qint64 offset, char *data, qint64 size) const;
    QByteArray readAt(qint64 offset, qint64 size) const;
    void writeAt(qint64 offset, const char *data, qint64 size);
    void writeAt(qint64 offset, const QByteArray &data)
    {
        writeAt(offset, data.constData(), data.size());
    }
    void truncate(qint64 size);
    void sync();
    void close();

private:
    [[noreturn]] void fail(const char *what) const;
    // Tells the folder's watch (a transaction) before bytes change.
    void beforeChange(qint64 offset, qint64 length);

    int m_fd = -1;
    bool m_writable = false;
    QString m_path;
    // m_path made absolute, and its folder, once a watch first asks.
    QString m_absolutePath;
    QString m_absoluteFolder;
};

// Makes a new, empty file at path and returns its descriptor, open for
// reading and writing.  Files of a folder that others may write into are
// made this way: the name is created relative to the folder's descriptor
// with O_CREAT|O_EXCL|O_NOFOLLOW, so that a link planted under the name is
// never followed.  Whatever was at the name before (a file an earlier run
// left, a planted link) is removed first; the folder's transaction, if one
// runs, is told before, so that it keeps a file it may have to put back.
// Throws DatabaseError naming the file.
int createFileInFolder(const QString &path, mode_t mode = 0666);

// Removes the file at path (a link itself, never what it points to),
// telling the folder's transaction first; nothing when there is none.
void removeFileInFolder(const QString &path);

// Replaces the file at path by one holding bytes: written whole under a
// name of its own beside it, put on disk and renamed over path, so that a
// reader sees the old file or the new one and a link at path is replaced,
// not followed.
void replaceFileWhole(const QString &path, const QByteArray &bytes);

} // namespace dorvane
