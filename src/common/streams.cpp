#include "common/streams.h"

#include "common/codepage.h"

#include <QtEndian>
#include <cstring>

namespace dorvane {

void throwStreamReadError()
{
    throw StreamError(QString::fromLatin1(kStreamReadError));
}

void throwStreamWriteError()
{
    throw StreamError(QString::fromLatin1(kStreamWriteError));
}

qint64 bytesLeft(const QIODevice &stream)
{
    if (stream.isSequential())
        return -1;
    return std::max<qint64>(0, stream.size() - stream.pos());
}

namespace {

// Reads exactly n bytes.  The length is checked against what the device
// holds before anything is allocated, so that a damaged length cannot make
// the program reserve gigabytes; a sequential device is read in bounded
// pieces for the same reason.
QByteArray readExact(QIODevice &s, qint64 n)
{
    if (n < 0)
        throwStreamReadError();
    if (n == 0)
        return QByteArray();
    if (!s.isSequential()) {
        if (bytesLeft(s) < n)
            throwStreamReadError();
        QByteArray out = s.read(n);
        if (out.size() != n)
            throwStreamReadError();
        return out;
    }
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray out;
    while (out.size() < n) {
        const qint64 want = std::min(kPiece, n - out.size());
        const QByteArray piece = s.read(want);
        if (piece.isEmpty() && !s.waitForReadyRead(0))
            throwStreamReadError();
        out.append(piece);
    }
    return out;
}

void readInto(QIODevice &s, void *dst, qint64 n)
{
    if (s.read(static_cast<char *>(dst), n) != n)
        throwStreamReadError();
}

void writeAll(QIODevice &s, const void *src, qint64 n)
{
    if (n == 0)
        return;
    if (s.write(static_cast<const char *>(src), n) != n)
        throwStreamWriteError();
}

} // namespace

void WriteByte(quint8 value, QIODevice &s)
{
    writeAll(s, &value, 1);
}

quint8 ReadByte(QIODevice &s)
{
    quint8 v = 0;
    readInto(s, &v, 1);
    return v;
}

void WriteInt16(qint16 value, QIODevice &s)
{
    const qint16 le = qToLittleEndian(value);
    writeAll(s, &le, 2);
}

qint16 ReadInt16(QIODevice &s)
{
    qint16 le = 0;
    readInto(s, &le, 2);
    return qFromLittleEndian(le);
}

void WriteInt32(qint32 value, QIODevice &s)
{
    const qint32 le = qToLittleEndian(value);
    writeAll(s, &le, 4);
}

qint32 ReadInt32(QIODevice &s)
{
    qint32 le = 0;
    readInto(s, &le, 4);
    return qFromLittleEndian(le);
}

void WriteDouble(double value, QIODevice &s)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    bits = qToLittleEndian(bits);
    writeAll(s, &bits, 8);
}

double ReadDouble(QIODevice &s)
{
    quint64 bits = 0;
    readInto(s, &bits, 8);
    bits = qFromLittleEndian(bits);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void WritePair(std::pair<qint32, qint32> value, QIODevice &s)
{
    WriteInt32(value.first, s);
    WriteInt32(value.second, s);
}

std::pair<qint32, qint32> ReadPair(QIODevice &s)
{
    const qint32 a = ReadInt32(s);
    const qint32 b = ReadInt32(s);
    return {a, b};
}

void WriteBlock(const QByteArray &block, QIODevice &s)
{
    writeAll(s, block.constData(), block.size());
}

void WriteBlock(const char *data, qint64 length, QIODevice &s)
{
    writeAll(s, data, length);
}

QByteArray ReadBlock(qint64 length, QIODevice &s)
{
    return readExact(s, length);
}

void WriteShortStr(const QString &text, QIODevice &s)
{
    // The cut counts bytes of the code page and never splits a character.
    const QByteArray bytes = CodePage::system().encodeTruncated(text, 255);
    WriteByte(static_cast<quint8>(bytes.size()), s);
    writeAll(s, bytes.constData(), bytes.size());
}

QString ReadShortStr(QIODevice &s)
{
    const quint8 n = ReadByte(s);
    if (n == 0)
        return QString();
    return fromSystemCp(readExact(s, n));
}

void WriteLongStr(const QString &text, QIODevice &s)
{
    const QByteArray bytes = CodePage::system().encodeTruncated(text, 65535);
    const quint16 le = qToLittleEndian(static_cast<quint16>(bytes.size()));
    writeAll(s, &le, 2);
    writeAll(s, bytes.constData(), bytes.size());
}

QString ReadLongStr(QIODevice &s)
{
    quint16 le = 0;
    readInto(s, &le, 2);
    const quint16 n = qFromLittleEndian(le);
    if (n == 0)
        return QString();
    return fromSystemCp(readExact(s, n));
}

void WriteStrings(const QStringList &list, QIODevice &s)
{
    WriteInt32(static_cast<qint32>(list.size()), s);
    for (const QString &item : list)
        WriteShortStr(item, s);
}

void ReadStrings(QStringList &list, QIODevice &s)
{
    const qint32 count = ReadInt32(s);
    // Every item takes at least its length byte.
    const qint64 left = bytesLeft(s);
    if (count < 0 || (left >= 0 && count > left))
        throwStreamReadError();
    QStringList items;
    items.reserve(left >= 0 ? count : std::min<qint32>(count, 4096));
    for (qint32 i = 0; i < count; ++i)
        items.append(ReadShortStr(s));
    list = items;
}

} // namespace dorvane
