// A rich text of 20,000 formatted runs (about 1.4 MB of RTF): the RTF
// reader against Qt's HTML reader (setHtml) on the same document's HTML,
// and the RTF writer against Qt's HTML writer (toHtml), in the same run.
// Prints the times and their ratios (target: at most 1 each).
#include "common/rtf.h"

#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace dorvane;

namespace {

// A new paragraph starts every kRunsPerParagraph runs, so 20,000 runs give 2,499 paragraph breaks;
// kDpi is passed to both the RTF writer and the RTF reader.
constexpr int kRuns = 20000;
constexpr int kRunsPerParagraph = 8;
constexpr double kDpi = 96;

// Runs of every look the editor keeps, in paragraphs aligned, indented
// and bulleted in turn.
void build(QTextDocument &doc)
{
    const QString families[] = {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"),
                                QStringLiteral("Liberation Mono")};
    const QString words[] = {QStringLiteral("Invoice for the quarter, "),
                             QStringLiteral("příliš žluťoučký kůň úpěl "),
                             QStringLiteral("delivered {twice} to the \\ depot "),
                             QStringLiteral("tab\tseparated values and more text ")};
    QTextCursor c(&doc);
    for (int run = 0; run < kRuns; ++run) {
        if (run > 0 && run % kRunsPerParagraph == 0) {
            // For example, run 40 gives p = 5: right-aligned, a left margin of 12, an indent of
            // -12 because p is odd, and a disc list because p % 5 == 0.
            const int p = run / kRunsPerParagraph;
            QTextBlockFormat block;
            block.setAlignment(p % 3 == 0   ? Qt::AlignLeft
                               : p % 3 == 1 ? Qt::AlignHCenter
                                            : Qt::AlignRight);
            block.setLeftMargin(p % 4 * 12);
            block.setTextIndent(p % 2 ? -12 : 0);
            block.setBottomMargin(4);
            c.insertBlock(block);
            if (p % 5 == 0)
                c.createList(QTextListFormat::ListDisc);
        }
        QTextCharFormat f;
        // Each attribute cycles with its own modulus, so the combinations vary. Run 65, for
        // example, uses Liberation Mono at 10 pt, bold and underlined, with hue 95 and a yellow
        // background.
        f.setFontFamilies({families[run % 3]});
        f.setFontPointSize(8 + run % 7);
        f.setFontWeight(run % 2 ? QFont::Bold : QFont::Normal);
        f.setFontItalic(run % 3 == 0);
        f.setFontUnderline(run % 5 == 0);
        f.setFontStrikeOut(run % 11 == 0);
        f.setForeground(QColor::fromHsv(run * 7 % 360, 200, 150));
        if (run % 13 == 0)
            f.setBackground(QColor(Qt::yellow));
        // The words include braces and a backslash, which RTF treats as control characters, as
        // well as a tab and accented Czech text.
        c.insertText(words[run % 4], f);
    }
}

// The best of five runs of f, in nanoseconds.
qint64 best(const std::function<void()> &f)
{
    // -1 means no sample has been taken yet; after the first of five runs it holds the smallest
    // time seen.
    qint64 out = -1;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        const qint64 ns = t.nsecsElapsed();
        out = out < 0 ? ns : std::min(out, ns);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);

    QTextDocument doc;
    doc.setDefaultFont(rtfDefaultFont());
    build(doc);
    // The RTF and HTML are produced once, before any timing; they are the inputs of the readers
    // and the reference for the check below.
    const QByteArray rtf = writeRtf(doc, kDpi);
    const QString html = doc.toHtml();

    QByteArray written;
    QString htmlWritten;
    const qint64 writeNs = best([&] { written = writeRtf(doc, kDpi); });
    const qint64 toHtmlNs = best([&] { htmlWritten = doc.toHtml(); });
    QTextDocument read;
    const qint64 readNs = best([&] { readRtf(rtf, read, kDpi); });
    QTextDocument fromHtml;
    const qint64 setHtmlNs = best([&] { fromHtml.setHtml(html); });

    // The check runs after timing: the last RTF written must be byte-identical to the first, and
    // the text read back must match the source's plain text, or the program exits 1 without
    // printing ratios.
    if (written != rtf || read.toPlainText() != doc.toPlainText()) {
        std::fprintf(stderr, "bench_rtf: the text read back is not the text written\n");
        return 1;
    }
    // Sizes use 1e6 bytes per MB, and the HTML is measured in its UTF-8 form.
    std::printf("bench_rtf: %d runs, %.2f MB of RTF, %.2f MB of HTML\n", kRuns, rtf.size() / 1e6,
                html.toUtf8().size() / 1e6);
    std::printf("  readRtf:  %8.2f ms   setHtml: %8.2f ms   ratio: %.2f (target at most 1)\n",
                readNs / 1e6, setHtmlNs / 1e6, double(readNs) / double(setHtmlNs));
    std::printf("  writeRtf: %8.2f ms   toHtml:  %8.2f ms   ratio: %.2f (target at most 1)\n",
                writeNs / 1e6, toHtmlNs / 1e6, double(writeNs) / double(toHtmlNs));
    return 0;
}
