#include "common/codepage.h"
#include "common/codepagedata.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <memory>
#include <vector>

namespace dorvane {

struct CodePageRegistry
{
    std::vector<std::unique_ptr<CodePage>> pages;
    // Reverse maps for encoding, one per single-byte page.
    QHash<int, QHash<char16_t, char>> reverse;

    CodePageRegistry()
    {
        for (const auto &t : codepagedata::kTables) {
            pages.emplace_back(new CodePage(t.number, t.upper, nullptr));
            QHash<char16_t, char> map;
            for (int i = 0; i < 128; ++i)
                if (t.upper[i] != 0xFFFD)
                    map.insert(t.upper[i], static_cast<char>(0x80 + i));
            reverse.insert(t.number, map);
        }
        static const struct
        {
            int number;
            const char *name;
        } multi[] = {{932, "Shift_JIS"}, {936, "GBK"}, {949, "windows-949"}, {950, "Big5"}};
        for (const auto &m : multi)
            pages.emplace_back(new CodePage(m.number, nullptr, m.name));
    }

    const CodePage *find(int number) const
    {
        for (const auto &p : pages)
            if (p->number() == number)
                return p.get();
        return nullptr;
    }
};

static const CodePageRegistry &registry()
{
    static const CodePageRegistry r;
    return r;
}

const CodePage *CodePage::byNumber(int number)
{
    return registry().find(number);
}

const CodePage &CodePage::system()
{
    static const CodePage *cp = byNumber(kSystem);
    return *cp;
}

QString CodePage::decode(QByteArrayView bytes) const
{
    if (!m_upper) {
        QStringDecoder decoder(m_qtName);
        if (decoder.isValid())
            return decoder.decode(bytes);
        // Without a converter keep ASCII and mark the rest as unreadable.
        QString out;
        out.reserve(bytes.size());
        for (char c : bytes)
            out.append(static_cast<unsigned char>(c) < 0x80 ? QChar(c) : QChar(0xFFFD));
        return out;
    }
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = b < 0x80 ? QChar(b) : QChar(m_upper[b - 0x80]);
    }
    return out;
}

QByteArray CodePage::encode(QStringView text) const
{
    return encodeTruncated(text, text.size() * 4 + 4);
}

QByteArray CodePage::encodeTruncated(QStringView text, qsizetype maxBytes) const
{
    QByteArray out;
    if (maxBytes <= 0)
        return out;
    if (!m_upper) {
        QStringEncoder encoder(m_qtName);
        if (encoder.isValid()) {
            // Encode character by character so that a cut never splits one.
            for (qsizetype i = 0; i < text.size();) {
                const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
                QByteArray piece = encoder.encode(text.mid(i, n));
                if (encoder.hasError() || piece.isEmpty()) {
                    piece = "?";
                    encoder.resetState();
                }
                if (out.size() + piece.size() > maxBytes)
                    break;
                out.append(piece);
                i += n;
            }
            return out;
        }
    }
    const auto &reg = registry();
    const auto it = reg.reverse.constFind(m_number);
    out.reserve(std::min<qsizetype>(text.size(), maxBytes));
    for (qsizetype i = 0; i < text.size() && out.size() < maxBytes; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            out.append(static_cast<char>(c));
            continue;
        }
        // A character outside the basic plane is one character: one '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        char b = '?';
        if (it != reg.reverse.constEnd()) {
            auto found = it->constFind(c);
            if (found != it->constEnd())
                b = *found;
        }
        out.append(b);
    }
    return out;
}

QString fromSystemCp(QByteArrayView bytes)
{
    return CodePage::system().decode(bytes);
}

QByteArray toSystemCp(QStringView text)
{
    return CodePage::system().encode(text);
}

} // namespace dorvane
