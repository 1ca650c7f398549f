#include "common/rtf.h"

#include "common/codepage.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <vector>

namespace dorvane {

bool isRtf(const QByteArray &bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes.at(i) == ' ' || bytes.at(i) == '\r' || bytes.at(i) == '\n'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

namespace {

// Groups nested deeper than this are read as if they were one: a damaged
// or hostile text of nothing but braces must not hold a state per brace.
constexpr size_t kMaxDepth = 512;

// A list level hangs a quarter inch: the bullet sits there, the text after
// it.  The writer adds it to the list's left indent, the reader takes it
// off.
constexpr double kListHangPoints = 18.0;

enum class Destination { Text, FontTable, ColorTable, Skip, BulletText, Bullet };

// The parts the reader cannot keep, in the order they are reported.
enum Dropped : unsigned {
    Pictures = 1,
    Objects = 2,
    Tables = 4,
    HiddenText = 8,
    HeadersFooters = 16,
    Notes = 32,
};

struct FontDef
{
    QString name;
    int codePage = 0; // 0: the document's
};

struct CharState
{
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int color = 0;
    int highlight = 0;
    int ucSkip = 1;
    Destination dest = Destination::Text;
};

struct ParaState
{
    Qt::Alignment align = Qt::AlignLeft;
    int leftTwips = 0;
    int rightTwips = 0;
    int firstTwips = 0;
    int beforeTwips = 0;
    int afterTwips = 0;
    int list = 0; // 0 none, 1 bullet, 2 numbers
};

// Code pages of the font character sets a Windows RTF writer names.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 238:
        return 1250;
    case 204:
        return 1251;
    case 0:
        return 1252;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    default:
        return 0;
    }
}

// Destinations whose content is not text of the document, and what leaving
// them out drops (0: nothing the user sees, such as document information).
struct SkippedDestination
{
    const char *word;
    unsigned dropped;
};

// clang-format off
constexpr SkippedDestination kSkipped[] = {
    {"info", 0}, {"stylesheet", 0}, {"fldinst", 0}, {"listtable", 0},
    {"listoverridetable", 0}, {"rsidtbl", 0}, {"generator", 0}, {"themedata", 0},
    {"colorschememapping", 0}, {"latentstyles", 0}, {"datastore", 0}, {"xmlnstbl", 0},
    {"mmathPr", 0}, {"filetbl", 0}, {"revtbl", 0}, {"pgdsctbl", 0},
    {"pict", Pictures}, {"shppict", Pictures}, {"nonshppict", 0}, {"shp", Pictures},
    {"shpinst", Pictures}, {"do", Pictures},
    {"object", Objects}, {"objdata", Objects},
    {"header", HeadersFooters}, {"footer", HeadersFooters}, {"headerl", HeadersFooters},
    {"headerr", HeadersFooters}, {"headerf", HeadersFooters}, {"footerl", HeadersFooters},
    {"footerr", HeadersFooters}, {"footerf", HeadersFooters},
    {"footnote", Notes}, {"annotation", Notes}, {"atnid", Notes}, {"atnauthor", Notes},
};
// clang-format on

// Control words that stand for one character.
constexpr std::pair<const char *, char16_t> kCharacters[] = {
    {"line", QChar::LineSeparator},
    {"tab", u'\t'},
    {"emdash", 0x2014},
    {"endash", 0x2013},
    {"bullet", 0x2022},
    {"lquote", 0x2018},
    {"rquote", 0x2019},
    {"ldblquote", 0x201C},
    {"rdblquote", 0x201D},
};

class RtfReader
{
public:
    RtfReader(const QByteArray &rtf, QTextDocument &doc, double dpi)
        : m_in(rtf), m_doc(doc), m_cursor(&doc), m_pixelsPerTwip(dpi / 1440.0)
    {}

    unsigned run()
    {
        m_doc.clear();
        m_doc.setIndentWidth(kListHangPoints * 20 * m_pixelsPerTwip);
        m_cursor = QTextCursor(&m_doc);
        m_states.push_back(CharState());
        while (m_pos < m_in.size()) {
            const char c = m_in.at(m_pos);
            if (c == '{') {
                ++m_pos;
                flush();
                if (m_states.size() < kMaxDepth)
                    m_states.push_back(m_states.back());
                else
                    ++m_overflow;
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                ++m_pos;
                flush();
                endGroup();
                continue;
            }
            if (c == '\\') {
                controlWord();
                m_groupStart = false;
                continue;
            }
            ++m_pos;
            // Line breaks are no text: "{" and "\\*" may stand on two lines.
            if (c == '\r' || c == '\n')
                continue;
            m_groupStart = false;
            if (m_skipChars > 0) {
                --m_skipChars;
                continue;
            }
            addByte(c);
        }
        flush();
        // A document ends with \par; that paragraph mark opens no block.
        if (m_pendingEmptyBlock) {
            QTextCursor c(&m_doc);
            c.movePosition(QTextCursor::End);
            if (c.block().text().isEmpty() && m_doc.blockCount() > 1) {
                c.deletePreviousChar();
            }
        }
        return m_dropped;
    }

private:
    CharState &state() { return m_states.back(); }

    void endGroup()
    {
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        const Destination d = state().dest;
        if (d == Destination::FontTable && m_fontPending >= 0)
            finishFontName();
        if (m_states.size() > 1)
            m_states.pop_back();
        if (d == Destination::Bullet && state().dest != Destination::Bullet) {
            m_para.list = m_bulletKind;
            m_blockFormatted = false;
        }
    }

    void finishFontName()
    {
        QString name = decode(m_fontName).trimmed();
        if (name.endsWith(u';'))
            name.chop(1);
        FontDef &font = m_fonts[m_fontPending];
        font.name = name;
        font.codePage = codePageOfCharset(m_fontCharset);
        m_fontPending = -1;
        m_fontName.clear();
        m_fontCharset = -1;
    }

    const FontDef *fontOf(const CharState &s) const
    {
        const auto it = m_fonts.constFind(s.font < 0 ? m_defaultFont : s.font);
        return it == m_fonts.constEnd() ? nullptr : &*it;
    }

    int codePage() const
    {
        const FontDef *f = fontOf(m_states.back());
        return f && f->codePage != 0 ? f->codePage : m_ansiCp;
    }

    QString decode(const QByteArray &bytes) const
    {
        const CodePage *cp = CodePage::byNumber(codePage());
        return cp ? cp->decode(bytes) : fromSystemCp(bytes);
    }

    // A character of text: left out while hidden, after a cell's tab
    // when one is due.
    bool takesText()
    {
        if (state().hidden) {
            m_dropped |= HiddenText;
            return false;
        }
        if (m_cellTabs > 0) {
            m_text += QString(m_cellTabs, u'\t');
            m_cellTabs = 0;
        }
        return true;
    }

    void addByte(char c)
    {
        switch (state().dest) {
        case Destination::Text:
            if (!takesText())
                return;
            if (!m_bytes.isEmpty() && m_bytesCp != codePage())
                flushBytes();
            m_bytesCp = codePage();
            m_bytes.append(c);
            break;
        case Destination::FontTable:
            if (m_fontPending >= 0) {
                m_fontName.append(c);
                if (c == ';')
                    finishFontName();
            }
            break;
        case Destination::ColorTable:
            if (c == ';') {
                m_colors.append(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colorSet = false;
            }
            break;
        case Destination::BulletText:
            if (m_listText.isEmpty() && c != ' ')
                m_listText = QChar::fromLatin1(c);
            break;
        default:
            break;
        }
    }

    void addText(const QString &text)
    {
        if (state().dest != Destination::Text)
            return;
        flushBytes();
        if (!takesText())
            return;
        m_text += text;
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const CodePage *cp = CodePage::byNumber(m_bytesCp);
        m_text += cp ? cp->decode(m_bytes) : fromSystemCp(m_bytes);
        m_bytes.clear();
    }

    QTextCharFormat charFormat() const
    {
        const CharState &s = m_states.back();
        QTextCharFormat f;
        if (const FontDef *font = fontOf(s); font && !font->name.isEmpty())
            f.setFontFamilies({font->name});
        f.setFontPointSize(s.halfPoints / 2.0);
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontStrikeOut(s.strike);
        if (s.color > 0 && s.color < m_colors.size() && m_colors.at(s.color).isValid())
            f.setForeground(m_colors.at(s.color));
        if (s.highlight > 0 && s.highlight < m_colors.size() && m_colors.at(s.highlight).isValid())
            f.setBackground(m_colors.at(s.highlight));
        return f;
    }

    double pixels(int twips) const { return twips * m_pixelsPerTwip; }

    QTextBlockFormat blockFormat() const
    {
        QTextBlockFormat b;
        b.setAlignment(m_para.align);
        b.setLeftMargin(pixels(m_para.leftTwips));
        b.setRightMargin(pixels(m_para.rightTwips));
        b.setTextIndent(pixels(m_para.firstTwips));
        b.setTopMargin(pixels(m_para.beforeTwips));
        b.setBottomMargin(pixels(m_para.afterTwips));
        return b;
    }

    // Writes the collected text with the current character format into the
    // current block, whose paragraph format is settled by now.
    void flush()
    {
        flushBytes();
        if (m_text.isEmpty())
            return;
        if (state().dest == Destination::Text) {
            applyBlockFormat();
            m_cursor.insertText(m_text, charFormat());
            m_pendingEmptyBlock = false;
        }
        m_text.clear();
    }

    void applyBlockFormat()
    {
        if (m_blockFormatted)
            return;
        m_blockFormatted = true;
        QTextBlockFormat b = blockFormat();
        if (m_para.list != 0) {
            // The list draws the bullet in its own indent, which the left
            // indent holds in RTF; the first line hangs by the list's.
            b.setLeftMargin(std::max(0.0, b.leftMargin() - m_doc.indentWidth()));
            b.setTextIndent(0);
        }
        const int listStyle =
            m_para.list == 1 ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal;
        QTextList *own = m_cursor.block().textList();
        if (own && (m_para.list == 0 || own->format().style() != listStyle))
            own->remove(m_cursor.block());
        m_cursor.setBlockFormat(b);
        if (m_para.list != 0 && !m_cursor.block().textList()) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::Style(listStyle));
            lf.setIndent(1);
            QTextBlock prev = m_cursor.block().previous();
            QTextList *list = prev.isValid() ? prev.textList() : nullptr;
            if (list && list->format().style() == lf.style())
                list->add(m_cursor.block());
            else
                m_cursor.createList(lf);
        }
        m_cursor.setBlockCharFormat(charFormat());
    }

    void paragraph()
    {
        flush();
        m_cellTabs = 0;
        if (state().dest != Destination::Text)
            return;
        applyBlockFormat();
        m_cursor.insertBlock(QTextBlockFormat(), charFormat());
        // The new block must not inherit the list of the one before.
        if (QTextList *l = m_cursor.block().textList())
            l->remove(m_cursor.block());
        m_blockFormatted = false;
        m_pendingEmptyBlock = true;
        m_listText.clear();
    }

    int readNumber(bool &has)
    {
        has = false;
        bool neg = false;
        if (m_pos < m_in.size() && m_in.at(m_pos) == '-') {
            neg = true;
            ++m_pos;
        }
        qint64 v = 0;
        while (m_pos < m_in.size() && m_in.at(m_pos) >= '0' && m_in.at(m_pos) <= '9') {
            has = true;
            if (v < 100000000)
                v = v * 10 + (m_in.at(m_pos) - '0');
            ++m_pos;
        }
        return int(neg ? -v : v);
    }

    void controlWord()
    {
        ++m_pos; // the backslash
        if (m_pos >= m_in.size())
            return;
        const char c = m_in.at(m_pos);
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in.at(m_pos))))
            ++m_pos;
        const QByteArray word = m_in.mid(start, m_pos - start);
        bool has = false;
        const int n = readNumber(has);
        if (m_pos < m_in.size() && m_in.at(m_pos) == ' ')
            ++m_pos;
        if (word == "bin") {
            // Binary data follows, as many bytes as the parameter says: they
            // are no text, whatever they look like.
            if (has && n > 0)
                m_pos = std::min(m_in.size(), m_pos + n);
            return;
        }
        keyword(word, has ? n : -1, has);
    }

    void controlSymbol(char c)
    {
        switch (c) {
        case '\'': {
            if (m_pos + 2 > m_in.size())
                return;
            bool ok = false;
            const int v = m_in.mid(m_pos, 2).toInt(&ok, 16);
            m_pos += 2;
            if (!ok)
                return;
            if (m_skipChars > 0) {
                --m_skipChars;
                return;
            }
            addByte(char(v));
            return;
        }
        case '*':
            // An ignorable destination: skipped unless we know it.
            if (m_groupStart)
                m_starPending = true;
            return;
        case '~':
            addText(QString(QChar(0xA0)));
            return;
        case '_':
            addText(QString(QChar(0x2011)));
            return;
        case '-':
            return;
        case '\r':
        case '\n':
            paragraph();
            return;
        default:
            addByte(c); // \\ \{ \}
            return;
        }
    }

    void setDest(Destination d)
    {
        flush();
        state().dest = d;
    }

    // A destination left out; true when w names one.
    bool skippedDestination(const QByteArray &w)
    {
        for (const SkippedDestination &k : kSkipped) {
            if (w == k.word) {
                if (state().dest != Destination::Skip)
                    m_dropped |= k.dropped;
                setDest(Destination::Skip);
                return true;
            }
        }
        return false;
    }

    void keyword(const QByteArray &w, int n, bool has)
    {
        const bool star = m_starPending;
        m_starPending = false;
        CharState &s = state();
        const bool on = !has || n != 0;
        if (w == "rtf" || w == "ansi")
            return;
        if (w == "deff") {
            m_defaultFont = n;
            return;
        }
        if (w == "ansicpg") {
            if (CodePage::byNumber(n))
                m_ansiCp = n;
            return;
        }
        if (w == "fonttbl") {
            setDest(Destination::FontTable);
            return;
        }
        if (w == "colortbl") {
            setDest(Destination::ColorTable);
            m_colors.clear();
            return;
        }
        if (w == "pntext" || w == "listtext") {
            setDest(Destination::BulletText);
            return;
        }
        if (w == "pn") {
            setDest(Destination::Bullet);
            m_bulletKind = 1;
            return;
        }
        if (s.dest == Destination::FontTable) {
            if (w == "f") {
                m_fontPending = std::max(0, n);
                m_fontName.clear();
            } else if (w == "fcharset") {
                m_fontCharset = n;
            }
            return;
        }
        if (s.dest == Destination::ColorTable) {
            if (w == "red") {
                m_red = std::clamp(n, 0, 255);
                m_colorSet = true;
            } else if (w == "green") {
                m_green = std::clamp(n, 0, 255);
                m_colorSet = true;
            } else if (w == "blue") {
                m_blue = std::clamp(n, 0, 255);
                m_colorSet = true;
            }
            return;
        }
        if (s.dest == Destination::Bullet) {
            if (w == "pnlvlblt")
                m_bulletKind = 1;
            else if (w == "pndec" || w == "pnlvlbody")
                m_bulletKind = w == "pndec" ? 2 : m_bulletKind;
            return;
        }
        if (skippedDestination(w))
            return;
        if (star && s.dest == Destination::Text) {
            // An ignorable destination we do not read.
            setDest(Destination::Skip);
            return;
        }
        if (s.dest != Destination::Text && w != "par")
            return;

        if (w == "par" || w == "row" || w == "nestrow" || w == "page" || w == "sect" ||
            w == "column") {
            if (w == "row" || w == "nestrow")
                m_dropped |= Tables;
            paragraph();
            return;
        }
        if (w == "cell" || w == "nestcell") {
            // Cells end with \cell: the tab goes in front of the next cell's
            // text, so a row ends without one.
            m_dropped |= Tables;
            flush();
            ++m_cellTabs;
            return;
        }
        if (w == "trowd" || w == "intbl") {
            m_dropped |= Tables;
            return;
        }
        if (w == "ls" && has && n > 0) {
            // A list of the newer list table, which is not read: its
            // paragraph's list text tells bullets from numbers.
            flush();
            m_para.list = !m_listText.isEmpty() && m_listText.at(0).isDigit() ? 2 : 1;
            m_blockFormatted = false;
            return;
        }
        for (const auto &[word, c] : kCharacters) {
            if (w == word) {
                addText(QString(QChar(c)));
                return;
            }
        }
        if (w == "u" && has) {
            addText(QString(QChar(char16_t(n < 0 ? n + 65536 : n))));
            m_skipChars = s.ucSkip;
            return;
        }
        if (w == "uc") {
            s.ucSkip = std::max(0, n);
            return;
        }

        // Formatting ends the text written so far.
        flush();
        if (w == "plain") {
            const int uc = s.ucSkip;
            const Destination d = s.dest;
            s = CharState();
            s.ucSkip = uc;
            s.dest = d;
        } else if (w == "f")
            s.font = n;
        else if (w == "fs")
            s.halfPoints = has && n > 0 ? n : 24;
        else if (w == "b")
            s.bold = on;
        else if (w == "i")
            s.italic = on;
        else if (w == "ulnone")
            s.underline = false;
        else if (w.startsWith("ul") && w != "ulc")
            s.underline = on; // every kind of underline
        else if (w == "strike" || w == "striked")
            s.strike = on;
        else if (w == "v")
            s.hidden = on;
        else if (w == "cf")
            s.color = std::max(0, n);
        else if (w == "highlight" || w == "cb")
            s.highlight = std::max(0, n);
        else if (paragraphKeyword(w, n)) {
            // Paragraph properties may come anywhere before the \par; the
            // block is formatted again with them.
            m_blockFormatted = false;
        }
    }

    bool paragraphKeyword(const QByteArray &w, int n)
    {
        if (w == "pard")
            m_para = ParaState();
        else if (w == "ql")
            m_para.align = Qt::AlignLeft;
        else if (w == "qr")
            m_para.align = Qt::AlignRight;
        else if (w == "qc")
            m_para.align = Qt::AlignHCenter;
        else if (w == "qj")
            m_para.align = Qt::AlignJustify;
        else if (w == "li")
            m_para.leftTwips = n;
        else if (w == "ri")
            m_para.rightTwips = n;
        else if (w == "fi")
            m_para.firstTwips = n;
        else if (w == "sb")
            m_para.beforeTwips = n;
        else if (w == "sa")
            m_para.afterTwips = n;
        else
            return false;
        return true;
    }

    const QByteArray &m_in;
    QTextDocument &m_doc;
    QTextCursor m_cursor;
    double m_pixelsPerTwip;
    qsizetype m_pos = 0;
    std::vector<CharState> m_states;
    size_t m_overflow = 0;
    ParaState m_para;
    QHash<int, FontDef> m_fonts;
    int m_defaultFont = -1;
    QList<QColor> m_colors;
    int m_ansiCp = CodePage::kSystem;
    int m_fontPending = -1;
    int m_fontCharset = -1;
    QByteArray m_fontName;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    int m_bulletKind = 1;
    QString m_listText;
    int m_skipChars = 0;
    bool m_groupStart = false;
    bool m_starPending = false;
    bool m_blockFormatted = false;
    bool m_pendingEmptyBlock = false;
    int m_cellTabs = 0;
    unsigned m_dropped = 0;
    QByteArray m_bytes;
    int m_bytesCp = 0;
    QString m_text;
};

QStringList droppedNames(unsigned dropped)
{
    const std::pair<unsigned, const QString *> names[] = {
        {Pictures, &RtfDropped::kPictures},
        {Objects, &RtfDropped::kObjects},
        {Tables, &RtfDropped::kTables},
        {HiddenText, &RtfDropped::kHiddenText},
        {HeadersFooters, &RtfDropped::kHeadersFooters},
        {Notes, &RtfDropped::kNotes},
    };
    QStringList out;
    for (const auto &[bit, name] : names) {
        if (dropped & bit)
            out << *name;
    }
    return out;
}

} // namespace

QStringList readRtf(const QByteArray &rtf, QTextDocument &document, double dpi)
{
    if (!isRtf(rtf)) {
        document.setPlainText(fromSystemCp(rtf));
        return {};
    }
    return droppedNames(RtfReader(rtf, document, dpi).run());
}

} // namespace dorvane
