#include "reportengine/rtf.h"

#include "common/codepage.h"

#include <QColor>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <cmath>

namespace dorvane {

namespace {

constexpr double kTwipsPerPoint = 20.0;

QString familyOf(const QTextCharFormat &f, const QTextDocument &doc)
{
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return doc.defaultFont().family();
}

int twips(double points)
{
    return int(std::lround(points * kTwipsPerPoint));
}

class RtfWriter
{
public:
    explicit RtfWriter(const QTextDocument &doc) : m_doc(doc) {}

    QByteArray run()
    {
        collectTables();
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset238 " + escape(m_fonts.at(i)) +
                   ";}";
        out += "}\r\n{\\colortbl ;";
        for (const QColor &c : m_colors)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" +
                   QByteArray::number(c.green()) + "\\blue" + QByteArray::number(c.blue()) + ";";
        out += "}\r\n\\uc1";
        for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next())
            out += block(b);
        out += "}\r\n";
        return out;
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
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush &&
            !m_colors.contains(f.background().color()))
            m_colors.append(f.background().color());
    }

    QByteArray escape(const QString &text) const
    {
        QByteArray out;
        const CodePage &cp = CodePage::system();
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u == QChar::LineSeparator || u == '\n') {
                out += "\\line ";
            } else if (u == 0xA0) {
                out += "\\~";
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u < 0x20) {
                continue;
            } else {
                const QByteArray b = cp.encode(QStringView(&c, 1));
                if (b.size() == 1 && b != "?") {
                    out += "\\'" + QByteArray::number(quint8(b.at(0)), 16).rightJustified(2, '0');
                } else {
                    out += "\\u" + QByteArray::number(qint16(u)) + '?';
                }
            }
        }
        return out;
    }

    QByteArray charFormat(const QTextCharFormat &f) const
    {
        QByteArray out = "\\plain\\f" + QByteArray::number(m_fonts.indexOf(familyOf(f, m_doc)));
        // Without a size of its own a run is RTF's default 12 points, the
        // size the reader gives text without \fs.
        const double size = f.fontPointSize() > 0 ? f.fontPointSize() : 12;
        out += "\\fs" + QByteArray::number(int(std::lround(size * 2)));
        if (f.fontWeight() >= QFont::Bold)
            out += "\\b";
        if (f.fontItalic())
            out += "\\i";
        if (f.fontUnderline())
            out += "\\ul";
        if (f.fontStrikeOut())
            out += "\\strike";
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            out += "\\cf" + QByteArray::number(m_colors.indexOf(f.foreground().color()) + 1);
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            out += "\\highlight" + QByteArray::number(m_colors.indexOf(f.background().color()) + 1);
        return out + ' ';
    }

    QByteArray block(const QTextBlock &b) const
    {
        const QTextBlockFormat bf = b.blockFormat();
        QByteArray out = "\r\n\\pard";
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            out += "\\qc";
        else if (a & Qt::AlignJustify)
            out += "\\qj";
        else if (a & Qt::AlignRight)
            out += "\\qr";
        double left = bf.leftMargin();
        double first = bf.textIndent();
        if (QTextList *list = b.textList()) {
            // Bullets hang in a quarter-inch indent per list level.
            left += 18.0 * list->format().indent();
            first = -18.0;
            const bool bullet = list->format().style() == QTextListFormat::ListDisc ||
                                list->format().style() == QTextListFormat::ListCircle ||
                                list->format().style() == QTextListFormat::ListSquare;
            if (bullet) {
                out += "{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'95}}";
            } else {
                const QByteArray number = QByteArray::number(list->itemNumber(b) + 1);
                out += "{\\pntext " + number +
                       ".\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent0{\\pntxta .}}";
            }
        }
        if (left != 0)
            out += "\\li" + QByteArray::number(twips(left));
        if (bf.rightMargin() != 0)
            out += "\\ri" + QByteArray::number(twips(bf.rightMargin()));
        if (first != 0)
            out += "\\fi" + QByteArray::number(twips(first));
        if (bf.topMargin() != 0)
            out += "\\sb" + QByteArray::number(twips(bf.topMargin()));
        if (bf.bottomMargin() != 0)
            out += "\\sa" + QByteArray::number(twips(bf.bottomMargin()));
        out += ' ';
        bool any = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            out += charFormat(frag.charFormat()) + escape(frag.text());
            any = true;
        }
        if (!any)
            out += charFormat(b.charFormat());
        return out + "\\par";
    }

    const QTextDocument &m_doc;
    QStringList m_fonts;
    QList<QColor> m_colors;
};

} // namespace

QByteArray writeRtf(const QTextDocument &document)
{
    return RtfWriter(document).run();
}

} // namespace dorvane
