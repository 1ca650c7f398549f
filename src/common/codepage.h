#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace dorvane {

// A code page that text of a table file or a binary record is stored in.
// Single-byte code pages are served from our own tables, so that they work
// the same on every machine; the multi-byte East Asian code pages go through
// Qt's converters when the Qt build has them.  Characters a code page cannot
// hold are written as '?'.
class CodePage
{
public:
    // The program's own single-byte code page, Windows-1250.
    static constexpr int kSystem = 1250;

    // The code page with the given Windows number, or nullptr when unknown.
    static const CodePage *byNumber(int number);
    static const CodePage &system();

    int number() const { return m_number; }
    bool isSingleByte() const { return m_upper != nullptr; }

    QString decode(QByteArrayView bytes) const;
    QByteArray encode(QStringView text) const;

    // Encodes at most maxBytes bytes, never splitting a character.
    QByteArray encodeTruncated(QStringView text, qsizetype maxBytes) const;

private:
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
