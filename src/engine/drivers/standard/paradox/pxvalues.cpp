/*
 * Converts between engine values and the bytes of Paradox fields, and maps field types both ways.
 * Integers are stored big-endian with the sign bit flipped, and doubles are transformed as whole
 * bit patterns, so stored bytes compare in value order under memcmp. An all-zero field is blank
 * and reads as null. decodeValue and encodeValue dispatch on the field type. encodeValue
 * zero-fills first, so a null value or an unhandled type leaves the field blank. pxFieldFor checks
 * requested sizes and chooses the stored layout for each engine type.
 */
#include "engine/drivers/standard/paradox/pxvalues.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "common/exactdecimal.h"
#include "engine/currency.h"
#include "engine/record.h"

#include <QDateTime>
#include <bit>
#include <cmath>
#include <cstring>

namespace dorvane::paradox {

namespace {

// Writes the low size bytes of v, most significant first: size 2 with v 0x1234 gives 12 34.
void writeBig(char *p, int size, quint64 v)
{
    for (int i = size - 1; i >= 0; --i) {
        p[i] = char(v & 0xFF);
        v >>= 8;
    }
}

// Integers: two's complement with the top bit flipped.  The lowest value
// of the size would be all zeros, which is blank, so it is out of range
// like the values that do not fit the size at all.
void writeInteger(const PxField &f, char *p, qint64 v)
{
    // For size 2, top is 0x8000 and high is 32767, so 5 stores 80 05 and -5 stores 7F FB; -32768
    // would be 00 00, which is blank.
    const quint64 top = quint64(1) << (8 * f.size - 1);
    const qint64 high = qint64(top - 1);
    if (v < -high || v > high)
        throw DatabaseError(
            QStringLiteral("Value %1 cannot be stored in field %2.").arg(v).arg(f.name),
            DatabaseErrorKind::OutOfRange);
    writeBig(p, f.size, (quint64(v) & (top | (top - 1))) ^ top);
}

void writeDouble(char *p, double v)
{
    quint64 bits = std::bit_cast<quint64>(v);
    // Negative doubles have every bit inverted and the others just the sign bit set, so larger
    // values give larger byte strings; 0.0 becomes 0x8000000000000000.
    bits = bits & 0x8000000000000000ull ? ~bits : bits ^ 0x8000000000000000ull;
    writeBig(p, 8, bits);
}

void decodeBcd(const PxField &f, const char *p, QVariant &out)
{
    // A cleared top bit in the first byte marks a negative value, whose digit nibbles are stored
    // as 15 minus the digit.
    const bool negative = (quint8(p[0]) & 0x80) == 0;
    // The digits as one integer, scaled by one exact operation when it can
    // be: the value reading the digits as text would give, without the text.
    std::uint64_t digits = 0;
    bool exact = true;
    // The 32 digits start at the second byte, high nibble first; a nibble above 9 makes the whole
    // value null.
    for (int i = 0; i < 32 && exact; ++i) {
        quint8 nibble = quint8(p[1 + i / 2]);
        nibble = i % 2 == 0 ? nibble >> 4 : nibble & 0x0F;
        if (negative)
            nibble = 0x0F - nibble;
        if (nibble > 9) {
            assignNull(out);
            return;
        }
        // Accumulation stops once appendExactDigit reports that the digits no longer fit exactly.
        exact = appendExactDigit(digits, nibble);
    }
    if (exact) {
        // With 2 decimals, digits ending in 12345 give 123.45.
        if (const std::optional<double> v = exactDecimal(digits, -f.decimals)) {
            assignValue(out, negative ? -*v : *v);
            return;
        }
    }
    // The fallback writes the digits as text with the point after 32 − decimals digits (30 for 2
    // decimals) and parses it; text that fails to parse gives null.
    QByteArray text;
    text.reserve(36);
    if (negative)
        text.append('-');
    const int intDigits = 32 - f.decimals;
    for (int i = 0; i < 32; ++i) {
        quint8 nibble = quint8(p[1 + i / 2]);
        nibble = i % 2 == 0 ? nibble >> 4 : nibble & 0x0F;
        if (negative)
            nibble = 0x0F - nibble;
        if (nibble > 9) {
            assignNull(out);
            return;
        }
        if (i == intDigits)
            text.append('.');
        text.append(char('0' + nibble));
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (ok)
        assignValue(out, v);
    else
        assignNull(out);
}

void encodeBcd(const PxField &f, double v, char *p)
{
    if (!std::isfinite(v))
        throw DatabaseError(QStringLiteral("Value cannot be stored in field %1.").arg(f.name),
                            DatabaseErrorKind::OutOfRange);
    // Takes the digits of |v| rounded to f.decimals places, without the point: 1.5 with 2 decimals
    // gives "150".
    QByteArray text = QByteArray::number(std::fabs(v), 'f', f.decimals);
    text.replace('.', QByteArray());
    if (text.size() > 32)
        throw DatabaseError(QStringLiteral("Value too large for field %1.").arg(f.name),
                            DatabaseErrorKind::OutOfRange);
    // A value that rounds to all zeros is stored as positive, so -0.001 at 2 decimals becomes
    // plain zero.
    const bool negative = v < 0 && text.count('0') != text.size();
    // The digits are left-padded with zeros to 32.
    text = QByteArray(32 - text.size(), '0') + text;
    std::memset(p, 0, kBcdSize);
    // The first byte holds the sign bit and the decimals. For negatives, inverting every byte
    // clears that bit and turns each digit into 15 minus the digit, as decodeBcd expects.
    p[0] = char(0x80 | f.decimals);
    for (int i = 0; i < 32; ++i) {
        const quint8 digit = quint8(text[i] - '0');
        p[1 + i / 2] = char(quint8(p[1 + i / 2]) | (i % 2 == 0 ? digit << 4 : digit));
    }
    if (negative) {
        for (int i = 0; i < kBcdSize; ++i)
            p[i] = char(~quint8(p[i]));
    }
}

DatabaseError unsupported(const QString &name, FieldType type)
{
    return DatabaseError(QStringLiteral("Field %1: type %2 cannot be stored in a Paradox table.")
                             .arg(name, fieldTypeName(type)));
}

} // namespace

// The value counts milliseconds since midnight; anything outside one day gives an invalid time,
// which decodeValue turns into null.
QTime storedTime(const char *p)
{
    const qint64 ms = storedInteger(p, 4);
    return ms >= 0 && ms < kMsPerDay ? QTime::fromMSecsSinceStartOfDay(int(ms)) : QTime();
}

// Milliseconds in a double: whole days are shifted by kJulianOffset to a Julian day, and the
// remainder is the time of day. Negative, non-finite or very large values read as absent.
std::optional<QDateTime> storedTimestamp(const char *p)
{
    const double v = storedDouble(p);
    if (!std::isfinite(v) || v < 0 || v > 4.0e17)
        return std::nullopt;
    const qint64 total = qint64(std::llround(v));
    const qint64 days = total / kMsPerDay;
    return QDateTime(QDate::fromJulianDay(days + kJulianOffset),
                     QTime::fromMSecsSinceStartOfDay(int(total - days * kMsPerDay)));
}

// Non-finite values, or those of magnitude 9e14 or more, read as absent.
std::optional<Currency> storedMoney(const char *p)
{
    const double v = storedDouble(p);
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e14)
        return std::nullopt;
    return Currency::fromDouble(v);
}

bool isBlank(const char *data, int size)
{
    for (int i = 0; i < size; ++i)
        if (data[i] != 0)
            return false;
    return true;
}

// The inverse of writeIndexShort: stored 80 03 reads as 3.
quint16 readIndexShort(const char *p)
{
    return quint16(readBigEndian(p, 2) ^ 0x8000);
}

void writeIndexShort(char *p, quint16 v)
{
    writeBig(p, 2, quint16(v ^ 0x8000));
}

// Codes not matched by any case map to Unknown.
FieldType engineType(PxType type)
{
    switch (type) {
    case PxType::Alpha:
        return FieldType::String;
    case PxType::Date:
        return FieldType::Date;
    case PxType::Short:
        return FieldType::SmallInt;
    case PxType::Long:
        return FieldType::Integer;
    case PxType::Money:
        return FieldType::Currency;
    case PxType::Number:
        return FieldType::Float;
    case PxType::Logical:
        return FieldType::Boolean;
    case PxType::Memo:
        return FieldType::Memo;
    case PxType::Blob:
        return FieldType::Blob;
    case PxType::FmtMemo:
        return FieldType::FmtMemo;
    case PxType::Ole:
        return FieldType::ParadoxOle;
    case PxType::Graphic:
        return FieldType::Graphic;
    case PxType::Time:
        return FieldType::Time;
    case PxType::Timestamp:
        return FieldType::DateTime;
    case PxType::AutoInc:
        return FieldType::AutoInc;
    case PxType::Bcd:
        return FieldType::BCD;
    case PxType::Bytes:
        return FieldType::Bytes;
    }
    return FieldType::Unknown;
}

PxField pxFieldFor(const QString &name, FieldType type, int size, int precision)
{
    PxField f;
    f.name = name;
    // Sets the type and byte size and returns a copy of f.
    auto fixed = [&](PxType t, int bytes) {
        f.type = t;
        f.size = bytes;
        return f;
    };
    // Throws for any byte count outside low to high.
    auto sized = [&](PxType t, int low, int high, int bytes) {
        if (bytes < low || bytes > high)
            throw DatabaseError(QStringLiteral("Field %1: size %2 is out of range (%3 to %4).")
                                    .arg(name)
                                    .arg(bytes)
                                    .arg(low)
                                    .arg(high));
        return fixed(t, bytes);
    };
    // A blob's size is its leader; memos keep at least one byte there.
    auto blob = [&](PxType t, int low) {
        // A memo asked for with size 0 gets a 1-byte leader plus kBlobPointerSize; other blobs may
        // have a leader of 0 bytes.
        sized(t, low, 240, low > 0 ? qMax(size, low) : size);
        f.size += kBlobPointerSize;
        return f;
    };
    // A field name must be 1 to 25 characters long.
    if (name.isEmpty() || name.size() > 25)
        throw DatabaseError(QStringLiteral("Invalid field name '%1'.").arg(name));
    switch (type) {
    case FieldType::String:
        return sized(PxType::Alpha, 1, 255, size);
    case FieldType::SmallInt:
        return fixed(PxType::Short, 2);
    case FieldType::Integer:
    // Word is stored as a 4-byte Long.
    case FieldType::Word:
        return fixed(PxType::Long, 4);
    case FieldType::AutoInc:
        return fixed(PxType::AutoInc, 4);
    case FieldType::Boolean:
        return fixed(PxType::Logical, 1);
    case FieldType::Float:
        return fixed(PxType::Number, 8);
    case FieldType::Currency:
        return fixed(PxType::Money, 8);
    // For BCD the size argument gives the decimals, 0 to 32; the stored size is always kBcdSize.
    case FieldType::BCD:
        if (size < 0 || size > 32)
            throw DatabaseError(QStringLiteral("Field %1: BCD decimals out of range.").arg(name));
        f.decimals = size;
        return fixed(PxType::Bcd, kBcdSize);
    case FieldType::Date:
        return fixed(PxType::Date, 4);
    case FieldType::Time:
        return fixed(PxType::Time, 4);
    case FieldType::DateTime:
        return fixed(PxType::Timestamp, 8);
    case FieldType::Bytes:
        return sized(PxType::Bytes, 1, 255, size);
    case FieldType::Memo:
        return blob(PxType::Memo, 1);
    case FieldType::FmtMemo:
        return blob(PxType::FmtMemo, 1);
    case FieldType::Blob:
    case FieldType::TypedBinary:
        return blob(PxType::Blob, 0);
    case FieldType::Graphic:
        return blob(PxType::Graphic, 0);
    case FieldType::ParadoxOle:
    case FieldType::DBaseOle:
        return blob(PxType::Ole, 0);
    default:
        throw unsupported(name, type);
    }
}

void decodeValue(const PxField &f, const char *p, const CodePage *cp, QVariant &out)
{
    // An all-zero field is null whatever its type; encoded integers and logicals never come out as
    // all zeros.
    if (isBlank(p, f.size)) {
        assignNull(out);
        return;
    }
    switch (f.type) {
    case PxType::Alpha: {
        // Text ends at the first zero byte or at the end of the field.
        const int length = int(qstrnlen(p, size_t(f.size)));
        if (cp->isSingleByte() && out.metaType() == QMetaType::fromType<QString>()) {
            assignText(out, cp->decode(QByteArrayView(p, length)));
        } else {
            out = cp->decode(QByteArrayView(p, length));
        }
        return;
    }
    case PxType::Short:
    case PxType::Long:
    case PxType::AutoInc:
        // Stored Short, Long and AutoInc values are at most 4 bytes long and are read into an int.
        assignValue(out, int(storedInteger(p, f.size)));
        return;
    case PxType::Date: {
        const QDate d = storedDate(p);
        if (d.isValid())
            assignValue(out, d);
        else
            assignNull(out);
        return;
    }
    case PxType::Time: {
        const QTime t = storedTime(p);
        if (t.isValid())
            assignValue(out, t);
        else
            assignNull(out);
        return;
    }
    case PxType::Number:
        assignValue(out, storedDouble(p));
        return;
    case PxType::Money:
        if (const auto money = storedMoney(p))
            assignValue(out, *money);
        else
            assignNull(out);
        return;
    case PxType::Timestamp:
        if (const auto dt = storedTimestamp(p))
            assignValue(out, *dt);
        else
            assignNull(out);
        return;
    case PxType::Logical:
        // Any nonzero low seven bits read as true; encodeValue writes 0x81 for true and 0x80 for
        // false.
        assignValue(out, (quint8(p[0]) & 0x7F) != 0);
        return;
    case PxType::Bcd:
        decodeBcd(f, p, out);
        return;
    case PxType::Bytes:
        assignBytes(out, p, f.size);
        return;
    default:
        assignNull(out);
        return;
    }
}

void encodeValue(const PxField &f, const QVariant &value, const CodePage *cp, char *p)
{
    std::memset(p, 0, size_t(f.size));
    if (!value.isValid() || value.isNull())
        return;
    switch (f.type) {
    case PxType::Alpha: {
        const QByteArray bytes = cp->encode(value.toString());
        // Length is checked in encoded bytes, so a multibyte code page can refuse a string of
        // fewer than f.size characters.
        if (bytes.size() > f.size)
            throw DatabaseError(
                QStringLiteral("Value too long for field %1 (%2 characters at most).")
                    .arg(f.name)
                    .arg(f.size),
                DatabaseErrorKind::ValueTooLong);
        std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        return;
    }
    case PxType::Short:
    case PxType::Long:
    case PxType::AutoInc:
        writeInteger(f, p, value.toLongLong());
        return;
    case PxType::Date:
        // A date is stored as a day number counted from kJulianOffset.
        writeInteger(f, p, value.toDate().toJulianDay() - kJulianOffset);
        return;
    case PxType::Time:
        writeInteger(f, p, value.toTime().msecsSinceStartOfDay());
        return;
    case PxType::Number:
        writeDouble(p, value.toDouble());
        return;
    case PxType::Money:
        writeDouble(p, value.metaType() == QMetaType::fromType<Currency>()
                           ? value.value<Currency>().toDouble()
                           : value.toDouble());
        return;
    case PxType::Timestamp: {
        const QDateTime dt = value.toDateTime();
        const qint64 days = dt.date().toJulianDay() - kJulianOffset;
        // Timestamps before day 1 of that count are refused.
        if (days < 1)
            throw DatabaseError(QStringLiteral("Value out of range for field %1.").arg(f.name),
                                DatabaseErrorKind::OutOfRange);
        writeDouble(p, double(days) * double(kMsPerDay) + dt.time().msecsSinceStartOfDay());
        return;
    }
    case PxType::Logical:
        p[0] = char(value.toBool() ? 0x81 : 0x80);
        return;
    case PxType::Bcd:
        encodeBcd(f, value.toDouble(), p);
        return;
    case PxType::Bytes: {
        const QByteArray bytes = value.toByteArray();
        if (bytes.size() > f.size)
            throw DatabaseError(QStringLiteral("Value too long for field %1 (%2 bytes at most).")
                                    .arg(f.name)
                                    .arg(f.size),
                                DatabaseErrorKind::ValueTooLong);
        std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        return;
    }
    default:
        return;
    }
}

} // namespace dorvane::paradox
