// Check-box cells drawn into an image: where the box sits for each
// alignment, the cross only on checked cells, and the highlighted look of a
// selected, focused cell.
#include "controls/checkboxcell.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace dorvane;

namespace {

// kCell is the cell colour passed to the drawing call. kOutside fills the image first, so any
// pixel painted outside the cell would show.
const QColor kCell(0xFF, 0xFF, 0xE0);
const QColor kOutside(Qt::magenta);

// Each role gets its own colour, so a wrong pixel tells which role painted it.
QPalette gridPalette()
{
    QPalette p;
    p.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Light, QColor(0xF0, 0xF0, 0xF0));
    p.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
    p.setColor(QPalette::Midlight, QColor(0xD0, 0xD0, 0xD0));
    p.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
    p.setColor(QPalette::Highlight, QColor(0x30, 0x60, 0xC0));
    return p;
}

} // namespace

class TestCheckBoxCell : public QObject
{
    Q_OBJECT

private slots:
    void drawing_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("boxLeft");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("cross");

        // The cell is 60 x 20 at (5, 3): the box is 12 x 12 from y = 7, and
        // from x = 7 on the left, 51 on the right and 29 in the centre.
        const QColor text = gridPalette().color(QPalette::Text);
        const QColor highlight = gridPalette().color(QPalette::Highlight);
        const int none = int(QStyle::State_None);
        const int selected = int(QStyle::State_Selected);
        const int focused = int(QStyle::State_HasFocus);
        const int both = selected | focused;
        const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
        const int right = int(Qt::AlignRight | Qt::AlignVCenter);
        // The centre rows pass no vertical flag, yet their box top is still 7. The "no alignment"
        // row, passing 0, draws at the left position.
        const int centre = int(Qt::AlignHCenter);
        QTest::newRow("left, clear") << left << none << false << 7 << kCell << text;
        QTest::newRow("left, checked") << left << none << true << 7 << kCell << text;
        QTest::newRow("no alignment is left") << 0 << none << true << 7 << kCell << text;
        QTest::newRow("right, clear") << right << none << false << 51 << kCell << text;
        QTest::newRow("right, checked") << right << none << true << 51 << kCell << text;
        QTest::newRow("centre, clear") << centre << none << false << 29 << kCell << text;
        QTest::newRow("centre, checked") << centre << none << true << 29 << kCell << text;
        // Selected alone and focused alone each draw as an unselected cell. Only both together
        // switch to the highlight ground and a white cross.
        QTest::newRow("selected only keeps the cell's colour")
            << centre << selected << true << 29 << kCell << text;
        QTest::newRow("focused only keeps the cell's colour")
            << centre << focused << true << 29 << kCell << text;
        QTest::newRow("selected and focused, checked")
            << centre << both << true << 29 << highlight << QColor(Qt::white);
        QTest::newRow("selected and focused, clear")
            << right << both << false << 51 << highlight << QColor(Qt::white);
    }

    void drawing()
    {
        QFETCH(int, alignment);
        QFETCH(int, state);
        QFETCH(bool, checked);
        QFETCH(int, boxLeft);
        QFETCH(QColor, ground);
        QFETCH(QColor, cross);

        // The image is 70 x 26, so the cell, spanning x 5..64 and y 3..22, has unpainted pixels on
        // every side.
        const QRect cell(5, 3, 60, 20);
        QImage image(70, 26, QImage::Format_RGB32);
        image.fill(kOutside);
        {
            QPainter canvas(&image);
            drawCheckBoxCell(canvas, cell, QStyle::State(state), checked, kCell,
                             Qt::Alignment(alignment), gridPalette());
        }
        const auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };
        const QPalette palette = gridPalette();
        const int top = 7;

        // The whole cell and nothing else is painted.
        QCOMPARE(at(4, 10), kOutside);
        QCOMPARE(at(65, 10), kOutside);
        QCOMPARE(at(5, 3), ground);
        QCOMPARE(at(64, 22), ground);

        // The sunken frame and the ground on either side of it.
        QCOMPARE(at(boxLeft, top), palette.color(QPalette::Dark));
        QCOMPARE(at(boxLeft + 1, top + 1), palette.color(QPalette::Shadow));
        QCOMPARE(at(boxLeft + 11, top + 11), palette.color(QPalette::Light));
        QCOMPARE(at(boxLeft + 10, top + 10), palette.color(QPalette::Midlight));
        // These three points, one pixel outside the frame on the left, right and top, must show
        // the ground.
        QCOMPARE(at(boxLeft - 1, top + 5), ground);
        QCOMPARE(at(boxLeft + 12, top + 5), ground);
        QCOMPARE(at(boxLeft + 5, top - 1), ground);

        // Inside the frame: the two diagonals of the middle 6 x 6 when
        // checked, the ground everywhere else.
        for (int y = 2; y < 10; ++y) {
            for (int x = 2; x < 10; ++x) {
                const bool onCross =
                    x >= 3 && x <= 8 && y >= 3 && y <= 8 && (x == y || x + y == 11);
                const QColor want = checked && onCross ? cross : ground;
                // On the first wrong pixel the test fails with its offsets and both colours,
                // rather than running 64 separate comparisons.
                if (at(boxLeft + x, top + y) != want)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 of the box is %3, not %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(at(boxLeft + x, top + y).name(), want.name())));
            }
        }
    }
};

QTEST_MAIN(TestCheckBoxCell)
#include "tst_checkboxcell.moc"
