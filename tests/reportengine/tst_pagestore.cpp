// The page store: recorded drawing replays exactly what was painted, the
// file keeps every page, a damaged file is refused, and PDF output carries
// the report's text.
#include "reportfixture.h"

#include "common/errors.h"
#include "common/streams.h"
#include "reportengine/exports.h"
#include "reportengine/pagerecorder.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportimage.h"
#include "reportengine/reportrunner.h"
#include "reportengine/reportshape.h"
#include "support/pdftext.h"
#include "support/requirement.h"

#include <QApplication>
#include <QBuffer>
#include <QLinearGradient>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

using namespace dorvane;

namespace {

// A drawing that uses what report controls use: fills, hatches, pens with
// dashes, gradients, clips, transforms, paths, text and an image.
void drawSample(QPainter &p)
{
    // Fills first with no pen set, then draws over it with a dashed pen and a hatched brush, so
    // the replay must keep both the state and the order of operations.
    p.fillRect(QRect(10, 10, 200, 80), QColor(200, 220, 255));
    p.setPen(QPen(Qt::red, 3, Qt::DashLine));
    p.setBrush(QBrush(Qt::darkGreen, Qt::DiagCrossPattern));
    p.drawRect(QRect(20, 110, 120, 60));
    QLinearGradient g(QPointF(0, 0), QPointF(0, 60));
    g.setColorAt(0, QColor(0x00, 0x00, 0x9B));
    g.setColorAt(1, QColor(0xC0, 0xC0, 0xFF));
    p.fillRect(QRect(160, 110, 100, 60), g);
    // save/restore bracket the transform, clip and font, so the path and ellipse below draw in
    // page coordinates with no clip.
    p.save();
    p.translate(40, 200);
    p.rotate(15);
    // The clip is set after translate and rotate, so it is a rotated 150 x 30 box; it cuts the
    // 300-wide text rect, and the replay must cut it the same way.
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
    // Antialiasing is switched on only here, so the path and ellipse test the render hint while
    // the earlier rectangles are drawn without it.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::blue, 2));
    p.setBrush(Qt::yellow);
    p.drawPath(path);
    p.drawEllipse(QRectF(20, 260, 60, 30));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    img.setPixel(3, 3, qRgb(0, 255, 0));
    // The 8 x 8 image is scaled to 32 x 32, so the replay must keep both the source image and the
    // target rect.
    p.drawImage(QRect(100, 260, 32, 32), img);
    p.setPen(QPen(Qt::black, 1));
    // y 299 is the last row of the 300-high images, so drawing at the very edge of the page is
    // covered.
    p.drawLine(QPoint(0, 299), QPoint(319, 299));
}

QImage paintDirect()
{
    // Same size, format and white fill as paintReplayed, so any differing pixel comes from the
    // recording and not from the canvas.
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
    // The recorder is a paint device that writes into page; painting through it stores the drawing
    // in page.
    PageRecorder device(&page);
    QPainter p(&device);
    drawSample(p);
    return page;
}

// Loops over a's size, so b must be at least as large. Every caller passes two 320 x 300 images,
// and 0 means they are identical.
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
    // The en dash makes this 12-character title 14 bytes in UTF-8, which sets the offsets used by
    // the damage tests.
    store.title = QStringLiteral("Sales – 2024");
    store.addPage(recordSample());
    Page second;
    second.size = QSize(100, 50);
    // A second page of another size that holds only a text run checks that text-only pages survive
    // the round trip.
    second.texts.append(
        TextRun{QRectF(1, 2, 30, 4), QStringLiteral("a,b"), Qt::AlignRight, 33, true});
    store.addPage(second);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    store.save(buf);
    return buf.data();
}

QByteArray savedBytes(const PageStore &store)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    store.save(buf);
    return buf.data();
}

QByteArray withInt32(QByteArray bytes, qsizetype offset, qint32 value)
{
    // Writes little-endian, the byte order the tests assume for the file's counts. bytes is a
    // copy, so the caller's array is untouched.
    qToLittleEndian(value, bytes.data() + offset);
    return bytes;
}

quint32 crc32(const QByteArray &bytes)
{
    // Bitwise CRC-32 with the reflected polynomial, as PNG chunks use: it starts from all ones and
    // is inverted at the end.
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A page drawing one small picture, saved, with the picture's PNG header
// then claiming width x height pixels.
QByteArray pictureClaiming(qint32 width, qint32 height)
{
    PageStore store;
    Page page;
    page.size = QSize(100, 100);
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    page.ops.append(pageop::Image{QRectF(0, 0, 10, 10), img, QRectF(0, 0, 2, 2)});
    store.addPage(page);
    QByteArray bytes = savedBytes(store);
    // The picture is saved as PNG, and the first signature found belongs to the only picture on
    // the page.
    const qsizetype png = bytes.indexOf("\x89PNG");
    // The 8-byte signature and the 4-byte length of the first chunk put ihdr at the chunk's type
    // field.
    const qsizetype ihdr = png + 12; // chunk type, 13 bytes of data, CRC
    // IHDR data starts with the width and then the height, both big-endian.
    qToBigEndian(width, bytes.data() + ihdr + 4);
    qToBigEndian(height, bytes.data() + ihdr + 8);
    // The CRC covers the 4 type bytes and the 13 data bytes, 17 in all. Recomputing it keeps the
    // checksum valid, so only the claimed size is wrong.
    qToBigEndian(crc32(bytes.mid(ihdr, 17)), bytes.data() + ihdr + 17);
    return bytes;
}

QByteArray ellipseAt(double x)
{
    PageStore store;
    Page page;
    page.size = QSize(100, 100);
    // One ellipse whose x is stored as given, so NaN or infinity ends up in the file for the
    // loader to face.
    page.ops.append(pageop::Ellipse{QRectF(x, 0, 10, 10)});
    store.addPage(page);
    return savedBytes(store);
}

// A buffer that says it cannot tell its size, as a pipe does.
class SequentialBuffer : public QBuffer
{
public:
    bool isSequential() const override { return true; }
};

// A small report over three pages: texts, frame lines, a shape and a
// picture on each page.
void prepareSampleReport(ReportRunner &run, Report &r, MemoryReportData &data)
{
    fixture::fillSales(data);
    // The paper is short, so the rows spread over several pages; reportRoundTrip needs at least
    // three.
    r.setDataSet(&data);
    r.setPaperSize(QSizeF(100, 50));
    r.title = QStringLiteral("Sales by city");
    ReportBand *header = r.createBand(BandType::PageHeader);
    header->setHeight(8);
    ReportFrame frame;
    frame.drawBottom = true;
    header->setFrame(frame);
    QImage logo(16, 8, QImage::Format_RGB32);
    logo.fill(QColor(30, 90, 200));
    logo.setPixel(2, 2, qRgb(255, 255, 0));
    // The single yellow pixel makes a shifted or lost picture show up as changed pixels.
    auto *image = r.createPrintable<ReportImage>(header);
    image->setPicture(Picture::fromImage(logo));
    image->setStretch(true);
    image->setBounds(60, 0, 16, 8);
    // PAGENUMBER makes each page's header text differ, so pages cannot be mixed up after loading.
    fixture::addExpr(r, header, QStringLiteral("'Sales ' + STR(PAGENUMBER)"));
    auto *shape = r.createPrintable<ReportShape>(header);
    shape->setShape(ShapeKind::Circle);
    shape->setBounds(80, 1, 6, 6);
    ReportBand *detail = r.createBand(BandType::Detail);
    detail->setHeight(9);
    fixture::addExpr(r, detail, QStringLiteral("CITY + ' ' + STR(AMOUNT)"));
    // prepare lays out every page into the runner's page store, which callers read afterwards.
    run.prepare();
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
        // Zero differing pixels: the replay must reproduce the drawing exactly, antialiasing
        // included.
        QCOMPARE(differingPixels(direct, replayed), 0);
    }

    void fileRoundTrip()
    {
        const QByteArray bytes = savedSample();
        // A saved store begins with the four-byte magic DVRP.
        QVERIFY(bytes.startsWith("DVRP"));
        PageStore loaded;
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        loaded.load(in);
        QCOMPARE(loaded.pageCount(), 2);
        QCOMPARE(loaded.title, QStringLiteral("Sales – 2024"));
        // The loaded first page must still replay pixel for pixel like the direct painting.
        QCOMPARE(differingPixels(paintDirect(), paintReplayed(loaded.page(0))), 0);
        QCOMPARE(loaded.page(1).size, QSize(100, 50));
        QCOMPARE(loaded.page(1).texts.size(), 1);
        QCOMPARE(loaded.page(1).texts.first(),
                 (TextRun{QRectF(1, 2, 30, 4), QStringLiteral("a,b"), Qt::AlignRight, 33, true}));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("r.qrp"));
        // Saving and loading by file name goes through the file-path overloads instead of a
        // QIODevice.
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
        // The 7 x 7 page is the marker checked after each refused load.
        store.addPage(Page{QSize(7, 7), {}, {}, {}});
        // Every prefix, from the empty one up to one byte short, must fail.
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
            // Every offset except 0 and 4 is the top byte of a little-endian int32: 29 ends the
            // page count at 26, 33 the width at 30 and 41 the font count at 38. Each value
            // therefore turns huge, or negative for 0xff.
            QByteArray bad = good;
            bad[offset] = value;
            QBuffer in;
            in.setData(bad);
            in.open(QIODevice::ReadOnly);
            QVERIFY_THROWS_EXCEPTION(StreamError, store.load(in));
            QCOMPARE(store.page(0).size, QSize(7, 7));
        }
        // A complete file with one extra byte is refused as well, so nothing may follow the last
        // page.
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
        // Starting at 8 leaves the magic and version intact, so the damage reaches the body.
        // Taking every third byte up to 1500 keeps the run short.
        for (qsizetype i = 8; i < std::min<qsizetype>(good.size(), 1500); i += 3) {
            QByteArray bad = good;
            // XOR with 0xA5 always changes the byte, flipping four of its bits.
            bad[i] = char(bad.at(i) ^ 0xA5);
            QBuffer in;
            in.setData(bad);
            in.open(QIODevice::ReadOnly);
            // Any outcome except a crash or hang is allowed: a load that passes counts as much as
            // a StreamError.
            try {
                store.load(in);
            } catch (const StreamError &) {
                ++refused;
            }
        }
        // At least one flip must be caught, so the loader really checks its input.
        QVERIFY(refused > 0);
    }

    // A file that cannot be read is refused with the stream error naming
    // it, whatever is wrong with it, and the store keeps its pages.
    void damagedFileNamed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row damages a copy of the same two-page sample.
        const QByteArray good = savedSample();
        // Offsets: version 4, title length 8, page count 26, first page's
        // width 30, its font count 38.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut in the magic") << good.left(3);
        QTest::newRow("cut in the version") << good.left(6);
        QTest::newRow("cut in the title") << good.left(20);
        QTest::newRow("cut after the page count") << good.left(30);
        QTest::newRow("cut in the first page") << good.left(good.size() / 2);
        QTest::newRow("last byte missing") << good.chopped(1);
        QTest::newRow("a byte too many") << good + '\0';
        QTest::newRow("other magic") << QByteArray("DVRQ") + good.mid(4);
        // A file of another format entirely.
        QTest::newRow("a PDF") << QByteArray(
            "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
        // Version numbers this loader does not read, one above and zero below.
        QTest::newRow("later version") << withInt32(good, 4, 2);
        QTest::newRow("version zero") << withInt32(good, 4, 0);
        QTest::newRow("huge title") << withInt32(good, 8, 0x7fffffff);
        QTest::newRow("negative title") << withInt32(good, 8, -2);
        QTest::newRow("huge page count") << withInt32(good, 26, 0x7fffffff);
        QTest::newRow("negative page count") << withInt32(good, 26, -1);
        // The file holds 2 pages: a count of 3 runs out of bytes and a count of 1 leaves bytes
        // over, and both must be refused.
        QTest::newRow("page count one too many") << withInt32(good, 26, 3);
        QTest::newRow("page count one too few") << withInt32(good, 26, 1);
        // A width far beyond any page, while the bytes that follow stay intact.
        QTest::newRow("page too wide") << withInt32(good, 30, 10000000);
        QTest::newRow("huge font count") << withInt32(good, 38, 0x7fffffff);
        // The PNG header claims a huge or an empty picture while its pixel data is still 2 x 2.
        QTest::newRow("picture of 100000 x 100000") << pictureClaiming(100000, 100000);
        QTest::newRow("picture of no pixels") << pictureClaiming(0, 5);
        // NaN and infinity are stored exactly as ellipseAt writes them, so coordinates must be
        // checked for being finite.
        QTest::newRow("coordinate not a number") << ellipseAt(std::nan(""));
        QTest::newRow("infinite coordinate") << ellipseAt(HUGE_VAL);
    }

    void damagedFileNamed()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("orders.qrp"));
        // The damaged bytes go to a real file so that the error can name its path.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        PageStore store;
        store.title = QStringLiteral("Kept");
        store.addPage(Page{QSize(7, 7), {}, {}, {}});
        QString message;
        try {
            store.load(file);
        } catch (const StreamError &e) {
            message = e.message();
        }
        // The message quotes the file path; an empty message would mean no StreamError was thrown.
        QCOMPARE(message, QStringLiteral("Cannot read data from stream! \"%1\"").arg(file));
        // The title and page set before the failed load must remain.
        QCOMPARE(store.title, QStringLiteral("Kept"));
        QCOMPARE(store.pageCount(), 1);
        QCOMPARE(store.page(0).size, QSize(7, 7));
    }

    // The same file that reads from a regular file reads from a pipe,
    // which cannot tell how much is left: counts that lie there fail on the
    // missing bytes, not on reserving room for them.
    void pipeReadBounded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pages");
        const QByteArray good = savedSample();
        QTest::newRow("whole file") << good << 2;
        QTest::newRow("huge page count") << withInt32(good, 26, 0x7fffffff) << -1;
        QTest::newRow("huge font count") << withInt32(good, 38, 0x7fffffff) << -1;
    }

    void pipeReadBounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pages);
        int fds[2];
        // A real pipe reports itself as sequential, so the loader cannot learn from it how many
        // bytes are left.
        QCOMPARE(::pipe(fds), 0);
        QVERIFY(bytes.size() < 60000); // the pipe holds it all
        QCOMPARE(::write(fds[1], bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fds[1]);
        QFile in;
        // AutoCloseHandle hands the read end to QFile, which closes it.
        QVERIFY(in.open(fds[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QVERIFY(in.isSequential());
        PageStore store;
        // -1 marks rows that must be refused, and a refused load must leave the new store empty.
        if (pages < 0) {
            QVERIFY_THROWS_EXCEPTION(StreamError, store.load(in));
            QCOMPARE(store.pageCount(), 0);
        } else {
            store.load(in);
            QCOMPARE(store.pageCount(), pages);
        }
    }

    // A pipe or a folder given as the file is refused at once: opening a
    // pipe would wait for a writer that never comes.
    void onlyRegularFilesOpen()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pipe.qrp"));
        // mkfifo creates a named pipe, which would block any reader until a writer opens it.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // A named pipe, a directory and a missing file must each fail with the same open error
        // before anything is read.
        for (const QString &file : {fifo, dir.path(), dir.filePath(QStringLiteral("none.qrp"))}) {
            PageStore store;
            QString message;
            try {
                store.load(file);
            } catch (const StreamError &e) {
                message = e.message();
            }
            // startsWith is used because more text may follow the quoted path.
            QVERIFY2(message.startsWith(QStringLiteral("Cannot open file \"%1\".").arg(file)),
                     qPrintable(message));
        }
    }

    // A report of several pages saved to a file and opened again gives the
    // same pages: sizes, texts and drawing, pictures included.
    void reportRoundTrip()
    {
        MemoryReportData data;
        Report r;
        ReportRunner run(&r);
        prepareSampleReport(run, r, data);
        const PageStore &made = *run.pageStore();
        QVERIFY(made.pageCount() >= 3);
        // True when the page holds at least one Image operation.
        const auto drawsPicture = [](const Page &page) {
            return std::any_of(page.ops.begin(), page.ops.end(), [](const PageOp &op) {
                return std::holds_alternative<pageop::Image>(op);
            });
        };
        // The header logo must be stored as a picture, so the pixel comparison below covers
        // pictures too.
        QVERIFY(drawsPicture(made.page(0)));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sales.qrp"));
        made.save(file);
        PageStore loaded;
        loaded.load(file);
        QCOMPARE(loaded.title, QStringLiteral("Sales by city"));
        QCOMPARE(loaded.pageCount(), made.pageCount());
        for (int i = 0; i < made.pageCount(); ++i) {
            QCOMPARE(loaded.page(i).size, made.page(i).size);
            QCOMPARE(loaded.page(i).texts, made.page(i).texts);
            QCOMPARE(loaded.page(i).ops.size(), made.page(i).ops.size());
            // Both pages are rendered with the same argument, so equal images mean the loaded
            // drawing matches.
            QCOMPARE(differingPixels(renderPageImage(loaded.page(i), 100),
                                     renderPageImage(made.page(i), 100)),
                     0);
        }
        QCOMPARE(fixture::pageTexts(loaded), fixture::pageTexts(made));
        // The first page starts with the header's "Sales 1" followed by the first row, A 10.
        QVERIFY2(fixture::pageTexts(loaded).first().startsWith(QLatin1String("Sales 1 A 10")),
                 qPrintable(fixture::pageTexts(loaded).join(u'|')));
    }

    // A font naming no family is the shortest a font can be in the file;
    // a page of such fonts loads.
    void fontsWithoutFamilyLoad()
    {
        PageStore store;
        Page page;
        page.size = QSize(50, 50);
        for (int px : {10, 12, 14}) {
            // An empty family name; the check below confirms Qt keeps it empty, so the saved font
            // takes its shortest form.
            QFont f{QString()};
            f.setPixelSize(px);
            QVERIFY(f.family().isEmpty());
            page.fonts.append(f);
        }
        store.addPage(page);
        QBuffer in;
        in.setData(savedBytes(store));
        in.open(QIODevice::ReadOnly);
        PageStore loaded;
        loaded.load(in);
        QCOMPARE(loaded.pageCount(), 1);
        QCOMPARE(loaded.page(0).fonts.size(), 3);
        // The last font's pixel size shows that three minimal fonts in a row are read in step.
        QCOMPARE(loaded.page(0).fonts.at(2).pixelSize(), 14);
    }

    void pdfHoldsGroupSumsAndPageNumbers()
    {
        DORVANE_REQUIRE_TOOL("pdftotext");
        MemoryReportData data;
        fixture::fillSales(data);
        Report r;
        r.setDataSet(&data);
        // With every band 6 high on paper 70 high, the report takes exactly two pages, so
        // PAGECOUNT is 2.
        r.setPaperSize(QSizeF(100, 70));
        r.title = QStringLiteral("Sales");
        ReportBand *g = r.createBand(BandType::GroupHeader);
        g->setExpression(QStringLiteral("REGION"));
        fixture::addExpr(r, g, QStringLiteral("'Region ' + REGION"));
        ReportBand *f = r.createBand(BandType::GroupFooter);
        g->setFooterBand(f);
        // true resets the SUM after each footer, so S shows 8 rather than the running 43.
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
        // pdftotext ends each page with a form feed, so splitting on it yields one entry per page.
        const QStringList pages = text.split(u'\f');
        QVERIFY2(pages.size() >= 2, qPrintable(text));
        // N's group footer lands on page one and S's on page two.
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
        // The runs are out of reading order: the name at x 10 is listed second, yet the CSV puts
        // it first.
        page.texts = {
            TextRun{QRectF(300, 100, 100, 40), QStringLiteral("12,5"), Qt::AlignRight, 33, false},
            TextRun{QRectF(10, 105, 100, 40), QStringLiteral("Name \"x\""), Qt::AlignLeft, 33,
                    true},
            TextRun{QRectF(10, 200, 100, 40), QStringLiteral("<b>"), Qt::AlignLeft, 33, false}};
        store.addPage(page);
        // The runs at y 100 and 105 share one line and come out left to right. Text holding a
        // comma or a quote is quoted, with inner quotes doubled, while <b> is written bare.
        QCOMPARE(csvLines(store), (QStringList{"\"Name \"\"x\"\"\",\"12,5\"", "<b>"}));
        const QString html = htmlDocument(store);
        QVERIFY(html.contains(QLatin1String("<title>A &amp; B</title>")));
        // The HTML escapes the title's ampersand and the run's angle brackets and quotes, and the
        // run flagged true is drawn with font-weight:bold.
        QVERIFY(html.contains(QLatin1String(">&lt;b&gt;</div>")));
        QVERIFY(html.contains(QLatin1String("text-align:right")));
        QVERIFY(html.contains(QLatin1String("font-weight:bold\">Name &quot;x&quot;</div>")));
    }
};

QTEST_MAIN(TestPageStore)
#include "tst_pagestore.moc"
