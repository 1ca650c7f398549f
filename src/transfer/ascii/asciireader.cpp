/*
 * Reads a text file one line at a time through a single buffer that grows only for long lines.
 * Reset must come first: it opens the file, finds the code page from the file's first 64 KiB and
 * loads the first block. ReadLine then searches the buffer for LF, calling fill for more bytes;
 * fill moves the unread rest to the front and appends a new block. Because fill overwrites the
 * buffer, it first copies the line returned last, so lastLineBytes still gives that line's file
 * bytes afterwards.
 */
#include "transfer/ascii/asciireader.h"

#include "common/codepage.h"
#include "common/errors.h"

#include <cstring>

namespace dorvane {

namespace {

// The smallest buffer: the constructor and setBufferSize never go below it.
constexpr qsizetype kMinBuffer = 2048;
// The part of a file whose bytes decide its code page.
constexpr qint64 kSniffBytes = 64 * 1024;
constexpr char kEndOfFileMark = '\x1A';

// Whether bytes are UTF-8 as the standard allows it (no overlong forms,
// no surrogates, nothing above U+10FFFF).  When the bytes are the start
// of a longer file, a character cut at their end counts as valid.
bool isUtf8(const uchar *p, qsizetype n, bool cut)
{
    qsizetype i = 0;
    while (i < n) {
        const uchar c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        char32_t code;
        char32_t least;
        // The lead byte fixes the sequence length and the smallest code that length may carry, so
        // C0 80 decodes to 0, below 0x80, and is rejected as overlong.
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // At the end of the sample a sequence may be shorter than its lead byte says; the bytes it
        // does have must still be continuation bytes.
        const qsizetype have = qMin<qsizetype>(length, n - i);
        for (qsizetype k = 1; k < have; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (have < length)
            return cut;
        // ED A0 80 decodes to D800, a surrogate, and F4 90 80 80 decodes to 0x110000, above the
        // range; both are rejected.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

Error lineTooLong(qint64 line, const QString &fileName)
{
    return Error(QStringLiteral("Line %1 of %2 is longer than %3 bytes: the file is no text file "
                                "of records")
                     .arg(line)
                     .arg(fileName)
                     .arg(TAsciiReader::kMaxLineBytes));
}

} // namespace

TAsciiReader::TAsciiReader(const QString &fileName, AsciiEncoding encoding)
    : m_file(fileName), m_wanted(encoding)
{
    m_buffer.resize(kMinBuffer);
}

TAsciiReader::~TAsciiReader() = default;

void TAsciiReader::setBufferSize(qsizetype bytes)
{
    m_buffer.resize(qMax(bytes, kMinBuffer));
}

void TAsciiReader::detectEncoding()
{
    // The code page is always judged from the file's start, even when Reset is given a later
    // offset; Reset seeks back to its offset afterwards.
    if (!m_file.seek(0))
        throw Error(
            QStringLiteral("Cannot read file %1: %2").arg(m_file.fileName(), m_file.errorString()));
    const QByteArray sample = m_file.read(kSniffBytes);
    // The byte order mark is recorded even when the encoding is forced; Reset skips it only when
    // reading UTF-8.
    m_bom = sample.startsWith("\xEF\xBB\xBF");
    if (m_wanted != AsciiEncoding::Auto) {
        m_encoding = m_wanted;
        return;
    }
    // When the file is longer than the sample, a character split at the 64 KiB boundary does not
    // count against UTF-8. This needs m_size, which Reset sets before this call.
    const bool utf8 = m_bom || isUtf8(reinterpret_cast<const uchar *>(sample.constData()),
                                      sample.size(), m_size > sample.size());
    m_encoding = utf8 ? AsciiEncoding::Utf8 : AsciiEncoding::Cp1250;
}

void TAsciiReader::Reset(qint64 offset)
{
    // The file is opened once and left open, so a later Reset just seeks. QFile's own buffering is
    // turned off because this class buffers the file itself.
    if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Error(
            QStringLiteral("Cannot open file %1: %2").arg(m_file.fileName(), m_file.errorString()));
    m_size = m_file.size();
    detectEncoding();
    // The byte order mark is no text of the first line.
    if (offset == 0 && m_bom && m_encoding == AsciiEncoding::Utf8)
        offset = 3;
    if (!m_file.seek(offset))
        throw Error(
            QStringLiteral("Cannot read file %1: %2").arg(m_file.fileName(), m_file.errorString()));
    m_bufferOffset = offset;
    m_pos = m_end = 0;
    m_fileDone = false;
    m_lines = 0;
    m_lineStart = offset;
    // -1 means no returned line is held in the buffer, so fill has nothing to copy.
    m_lastFrom = -1;
    m_lastLength = 0;
    m_lastCopy.clear();
    fill();
}

bool TAsciiReader::fill()
{
    // Also false before any Reset, because the file is not open yet.
    if (m_fileDone || !m_file.isOpen())
        return false;
    // The line returned last is about to be overwritten.
    if (m_lastFrom >= 0) {
        m_lastCopy = QByteArray(m_buffer.constData() + m_lastFrom, m_lastLength);
        m_lastFrom = -1;
    }
    const qsizetype rest = m_end - m_pos;
    char *data = m_buffer.data();
    // Consumed bytes are dropped and m_bufferOffset advances by as many, so buffer index plus
    // offset stays a file offset. Example: pos 1500, end 2048: 548 bytes move to the front and the
    // offset grows by 1500.
    if (m_pos > 0) {
        std::memmove(data, data + m_pos, size_t(rest));
        m_bufferOffset += m_pos;
        m_pos = 0;
        m_end = rest;
    }
    // A line longer than the buffer: room for more of it.
    if (m_end == m_buffer.size()) {
        m_buffer.resize(m_buffer.size() * 2);
        data = m_buffer.data();
    }
    const qint64 got = m_file.read(data + m_end, m_buffer.size() - m_end);
    if (got < 0)
        throw Error(
            QStringLiteral("Cannot read file %1: %2").arg(m_file.fileName(), m_file.errorString()));
    if (got == 0) {
        m_fileDone = true;
        return false;
    }
    m_end += qsizetype(got);
    return true;
}

bool TAsciiReader::Eof()
{
    for (;;) {
        const qsizetype left = m_end - m_pos;
        // A single ^Z as the only unread byte counts as the end. The loop keeps filling until it
        // can tell whether more bytes follow.
        const bool onlyMark = left == 1 && m_buffer.at(m_pos) == kEndOfFileMark;
        if (left > 1 || (left == 1 && !onlyMark))
            return false;
        if (m_fileDone || !m_file.isOpen())
            return true;
        fill();
    }
}

QString TAsciiReader::ReadLine()
{
    if (Eof())
        return QString();
    // Bytes already searched are not searched again after each fill.
    qsizetype searched = 0; // bytes after m_pos known to hold no LF
    qsizetype lineEnd = -1;
    for (;;) {
        const char *from = m_buffer.constData() + m_pos + searched;
        const void *hit = std::memchr(from, '\n', size_t(m_end - m_pos - searched));
        if (hit) {
            lineEnd = static_cast<const char *>(hit) - m_buffer.constData();
            break;
        }
        searched = m_end - m_pos;
        // One byte over the limit is allowed here because a CR before the LF is dropped later; the
        // exact limit is checked on the line's text below.
        if (searched > kMaxLineBytes + 1) // a CR may end it
            throw lineTooLong(m_lines + 1, m_file.fileName());
        // The file ended without an LF: the rest is the last line.
        if (!fill())
            break;
    }
    const qsizetype start = m_pos;
    qsizetype stop;
    qsizetype next;
    if (lineEnd >= 0) {
        stop = lineEnd;
        next = lineEnd + 1;
    } else {
        // The last line, without a line end: only a ^Z ending the file is
        // no text of it.
        stop = m_end;
        next = m_end;
        if (stop > start && m_buffer.at(stop - 1) == kEndOfFileMark)
            --stop;
    }
    // Dropping a CR before the LF makes CRLF and LF files read alike.
    if (stop > start && m_buffer.at(stop - 1) == '\r')
        --stop;
    if (stop - start > kMaxLineBytes)
        throw lineTooLong(m_lines + 1, m_file.fileName());
    m_pos = next;
    // This takes start after all fills, which moved the line to the front, so it is the file
    // offset of the line's first byte.
    m_lineStart = m_bufferOffset + start;
    m_lastFrom = start;
    m_lastLength = stop - start;
    ++m_lines;

    QByteArrayView bytes(m_buffer.constData() + start, stop - start);
    QByteArray withoutNul;
    // NULs become blanks in a copy, so the buffer keeps the file's bytes for lastLineBytes.
    if (std::memchr(bytes.data(), '\0', size_t(bytes.size()))) {
        withoutNul = bytes.toByteArray();
        withoutNul.replace('\0', ' ');
        bytes = withoutNul;
    }
    return m_encoding == AsciiEncoding::Utf8 ? QString::fromUtf8(bytes)
                                             : CodePage::system().decode(bytes);
}

QByteArray TAsciiReader::lastLineBytes() const
{
    // While the line is still in the buffer it is read from there; otherwise the copy fill made is
    // returned.
    if (m_lastFrom >= 0)
        return QByteArray(m_buffer.constData() + m_lastFrom, m_lastLength);
    return m_lastCopy;
}

} // namespace dorvane
