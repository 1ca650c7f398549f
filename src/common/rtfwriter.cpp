#include "common/rtf.h"

#include "common/codepage.h"

#include <QColor>
#include <QGuiApplication>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <cmath>
#include <cstring>

namespace dorvane {

namespace {

constexpr double kListHangPoints = 18.0;

QString familyOf(const QTextCharFormat &f, const QTextDocument &doc)
{
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return doc.defaultFont().family();
}

bool hasBackground(const QTextCharFormat &f)
{
    return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush;
}

// The output in lines of at most kRtfMaxLineBytes: everything goes in as
// atoms that a line break may come before but never inside.  RTF readers
// ignore line breaks except right after a backslash, which no atom ends
// with.
class Lines
{
public:
    void atom(const QByteArray &a)
    {
        if (m_out.size() - m_lineStart + a.size() > kRtfMaxLineBytes)
            newLine();
        m_out += a;
    }
    void atom(const char *a) { atom(QByteArray::fromRawData(a, qsizetype(std::strlen(a)))); }
    void newLine()
    {
        m_out += "\r\n";
        m_lineStart = m_out.size();
    }
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
    qsizetype m_lineStart = 0;
};

class RtfWriter
{
public:
    RtfWriter(const QTextDocument &doc, double dpi) : m_doc(doc), m_twipsPerPixel(1440.0 / dpi) {}

    QByteArray run()
    {
        collectTables();
        m_out.atom("{\\rtf1\\ansi\\ansicpg1250\\deff0");
        m_out.atom("{\\fonttbl");
        for (int i = 0; i < m_fonts.size(); ++i) {
            m_out.atom("{\\f" + QByteArray::number(i));
            m_out.atom("\\fnil");
            m_out.atom("\\fcharset238 ");
            text(m_fonts.at(i));
            m_out.atom(";}");
        }
        m_out.atom("}");
        m_out.newLine();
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
    void collectTables()
    {
        for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next()) {
            addFormat(b.charFormat());
            for (auto it = b.begin(); !it.atEnd(); ++it)
                addFormat(it.fragment().charFormat());
        }
        if (m_fonts.isEmpty())
            m_fonts.append(m_doc.defaultFont().family());
    }

    void addFormat(const QTextCharFormat &f)
    {
        const QString family = familyOf(f, m_doc);
        if (!m_fonts.contains(family))
            m_fonts.append(family);
        if (f.hasProperty(QTextFormat::ForegroundBrush) &&
            !m_colors.contains(f.foreground().color()))
            m_colors.append(f.foreground().color());
        if (hasBackground(f) && !m_colors.contains(f.background().color()))
            m_colors.append(f.background().color());
    }

    int twips(double pixels) const { return int(std::lround(pixels * m_twipsPerPixel)); }

    // Text as atoms: one a character, so that a long run breaks anywhere.
    void text(const QString &s)
    {
        const CodePage &cp = CodePage::system();
        for (QChar c : s) {
            const char16_t u = c.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                const char escaped[3] = {'\\', char(u), 0};
                m_out.atom(escaped);
            } else if (u == '\t') {
                m_out.atom("\\tab ");
            } else if (u == QChar::LineSeparator || u == '\n') {
                m_out.atom("\\line ");
            } else if (u == 0xA0) {
                m_out.atom("\\~");
            } else if (u >= 0x20 && u < 0x80) {
                const char plain[2] = {char(u), 0};
                m_out.atom(plain);
            } else if (u < 0x20 || u == QChar::ObjectReplacementCharacter) {
                continue; // controls, and the place of a picture
            } else {
                const QByteArray b = cp.encode(QStringView(&c, 1));
                if (b.size() == 1 && b != "?")
                    m_out.atom("\\'" +
                               QByteArray::number(quint8(b.at(0)), 16).rightJustified(2, '0'));
                else
                    m_out.atom("\\u" + QByteArray::number(qint16(u)) + '?');
            }
        }
    }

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

    // The control words of a run's look; a run that looks as the one
    // before it continues its text.
    void charFormat(const QTextCharFormat &f)
    {
        QList<QByteArray> w = charWords(f);
        if (w == m_lastWords)
            return;
        m_lastWords = w;
        words(w);
    }

    QList<QByteArray> charWords(const QTextCharFormat &f) const
    {
        QList<QByteArray> w{"\\plain",
                            "\\f" + QByteArray::number(m_fonts.indexOf(familyOf(f, m_doc))),
                            "\\fs" + QByteArray::number(int(std::lround(pointSize(f) * 2)))};
        if (f.fontWeight() >= QFont::Bold)
            w << "\\b";
        if (f.fontItalic())
            w << "\\i";
        if (f.fontUnderline())
            w << "\\ul";
        if (f.fontStrikeOut())
            w << "\\strike";
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            w << "\\cf" + QByteArray::number(m_colors.indexOf(f.foreground().color()) + 1);
        if (hasBackground(f))
            w << "\\highlight" + QByteArray::number(m_colors.indexOf(f.background().color()) + 1);
        return w;
    }

    // Control words, the last with the space that ends it: a line break
    // there would end it too, and the space would become text.
    void words(const QList<QByteArray> &w)
    {
        for (qsizetype i = 0; i + 1 < w.size(); ++i)
            m_out.atom(w.at(i));
        m_out.atom(w.last() + ' ');
    }

    void paragraphFormat(const QTextBlock &b)
    {
        m_lastWords.clear();
        const QTextBlockFormat bf = b.blockFormat();
        m_out.newLine();
        QList<QByteArray> w{"\\pard"};
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            w << "\\qc";
        else if (a & Qt::AlignJustify)
            w << "\\qj";
        else if (a & Qt::AlignRight)
            w << "\\qr";
        double left = bf.leftMargin();
        double first = bf.textIndent();
        if (QTextList *list = b.textList()) {
            // The list's indent holds the bullet, which hangs before the
            // text; one level is kept.
            left += m_doc.indentWidth() * std::max(1, list->format().indent());
            first = -kListHangPoints * 20 / m_twipsPerPixel;
            const QTextListFormat::Style style = list->format().style();
            const bool bullet = style == QTextListFormat::ListDisc ||
                                style == QTextListFormat::ListCircle ||
                                style == QTextListFormat::ListSquare;
            if (bullet) {
                w << "{\\pntext\\'95\\tab}"
                  << "{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'95}}";
            } else {
                w << "{\\pntext " + QByteArray::number(list->itemNumber(b) + 1) + ".\\tab}"
                  << "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent0{\\pntxta .}}";
            }
        }
        const std::pair<const char *, double> indents[] = {{"\\li", left},
                                                           {"\\ri", bf.rightMargin()},
                                                           {"\\fi", first},
                                                           {"\\sb", bf.topMargin()},
                                                           {"\\sa", bf.bottomMargin()}};
        for (const auto &[word, pixels] : indents) {
            if (twips(pixels) != 0)
                w << word + QByteArray::number(twips(pixels));
        }
        words(w);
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
            charFormat(f);
            text(frag.text());
            any = true;
        }
        return any;
    }

    void block(const QTextBlock &b)
    {
        paragraphFormat(b);
        if (!runs(b))
            charFormat(b.charFormat());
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
                if (cell.column() != col || cell.row() != row)
                    continue; // the rest of a merged cell
                bool firstBlock = true;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    const QTextBlock b = it.currentBlock();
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
    QList<QColor> m_colors;
    QList<QByteArray> m_lastWords;
    Lines m_out;
};

} // namespace

QByteArray writeRtf(const QTextDocument &document, double dpi)
{
    return RtfWriter(document, dpi).run();
}

QString plainTextOf(const QTextDocument &document)
{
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
    font.setPointSize(8);
    return font;
}

bool isPlainDocument(const QTextDocument &document)
{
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
