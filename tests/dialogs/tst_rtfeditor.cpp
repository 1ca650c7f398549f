// The rich text editor: its core without the window (EditLines' modes and
// answers, OK's questions, find and replace, the ruler, the tool bar's
// state, files, paste) and the window itself offscreen (tool bar, ruler
// dragged with the mouse, find and replace, a dropped file, paste
// enabling, printing into a PDF file without a printer), with pictures.
#include "common/errors.h"
#include "common/rtf.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "dialogs/rtfeditor.h"
#include "dialogs/rtfeditorcore.h"
#include "dialogs/rtffinddialog.h"
#include "dialogs/rtfprompts.h"
#include "dialogs/rtfruler.h"
#include "dialogs/rtfwindowtesting.h"
#include "support/pdftext.h"
#include "support/requirement.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QtTest>

using namespace dorvane;
using test::ScriptedRtfPrompts;

namespace {

// What a test does to the document before OK.
enum class Edit { None, Text, Bold };

void edit(QTextDocument &doc, Edit what)
{
    // A fresh cursor starts at the document's start. Text appends " more" after the last
    // character, so only the last line changes. Bold selects the whole document and merges a bold
    // weight, which changes the look but leaves the plain text as it was. This lets a test tell a
    // change of words from a change of look.
    QTextCursor c(&doc);
    switch (what) {
    case Edit::None:
        break;
    case Edit::Text:
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral(" more"));
        break;
    case Edit::Bold: {
        c.select(QTextCursor::Document);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.mergeCharFormat(bold);
        break;
    }
    }
}

// Two plain lines. Expectations join them with '|' to compare stored lines, and with '\n' to
// compare a document's plain text.
const QStringList kPlainLines{QStringLiteral("first line"), QStringLiteral("second line")};

// Lines of RTF as another writer left them: a picture the editor drops.
const QStringList kForeignRtf{
    QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello "),
    QStringLiteral("{\\pict\\pngblip 89504e47}world\\par}")};

// A paragraph that starts with its bold text, for looking at runs.
bool firstRunBold(const QTextDocument &doc)
{
    // doc.begin() is the first paragraph and its begin() the first run, so only that run's weight
    // counts. Weights heavier than Bold also pass.
    return doc.begin().begin().fragment().charFormat().fontWeight() >= QFont::Bold;
}

void saveShot(QWidget *widget, const QString &name)
{
    // The image is always grabbed and checked, so a failed grab fails the test even when no folder
    // is set. A file is written only when DORVANE_SCREENSHOTS names a folder that exists or can be
    // made.
    const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOTS");
    const QImage image = widget->grab().toImage();
    QVERIFY(!image.isNull());
    if (!folder.isEmpty() && QDir().mkpath(folder))
        QVERIFY(image.save(folder + QStringLiteral("/rtfeditor_") + name + QStringLiteral(".png")));
}

} // namespace

// m_dir is one temporary folder shared by every test function; files and
// windowFilesClipboardAndPrint write their files into it.
class TestRtfEditor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs once before all tests, so a folder that could not be made fails at the start rather
    // than in the middle of a file test.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // EditLines: call × mode × answer → result and lines.  "rich" means RTF
    // in lines of at most 255 bytes; "unchanged" the lines as they were.
    void editLinesModes_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("edit");
        QTest::addColumn<bool>("windowOk");
        QTest::addColumn<QList<int>>("formats");
        QTest::addColumn<int>("preselected");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("stored");
        // Edit values travel through the data table as int and are cast back to Edit in
        // editLinesModes.
        const int none = int(Edit::None), text = int(Edit::Text), bold = int(Edit::Bold);
        // An empty formats list means OK must not ask the format question. A preselected value of
        // -1 means no preselection may be recorded.
        const QList<int> ask; // no question
        // In mode 0 the appended " more" lands on the last stored line, and no question is asked.
        QTest::newRow("mode 0: plain lines") << kPlainLines << 0 << text << true << ask << -1
                                             << true << "first line|second line more";
        // In mode 1 the bold edit is lost: only the words are stored, so the lines come back as
        // they were.
        QTest::newRow("mode 1: plain text")
            << kPlainLines << 1 << bold << true << ask << -1 << true << "first line|second line";
        // In mode 2 a bold change on plain lines preselects answer 0 (rich). Answering 0 stores
        // RTF, which the test reads back and checks below.
        QTest::newRow("mode 2, rich text")
            << kPlainLines << 2 << bold << true << QList<int>{0} << 0 << true << "rich";
        // A change of words only preselects plain (1). Answering 1 stores the lines as plain text.
        QTest::newRow("mode 2, a plain note stays plain")
            << kPlainLines << 2 << text << true << QList<int>{1} << 1 << true
            << "first line|second line more";
        // For foreign RTF, rich (0) is preselected. Answering plain keeps only the words, and the
        // picture is gone.
        QTest::newRow("mode 2, RTF made plain")
            << kForeignRtf << 2 << none << true << QList<int>{1} << 0 << true << "Hello world";
        // Answer -1 cancels the question, so ok() does not return Close. The callback then returns
        // false, EditLines reports false and the lines stay as they were.
        QTest::newRow("mode 2, question cancelled")
            << kPlainLines << 2 << text << true << QList<int>{-1} << 1 << false << "unchanged";
        // Unmodified RTF answered rich stores nothing new: the lines keep their exact bytes.
        QTest::newRow("mode 2, OK on what was there")
            << kForeignRtf << 2 << none << true << QList<int>{0} << 0 << true << "unchanged";
        // With windowOk false the && short-circuits, so core.ok() is never called. No question is
        // asked and nothing is preselected.
        QTest::newRow("window cancelled")
            << kPlainLines << 2 << bold << false << ask << -1 << false << "unchanged";
    }
    // Each row runs EditLines once, with the lambda playing the window: it edits the document,
    // then presses OK. It returns true only when the window was accepted and ok() chose Close.
    void editLinesModes()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, mode);
        QFETCH(int, edit);
        QFETCH(bool, windowOk);
        QFETCH(QList<int>, formats);
        QFETCH(int, preselected);
        QFETCH(bool, result);
        QFETCH(QString, stored);
        ScriptedRtfPrompts prompts;
        prompts.formats = formats;
        // Answers Yes if the "save without pictures" question comes up; rows without dropped parts
        // never use it.
        prompts.saveWithout = {true};
        RtfEditorCore core(prompts);
        const QStringList before = lines;
        const bool ok = core.editLines(lines, mode, [&] {
            ::edit(core.document(), Edit(edit));
            return windowOk && core.ok() == RtfEditorCore::OkResult::Close;
        });
        QCOMPARE(ok, result);
        // A preselected value of -1 maps to an empty list, meaning the question was never shown.
        QCOMPARE(prompts.preselected, preselected < 0 ? QList<int>() : QList<int>{preselected});
        // The scripted error texts are joined into the failure message, so a broken row shows what
        // was reported.
        QVERIFY2(prompts.errors.isEmpty(), qPrintable(prompts.errors.join(u'|')));
        if (stored == QLatin1String("unchanged")) {
            QCOMPARE(lines, before);
        } else if (stored == QLatin1String("rich")) {
            // For a rich result, the lines joined with CRLF must form RTF, and each line must fit
            // kRtfMaxLineBytes. Read back at 96 dpi, they must give the original words with a bold
            // first run.
            QVERIFY(isRtf(lines.join(QLatin1String("\r\n")).toLatin1()));
            for (const QString &line : lines)
                QVERIFY(line.size() <= kRtfMaxLineBytes);
            QTextDocument again;
            readRtf(lines.join(QLatin1String("\r\n")).toLatin1(), again, 96);
            QCOMPARE(plainTextOf(again), before.join(u'\n'));
            QVERIFY(firstRunBold(again));
        } else {
            QCOMPARE(lines.join(u'|'), stored);
        }
    }

    // Report texts keep short lines: a plain paragraph over 255 bytes is
    // refused and the window stays; as RTF it goes into short lines.
    void editLinesKeepsShortLines()
    {
        ScriptedRtfPrompts prompts;
        // The first OK is answered plain and the second rich.
        prompts.formats = {1, 0};
        RtfEditorCore core(prompts);
        QStringList lines{QStringLiteral("short")};
        const QString longText(300, u'š'); // 300 characters, 300 bytes in Windows-1250
        QList<RtfEditorCore::OkResult> results;
        QVERIFY(core.editLines(lines, 2, [&] {
            QTextCursor c(&core.document());
            c.movePosition(QTextCursor::End);
            c.insertText(QStringLiteral("\n") + longText);
            results << core.ok() << core.ok();
            // Only the second answer decides whether the window closes.
            return results.last() == RtfEditorCore::OkResult::Close;
        }));
        QCOMPARE(results.first(), RtfEditorCore::OkResult::Keep);
        QCOMPARE(prompts.errors,
                 QStringList{QStringLiteral("Line 2 of the text has 300 bytes: a report text "
                                            "keeps lines of at most 255 bytes.")});
        // The RTF was split into more than the two lines of text, each within the limit, and
        // reading it back restores both paragraphs exactly.
        QVERIFY(lines.size() > 2);
        for (const QString &line : lines)
            QVERIFY2(line.size() <= kRtfMaxLineBytes, qPrintable(line));
        QTextDocument again;
        readRtf(lines.join(QLatin1String("\r\n")).toLatin1(), again, 96);
        QCOMPARE(plainTextOf(again), QStringLiteral("short\n") + longText);
    }

    // A modified text that lost parts asks before OK stores it; No keeps
    // the window.  Unmodified, it is not asked.
    void droppedPartsAskBeforeStoring()
    {
        ScriptedRtfPrompts prompts;
        // Rich is answered at every format question. The first "save without pictures" answer is
        // No and the second Yes.
        prompts.formats = {0, 0};
        prompts.saveWithout = {false, true};
        RtfEditorCore core(prompts);
        QStringList stored;
        // Each commit records the stored text, so the size of stored counts how many times OK
        // really stored something.
        core.setCommit({-1, [&](const EditedText &t) { stored << t.text; }});
        // The foreign RTF is loaded as one string, and its picture is listed among the dropped
        // parts.
        core.loadText(kForeignRtf.join(QString()));
        QCOMPARE(core.dropped(), QStringList{RtfDropped::kPictures});
        // Unmodified, OK asks only the text format and closes; this stores once, as the later size
        // of 1 shows.
        QCOMPARE(core.ok(), RtfEditorCore::OkResult::Close);
        QCOMPARE(prompts.asked, QStringList{QStringLiteral("Text format")});
        ::edit(core.document(), Edit::Text);
        // Once modified, OK asks about the lost pictures. No keeps the window, and stored still
        // holds one text.
        QCOMPARE(core.ok(), RtfEditorCore::OkResult::Keep);
        QCOMPARE(prompts.asked.last(), QStringLiteral("Save without pictures"));
        QCOMPARE(stored.size(), 1);
        // The next OK gets Yes, closes and stores a second time.
        QCOMPARE(core.ok(), RtfEditorCore::OkResult::Close);
        QCOMPARE(stored.size(), 2);
        // partList joins names with commas and puts "and" before the last one: a, b, c gives "a, b
        // and c".
        QCOMPARE(RtfEditorCore::partList(
                     {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
                 QStringLiteral("a, b and c"));
    }

    // Replacing "a" by "aa" ends, counts each replacement and is one undo
    // step; three occurrences say "3 replacement(s)".
    void replaceAllEndsAndCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("count");
        // "banana a" holds four a's, and the count of 4 shows the inserted a's are not searched
        // again. A search that restarted inside each "aa" would never end.
        QTest::newRow("a by aa") << "banana a"
                                 << "a"
                                 << "aa" << false << false << "baanaanaa aa" << 4;
        // Matches in both paragraphs are replaced, and the newline between them stays.
        QTest::newRow("three") << "one two one\nthree one"
                               << "one"
                               << "1" << false << false << "1 two 1\nthree 1" << 3;
        // With whole words, "catalog" is skipped, leaving two replacements.
        QTest::newRow("whole words") << "cat catalog cat"
                                     << "cat"
                                     << "dog" << true << false << "dog catalog dog" << 2;
        // With match case, only the lowercase "ab" is taken; "Ab" and "AB" stay.
        QTest::newRow("match case") << "Ab ab AB"
                                    << "ab"
                                    << "x" << false << true << "Ab x AB" << 1;
        // No match still reports "0 replacement(s)", as the information check below expects for
        // every row.
        QTest::newRow("none") << "text"
                              << "z"
                              << "y" << false << false << "text" << 0;
    }
    void replaceAllEndsAndCounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(bool, wholeWords);
        QFETCH(bool, matchCase);
        QFETCH(QString, result);
        QFETCH(int, count);
        ScriptedRtfPrompts prompts;
        RtfEditorCore core(prompts);
        core.loadText(text);
        // The options are passed in the order whole words, then match case.
        QCOMPARE(core.replaceAll(find, replacement, {wholeWords, matchCase}), count);
        QCOMPARE(plainTextOf(core.document()), result);
        // Exactly one information message is shown per call, with the count in front.
        QCOMPARE(prompts.information, QStringList{QString::number(count) + " replacement(s)"});
        // A single undo restores the original text, which proves the whole replacement was one
        // undo step.
        core.document().undo();
        QCOMPARE(plainTextOf(core.document()), text);
    }

    // Find next runs from the end of the selection, and from the start of
    // the text when nothing is selected, wherever the caret is.
    void findNext()
    {
        ScriptedRtfPrompts prompts;
        RtfEditorCore core(prompts);
        core.loadText(QStringLiteral("one two one two"));
        QTextCursor c(&core.document());
        // The caret sits at the end with no selection, yet the first search starts from the text's
        // start and finds "two" at 4.
        c.movePosition(QTextCursor::End);
        core.findNext(c, QStringLiteral("two"), {});
        QCOMPARE(c.selectionStart(), 4);
        QCOMPARE(c.selectedText(), QStringLiteral("two"));
        // The second search starts from the end of the selection at 7, and finds the later "two"
        // at 12.
        core.findNext(c, QStringLiteral("two"), {});
        QCOMPARE(c.selectionStart(), 12);
        try {
            // No "two" lies past 12. findNext throws an Error naming the text and does not wrap
            // around to the start.
            core.findNext(c, QStringLiteral("two"), {});
            QFAIL("found past the last one");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot find \"two\""));
        }
        QCOMPARE(c.selectionStart(), 12); // the selection stays
        // Replace takes the selection, and without one says it found
        // nothing.
        core.replace(c, QStringLiteral("two"), QStringLiteral("2"));
        QCOMPARE(plainTextOf(core.document()), QStringLiteral("one two one 2"));
        QVERIFY_THROWS_EXCEPTION(Error,
                                 core.replace(c, QStringLiteral("two"), QStringLiteral("2")));
    }

    // The ruler's markers stand where the paragraph's indents put the text;
    // dropping one moves that indent alone, inside the width.
    void ruler_data()
    {
        QTest::addColumn<int>("marker");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("right");
        // Starting from left 40, first line 20 (text indent -20), right 30
        // of a width of 400: marks at 20, 40 and 370.
        const int first = int(RtfEditorCore::Marker::First);
        const int leftM = int(RtfEditorCore::Marker::Left);
        const int rightM = int(RtfEditorCore::Marker::Right);
        // First line dropped at 60: the text indent becomes +20, and left and right stay.
        QTest::newRow("first line in") << first << 60 << 40 << 60 << 370;
        // Moving the left marker to 100 keeps the first line at 20, so the text indent becomes 20
        // - 100 = -80.
        QTest::newRow("left keeps the first line") << leftM << 100 << 100 << 20 << 370;
        // Right dropped at 300 gives a right margin of 400 - 300 = 100.
        QTest::newRow("right") << rightM << 300 << 40 << 20 << 300;
        // A drop left of the edge is clamped to 0.
        QTest::newRow("kept inside") << leftM << -50 << 0 << 20 << 370;
        // A drop past the width is clamped to 400, which leaves a right margin of 0.
        QTest::newRow("right past the edge") << rightM << 900 << 40 << 20 << 400;
    }
    void ruler()
    {
        QFETCH(int, marker);
        QFETCH(int, x);
        QFETCH(int, left);
        QFETCH(int, first);
        QFETCH(int, right);
        QTextBlockFormat f;
        f.setLeftMargin(40);
        f.setTextIndent(-20);
        f.setRightMargin(30);
        // The marks are computed as first = left margin + text indent = 40 - 20 = 20, left = 40,
        // and right = width - right margin = 400 - 30 = 370.
        const RtfEditorCore::RulerMarks before = RtfEditorCore::rulerMarks(f, 400);
        QCOMPARE(before.first, 20);
        QCOMPARE(before.left, 40);
        QCOMPARE(before.right, 370);
        // dropMarker changes the block format f in place; the marks are then computed again from
        // it.
        RtfEditorCore::dropMarker(RtfEditorCore::Marker(marker), x, 400, f);
        const RtfEditorCore::RulerMarks after = RtfEditorCore::rulerMarks(f, 400);
        QCOMPARE(after.left, left);
        QCOMPARE(after.first, first);
        QCOMPARE(after.right, right);
    }

    // On a bulleted paragraph the markers stand where its text starts, past
    // the list's indent; a drop sets every paragraph selected, as one undo
    // step, and the indent is written as RTF twips.
    void rulerOnParagraphs()
    {
        ScriptedRtfPrompts prompts;
        RtfEditorCore core(prompts);
        // The dpi fixes the conversion to twips: 48 px at 96 dpi is half an inch, which is 720
        // twips, checked as \li720 below.
        core.setDpi(96);
        core.loadText(QStringLiteral("one\ntwo\nthree"));
        QTextCursor c(&core.document());
        // The selection runs from the first paragraph into the second, so both take the margin and
        // the third keeps 0.
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        RtfEditorCore::dropMarkerAt(c, RtfEditorCore::Marker::Left, 48, 500);
        QCOMPARE(core.document().findBlockByNumber(0).blockFormat().leftMargin(), 48.0);
        QCOMPARE(core.document().findBlockByNumber(1).blockFormat().leftMargin(), 48.0);
        QCOMPARE(core.document().findBlockByNumber(2).blockFormat().leftMargin(), 0.0);
        QVERIFY(writeRtf(core.document(), 96).contains("\\li720"));
        // A single undo removes the margin from both paragraphs, so the drop was one undo step.
        core.document().undo();
        QCOMPARE(core.document().findBlockByNumber(1).blockFormat().leftMargin(), 0.0);

        QTextCursor third(core.document().findBlockByNumber(2));
        RtfEditorCore::setBullets(third, true);
        const int hang = int(core.document().indentWidth());
        QCOMPARE(hang, 24); // a quarter inch at 96 dpi
        // A bulleted paragraph's left mark includes the list's indent of 24 px.
        QCOMPARE(RtfEditorCore::marksAt(third, 500).left, hang);
        // Dropping at the list's indent plus 10 stores a left margin of only 10, because the
        // list's own indent is taken off.
        RtfEditorCore::dropMarkerAt(third, RtfEditorCore::Marker::Left, hang + 10, 500);
        QCOMPARE(third.blockFormat().leftMargin(), 10.0);
        RtfEditorCore::setBullets(third, false);
        QVERIFY(!third.currentList());
    }

    // The tool bar follows the caret: looks, size, face, alignment,
    // bullets, row and column, and whether Copy and Cut have a selection.
    void toolbarState()
    {
        ScriptedRtfPrompts prompts;
        RtfEditorCore core(prompts);
        // The first paragraph is centred plain text. The second is set in Courier New, and \fs28
        // (half-points) gives 14 points. It is also bold, italic and underlined, and carries a
        // \pntext bullet group.
        core.loadText(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\pard\\qc first\\par"
                                     "\\pard\\f0\\fs28\\b\\i\\ul bold{\\pntext\\'95\\tab}}"));
        QTextCursor c(&core.document());
        RtfEditorCore::ToolbarState s = core.stateAt(c);
        QCOMPARE(s.alignment, Qt::AlignHCenter);
        QVERIFY(!s.bold);
        // Row and column count from 1: the start is row 1, column 1.
        QCOMPARE(s.row, 1);
        QCOMPARE(s.column, 1);
        QVERIFY(!s.hasSelection);
        c.movePosition(QTextCursor::End);
        // Ending on the second paragraph's last character gives block position 3, shown as column
        // 4. The selection also turns hasSelection on, which enables Copy and Cut.
        c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
        s = core.stateAt(c);
        QVERIFY(s.bold && s.italic && s.underline);
        QCOMPARE(s.size, 14);
        QCOMPARE(s.family, QStringLiteral("Courier New"));
        QCOMPARE(s.row, 2);
        QCOMPARE(s.column, 4);
        QVERIFY(s.hasSelection);
        // Each number is right-aligned in three places after its label and a space, so 12 shows as
        // "column:  12".
        QCOMPARE(RtfEditorCore::rowColumnText(2, 4), QStringLiteral("Row:   2   column:   4"));
        // Text of the editor's own without a look is 8 points.
        core.loadText(QStringLiteral("plain"));
        QCOMPARE(core.stateAt(QTextCursor(&core.document())).size, 8);
    }

    void fontSizes()
    {
        // Spaces around the number are ignored.
        QCOMPARE(RtfEditorCore::fontSizeFrom(QStringLiteral(" 12 ")), 12);
        try {
            RtfEditorCore::fontSizeFrom(QStringLiteral("big"));
            QFAIL("a size that is no number");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("'big' is not a valid integer value"));
        }
        // Zero is refused as well as text that is not a number.
        QVERIFY_THROWS_EXCEPTION(Error, RtfEditorCore::fontSizeFrom(QStringLiteral("0")));
    }

    // Files: RTF and plain text both ways; a file that cannot be read or
    // written is named and nothing changes; Save As asks before it
    // overwrites; closing asks to save unless opened by an edit.
    void files()
    {
        ScriptedRtfPrompts prompts;
        RtfEditorCore core(prompts);
        // Counts fileNameChanged: the two saves under different names give 2.
        QSignalSpy names(&core, &RtfEditorCore::fileNameChanged);
        core.loadText(QStringLiteral("Říjen"));
        ::edit(core.document(), Edit::Bold);
        const QString rtf = m_dir.filePath(QStringLiteral("note.rtf"));
        const QString txt = m_dir.filePath(QStringLiteral("note.txt"));
        // Saving clears the modified flag and makes the saved path the document's name.
        core.saveFile(rtf);
        QVERIFY(!core.document().isModified());
        QCOMPARE(core.fileName(), rtf);
        // The .txt file gets only the words, with no RTF, as the bytes checked below show.
        core.saveFile(txt);
        QFile plain(txt);
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QCOMPARE(plain.readAll(), QByteArray("\xd8\xed\x6a\x65\x6e")); // Windows-1250
        QCOMPARE(names.count(), 2);

        // Loading the RTF brings the bold back, while the .txt copy kept none.
        core.loadFile(rtf);
        QVERIFY(firstRunBold(core.document()));
        QCOMPARE(plainTextOf(core.document()), QStringLiteral("Říjen"));

        const QString missing = m_dir.filePath(QStringLiteral("missing.rtf"));
        try {
            // A missing file throws an error starting with its path; the name and text before the
            // call stay.
            core.loadFile(missing);
            QFAIL("read a missing file");
        } catch (const Error &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Cannot open file \"") + missing),
                     qPrintable(e.message()));
        }
        QCOMPARE(core.fileName(), rtf);
        QCOMPARE(plainTextOf(core.document()), QStringLiteral("Říjen"));
        ::edit(core.document(), Edit::Text);
        const QString nowhere = m_dir.filePath(QStringLiteral("no/such/folder.rtf"));
        // A write into a folder that does not exist throws, and the document stays modified under
        // its old name.
        QVERIFY_THROWS_EXCEPTION(Error, core.saveFile(nowhere));
        QVERIFY(core.document().isModified());
        QCOMPARE(core.fileName(), rtf);

        // Save As onto an existing file: No keeps it, Yes writes.
        prompts.saveFileNames = {txt, txt};
        prompts.overwrite = {false, true};
        QVERIFY(!core.saveAs());
        QCOMPARE(core.fileName(), rtf);
        QVERIFY(core.saveAs());
        QCOMPARE(core.fileName(), txt);
        QCOMPARE(prompts.asked.count(QStringLiteral("Overwrite ") + txt), 2);

        // Leaving a modified document asks; Cancel stays, No leaves.
        ::edit(core.document(), Edit::Text);
        // The first save-changes question is answered Cancel and the second No; Cancel keeps the
        // editor, No leaves without saving.
        prompts.saveChanges = {RtfEditorPrompts::Answer::Cancel, RtfEditorPrompts::Answer::No};
        QVERIFY(!core.canLeave());
        QVERIFY(core.canLeave());
        // Once opened by an edit, leaving does not ask: the count of questions stays at 2.
        core.setOpenedByEdit(true);
        QVERIFY(core.canLeave());
        QCOMPARE(prompts.asked.count(QStringLiteral("Save changes to ") + txt), 2);

        // A UTF-8 text file reads as UTF-8.
        QFile utf8(m_dir.filePath(QStringLiteral("utf8.txt")));
        QVERIFY(utf8.open(QIODevice::WriteOnly));
        utf8.write(QStringLiteral("漢字 and Ř").toUtf8());
        utf8.close();
        // The UTF-8 bytes are read as UTF-8, so the Chinese letters and Ř come back intact.
        core.loadFile(utf8.fileName());
        QCOMPARE(plainTextOf(core.document()), QStringLiteral("漢字 and Ř"));
        // newDocument empties the text and resets the name to "Untitled".
        core.newDocument();
        QCOMPARE(core.fileName(), QStringLiteral("Untitled"));
        QVERIFY(core.document().isEmpty());
    }

    // Paste keeps what the editor keeps: a picture is dropped, a table
    // becomes tabbed lines, a link its text, and the look of the text stays.
    void pasteKeepsWhatIsStored()
    {
        ScriptedRtfPrompts prompts;
        RtfEditorCore core(prompts);
        core.loadText(QStringLiteral("start"));
        QTextCursor c(&core.document());
        c.movePosition(QTextCursor::End);
        QMimeData html;
        // The HTML mixes a bold run, a picture from a local file, a link and a one-row table.
        html.setHtml(QStringLiteral(
            "<p><b>bold</b><img src=\"file:///etc/hostname\"> <a href=\"http://x\">link</a></p>"
            "<table><tr><td>a</td><td>b</td></tr></table>"));
        // The picture vanishes, the link keeps its words, and the table row becomes tab-separated
        // cells in a new paragraph.
        core.paste(c, html);
        QCOMPARE(plainTextOf(core.document()), QStringLiteral("startbold link\na\tb"));
        QVERIFY(!core.document().toHtml().contains(QLatin1String("<img")));
        QTextCursor probe(&core.document());
        // Position 7 lies inside "bold", which keeps its weight; no link format is found there.
        probe.setPosition(7);
        QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(!probe.charFormat().isAnchor());

        QMimeData text;
        text.setText(QStringLiteral("\tplain"));
        // The cursor c was left at the end of the first paste, so the plain text with its tab
        // lands after "a\tb".
        core.paste(c, text);
        QVERIFY(plainTextOf(core.document()).endsWith(QStringLiteral("a\tb\tplain")));
    }

    // The window offscreen: EditLines through its tool bar and ruler, the
    // status bar, OK's format question, and a picture of it.
    void windowEditsLines()
    {
        QStringList lines{QStringLiteral("Deliver after six."), QStringLiteral("Ring twice.")};
        TRTFEditor editor;
        QString rowColumn, modified, hint;
        int leftBefore = -1, leftAfter = -1, preselected = -1;
        bool missed = false;
        // The callback runs once the editor shows as modal inside EditLines below. missed is
        // checked afterwards, so a callback that never ran fails the test.
        dialogtesting::whenModal<TRTFEditor>(
            [&](TRTFEditor *) {
                QTextEdit *text = editor.editor();
                // The second paragraph: bold and centred; the first gets a
                // ruler indent, the last bullets.
                QTextCursor c = text->textCursor();
                // The second paragraph is selected whole, so the bold and centring apply to it
                // alone.
                c.movePosition(QTextCursor::NextBlock);
                c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                text->setTextCursor(c);
                editor.action(QStringLiteral("BoldButton"))->trigger();
                editor.action(QStringLiteral("CenterAlign"))->trigger();
                c.movePosition(QTextCursor::Start);
                text->setTextCursor(c);
                RtfRuler *ruler = editor.ruler();
                leftBefore = ruler->marks().left;
                // The left marker is dragged 48 px to the right with a press, a move and a
                // release. The ruler's marks before and after must differ by exactly that.
                const QPoint from = ruler->markerCentre(RtfEditorCore::Marker::Left);
                QTest::mousePress(ruler, Qt::LeftButton, {}, from);
                QTest::mouseMove(ruler, from + QPoint(48, 0));
                QTest::mouseRelease(ruler, Qt::LeftButton, {}, from + QPoint(48, 0));
                leftAfter = ruler->marks().left;
                // The caret at the end puts bullets on the last, second paragraph.
                c.movePosition(QTextCursor::End);
                text->setTextCursor(c);
                editor.action(QStringLiteral("BulletsButton"))->trigger();
                // The status panels and Undo's hint are read while the window is still open.
                rowColumn = editor.findChild<QLabel *>(QStringLiteral("RowColumnPanel"))->text();
                modified = editor.findChild<QLabel *>(QStringLiteral("ModifiedPanel"))->text();
                hint = editor.action(QStringLiteral("UndoButton"))->statusTip();
                QVERIFY(editor.action(QStringLiteral("UndoButton"))->isEnabled());
                saveShot(&editor, QStringLiteral("formatted"));
                // Registered before Close, so the Text format question that OK raises is answered.
                // Its "Style" field shows the preselected format.
                dialogtesting::whenModal<InputDlgWindow>(
                    [&](InputDlgWindow *question) {
                        QCOMPARE(question->windowTitle(), QStringLiteral("Text format"));
                        preselected = question->dialog().asInteger(QStringLiteral("Style"));
                        saveShot(question, QStringLiteral("textformat"));
                        question->tryAccept();
                    },
                    &missed);
                // CloseBtn goes through OK, which raises the format question answered above.
                editor.action(QStringLiteral("CloseBtn"))->trigger();
            },
            &missed);
        QVERIFY(editor.EditLines(lines, 2));
        QVERIFY(!missed);
        // The note was plain and is formatted now: rich text comes first.
        QCOMPARE(preselected, 0);
        // The caret ends after "Ring twice.", which is 11 characters, so row 2, column 12.
        QCOMPARE(rowColumn, QStringLiteral("Row:   2   column:  12"));
        QCOMPARE(modified, QStringLiteral("Modified"));
        QCOMPARE(hint, QStringLiteral("Revert last action"));
        QCOMPARE(leftAfter - leftBefore, 48);
        QTextDocument stored;
        // The text is read back at the editor's dpi, so the 48 px indent compares exactly.
        readRtf(lines.join(QLatin1String("\r\n")).toLatin1(), stored, editor.core().dpi());
        const QTextBlock first = stored.begin();
        const QTextBlock second = first.next();
        QCOMPARE(first.blockFormat().leftMargin(), 48.0);
        QVERIFY(second.textList());
        QCOMPARE(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(second.begin().fragment().charFormat().fontWeight() >= QFont::Bold);
        // The first paragraph got only the indent, so it stays unbolded.
        QVERIFY(!firstRunBold(stored));
    }

    // Find and replace through the window: the dialog finds from the top
    // without a selection, Replace without a selection says it found
    // nothing, Replace all counts.
    void windowFindsAndReplaces()
    {
        QStringList lines{QStringLiteral("a cat and a cat")};
        TRTFEditor editor;
        QString info, notFound;
        int selected = -1;
        bool missed = false;
        // takeBox registers a handler for the next message box. It keeps the box's text and
        // accepts it, and it must be registered before the click that shows the box.
        auto takeBox = [&missed](QString *text) {
            dialogtesting::whenModal<QMessageBox>(
                [text](QMessageBox *box) {
                    *text = box->text();
                    box->accept();
                },
                &missed);
        };
        dialogtesting::whenModal<TRTFEditor>(
            [&](TRTFEditor *) {
                // The caret sits at the end, yet Find next finds the first "cat" at 2, because
                // there was no selection.
                QTextCursor end = editor.editor()->textCursor();
                end.movePosition(QTextCursor::End);
                editor.editor()->setTextCursor(end);
                editor.action(QStringLiteral("SearchBtn"))->trigger();
                RtfFindDialog *find = editor.findDialog();
                QVERIFY(find->isVisible());
                saveShot(find, QStringLiteral("find"));
                find->setFindText(QStringLiteral("cat"));
                find->setReplaceText(QStringLiteral("dog"));
                find->findChild<QPushButton *>(QStringLiteral("FindNextBtn"))->click();
                selected = editor.editor()->textCursor().selectionStart();
                // Clearing the selection makes Replace report "Cannot find" instead of replacing.
                QTextCursor none = editor.editor()->textCursor();
                none.clearSelection();
                editor.editor()->setTextCursor(none);
                takeBox(&notFound);
                find->findChild<QPushButton *>(QStringLiteral("ReplaceBtn"))->click();
                takeBox(&info);
                find->findChild<QPushButton *>(QStringLiteral("ReplaceAllBtn"))->click();
                // Answers OK's format question with plain, so the result is stored as one plain
                // line.
                test::answerTextFormat(1, &missed);
                editor.action(QStringLiteral("CloseBtn"))->trigger();
            },
            &missed);
        QVERIFY(editor.EditLines(lines, 2));
        QVERIFY(!missed);
        QCOMPARE(selected, 2);
        QCOMPARE(notFound, QStringLiteral("Cannot find \"cat\""));
        QCOMPARE(info, QStringLiteral("2 replacement(s)"));
        QCOMPARE(lines, QStringList{QStringLiteral("a dog and a dog")});
    }

    // A file dropped on the text opens in the editor; Paste is enabled as
    // the clipboard holds something to paste; without a printer, Print
    // writes a PDF file.
    void windowFilesClipboardAndPrint()
    {
        const QString dropped = m_dir.filePath(QStringLiteral("dropped.rtf"));
        QFile file(dropped);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A small RTF file is written to drop onto the text; its words read "Dropped text".
        file.write("{\\rtf1 Dropped \\b text\\par}");
        file.close();
        const QString pdf = m_dir.filePath(QStringLiteral("printed.pdf"));
        // With a printer installed, Print is not triggered, and the test skips before checking the
        // PDF.
        const bool printers = !QPrinterInfo::availablePrinters().isEmpty();

        QStringList lines{QStringLiteral("edited")};
        TRTFEditor editor;
        editor.setPdfFileName(pdf);
        QString caption, text;
        // pasteWithout starts true, so a wrong enabled state cannot pass by default.
        bool pasteWith = false, pasteWithout = true, missed = false;
        dialogtesting::whenModal<TRTFEditor>(
            [&](TRTFEditor *) {
                // Clearing the clipboard must disable Paste, and putting text on it must enable
                // Paste.
                QGuiApplication::clipboard()->clear();
                pasteWithout = editor.action(QStringLiteral("PasteButton"))->isEnabled();
                QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
                pasteWith = editor.action(QStringLiteral("PasteButton"))->isEnabled();

                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(dropped)});
                QWidget *target = editor.editor()->viewport();
                const QPoint at = target->rect().center();
                // The drag enter, drag move and drop events are sent in turn to the viewport,
                // which opens the file in place of the text.
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
                QApplication::sendEvent(target, &enter);
                QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
                QApplication::sendEvent(target, &move);
                QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
                QApplication::sendEvent(target, &drop);
                text = plainTextOf(editor.core().document());
                // The title starts with the dropped file's name followed by " - ".
                caption = editor.windowTitle();
                if (!printers)
                    editor.action(QStringLiteral("PrintButton"))->trigger();
                // reject leaves without OK, so EditLines returns false and the lines keep "edited"
                // although a file was loaded.
                editor.reject();
            },
            &missed);
        QVERIFY(!editor.EditLines(lines, 2));
        QVERIFY(!missed);
        QCOMPARE(lines, QStringList{QStringLiteral("edited")});
        QVERIFY(!pasteWithout);
        QVERIFY(pasteWith);
        QCOMPARE(text, QStringLiteral("Dropped text"));
        QVERIFY2(caption.startsWith(QStringLiteral("dropped.rtf - ")), qPrintable(caption));
        if (printers)
            QSKIP("a printer is installed here: printing into a PDF file is not tried");
        QVERIFY(QFile::exists(pdf));
        // Needs the pdftotext tool to read the PDF's text back.
        DORVANE_REQUIRE_TOOL("pdftotext");
        QVERIFY(support::pdfText(pdf).contains(QStringLiteral("Dropped text")));
    }
};

// Creates the application object and runs each private slot of TestRtfEditor in order, after
// initTestCase.
QTEST_MAIN(TestRtfEditor)
#include "tst_rtfeditor.moc"
