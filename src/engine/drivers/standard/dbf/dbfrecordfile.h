#pragma once

#include "engine/drivers/standard/dbf/dbfstructure.h"
#include "engine/drivers/standard/filehandle.h"

#include <QByteArray>
#include <array>
#include <vector>

namespace dorvane {

// The .dbf file itself: its header, and its records read through a small
// cache of record windows so that a scan costs one read per window.  Record
// indexes are 0-based.  The usable record count is the header's, or fewer
// when the file is cut short (what is intact is read, and shortfall() says
// so).  Throws DatabaseError for a header no record can be read by.
class DbfRecordFile
{
public:
    // folderCodePage: the code page of a table that records none (see
    // DbfCodePageSource); a .cpg file beside the table comes first.
    DbfRecordFile(const QString &path, bool writable, int folderCodePage = 0);
    DbfRecordFile(const DbfRecordFile &) = delete;
    DbfRecordFile &operator=(const DbfRecordFile &) = delete;

    const QString &path() const { return m_file.path(); }
    QString fileName() const { return m_file.fileName(); }
    const DbfStructure &structure() const { return m_s; }
    DbfStructure &structure() { return m_s; }
    bool isWritable() const { return m_file.isWritable(); }

    quint32 count() const { return m_count; }
    // Empty, or the sentence for a file that holds fewer records than its
    // header counts (as of the last reloadCount).
    QString shortfall() const;
    // Reads the record count from the header again (another process may
    // have appended) and returns it.
    quint32 reloadCount();

    // The bytes of a record, valid until the next call; nullptr when index
    // is beyond the records.
    const char *record(quint32 index);
    // Changes whenever a record pointer handed out before may have become
    // invalid (a window was read again or dropped); while it stays the
    // same, earlier pointers stay valid, holding what the file holds.
    quint64 loads() const { return m_loads; }

    // Reads a record from the file again (another process may have written
    // it), into the cache where it is held; nullptr when index is beyond
    // the records.
    const char *reloadRecord(quint32 index);
    // Writes an existing record.
    void writeRecord(quint32 index, const QByteArray &bytes);
    // Appends a record after the last one, then the new count into the
    // header: a crash in between leaves the old count, and the table reads.
    void appendRecord(const QByteArray &bytes);
    // While deferred, appends are gathered and written together (before
    // any read of the records), the header's count stays as it was, and
    // reloadCount keeps what this file appended.  Ending it writes what was
    // gathered; touchHeader then writes the count.
    void setCountDeferred(bool deferred);
    // The header's date of last update (and the count) as they are now.
    void touchHeader();
    // Writes a field descriptor back (autoincrement counters).
    void writeDescriptor(int fieldIndex);
    // Re-reads a field descriptor's autoincrement counter from the file.
    void reloadDescriptor(int fieldIndex);

    // Appends to deleted the indexes of deleted records in [from, to),
    // to being cut to count().
    void scanDeleted(quint32 from, quint32 to, std::vector<quint32> &deleted);

    // The header bytes as stored.
    QByteArray headerBytes() const { return m_file.readAt(0, m_s.headerLength); }

    // Makes the table empty: header count 0 and no records.
    void truncateToEmpty();

    void invalidateCache();

private:
    struct Window
    {
        qint64 first = -1; // first record held
        int count = 0;
        QByteArray data;
        quint64 used = 0;
    };

    qint64 recordOffset(quint32 index) const
    {
        return qint64(m_s.headerLength) + qint64(index) * m_s.recordLength;
    }
    Window *windowFor(quint32 index);
    void writeCount();
    // Writes the records appendRecord gathered.
    void flushAppends();

    FileHandle m_file;
    DbfStructure m_s;
    quint32 m_count = 0;
    bool m_countDeferred = false;
    QByteArray m_appended;       // records gathered while deferred
    quint32 m_appendedFirst = 0; // the index of the first of them
    int m_windowRecords = 1;
    std::array<Window, 8> m_windows;
    Window *m_last = nullptr; // the window the last record came from
    quint64 m_loads = 0;      // unique in the process: see nextLoad()
    quint64 m_clock = 0;
};

} // namespace dorvane
