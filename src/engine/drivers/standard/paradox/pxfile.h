#pragma once

#include <QByteArray>
#include <QString>

namespace dorvane::paradox {

// A file read and written at offsets (pread/pwrite), the way every Paradox
// file is used.  Reads beyond the end fail instead of returning short data,
// so a truncated file is reported, never read past.
class PxFile
{
public:
    PxFile() = default;
    ~PxFile();
    PxFile(const PxFile &) = delete;
    PxFile &operator=(const PxFile &) = delete;

    // Throws DatabaseError with the system's reason.  create makes a new,
    // empty file in place of whatever the name held (createFileInFolder).
    void open(const QString &path, bool writable, bool create = false);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    bool isWritable() const { return m_writable; }
    const QString &path() const { return m_path; }
    QString fileName() const;

    qint64 size() const { return m_size; }
    // Re-reads the size from the file system (another process may have
    // grown the file).
    qint64 refreshSize();

    // False when the range is not wholly inside the file.
    bool readAt(qint64 offset, char *data, qint64 length) const;
    QByteArray readAt(qint64 offset, qint64 length) const;
    void writeAt(qint64 offset, const char *data, qint64 length);
    void writeAt(qint64 offset, const QByteArray &data)
    {
        writeAt(offset, data.constData(), data.size());
    }
    void truncate(qint64 length);
    void sync();

private:
    [[noreturn]] void fail(const QString &what) const;

    int m_fd = -1;
    bool m_writable = false;
    qint64 m_size = 0;
    QString m_path;
};

// The companion file of a table with another extension ("px", "mb", "val",
// "X02"): the one that exists in either case, else the case of the table's
// own extension.
QString siblingPath(const QString &tablePath, const QString &extension);

} // namespace dorvane::paradox
