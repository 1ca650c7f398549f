/*
 * Reads and writes 16-, 32- and 64-bit unsigned integers in little- or big-endian order at any
 * byte address of a buffer, through Qt's endian helpers, so no pointer needs to be aligned. The
 * char overloads cast to uchar and forward, so callers holding QByteArray data need no cast of
 * their own; the 64-bit pair exists only for big-endian char pointers.
 */
#pragma once

#include <QtEndian>

namespace dorvane {

// Fixed-width integers at unaligned positions of file buffers.

inline quint16 readLe16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}
inline quint32 readLe32(const uchar *p)
{
    return qFromLittleEndian<quint32>(p);
}
inline quint32 readBe32(const uchar *p)
{
    return qFromBigEndian<quint32>(p);
}
inline void writeLe16(uchar *p, quint16 v)
{
    qToLittleEndian(v, p);
}
inline void writeLe32(uchar *p, quint32 v)
{
    qToLittleEndian(v, p);
}
inline void writeBe32(uchar *p, quint32 v)
{
    qToBigEndian(v, p);
}

inline quint64 readBe64(const char *p)
{
    return qFromBigEndian<quint64>(p);
}

inline void writeBe64(char *p, quint64 v)
{
    qToBigEndian<quint64>(v, p);
}

inline quint16 readLe16(const char *p)
{
    return readLe16(reinterpret_cast<const uchar *>(p));
}
inline quint32 readLe32(const char *p)
{
    return readLe32(reinterpret_cast<const uchar *>(p));
}
inline quint32 readBe32(const char *p)
{
    return readBe32(reinterpret_cast<const uchar *>(p));
}
inline void writeLe16(char *p, quint16 v)
{
    writeLe16(reinterpret_cast<uchar *>(p), v);
}
inline void writeLe32(char *p, quint32 v)
{
    writeLe32(reinterpret_cast<uchar *>(p), v);
}
inline void writeBe32(char *p, quint32 v)
{
    writeBe32(reinterpret_cast<uchar *>(p), v);
}

} // namespace dorvane
