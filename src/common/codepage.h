#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace dorvane {

// A code page that text of a table file or a binary record is stored in.
// Single-byte code pages are served from our own tables, so that they work
// the same on every machine; the multi-byte East Asian code pages, UTF-8 and
// the ISO 8859 pages other than Latin-1 go through Qt's converters when the
// Qt build has them (isAvailable).  encode() writes a character the code
// page cannot hold as '?'; writers that must not lose text ask
// firstUnencodable() first.
class CodePage
{
public:
    // The program's own single-byte code page, Windows-1250.
    static constexpr int kSystem = 1250;

    // The code page with the given Windows number, or nullptr when unknown.
    static const CodePage *byNumber(int number);
    static const CodePage &system();
    // The number of a code page given by name as people and programs write
    // it: "1252", "UTF-8", "UTF8", "65001", "ANSI 1250", "OEM 866",
    // "CP852", "Windows-1251", "IBM437", "ISO-8859-2", "88591", "Big5".
    // 0 when the name is not understood or names no code page known here.
    static int numberOfName(QStringView name);

    int number() const { return m_number; }
    // "Windows-1250", "DOS 866", "UTF-8": for messages.
    QString name() const;
    bool isSingleByte() const { return m_upper != nullptr; }
    // False for a multi-byte code page whose converter this Qt build lacks.
    bool isAvailable() const;
    // The index in text of the first character this code page cannot hold,
    // or -1 when it holds them all.  U+FFFD, which reading gives for bytes
    // a single-byte code page leaves undefined, is never held by one.
    qsizetype firstUnencodable(QStringView text) const;

    QString decode(QByteArrayView bytes) const;
    QByteArray encode(QStringView text) const;

    // Encodes at most maxBytes bytes, never splitting a character.
    QByteArray encodeTruncated(QStringView text, qsizetype maxBytes) const;
    // Appends text, encoded, to out (no bytes kept back).
    void appendEncoded(QStringView text, QByteArray &out) const;
    // Appends text as UTF-8 to out, without a copy of its own.
    static void appendUtf8(QStringView text, QByteArray &out);

private:
    // A single-byte code page's encoding of at most maxBytes characters of
    // text, appended to out.
    void appendSingleBytes(QStringView text, qsizetype maxBytes, QByteArray &out) const;

    CodePage(int number, const char16_t *upper, const char *qtName)
        : m_number(number), m_upper(upper), m_qtName(qtName)
    {}
    friend struct CodePageRegistry;

    int m_number;
    const char16_t *m_upper; // bytes 0x80..0xFF; nullptr for multi-byte pages
    const char *m_qtName;    // converter name for multi-byte pages
};

// Shorthands for the system code page.
QString fromSystemCp(QByteArrayView bytes);
QByteArray toSystemCp(QStringView text);

} // namespace dorvane
