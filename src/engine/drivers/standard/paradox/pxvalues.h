#pragma once

#include "engine/currency.h"
#include "engine/drivers/standard/paradox/pxheader.h"
#include "engine/fieldtype.h"

#include <QDateTime>
#include <QVariant>
#include <bit>
#include <optional>

namespace dorvane::paradox {

// Record data is stored high byte first with the sign bit flipped (and
// negative floating-point and BCD values complemented), so that an all-zero
// field is blank and comparing raw bytes orders the values: the binary
// ("ascii") sort order of keys is a plain memcmp.

// The stored forms, read one field at a time: the table layer decodes
// through them, and so does SQL over a folder, which reads fields straight
// from the records.  Dates count days from 0001-01-01 as day 1, times
// milliseconds since midnight, timestamps milliseconds since day 0.
constexpr qint64 kJulianOffset = 1721425;
constexpr qint64 kMsPerDay = 86400000;

inline quint64 readBigEndian(const char *p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(p[i]);
    return v;
}

// Short, Long, AutoInc, Date and Time fields of size bytes: two's
// complement with the top bit flipped.
inline qint64 storedInteger(const char *p, int size)
{
    const quint64 top = quint64(1) << (8 * size - 1);
    const quint64 raw = readBigEndian(p, size) ^ top;
    return raw & top ? qint64(raw | ~(top | (top - 1))) : qint64(raw);
}

// Number, Money and Timestamp fields: an IEEE double with the sign bit
// flipped, negative values complemented.
inline double storedDouble(const char *p)
{
    quint64 bits = readBigEndian(p, 8);
    bits = bits & 0x8000000000000000ull ? bits ^ 0x8000000000000000ull : ~bits;
    return std::bit_cast<double>(bits);
}

// The values of non-blank fields; an invalid date or time, or nullopt,
// where the bytes hold no value of the type.
inline QDate storedDate(const char *p)
{
    return QDate::fromJulianDay(storedInteger(p, 4) + kJulianOffset);
}
QTime storedTime(const char *p);
std::optional<QDateTime> storedTimestamp(const char *p);
std::optional<Currency> storedMoney(const char *p);

FieldType engineType(PxType type);
// The file type and byte size for an engine field; throws DatabaseError for
// a type or size the format cannot hold.
PxField pxFieldFor(const QString &name, FieldType type, int size, int precision);

// Fixed-size fields (everything except blobs).  out is overwritten in place
// (see record.h); malformed bytes read as null rather than failing.
void decodeValue(const PxField &f, const char *data, const CodePage *cp, QVariant &out);
// Throws DatabaseError when the value does not fit the field (too long
// text, an integer the format reserves for blank, digits beyond a BCD
// field).  value has the field's value type already, or is null.
void encodeValue(const PxField &f, const QVariant &value, const CodePage *cp, char *data);

bool isBlank(const char *data, int size);

// Data-block helpers shared by data and index files: a block starts with
// next and previous block numbers and the offset of its last record.
constexpr int kBlockHeader = 6;
inline int blockRecordCount(const char *block, int recordSize)
{
    const int last = les16(block + 4);
    return last < 0 ? 0 : last / recordSize + 1;
}

// Modified big-endian shorts of index records (block numbers, counts).
quint16 readIndexShort(const char *p);
void writeIndexShort(char *p, quint16 v);

} // namespace dorvane::paradox
