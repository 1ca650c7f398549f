// The RTF reader and writer: each case reads a text into a document and
// compares a compact description of its paragraphs and runs; the same
// documents written back and read again describe the same.  What the reader
// leaves out is reported; indents follow the resolution a document is laid
// out at; written lines stay short enough for report texts; every fixture
// cut at every offset still reads.
#include "common/rtf.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>

using namespace dorvane;

namespace {

// At 72 dpi a pixel is a point: indents read as the points they are.
constexpr double kPointDpi = 72;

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
            const double size =
                f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
            if (size != 12)
                attrs << QString::number(size);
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

// A document whose text without a size of its own is RTF's default size,
// 12 points, as the descriptions take it.
void defaultTwelvePoints(QTextDocument &doc)
{
    QFont font = doc.defaultFont();
    font.setPointSize(12);
    doc.setDefaultFont(font);
}

// The reader's cases: a text and the description of what it reads as.
struct ReadCase
{
    const char *name;
    QByteArray rtf;
    QString expected;
};

QList<ReadCase> readCases()
{
    return {
        {"plain", QByteArray("{\\rtf1\\ansi Hello world}"), "L:Hello world"},
        {"bold and italic toggles", QByteArray("{\\rtf1 a\\b b\\b0 c\\i d\\i0}"),
         "L:a|[b]b|c|[i]d"},
        {"underline and strike-out", QByteArray("{\\rtf1 \\ul u\\ulnone n\\strike s\\strike0 t}"),
         "L:[u]u|n|[s]s|t"},
        {"fonts and half-point sizes",
         QByteArray("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
                    "\\f0\\fs20 x\\f1\\fs36 y}"),
         "L:[Arial 10]x|[Times New Roman 18]y"},
        {"text colours and highlight",
         QByteArray("{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                    "\\cf1 red\\cf2\\highlight1 blue\\cf0\\highlight0 auto}"),
         "L:[#ff0000]red|[#0000ff ^#ff0000]blue|auto"},
        {"groups restore formatting", QByteArray("{\\rtf1 a{\\b b{\\i c}d}e}"),
         "L:a|[b]b|[b i]c|[b]d|e"},
        {"plain resets the character format", QByteArray("{\\rtf1\\b\\i\\fs40 a\\plain b}"),
         "L:[20 b i]a|b"},
        {"document code page", QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'8a\\'e8\\'ed}"), "L:Ščí"},
        {"font character set overrides the code page",
         QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 \\'c0}"),
         "L:[Arial]\u0410"},
        {"unicode with replacement skipped",
         QByteArray("{\\rtf1\\uc1 \\u8364?x\\uc2\\u268\\'8a\\'8ay}"), "L:€xČy"},
        {"paragraph alignment",
         QByteArray("{\\rtf1\\pard\\qc centre\\par\\pard\\qr right\\par\\pard\\qj "
                    "just\\par\\pard left\\par}"),
         "C:centre\nR:right\nJ:just\nL:left"},
        {"indents and spacing in twips",
         QByteArray("{\\rtf1\\pard\\li720\\ri360\\fi-360\\sb120 x\\par}"),
         "L<li=36 ri=18 fi=-18 sb=6>:x"},
        {"paragraph properties after the text",
         QByteArray("{\\rtf1\\pard first\\qc\\par second\\par}"), "C:first\nC:second"},
        {"bullets",
         QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\pard\\f0 "
                    "Normal\\par\r\n"
                    "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                    "\\fi-720\\li720 one\\par\r\n{\\pntext\\f1\\'B7\\tab}two\\par\r\n\\pard "
                    "plain\\par}"),
         "L:[Arial]Normal\nL*<li=18>:[Arial]one\nL*<li=18>:[Arial]two\nL:[Arial]plain"},
        {"numbered paragraphs",
         QByteArray("{\\rtf1{\\pntext "
                    "1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta.}}one\\par"
                    "{\\pntext 2.\\tab}two\\par}"),
         "L#:one\nL#:two"},
        {"unknown and ignorable destinations skipped",
         QByteArray("{\\rtf1{\\*\\generator Riched20 10.0;}{\\info{\\title T}}{\\*\\unknown junk}"
                    "{\\stylesheet{\\s0 Normal;}}\\viewkind4 text}"),
         "L:text"},
        {"escaped characters, tab, line break, non-breaking space",
         QByteArray("{\\rtf1 a\\{b\\}c\\\\d\\tab e\\line f\\~g}"),
         QStringLiteral("L:a{b}c\\d\te\u2028f\u00A0g")},
        {"line breaks in the source are not text", QByteArray("{\\rtf1 ab\r\ncd\ne}"), "L:abcde"},
        {"a line break between a group's brace and its star",
         QByteArray("{\\rtf1 a{\r\n\\*\\unknown junk}b}"), "L:ab"},
        {"plain text that is not RTF", QByteArray("just \x8a text"), "L:just Š text"},
        {"unterminated document reads what is there", QByteArray("{\\rtf1 \\b bold"), "L:[b]bold"},
        {"binary data is skipped by its length",
         QByteArray("{\\rtf1 a{\\*\\blipuid x}\\bin7 {\\}\\'zz b}"), "L:a b"},
        {"page, section and column breaks end paragraphs",
         QByteArray("{\\rtf1 one\\page two\\sect three\\column four}"),
         "L:one\nL:two\nL:three\nL:four"},
        {"table rows as lines, a tab between cells",
         QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl a\\cell b\\cell "
                    "c\\cell\\row\\trowd\\intbl\\cell\\cell f\\cell\\row\\pard after\\par}"),
         "L:a\tb\tc\nL:\t\tf\nL:after"},
        {"hidden text is left out",
         QByteArray("{\\rtf1 shown{\\v hidden}more\\v gone\\v0 end\\v\\plain back}"),
         "L:shownmoreendback"},
        {"the default font of text without one",
         QByteArray("{\\rtf1\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}a\\f0 b\\plain c}"),
         "L:[Courier New]a|[Arial]b|[Courier New]c"},
        {"font numbers far apart",
         QByteArray("{\\rtf1{\\fonttbl{\\f99999999 Arial;}}\\f99999999 x}"), "L:[Arial]x"},
        {"kinds of underline", QByteArray("{\\rtf1 \\uldb d\\ulnone n\\ulw w\\ul0 x}"),
         "L:[u]d|n|[u]w|x"},
        {"list paragraphs of the newer list table",
         QByteArray("{\\rtf1{\\*\\listtable{\\list\\listid1}}"
                    "{\\listtext\\pard\\plain \\'b7\\tab}\\pard\\ls1\\li720\\fi-360 dot\\par"
                    "{\\listtext\\pard\\plain 1.\\tab}\\pard\\ls2 number\\par}"),
         "L*<li=18>:dot\nL#:number"},
        {"groups nested past any sensible depth",
         (QByteArray("{\\rtf1 a") + QByteArray(2000, '{') + "\\b b" + QByteArray(2000, '}') +
          " c}"),
         "L:a|[b]b| c"},
    };
}

// What the reader leaves out of a text, and the text it keeps.
struct DroppedCase
{
    const char *name;
    QByteArray rtf;
    QStringList dropped;
    QString text;
};

QList<DroppedCase> droppedCases()
{
    return {
        {"nothing",
         QByteArray("{\\rtf1{\\info{\\title T}}{\\*\\generator G;}"
                    "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} text}"),
         QStringList(), QStringLiteral("link text")},
        {"a picture, twice over",
         QByteArray("{\\rtf1 a{\\*\\shppict{\\pict\\pngblip 89504e47}}"
                    "{\\nonshppict{\\pict\\wmetafile8 0100}}b}"),
         QStringList{RtfDropped::kPictures}, QStringLiteral("ab")},
        {"everything at once",
         QByteArray("{\\rtf1{\\header head}{\\footerl foot}a{\\object{\\*\\objdata 01}}"
                    "{\\v secret}b\\chftn{\\footnote note}{\\*\\annotation remark}"
                    "\\par\\trowd\\intbl c\\cell d\\cell\\row{\\pict 00}}"),
         QStringList{RtfDropped::kPictures, RtfDropped::kObjects, RtfDropped::kTables,
                     RtfDropped::kHiddenText, RtfDropped::kHeadersFooters, RtfDropped::kNotes},
         QStringLiteral("ab\nc\td")},
        {"hidden but empty", QByteArray("{\\rtf1 a{\\v}\\v\\v0 b}"), QStringList(),
         QStringLiteral("ab")},
        {"not RTF", QByteArray("{\\pict plain}"), QStringList(), QStringLiteral("{\\pict plain}")},
    };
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
        for (const ReadCase &c : readCases())
            QTest::newRow(c.name) << c.rtf << c.expected;
    }
    void read()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QTextDocument doc;
        defaultTwelvePoints(doc);
        readRtf(rtf, doc, kPointDpi);
        QCOMPARE(describe(doc), expected);
    }

    void roundTrip_data() { read_data(); }
    void roundTrip()
    {
        QFETCH(QByteArray, rtf);
        QTextDocument doc;
        defaultTwelvePoints(doc);
        readRtf(rtf, doc, kPointDpi);
        const QByteArray written = writeRtf(doc, kPointDpi);
        QVERIFY(isRtf(written));
        for (char c : written)
            QVERIFY2(quint8(c) < 0x80, written.constData());
        QTextDocument again;
        readRtf(written, again, kPointDpi);
        const QString family = doc.defaultFont().family();
        QCOMPARE(describe(again, family), describe(doc, family));
    }

    void writerUsesCodePageAndUnicode()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Šč € 漢"));
        const QByteArray rtf = writeRtf(doc, kPointDpi);
        QVERIFY(rtf.contains("\\'8a\\'e8"));
        QVERIFY(rtf.contains("\\'80")); // the euro sign is in Windows-1250
        QVERIFY(rtf.contains("\\u28450?"));
    }

    // What the editor cannot keep is named, each part once; what it keeps
    // (links as their text, fields as their result) is not.
    void dropped_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QString>("text");
        for (const DroppedCase &c : droppedCases())
            QTest::newRow(c.name) << c.rtf << c.dropped << c.text;
    }
    void dropped()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QStringList, dropped);
        QFETCH(QString, text);
        QTextDocument doc;
        QCOMPARE(readRtf(rtf, doc, kPointDpi), dropped);
        QCOMPARE(doc.toPlainText(), text);
    }

    // Indents and spacing are laid out in the document's pixels: an inch is
    // as many pixels as the resolution, and the writer gives the same twips
    // back.
    void indentsAtTheLayoutResolution_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::newRow("screen") << 96.0;
        QTest::newRow("report") << 300.0;
    }
    void indentsAtTheLayoutResolution()
    {
        QFETCH(double, dpi);
        const QByteArray rtf("{\\rtf1\\pard\\li1440\\ri720\\fi-360\\sb240\\sa120 x\\par}");
        QTextDocument doc;
        readRtf(rtf, doc, dpi);
        const QTextBlockFormat bf = doc.begin().blockFormat();
        QCOMPARE(bf.leftMargin(), dpi);
        QCOMPARE(bf.rightMargin(), dpi / 2);
        QCOMPARE(bf.textIndent(), -dpi / 4);
        QCOMPARE(bf.topMargin(), dpi / 6);
        QCOMPARE(bf.bottomMargin(), dpi / 12);
        const QByteArray written = writeRtf(doc, dpi);
        QVERIFY2(written.contains("\\li1440\\ri720\\fi-360\\sb240\\sa120 "), written.constData());
        // A bulleted paragraph keeps its own indent beside the list's.
        QTextCursor(&doc).createList(QTextListFormat::ListDisc);
        QTextDocument again;
        readRtf(writeRtf(doc, dpi), again, dpi);
        QVERIFY(again.begin().textList());
        QCOMPARE(again.begin().blockFormat().leftMargin(), dpi);
    }

    // Text without a size of its own is as big as the document's default
    // font, in points or in pixels of the layout.
    void defaultSizeIsWritten()
    {
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 8));
        doc.setPlainText(QStringLiteral("small"));
        QByteArray rtf = writeRtf(doc, 96);
        QVERIFY2(rtf.contains("\\fs16 small"), rtf.constData());
        QTextDocument again;
        readRtf(rtf, again, 96);
        QCOMPARE(again.begin().begin().fragment().charFormat().fontPointSize(), 8.0);

        QFont pixels(QStringLiteral("Arial"));
        pixels.setPixelSize(50); // 12 points at 300 dpi
        doc.setDefaultFont(pixels);
        rtf = writeRtf(doc, 300);
        QVERIFY2(rtf.contains("\\fs24 small"), rtf.constData());
    }

    // A long formatted paragraph goes into lines of at most 255 bytes that
    // read back as the same document: no line ends inside a control word,
    // its parameter, its delimiter or an escape.
    void longParagraphInShortLines()
    {
        const QTextDocument &doc = longParagraph();
        QCOMPARE(doc.characterCount() - 1, 2000);
        const QByteArray rtf = writeRtf(doc, kPointDpi);
        const QList<QByteArray> lines = rtf.split('\n');
        QVERIFY(lines.size() > 20);
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            QVERIFY2(line.size() <= kRtfMaxLineBytes, line.constData());
        }
        QTextDocument again;
        readRtf(rtf, again, kPointDpi);
        QCOMPARE(again.toPlainText(), doc.toPlainText());
        const QString family = doc.defaultFont().family();
        QCOMPARE(describe(again, family), describe(doc, family));
    }

    // Tables are written as tabbed lines and pictures left out, so that
    // what a paste brings in is what would be stored.
    void writerFlattensTablesAndLeavesPicturesOut()
    {
        QTextDocument doc;
        doc.setHtml(QStringLiteral("<p>before<img src=\"data:image/png;base64,AA\">after</p>"
                                   "<table><tr><td>a</td><td>b</td></tr>"
                                   "<tr><td>c<p>c2</p></td><td></td></tr></table>"
                                   "<p><a href=\"http://x\">link</a> end</p>"));
        QTextDocument again;
        readRtf(writeRtf(doc, 96), again, 96);
        QCOMPARE(
            again.toPlainText(),
            QStringLiteral("beforeafter\na\tb\nc\u2028c2\t\nlink end").replace(u'\u2028', u'\n'));
        QCOMPARE(again.blockCount(), 4);
    }

    // A note is plain while it shows only its text in the default look.
    void plainDocuments()
    {
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 8));
        doc.setPlainText(QStringLiteral("one\ntwo\tthree"));
        QVERIFY(isPlainDocument(doc));
        QTextCursor c(&doc);
        c.movePosition(QTextCursor::End);
        QTextCharFormat normal;
        normal.setFontWeight(QFont::Normal);
        c.insertText(QStringLiteral(" more"), normal);
        QVERIFY(isPlainDocument(doc));

        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.insertText(QStringLiteral("!"), bold);
        QVERIFY(!isPlainDocument(doc));
        c.deletePreviousChar();
        QVERIFY(isPlainDocument(doc));

        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        c.mergeBlockFormat(centred);
        QVERIFY(!isPlainDocument(doc));
    }

    // Every fixture cut at every offset reads as far as it goes; run under
    // AddressSanitizer too, where a read past the end fails.
    void everyCutReads()
    {
        QList<QByteArray> fixtures;
        for (const ReadCase &c : readCases())
            fixtures << c.rtf;
        for (const DroppedCase &c : droppedCases())
            fixtures << c.rtf;
        fixtures << writeRtf(longParagraph(), kPointDpi).left(3000);
        for (const QByteArray &rtf : std::as_const(fixtures)) {
            QTextDocument whole;
            readRtf(rtf, whole, 96);
            const qsizetype length = whole.toPlainText().size();
            // Shorter than its "{\\rtf" a text is plain text.
            for (qsizetype cut = isRtf(rtf) ? 5 : rtf.size(); cut < rtf.size(); ++cut) {
                QTextDocument doc;
                readRtf(rtf.left(cut), doc, 96);
                QVERIFY2(doc.toPlainText().size() <= length + 1, rtf.left(cut).constData());
            }
        }
    }

private:
    // 2,000 characters in runs of changing looks, with escapes and
    // characters outside ASCII among them.
    static const QTextDocument &longParagraph()
    {
        static QTextDocument doc;
        if (!doc.isEmpty())
            return doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 8));
        QTextCursor c(&doc);
        const QString pieces[] = {QStringLiteral("Plain words "), QStringLiteral("Šč€漢 "),
                                  QStringLiteral("{braces} \\ "), QStringLiteral("tab\there "),
                                  QStringLiteral("x")};
        int n = 0;
        while (doc.characterCount() - 1 < 2000) {
            QTextCharFormat f;
            f.setFontWeight(n % 2 ? QFont::Bold : QFont::Normal);
            f.setFontItalic(n % 3 == 0);
            f.setFontPointSize(8 + n % 5);
            if (n % 4 == 0)
                f.setForeground(QColor(n % 255, 0, 128));
            QString piece = pieces[n % 5];
            piece.truncate(2000 - (doc.characterCount() - 1));
            c.insertText(piece, f);
            ++n;
        }
        return doc;
    }
};

QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"
