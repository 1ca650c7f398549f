#pragma once

#include <QByteArray>
#include <QString>

namespace dorvane {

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

    // Creates (or truncates) path for writing.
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

    int m_fd = -1;
    bool m_writable = false;
    QString m_path;
};

} // namespace dorvane
