// A style sheet laid out on pages: margins by orientation, texts spread
// over neighbouring columns, row heights, page breaks before a row that does
// not fit, form feeds, footers on every page and no page that holds only a
// footer, black and white painted from copies of the styles; and the PDF of
// it as another program reads it.
#include "common/errors.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportunits.h"
#include "reportengine/stylegrid/myprint.h"
#include "reportengine/stylegrid/stylesheet.h"
#include "support/errortext.h"
#include "support/pdftext.h"
#include "support/requirement.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using dorvane::test::errorOf;
using reportunits::mmToPx;

namespace {

constexpr int kA4Width = 2480; // A4 at the engine's 300 dpi
// 297 mm at the same 300 dpi.
constexpr int kA4Height = 3508;

// A print style with only a name; every other setting keeps TPrintStyle's default.
TPrintStyle namedStyle(const QString &name)
{
    TPrintStyle s;
    s.StyleName = name;
    return s;
}

// The printed run of a text on a page; an empty rectangle when absent.
QRectF runOf(const Page &page, const QString &text)
{
    for (const TextRun &run : page.texts)
        if (run.text == text)
            return run.rect;
    return QRectF();
}

// The texts of a page in the order they were printed, the footer included last.
QStringList textsOf(const Page &page)
{
    QStringList texts;
    for (const TextRun &run : page.texts)
        texts << run.text;
    return texts;
}

// The pages a print filled, with the count PrintGrid returned.
struct Printed
{
    PageStore store;
    int pages = 0;
};

// Prints the sheet on A4 into a fresh store; black and white unless a test asks for colour.
std::unique_ptr<Printed> print(const StyleSheet &sheet,
                               QPageLayout::Orientation o = QPageLayout::Portrait,
                               bool blackAndWhite = true)
{
    auto p = std::make_unique<Printed>();
    TMyPrint job;
    job.blackAndWhite = blackAndWhite;
    p->pages = job.PrintGrid(sheet, o, p->store);
    return p;
}

// The printable area of an A4 page in an orientation, in engine pixels.
QRect printable(QPageLayout::Orientation o)
{
    const QMarginsF m = TMyPrint::margins(o);
    // Landscape swaps the page's width and height.
    const int w = o == QPageLayout::Portrait ? kA4Width : kA4Height;
    const int h = o == QPageLayout::Portrait ? kA4Height : kA4Width;
    const int left = mmToPx(m.left()), top = mmToPx(m.top());
    // The four margins convert from millimetres with mmToPx, and the area is the page less all of
    // them.
    return QRect(left, top, w - left - mmToPx(m.right()), h - top - mmToPx(m.bottom()));
}

} // namespace

class TestGridPrint : public QObject
{
    Q_OBJECT

private slots:
    void marginsPerOrientation_data();
    void marginsPerOrientation();
    void spans_data();
    void spans();
    void emptyRowIsThreeMillimetres();
    void formFeed();
    void footersAndPageBreaks();
    void emptyGridPrintsOnePage();
    void tallerRowBreaksBefore();
    void rowTallerThanAPageIsClipped();
    void blackAndWhiteLeavesStyles();
    void zeroWidthRefused();
    void pdfText();
};

void TestGridPrint::marginsPerOrientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("leftMm");
    QTest::addColumn<int>("topMm");
    // Landscape and portrait use different margins: 15 mm left and 10 mm top against 10 mm left
    // and 15 mm top.
    QTest::newRow("landscape") << int(QPageLayout::Landscape) << 15 << 10;
    QTest::newRow("portrait") << int(QPageLayout::Portrait) << 10 << 15;
}

void TestGridPrint::marginsPerOrientation()
{
    QFETCH(int, orientation);
    QFETCH(int, leftMm);
    QFETCH(int, topMm);
    const auto o = QPageLayout::Orientation(orientation);
    StyleSheet sheet(2, 1);
    sheet.addStyle(namedStyle(QStringLiteral("s")));
    sheet.PutStyled(0, 0, QStringLiteral("s"), QStringLiteral("First"));
    const auto p = print(sheet, o);
    QCOMPARE(p->pages, 1);
    const Page &page = p->store.page(0);
    QCOMPARE(page.size,
             o == QPageLayout::Portrait ? QSize(kA4Width, kA4Height) : QSize(kA4Height, kA4Width));
    const QRectF first = runOf(page, QStringLiteral("First"));
    // The first cell of the first row prints at the top left corner of the printable area.
    QCOMPARE(first.left(), double(mmToPx(leftMm)));
    QCOMPARE(first.top(), double(mmToPx(topMm)));
    // The footer ends at the right margin, its top at the bottom margin.
    const QRectF footer = runOf(page, QStringLiteral("page 1"));
    const QRect area = printable(o);
    // The footer is right-aligned to the area's right edge and starts just below the area.
    QCOMPARE(qRound(footer.right()), area.left() + area.width());
    QCOMPARE(int(footer.top()), area.top() + area.height());
    // The right margin measures more than 14 mm, so the footer stays clear of the paper's edge.
    QVERIFY(page.size.width() - footer.right() > mmToPx(14));
}

void TestGridPrint::spans_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<bool>("styledNeighbour");
    QTest::addColumn<int>("columns"); // the columns the first text takes
    // A text spreads over neighbouring columns only while they hold no styled cell; a styled
    // neighbour keeps it in its own column.
    QTest::newRow("equal, free neighbours") << QList<int>{64, 64, 64} << false << 3;
    QTest::newRow("equal, styled neighbour") << QList<int>{64, 64, 64} << true << 1;
    QTest::newRow("unequal, free neighbours") << QList<int>{64, 70, 64} << false << 3;
    QTest::newRow("unequal, styled neighbour") << QList<int>{64, 70, 64} << true << 1;
}

void TestGridPrint::spans()
{
    QFETCH(QList<int>, widths);
    QFETCH(bool, styledNeighbour);
    QFETCH(int, columns);
    StyleSheet sheet(3, 1);
    for (int c = 0; c < 3; ++c)
        sheet.setColumnWidth(c, widths[c]);
    sheet.addStyle(namedStyle(QStringLiteral("s")));
    // Wider than two columns on screen and on paper, narrower than three.
    const QString wide = QStringLiteral("WWWWWWWWWWWWW");
    const int onScreen = sheet.screen().textWidth(sheet.FindStyle(QStringLiteral("s")).Font, wide);
    // The first two columns are 128 or 134 pixels wide together, and all three are 192 or 198, so
    // the text needs all three and fits in them.
    QVERIFY(onScreen > 134 && onScreen < 192);
    sheet.PutStyled(0, 0, QStringLiteral("s"), wide);
    if (styledNeighbour)
        sheet.PutStyled(1, 0, QStringLiteral("s"), QStringLiteral("x"));
    const auto p = print(sheet);
    const int width = printable(QPageLayout::Portrait).width();
    int expected = 0;
    // Each column's paper width is its sheet width times the printable width over the sheet's
    // total width, rounded per column; with widths 64, 70 and 64, the first column takes 64/198 of
    // the printable width.
    for (int c = 0; c < columns; ++c)
        expected += qRound(double(widths[c]) * width / (widths[0] + widths[1] + widths[2]));
    // The printed run is one pixel narrower than the columns it takes.
    QCOMPARE(qRound(runOf(p->store.page(0), wide).width()), expected - 1);
}

void TestGridPrint::emptyRowIsThreeMillimetres()
{
    StyleSheet sheet(2, 2);
    sheet.addStyle(namedStyle(QStringLiteral("s")));
    // An unstyled cell is not printed, yet its row still takes 3 millimetres.
    sheet.setCell(0, 0, QStringLiteral("no style"), nullptr);
    sheet.PutStyled(1, 1, QStringLiteral("s"), QStringLiteral("second"));
    const auto p = print(sheet);
    const QRectF second = runOf(p->store.page(0), QStringLiteral("second"));
    // 3 mm plus the one-pixel gap that follows every row.
    QCOMPARE(int(second.top()), printable(QPageLayout::Portrait).top() + mmToPx(3) + 1);
    QVERIFY(!textsOf(p->store.page(0)).contains(QStringLiteral("no style")));
}

void TestGridPrint::formFeed()
{
    StyleSheet sheet(3, 3);
    sheet.addStyle(namedStyle(QStringLiteral("s")));
    sheet.PutStyled(0, 0, QStringLiteral("s"), QStringLiteral("before"));
    // A form feed in column 1 of row 0 ends the page after that row, and "cut off" in the column
    // after it is not printed.
    sheet.setCell(1, 0, QStringLiteral("\f"), nullptr);
    sheet.PutStyled(2, 0, QStringLiteral("s"), QStringLiteral("cut off"));
    sheet.PutStyled(0, 1, QStringLiteral("s"), QStringLiteral("next page"));
    // A form feed in the last row opens no third page.
    sheet.setCell(0, 2, QStringLiteral("\f"), nullptr); // the last row: no page after it
    const auto p = print(sheet);
    QCOMPARE(p->pages, 2);
    QCOMPARE(textsOf(p->store.page(0)), (QStringList{QStringLiteral("before"), "page 1"}));
    QCOMPARE(textsOf(p->store.page(1)), (QStringList{QStringLiteral("next page"), "page 2"}));
    // The row after a form feed starts at the top of the printable area.
    QCOMPARE(int(runOf(p->store.page(1), QStringLiteral("next page")).top()),
             printable(QPageLayout::Portrait).top());
}

// Rows that fill a page exactly print on one page, with its footer and no
// page of a footer alone after it; one row more starts a second page.
void TestGridPrint::footersAndPageBreaks()
{
    const QRect area = printable(QPageLayout::Portrait);
    StyleSheet probe(1, 1);
    probe.addStyle(namedStyle(QStringLiteral("s")));
    probe.PutStyled(0, 0, QStringLiteral("s"), QStringLiteral("r"));
    const auto one = print(probe);
    const QRectF run = runOf(one->store.page(0), QStringLiteral("r"));
    // A printed run is one pixel higher than its row, so one is taken off.
    const int rowHeight = qRound(run.height()) - 1; // painted one pixel higher
    // n rows take n heights and n - 1 one-pixel gaps, so a page holds (area height + 1) / (row
    // height + 1) of them.
    const int perPage = (area.height() + 1) / (rowHeight + 1);
    QVERIFY(perPage > 10);

    // Exactly one full page, one row over a page, and one row over two pages.
    for (int rows : {perPage, perPage + 1, 2 * perPage + 1}) {
        StyleSheet sheet(1, rows);
        sheet.addStyle(namedStyle(QStringLiteral("s")));
        for (int r = 0; r < rows; ++r)
            sheet.PutStyled(0, r, QStringLiteral("s"), QString::number(r));
        const auto p = print(sheet);
        // Rounded up: perPage + 1 rows give 2 pages, 2 * perPage + 1 give 3.
        const int pages = (rows + perPage - 1) / perPage;
        QCOMPARE(p->pages, pages);
        for (int i = 0; i < pages; ++i) {
            const Page &page = p->store.page(i);
            const QString footer = QStringLiteral("page %1").arg(i + 1);
            QCOMPARE(page.texts.last().text, footer);
            // A full page holds perPage rows plus its footer; the last page holds the remaining
            // rows plus its footer.
            QCOMPARE(page.texts.size(), i + 1 < pages ? perPage + 1 : rows - i * perPage + 1);
            // No row reaches into the footer.
            for (const TextRun &r : page.texts)
                if (r.text != footer)
                    QVERIFY(r.rect.bottom() <= area.top() + area.height() + 1);
        }
    }
}

void TestGridPrint::emptyGridPrintsOnePage()
{
    // No rows at all and rows without cells both give one page that holds only its footer.
    for (int rows : {0, 3}) {
        StyleSheet sheet(2, rows);
        const auto p = print(sheet);
        QCOMPARE(p->pages, 1);
        QCOMPARE(textsOf(p->store.page(0)), QStringList{QStringLiteral("page 1")});
    }
}

// A row taller than the ones before it that does not fit the rest of the
// page starts the next page instead of running over the footer, though a
// row as high as the one before it would still have fitted.
void TestGridPrint::tallerRowBreaksBefore()
{
    const QRect area = printable(QPageLayout::Portrait);
    TPrintStyle tall = namedStyle(QStringLiteral("tall"));
    tall.Font.setSize(72);
    // Measures a style's row height by printing one cell of it alone.
    auto rowHeightOf = [](const TPrintStyle &style) {
        StyleSheet probe(1, 1);
        probe.addStyle(style);
        probe.PutStyled(0, 0, style.StyleName, QStringLiteral("x"));
        return qRound(runOf(print(probe)->store.page(0), QStringLiteral("x")).height()) - 1;
    };
    const int shortHeight = rowHeightOf(namedStyle(QStringLiteral("s")));
    const int tallHeight = rowHeightOf(tall);
    // As many short rows as leave more room than a short row, less than the tall one.
    int rows = area.height() / (shortHeight + 1);
    while (area.height() - rows * (shortHeight + 1) < shortHeight + 1)
        --rows;
    const int room = area.height() - rows * (shortHeight + 1);
    // The room left must be too small for the tall row, else it would not need to move.
    QVERIFY2(room < tallHeight, qPrintable(QStringLiteral("%1 %2").arg(room).arg(tallHeight)));

    StyleSheet sheet(1, rows + 2);
    sheet.addStyle(namedStyle(QStringLiteral("s")));
    sheet.addStyle(tall);
    for (int r = 0; r < rows; ++r)
        sheet.PutStyled(0, r, QStringLiteral("s"), QString::number(r));
    sheet.PutStyled(0, rows, QStringLiteral("tall"), QStringLiteral("T"));
    sheet.PutStyled(0, rows + 1, QStringLiteral("s"), QStringLiteral("last"));
    const auto p = print(sheet);
    QCOMPARE(p->pages, 2);
    // The short rows and the footer; the tall row has moved on.
    QCOMPARE(p->store.page(0).texts.size(), rows + 1);
    QCOMPARE(textsOf(p->store.page(1)), (QStringList{QStringLiteral("T"), "last", "page 2"}));
    QCOMPARE(int(runOf(p->store.page(1), QStringLiteral("T")).top()), area.top());
}

void TestGridPrint::rowTallerThanAPageIsClipped()
{
    const QRect area = printable(QPageLayout::Portrait);
    StyleSheet sheet(1, 3);
    sheet.addStyle(namedStyle(QStringLiteral("s")));
    TPrintStyle huge = namedStyle(QStringLiteral("huge"));
    huge.Font.setSize(1000); // 4,167 pixels on paper, more than a page
    sheet.addStyle(huge);
    sheet.PutStyled(0, 0, QStringLiteral("s"), QStringLiteral("small"));
    sheet.PutStyled(0, 1, QStringLiteral("huge"), QStringLiteral("H"));
    sheet.PutStyled(0, 2, QStringLiteral("s"), QStringLiteral("after"));
    const auto p = print(sheet);
    // The huge row gets a page of its own, and the row after it starts a third page.
    QCOMPARE(p->pages, 3);
    QCOMPARE(textsOf(p->store.page(1)), (QStringList{QStringLiteral("H"), "page 2"}));
    QCOMPARE(textsOf(p->store.page(2)), (QStringList{QStringLiteral("after"), "page 3"}));
    // Nothing of the huge row is drawn below the printable area: the
    // footer's strip stays white.
    const QImage image = renderPageImage(p->store.page(1), 100, 300);
    // Two pixels below the printable area; every third row and seventh column of the left half is
    // sampled, away from the right-aligned footer text.
    const int footerTop = area.top() + area.height() + 2;
    for (int y = footerTop; y < image.height(); y += 3)
        for (int x = area.left(); x < area.left() + area.width() / 2; x += 7)
            QVERIFY2(image.pixelColor(x, y) == QColor(Qt::white),
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

void TestGridPrint::blackAndWhiteLeavesStyles()
{
    StyleSheet sheet(2, 1);
    TPrintStyle red = namedStyle(QStringLiteral("red"));
    red.Font.color = colors::clRed;
    red.Font.setSize(30);
    red.CellColor = colors::clYellow;
    red.LineColor = colors::clBlue;
    red.FrameStyle = FrameLeft | FrameUpper | FrameLower | FrameRight;
    red.LineWidth = 5;
    // addStyle returns the sheet's own style; it is compared with red after each print, so the job
    // must paint from copies and leave the sheet's style unchanged.
    TPrintStyle *style = sheet.addStyle(red);
    sheet.PutStyled(0, 0, QStringLiteral("red"), QStringLiteral("Mmm"));
    for (bool blackAndWhite : {true, false}) {
        const auto p = print(sheet, QPageLayout::Portrait, blackAndWhite);
        QVERIFY(*style == red);
        const QImage image = renderPageImage(p->store.page(0), 100, 300);
        int colored = 0, black = 0;
        const QRect area = printable(QPageLayout::Portrait);
        // A 600 by 200 pixel patch at the top left of the area, where the frame, the yellow cell
        // and the red text lie.
        for (int y = area.top(); y < area.top() + 200; ++y)
            for (int x = area.left(); x < area.left() + 600; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Saturation above 100 counts as coloured, value below 60 as black.
                colored += c.saturation() > 100 ? 1 : 0;
                black += c.value() < 60 ? 1 : 0;
            }
        if (blackAndWhite) {
            QCOMPARE(colored, 0);
            QVERIFY(black > 100);
        } else {
            QVERIFY(colored > 1000);
        }
    }
}

void TestGridPrint::zeroWidthRefused()
{
    StyleSheet sheet(3, 2);
    sheet.addStyle(namedStyle(QStringLiteral("s")));
    sheet.PutStyled(0, 0, QStringLiteral("s"), QStringLiteral("x"));
    PageStore store;
    TMyPrint job;
    // With the default column width the sheet prints on one page.
    QCOMPARE(job.PrintGrid(sheet, QPageLayout::Portrait, store), 1);
    // No column has a width of its own here, so the default of 0 applies to all of them.
    sheet.setDefaultColumnWidth(0);
    QCOMPARE(errorOf([&] { job.PrintGrid(sheet, QPageLayout::Portrait, store); }),
             QStringLiteral("The grid has no column width to print"));
    // The refused print leaves the store as the first print left it, with one page.
    QCOMPARE(store.pageCount(), 1);
}

void TestGridPrint::pdfText()
{
    // The test depends on the pdftotext tool, which reads the PDF's text back.
    DORVANE_REQUIRE_TOOL("pdftotext");
    StyleSheet sheet(4, 40);
    sheet.addStyle(namedStyle(QStringLiteral("s")));
    // Row r holds its text in column r % 4, so texts sit in all four columns.
    for (int r = 0; r < 40; ++r)
        sheet.PutStyled(r % 4, r, QStringLiteral("s"), QStringLiteral("Row %1 text").arg(r));
    // The form feed replaces row 20's text and ends the first page after that row.
    sheet.setCell(0, 20, QStringLiteral("\f"), nullptr);
    const auto p = print(sheet, QPageLayout::Landscape);
    QCOMPARE(p->pages, 2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grid.pdf"));
    writePdf(p->store, file);
    // One text per page of the PDF, in page order.
    const QStringList pages = support::pdfPages(file);
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages[0].contains(QStringLiteral("Row 0 text")));
    QVERIFY(pages[0].contains(QStringLiteral("Row 19 text")));
    QVERIFY(!pages[0].contains(QStringLiteral("Row 20 text"))); // its row held the form feed
    QVERIFY(pages[0].contains(QStringLiteral("page 1")));
    QVERIFY(pages[1].contains(QStringLiteral("Row 21 text")));
    QVERIFY(pages[1].contains(QStringLiteral("page 2")));
}

QTEST_MAIN(TestGridPrint)
#include "tst_gridprint.moc"
