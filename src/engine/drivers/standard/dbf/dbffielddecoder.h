#pragma once

#include "engine/drivers/standard/dbf/dbfstructure.h"
#include "engine/drivers/standard/textdecoder.h"

#include <QDate>
#include <QVariant>
#include <QtEndian>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

namespace dorvane {

class CodePage;
class DbfMemoFile;

// The text of a number field (N or F) as read.  Writers right-align the
// digits behind blanks; an optional sign, one decimal point (some writers
// put a comma), an exponent (" 3.91134509747e+000", as GIS programs write
// numbers) and blanks or NULs around them are all a number may hold.
struct DbfNumber
{
    enum Kind : quint8 {
        Blank,   // blanks or NULs only: null, as dBASE has no other null
        Integer, // no point or exponent, and within 64 bits: exact as integer
        Real,    // any other number
        Invalid, // not a number (overflow stars, garbage): read as null
    };
    Kind kind = Blank;
    qint64 integer = 0; // Integer
    double value = 0;   // Integer (the nearest double) and Real
};

// What the decoders of one table share while records are read: a number
// that no reading made sense of was met (the table then says which field
// of which record), and whether memo cells stand for a memo file that is
// missing.
struct DbfReadState
{
    mutable bool unreadable = false;
    bool memoFileMissing = false;
};

// How one field is read from the records of a table, prepared once from
// its descriptor (type, offset, length, decimals, null flags, the table's
// level and code page) and then applied to record after record.  The typed
// readers decode without building a QVariant or allocating: numbers from
// their ASCII digits, dates to their parts or day number.  A record is the
// bytes of one record from its deletion flag on.
class DbfFieldDecoder
{
public:
    DbfFieldDecoder(const DbfStructure &structure, const DbfField &field, const TextDecoder &text,
                    const DbfReadState &state);

    // Any field as the engine holds its value (see DbfCodec); memo fields
    // read their block from memo, and are null without one.
    void decode(const char *record, QVariant &out, const DbfMemoFile *memo) const;

    // Whether a Visual FoxPro null flag marks the value null.
    bool isNull(const char *record) const
    {
        return m_nullMask && (uchar(record[m_nullByte]) & m_nullMask);
    }
    // The field's bytes, and its width.
    const char *bytes(const char *record) const { return record + m_offset; }
    int length() const { return m_length; }

    // N and F fields.  numericValue() is the value as decode() gives it
    // (integer fields round), as a double; nullopt for a blank or invalid
    // text.
    DbfNumber number(const char *record) const { return parseNumber(bytes(record), m_length); }
    std::optional<double> numericValue(const char *record) const;
    // D fields: yyyymmdd as a valid date, or false.
    bool dateParts(const char *record, int &year, int &month, int &day) const;
    // The date's Julian day number; nullopt for a blank or invalid date.
    std::optional<qint64> dayNumber(const char *record) const;
    // L fields: T, t, Y, y and F, f, N, n; nullopt for anything else.
    std::optional<bool> logical(const char *record) const;
    // Memo fields: the block a record points at (0 for none).
    quint32 memoBlock(const char *record) const;

    // Read for every value of a scan, so the common shape is parsed here,
    // inline: blanks, [-]digits[.digits] with at most 15 digits in all, the
    // digits as a whole number divided by a power of ten.  Both are exact
    // doubles, so the one rounding of the division gives the nearest double
    // to the decimal, the same value a full decimal parser gives.
    static DbfNumber parseNumber(const char *text, int length)
    {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const int b = skipBlanks(text, length);
        const int e = trimmedLength(text, length);
        DbfNumber result;
        if (b >= e)
            return result;
        const char *at = text + b;
        const char *end = text + e;
        if (*at == '+')
            ++at;
        const bool negative = at < end && *at == '-';
        if (negative)
            ++at;
        qint64 digits = 0;
        int count = 0;
        int decimals = -1;
        for (; at < end; ++at) {
            if (*at >= '0' && *at <= '9') {
                digits = digits * 10 + (*at - '0');
                if (decimals >= 0)
                    ++decimals;
                if (++count > 15)
                    return parseOther(text, length);
            } else if (*at == '.' && decimals < 0) {
                decimals = 0;
            } else {
                return parseOther(text, length);
            }
        }
        if (count == 0)
            return parseOther(text, length);
        const double whole = double(digits);
        const double value = decimals <= 0 ? whole : whole / kPowers[decimals];
        result.value = negative ? -value : value;
        result.kind = decimals < 0 ? DbfNumber::Integer : DbfNumber::Real;
        result.integer = negative ? -digits : digits;
        return result;
    }
    // The length of text without its trailing blanks and NULs.
    static int trimmedLength(const char *text, int length)
    {
        while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\0'))
            --length;
        return length;
    }

private:
    // Where text stops being blanks and NULs (length when it never does).
    // Numbers stand right-aligned behind a run of blanks of varying length:
    // eight bytes are looked at in one step.
    static int skipBlanks(const char *text, int length)
    {
        int b = 0;
        while (length - b >= 8) {
            quint64 word;
            std::memcpy(&word, text + b, 8);
            word = qFromLittleEndian(word) & 0xDFDFDFDFDFDFDFDFull; // ' ' and NUL become 0
            if (word != 0)
                return b + std::countr_zero(word) / 8;
            b += 8;
        }
        while (b < length && (text[b] == ' ' || text[b] == '\0'))
            ++b;
        return b;
    }
    static DbfNumber parseOther(const char *text, int length);
    // A double of a dBASE 7 'O' field; see the reading in decode().
    static double dBase7Double(const char *p);

    enum class Kind : quint8 {
        Text,
        Bytes,
        VarText,
        VarBytes,
        Number,
        Date,
        Logical,
        LittleEndianInteger,
        SortableInteger, // dBASE 7 integers and autoincrements
        SortableDouble,
        Currency,
        LittleEndianDateTime, // Visual FoxPro
        SortableDateTime,     // dBASE 7
        LittleEndianDouble,
        MemoText,
        MemoBytes,
    };

    const TextDecoder &m_text;
    const DbfReadState &m_state;
    Kind m_kind = Kind::Bytes;
    bool m_integer = false; // N or F read as an integer field
    bool m_large = false;   // N or F without decimals wider than an integer field
    quint8 m_nullMask = 0;
    quint8 m_varMask = 0;
    int m_nullByte = 0;
    int m_varByte = 0;
    int m_offset = 0;
    int m_length = 0;
};

} // namespace dorvane
