#pragma once

// Enumerations kept in slots wider than they are (an alignment in an int16,
// a pen style in an int32): written zero-extended, read back from the
// slot's low byte.  Reading checks the value against the enumeration, so a
// damaged record is refused instead of becoming an unknown member.

#include "common/streams.h"

namespace dorvane::slotio {

inline int lowByteUpTo(qint32 slot, int last)
{
    const int value = slot & 0xFF;
    if (value > last)
        throwStreamReadError();
    return value;
}

template <class E> void writeEnum16(E value, QIODevice &stream)
{
    WriteInt16(qint16(quint8(value)), stream);
}

template <class E> void writeEnum32(E value, QIODevice &stream)
{
    WriteInt32(qint32(quint8(value)), stream);
}

template <class E> E readEnum16(QIODevice &stream, E last)
{
    return E(lowByteUpTo(quint16(ReadInt16(stream)), int(last)));
}

template <class E> E readEnum32(QIODevice &stream, E last)
{
    return E(lowByteUpTo(ReadInt32(stream), int(last)));
}

} // namespace dorvane::slotio
