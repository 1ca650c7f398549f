#include "common/picture.h"
#include "controls/pictlookupgrid.h"
#include "controls/picturefield.h"
#include "controlsfixture.h"
#include "engine/datalink.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace dorvane;
using namespace dorvane::test;

namespace {

QByteArray bitmapOf(const QColor &color, QSize size = QSize(32, 24))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, color.name());
    return Picture::fromImage(image).bytes();
}

std::unique_ptr<MemoryTable> pictureTable()
{
    auto table = std::make_unique<MemoryTable>();
    table->setFieldDefs({{QStringLiteral("ID"), FieldType::Integer},
                         {QStringLiteral("PIC"), FieldType::Graphic},
                         {QStringLiteral("NOTE"), FieldType::Memo},
                         {QStringLiteral("DATA"), FieldType::Blob}});
    table->createTable();
    table->open();
    const QString note = QStringLiteral("A memo long enough to need several lines in its cell.");
    table->appendRecord({1, bitmapOf(Qt::red), note, QByteArray("plain bytes")});
    table->appendRecord({2, bitmapOf(Qt::green), note, bitmapOf(Qt::blue)});
    table->appendRecord({3, QByteArray("not a picture"), QString(), QVariant()});
    table->first();
    return table;
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 &&
           qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

class TestPictureGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureTests();
    void drawStretchedOrNot();
    void gridDrawsPictures();
    void loadKeepsClipboard_data();
    void loadKeepsClipboard();
    void loadRefusesOtherFiles();
    void saveAndDelete();

private:
    QTemporaryDir m_dir;
};

void TestPictureGrid::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestPictureGrid::pictureTests()
{
    auto table = pictureTable();
    Field *pic = table->fieldByName(u"PIC");
    Field *data = table->fieldByName(u"DATA");
    Field *note = table->fieldByName(u"NOTE");
    QVERIFY(isPictureField(pic, true));
    QVERIFY(isPictureField(data, false));
    QVERIFY(!isPictureField(data, true)); // holds text
    QVERIFY(!isPictureField(note));
    QVERIFY(isMemoField(note));
    table->next();
    QVERIFY(isPictureField(data, true)); // holds a bitmap
    table->edit();
    QVERIFY(!isPictureField(pic)); // only while browsing
    table->cancel();
}

void TestPictureGrid::drawStretchedOrNot()
{
    QImage source(2, 2, QImage::Format_RGB32);
    source.fill(Qt::blue);
    source.setPixelColor(0, 0, Qt::red);
    const QByteArray bytes = Picture::fromImage(source).bytes();
    for (bool stretch : {true, false}) {
        QImage canvas(40, 40, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            drawPictureValue(p, bytes, QRect(10, 10, 20, 20), stretch);
        }
        QCOMPARE(canvas.pixelColor(10, 10), QColor(Qt::red));
        // Stretched, each picture pixel covers 10 x 10; copied, one.
        QCOMPARE(canvas.pixelColor(18, 18), stretch ? QColor(Qt::red) : QColor(Qt::white));
        QCOMPARE(canvas.pixelColor(11, 11), stretch ? QColor(Qt::red) : QColor(Qt::blue));
        QCOMPARE(canvas.pixelColor(25, 25), stretch ? QColor(Qt::blue) : QColor(Qt::white));
        QCOMPARE(canvas.pixelColor(5, 5), QColor(Qt::white));
    }
    // Bytes that are no picture: the word BLOB, inside the rectangle.
    QImage canvas(80, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setPen(Qt::black);
        drawPictureValue(p, QByteArray("junk"), QRect(0, 0, 80, 40), true);
    }
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            dark += canvas.pixelColor(x, y).lightness() < 128;
    QVERIFY(dark > 10);
}

void TestPictureGrid::gridDrawsPictures()
{
    auto table = pictureTable();
    DataSource source(table.get());
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *grid = new TPictLookupGrid(&form);
    layout->addWidget(grid);
    grid->setDataSource(&source);
    grid->setColumnWidth(1, 90);
    grid->setColumnWidth(2, 160);
    form.resize(520, 320);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto cellColor = [&](int row, int column) {
        const QImage shot = grid->viewport()->grab().toImage();
        return shot.pixelColor(grid->visualRect(grid->model()->index(row, column)).topLeft() +
                               QPoint(4, 4));
    };
    // One line per row: the standard drawing, no picture.
    QVERIFY(!near(cellColor(0, 1), Qt::red));
    grid->setLinesPerRow(4);
    QVERIFY(near(cellColor(0, 1), Qt::red));
    QVERIFY(near(cellColor(1, 1), Qt::green));
    QVERIFY(near(cellColor(1, 3), Qt::blue)); // a blob holding a bitmap
    QVERIFY(!near(cellColor(2, 1), Qt::red));
    QVERIFY(form.grab().save(screenshotPath(QStringLiteral("picture-grid.png"))));
}

void TestPictureGrid::loadKeepsClipboard_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("jpg") << QByteArray("JPG");
    QTest::newRow("gif") << QByteArray("GIF");
    QTest::newRow("png") << QByteArray("PNG");
    QTest::newRow("bmp") << QByteArray("BMP");
}

void TestPictureGrid::loadKeepsClipboard()
{
    QFETCH(QByteArray, format);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 10));
    const QString file = m_dir.filePath(QStringLiteral("image.") + QString::fromLatin1(format));
    if (format == "GIF") {
        // Qt reads GIF but does not write it: one pixel of that colour.
        QFile gif(file);
        QVERIFY(gif.open(QIODevice::WriteOnly));
        gif.write(QByteArray::fromHex("474946383961010001008000"
                                      "00c8780a000000"
                                      "2c00000000010001000002024401003b"));
        gif.close();
        image = QImage(file);
        QCOMPARE(image.size(), QSize(1, 1));
    } else {
        QVERIFY(image.save(file, format.constData()));
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));

    auto table = pictureTable();
    Field *pic = table->fieldByName(u"PIC");
    loadPictureFromFile(*pic, file);
    QCOMPARE(table->state(), DataSetState::Edit);
    QVERIFY(pic->asBytes().startsWith("BM"));
    const QImage stored = QImage::fromData(pic->asBytes());
    QCOMPARE(stored.size(), image.size());
    QVERIFY(near(stored.pixelColor(image.width() / 2, image.height() / 2), QColor(200, 120, 10)));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));
    table->post();
    QVERIFY(QImage::fromData(table->fieldByName(u"PIC")->asBytes()).size() == image.size());
}

void TestPictureGrid::loadRefusesOtherFiles()
{
    const QString file = m_dir.filePath(QStringLiteral("notes.jpg"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is text, not a picture");
    f.close();
    auto table = pictureTable();
    const QByteArray before = table->fieldByName(u"PIC")->asBytes();
    QVERIFY_THROWS_EXCEPTION(Error, loadPictureFromFile(*table->fieldByName(u"PIC"), file));
    QVERIFY_THROWS_EXCEPTION(Error, loadPictureFromFile(*table->fieldByName(u"PIC"),
                                                        m_dir.filePath(QStringLiteral("none"))));
    QCOMPARE(table->state(), DataSetState::Browse);
    QCOMPARE(table->fieldByName(u"PIC")->asBytes(), before);
}

void TestPictureGrid::saveAndDelete()
{
    auto table = pictureTable();
    Field *pic = table->fieldByName(u"PIC");
    const QString file = m_dir.filePath(QStringLiteral("saved.bmp"));
    savePictureToFile(*pic, file);
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), pic->asBytes());
    clearPictureField(*pic);
    QCOMPARE(table->state(), DataSetState::Edit);
    QVERIFY(pic->isNull());
    table->post();
    QVERIFY(table->fieldByName(u"PIC")->isNull());
}

DORVANE_TEST_MAIN(TestPictureGrid)
#include "tst_picturegrid.moc"
