#include "engine/drivers/standard/textdecoder.h"

#include "common/codepage.h"
#include "engine/record.h"

namespace dorvane {

TextDecoder::TextDecoder(const CodePage &codePage)
    : m_cp(codePage), m_singleByte(codePage.isSingleByte())
{
    if (m_singleByte) {
        char all[256];
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString decoded = m_cp.decode(QByteArrayView(all, 256));
        for (int i = 0; i < 256 && i < decoded.size(); ++i)
            m_table[size_t(i)] = decoded.at(i).unicode();
    }
}

void TextDecoder::decode(const char *data, int size, QVariant &out) const
{
    if (!m_singleByte) {
        assignText(out, m_cp.decode(QByteArrayView(data, size)));
        return;
    }
    m_scratch.resize(size);
    char16_t *dst = reinterpret_cast<char16_t *>(m_scratch.data());
    for (int i = 0; i < size; ++i)
        dst[i] = m_table[uchar(data[i])];
    assignText(out, m_scratch);
}

} // namespace dorvane
