/*
 * Converts field values to the fixed-width bytes of a dBASE or FoxPro record. The constructor
 * builds one decoder per slot, giving each the structure, its field, a text code page and the
 * shared m_state; untranslated fields get Latin-1 and the others get the table's code page. encode
 * first converts the input to the field's value type and sets its null flag, then lays the bytes
 * out by the field's type letter. Memo fields are skipped there: their content goes through
 * memoBytes and their block number through setMemoBlock. checkText runs before any text is encoded
 * and throws, naming the first character the target code page cannot hold.
 */
#include "engine/drivers/standard/dbf/dbfcodec.h"

#include "common/codepage.h"
#include "common/displayformat.h"
#include "common/errors.h"
#include "engine/currency.h"
#include "engine/drivers/standard/dbf/dbfbytes.h"
#include "engine/drivers/standard/dbf/keyexpression.h"
#include "engine/valueconvert.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace dorvane {

namespace {

// Looked up by number once, on first use, and kept in a function-local static.
const CodePage &latin1()
{
    static const CodePage *cp = CodePage::byNumber(28591);
    return *cp;
}

// dBASE 7 doubles, big-endian with the sign bit set for a positive value
// and cleared for a negative one, the other bits as they are: "leftmost
// bit used to indicate sign, 0 negative", as its format describes its
// numbers.  See DbfFieldDecoder for the other form readers meet.
void writeDBase7Double(char *p, double value)
{
    // Zero is always written as +0.0, so -0.0 stores the same bytes as 0. After the top bit is
    // flipped, 1.0 (bits 0x3FF0…) is stored as 0xBF F0 … and -1.0 (0xBFF0…) as 0x3F F0 ….
    const double positiveZero = 0.0;
    quint64 bits;
    memcpy(&bits, value == 0 ? &positiveZero : &value, 8);
    bits ^= quint64(1) << 63;
    writeBe64(p, bits);
}

// These types are stored as text, so blankRecord leaves them as spaces.
bool isCharacterType(char type)
{
    switch (type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
        return true;
    default:
        return false;
    }
}

} // namespace

DbfCodec::DbfCodec(const DbfStructure &structure, const CodePage &codePage)
    : m_s(structure), m_cp(codePage), m_text(codePage), m_untranslated(latin1())
{
    m_decoders.reserve(size_t(slotCount()));
    for (int slot = 0; slot < slotCount(); ++slot)
        m_decoders.emplace_back(m_s, field(slot),
                                field(slot).isUntranslated() ? m_untranslated : m_text, m_state);
}

const CodePage &DbfCodec::codePageOf(const DbfField &f) const
{
    return f.isUntranslated() ? latin1() : m_cp;
}

void DbfCodec::checkText(const DbfField &f, const QString &text) const
{
    // The bytes of an untranslated field pass through Latin-1 unchanged, so only characters
    // Latin-1 can encode fit in it.
    if (f.isUntranslated()) {
        // Bytes written as they were read; nothing else is text here.
        const qsizetype bad = latin1().firstUnencodable(text);
        if (bad >= 0)
            throw DatabaseError(
                QStringLiteral("Field %1 holds untranslated bytes and cannot hold the character "
                               "%2 (U+%3).")
                    .arg(f.name, text.mid(bad, text[bad].isHighSurrogate() ? 2 : 1),
                         QString::number(text[bad].unicode(), 16)
                             .toUpper()
                             .rightJustified(4, QLatin1Char('0'))),
                DatabaseErrorKind::InvalidValue);
        return;
    }
    // A non-empty m_textRefusal refuses all text for translated fields before any character is
    // checked; its %1 is filled with the field name.
    if (!m_textRefusal.isEmpty())
        throw DatabaseError(m_textRefusal.arg(f.name));
    const qsizetype bad = m_cp.firstUnencodable(text);
    if (bad < 0)
        return;
    // A surrogate pair is taken as one character and reported as one code point: U+1F600 shows as
    // "1F600", while é is padded to "00E9".
    const QString character = text.mid(bad, text[bad].isHighSurrogate() ? 2 : 1);
    const uint code = character.size() == 2 ? QChar::surrogateToUcs4(character[0], character[1])
                                            : character[0].unicode();
    throw DatabaseError(
        QStringLiteral("Field %1 cannot hold the character %2 (U+%3): code page %4 of the "
                       "table has no such character.")
            .arg(f.name, character,
                 QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')),
                 m_cp.name()),
        DatabaseErrorKind::InvalidValue);
}

// Bits are numbered through the null-flags field, low bit first in each byte: bit 10 is byte 1,
// mask 0x04. A negative bit means the field has no flag, and nothing changes.
void DbfCodec::setNullFlag(char *record, int bit, bool on) const
{
    if (bit < 0)
        return;
    const DbfField &nf = m_s.fields[m_s.nullFlagsField];
    uchar &b = reinterpret_cast<uchar &>(record[nf.offset + bit / 8]);
    if (on)
        b |= uchar(1 << (bit % 8));
    else
        b &= uchar(~(1 << (bit % 8)));
}

QString DbfCodec::rawText(const char *record, int slot) const
{
    const DbfField &f = field(slot);
    return codePageOf(f).decode(QByteArrayView(record + f.offset, f.length));
}

// A 4-byte field holds the block little-endian. Any other width holds decimal digits right-aligned
// in spaces: width 10 and block 123 give seven spaces and then "123". Block 0 leaves the field all
// blank, and more digits than the width throws.
void DbfCodec::setMemoBlock(char *record, int slot, quint32 block) const
{
    const DbfField &f = field(slot);
    char *p = record + f.offset;
    if (f.length == 4) {
        writeLe32(p, block);
        return;
    }
    memset(p, ' ', size_t(f.length));
    if (block == 0)
        return;
    const QByteArray digits = QByteArray::number(block);
    if (digits.size() > f.length)
        throw DatabaseError(QStringLiteral("The memo file of field %1 is full.").arg(f.name));
    memcpy(p + f.length - digits.size(), digits.constData(), size_t(digits.size()));
}

quint32 DbfCodec::memoSignature(int slot) const
{
    switch (field(slot).type) {
    case 'P':
        return 0;
    case 'G':
        return 2;
    default:
        return 1;
    }
}

void DbfCodec::decodeAll(const char *record, Record &out, const DbfMemoFile *memo) const
{
    const int n = slotCount();
    for (int i = 0; i < n; ++i)
        decode(record, i, out[i], memo);
}

QByteArray DbfCodec::blankRecord() const
{
    QByteArray rec(m_s.recordLength, ' ');
    for (const DbfField &f : m_s.fields) {
        // 10-byte memo fields hold their block as digits, as setMemoBlock writes them, so they
        // stay blank like the text types. 'V' also stays blank; every other binary field is
        // zeroed.
        const bool zeros =
            !isCharacterType(f.type) && !(f.isMemo() && f.length == 10) && f.type != 'V';
        if (zeros)
            memset(rec.data() + f.offset, 0, size_t(f.length));
    }
    // Nullable fields of a new record start out null.
    for (const DbfField &f : m_s.fields)
        setNullFlag(rec.data(), f.nullBit, true);
    return rec;
}

void DbfCodec::tooWide(const DbfField &f, const QString &value, DatabaseErrorKind kind) const
{
    throw DatabaseError(QStringLiteral("Value %1 does not fit field %2 (width %3).")
                            .arg(value, f.name)
                            .arg(f.length),
                        kind);
}

QByteArray DbfCodec::memoBytes(int slot, const QVariant &value) const
{
    // An invalid or null value gives no bytes. Memo text is checked and encoded in the table's
    // code page, and other memo types are stored as the value's bytes.
    if (!value.isValid() || value.isNull())
        return QByteArray();
    const DbfField &f = field(slot);
    if (f.def.type == FieldType::Memo) {
        const QString text = value.toString();
        checkText(f, text);
        return m_cp.encode(text);
    }
    return valueToBytes(value);
}

void DbfCodec::encode(char *record, int slot, const QVariant &input) const
{
    const DbfField &f = field(slot);
    if (f.isMemo())
        return;
    char *p = record + f.offset;
    // A value of the field's type already is encoded as it is, without a copy.
    QVariant converted;
    // A value that already has the field's type is used directly. Any other non-null value is
    // converted with the standard format settings, and a conversion error is rethrown as an
    // invalid-value error naming the field.
    const bool as = input.isValid() && isFieldValueAlready(input, f.def.type);
    if (!as && input.isValid() && !input.isNull()) {
        static const FormatSettings standard = FormatSettings::standard();
        try {
            converted = toFieldValue(input, f.def.type, standard);
        } catch (const ConvertError &e) {
            throw DatabaseError(QStringLiteral("Field %1: %2").arg(f.name, e.message()),
                                DatabaseErrorKind::InvalidValue);
        }
    }
    const QVariant &value = as ? input : converted;
    const bool null = !value.isValid();
    // The null flag is set before any bytes are written, for every type; for a field without a
    // flag this does nothing.
    setNullFlag(record, f.nullBit, null);

    switch (f.type) {
    case 'C':
    case 'V':
    case 'Q': {
        const bool text = f.def.type == FieldType::String;
        if (text && !null)
            checkText(f, value.toString());
        const QByteArray bytes = null   ? QByteArray()
                                 : text ? codePageOf(f).encode(value.toString())
                                        : value.toByteArray();
        // When a variable field's value is shorter than the field, the last byte holds the length
        // and the field's var-length flag is set. With length 10, 4 bytes are zero-padded and p[9]
        // = 4; exactly 10 bytes fill the field and clear the flag.
        const bool variable = f.type != 'C' && f.varLengthBit >= 0;
        // A variable field keeps its length in its last byte when shorter.
        const int room = variable && bytes.size() < f.length ? f.length - 1 : f.length;
        if (bytes.size() > room)
            tooWide(f, text ? value.toString() : QStringLiteral("(%1 bytes)").arg(bytes.size()),
                    DatabaseErrorKind::ValueTooLong);
        // Fixed 'C' text is padded with spaces; variable and binary values are padded with zero
        // bytes.
        memset(p, text && !variable ? ' ' : '\0', size_t(f.length));
        memcpy(p, bytes.constData(), size_t(bytes.size()));
        if (variable) {
            const bool shorter = bytes.size() < f.length;
            setNullFlag(record, f.varLengthBit, shorter);
            if (shorter)
                p[f.length - 1] = char(bytes.size());
        }
        return;
    }
    case 'N':
    case 'F': {
        // Numbers are right-aligned in spaces. With width 8 and 2 decimals, -0.004 formats as
        // "-0.00", loses its sign and is stored as "    0.00". Non-finite values, buffer overflow
        // and over-wide text throw through tooWide.
        memset(p, ' ', size_t(f.length));
        if (null)
            return;
        // Formatted straight into a buffer: to_chars of a double with a
        // precision writes what printf's %.*f would.
        char buf[400];
        std::to_chars_result r;
        if (isIntegerType(f.def.type)) {
            // Integer field types format toInt, and qint64 values are formatted exactly rather
            // than through a double.
            r = std::to_chars(buf, buf + sizeof buf, value.toInt());
        } else if (value.metaType().id() == QMetaType::LongLong) {
            r = std::to_chars(buf, buf + sizeof buf, value.toLongLong());
        } else {
            const double d = value.toDouble();
            if (!std::isfinite(d))
                tooWide(f, value.toString());
            r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, f.decimals);
            if (r.ec != std::errc())
                tooWide(f, value.toString());
        }
        const char *text = buf;
        if (buf[0] == '-' &&
            std::all_of(buf + 1, r.ptr, [](char c) { return c == '0' || c == '.'; }))
            ++text; // no "-0.00"
        const qsizetype length = r.ptr - text;
        if (length > f.length)
            tooWide(f, QString::fromLatin1(text, length));
        memcpy(p + f.length - length, text, size_t(length));
        return;
    }
    case 'D': {
        memset(p, ' ', size_t(f.length));
        if (null)
            return;
        const QDate d = value.toDate();
        int year = 0, month = 0, day = 0;
        d.getDate(&year, &month, &day);
        // Only years 1 to 9999 fit four digits. The century, the year within it, the month and the
        // day are each written as two digits, and the copy is cut to the field's width if that is
        // under 8.
        if (year < 1 || year > 9999)
            tooWide(f, d.toString(Qt::ISODate));
        // YYYYMMDD
        char text[8];
        const int parts[] = {year / 100, year % 100, month, day};
        for (int i = 0; i < 4; ++i) {
            text[2 * i] = char('0' + parts[i] / 10);
            text[2 * i + 1] = char('0' + parts[i] % 10);
        }
        memcpy(p, text, size_t(qMin(8, f.length)));
        return;
    }
    case 'L':
        *p = null ? ' ' : value.toBool() ? 'T' : 'F';
        return;
    case 'I':
    case '+': {
        const qint32 v = null ? 0 : value.toInt();
        // Outside dBASE 7, 'I' is plain little-endian two's complement. dBASE 7 integers and '+'
        // are big-endian with the sign bit flipped (1 becomes 0x80000001, -1 becomes 0x7FFFFFFF),
        // so unsigned byte order follows numeric order, and null is all zero bytes, distinct from
        // 0.
        if (f.type == 'I' && m_s.level != DbfLevel::DBase7)
            writeLe32(p, quint32(v));
        else if (null)
            memset(p, 0, 4);
        else
            writeBe32(p, quint32(v) ^ 0x80000000u);
        return;
    }
    case 'O':
        if (null)
            memset(p, 0, 8);
        else
            writeDBase7Double(p, value.toDouble());
        return;
    case 'Y':
        // The Currency's raw 64-bit value is stored little-endian, and null is stored as 0.
        qToLittleEndian<qint64>(null ? 0 : value.value<Currency>().raw(), p);
        return;
    case 'T':
    case '@': {
        memset(p, 0, 8);
        if (null)
            return;
        const QDateTime dt = value.toDateTime();
        // Both formats store the Julian day number and then the milliseconds since midnight: 'T'
        // little-endian, '@' big-endian. Null leaves eight zero bytes.
        const quint32 jd = quint32(dt.date().toJulianDay());
        const quint32 ms = quint32(dt.time().msecsSinceStartOfDay());
        if (f.type == 'T') {
            writeLe32(p, jd);
            writeLe32(p + 4, ms);
        } else {
            writeBe32(p, jd);
            writeBe32(p + 4, ms);
        }
        return;
    }
    default:
        break;
    }
    // A 'B' field is stored as a little-endian double only when its value type is Float; any other
    // 'B' field takes the raw-bytes path below.
    if (f.def.type == FieldType::Float && f.type == 'B') {
        const double d = null ? 0.0 : value.toDouble();
        qToLittleEndian(d, p);
        return;
    }
    // Unknown types: the bytes as given.
    const QByteArray bytes = null ? QByteArray() : value.toByteArray();
    if (bytes.size() > f.length)
        tooWide(f, QStringLiteral("(%1 bytes)").arg(bytes.size()));
    memset(p, 0, size_t(f.length));
    memcpy(p, bytes.constData(), size_t(bytes.size()));
}

} // namespace dorvane
