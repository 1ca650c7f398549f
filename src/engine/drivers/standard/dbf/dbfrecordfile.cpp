/*
 * Reads and writes a dBase table file through a small record cache. The constructor reads the
 * header and parses it with the code page named by a .cpg file beside the table, or else the
 * folder's. It rejects a record length the file cannot hold. Records are served from eight windows
 * of up to 64 KiB each, reused least-recently-used first, with m_last short-cutting reads in
 * order. m_loads changes whenever a window is read again or dropped. Appends made while the count
 * is deferred gather in m_appended, and every read, write, scan or cache drop flushes them first.
 */
#include "engine/drivers/standard/dbf/dbfrecordfile.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "engine/drivers/standard/dbf/dbfbytes.h"
#include "engine/drivers/standard/dbf/dbfcompanions.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <utility>

namespace dorvane {

namespace {

// Bytes per cache window; a 100-byte record gives 655 records per window (see m_windowRecords).
constexpr qint64 kWindowBytes = 64 * 1024;
// Bytes scanDeleted reads per chunk.
constexpr qint64 kScanBytes = 4 * 1024 * 1024;
// End-of-file mark written after the last record.
constexpr char kEndOfFile = 0x1A;

// Load numbers are unique across every record file of the process, so that
// a pointer kept from one file never passes for one of another.
quint64 nextLoad()
{
    // Pre-increment means 0, the value m_loads starts with, is never handed out.
    static std::atomic<quint64> counter{0};
    return ++counter;
}

} // namespace

namespace {

// The code page a .cpg file beside the table names (the shapefile
// convention), 0 without one; a file that names none known here is
// ignored with a warning.
int cpgCodePage(const QString &tablePath, QStringList &warnings)
{
    const QString path = findDbfCompanions(tablePath).cpg;
    if (path.isEmpty())
        return 0;
    QFile file(path);
    QByteArray text;
    if (file.open(QIODevice::ReadOnly))
        text = file.read(256);
    const QString name = QString::fromLatin1(text).section(u'\n', 0, 0).trimmed();
    const int number = CodePage::numberOfName(name);
    const CodePage *cp = number ? CodePage::byNumber(number) : nullptr;
    if (cp && cp->isAvailable())
        return number;
    // Long names are cut to 40 characters in the warning.
    const QString shown = name.size() > 40 ? name.left(40) + u'…' : name;
    warnings.append(QStringLiteral("%1: \"%2\" names no code page this program reads; the file "
                                   "is ignored.")
                        .arg(QFileInfo(path).fileName(), shown));
    return 0;
}

} // namespace

DbfRecordFile::DbfRecordFile(const QString &path, bool writable, int folderCodePage)
    : m_file(path, writable)
{
    const qint64 size = m_file.size();
    // The header length sits little-endian at bytes 8–9. The full header is read only when it is
    // longer than 32 bytes, and never past the file's end.
    QByteArray head = m_file.readAt(0, 32);
    if (head.size() == 32) {
        const int headerLength = readLe16(head.constData() + 8);
        if (headerLength > 32)
            head = m_file.readAt(0, qMin<qint64>(headerLength, size));
    }
    QStringList cpgWarnings;
    DbfReadSettings settings;
    settings.cpgCodePage = cpgCodePage(path, cpgWarnings);
    settings.folderCodePage = folderCodePage;
    m_s = parseDbfStructure(head, size, m_file.fileName(), settings);
    // Code page warnings come before those of the parse.
    m_s.warnings = cpgWarnings + m_s.warnings;
    // Records the header counts that the file does not hold: either the
    // file was cut short (what remains reads, see shortfall()), or the
    // record length is wrong, and then no record reads right.  A record
    // longer than its fields need is the length's fault.
    int fieldsEnd = 1;
    // fieldsEnd starts at 1 for the deletion flag. Fields at 1+10 and 11+5 give 16: a record
    // length of 20 the file cannot hold throws, but a length of 16 is taken as a cut-short file.
    for (const DbfField &f : m_s.fields)
        fieldsEnd = qMax(fieldsEnd, f.offset + f.length);
    const qint64 dataBytes = size - m_s.headerLength;
    if (qint64(m_s.recordCount) * m_s.recordLength > dataBytes && m_s.recordLength > fieldsEnd)
        throw DatabaseError(QStringLiteral("Cannot read table %1: the record length %2 is larger "
                                           "than the file allows (its fields take %3 bytes).")
                                .arg(m_file.fileName())
                                .arg(m_s.recordLength)
                                .arg(fieldsEnd));
    // A window holds at least one record, even when a record exceeds kWindowBytes.
    m_windowRecords = int(qMax<qint64>(1, kWindowBytes / m_s.recordLength));
    reloadCount();
}

QString DbfRecordFile::shortfall() const
{
    if (m_count >= m_s.recordCount)
        return QString();
    return QStringLiteral("%1 is cut short: the header says %2 records, the file holds %3.")
        .arg(m_file.fileName())
        .arg(m_s.recordCount)
        .arg(m_count);
}

quint32 DbfRecordFile::reloadCount()
{
    if (m_countDeferred)
        return m_count; // the header lags behind this file's own appends
    char head[8];
    if (m_file.readAt(0, head, 8) == 8)
        m_s.recordCount = readLe32(head + 4);
    // room counts whole records only, and the count is the smaller of room and the header's.
    // Header 1000, header length 130, record length 50 and size 130+45000+20 give 900, which
    // shortfall reports.
    const qint64 room = (m_file.size() - m_s.headerLength) / m_s.recordLength;
    const quint32 previous = m_count;
    m_count = quint32(qBound<qint64>(0, room, m_s.recordCount));
    // Windows may hold records past the new end, so all are dropped.
    if (m_count < previous)
        invalidateCache();
    return m_count;
}

DbfRecordFile::Window *DbfRecordFile::windowFor(quint32 index)
{
    // Windows start at multiples of m_windowRecords: with 655, index 1500 maps to 1310.
    const qint64 first = qint64(index) / m_windowRecords * m_windowRecords;
    Window *target = &m_windows[0];
    // A window at the same start is reused; otherwise the least recently used slot is taken, so
    // never-used slots (used 0) go first.
    for (Window &w : m_windows) {
        if (w.first == first) {
            if (index < w.first + w.count) {
                w.used = ++m_clock;
                return &w;
            }
            target = &w; // held fewer records than there are now
            break;
        }
        if (w.used < target->used)
            target = &w;
    }
    // The last window holds only what remains: count 1500 from 1310 gives 190.
    const int count = int(qMin<qint64>(m_windowRecords, qint64(m_count) - first));
    // Overwriting a window makes pointers into it stale, so the load number changes.
    m_loads = nextLoad();
    target->data.resize(qsizetype(count) * m_s.recordLength);
    const qint64 got =
        m_file.readAt(recordOffset(quint32(first)), target->data.data(), target->data.size());
    target->first = first;
    // A partial record at the end of the read is not counted.
    target->count = int(got / m_s.recordLength);
    target->used = ++m_clock;
    if (index >= first + target->count)
        return nullptr; // the file shrank under us
    return target;
}

const char *DbfRecordFile::record(quint32 index)
{
    flushAppends();
    if (index >= m_count)
        return nullptr;
    // Reading in order stays in one window for many records.
    Window *w = m_last;
    if (w && index >= w->first && index < w->first + w->count) {
        w->used = ++m_clock;
        return w->data.constData() + qint64(index - w->first) * m_s.recordLength;
    }
    w = windowFor(index);
    // Set even when null, so the next call takes the slow path.
    m_last = w;
    if (!w)
        return nullptr;
    return w->data.constData() + qint64(index - w->first) * m_s.recordLength;
}

const char *DbfRecordFile::reloadRecord(quint32 index)
{
    flushAppends();
    // Reading through record() first checks the range and ensures a window holds the index, so
    // fresh bytes have somewhere to go.
    const char *held = record(index);
    if (!held)
        return nullptr;
    QByteArray bytes(m_s.recordLength, Qt::Uninitialized);
    if (m_file.readAt(recordOffset(index), bytes.data(), bytes.size()) != bytes.size())
        return held; // cut short under us: what was read stays
    // Bytes are copied in place without resizing, so handed-out pointers stay valid and m_loads is
    // unchanged.
    for (Window &w : m_windows) {
        if (w.first >= 0 && index >= w.first && index < w.first + w.count)
            memcpy(w.data.data() + qint64(index - w.first) * m_s.recordLength, bytes.constData(),
                   size_t(bytes.size()));
    }
    return record(index);
}

void DbfRecordFile::writeRecord(quint32 index, const QByteArray &bytes)
{
    flushAppends();
    Q_ASSERT(bytes.size() == m_s.recordLength);
    // Cached copies are updated in place, so readers see the new bytes without a reload.
    m_file.writeAt(recordOffset(index), bytes);
    for (Window &w : m_windows) {
        if (w.first >= 0 && index >= w.first && index < w.first + w.count)
            memcpy(w.data.data() + qint64(index - w.first) * m_s.recordLength, bytes.constData(),
                   size_t(bytes.size()));
    }
}

void DbfRecordFile::appendRecord(const QByteArray &bytes)
{
    Q_ASSERT(bytes.size() == m_s.recordLength);
    if (m_countDeferred) {
        // Remembers where the gathered run starts; the header is not written while deferred.
        if (m_appended.isEmpty())
            m_appendedFirst = m_count;
        m_appended.append(bytes);
        ++m_count;
        m_s.recordCount = m_count;
        return;
    }
    // The mark after the record is overwritten by the next append.
    QByteArray withMark = bytes;
    withMark.append(kEndOfFile);
    m_file.writeAt(recordOffset(m_count), withMark);
    ++m_count;
    m_s.recordCount = m_count;
    writeCount();
}

void DbfRecordFile::setCountDeferred(bool deferred)
{
    // Flushes before the flag clears; the header count waits for touchHeader.
    if (!deferred)
        flushAppends();
    m_countDeferred = deferred;
}

void DbfRecordFile::flushAppends()
{
    if (m_appended.isEmpty())
        return;
    // The gathered run and a trailing mark go out in one write.
    m_appended.append(kEndOfFile);
    const QByteArray bytes = std::exchange(m_appended, QByteArray());
    m_file.writeAt(recordOffset(m_appendedFirst), bytes);
}

void DbfRecordFile::writeCount()
{
    const QDate today = QDate::currentDate();
    uchar head[7];
    // Bytes 1–3 hold the year minus 1900, the month and the day; bytes 4–7 hold the count.
    head[0] = uchar(today.year() - 1900);
    head[1] = uchar(today.month());
    head[2] = uchar(today.day());
    writeLe32(head + 3, m_s.recordCount);
    m_file.writeAt(1, reinterpret_cast<const char *>(head), sizeof head);
    m_s.lastUpdate = today;
}

void DbfRecordFile::touchHeader()
{
    writeCount();
}

void DbfRecordFile::writeDescriptor(int fieldIndex)
{
    const DbfField &f = m_s.fields[fieldIndex];
    char value[4];
    writeLe32(value, f.autoIncNext);
    // Offset of the autoincrement counter within the field descriptor: 40 for dBase 7, 19
    // otherwise.
    const int at = m_s.level == DbfLevel::DBase7 ? 40 : 19;
    m_file.writeAt(f.descriptorOffset + at, value, 4);
}

void DbfRecordFile::reloadDescriptor(int fieldIndex)
{
    DbfField &f = m_s.fields[fieldIndex];
    const int at = m_s.level == DbfLevel::DBase7 ? 40 : 19;
    char value[4];
    // A short read keeps the counter already held.
    if (m_file.readAt(f.descriptorOffset + at, value, 4) == 4)
        f.autoIncNext = readLe32(value);
}

void DbfRecordFile::scanDeleted(quint32 from, quint32 to, std::vector<quint32> &deleted)
{
    flushAppends();
    const int length = m_s.recordLength;
    // At least one record per chunk.
    const qint64 perChunk = qMax<qint64>(1, kScanBytes / length);
    const qint64 end = qMin(to, m_count);
    QByteArray buffer;
    for (qint64 first = from; first < end; first += perChunk) {
        const qint64 n = qMin<qint64>(perChunk, end - first);
        buffer.resize(qsizetype(n * length));
        const qint64 got =
            m_file.readAt(recordOffset(quint32(first)), buffer.data(), buffer.size());
        const char *p = buffer.constData();
        for (qint64 i = 0; i < got / length; ++i) {
            // A record is deleted when its first byte is '*'.
            if (p[i * length] == '*')
                deleted.push_back(quint32(first + i));
        }
    }
}

void DbfRecordFile::truncateToEmpty()
{
    // Gathered appends are dropped, not flushed, since every record goes.
    m_appended.clear();
    m_file.truncate(m_s.headerLength);
    const char mark = kEndOfFile;
    // Only the header stays, followed by the end-of-file mark.
    m_file.writeAt(m_s.headerLength, &mark, 1);
    m_count = 0;
    m_s.recordCount = 0;
    writeCount();
    invalidateCache();
}

void DbfRecordFile::invalidateCache()
{
    flushAppends();
    for (Window &w : m_windows)
        w.first = -1;
    m_last = nullptr;
    m_loads = nextLoad();
}

} // namespace dorvane
