// A style sheet of 10,000 rows and 8 columns (plain, framed and
// right-aligned bold styles, texts running on over empty neighbours) laid
// out on pages by TMyPrint and written as PDF, against the same texts,
// backgrounds and frame lines drawn straight on a QPdfWriter at the same
// places, page by page, with no layout to work out (target: at most 2).
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportunits.h"
#include "reportengine/stylegrid/myprint.h"
#include "reportengine/stylegrid/stylesheet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using namespace dorvane;

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 8;

StyleSheet makeSheet()
{
    StyleSheet sheet(kColumns, kRows);
    sheet.setDefaultColumnWidth(90);
    TPrintStyle plain;
    plain.StyleName = QStringLiteral("plain");
    plain.Font.setSize(9);
    TPrintStyle framed = plain;
    framed.StyleName = QStringLiteral("framed");
    framed.FrameStyle = FrameLeft | FrameRight | FrameUpper | FrameLower;
    TPrintStyle amount = framed;
    amount.StyleName = QStringLiteral("amount");
    amount.HAlignment = TPrintStyle::Right;
    amount.Font.bold = true;
    amount.FrameStyle = FrameLower;
    sheet.addStyle(plain);
    sheet.addStyle(framed);
    sheet.addStyle(amount);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            // Every fifth row's second column runs on over the third.
            if (c == 2 && r % 5 == 0)
                continue;
            const QString style = c == 7  ? QStringLiteral("amount")
                                  : c % 2 ? QStringLiteral("framed")
                                          : QStringLiteral("plain");
            const QString text = c == 1 && r % 5 == 0
                                     ? QStringLiteral("A longer text of row %1 running on").arg(r)
                                 : c == 7 ? QString::number(r * 17.25, 'f', 2)
                                          : QStringLiteral("R%1 C%2").arg(r).arg(c);
            sheet.PutStyled(c, r, style, text);
        }
    }
    return sheet;
}

double ratio(qint64 a, qint64 b)
{
    return b > 0 ? double(a) / double(b) : 0.0;
}

// The same page content drawn straight: each styled cell's background,
// text and frame bars at the places the layout gave them.
void drawStraight(const StyleSheet &sheet, const PageStore &laidOut, const QString &file)
{
    QPdfWriter writer(file);
    writer.setResolution(int(reportunits::kDpi));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    const StyleMeasurer paper(reportunits::kDpi);
    int row = 0;
    for (int i = 0; i < laidOut.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        const Page &page = laidOut.page(i);
        const int runs = int(page.texts.size()) - 1; // the footer is the last
        int at = 0;
        while (at < runs) {
            // One row: its runs share a top.
            const double top = page.texts[at].rect.top();
            for (int c = 0; c < kColumns && at < runs && page.texts[at].rect.top() == top; ++c) {
                const TPrintStyle *s = sheet.style(c, row);
                if (!s)
                    continue;
                const TextRun &run = page.texts[at++];
                const QRect r = run.rect.toRect();
                p.fillRect(r, Qt::white);
                p.setFont(paper.font(s->Font));
                p.setPen(Qt::black);
                p.drawText(r.left() + 2, r.top() + paper.ascent(s->Font), run.text);
                if (s->FrameStyle & FrameLeft)
                    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), Qt::black);
                if (s->FrameStyle & FrameUpper)
                    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::black);
                if (s->FrameStyle & FrameLower)
                    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Qt::black);
                if (s->FrameStyle & FrameRight)
                    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), Qt::black);
            }
            ++row;
        }
        const TextRun &footer = page.texts.last();
        p.drawText(footer.rect.toRect(), footer.text);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const StyleSheet sheet = makeSheet();

    // Fonts loaded and measured once before either side is timed.
    {
        PageStore warm;
        StyleSheet small(kColumns, 20);
        TMyPrint().PrintGrid(small, QPageLayout::Landscape, warm);
    }

    QElapsedTimer t;
    t.start();
    PageStore store;
    TMyPrint job;
    const int pages = job.PrintGrid(sheet, QPageLayout::Landscape, store);
    const qint64 layoutMs = t.elapsed();
    writePdf(store, dir.filePath(QStringLiteral("sheet.pdf")));
    const qint64 sheetMs = t.elapsed();

    t.restart();
    drawStraight(sheet, store, dir.filePath(QStringLiteral("straight.pdf")));
    const qint64 straightMs = t.elapsed();

    const qint64 sheetBytes = QFile(dir.filePath(QStringLiteral("sheet.pdf"))).size();
    const qint64 straightBytes = QFile(dir.filePath(QStringLiteral("straight.pdf"))).size();
    std::printf("bench_stylegrid: %d rows x %d columns, %d pages\n", kRows, kColumns, pages);
    std::printf("  TMyPrint to PDF:          %6lld ms (layout %lld ms), %lld bytes\n",
                static_cast<long long>(sheetMs), static_cast<long long>(layoutMs),
                static_cast<long long>(sheetBytes));
    std::printf("  drawn straight on PDF:    %6lld ms, %lld bytes\n",
                static_cast<long long>(straightMs), static_cast<long long>(straightBytes));
    std::printf("  ratio %.2f (target <= 2.00)\n", ratio(sheetMs, straightMs));
    return 0;
}
