#pragma once

#include "engine/currency.h"
#include "engine/record.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QStringConverter>
#include <QStringList>
#include <QStringView>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace dorvane {

// Delimited text (CSV and TSV): one writer and one reader, shared by
// dorvane-cli, the report exports and the import and export of text files.

// A CSV field as RFC 4180 writes it: quoted only when it holds a comma, a
// quotation mark or a line break (quotation marks inside doubled); with
// quoteEmpty, an empty text is "" so that it differs from an absent value.
QString csvField(QStringView text, bool quoteEmpty = false);

// The rows of delimited text, each a list of fields.  CSV reads RFC 4180:
// quoted fields may hold commas, doubled quotation marks and line breaks;
// rows end in LF or CRLF.  TSV reads tab-separated fields with \t, \n, \r
// and \\ inside them.  An empty unquoted CSV field, and an empty TSV
// field, is a null QString; a quoted empty one ("") an empty one.  A last
// line break is no empty row.  Throws DatabaseError for a quotation mark
// that is never closed.
enum class DelimitedFormat { Csv, Tsv };
QList<QStringList> readDelimited(QStringView text, DelimitedFormat format);

// Rows as delimited text for other tools to read, in UTF-8.
//
// CSV follows RFC 4180: fields separated by commas, a field quoted only when
// it holds a comma, a quotation mark or a line break (quotation marks inside
// doubled), rows ending in CRLF... except that rows end in LF, as Unix tools
// expect.  NULL is an empty field; an empty text is "" so that the two
// differ.  TSV separates fields by tabs and writes a tab, line break or
// backslash inside a value as \t, \n, \r or \\.
//
// Values are written as they are stored, not as a display format shows
// them: numbers with a point and no grouping, dates 2024-02-29, times
// 13:45:07 (.250 when there are milliseconds), date-times with a blank
// between, booleans true and false, binary values in hexadecimal (or as
// base 64, or only their size: see Binary).
//
// Kept in this header alone so that the benchmarks measure the same code.
class DelimitedWriter
{
public:
    enum class Format { Csv, Tsv };
    // How binary values are written: "(BLOB 18432 bytes)", or their bytes.
    enum class Binary { Size, Hex, Base64 };

    DelimitedWriter(QIODevice &device, Format format)
        : m_device(device), m_format(format), m_delimiter(format == Format::Csv ? ',' : '\t'),
          m_encoder(QStringConverter::Utf8)
    {
        m_buffer.resize(kFlushAt + kSlack);
        m_pos = m_buffer.data();
    }
    ~DelimitedWriter() { flush(); }
    DelimitedWriter(const DelimitedWriter &) = delete;
    DelimitedWriter &operator=(const DelimitedWriter &) = delete;

    void setBinary(Binary binary) { m_binary = binary; }

    void writeTexts(const QStringList &texts)
    {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (i)
                put(m_delimiter);
            writeText(texts[i]);
        }
        endRow();
    }

    // The first count values of a record.
    void writeRecord(const Record &record, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (i)
                put(m_delimiter);
            writeValue(record.at(i));
        }
        endRow();
    }

    void flush()
    {
        const qsizetype used = m_pos - m_buffer.constData();
        if (used > 0)
            m_device.write(m_buffer.constData(), used);
        m_pos = m_buffer.data();
    }

private:
    // Rows are gathered in a buffer written out when it passes kFlushAt;
    // kSlack leaves room for the small pieces written without a check.
    static constexpr qsizetype kFlushAt = 1 << 16;
    static constexpr qsizetype kSlack = 256;

    qsizetype used() const { return m_pos - m_buffer.constData(); }

    // Room for n more bytes and the slack after them.
    void reserve(qsizetype n)
    {
        if (used() + n + kSlack <= m_buffer.size())
            return;
        const qsizetype at = used();
        m_buffer.resize(qMax(m_buffer.size() * 2, at + n + kSlack));
        m_pos = m_buffer.data() + at;
    }

    void put(char c) { *m_pos++ = c; }
    void put(std::string_view s)
    {
        reserve(qsizetype(s.size()));
        std::memcpy(m_pos, s.data(), s.size());
        m_pos += s.size();
    }

    void endRow()
    {
        put('\n');
        if (used() >= kFlushAt)
            flush();
    }

    template <typename T> void writeNumber(T value)
    {
        reserve(32);
        m_pos = std::to_chars(m_pos, m_pos + 32, value).ptr;
    }

    // The shortest text that reads back as the same double, without an
    // exponent unless the number is very large or very small.
    void writeNumber(double value)
    {
        reserve(64);
        const double magnitude = std::fabs(value);
        const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15);
        m_pos = plain ? std::to_chars(m_pos, m_pos + 64, value, std::chars_format::fixed).ptr
                      : std::to_chars(m_pos, m_pos + 64, value).ptr;
    }

    void writePadded(int value, int width)
    {
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        for (qsizetype n = result.ptr - digits; n < width; ++n)
            put('0');
        put(std::string_view(digits, size_t(result.ptr - digits)));
    }

    void writeDate(const QDate &d)
    {
        int year = 0, month = 0, day = 0;
        d.getDate(&year, &month, &day);
        if (year < 1 || year > 9999) {
            put(d.toString(Qt::ISODate).toStdString());
            return;
        }
        reserve(10);
        writePadded(year, 4);
        put('-');
        writePadded(month, 2);
        put('-');
        writePadded(day, 2);
    }

    void writeTime(const QTime &t)
    {
        reserve(12);
        writePadded(t.hour(), 2);
        put(':');
        writePadded(t.minute(), 2);
        put(':');
        writePadded(t.second(), 2);
        if (t.msec()) {
            put('.');
            writePadded(t.msec(), 3);
        }
    }

    void writeValue(const QVariant &v)
    {
        if (!v.isValid())
            return;
        switch (v.metaType().id()) {
        case QMetaType::QString:
            writeText(*static_cast<const QString *>(v.constData()));
            return;
        case QMetaType::Int:
            writeNumber(*static_cast<const int *>(v.constData()));
            return;
        case QMetaType::LongLong:
            writeNumber(*static_cast<const qlonglong *>(v.constData()));
            return;
        case QMetaType::Double:
            writeNumber(*static_cast<const double *>(v.constData()));
            return;
        case QMetaType::Bool:
            put(*static_cast<const bool *>(v.constData()) ? std::string_view("true")
                                                          : std::string_view("false"));
            return;
        case QMetaType::QDate:
            writeDate(*static_cast<const QDate *>(v.constData()));
            return;
        case QMetaType::QTime:
            writeTime(*static_cast<const QTime *>(v.constData()));
            return;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            writeDate(dt.date());
            put(' ');
            writeTime(dt.time());
            return;
        }
        case QMetaType::QByteArray:
            writeBytes(*static_cast<const QByteArray *>(v.constData()));
            return;
        default:
            break;
        }
        if (v.metaType() == QMetaType::fromType<Currency>())
            put(v.value<Currency>().toString().toStdString());
        else
            writeText(v.toString());
    }

    void writeBytes(const QByteArray &bytes)
    {
        switch (m_binary) {
        case Binary::Size:
            put("(BLOB ");
            writeNumber(bytes.size());
            put(" bytes)");
            return;
        case Binary::Hex:
            put(bytes.toHex().toStdString());
            return;
        case Binary::Base64:
            put(bytes.toBase64().toStdString());
            return;
        }
    }

    void writeText(QStringView text)
    {
        if (m_format == Format::Csv) {
            bool quote = text.isEmpty();
            for (QChar c : text) {
                if (c == u',' || c == u'"' || c == u'\n' || c == u'\r') {
                    quote = true;
                    break;
                }
            }
            if (!quote) {
                appendUtf8(text);
                return;
            }
            put('"');
            qsizetype from = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] == u'"') {
                    appendUtf8(text.mid(from, i + 1 - from));
                    put('"');
                    from = i + 1;
                }
            }
            appendUtf8(text.mid(from));
            put('"');
            return;
        }
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            const char *escape = c == u'\t'   ? "\\t"
                                 : c == u'\n' ? "\\n"
                                 : c == u'\r' ? "\\r"
                                 : c == u'\\' ? "\\\\"
                                              : nullptr;
            if (escape) {
                appendUtf8(text.mid(from, i - from));
                put(std::string_view(escape));
                from = i + 1;
            }
        }
        appendUtf8(text.mid(from));
    }

    void appendUtf8(QStringView text)
    {
        reserve(m_encoder.requiredSpace(text.size()));
        m_pos = m_encoder.appendToBuffer(m_pos, text);
    }

    QIODevice &m_device;
    Format m_format;
    Binary m_binary = Binary::Hex;
    char m_delimiter;
    QStringEncoder m_encoder;
    QByteArray m_buffer; // its size is the capacity; m_pos marks the end of what is written
    char *m_pos = nullptr;
};

} // namespace dorvane
