// The RTF reader and writer: each case reads a text into a document and
// compares a compact description of its paragraphs and runs; the same
// documents written back and read again describe the same.
#include "reportengine/rtf.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>

using namespace dorvane;

namespace {

// One line per paragraph: alignment letter, "*" bullet or "#" numbered,
// indents in points, then the runs as "[attributes]text" joined by "|".
// A run in the default family names no family: a writer must name some
// font where the document named none.
QString describe(const QTextDocument &doc, const QString &defaultFamily = QString())
{
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        QString line;
        const Qt::Alignment a = bf.alignment();
        line += (a & Qt::AlignHCenter)   ? u'C'
                : (a & Qt::AlignJustify) ? u'J'
                : (a & Qt::AlignRight)   ? u'R'
                                         : u'L';
        if (QTextList *l = b.textList())
            line += l->format().style() == QTextListFormat::ListDecimal ? u'#' : u'*';
        QStringList indents;
        if (bf.leftMargin() != 0)
            indents << QStringLiteral("li=%1").arg(bf.leftMargin());
        if (bf.rightMargin() != 0)
            indents << QStringLiteral("ri=%1").arg(bf.rightMargin());
        if (bf.textIndent() != 0)
            indents << QStringLiteral("fi=%1").arg(bf.textIndent());
        if (bf.topMargin() != 0)
            indents << QStringLiteral("sb=%1").arg(bf.topMargin());
        if (!indents.isEmpty())
            line += u'<' + indents.join(u' ') + u'>';
        line += u':';
        QStringList runs;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QStringList attrs;
            const QStringList families = f.fontFamilies().toStringList();
            if (!families.isEmpty() && families.first() != defaultFamily)
                attrs << families.first();
            if (f.fontPointSize() != 12 && f.fontPointSize() != 0)
                attrs << QString::number(f.fontPointSize());
            if (f.fontWeight() >= QFont::Bold)
                attrs << QStringLiteral("b");
            if (f.fontItalic())
                attrs << QStringLiteral("i");
            if (f.fontUnderline())
                attrs << QStringLiteral("u");
            if (f.fontStrikeOut())
                attrs << QStringLiteral("s");
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                attrs << f.foreground().color().name();
            if (f.hasProperty(QTextFormat::BackgroundBrush))
                attrs << u'^' + f.background().color().name();
            const QString text = it.fragment().text();
            runs << (attrs.isEmpty() ? text : u'[' + attrs.join(u' ') + u']' + text);
        }
        lines << line + runs.join(u'|');
    }
    return lines.join(u'\n');
}

} // namespace

class TestRtf : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("{\\rtf1\\ansi Hello world}") << "L:Hello world";
        QTest::newRow("bold and italic toggles")
            << QByteArray("{\\rtf1 a\\b b\\b0 c\\i d\\i0}") << "L:a|[b]b|c|[i]d";
        QTest::newRow("underline and strike-out")
            << QByteArray("{\\rtf1 \\ul u\\ulnone n\\strike s\\strike0 t}") << "L:[u]u|n|[s]s|t";
        QTest::newRow("fonts and half-point sizes")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
                          "\\f0\\fs20 x\\f1\\fs36 y}")
            << "L:[Arial 10]x|[Times New Roman 18]y";
        QTest::newRow("text colours and highlight")
            << QByteArray("{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                          "\\cf1 red\\cf2\\highlight1 blue\\cf0\\highlight0 auto}")
            << "L:[#ff0000]red|[#0000ff ^#ff0000]blue|auto";
        QTest::newRow("groups restore formatting")
            << QByteArray("{\\rtf1 a{\\b b{\\i c}d}e}") << "L:a|[b]b|[b i]c|[b]d|e";
        QTest::newRow("plain resets the character format")
            << QByteArray("{\\rtf1\\b\\i\\fs40 a\\plain b}") << "L:[20 b i]a|b";
        QTest::newRow("document code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'8a\\'e8\\'ed}") << "L:Ščí";
        QTest::newRow("font character set overrides the code page")
            << QByteArray(
                   "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'c0}")
            << "L:[Arial]\u0410";
        QTest::newRow("unicode with replacement skipped")
            << QByteArray("{\\rtf1\\uc1 \\u8364?x\\uc2\\u268\\'8a\\'8ay}") << "L:€xČy";
        QTest::newRow("paragraph alignment")
            << QByteArray("{\\rtf1\\pard\\qc centre\\par\\pard\\qr right\\par\\pard\\qj "
                          "just\\par\\pard left\\par}")
            << "C:centre\nR:right\nJ:just\nL:left";
        QTest::newRow("indents and spacing in twips")
            << QByteArray("{\\rtf1\\pard\\li720\\ri360\\fi-360\\sb120 x\\par}")
            << "L<li=36 ri=18 fi=-18 sb=6>:x";
        QTest::newRow("paragraph properties after the text")
            << QByteArray("{\\rtf1\\pard first\\qc\\par second\\par}") << "C:first\nC:second";
        QTest::newRow("bullets")
            << QByteArray(
                   "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\pard\\f0 "
                   "Normal\\par\r\n"
                   "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                   "\\fi-720\\li720 one\\par\r\n{\\pntext\\f1\\'B7\\tab}two\\par\r\n\\pard "
                   "plain\\par}")
            << "L:[Arial]Normal\nL*:[Arial]one\nL*:[Arial]two\nL:[Arial]plain";
        QTest::newRow("numbered paragraphs")
            << QByteArray("{\\rtf1{\\pntext "
                          "1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta.}}one\\par"
                          "{\\pntext 2.\\tab}two\\par}")
            << "L#:one\nL#:two";
        QTest::newRow("unknown and ignorable destinations skipped")
            << QByteArray(
                   "{\\rtf1{\\*\\generator Riched20 10.0;}{\\info{\\title T}}{\\*\\unknown junk}"
                   "{\\stylesheet{\\s0 Normal;}}\\viewkind4 text}")
            << "L:text";
        QTest::newRow("escaped characters, tab, line break, non-breaking space")
            << QByteArray("{\\rtf1 a\\{b\\}c\\\\d\\tab e\\line f\\~g}")
            << QStringLiteral("L:a{b}c\\d\te\u2028f\u00A0g");
        QTest::newRow("line breaks in the source are not text")
            << QByteArray("{\\rtf1 ab\r\ncd\ne}") << "L:abcde";
        QTest::newRow("plain text that is not RTF")
            << QByteArray("just \x8a text") << "L:just Š text";
        QTest::newRow("unterminated document reads what is there")
            << QByteArray("{\\rtf1 \\b bold") << "L:[b]bold";
    }
    void read()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QTextDocument doc;
        readRtf(rtf, doc);
        QCOMPARE(describe(doc), expected);
    }

    void roundTrip_data() { read_data(); }
    void roundTrip()
    {
        QFETCH(QByteArray, rtf);
        QTextDocument doc;
        readRtf(rtf, doc);
        const QByteArray written = writeRtf(doc);
        QVERIFY(isRtf(written));
        for (char c : written)
            QVERIFY2(quint8(c) < 0x80, written.constData());
        QTextDocument again;
        readRtf(written, again);
        const QString family = doc.defaultFont().family();
        QCOMPARE(describe(again, family), describe(doc, family));
    }

    void writerUsesCodePageAndUnicode()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Šč € 漢"));
        const QByteArray rtf = writeRtf(doc);
        QVERIFY(rtf.contains("\\'8a\\'e8"));
        QVERIFY(rtf.contains("\\'80")); // the euro sign is in Windows-1250
        QVERIFY(rtf.contains("\\u28450?"));
    }
};

QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"
