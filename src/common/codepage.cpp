/*
 * Converts between text and the bytes of numbered code pages. A registry, built on first use,
 * holds one CodePage per single-byte table from codepagedata, with a reverse map from character to
 * byte, and also pages that carry only a Qt codec name. A page with a table converts bytes 0x80 to
 * 0xFF through it and passes ASCII unchanged. The other pages go through QStringEncoder and
 * QStringDecoder, falling back to ASCII with replacements when Qt has no such codec. numberOfName
 * turns a name, such as the first line of a .cpg file, into a number.
 */
#include "common/codepage.h"
#include "common/codepagedata.h"

#include <QHash>
#include <QRegularExpression>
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
        // upper[i] is the character for byte 0x80+i. 0xFFFD entries stay out of the reverse map,
        // so encoding such a character gives '?'. When a character appears twice in a table,
        // QHash::insert keeps the later byte.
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
        } multi[] = {{932, "Shift_JIS"},    {936, "GBK"},          {949, "windows-949"},
                     {950, "Big5"},         {65001, "UTF-8"},      {20866, "KOI8-R"},
                     {28592, "ISO-8859-2"}, {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"},
                     {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"},
                     {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"}, {28605, "ISO-8859-15"}};
        // These pages have no table, and the stored name is what Qt's converters are opened with.
        for (const auto &m : multi)
            pages.emplace_back(new CodePage(m.number, nullptr, m.name));
    }

    const CodePage *find(int number) const
    {
        // Tables are added first, so when a number has both a table and a codec name, the table's
        // page is the one found.
        for (const auto &p : pages)
            if (p->number() == number)
                return p.get();
        return nullptr;
    }
};

static const CodePageRegistry &registry()
{
    // A function-local static, so the registry is built once, on the first lookup, with
    // thread-safe initialisation.
    static const CodePageRegistry r;
    return r;
}

const CodePage *CodePage::byNumber(int number)
{
    return registry().find(number);
}

const CodePage &CodePage::system()
{
    // Looked up once, on the first call; later calls return the cached page.
    static const CodePage *cp = byNumber(kSystem);
    return *cp;
}

int CodePage::numberOfName(QStringView name)
{
    // A .cpg file may hold more than a line; its first is the name.
    QString text = name.toString().section(u'\n', 0, 0).trimmed().toUpper();
    text.remove(u'\r');
    // An empty name gives 0, which every branch below also returns for a name it cannot place.
    if (text.isEmpty())
        return 0;
    static const struct
    {
        const char *name;
        int number;
    } kNames[] = {
        {"UTF-8", 65001},   {"UTF8", 65001},    {"LATIN1", 28591},  {"LATIN-1", 28591},
        {"BIG5", 950},      {"BIG-5", 950},     {"GBK", 936},       {"GB2312", 936},
        {"SHIFT_JIS", 932}, {"SHIFT-JIS", 932}, {"SJIS", 932},      {"EUC-KR", 949},
        {"KOI8-R", 20866},  {"KOI8R", 20866},   {"KAMENICKY", 895}, {"MAZOVIA", 620},
    };
    // Exact names return their number without asking the registry, unlike the two patterns below.
    for (const auto &n : kNames) {
        if (text == QLatin1String(n.name))
            return n.number;
    }
    // ISO 8859: "ISO-8859-2", "ISO8859-2", "ISO 8859-2", "ISO_8859_2", and
    // "88592" as GIS programs write it.
    static const QRegularExpression iso(QStringLiteral("^(?:ISO[-_ ]?)?8859[-_ ]?(\\d{1,2})$"));
    if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch()) {
        const int part = m.captured(1).toInt();
        // Example: "ISO_8859_2" and "88592" both give part 2 and so 28592; part 1 gives 28591. The
        // number is returned only when the registry has such a page.
        const int number = part == 1 ? 28591 : 28590 + (part == 15 ? 15 : part);
        return byNumber(number) ? number : 0;
    }
    // A number with or without the words programs put before it.
    static const QRegularExpression numbered(QStringLiteral(
        "^(?:ANSI|OEM|DOS|MS-DOS|WINDOWS|WIN|CP|IBM|MAC|CODE ?PAGE)?[-_ ]?(\\d{3,5})$"));
    // Example: "WINDOWS-1250", "OEM 852" and "CODE PAGE 852" match; the digits count only when the
    // registry has that page.
    if (const QRegularExpressionMatch m = numbered.match(text); m.hasMatch()) {
        const int number = m.captured(1).toInt();
        return byNumber(number) ? number : 0;
    }
    return 0;
}

QString CodePage::name() const
{
    if (m_number == 65001)
        return QStringLiteral("UTF-8");
    // Checked before the range below, which starts at 28592. Example: 28605 gives "ISO-8859-15".
    if (m_number == 28591)
        return QStringLiteral("ISO-8859-1");
    if (m_number == 620)
        return QStringLiteral("DOS 620 (Mazovia)");
    if (m_number == 895)
        return QStringLiteral("DOS 895 (Kamenický)");
    if (m_number >= 28592 && m_number <= 28605)
        return QStringLiteral("ISO-8859-%1").arg(m_number - 28590);
    // 20866 has to come before the test for 10000 and above, which would call it a Mac page.
    if (m_number == 20866)
        return QStringLiteral("KOI8-R");
    if (m_number >= 10000)
        return QStringLiteral("Mac %1").arg(m_number);
    if (m_number < 1000)
        return QStringLiteral("DOS %1").arg(m_number);
    return QStringLiteral("Windows-%1").arg(m_number);
}

bool CodePage::isAvailable() const
{
    // A page with a table can always convert; the others depend on Qt knowing the codec name.
    return m_upper || QStringEncoder(m_qtName).isValid();
}

qsizetype CodePage::firstUnencodable(QStringView text) const
{
    if (!m_upper) {
        QStringEncoder encoder(m_qtName);
        if (!encoder.isValid())
            return text.isEmpty() ? -1 : 0;
        for (qsizetype i = 0; i < text.size();) {
            // A surrogate pair is tried as one character, and its position is that of the high
            // half. ASCII is taken as encodable without being tried.
            const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
            if (text[i].unicode() >= 0x80) {
                (void)encoder.encode(text.mid(i, n));
                if (encoder.hasError())
                    return i;
            }
            i += n;
        }
        return -1;
    }
    const auto &reg = registry();
    const auto it = reg.reverse.constFind(m_number);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            continue;
        // In a table page, each UTF-16 unit of 0x80 or above must be in the reverse map, so each
        // half of a surrogate pair fails on its own.
        if (it == reg.reverse.constEnd() || !it->contains(c))
            return i;
    }
    return -1;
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
    // One character per byte, so the text is exactly as long as the input; a byte with no
    // assignment decodes as whatever the table holds for it.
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
    // Four bytes per UTF-16 unit plus four is room for the whole text, so encode does not cut it
    // short. Example: 3 characters allow 16 bytes.
    return encodeTruncated(text, text.size() * 4 + 4);
}

QByteArray CodePage::encodeTruncated(QStringView text, qsizetype maxBytes) const
{
    QByteArray out;
    // A budget of zero or less gives an empty array.
    if (maxBytes <= 0)
        return out;
    if (!m_upper) {
        QStringEncoder encoder(m_qtName);
        if (encoder.isValid()) {
            // Encode character by character so that a cut never splits one.
            for (qsizetype i = 0; i < text.size();) {
                const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
                QByteArray piece = encoder.encode(text.mid(i, n));
                // A character that cannot be encoded becomes '?', and the encoder's state is reset
                // before the next one.
                if (encoder.hasError() || piece.isEmpty()) {
                    piece = "?";
                    encoder.resetState();
                }
                // Example: "aé€" in UTF-8 with maxBytes 5 keeps "a" (1 byte) and "é" (2 bytes);
                // the 3-byte "€" would reach 6, so the result is 3 bytes.
                if (out.size() + piece.size() > maxBytes)
                    break;
                out.append(piece);
                i += n;
            }
            return out;
        }
    }
    // Also reached by a page without a table whose codec Qt lacks. ASCII is written as is, and any
    // character missing from the page's reverse map becomes '?'.
    appendSingleBytes(text, maxBytes, out);
    return out;
}

void CodePage::appendEncoded(QStringView text, QByteArray &out) const
{
    // A table page writes at most one byte per UTF-16 unit, so a budget of text.size() never cuts
    // the text.
    if (m_upper)
        appendSingleBytes(text, text.size(), out);
    else
        out += encode(text);
}

void CodePage::appendUtf8(QStringView text, QByteArray &out)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype start = out.size();
    // Space for the worst case is made first; the array is then shrunk to the bytes actually
    // written.
    out.resize(start + encoder.requiredSpace(text.size()));
    char *end = encoder.appendToBuffer(out.data() + start, text);
    out.resize(end - out.constData());
}

void CodePage::appendSingleBytes(QStringView text, qsizetype maxBytes, QByteArray &out) const
{
    const qsizetype start = out.size();
    // At most one byte per UTF-16 unit, capped by maxBytes. Example: 10 characters with maxBytes 4
    // give the first 4 bytes.
    out.resize(start + std::min(text.size(), maxBytes));
    char *p = out.data() + start;
    char *const end = out.data() + out.size();
    // The lookup is put off so that pure ASCII text never touches the registry's hash.
    const QHash<char16_t, char> *reverse = nullptr; // looked up at the first non-ASCII character
    bool looked = false;
    for (qsizetype i = 0; i < text.size() && p < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            continue;
        }
        // A character outside the basic plane is one character: one '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        if (!looked) {
            const auto &reg = registry();
            const auto it = reg.reverse.constFind(m_number);
            reverse = it == reg.reverse.constEnd() ? nullptr : &*it;
            looked = true;
        }
        char b = '?';
        if (reverse) {
            const auto found = reverse->constFind(c);
            if (found != reverse->constEnd())
                b = *found;
        }
        *p++ = b;
    }
    // A surrogate pair takes two units but writes one byte, so the array is trimmed to what was
    // written.
    out.resize(p - out.data());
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
