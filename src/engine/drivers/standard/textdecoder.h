#pragma once

#include <QString>
#include <QVariant>
#include <array>

namespace dorvane {

class CodePage;

// Text in a table's code page into QStrings: a single-byte code page
// through a table of its 256 characters, any other through the code page.
// A slot that holds text already takes the new text in place.
class TextDecoder
{
public:
    explicit TextDecoder(const CodePage &codePage);
    TextDecoder(const TextDecoder &) = delete;
    TextDecoder &operator=(const TextDecoder &) = delete;

    const CodePage &codePage() const { return m_cp; }
    void decode(const char *data, int size, QVariant &out) const;

private:
    const CodePage &m_cp;
    bool m_singleByte;
    std::array<char16_t, 256> m_table{};
    bool m_asciiAsIs = false; // bytes below 0x80 are those characters
};

} // namespace dorvane
