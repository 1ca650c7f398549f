// The page store: recorded drawing replays exactly what was painted, the
// file keeps every page, a damaged file is refused, and PDF output carries
// the report's text.
#include "reportfixture.h"

#include "common/errors.h"
#include "reportengine/exports.h"
#include "reportengine/pagerecorder.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportrunner.h"
#include "support/pdftext.h"
#include "support/requirement.h"

#include <QApplication>
#include <QBuffer>
#include <QLinearGradient>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;

namespace {

// A drawing that uses what report controls use: fills, hatches, pens with
// dashes, gradients, clips, transforms, paths, text and an image.
void drawSample(QPainter &p)
{
    p.fillRect(QRect(10, 10, 200, 80), QColor(200, 220, 255));
    p.setPen(QPen(Qt::red, 3, Qt::DashLine));
    p.setBrush(QBrush(Qt::darkGreen, Qt::DiagCrossPattern));
    p.drawRect(QRect(20, 110, 120, 60));
    QLinearGradient g(QPointF(0, 0), QPointF(0, 60));
    g.setColorAt(0, QColor(0x00, 0x00, 0x9B));
    g.setColorAt(1, QColor(0xC0, 0xC0, 0xFF));
    p.fillRect(QRect(160, 110, 100, 60), g);
    p.save();
    p.translate(40, 200);
    p.rotate(15);
    p.setClipRect(QRect(0, 0, 150, 30));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(26);
    f.setUnderline(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 300, 40), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Clipped text ÁČŽ"));
    p.restore();
    QPainterPath path;
    path.moveTo(220, 200);
    path.cubicTo(260, 180, 280, 260, 300, 220);
    path.lineTo(300, 280);
    path.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::blue, 2));
    p.setBrush(Qt::yellow);
    p.drawPath(path);
    p.drawEllipse(QRectF(20, 260, 60, 30));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    img.setPixel(3, 3, qRgb(0, 255, 0));
    p.drawImage(QRect(100, 260, 32, 32), img);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPoint(0, 299), QPoint(319, 299));
}

QImage paintDirect()
{
    QImage img(320, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    drawSample(p);
    return img;
}

QImage paintReplayed(const Page &page)
{
    QImage img(320, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    page.replay(p);
    return img;
}

Page recordSample()
{
    Page page;
    page.size = QSize(320, 300);
    PageRecorder device(&page);
    QPainter p(&device);
    drawSample(p);
    return page;
}

int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

QByteArray savedSample()
{
    PageStore store;
    store.title = QStringLiteral("Sales – 2024");
    store.addPage(recordSample());
    Page second;
    second.size = QSize(100, 50);
    second.texts.append(
        TextRun{QRectF(1, 2, 30, 4), QStringLiteral("a,b"), Qt::AlignRight, 33, true});
    store.addPage(second);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    store.save(buf);
    return buf.data();
}

} // namespace

class TestPageStore : public QObject
{
    Q_OBJECT

private slots:
    void replayDrawsWhatWasPainted()
    {
        const QImage direct = paintDirect();
        const QImage replayed = paintReplayed(recordSample());
        QCOMPARE(differingPixels(direct, replayed), 0);
    }

    void fileRoundTrip()
    {
        const QByteArray bytes = savedSample();
        QVERIFY(bytes.startsWith("DVRP"));
        PageStore loaded;
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        loaded.load(in);
        QCOMPARE(loaded.pageCount(), 2);
        QCOMPARE(loaded.title, QStringLiteral("Sales – 2024"));
        QCOMPARE(differingPixels(paintDirect(), paintReplayed(loaded.page(0))), 0);
        QCOMPARE(loaded.page(1).size, QSize(100, 50));
        QCOMPARE(loaded.page(1).texts.size(), 1);
        QCOMPARE(loaded.page(1).texts.first(),
                 (TextRun{QRectF(1, 2, 30, 4), QStringLiteral("a,b"), Qt::AlignRight, 33, true}));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("r.qrp"));
        loaded.save(file);
        PageStore again;
        again.load(file);
        QCOMPARE(again.pageCount(), 2);
    }

    // Every cut of the file, and bytes overwritten in its counts and kinds,
    // are refused with a stream error; the store keeps what it had.
    void damagedFileRefused()
    {
        const QByteArray good = savedSample();
        PageStore store;
        store.addPage(Page{QSize(7, 7), {}, {}, {}});
        for (qsizetype cut = 0; cut < good.size(); ++cut) {
            QBuffer in;
            in.setData(good.left(cut));
            in.open(QIODevice::ReadOnly);
            QVERIFY_THROWS_EXCEPTION(StreamError, store.load(in));
            QCOMPARE(store.pageCount(), 1);
        }
        // Magic, version, page count, page width, font count (the title
        // "Sales – 2024" is 14 bytes from offset 12).
        for (const auto &[offset, value] :
             {std::pair{0, 'X'}, std::pair{4, '\x09'}, std::pair{29, '\x7f'}, std::pair{33, '\xff'},
              std::pair{41, '\x40'}}) {
            QByteArray bad = good;
            bad[offset] = value;
            QBuffer in;
            in.setData(bad);
            in.open(QIODevice::ReadOnly);
            QVERIFY_THROWS_EXCEPTION(StreamError, store.load(in));
            QCOMPARE(store.page(0).size, QSize(7, 7));
        }
        QByteArray trailing = good + "x";
        QBuffer in;
        in.setData(trailing);
        in.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(StreamError, store.load(in));
    }

    // Flipping any single byte of the drawing either loads or is refused;
    // it never crashes or hangs.
    void corruptedBytesNeverCrash()
    {
        const QByteArray good = savedSample();
        PageStore store;
        int refused = 0;
        for (qsizetype i = 8; i < std::min<qsizetype>(good.size(), 1500); i += 3) {
            QByteArray bad = good;
            bad[i] = char(bad.at(i) ^ 0xA5);
            QBuffer in;
            in.setData(bad);
            in.open(QIODevice::ReadOnly);
            try {
                store.load(in);
            } catch (const StreamError &) {
                ++refused;
            }
        }
        QVERIFY(refused > 0);
    }

    void pdfHoldsGroupSumsAndPageNumbers()
    {
        DORVANE_REQUIRE_TOOL("pdftotext");
        MemoryReportData data;
        fixture::fillSales(data);
        Report r;
        r.setDataSet(&data);
        r.setPaperSize(QSizeF(100, 70));
        r.title = QStringLiteral("Sales");
        ReportBand *g = r.createBand(BandType::GroupHeader);
        g->setExpression(QStringLiteral("REGION"));
        fixture::addExpr(r, g, QStringLiteral("'Region ' + REGION"));
        ReportBand *f = r.createBand(BandType::GroupFooter);
        g->setFooterBand(f);
        fixture::addExpr(r, f, QStringLiteral("'Total ' + REGION + ': ' + STR(SUM(AMOUNT))"), true);
        fixture::addExpr(r, r.createBand(BandType::Detail),
                         QStringLiteral("CITY + ' ' + STR(AMOUNT)"));
        ReportBand *pf = r.createBand(BandType::PageFooter);
        fixture::addExpr(r, pf,
                         QStringLiteral("'Page ' + STR(PAGENUMBER) + ' of ' + STR(PAGECOUNT)"));
        for (ReportBand *b : r.bands())
            b->setHeight(6);
        ReportRunner run(&r);
        run.prepare();
        QCOMPARE(run.pageStore()->pageCount(), 2);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("sales.pdf"));
        writePdf(*run.pageStore(), pdf);
        const QString text = support::pdfText(pdf);
        const QStringList pages = text.split(u'\f');
        QVERIFY2(pages.size() >= 2, qPrintable(text));
        QVERIFY2(pages.at(0).contains(QLatin1String("Total N: 35")), qPrintable(text));
        QVERIFY2(pages.at(0).contains(QLatin1String("Page 1 of 2")), qPrintable(text));
        QVERIFY2(pages.at(1).contains(QLatin1String("Total S: 8")), qPrintable(text));
        QVERIFY2(pages.at(1).contains(QLatin1String("Page 2 of 2")), qPrintable(text));
    }

    void csvAndHtmlFromTextRuns()
    {
        PageStore store;
        store.title = QStringLiteral("A & B");
        Page page;
        page.size = QSize(1000, 1000);
        page.texts = {
            TextRun{QRectF(300, 100, 100, 40), QStringLiteral("12,5"), Qt::AlignRight, 33, false},
            TextRun{QRectF(10, 105, 100, 40), QStringLiteral("Name \"x\""), Qt::AlignLeft, 33,
                    true},
            TextRun{QRectF(10, 200, 100, 40), QStringLiteral("<b>"), Qt::AlignLeft, 33, false}};
        store.addPage(page);
        QCOMPARE(csvLines(store), (QStringList{"\"Name \"\"x\"\"\",\"12,5\"", "<b>"}));
        const QString html = htmlDocument(store);
        QVERIFY(html.contains(QLatin1String("<title>A &amp; B</title>")));
        QVERIFY(html.contains(QLatin1String(">&lt;b&gt;</div>")));
        QVERIFY(html.contains(QLatin1String("text-align:right")));
        QVERIFY(html.contains(QLatin1String("font-weight:bold\">Name &quot;x&quot;</div>")));
    }
};

QTEST_MAIN(TestPageStore)
#include "tst_pagestore.moc"
