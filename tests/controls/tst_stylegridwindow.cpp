// The style grid, its style editor and the "Preview" window, offscreen: the
// sheet drawn in the grid as it is painted anywhere, rows fitted when cells
// change and never by painting, the editor writing to the style at once and
// giving the cell its text and style when it closes, deleting a used style
// only after a question, and the preview giving its borrowed grid back.
#include "controls/stylegrid.h"
#include "controls/styleptyform.h"
#include "controls/stylereportform.h"
#include "dialogs/dialogtesting.h"
#include "support/screenshot.h"

#include "controlsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace dorvane;
using dialogtesting::whenModal;

namespace {

TPrintStyle framedStyle(const QString &name)
{
    TPrintStyle s;
    s.StyleName = name;
    s.FrameStyle = FrameLeft | FrameRight | FrameUpper | FrameLower;
    s.LineWidth = 2;
    s.LineColor = colors::clRed;
    s.CellColor = colors::clYellow;
    return s;
}

// A grid of 4 columns of 60 and 3 rows: a framed long text running on over
// column 1 and stopped by a styled cell in column 2.
void fill(TStyleGrid &grid)
{
    StyleSheet &sheet = grid.sheet();
    sheet.setColumnCount(4);
    sheet.setRowCount(3);
    sheet.setDefaultColumnWidth(60);
    sheet.addStyle(framedStyle(QStringLiteral("framed")));
    TPrintStyle plain;
    plain.StyleName = QStringLiteral("plain");
    plain.DataType = FieldType::BCD;
    sheet.addStyle(plain);
    grid.PutStyled(0, 0, QStringLiteral("framed"), QStringLiteral("A long framed text"));
    grid.PutStyled(2, 0, QStringLiteral("plain"), QStringLiteral("plain"));
    grid.PutStyled(1, 2, QStringLiteral("framed"), QStringLiteral("W"));
}

void doubleClickCell(TStyleGrid &grid, int column, int row)
{
    const QRect r = grid.visualRect(grid.model()->index(row, column));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class TestStyleGridWindow : public QObject
{
    Q_OBJECT

private slots:
    void gridDrawsTheSheet();
    void rowsFitOnChangesOnly();
    void editorOnlyWhenAllowed();
    void editorWritesAtOnce();
    void addNewThenClose();
    void deleteAsksWhenUsed();
    void previewGivesTheGridBack();
};

void TestStyleGridWindow::gridDrawsTheSheet()
{
    TStyleGrid grid;
    fill(grid);
    grid.resize(260, 120);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.columnCount(), 4);
    QCOMPARE(grid.columnWidth(1), 60);
    QCOMPARE(grid.rowHeight(0), grid.sheet().fittedRowHeight(0));

    // The current cell of the focused grid is marked, inset by a pixel.
    grid.setFocus();
    grid.setCurrentCell(0, 0);
    QTRY_VERIFY(grid.hasFocus());
    QCOMPARE(grid.viewport()->grab().toImage().pixelColor(1, 8), QColor(Qt::black));
    grid.clearFocus();
    QTRY_VERIFY(!grid.hasFocus());
    // A selected cell shows the selection over its style's colours.
    QVERIFY(grid.viewport()->grab().toImage().pixelColor(0, 5) != QColor(Qt::red));
    grid.clearSelection();
    const QImage shot = grid.viewport()->grab().toImage();
    QVERIFY(shot.save(test::screenshotPath(QStringLiteral("stylegrid.png"))));
    QVERIFY(test::notBlank(shot));
    // The same pixels as the sheet painted on its own.
    QImage alone(shot.size(), QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter p(&alone);
        paintSheet(p, grid.sheet());
    }
    const int h = grid.sheet().rowTop(3);
    const QColor red(Qt::red), yellow(Qt::yellow);
    QCOMPARE(shot.pixelColor(0, 5), red);
    QCOMPARE(shot.pixelColor(119, 5), red); // the run-on area ends at column 2
    int yellows = 0;                        // column 1 is filled by column 0's style
    for (int y = 2; y < grid.rowHeight(0) - 2; ++y)
        for (int x = 62; x < 118; ++x)
            yellows += shot.pixelColor(x, y) == yellow ? 1 : 0;
    QVERIFY(yellows > 100);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 240; ++x)
            differing += shot.pixel(x, y) != alone.pixel(x, y) ? 1 : 0;
    QCOMPARE(differing, 0);
}

// A row the user made higher stays so while the grid paints; a change of
// its cells fits it again.
void TestStyleGridWindow::rowsFitOnChangesOnly()
{
    TStyleGrid grid;
    fill(grid);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const int fitted = grid.rowHeight(0);
    grid.setRowHeight(0, fitted + 30);
    grid.viewport()->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(grid.rowHeight(0), fitted + 30);
    // The styled text's area is the row as high as it is now, and as wide
    // as the columns the user made.
    grid.setColumnWidth(1, 90);
    QCOMPARE(grid.sheet().columnWidth(1), 90);
    grid.clearSelection();
    const QImage taller = grid.viewport()->grab().toImage();
    QCOMPARE(taller.pixelColor(140, fitted + 20), QColor(Qt::yellow));
    QCOMPARE(taller.pixelColor(149, fitted + 20), QColor(Qt::red)); // its right side
    TPrintStyle big = framedStyle(QStringLiteral("big"));
    big.Font.setSize(24);
    grid.sheet().addStyle(big);
    grid.PutStyled(3, 0, QStringLiteral("big"), QStringLiteral("B"));
    QVERIFY(grid.rowHeight(0) > fitted);
    QCOMPARE(grid.rowHeight(0), grid.sheet().fittedRowHeight(0));
}

void TestStyleGridWindow::editorOnlyWhenAllowed()
{
    TStyleGrid grid;
    fill(grid);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    bool missed = false;
    bool opened = false;
    whenModal<TStylePtyForm>(
        [&](TStylePtyForm *f) {
            opened = true;
            f->reject();
        },
        &missed);
    doubleClickCell(grid, 0, 0);
    QTRY_VERIFY(missed || opened);
    QVERIFY(!opened);

    grid.setAllowRTStyleDef(true);
    missed = false;
    TPrintStyle *shown = nullptr;
    whenModal<TStylePtyForm>(
        [&](TStylePtyForm *f) {
            opened = true;
            shown = f->currentStyle();
            f->findChild<QPushButton *>(QStringLiteral("CloseBtn"))->click();
        },
        &missed);
    doubleClickCell(grid, 2, 0);
    QVERIFY(opened && !missed);
    QCOMPARE(shown, &grid.FindStyle(QStringLiteral("plain")));
}

void TestStyleGridWindow::editorWritesAtOnce()
{
    TStyleGrid grid;
    fill(grid);
    StyleSheet &sheet = grid.sheet();
    TStylePtyForm form(sheet, 2, 0);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TPrintStyle &plain = sheet.FindStyle(QStringLiteral("plain"));
    QCOMPARE(form.currentStyle(), &plain);
    auto *type = form.findChild<QComboBox *>(QStringLiteral("DataType"));
    QCOMPARE(type->currentText(), QStringLiteral("Integer")); // BCD shows as Integer
    type->setCurrentText(QStringLiteral("Other"));
    QCOMPARE(plain.DataType, FieldType::BCD); // Other keeps the type
    type->setCurrentText(QStringLiteral("Date & time"));
    QCOMPARE(plain.DataType, FieldType::DateTime);
    form.findChild<QCheckBox *>(QStringLiteral("RightEdge"))->setChecked(true);
    QCOMPARE(plain.FrameStyle, int(FrameRight));
    form.findChild<QCheckBox *>(QStringLiteral("CellTransparent"))->setChecked(true);
    QCOMPARE(plain.CellColor, TPrintStyle::kTransparent);
    form.findChild<QCheckBox *>(QStringLiteral("LineTransparent"))->setChecked(true);
    QCOMPARE(plain.LineColor, TPrintStyle::kTransparent);
    form.findChild<QComboBox *>(QStringLiteral("HAlignment"))->setCurrentIndex(2);
    QCOMPARE(plain.HAlignment, int(TPrintStyle::Center));
    QCOMPARE(form.findChild<QToolButton *>(QStringLiteral("CellColor"))->toolTip(),
             QStringLiteral("Click to change color"));
    // Renamed in the list.
    auto *list = form.findChild<QTableWidget *>(QStringLiteral("StyleList"));
    QCOMPARE(list->item(1, 0)->text(), QStringLiteral("1"));
    list->item(1, 1)->setText(QStringLiteral("Centred"));
    QCOMPARE(plain.StyleName, QStringLiteral("Centred"));
    QVERIFY(form.grab().save(test::screenshotPath(QStringLiteral("styleptyform.png"))));

    // Another style chosen and the text emptied: the cell gets a blank and
    // that style on closing.
    list->setCurrentCell(0, 1);
    QCOMPARE(form.currentStyle(), &sheet.FindStyle(QStringLiteral("framed")));
    form.findChild<QLineEdit *>(QStringLiteral("CellText"))->clear();
    form.findChild<QPushButton *>(QStringLiteral("CloseBtn"))->click();
    QCOMPARE(sheet.text(2, 0), QStringLiteral(" "));
    QCOMPARE(sheet.style(2, 0), &sheet.FindStyle(QStringLiteral("framed")));
}

void TestStyleGridWindow::addNewThenClose()
{
    TStyleGrid grid;
    fill(grid);
    StyleSheet &sheet = grid.sheet();
    TStylePtyForm form(sheet, 3, 1);
    QVERIFY(!form.currentStyle());
    form.findChild<QPushButton *>(QStringLiteral("AddBtn"))->click();
    form.findChild<QPushButton *>(QStringLiteral("CloseBtn"))->click();
    QCOMPARE(sheet.styleCount(), 3);
    TPrintStyle expected;
    expected.StyleName = QStringLiteral("#NEW ENTRY#");
    QVERIFY(*sheet.styleAt(2) == expected);
    QCOMPARE(sheet.style(3, 1), sheet.styleAt(2));
}

void TestStyleGridWindow::deleteAsksWhenUsed()
{
    TStyleGrid grid;
    fill(grid);
    StyleSheet &sheet = grid.sheet();
    TStylePtyForm form(sheet, 3, 2);
    auto *list = form.findChild<QTableWidget *>(QStringLiteral("StyleList"));
    list->setCurrentCell(0, 1); // "framed", used by two cells
    QString question;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        question = box->text();
        box->button(QMessageBox::No)->click();
    });
    form.deleteCurrent();
    QCOMPARE(question, QStringLiteral("2 cells use the style \"framed\"; they lose it. "
                                      "Delete the style?"));
    QCOMPARE(sheet.styleCount(), 2);
    whenModal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
    form.deleteCurrent();
    QCOMPARE(sheet.styleCount(), 1);
    QVERIFY(!sheet.style(0, 0) && !sheet.style(1, 2));
    QCOMPARE(sheet.text(0, 0), QStringLiteral("A long framed text"));
    QCOMPARE(list->rowCount(), 1);
    // An unused style goes without a question.
    sheet.addStyle(framedStyle(QStringLiteral("spare")));
    form.addNew(); // refreshes the list
    list->setCurrentCell(1, 1);
    QCOMPARE(form.currentStyle()->StyleName, QStringLiteral("spare"));
    bool missed = false;
    whenModal<QMessageBox>([](QMessageBox *box) { box->reject(); }, &missed);
    form.deleteCurrent();
    QTRY_VERIFY(missed);
    QCOMPARE(sheet.styleCount(), 2);
}

void TestStyleGridWindow::previewGivesTheGridBack()
{
    QWidget owner;
    auto *layout = new QVBoxLayout(&owner);
    layout->addWidget(new QPushButton(QStringLiteral("above"), &owner));
    auto *grid = new TStyleGrid(&owner);
    fill(*grid);
    layout->addWidget(grid, 3);
    layout->addWidget(new QPushButton(QStringLiteral("below"), &owner));
    owner.resize(400, 300);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    for (const char *button : {"PrintBtn", "CancelBtn"}) {
        bool inPreview = false;
        whenModal<TStyleReportForm>([&](TStyleReportForm *preview) {
            inPreview = grid->parentWidget() == preview && grid->isVisible();
            QVERIFY(preview->grab().save(test::screenshotPath(QStringLiteral("stylepreview.png"))));
            QCOMPARE(preview->windowTitle(), QStringLiteral("Preview"));
            preview->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        });
        TStyleReportForm preview(&owner);
        const bool printed = preview.ShowGrid(*grid);
        QCOMPARE(printed, QByteArray(button) == "PrintBtn");
        QVERIFY(inPreview);
        QCOMPARE(grid->parentWidget(), &owner);
        QCOMPARE(layout->indexOf(grid), 1);
        QCOMPARE(layout->stretch(1), 3);
        QVERIFY(!grid->isVisible());
        grid->show();
    }
}

DORVANE_TEST_MAIN(TestStyleGridWindow)
#include "tst_stylegridwindow.moc"
