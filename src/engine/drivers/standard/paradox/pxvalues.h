#pragma once

#include "engine/drivers/standard/paradox/pxheader.h"
#include "engine/fieldtype.h"

#include <QVariant>

namespace dorvane::paradox {

// Record data is stored high byte first with the sign bit flipped (and
// negative floating-point and BCD values complemented), so that an all-zero
// field is blank and comparing raw bytes orders the values: the binary
// ("ascii") sort order of keys is a plain memcmp.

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
