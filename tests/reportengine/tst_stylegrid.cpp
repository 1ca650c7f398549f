// The style sheet under the style grid: styles and their binary form, text
// padded to a width, run-on texts, shared frame lines and the painting of
// styled cells, measured on real fonts and pixels.
#include "common/errors.h"
#include "common/streams.h"
#include "reportengine/stylegrid/printstyle.h"
#include "reportengine/stylegrid/stylesheet.h"
#include "support/errortext.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace dorvane;
using dorvane::test::errorOf;

namespace {

TPrintStyle namedStyle(const QString &name, int align = TPrintStyle::Left)
{
    TPrintStyle s;
    s.StyleName = name;
    s.HAlignment = align;
    return s;
}

// A style unlike the defaults in every stored value.
TPrintStyle unusualStyle()
{
    TPrintStyle s;
    s.WordWrap = true;
    s.Font.name = QStringLiteral("Courier New");
    s.Font.setSize(14);
    s.Font.bold = true;
    s.Font.color = colors::clNavy;
    s.HAlignment = TPrintStyle::Center;
    s.VAlignment = TMyVAlignment::Lower;
    s.DataType = FieldType::Currency;
    s.FrameStyle = FrameLeft | FrameLower;
    s.LineWidth = 3;
    s.LineColor = TPrintStyle::kTransparent;
    s.CellShade = 40;
    s.CellColor = colors::clAqua;
    s.Width = 12.5;
    s.Height = 7.25;
    return s;
}

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

class TestStyleGrid : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void binaryRoundTrip();
    void damagedBinary_data();
    void damagedBinary();
    void findStyle();
    void putText_data();
    void putText();
    void putTextRefusals();
    void runOnAndUsedColumns();
    void fitRows();
    void removeStyleClearsCells();
    void putHeader();
    void paintedSheet();
};

void TestStyleGrid::defaults()
{
    const TPrintStyle s;
    QCOMPARE(s.Font.name, QStringLiteral("Arial"));
    QCOMPARE(s.Font.size(), 10);
    QCOMPARE(s.Font.color, colors::clBlack);
    QVERIFY(!s.Font.bold && !s.Font.italic && !s.WordWrap);
    QCOMPARE(s.HAlignment, int(TPrintStyle::Left));
    QCOMPARE(s.VAlignment, TMyVAlignment::Middle);
    QCOMPARE(s.DataType, FieldType::Unknown);
    QCOMPARE(s.FrameStyle, 0);
    QCOMPARE(s.LineWidth, 1);
    QCOMPARE(s.LineColor, colors::clBlack);
    QCOMPARE(s.CellShade, 0);
    QCOMPARE(s.CellColor, colors::clWhite);
    QCOMPARE(s.Width, 0.0);
    QCOMPARE(s.Height, 0.0);
    QVERIFY(s.StyleName.isEmpty());
}

void TestStyleGrid::binaryRoundTrip()
{
    const TPrintStyle written = unusualStyle();
    const QByteArray bytes = written.toBytes();

    // The fields after the font, in their order.
    QByteArray font;
    {
        QBuffer b(&font);
        b.open(QIODevice::WriteOnly);
        WriteFont(written.Font, b);
    }
    QCOMPARE(bytes.size(), font.size() + 7 * 4 + 2 * 8 + 4);
    QVERIFY(bytes.startsWith(font));
    QBuffer rest;
    rest.setData(bytes.mid(font.size()));
    rest.open(QIODevice::ReadOnly);
    QCOMPARE(ReadInt32(rest), 2);  // centre
    QCOMPARE(ReadInt32(rest), 1);  // lower edge
    QCOMPARE(ReadInt32(rest), 9);  // left and lower
    QCOMPARE(ReadInt32(rest), 3);  // line width
    QCOMPARE(ReadInt32(rest), -1); // transparent line
    QCOMPARE(ReadInt32(rest), 40);
    QCOMPARE(ReadInt32(rest), colors::clAqua);
    QCOMPARE(ReadDouble(rest), 12.5);
    QCOMPARE(ReadDouble(rest), 7.25);
    QCOMPARE(ReadInt32(rest), int(FieldType::Currency));

    TPrintStyle read;
    read.StyleName = QStringLiteral("kept");
    read.fromBytes(bytes);
    TPrintStyle expected = written;
    expected.WordWrap = false; // not part of the binary form
    expected.StyleName = QStringLiteral("kept");
    QCOMPARE(read.Font, expected.Font);
    QVERIFY(read == expected);
}

void TestStyleGrid::damagedBinary_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = unusualStyle().toBytes();
    const int fontSize = good.size() - (7 * 4 + 2 * 8 + 4);
    // Each stored value out of its range, by its offset after the font.
    auto with = [&](int offset, const QByteArray &value) {
        QByteArray b = good;
        b.replace(fontSize + offset, value.size(), value);
        return b;
    };
    auto int32 = [](qint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    auto dbl = [](double v) {
        QByteArray b(8, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    for (int cut = 0; cut < good.size(); cut += 3)
        QTest::addRow("cut at %d", cut) << good.left(cut);
    QTest::newRow("one byte short") << good.left(good.size() - 1);
    QTest::newRow("a byte after it") << good + QByteArray(1, 0);
    QTest::newRow("alignment 3") << with(0, int32(3));
    QTest::newRow("vertical -1") << with(4, int32(-1));
    QTest::newRow("frame 16") << with(8, int32(16));
    QTest::newRow("line width 0") << with(12, int32(0));
    QTest::newRow("line width 6") << with(12, int32(6));
    QTest::newRow("shade 101") << with(20, int32(101));
    QTest::newRow("width NaN") << with(28, dbl(std::numeric_limits<double>::quiet_NaN()));
    QTest::newRow("width negative") << with(28, dbl(-1));
    QTest::newRow("height 40000") << with(36, dbl(40000));
    QTest::newRow("data type 23") << with(44, int32(23));
}

void TestStyleGrid::damagedBinary()
{
    QFETCH(QByteArray, bytes);
    TPrintStyle s;
    s.StyleName = QStringLiteral("before");
    s.LineWidth = 2;
    const TPrintStyle before = s;
    try {
        s.fromBytes(bytes);
        QFAIL("a damaged style was read");
    } catch (const StreamError &e) {
        QCOMPARE(e.message(), QLatin1String(kStreamReadError));
    }
    QVERIFY(s == before);
}

void TestStyleGrid::findStyle()
{
    StyleSheet sheet;
    TPrintStyle *heading = sheet.addStyle(namedStyle(QStringLiteral("Heading")));
    QCOMPARE(&sheet.FindStyle(QStringLiteral("HEADING")), heading);
    QCOMPARE(errorOf([&] { sheet.FindStyle(QStringLiteral("Body")); }),
             QStringLiteral("Unknown Style name: Body"));
    QCOMPARE(errorOf([&] { sheet.PutStyled(0, 0, QStringLiteral("Body"), QStringLiteral("x")); }),
             QStringLiteral("Unknown Style name: Body"));
    QVERIFY(!sheet.style(0, 0));
}

void TestStyleGrid::putText_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("next");
    QTest::addColumn<QString>("kept"); // what stays of the text, blanks aside

    // Column 1 is 64 pixels wide: the next column counts whole widths.
    QTest::newRow("left 100") << 0 << 2 << 100 << "Name" << 3 << "Name";
    QTest::newRow("left 128") << 0 << 0 << 128 << "Name" << 2 << "Name";
    QTest::newRow("left 63") << 0 << 1 << 63 << "Id" << 1 << "Id";
    QTest::newRow("right 100") << 1 << 0 << 100 << "42" << 1 << "42";
    QTest::newRow("centre 100") << 2 << 0 << 100 << "Mid" << 1 << "Mid";
    QTest::newRow("empty") << 0 << 0 << 64 << "" << 1 << "";
    QTest::newRow("left cut at end") << 0 << 0 << 40 << "ABCDEFGHIJKLMNOP" << 0 << "ABC";
    QTest::newRow("right cut at start") << 1 << 0 << 40 << "ABCDEFGHIJKLMNOP" << 0 << "NOP";
    QTest::newRow("centre cut at end") << 2 << 0 << 40 << "ABCDEFGHIJKLMNOP" << 0 << "AB";
}

void TestStyleGrid::putText()
{
    QFETCH(int, align);
    QFETCH(int, column);
    QFETCH(int, width);
    QFETCH(QString, text);
    QFETCH(int, next);
    QFETCH(QString, kept);

    StyleSheet sheet(6, 2);
    TPrintStyle *s = sheet.addStyle(namedStyle(QStringLiteral("s"), align));
    QCOMPARE(sheet.PutText(column, 1, width, QStringLiteral("s"), text), next);
    QCOMPARE(sheet.style(column, 1), s);

    const QString cell = sheet.text(column, 1);
    const StyleMeasurer &m = sheet.screen();
    const int blank = m.textWidth(s->Font, QStringLiteral(" "));
    const int room = width - int(std::nearbyint((align == 2 ? 2.5 : 1.5) * blank));
    const int w = m.textWidth(s->Font, cell);
    // Padded up to the room, by less than one step of padding over it.
    QVERIFY2(w >= room && w < room + 2 * blank,
             qPrintable(QStringLiteral("%1 in %2").arg(w).arg(room)));
    const QString core = cell.trimmed();
    if (kept.isEmpty()) {
        QVERIFY(core.isEmpty());
    } else {
        QVERIFY2(align == 1 ? core.endsWith(kept) : core.startsWith(kept), qPrintable(cell));
        QVERIFY2(core.size() < 16 || kept == text, qPrintable(cell));
    }
    if (align == 0)
        QVERIFY(!cell.startsWith(u' ') || core.isEmpty());
    if (align == 1)
        QVERIFY(!cell.endsWith(u' ') || core.isEmpty());
    if (align == 2 && !core.isEmpty()) {
        const auto lead = cell.indexOf(core);
        const auto trail = cell.size() - lead - core.size();
        QVERIFY(std::abs(int(lead - trail)) <= 0);
    }
}

void TestStyleGrid::putTextRefusals()
{
    StyleSheet sheet(4, 1);
    sheet.addStyle(namedStyle(QStringLiteral("s")));
    const TPrintStyle &s = sheet.FindStyle(QStringLiteral("s"));
    const int blank = sheet.screen().textWidth(s.Font, QStringLiteral(" "));
    const int margin = int(std::nearbyint(1.5 * blank));
    QCOMPARE(errorOf([&] { sheet.PutText(0, 0, 5, QStringLiteral("s"), QStringLiteral("W")); }),
             QStringLiteral("Cannot satisfy cell width %1").arg(5 - margin));
    QVERIFY(sheet.text(0, 0).isEmpty());

    // A column 1 of no width would divide by zero: refused, nothing set.
    sheet.setColumnWidth(1, 0);
    QCOMPARE(errorOf([&] { sheet.PutText(0, 0, 80, QStringLiteral("s"), QStringLiteral("x")); }),
             QStringLiteral("Column 1 has no width to count cell widths in"));
    QVERIFY(!sheet.style(0, 0));
}

void TestStyleGrid::runOnAndUsedColumns()
{
    StyleSheet sheet(6, 2);
    sheet.setDefaultColumnWidth(30);
    sheet.addStyle(namedStyle(QStringLiteral("s")));
    QCOMPARE(sheet.UsedColumns(), 0);
    const QString wide = QStringLiteral("WWWWWWW"); // over two and less than three columns
    const int tw = sheet.screen().textWidth(sheet.FindStyle(QStringLiteral("s")).Font, wide);
    QVERIFY2(tw > 60 && tw <= 90, qPrintable(QString::number(tw)));

    sheet.PutStyled(1, 0, QStringLiteral("s"), wide);
    QCOMPARE(sheet.runOnEnd(1, 0), 3);
    QCOMPARE(sheet.UsedColumns(), 4);
    int oc = -1, orow = -1;
    QVERIFY(sheet.ownerOf(3, 0, &oc, &orow));
    QCOMPARE(oc, 1);
    QVERIFY(!sheet.ownerOf(4, 0, &oc, &orow));
    QVERIFY(!sheet.ownerOf(0, 0, &oc, &orow));

    // A styled neighbour stops it, even one holding a blank.
    sheet.PutStyled(2, 0, QStringLiteral("s"), QString());
    QCOMPARE(sheet.text(2, 0), QStringLiteral(" "));
    QCOMPARE(sheet.runOnEnd(1, 0), 1);
    QVERIFY(sheet.ownerOf(3, 0, &oc, &orow) == false);
    QCOMPARE(sheet.UsedColumns(), 3);

    // At the last column it stops too.
    sheet.PutStyled(5, 1, QStringLiteral("s"), wide);
    QCOMPARE(sheet.runOnEnd(5, 1), 5);
    QCOMPARE(sheet.UsedColumns(), 6);
}

void TestStyleGrid::fitRows()
{
    StyleSheet sheet(3, 3);
    TPrintStyle big = namedStyle(QStringLiteral("big"));
    big.Font.setSize(20);
    sheet.addStyle(big);
    sheet.addStyle(namedStyle(QStringLiteral("small")));
    sheet.PutStyled(0, 0, QStringLiteral("small"), QStringLiteral("a"));
    sheet.PutStyled(2, 0, QStringLiteral("big"), QStringLiteral("b"));
    sheet.PutStyled(1, 2, QStringLiteral("small"), QStringLiteral("c"));
    sheet.setRowHeight(1, 50);
    QVERIFY(sheet.FitRows());
    const StyleMeasurer &m = sheet.screen();
    QCOMPARE(sheet.rowHeight(0),
             int(std::nearbyint(1.2 * m.textHeight(sheet.FindStyle(QStringLiteral("big")).Font))));
    QCOMPARE(sheet.rowHeight(1), StyleSheet::kDefaultRowHeight);
    QCOMPARE(
        sheet.rowHeight(2),
        int(std::nearbyint(1.2 * m.textHeight(sheet.FindStyle(QStringLiteral("small")).Font))));
    QVERIFY(sheet.rowHeight(0) > sheet.rowHeight(2));
    QVERIFY(!sheet.FitRows()); // nothing changed, nothing to do
}

void TestStyleGrid::removeStyleClearsCells()
{
    StyleSheet sheet(3, 2);
    TPrintStyle *a = sheet.addStyle(namedStyle(QStringLiteral("a")));
    TPrintStyle *b = sheet.addStyle(namedStyle(QStringLiteral("b")));
    sheet.PutStyled(0, 0, QStringLiteral("a"), QStringLiteral("one"));
    sheet.PutStyled(1, 1, QStringLiteral("a"), QStringLiteral("two"));
    sheet.PutStyled(2, 1, QStringLiteral("b"), QStringLiteral("three"));
    QCOMPARE(sheet.cellsUsing(a), 2);
    sheet.removeStyle(a);
    QCOMPARE(sheet.styleCount(), 1);
    QCOMPARE(sheet.styleAt(0), b);
    QVERIFY(!sheet.style(0, 0) && !sheet.style(1, 1));
    QCOMPARE(sheet.text(1, 1), QStringLiteral("two"));
    QCOMPARE(sheet.style(2, 1), b);
    QCOMPARE(errorOf([&] { sheet.FindStyle(QStringLiteral("a")); }),
             QStringLiteral("Unknown Style name: a"));
}

void TestStyleGrid::putHeader()
{
    StyleSheet sheet(2, 1);
    TPrintStyle date = namedStyle(QStringLiteral("date"), TPrintStyle::Right);
    sheet.addStyle(date);
    sheet.addStyle(namedStyle(QStringLiteral("title")));
    TPrintStyle pic = namedStyle(QStringLiteral("pic"));
    pic.Width = 50; // 50 mm at 72 per inch is 141 units: two columns of 64
    sheet.addStyle(pic);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6));
    sheet.PutHeader(10, 2, Picture::fromImage(image), QStringLiteral("Template"),
                    QStringLiteral("date"), QStringLiteral("title"), QStringLiteral("pic"), now);
    QCOMPARE(sheet.columnCount(), 10);
    QCOMPARE(sheet.rowCount(), 3);
    QCOMPARE(sheet.style(0, 2), &sheet.FindStyle(QStringLiteral("pic")));
    QVERIFY(!sheet.FindStyle(QStringLiteral("pic")).picture.isEmpty());
    QCOMPARE(sheet.style(2, 2), &sheet.FindStyle(QStringLiteral("title")));
    QVERIFY(sheet.text(2, 2).startsWith(QStringLiteral("Template")));
    const QString dateText = QLocale::system().toString(now, QLocale::ShortFormat);
    int dateColumn = -1;
    for (int c = 0; c < 10; ++c)
        if (sheet.style(c, 2) == &sheet.FindStyle(QStringLiteral("date")))
            dateColumn = c;
    QVERIFY(dateColumn > 2);
    QVERIFY(sheet.text(dateColumn, 2).endsWith(dateText));
    const int needed = (sheet.screen().textWidth(date.Font, dateText) + 63) / 64 + 2;
    QCOMPARE(dateColumn, 10 - needed);
}

// Four columns of 40 and three rows of 24 pixels, painted on an image.
void TestStyleGrid::paintedSheet()
{
    StyleSheet sheet(4, 3);
    sheet.setDefaultColumnWidth(40);
    sheet.setDefaultRowHeight(24);
    TPrintStyle framed = namedStyle(QStringLiteral("framed"));
    framed.FrameStyle = FrameLeft | FrameRight | FrameUpper | FrameLower;
    framed.LineWidth = 2;
    framed.LineColor = colors::clRed;
    framed.CellColor = colors::clYellow;
    sheet.addStyle(framed);
    TPrintStyle noLine = namedStyle(QStringLiteral("noline"));
    noLine.FrameStyle = FrameLeft | FrameRight | FrameUpper | FrameLower;
    noLine.LineWidth = 3;
    noLine.LineColor = TPrintStyle::kTransparent;
    noLine.CellColor = colors::clAqua;
    sheet.addStyle(noLine);

    // Row 0: a long text stopped by a styled neighbour in column 2.
    sheet.PutStyled(0, 0, QStringLiteral("framed"), QStringLiteral("WWWWWWWWWWWW"));
    sheet.PutStyled(2, 0, QStringLiteral("noline"), QStringLiteral(" "));
    // Row 1: below it, sharing the line between them.
    sheet.PutStyled(0, 1, QStringLiteral("framed"), QStringLiteral("W"));
    // Row 2: a long text running on to the last column.
    sheet.PutStyled(1, 2, QStringLiteral("framed"), QStringLiteral("WWWWWWWWWWWW"));

    QImage image(160, 72, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter p(&image);
        paintSheet(p, sheet);
    }
    QDir().mkpath(QStringLiteral("screenshots"));
    image.save(QStringLiteral("screenshots/stylesheet-cells.png"));

    const QColor red(Qt::red), yellow(Qt::yellow), aqua(Qt::cyan), white(Qt::white);
    // Run-on: column 1 is painted by column 0's style, up to column 2.
    QCOMPARE(pixel(image, 60, 21), yellow);
    QCOMPARE(pixel(image, 79, 10), red); // its right side, kept: column 2 draws no line
    QCOMPARE(pixel(image, 0, 10), red);
    QCOMPARE(pixel(image, 20, 0), red);
    // LineColor -1: no frame at any edge, the cell colour up to them.
    QCOMPARE(pixel(image, 80, 0), aqua);
    QCOMPARE(pixel(image, 80, 12), aqua);
    QCOMPARE(pixel(image, 119, 23), aqua);
    QCOMPARE(pixel(image, 125, 10), white); // column 3 has nothing
    // One line between the two framed cells, not two.
    int redRun = 0;
    for (int y = 14; y < 34; ++y)
        redRun += pixel(image, 30, y) == red ? 1 : 0;
    QCOMPARE(redRun, 2);
    QCOMPARE(pixel(image, 30, 21), yellow);
    QCOMPARE(pixel(image, 30, 24), red);
    QCOMPARE(pixel(image, 30, 26), yellow);
    // Row 2: from column 1 over every column to the right edge.
    QCOMPARE(pixel(image, 20, 60), white);
    QCOMPARE(pixel(image, 40, 60), red);
    QCOMPARE(pixel(image, 100, 68), yellow);
    QCOMPARE(pixel(image, 158, 60), red);
    // Some text was drawn, black, inside the first cell.
    bool black = false;
    for (int x = 2; x < 78 && !black; ++x)
        for (int y = 3; y < 20 && !black; ++y)
            black = pixel(image, x, y) == QColor(Qt::black);
    QVERIFY(black);
}

QTEST_MAIN(TestStyleGrid)
#include "tst_stylegrid.moc"
