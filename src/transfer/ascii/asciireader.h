#pragma once

#include "transfer/ascii/asciilayout.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace dorvane {

// Reads a text file line by line through one buffer, block after block;
// the file is never held whole.  A line ends at LF, a CR before it is
// dropped, so files with either line end read alike; a last line without
// a line end is read whole, and a ^Z that ends the file (the old end-of-
// file mark) is dropped.  A line longer than the buffer grows it, up to
// kMaxLineBytes.  NUL characters read as blanks.
class TAsciiReader
{
public:
    // The longest line read, in bytes of the file: a text file of records
    // has no longer ones, and a file without line ends is no such file.
    // A layout's columns fit in it (TGlobalAsciiPty::ReadLayout).
    static constexpr qsizetype kMaxLineBytes = 16 << 20;

    explicit TAsciiReader(const QString &fileName, AsciiEncoding encoding = AsciiEncoding::Auto);
    ~TAsciiReader();
    TAsciiReader(const TAsciiReader &) = delete;
    TAsciiReader &operator=(const TAsciiReader &) = delete;

    // The buffer's starting size in bytes (at least 2048); set before Reset.
    void setBufferSize(qsizetype bytes);
    qsizetype bufferSize() const { return m_buffer.size(); }

    // Opens the file (or starts it again) and reads the first block; with
    // an offset, reading starts there instead (a line's start, as
    // lineStart gave it).  Auto finds the file's code page first.  Throws
    // Error when the file cannot be read.
    void Reset(qint64 offset = 0);
    // The next line, without its line end; an empty text at the end.
    // Throws Error for a line longer than kMaxLineBytes.
    QString ReadLine();
    // No line is left.
    bool Eof();
    // Lines ReadLine returned since Reset.
    qint64 LinesRead() const { return m_lines; }

    // The code page lines are read in, and whether the file starts with a
    // UTF-8 byte order mark.
    AsciiEncoding encoding() const { return m_encoding; }
    bool hasByteOrderMark() const { return m_bom; }
    qint64 fileSize() const { return m_size; }
    // The file offset of the next byte to read, and of the start of the
    // line ReadLine returned last.
    qint64 position() const { return m_bufferOffset + m_pos; }
    qint64 lineStart() const { return m_lineStart; }
    // The bytes of the line ReadLine returned last, as the file holds
    // them (no line end).
    QByteArray lastLineBytes() const;

private:
    // More of the file into the buffer behind the unread rest; false at
    // the end of the file.
    bool fill();
    void detectEncoding();

    QFile m_file;
    AsciiEncoding m_wanted;
    AsciiEncoding m_encoding = AsciiEncoding::Cp1250;
    bool m_bom = false;
    qint64 m_size = 0;
    QByteArray m_buffer;
    qsizetype m_pos = 0;       // first unread byte in the buffer
    qsizetype m_end = 0;       // bytes of the buffer holding data
    qint64 m_bufferOffset = 0; // file offset of the buffer's first byte
    bool m_fileDone = false;   // the file is read to its end
    qint64 m_lines = 0;
    qint64 m_lineStart = 0;
    qsizetype m_lastFrom = 0; // the last line in the buffer, while it is there
    qsizetype m_lastLength = 0;
    QByteArray m_lastCopy; // the last line, when the buffer moved on
};

} // namespace dorvane
