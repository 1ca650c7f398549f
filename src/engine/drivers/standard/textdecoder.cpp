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
        m_asciiAsIs = true;
        for (int i = 0; i < 0x80; ++i)
            m_asciiAsIs = m_asciiAsIs && m_table[size_t(i)] == i;
    }
}

void TextDecoder::decode(const char *data, int size, QVariant &out) const
{
    if (!m_singleByte) {
        assignText(out, m_cp.decode(QByteArrayView(data, size)));
        return;
    }
    // Straight into the slot's own string when it is one and not shared.
    QString *text = nullptr;
    if (out.metaType() == QMetaType::fromType<QString>()) {
        text = static_cast<QString *>(out.data());
        if (!text->isDetached() || text->capacity() < size)
            text = nullptr;
    }
    if (!text) {
        out = QString(size, Qt::Uninitialized);
        text = static_cast<QString *>(out.data());
    }
    text->resize(size);
    char16_t *dst = reinterpret_cast<char16_t *>(text->data());
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    // Plain ASCII, most text of most tables, widens without the table, in
    // loops the compiler turns into vector instructions.
    uchar high = 0;
    for (int i = 0; i < size; ++i)
        high |= bytes[i];
    if (m_asciiAsIs && high < 0x80) {
        for (int i = 0; i < size; ++i)
            dst[i] = bytes[i];
        return;
    }
    for (int i = 0; i < size; ++i)
        dst[i] = m_table[bytes[i]];
}

} // namespace dorvane
