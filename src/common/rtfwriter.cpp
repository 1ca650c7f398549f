/*
 * Turns a QTextDocument into RTF bytes, and offers helpers that give a document's plain text, a
 * default font and a test for whether a document carries any formatting. RtfWriter first walks
 * every block and fragment to build the font and colour tables. It writes those tables, then walks
 * the frames recursively, writing each block as a paragraph and each table row as one
 * tab-separated paragraph. Character control words are built once per format index and written
 * only when they change within a paragraph. All output passes through Lines, which wraps it at
 * kRtfMaxLineBytes without splitting a control word or escape.
 */
#include "common/rtf.h"

#include "common/codepage.h"

#include <QColor>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <cmath>
#include <cstring>
#include <vector>

namespace dorvane {

namespace {

// Hanging indent of a list item's bullet, in points; 18 pt is 360 twips.
constexpr double kListHangPoints = 18.0;

// An empty family list, or an empty first name, falls back to the document's default family, so
// every run maps to some font-table entry.
QString familyOf(const QTextCharFormat &f, const QTextDocument &doc)
{
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return doc.defaultFont().family();
}

// A brush property set to NoBrush counts as no background; addFormat and charWords both use this
// test, so every \highlight index has a colour-table entry.
bool hasBackground(const QTextCharFormat &f)
{
    return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush;
}

// The output in lines of at most kRtfMaxLineBytes.  RTF readers ignore
// line breaks except right after a backslash; a break never comes inside a
// control word, its parameter and delimiter, or an escape (an atom), nor
// between a group's brace and its "\\*".
class Lines
{
public:
    // Breaks the line before the atom when it would overflow, so the atom is never split across
    // lines.
    void atom(const char *p, qsizetype n)
    {
        if (m_out.size() - m_lineStart + n > kRtfMaxLineBytes)
            newLine();
        m_out.append(p, n);
    }
    void atom(const QByteArray &a) { atom(a.constData(), a.size()); }
    void atom(const char *a) { atom(a, qsizetype(std::strlen(a))); }
    // Plain text, which may break between any two of its bytes.
    void text(const char *p, qsizetype n)
    {
        // Fills whatever room is left on the current line, then continues on fresh lines; a
        // 300-byte string on an empty line becomes full lines plus a remainder.
        while (n > 0) {
            const qsizetype room = kRtfMaxLineBytes - (m_out.size() - m_lineStart);
            if (room <= 0) {
                newLine();
                continue;
            }
            const qsizetype k = std::min(room, n);
            m_out.append(p, k);
            p += k;
            n -= k;
        }
    }
    // Control words and groups of them ("\\plain\\f0\\fs16 "), on one line
    // where they fit, else broken before a backslash.
    void words(const QByteArray &w)
    {
        if (m_out.size() - m_lineStart + w.size() <= kRtfMaxLineBytes) {
            m_out += w;
            return;
        }
        qsizetype start = 0;
        for (qsizetype i = 1; i <= w.size(); ++i) {
            // Splits before each backslash unless a brace precedes it, so "\plain\f0\fs16 "
            // becomes "\plain", "\f0" and "\fs16 ", while "{\*" stays whole.
            if (i == w.size() || (w.at(i) == '\\' && w.at(i - 1) != '{')) {
                atom(w.constData() + start, i - start);
                start = i;
            }
        }
    }
    void newLine()
    {
        m_out += "\r\n";
        m_lineStart = m_out.size();
    }
    // Moves the buffer out, so it is called once, at the end of run().
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
    // Offset in m_out where the current line begins; the length of the current line is the buffer
    // size minus this.
    qsizetype m_lineStart = 0;
};

class RtfWriter
{
public:
    // Pixels convert to twips at 1440 per inch, so 96 dpi gives 15 twips per pixel.
    RtfWriter(const QTextDocument &doc, double dpi) : m_doc(doc), m_twipsPerPixel(1440.0 / dpi) {}

    QByteArray run()
    {
        // Must come first: charWords looks up the font and colour indices, and QHash::value
        // returns 0 for a missing key.
        collectTables();
        m_out.atom("{\\rtf1\\ansi\\ansicpg1250\\deff0");
        m_out.atom("{\\fonttbl");
        for (int i = 0; i < m_fonts.size(); ++i) {
            m_out.atom("{\\f" + QByteArray::number(i));
            m_out.atom("\\fnil");
            m_out.atom("\\fcharset238 ");
            // Font names go through text(), so braces, backslashes and non-ASCII characters in a
            // name are escaped.
            text(m_fonts.at(i));
            m_out.atom(";}");
        }
        m_out.atom("}");
        m_out.newLine();
        // The leading ";" is an empty entry 0, the default colour, which is why m_colorIndex
        // counts from 1.
        m_out.atom("{\\colortbl ;");
        for (const QColor &c : m_colors) {
            m_out.atom("\\red" + QByteArray::number(c.red()));
            m_out.atom("\\green" + QByteArray::number(c.green()));
            m_out.atom("\\blue" + QByteArray::number(c.blue()) + ';');
        }
        m_out.atom("}");
        m_out.newLine();
        m_out.atom("\\uc1");
        frame(m_doc.rootFrame());
        m_out.atom("}");
        m_out.newLine();
        return m_out.take();
    }

private:
    // The fonts and colours the text uses, each look looked at once.
    void collectTables()
    {
        // One cache slot per document format; seen makes each format index contribute to the
        // tables only once.
        m_words.resize(m_doc.allFormats().size());
        std::vector<bool> seen(m_words.size());
        auto add = [&](int index, const QTextCharFormat &f) {
            if (index >= 0 && index < int(seen.size()) && !seen[index]) {
                seen[index] = true;
                addFormat(f);
            }
        };
        for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
            // The block's own format counts too, because block() writes it for a paragraph that
            // has no runs.
            add(b.charFormatIndex(), b.charFormat());
            for (auto it = b.begin(); !it.atEnd(); ++it)
                add(it.fragment().charFormatIndex(), it.fragment().charFormat());
        }
        // Guarantees a font 0 for \deff0 even when no format was collected.
        if (m_fonts.isEmpty())
            addFont(m_doc.defaultFont().family());
    }

    void addFont(const QString &family)
    {
        if (!m_fontIndex.contains(family)) {
            m_fontIndex.insert(family, int(m_fonts.size()));
            m_fonts.append(family);
        }
    }

    // RTF colours are RGB: colours that differ in nothing else are one.
    void addColor(const QColor &c)
    {
        if (!m_colorIndex.contains(c.rgb())) {
            // Index is one past the list position, matching the colour table written after its
            // empty entry 0.
            m_colorIndex.insert(c.rgb(), int(m_colors.size()) + 1);
            m_colors.append(c);
        }
    }

    void addFormat(const QTextCharFormat &f)
    {
        addFont(familyOf(f, m_doc));
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            addColor(f.foreground().color());
        if (hasBackground(f))
            addColor(f.background().color());
    }

    // Rounds to the nearest twip: 4 px at 96 dpi is 60 twips.
    int twips(double pixels) const { return int(std::lround(pixels * m_twipsPerPixel)); }

    // Text: plain ASCII as it is, the rest escaped.
    void text(const QString &s)
    {
        QByteArray plain;
        auto flush = [&] {
            m_out.text(plain.constData(), plain.size());
            plain.clear();
        };
        for (QChar c : s) {
            const char16_t u = c.unicode();
            if (u >= 0x20 && u < 0x80 && u != '\\' && u != '{' && u != '}') {
                plain += char(u);
                continue;
            }
            // Carriage returns and other control characters are dropped, while tab and newline go
            // on to escape().
            if (u < 0x20 && u != '\t' && u != '\n')
                continue; // control characters
            if (u == QChar::ObjectReplacementCharacter)
                continue; // the place of a picture
            flush();
            m_out.atom(escape(u));
        }
        flush();
    }

    // Returns a reference into m_escapes, which stays valid only until the next insertion, so the
    // caller must use it before calling escape again.
    const QByteArray &escape(char16_t u)
    {
        auto it = m_escapes.constFind(u);
        if (it != m_escapes.constEnd())
            return *it;
        QByteArray e;
        if (u == '\\' || u == '{' || u == '}') {
            e = QByteArray(1, '\\') + char(u);
        } else if (u == '\t') {
            e = "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            e = "\\line ";
        } else if (u == 0xA0) {
            e = "\\~";
        } else {
            const QChar c(u);
            const QByteArray b = CodePage::system().encode(QStringView(&c, 1));
            if (b.size() == 1 && b != "?")
                e = "\\'" + QByteArray::number(quint8(b.at(0)), 16).rightJustified(2, '0');
            else
                e = "\\u" + QByteArray::number(qint16(u)) + '?';
        }
        return *m_escapes.insert(u, e);
    }

    // Falls back from the format's size to the default font's point size, then to its pixel size
    // scaled by the resolution, so 16 px at 96 dpi is 12 pt, and finally to 12.
    double pointSize(const QTextCharFormat &f) const
    {
        if (f.fontPointSize() > 0)
            return f.fontPointSize();
        const QFont font = m_doc.defaultFont();
        if (font.pointSizeF() > 0)
            return font.pointSizeF();
        // A font set in pixels of the layout's resolution.
        return font.pixelSize() > 0 ? font.pixelSize() * 72.0 / (1440.0 / m_twipsPerPixel) : 12;
    }

    // The control words of a run's look, made once for each look of the
    // document; a run that looks as the one before it continues its text.
    void charFormat(int index, const QTextCharFormat &f)
    {
        // A format index outside the document's formats has no cache slot, so it uses m_scratch
        // and is rebuilt every time.
        QByteArray *words = &m_scratch;
        if (index >= 0 && index < m_words.size())
            words = &m_words[index];
        if (words->isEmpty() || words == &m_scratch)
            *words = charWords(f);
        const QByteArray &w = *words;
        // Consecutive runs with the same look write no control words, and their text simply
        // continues.
        if (w == m_lastWords)
            return;
        m_out.words(w);
        m_lastWords = w;
    }

    QByteArray charWords(const QTextCharFormat &f) const
    {
        // \fs is in half-points, so 8 pt gives \fs16; the font index comes from the table filled
        // by collectTables.
        QByteArray w = "\\plain\\f" + QByteArray::number(m_fontIndex.value(familyOf(f, m_doc))) +
                       "\\fs" + QByteArray::number(int(std::lround(pointSize(f) * 2)));
        // Weights from QFont::Bold upward count as bold; lighter weights get no \b.
        if (f.fontWeight() >= QFont::Bold)
            w += "\\b";
        if (f.fontItalic())
            w += "\\i";
        if (f.fontUnderline())
            w += "\\ul";
        if (f.fontStrikeOut())
            w += "\\strike";
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            w += "\\cf" + QByteArray::number(m_colorIndex.value(f.foreground().color().rgb()));
        if (hasBackground(f))
            w += "\\highlight" +
                 QByteArray::number(m_colorIndex.value(f.background().color().rgb()));
        // The space ends the last word: a line break there would end it
        // too, and the space would become text.
        w += ' ';
        return w;
    }

    void paragraphFormat(const QTextBlock &b)
    {
        // Cleared so that each paragraph states its character look again, even when it matches the
        // run before the paragraph break.
        m_lastWords.clear();
        const QTextBlockFormat bf = b.blockFormat();
        // Starting each paragraph on its own line also ends the \par written before it.
        m_out.newLine();
        QByteArray w = "\\pard";
        // Center is tested before justify and right, so a mask with several of these bits set
        // yields the first match; left alignment writes nothing.
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            w += "\\qc";
        else if (a & Qt::AlignJustify)
            w += "\\qj";
        else if (a & Qt::AlignRight)
            w += "\\qr";
        double left = bf.leftMargin();
        double first = bf.textIndent();
        if (QTextList *list = b.textList()) {
            // The list's indent holds the bullet, which hangs before the
            // text; one level is kept.
            left += m_doc.indentWidth() * std::max(1, list->format().indent());
            // The hang is set in pixels so that twips() converts it back: at 96 dpi, −360 twips is
            // −24 px, which is written as \fi-360.
            first = -kListHangPoints * 20 / m_twipsPerPixel;
            const QTextListFormat::Style style = list->format().style();
            const bool bullet = style == QTextListFormat::ListDisc ||
                                style == QTextListFormat::ListCircle ||
                                style == QTextListFormat::ListSquare;
            if (bullet) {
                w += "{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'95}}";
            } else {
                // itemNumber is zero-based, so the first item is labelled "1.".
                w += "{\\pntext " + QByteArray::number(list->itemNumber(b) + 1) +
                     ".\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent0{\\pntxta .}}";
            }
        }
        const std::pair<const char *, double> indents[] = {{"\\li", left},
                                                           {"\\ri", bf.rightMargin()},
                                                           {"\\fi", first},
                                                           {"\\sb", bf.topMargin()},
                                                           {"\\sa", bf.bottomMargin()}};
        for (const auto &[word, pixels] : indents) {
            // Zero after rounding is left out, so a default paragraph is just "\pard ".
            if (twips(pixels) != 0)
                w += word + QByteArray::number(twips(pixels));
        }
        w += ' ';
        m_out.words(w);
    }

    // The block's runs; false when it has none.  Pictures are left out.
    bool runs(const QTextBlock &b)
    {
        bool any = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat())
                continue;
            charFormat(frag.charFormatIndex(), f);
            text(frag.text());
            any = true;
        }
        return any;
    }

    void block(const QTextBlock &b)
    {
        paragraphFormat(b);
        // A paragraph with no runs still gets its block's character look, so its paragraph mark
        // keeps the right font and size.
        if (!runs(b))
            charFormat(b.charFormatIndex(), b.charFormat());
        // No trailing space is needed, because a line break or a closing brace always follows.
        m_out.atom("\\par");
    }

    // A table as lines: one paragraph a row, a tab between cells, a line
    // break between the paragraphs of a cell.
    void table(const QTextTable &t)
    {
        for (int row = 0; row < t.rows(); ++row) {
            bool started = false;
            for (int col = 0; col < t.columns(); ++col) {
                const QTextTableCell cell = t.cellAt(row, col);
                // cellAt returns a spanning cell for each position it covers, so the cell is
                // written only at its top-left position; a cell spanning columns 1 and 2 is
                // skipped at column 2.
                if (cell.column() != col || cell.row() != row)
                    continue; // the rest of a merged cell
                bool firstBlock = true;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    const QTextBlock b = it.currentBlock();
                    // A frame nested in a cell gives an invalid block and is passed over, so its
                    // content is not written.
                    if (!b.isValid())
                        continue;
                    if (!started) {
                        paragraphFormat(b);
                        started = true;
                    } else if (firstBlock) {
                        m_out.atom("\\tab ");
                    } else {
                        m_out.atom("\\line ");
                    }
                    firstBlock = false;
                    runs(b);
                }
                // A cell with no blocks still adds a tab once the row has started, keeping the
                // later cells in their columns.
                if (firstBlock && started)
                    m_out.atom("\\tab ");
            }
            if (started)
                m_out.atom("\\par");
        }
    }

    void frame(const QTextFrame *f)
    {
        for (auto it = f->begin(); !it.atEnd(); ++it) {
            if (const QTextFrame *child = it.currentFrame()) {
                // Tables are flattened by table(); any other frame's content is written in place
                // by recursion.
                if (const auto *t = qobject_cast<const QTextTable *>(child))
                    table(*t);
                else
                    frame(child);
            } else if (it.currentBlock().isValid()) {
                block(it.currentBlock());
            }
        }
    }

    const QTextDocument &m_doc;
    double m_twipsPerPixel;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    QList<QColor> m_colors;
    QHash<QRgb, int> m_colorIndex; // from 1: 0 is the default colour
    QHash<char16_t, QByteArray> m_escapes;
    // An empty entry means the words for that format are not built yet.
    QList<QByteArray> m_words; // by the document's format index
    QByteArray m_scratch;
    // Words last written in the current paragraph; it is empty at each paragraph start.
    QByteArray m_lastWords;
    Lines m_out;
};

} // namespace

QByteArray writeRtf(const QTextDocument &document, double dpi)
{
    return RtfWriter(document, dpi).run();
}

QString plainTextOf(const QTextDocument &document)
{
    // Blocks are joined by '\n', line separators become '\n' and picture placeholders are dropped,
    // as in text(); other control characters are kept here.
    QString out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (b != document.begin())
            out += u'\n';
        for (QChar c : b.text()) {
            if (c == QChar::LineSeparator)
                out += u'\n';
            else if (c != QChar::ObjectReplacementCharacter)
                out += c;
        }
    }
    return out;
}

QFont rtfDefaultFont()
{
    QFont font = QGuiApplication::font();
    // An 8-point size is written by charWords as \fs16.
    font.setPointSize(8);
    return font;
}

bool isPlainDocument(const QTextDocument &document)
{
    // Rebuilds the same text with empty formats, keeping the default font and indent width, so the
    // two outputs match only when no block or run carries its own look.
    QTextDocument plain;
    plain.setDefaultFont(document.defaultFont());
    plain.setIndentWidth(document.indentWidth());
    QTextCursor cursor(&plain);
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        if (b != document.begin())
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertText(b.text(), QTextCharFormat());
    }
    // Any resolution: both are written alike.
    return writeRtf(plain, 96) == writeRtf(document, 96);
}

} // namespace dorvane
