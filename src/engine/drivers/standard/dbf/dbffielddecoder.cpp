/*
 * Turns one field's bytes in a raw record into a QVariant. The constructor reads the stored type
 * letter and the engine type once and fixes a Kind, plus where the field's Visual FoxPro null and
 * varlength bits sit. decode() then switches on that Kind, and numericValue, dayNumber, logical
 * and memoBlock give single values without a QVariant. Text goes through the shared TextDecoder,
 * memo contents through the DbfMemoFile passed in, and unreadable numbers are marked in the shared
 * DbfReadState.
 */
#include "engine/drivers/standard/dbf/dbffielddecoder.h"

#include "common/codepage.h"
#include "engine/currency.h"
#include "engine/drivers/standard/dbf/dbfbytes.h"
#include "engine/drivers/standard/dbf/dbfmemofile.h"
#include "engine/drivers/standard/dbf/keyexpression.h"
#include "engine/record.h"

#include <QDateTime>
#include <charconv>
#include <cmath>
#include <cstring>

namespace dorvane {

namespace {

// Only spaces or NULs; a zero length counts as blank.
bool isBlank(const char *p, int n)
{
    for (int i = 0; i < n; ++i) {
        if (p[i] != ' ' && p[i] != '\0')
            return false;
    }
    return true;
}

QDateTime fromJulianAndMs(qint64 jd, qint64 ms)
{
    // A Julian day of 0 or less, an invalid date, or a time outside one day all read as an invalid
    // QDateTime, which becomes null.
    if (jd <= 0)
        return QDateTime();
    const QDate date = QDate::fromJulianDay(jd);
    if (!date.isValid() || ms < 0 || ms >= 86400000)
        return QDateTime();
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

void assignDateTime(QVariant &out, const QDateTime &dt)
{
    if (dt.isValid())
        assignValue(out, dt);
    else
        assignNull(out);
}

} // namespace

DbfFieldDecoder::DbfFieldDecoder(const DbfStructure &s, const DbfField &f, const TextDecoder &text,
                                 const DbfReadState &state)
    : m_text(text), m_state(state), m_offset(f.offset), m_length(f.length)
{
    // Bits exist only when the table has a null flags field: bit 10 lies one byte past its offset,
    // with mask 0x04.
    if (s.nullFlagsField >= 0) {
        const int flags = s.fields[s.nullFlagsField].offset;
        if (f.nullBit >= 0) {
            m_nullByte = flags + f.nullBit / 8;
            m_nullMask = quint8(1 << (f.nullBit % 8));
        }
        if (f.varLengthBit >= 0) {
            m_varByte = flags + f.varLengthBit / 8;
            m_varMask = quint8(1 << (f.varLengthBit % 8));
        }
    }
    const bool text8 = f.def.type == FieldType::String;
    switch (f.type) {
    case 'C':
        m_kind = f.def.type == FieldType::Bytes ? Kind::Bytes : Kind::Text;
        return;
    case 'V':
    case 'Q':
        m_kind = text8 ? Kind::VarText : Kind::VarBytes;
        return;
    case 'N':
    case 'F':
        m_kind = Kind::Number;
        m_integer = isIntegerType(f.def.type);
        m_large = f.def.type == FieldType::BCD;
        return;
    case 'D':
        m_kind = Kind::Date;
        return;
    case 'L':
        m_kind = Kind::Logical;
        return;
    case 'I':
        // 'I' is big-endian with a flipped sign bit in dBASE 7 and plain little-endian elsewhere.
        m_kind = s.level == DbfLevel::DBase7 ? Kind::SortableInteger : Kind::LittleEndianInteger;
        return;
    case '+':
        m_kind = Kind::SortableInteger;
        return;
    case 'O':
        m_kind = Kind::SortableDouble;
        return;
    case 'Y':
        m_kind = Kind::Currency;
        return;
    case 'T':
        m_kind = Kind::LittleEndianDateTime;
        return;
    case '@':
        m_kind = Kind::SortableDateTime;
        return;
    default:
        break;
    }
    // A 'B' field whose def is Float holds a binary double; other memo-like fields read as text
    // only when their def is Memo.
    if (f.def.type == FieldType::Float && f.type == 'B')
        m_kind = Kind::LittleEndianDouble;
    else if (f.isMemo())
        m_kind = f.def.type == FieldType::Memo ? Kind::MemoText : Kind::MemoBytes;
    else
        m_kind = Kind::Bytes; // a type this layer does not know: its bytes
}

DbfNumber DbfFieldDecoder::parseOther(const char *p, int n)
{
    // Longer numbers, a decimal comma, exponents, and what is no number at
    // all.
    DbfNumber result;
    result.kind = DbfNumber::Invalid;
    // Leading blanks and one plus sign are skipped and trailing blanks trimmed. Anything of 64
    // characters or more is refused. " 1,5 " reads as 1.5, and "-12" reads as an exact integer.
    int b = 0;
    while (b < n && (p[b] == ' ' || p[b] == '\0'))
        ++b;
    if (b < n && p[b] == '+')
        ++b;
    const int len = trimmedLength(p, n) - b;
    char buf[64];
    if (len <= 0 || len >= int(sizeof buf))
        return result;
    std::memcpy(buf, p + b, size_t(len));
    bool whole = true;
    for (int i = 0; i < len; ++i) {
        if (buf[i] == ',')
            buf[i] = '.';
        whole = whole && ((buf[i] >= '0' && buf[i] <= '9') || (i == 0 && buf[i] == '-'));
    }
    // Whole numbers of up to 64 bits stay exact.
    if (whole) {
        qint64 integer = 0;
        const auto parsed = std::from_chars(buf, buf + len, integer);
        // A whole number beyond 64 bits fails here and falls through to the double reading.
        if (parsed.ec == std::errc() && parsed.ptr == buf + len) {
            result.kind = DbfNumber::Integer;
            result.integer = integer;
            result.value = double(integer);
            return result;
        }
    }
    // Digits only where the number starts: from_chars would take "nan",
    // "inf" and hexadecimal "0x" forms too.
    const int first = buf[0] == '-' ? 1 : 0;
    // A lone "-" gives first equal to len and stays Invalid.
    if (first >= len || !((buf[first] >= '0' && buf[first] <= '9') || buf[first] == '.'))
        return result;
    double value = 0;
    const auto parsed = std::from_chars(buf, buf + len, value, std::chars_format::general);
    // Trailing characters or an infinite result leave the number Invalid.
    if (parsed.ec == std::errc() && parsed.ptr == buf + len && std::isfinite(value)) {
        result.kind = DbfNumber::Real;
        result.value = value;
    }
    return result;
}

double DbfFieldDecoder::dBase7Double(const char *p)
{
    // Positive values have the sign bit set, the other bits as they are.
    // Negative ones come in two forms: every bit complemented, so that the
    // bytes sort like the values (as index keys are kept), or only the
    // sign bit cleared, as dBASE 7 describes its numbers and as Visual
    // FoxPro and other writers store them.  The two tell apart by the value
    // each gives: a writer's number has a short decimal form, and read the
    // other way it has a long one (-1 would read -3.9999999999999996).  On
    // a tie the sign-bit form wins, the one this program writes.
    const quint64 bits = readBe64(p);
    auto asDouble = [](quint64 b) {
        double d;
        std::memcpy(&d, &b, 8);
        return d;
    };
    if (bits >> 63)
        return asDouble(bits & ~(quint64(1) << 63));
    const double signOnly = asDouble(bits | (quint64(1) << 63));
    const double complemented = asDouble(~bits);
    auto digits = [](double d) {
        // A reading that is not finite counts as 1000 digits, so it never wins over a finite one.
        if (!std::isfinite(d))
            return 1000;
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
        // Significant digits: the mantissa without its sign and point.
        int n = 0;
        for (const char *c = buf; c < r.ptr && *c != 'e'; ++c)
            n += *c >= '0' && *c <= '9';
        return n;
    };
    return digits(complemented) < digits(signOnly) ? complemented : signOnly;
}

std::optional<double> DbfFieldDecoder::numericValue(const char *record) const
{
    if (isNull(record))
        return std::nullopt;
    const DbfNumber n = number(record);
    switch (n.kind) {
    case DbfNumber::Integer:
        return n.value;
    case DbfNumber::Real:
        // Integer fields round real readings: 12.6 gives 13.
        return m_integer ? double(int(std::llround(n.value))) : n.value;
    default:
        return std::nullopt;
    }
}

bool DbfFieldDecoder::dateParts(const char *record, int &year, int &month, int &day) const
{
    if (m_length < 8)
        return false;
    const char *p = bytes(record);
    int v = 0;
    // v holds the eight digits as one number; the year is v/10000, the month the next two digits,
    // the day the last two. An impossible day such as the 30th of February fails QDate::isValid.
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    year = v / 10000;
    month = v / 100 % 100;
    day = v % 100;
    return QDate::isValid(year, month, day);
}

std::optional<qint64> DbfFieldDecoder::dayNumber(const char *record) const
{
    int year = 0;
    int month = 0;
    int day = 0;
    if (isNull(record) || !dateParts(record, year, month, day))
        return std::nullopt;
    return QDate(year, month, day).toJulianDay();
}

std::optional<bool> DbfFieldDecoder::logical(const char *record) const
{
    // Only the first byte counts; '?', a blank or anything else reads as null.
    switch (*bytes(record)) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
        return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
        return false;
    default:
        return std::nullopt;
    }
}

quint32 DbfFieldDecoder::memoBlock(const char *record) const
{
    const char *p = bytes(record);
    // A 4-byte field holds a binary little-endian block. Wider fields hold decimal digits among
    // blanks, and any other character or a value past 0x7FFFFFFF gives 0, read as no memo.
    if (m_length == 4)
        return readLe32(p);
    quint32 block = 0;
    for (int i = 0; i < m_length; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            block = block * 10 + quint32(c - '0');
            if (block > 0x7FFFFFFF)
                return 0;
        } else if (c != ' ' && c != '\0') {
            return 0;
        }
    }
    return block;
}

void DbfFieldDecoder::decode(const char *record, QVariant &out, const DbfMemoFile *memo) const
{
    // The null flag comes before any Kind, so a flagged field reads as null whatever its bytes.
    if (isNull(record)) {
        assignNull(out);
        return;
    }
    const char *p = bytes(record);
    switch (m_kind) {
    case Kind::Text: {
        // Trailing blanks are dropped, and an all-blank field reads as null.
        const int size = trimmedLength(p, m_length);
        if (size == 0)
            assignNull(out);
        else
            m_text.decode(p, size, out);
        return;
    }
    case Kind::Bytes:
        assignBytes(out, p, m_length);
        return;
    case Kind::VarText:
    case Kind::VarBytes: {
        int size = m_length;
        // With the varlength bit set, the last byte holds the used length, capped at length − 1 so
        // it is never read as data: length 10 with a last byte of 4 gives 4 bytes.
        if (m_varMask && (uchar(record[m_varByte]) & m_varMask))
            size = qMin<int>(uchar(p[m_length - 1]), m_length - 1);
        if (m_kind == Kind::VarText)
            m_text.decode(p, size, out);
        else
            assignBytes(out, p, size);
        return;
    }
    case Kind::Number: {
        const DbfNumber n = number(record);
        // Blank and unreadable both read as null; only unreadable sets the mark that
        // takeUnreadable reports.
        if (n.kind == DbfNumber::Blank || n.kind == DbfNumber::Invalid) {
            if (n.kind == DbfNumber::Invalid)
                m_state.unreadable = true;
            assignNull(out);
        } else if (m_large) {
            if (n.kind == DbfNumber::Integer)
                assignValue(out, qlonglong(n.integer));
            else
                assignValue(out, n.value);
        } else if (!m_integer)
            assignValue(out, n.value);
        else if (n.kind == DbfNumber::Integer)
            assignValue(out, int(n.integer));
        else
            assignValue(out, int(std::llround(n.value)));
        return;
    }
    case Kind::Date: {
        int year = 0;
        int month = 0;
        int day = 0;
        if (dateParts(record, year, month, day))
            assignValue(out, QDate(year, month, day));
        else
            assignNull(out);
        return;
    }
    case Kind::Logical:
        if (const auto b = logical(record))
            assignValue(out, *b);
        else
            assignNull(out);
        return;
    case Kind::LittleEndianInteger:
        assignValue(out, int(qint32(readLe32(p))));
        return;
    case Kind::SortableInteger:
        // Big-endian with the sign bit flipped, so bytes sort like values: 0x80000001 reads as 1
        // and 0x7FFFFFFF reads as −1.
        assignValue(out, int(qint32(readBe32(p) ^ 0x80000000u)));
        return;
    case Kind::SortableDouble:
        if (isBlank(p, 8))
            assignNull(out);
        else
            assignValue(out, dBase7Double(p));
        return;
    case Kind::Currency:
        // Currency is stored as a raw 64-bit little-endian integer that Currency::fromRaw
        // interprets.
        assignValue(out, Currency::fromRaw(qFromLittleEndian<qint64>(p)));
        return;
    case Kind::LittleEndianDateTime:
        // A Julian day, then milliseconds since midnight, in little-endian here and big-endian for
        // '@'; eight blank bytes read as null.
        assignDateTime(out, isBlank(p, 8) ? QDateTime()
                                          : fromJulianAndMs(qint32(readLe32(p)), readLe32(p + 4)));
        return;
    case Kind::SortableDateTime:
        assignDateTime(out,
                       isBlank(p, 8) ? QDateTime() : fromJulianAndMs(readBe32(p), readBe32(p + 4)));
        return;
    case Kind::LittleEndianDouble: {
        double d;
        std::memcpy(&d, p, sizeof d);
        assignValue(out, qFromLittleEndian(d));
        return;
    }
    case Kind::MemoText:
    case Kind::MemoBytes: {
        // Without a memo file marked missing, a text memo that points at a block reads as the
        // placeholder, while binary memos read as null.
        if (!memo && m_state.memoFileMissing && m_kind == Kind::MemoText && memoBlock(record)) {
            assignText(out, QStringView(kMemoFileMissing));
            return;
        }
        const quint32 block = memo ? memoBlock(record) : 0;
        // Block 0, or an empty read, gives null.
        const QByteArray data = block ? memo->read(block) : QByteArray();
        if (data.isEmpty())
            assignNull(out);
        else if (m_kind == Kind::MemoText)
            m_text.decode(data.constData(), int(data.size()), out);
        else
            assignBytes(out, data.constData(), data.size());
        return;
    }
    }
}

} // namespace dorvane
