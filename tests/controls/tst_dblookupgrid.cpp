/*
 * Drives a TDBLookupGrid over an in-memory table with real key clicks, mouse clicks and screen
 * grabs, checking that the table's record, the grid's current cell and its cell editor stay in
 * step. Each test builds a GridForm, waits until it is exposed, puts the table and the grid on
 * matching places, then sends input and reads back the table state, field values, editor text or
 * pixels. Tables of 10000 records are seen through the grid's GridRowWindow, whose offset,
 * toSource and fromSource map view rows to zero-based record indexes. Lookup areas given the grid
 * as master open a list with the cell editor and write their choice into the field. Handlers are
 * set as lambdas before the action they affect.
 */
#include "controls/customlookuparea.h"
#include "controls/dblookuparea.h"
#include "controls/dblookupgrid.h"
#include "controls/gridrowwindow.h"
#include "controls/gridspinbutton.h"
#include "controls/lookuparea.h"
#include "controls/lookupedit.h"
#include "controls/lookupgrid.h"
#include "controlsfixture.h"
#include "engine/datalink.h"
#include "engine/datasetmodel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace dorvane;
using namespace dorvane::test;

namespace {

// A form with one grid over a table of CODE, NAME rows.
struct GridForm
{
    // Record n holds ID n, CODE "abc" and NAME "Name n". When the view holds the whole table,
    // record n sits at view row n - 1.
    explicit GridForm(int rows)
    {
        table = std::make_unique<MemoryTable>();
        table->setFieldDefs({{QStringLiteral("ID"), FieldType::Integer},
                             {QStringLiteral("CODE"), FieldType::String, 10},
                             {QStringLiteral("NAME"), FieldType::String, 30}});
        table->createTable();
        table->open();
        for (int i = 1; i <= rows; ++i)
            table->appendRecord({i, QStringLiteral("abc"), QStringLiteral("Name %1").arg(i)});
        table->first();
        source.setDataSet(table.get());
        form.setObjectName(QStringLiteral("TestForm"));
        auto *layout = new QVBoxLayout(&form);
        grid = new TDBLookupGrid(&form);
        grid->setObjectName(QStringLiteral("Grid"));
        layout->addWidget(grid);
        grid->setDataSource(&source);
        form.resize(600, 400);
        form.show();
        form.activateWindow();
    }

    bool exposed() { return QTest::qWaitForWindowExposed(&form); }

    void goToCell(int row, int column)
    {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
    }

    QWidget *editor() const { return grid->cellEditor(); }
    QString editorValue() const { return editorText(grid->cellEditor()); }
    EditorState editorState() const { return readEditor(grid->cellEditor()); }

    std::unique_ptr<MemoryTable> table;
    DataSource source;
    QWidget form;
    TDBLookupGrid *grid = nullptr;
};

constexpr int kCode = 1;
constexpr int kName = 2;

// A cell of an open lookup list in a picture of the list's panel.
QRect cellInPanel(TCustomLookupArea *area, QAbstractItemView *list, int row, int column)
{
    // The cell is mapped from the list's viewport into the panel, because the tests grab the panel
    // as the image.
    const QRect cell = list->visualRect(list->model()->index(row, column));
    return QRect(list->viewport()->mapTo(area->panel(), cell.topLeft()), cell.size());
}

// Every pixel of a rectangle, shrunk by one on each side, has the colour.
bool filledWith(const QImage &image, const QRect &rect, QColor color)
{
    // The one-pixel shrink leaves out the cell's edges and grid lines. A rectangle that is empty
    // after shrinking runs no loop and counts as filled.
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        for (int x = inner.left(); x <= inner.right(); ++x) {
            if (image.pixelColor(x, y) != color)
                return false;
        }
    }
    return true;
}

} // namespace

class TestDBLookupGrid : public QObject
{
    Q_OBJECT

private slots:
    void followsTheDataSet();
    void largeTableThroughAWindow();
    void keyboardMoves_data();
    void keyboardMoves();
    void tabAtTheEnds_data();
    void tabAtTheEnds();
    void tabAtTheEndOfALargeTable();
    void wholeRowsAtTheEnd_data();
    void wholeRowsAtTheEnd();
    void enterPostsAndMovesOn();
    void escapeCancels();
    void showEditorVeto();
    void editButtonOnTheCurrentCell();
    void editorKeepsItsTextWhileAnotherWindowIsUp();
    void limitedListCompletesAndRefuses();
    void unlimitedListAcceptsAnything();
    void escapeRestoresTextBeforeTheList();
    void dataAreaListFollowsKeys();
    void linesPerRow();
    void spinButtonLimits_data();
    void spinButtonLimits();
    void maximizeAndBack();
    void gridsInStep();
    void stringGridAreasByCell();
    void lookupEdits();
    void valueListDrawHook();
    void dataAreaDrawHook();
};

void TestDBLookupGrid::followsTheDataSet()
{
    GridForm f(250);
    QVERIFY(f.exposed());
    // Record numbers start at 1 and view rows at 0, so record 40 is row 39.
    f.table->setRecordNumber(40);
    QCOMPARE(f.grid->currentIndex().row(), 39);
    f.table->last();
    QCOMPARE(f.grid->currentIndex().row(), 249);
    // The last row is in sight.
    QVERIFY(
        f.grid->viewport()->rect().intersects(f.grid->visualRect(f.grid->model()->index(249, 0))));
    // A click moves the data set.
    f.table->first();
    // Row 3 is record 4. The click is checked on the table, not just on the view.
    const QRect cell = f.grid->visualRect(f.grid->model()->index(3, kName));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(f.table->recordNumber(), 4);
}

void TestDBLookupGrid::largeTableThroughAWindow()
{
    GridForm f(10000);
    QVERIFY(f.exposed());
    GridRowWindow *window = f.grid->rowWindow();
    // With 10000 records the view holds only GridRowWindow::kRows of them, and a separate record
    // scroll bar covers the whole table.
    QVERIFY(window->isPartial());
    QCOMPARE(window->rowCount(), GridRowWindow::kRows);
    QVERIFY(f.grid->recordScrollBar()->isVisible());
    // Gives the zero-based record index of the top visible row.
    auto topRecord = [&] { return window->toSource(f.grid->rowAt(0)); };

    f.goToCell(0, kName);
    QTest::keyClick(f.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.table->recordNumber(), 10000);
    QCOMPARE(window->toSource(f.grid->currentIndex().row()), 9999);
    QCOMPARE(f.grid->recordScrollBar()->value(), f.grid->recordScrollBar()->maximum());
    QCOMPARE(f.grid->currentIndex().data().toString(), QStringLiteral("Name 10000"));

    // The record bar scrolls through all the records.
    f.grid->recordScrollBar()->setValue(5000);
    QCOMPARE(topRecord(), 5000);
    QCOMPARE(f.grid->model()->index(f.grid->rowAt(0), kName).data().toString(),
             QStringLiteral("Name 5001"));

    // Moving across the window's edge record by record.
    f.table->setRecordNumber(window->offset() + GridRowWindow::kRows);
    const int edge = int(f.table->recordNumber());
    QTest::keyClick(f.grid, Qt::Key_Down);
    QCOMPARE(int(f.table->recordNumber()), edge + 1);
    QCOMPARE(window->toSource(f.grid->currentIndex().row()), edge);
    // Ctrl+Home brings the window back to offset 0 and the cell to row 0.
    QTest::keyClick(f.grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(window->offset(), 0);
    QCOMPARE(f.grid->currentIndex(), f.grid->model()->index(0, kName));
    QVERIFY(f.form.grab().save(screenshotPath(QStringLiteral("grid-large.png"))));
}

void TestDBLookupGrid::keyboardMoves_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("pages"); // expected = start + pages * visible rows
    QTest::addColumn<int>("expected");

    QTest::newRow("Ctrl+End") << 100 << int(Qt::Key_End)
                              << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << 250;
    QTest::newRow("Ctrl+Home") << 100 << int(Qt::Key_Home)
                               << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << 1;
    // The visible row count is known only at run time. So expected holds the start, and pages says
    // how many visible counts to add.
    QTest::newRow("Page Down") << 100 << int(Qt::Key_PageDown) << Qt::KeyboardModifiers() << 1
                               << 100;
    QTest::newRow("Page Up") << 100 << int(Qt::Key_PageUp) << Qt::KeyboardModifiers() << -1 << 100;
    // From record 3, Page Up stops at record 1. The check that visible is more than 3 makes sure a
    // full page would pass the top.
    QTest::newRow("Page Up at the top")
        << 3 << int(Qt::Key_PageUp) << Qt::KeyboardModifiers() << 0 << 1;
    QTest::newRow("Down") << 100 << int(Qt::Key_Down) << Qt::KeyboardModifiers() << 0 << 101;
}

void TestDBLookupGrid::keyboardMoves()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, pages);
    QFETCH(int, expected);
    GridForm f(250);
    QVERIFY(f.exposed());
    f.table->setRecordNumber(start);
    f.goToCell(start - 1, kName);
    const int visible = f.grid->visibleRowCount();
    QVERIFY(visible > 3);
    QTest::keyClick(f.grid, Qt::Key(key), modifiers);
    QCOMPARE(int(f.table->recordNumber()), expected + pages * visible);
    // With 250 records the whole table is in the view, so the current row stays the record number
    // minus 1.
    QCOMPARE(f.grid->currentIndex().row(), int(f.table->recordNumber()) - 1);
}

void TestDBLookupGrid::tabAtTheEnds_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("typing"); // Tab leaves a cell editor with a typed change
    QTest::addColumn<int>("expectedRecord");
    QTest::addColumn<int>("expectedColumn");

    // 20 records, columns ID, CODE, NAME.
    QTest::newRow("last cell stays") << 20 << kName << false << false << 20 << kName;
    QTest::newRow("last cell, editing, stays") << 20 << kName << false << true << 20 << kName;
    QTest::newRow("first cell stays") << 1 << 0 << true << false << 1 << 0;
    QTest::newRow("first cell, editing, stays") << 1 << 0 << true << true << 1 << 0;
    // Tab past the last column wraps to column 0 of the next record. Backtab from column 0 goes to
    // the last column of the record before.
    QTest::newRow("end of a row goes on") << 5 << kName << false << false << 6 << 0;
    QTest::newRow("start of a row goes back") << 5 << 0 << true << false << 4 << kName;
}

void TestDBLookupGrid::tabAtTheEnds()
{
    QFETCH(int, record);
    QFETCH(int, column);
    QFETCH(bool, backward);
    QFETCH(bool, typing);
    GridForm f(20);
    QVERIFY(f.exposed());
    f.table->setRecordNumber(record);
    f.goToCell(record - 1, column);
    const Qt::Key key = backward ? Qt::Key_Backtab : Qt::Key_Tab;
    const Qt::KeyboardModifiers mods = backward ? Qt::ShiftModifier : Qt::NoModifier;
    // F2 opens the editor, End puts the cursor after the text and 7 is added. Tab then leaves an
    // editor that holds a change.
    if (typing) {
        QTest::keyClick(f.grid, Qt::Key_F2);
        QVERIFY(f.editor());
        QTest::keyClick(f.editor(), Qt::Key_End);
        QTest::keyClicks(f.editor(), QStringLiteral("7"));
        QTest::keyClick(f.editor(), key, mods);
        // The change is kept in the record, which is still being edited.
        QCOMPARE(f.table->state(), DataSetState::Edit);
        QVERIFY(f.table->field(column)->asString().endsWith(QLatin1Char('7')));
    } else {
        QTest::keyClick(f.grid, key, mods);
        // Without typing, Tab moves between cells and opens no editor.
        QVERIFY(!f.editor());
    }
    QFETCH(int, expectedRecord);
    QFETCH(int, expectedColumn);
    QCOMPARE(int(f.table->recordNumber()), expectedRecord);
    QCOMPARE(f.grid->currentIndex().row(), expectedRecord - 1);
    QCOMPARE(f.grid->currentIndex().column(), expectedColumn);
    // Tab at either end keeps focus on the grid or its editor instead of passing it on.
    QVERIFY(f.grid->hasFocus() || (f.editor() && f.editor()->hasFocus()));
}

void TestDBLookupGrid::tabAtTheEndOfALargeTable()
{
    // The view holds a window of the records; the last record is the
    // window's last row, and Tab there stays too.
    GridForm f(10000);
    QVERIFY(f.exposed());
    GridRowWindow *window = f.grid->rowWindow();
    QVERIFY(window->isPartial());
    f.goToCell(0, kName);
    QTest::keyClick(f.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.table->recordNumber(), 10000);
    QTest::keyClick(f.grid, Qt::Key_Tab);
    QCOMPARE(f.table->recordNumber(), 10000);
    QCOMPARE(window->toSource(f.grid->currentIndex().row()), 9999);
    QCOMPARE(f.grid->currentIndex().column(), kName);
    // The window is scrolled so that its last row is the last record, which puts it at offset
    // 10000 - kRows.
    QCOMPARE(window->offset(), 10000 - GridRowWindow::kRows);
}

void TestDBLookupGrid::wholeRowsAtTheEnd_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("how"); // 0 Ctrl+End, 1 the scroll bar to its end, 2 the wheel
    QTest::addColumn<int>("height");

    // Each way of reaching the end runs at three form heights, both for 250 records held whole and
    // for 10000 seen through the window.
    for (const int height : {400, 411, 437}) {
        const QByteArray h = QByteArray::number(height);
        QTest::newRow("Ctrl+End, " + h) << 250 << 0 << height;
        QTest::newRow("scroll bar, " + h) << 250 << 1 << height;
        QTest::newRow("wheel, " + h) << 250 << 2 << height;
        QTest::newRow("record bar, " + h) << 10000 << 1 << height;
        QTest::newRow("Ctrl+End, large, " + h) << 10000 << 0 << height;
    }
}

void TestDBLookupGrid::wholeRowsAtTheEnd()
{
    QFETCH(int, rows);
    QFETCH(int, how);
    QFETCH(int, height);
    GridForm f(rows);
    f.form.resize(600, height);
    QVERIFY(f.exposed());
    f.goToCell(0, kName);
    // When the window is partial, the record bar reaches the last record, not the view's own bar.
    QScrollBar *bar =
        f.grid->rowWindow()->isPartial() ? f.grid->recordScrollBar() : f.grid->verticalScrollBar();
    if (how == 0) {
        QTest::keyClick(f.grid, Qt::Key_End, Qt::ControlModifier);
    } else if (how == 1) {
        bar->setValue(bar->maximum());
    } else {
        // Each event is one wheel notch down, -120. The loop stops at the bar's end or after 200
        // notches, and the check after it fails if 200 were too few.
        for (int i = 0; i < 200 && bar->value() < bar->maximum(); ++i) {
            QWheelEvent wheel(QPointF(50, 50), f.grid->viewport()->mapToGlobal(QPointF(50, 50)),
                              QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(f.grid->viewport(), &wheel);
        }
        QCOMPARE(bar->value(), bar->maximum());
    }
    // The last record is in sight, whole, at the bottom of the rows shown,
    // and every row in sight is whole.
    GridRowWindow *window = f.grid->rowWindow();
    const QRect viewport = f.grid->viewport()->rect();
    // fromSource turns record index rows - 1 into a window row, and the view rectangle is taken
    // from that row.
    const QRect last = f.grid->visualRect(window->index(window->fromSource(rows - 1), kName));
    QVERIFY2(viewport.contains(last),
             qPrintable(QStringLiteral("%1 in %2").arg(last.bottom()).arg(viewport.bottom())));
    const int top = f.grid->rowAt(0);
    QVERIFY(top >= 0);
    // The top row starts at y = 0, so no part of it is cut off above.
    QCOMPARE(f.grid->visualRect(window->index(top, kName)).top(), 0);
    // The top index is rows minus the visible count, so whole rows fill the view down to the last
    // record. With 250 rows and 12 visible, the top is index 238, showing records 239 to 250.
    QCOMPARE(window->toSource(top), rows - f.grid->visibleRowCount());
    // What shows is what a click hits.
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, last.center());
    QCOMPARE(int(f.table->recordNumber()), rows);
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), 2));
    QCOMPARE(int(f.table->recordNumber()), window->toSource(top) + 1);
    QVERIFY(f.grid->viewport()->rect().contains(f.grid->visualRect(f.grid->currentIndex())));
}

void TestDBLookupGrid::enterPostsAndMovesOn()
{
    GridForm f(20);
    QVERIFY(f.exposed());
    f.table->setRecordNumber(5);
    f.goToCell(4, kName);
    // A printable key on the grid opens the editor with that character already in it, and puts the
    // table in Edit.
    QTest::keyClick(f.grid, 'Z');
    QVERIFY(f.editor());
    QTest::keyClicks(f.editor(), QStringLiteral("ed"));
    QCOMPARE(f.editorValue(), QStringLiteral("Zed"));
    QCOMPARE(f.table->state(), DataSetState::Edit);
    // Enter posts the record, closes the editor and moves to record 6.
    QTest::keyClick(f.editor(), Qt::Key_Return);
    QCOMPARE(f.table->state(), DataSetState::Browse);
    QCOMPARE(f.table->recordNumber(), 6);
    QVERIFY(!f.editor());
    f.table->setRecordNumber(5);
    QCOMPARE(f.table->fieldByName(u"NAME")->asString(), QStringLiteral("Zed"));
    // Enter with the editor closed opens it.
    QTest::keyClick(f.grid, Qt::Key_Return);
    QVERIFY(f.editor());
}

void TestDBLookupGrid::escapeCancels()
{
    GridForm f(20);
    QVERIFY(f.exposed());
    f.table->setRecordNumber(5);
    f.goToCell(4, kName);
    // Typing Q on the grid opens the editor with Q in it, which starts Edit.
    QTest::keyClicks(f.grid, QStringLiteral("Q"));
    QCOMPARE(f.table->state(), DataSetState::Edit);
    // Escape closes the editor and cancels the record edit together, leaving NAME and the record
    // number as they were.
    QTest::keyClick(f.editor(), Qt::Key_Escape);
    QCOMPARE(f.table->state(), DataSetState::Browse);
    QVERIFY(!f.editor());
    QCOMPARE(f.table->fieldByName(u"NAME")->asString(), QStringLiteral("Name 5"));
    QCOMPARE(f.table->recordNumber(), 5);
}

// The "..." button of the fields the handler names, drawn in the current
// cell only; a click on it or Ctrl+Enter calls its handler.
void TestDBLookupGrid::editButtonOnTheCurrentCell()
{
    GridForm f(5);
    QVERIFY(f.exposed());
    QList<Field *> pressed;
    f.grid->onShowEditButton = [](TDBLookupGrid &, Field *field, bool &show) {
        show = field->fieldName() == QLatin1String("NAME");
    };
    f.grid->onEditButtonClick = [&](TDBLookupGrid &, Field *field) { pressed.append(field); };
    // refreshEditButtons asks onShowEditButton for each field. It runs after the handler is set so
    // that the handler's answers take effect.
    f.grid->refreshEditButtons();
    QVERIFY(f.grid->hasEditButton(kName));
    QVERIFY(!f.grid->hasEditButton(kCode));

    f.goToCell(1, kName);
    const QModelIndex cell = f.grid->model()->index(1, kName);
    // The button is kEditButtonWidth wide at the cell's right edge. Only the current row has one,
    // so row 2 of the same column gets an empty rectangle.
    const QRect button = f.grid->editButtonRect(cell);
    QCOMPARE(button.width(), TDBLookupGrid::kEditButtonWidth);
    QCOMPARE(button.right(), f.grid->visualRect(cell).right());
    QVERIFY(f.grid->editButtonRect(f.grid->model()->index(2, kName)).isEmpty());
    // The button is drawn: its face differs from the cell's text colour
    // and background at its centre column.
    const QImage shot = f.grid->viewport()->grab().toImage();
    // The button's left edge is compared with a pixel three to its left, inside the cell.
    QVERIFY(shot.pixelColor(button.left(), button.center().y()) !=
            shot.pixelColor(button.left() - 3, button.center().y()));

    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, button.center());
    QCOMPARE(pressed, QList<Field *>{f.table->fieldByName(u"NAME")});
    // A click on the button calls the handler and does not open the cell editor.
    QVERIFY(!f.editor());
    // Ctrl+Enter on the current cell calls the handler a second time.
    QTest::keyClick(f.grid, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(pressed.size(), 2);
    // A cell without the button: Ctrl+Enter does nothing of the kind.
    f.goToCell(1, kCode);
    QVERIFY(f.grid->editButtonRect(f.grid->model()->index(1, kCode)).isEmpty());
    QTest::keyClick(f.grid, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(pressed.size(), 2);
}

// A window coming up over the grid (an error, a question) leaves the
// editor open with what the user typed, unstored.
void TestDBLookupGrid::editorKeepsItsTextWhileAnotherWindowIsUp()
{
    GridForm f(5);
    // Waits until the form is active, not only exposed, so that focus and the modal box behave as
    // they would for a user.
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.goToCell(0, kName);
    QTest::keyClick(f.grid, Qt::Key_F2);
    QVERIFY(f.editor());
    QTRY_VERIFY(f.editor()->hasFocus());
    selectAllEditor(f.editor());
    QTest::keyClicks(f.editor(), QStringLiteral("Typed"));
    // A QPointer reads as null if the editor is destroyed, instead of dangling.
    QPointer<QWidget> whileUp;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), QStringLiteral("Refused"),
                    QMessageBox::Ok, &f.form);
    // The zero-delay timer fires inside box.exec()'s event loop. It sees the editor while the box
    // is up, then closes the box so exec returns.
    QTimer::singleShot(0, &box, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&box));
        whileUp = f.editor();
        box.accept();
    });
    box.exec();
    QVERIFY(whileUp);
    QVERIFY(f.editor());
    QCOMPARE(f.editorValue(), QStringLiteral("Typed"));
    // The typed text is still not in the field after the box closes.
    QCOMPARE(f.table->fieldByName(u"NAME")->asString(), QStringLiteral("Name 1"));
    // Only Enter stores it. Enter also moves to record 2, so the table is put back on record 1 to
    // read it.
    QTest::keyClick(f.editor(), Qt::Key_Return);
    f.table->first();
    QCOMPARE(f.table->fieldByName(u"NAME")->asString(), QStringLiteral("Typed"));
}

void TestDBLookupGrid::showEditorVeto()
{
    GridForm f(5);
    QVERIFY(f.exposed());
    Field *asked = nullptr;
    // Records the field it is asked about and refuses only NAME.
    f.grid->onShowEditor = [&](TDBLookupGrid &, Field *field, bool &show) {
        asked = field;
        show = field->fieldName() != QLatin1String("NAME");
    };
    f.goToCell(0, kName);
    // On a refused cell, typing opens no editor and leaves the table in Browse.
    QTest::keyClicks(f.grid, QStringLiteral("x"));
    QVERIFY(!f.editor());
    QCOMPARE(asked, f.table->fieldByName(u"NAME"));
    QCOMPARE(f.table->state(), DataSetState::Browse);
    f.goToCell(0, kCode);
    QTest::keyClick(f.grid, Qt::Key_F2);
    QVERIFY(f.editor());
}

void TestDBLookupGrid::limitedListCompletesAndRefuses()
{
    GridForm f(5);
    auto *area = new TLookupArea(&f.form);
    area->setLookupValues(
        {QStringLiteral("Code;Meaning"), QStringLiteral("abc;Alpha"), QStringLiteral("xyz;Other")});
    area->setLookupMaster(f.grid);
    // The master field is given in lower case, yet the list still opens on the CODE column.
    area->setLookupMasterField(QStringLiteral("code"));
    QVERIFY(f.exposed());
    f.goToCell(0, kCode);
    QTest::keyClick(f.grid, Qt::Key_F2);
    QVERIFY(f.editor());
    // Opening the cell editor opens the list on the field's value, abc, with its meaning, Alpha,
    // in the search edit.
    QVERIFY(area->isOpen());
    QCOMPARE(f.grid->openArea(), area);
    QCOMPARE(area->currentValue(), QStringLiteral("abc"));
    QCOMPARE(area->searchEdit()->text(), QStringLiteral("Alpha"));

    QTest::keyClick(f.editor(), Qt::Key_A, Qt::NoModifier);
    // Typing a completes to the list value abc. Typing b keeps the text, with the numbers in
    // EditorState changing from 1, 2 to 2, 1.
    QCOMPARE(f.editorState(), (EditorState{QStringLiteral("abc"), 1, 2}));
    QTest::keyClick(f.editor(), Qt::Key_B);
    QCOMPARE(f.editorState(), (EditorState{QStringLiteral("abc"), 2, 1}));
    // A letter that matches nothing takes itself back.
    QTest::keyClick(f.editor(), Qt::Key_Q);
    QCOMPARE(f.editorState(), (EditorState{QStringLiteral("abc"), 2, 1}));

    // Deleting the completion leaves "ab", a prefix but no value.
    QTest::keyClick(f.editor(), Qt::Key_Delete);
    QCOMPARE(f.editorValue(), QStringLiteral("ab"));
    // Clears any earlier message, so the next takeError returns only what the Tab raised.
    app()->takeError();
    QTest::keyClick(f.editor(), Qt::Key_Tab);
    QCOMPARE(app()->takeError(), QStringLiteral("You Must choose value from list"));
    // The refusal keeps the editor open, on the same column, still holding "ab".
    QVERIFY(f.editor());
    QCOMPARE(f.grid->currentIndex().column(), kCode);
    QCOMPARE(f.editorValue(), QStringLiteral("ab"));
    // Clicking another cell is refused the same way.
    const QRect other = f.grid->visualRect(f.grid->model()->index(2, kName));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, other.center());
    QCOMPARE(app()->takeError(), QStringLiteral("You Must choose value from list"));
    // The click leaves the current cell on row 0.
    QCOMPARE(f.grid->currentIndex().row(), 0);

    // A list value goes through and into the field.
    setEditorText(f.editor(), QStringLiteral("xyz"));
    QTest::keyClick(f.editor(), Qt::Key_Tab);
    // An empty message means the Tab went through.
    QCOMPARE(app()->takeError(), QString());
    QCOMPARE(f.table->fieldByName(u"CODE")->asString(), QStringLiteral("xyz"));
    // Leaving the cell with a valid value closes the list.
    QVERIFY(!area->isOpen());
}

void TestDBLookupGrid::unlimitedListAcceptsAnything()
{
    GridForm f(5);
    auto *area = new TLookupArea(&f.form);
    area->setLookupValues({QStringLiteral("Code;Meaning"), QStringLiteral("abc;Alpha")});
    area->setLookupMaster(f.grid);
    area->setLookupMasterField(QStringLiteral("CODE"));
    // With the limit off, a value the list does not hold is stored and raises no message.
    area->setLimitToLookup(false);
    QVERIFY(f.exposed());
    f.goToCell(0, kCode);
    QTest::keyClick(f.grid, Qt::Key_F2);
    QVERIFY(area->isOpen());
    selectAllEditor(f.editor());
    QTest::keyClicks(f.editor(), QStringLiteral("zz"));
    QCOMPARE(f.editorValue(), QStringLiteral("zz"));
    app()->takeError();
    QTest::keyClick(f.editor(), Qt::Key_Tab);
    QCOMPARE(app()->takeError(), QString());
    QCOMPARE(f.table->fieldByName(u"CODE")->asString(), QStringLiteral("zz"));
}

void TestDBLookupGrid::escapeRestoresTextBeforeTheList()
{
    GridForm f(5);
    auto *area = new TLookupArea(&f.form);
    area->setLookupValues(
        {QStringLiteral("Code;Meaning"), QStringLiteral("abc;Alpha"), QStringLiteral("xyz;Other")});
    area->setLookupMaster(f.grid);
    area->setLookupMasterField(QStringLiteral("CODE"));
    QVERIFY(f.exposed());
    f.goToCell(0, kCode);
    QTest::keyClick(f.grid, Qt::Key_F2);
    // Down in the list writes its choice into the field.
    QTest::keyClick(f.editor(), Qt::Key_Down);
    QCOMPARE(f.table->fieldByName(u"CODE")->asString(), QStringLiteral("xyz"));
    QCOMPARE(area->searchEdit()->text(), QStringLiteral("Other"));
    // The first Escape closes the editor and list and puts abc back, but the record stays in Edit.
    // A second Escape on the grid cancels that edit.
    QTest::keyClick(f.editor(), Qt::Key_Escape);
    QVERIFY(!f.editor());
    QCOMPARE(f.table->fieldByName(u"CODE")->asString(), QStringLiteral("abc"));
    QCOMPARE(f.table->state(), DataSetState::Edit);
    QTest::keyClick(f.grid, Qt::Key_Escape);
    QCOMPARE(f.table->state(), DataSetState::Browse);
}

void TestDBLookupGrid::dataAreaListFollowsKeys()
{
    GridForm f(5);
    auto codes = numberedTable(30);
    auto *area = new TDBLookupArea(&f.form);
    area->setLookupDataSet(codes.get());
    area->setLookupField(QStringLiteral("ID"));
    area->setLookupField2(QStringLiteral("NAME"));
    area->setLookupMaster(f.grid);
    area->setLookupMasterField(QStringLiteral("ID"));
    QVERIFY(f.exposed());
    // Row 2 is record 3. Its ID, 3, is what the lookup table is moved to.
    f.goToCell(2, 0);
    QTest::keyClick(f.grid, Qt::Key_F2);
    QVERIFY(area->isOpen());
    // Positioned on the field's value.
    QCOMPARE(codes->fieldByName(u"ID")->asInteger(), 3);
    // Page Down in the cell editor pages the list. It moves the lookup table by the list's visible
    // rows and writes the new ID into the editor, the field and the search edit's NAME.
    QTest::keyClick(f.editor(), Qt::Key_PageDown);
    const qint64 page = area->listGrid()->visibleRowCount();
    QCOMPARE(codes->fieldByName(u"ID")->asInteger(), 3 + page);
    QCOMPARE(f.editorValue(), QString::number(3 + page));
    QCOMPARE(f.table->fieldByName(u"ID")->asInteger(), 3 + page);
    QCOMPARE(area->searchEdit()->text(), QStringLiteral("Name %1").arg(3 + page));
    // Searching by the second column.
    area->searchEdit()->setFocus();
    area->searchEdit()->clear();
    // Typing in the search edit finds a row by NAME, and each find writes its ID into the master
    // field. "Name 2" finds ID 2, and the added 5 makes "Name 25", ID 25.
    QTest::keyClicks(area->searchEdit(), QStringLiteral("Name 2"));
    QCOMPARE(codes->fieldByName(u"ID")->asInteger(), 2);
    QCOMPARE(area->searchEdit()->text(), QStringLiteral("Name 2"));
    QCOMPARE(f.table->fieldByName(u"ID")->asInteger(), 2);
    QTest::keyClicks(area->searchEdit(), QStringLiteral("5"));
    QCOMPARE(codes->fieldByName(u"ID")->asInteger(), 25);
    QCOMPARE(f.table->fieldByName(u"ID")->asInteger(), 25);
    // Searching leaves the list open.
    QVERIFY(area->isOpen());
}

void TestDBLookupGrid::linesPerRow()
{
    GridForm f(2);
    QVERIFY(f.exposed());
    const int oneLine = f.grid->dataRowHeight();
    f.grid->setLinesPerRow(3);
    // Row height is the one-line height times the lines per row.
    QCOMPARE(f.grid->dataRowHeight(), 3 * oneLine);
    QCOMPARE(f.grid->gridRowCount(), 3);
    f.source.setDataSet(nullptr);
    QCOMPARE(f.grid->gridRowCount(), 2);
    // Zero is refused with an Error, and the earlier value of 3 is kept.
    QVERIFY_THROWS_EXCEPTION(Error, f.grid->setLinesPerRow(0));
    QCOMPARE(f.grid->linesPerRow(), 3);
}

void TestDBLookupGrid::spinButtonLimits_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("after");
    QTest::newRow("up") << 1 << true << 2;
    QTest::newRow("down") << 4 << false << 3;
    // The lines stay between 1 and 50. A click at either limit changes nothing but still calls
    // onSpinBtnClick once.
    QTest::newRow("up at 50") << 50 << true << 50;
    QTest::newRow("down at 1") << 1 << false << 1;
}

void TestDBLookupGrid::spinButtonLimits()
{
    QFETCH(int, lines);
    QFETCH(bool, up);
    GridForm f(3);
    QVERIFY(f.exposed());
    f.grid->setLinesPerRow(lines);
    int clicks = 0;
    f.grid->onSpinBtnClick = [&](TDBLookupGrid &) { ++clicks; };
    TGridSpinButton *spin = f.grid->spinButton();
    QVERIFY(spin->isVisible());
    // Clicks the top pixel row for up and two pixels above the bottom for down.
    const QPoint at(spin->width() / 2, up ? 1 : spin->height() - 2);
    QTest::mouseClick(spin, Qt::LeftButton, {}, at);
    QTEST(f.grid->linesPerRow(), "after");
    QCOMPARE(clicks, 1);
}

void TestDBLookupGrid::maximizeAndBack()
{
    GridForm f(5);
    auto *layout = static_cast<QVBoxLayout *>(f.form.layout());
    auto *below = new QLineEdit(&f.form);
    layout->addWidget(below);
    QVERIFY(f.exposed());
    const QRect bounds = f.grid->geometry();
    int calls = 0;
    f.grid->onMaximize = [&](TDBLookupGrid &) { ++calls; };
    const QPoint at = f.grid->visualRect(f.grid->model()->index(1, 1)).center();
    // A right-button double-click toggles maximize. While maximized, the grid is out of the layout
    // and covers the whole form.
    QTest::mouseDClick(f.grid->viewport(), Qt::RightButton, {}, at);
    QVERIFY(f.grid->isMaximized());
    QCOMPARE(calls, 1);
    QCOMPARE(f.grid->geometry(), f.form.rect());
    QCOMPARE(layout->indexOf(f.grid), -1);
    QTest::mouseDClick(f.grid->viewport(), Qt::RightButton, {}, at);
    QVERIFY(!f.grid->isMaximized());
    QCOMPARE(calls, 2);
    QCOMPARE(layout->indexOf(f.grid), 0);
    // The layout sets the geometry back through the event loop, so the check retries.
    QTRY_COMPARE(f.grid->geometry(), bounds);
    // Restoring leaves no widget named GridPlaceholder behind.
    QCOMPARE(f.form.findChildren<QWidget *>(QStringLiteral("GridPlaceholder")).size(), 0);

    // In a splitter the grid returns to its pane.
    QWidget pane;
    auto *splitter = new QSplitter(&pane);
    (new QVBoxLayout(&pane))->addWidget(splitter);
    auto *grid = new TDBLookupGrid;
    splitter->addWidget(new QLineEdit);
    splitter->addWidget(grid);
    pane.resize(400, 300);
    pane.show();
    // In a splitter, maximizing moves the grid out to the pane. Restoring puts it back at index 1,
    // and the splitter again holds two widgets.
    grid->toggleMaximize();
    QCOMPARE(grid->parentWidget(), &pane);
    QCOMPARE(splitter->indexOf(grid), -1);
    grid->toggleMaximize();
    QCOMPARE(splitter->indexOf(grid), 1);
    QCOMPARE(splitter->count(), 2);
}

void TestDBLookupGrid::gridsInStep()
{
    GridForm f(5);
    auto *strings = new TLookupGrid(2, 3, &f.form);
    f.form.layout()->addWidget(strings);
    // Syncing is set in both directions, so a resize or move in either header is copied to the
    // other. After moving section 0 to place 2, logical 0 sits at visual 2 in both.
    f.grid->setSyncLookupGrid(strings);
    strings->setSyncDBLookupGrid(f.grid);
    QVERIFY(f.exposed());
    f.grid->horizontalHeader()->resizeSection(1, 123);
    QCOMPARE(strings->columnWidth(1), 123);
    strings->horizontalHeader()->resizeSection(2, 77);
    QCOMPARE(f.grid->columnWidth(2), 77);
    f.grid->horizontalHeader()->moveSection(0, 2);
    QCOMPARE(strings->horizontalHeader()->logicalIndex(2), 0);
    QCOMPARE(f.grid->horizontalHeader()->logicalIndex(2), 0);
}

void TestDBLookupGrid::stringGridAreasByCell()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *grid = new TLookupGrid(3, 2, &form);
    layout->addWidget(grid);
    auto *left = new TLookupArea(&form);
    left->setLookupValues({QStringLiteral("V;D"), QStringLiteral("one;1")});
    left->setLookupMaster(grid);
    auto *right = new TLookupArea(&form);
    right->setLookupValues({QStringLiteral("V;D"), QStringLiteral("two;2")});
    right->setLookupMaster(grid);
    // Both areas have the same grid as master. (area == right) == (column == 1) is true for left
    // in column 0 and for right in column 1, so each column opens only its own area.
    grid->onShowLookup = [&](TLookupGrid &, TCustomLookupArea *area, int column, int,
                             bool &canShow) { canShow = (area == right) == (column == 1); };
    form.resize(500, 400);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int column : {0, 1}) {
        grid->setFocus();
        grid->setCurrentCell(0, column);
        QTest::keyClick(grid, Qt::Key_F2);
        QVERIFY(grid->cellEditor());
        QCOMPARE(grid->openArea(), column == 0 ? left : right);
        QTest::keyClick(grid->cellEditor(), Qt::Key_T);
        QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
        QTRY_VERIFY(!grid->cellEditor());
        QVERIFY(!grid->openArea());
    }
    // Typing what the list does not hold puts the list's value in.
    QCOMPARE(grid->cellText(0, 0), QStringLiteral("one"));
    QCOMPARE(grid->cellText(0, 1), QStringLiteral("two"));
}

void TestDBLookupGrid::lookupEdits()
{
    GridForm f(3);
    auto *plain = new TLookupEdit(&f.form);
    auto *bound = new TDBLookupEdit(&f.form);
    f.form.layout()->addWidget(plain);
    f.form.layout()->addWidget(bound);
    const QStringList values{QStringLiteral("Code;Meaning"), QStringLiteral("abc;Alpha"),
                             QStringLiteral("xyz;Other")};
    auto *plainArea = new TLookupArea(&f.form);
    plainArea->setLookupValues(values);
    plainArea->setLookupMaster(plain);
    auto *boundArea = new TLookupArea(&f.form);
    boundArea->setLookupValues(values);
    boundArea->setLookupMaster(bound);
    boundArea->setLookupMasterField(QStringLiteral("CODE"));
    bound->setDataSource(&f.source);
    bound->setDataField(QStringLiteral("CODE"));
    QVERIFY(f.exposed());
    QCOMPARE(bound->text(), QStringLiteral("abc"));

    // A TLookupEdit opens its area when it gets focus. X completes to xyz and shows Other.
    plain->setFocus();
    QTRY_VERIFY(plainArea->isOpen());
    QTest::keyClick(plain, Qt::Key_X);
    QCOMPARE(readEditor(plain), (EditorState{QStringLiteral("xyz"), 1, 2}));
    QCOMPARE(plainArea->searchEdit()->text(), QStringLiteral("Other"));

    // Focus moving to the other edit closes the first list and opens its own.
    bound->setFocus();
    QTRY_VERIFY(!plainArea->isOpen());
    QVERIFY(boundArea->isOpen());
    bound->selectAll();
    // With all selected, X replaces the text with xyz and puts the table in Edit. Leaving the edit
    // writes xyz to CODE.
    QTest::keyClick(bound, Qt::Key_X);
    QCOMPARE(bound->text(), QStringLiteral("xyz"));
    QCOMPARE(f.table->state(), DataSetState::Edit);
    f.grid->setFocus();
    QTRY_VERIFY(!boundArea->isOpen());
    QCOMPARE(f.table->fieldByName(u"CODE")->asString(), QStringLiteral("xyz"));
    // A read-only master gets no list.
    plain->setReadOnly(true);
    plain->setFocus();
    QVERIFY(!plainArea->isOpen());
}

void TestDBLookupGrid::valueListDrawHook()
{
    GridForm f(5);
    auto *area = new TLookupArea(&f.form);
    area->setLookupValues({QStringLiteral("Code;Meaning"), QStringLiteral("abc;Alpha"),
                           QStringLiteral("xyz;Other"), QStringLiteral("q;Third")});
    area->setLookupMaster(f.grid);
    area->setLookupMasterField(QStringLiteral("CODE"));
    QVERIFY(f.exposed());
    // Returns a null image if the list did not open, which the isNull check catches.
    auto openList = [&] {
        f.goToCell(0, kCode);
        QTest::keyClick(f.grid, Qt::Key_F2);
        return area->isOpen() ? area->panel()->grab().toImage() : QImage();
    };
    auto closeList = [&] { QTest::keyClick(f.editor(), Qt::Key_Escape); };

    // Without a hook the list draws itself.
    const QImage plain = openList();
    QVERIFY(!plain.isNull());
    // Row 1, column 1 is the description of xyz. Row 0's is a cell the hook leaves alone.
    const QRect other = cellInPanel(area, area->listTable(), 1, 1);
    const QRect first = cellInPanel(area, area->listTable(), 0, 1);
    QVERIFY(!filledWith(plain, other, Qt::red));
    closeList();

    // The hook paints over the description of "xyz" and more: the painter
    // keeps it inside the cell.
    QList<QPoint> called;
    area->onDrawCell = [&](QTableWidget &table, int column, int row, QPainter &painter,
                           const QRect &rect, QStyle::State) {
        called.append(QPoint(column, row));
        if (column == 1 && table.item(row, 0)->text() == QLatin1String("xyz"))
            painter.fillRect(rect.adjusted(-6, -6, 6, 6), Qt::red);
    };
    const QImage hooked = openList();
    QVERIFY(hooked.save(screenshotPath(QStringLiteral("lookup-list-draw-hook.png"))));
    // Points are stored as (column, row), so (1, 2) shows the hook ran for column 1 of the third
    // row.
    QVERIFY(called.contains(QPoint(1, 2)));
    QVERIFY(filledWith(hooked, other, Qt::red));
    QVERIFY(hooked.pixelColor(other.center().x(), other.top() - 3) != QColor(Qt::red));
    QCOMPARE(hooked.copy(first), plain.copy(first));
    closeList();
}

void TestDBLookupGrid::dataAreaDrawHook()
{
    GridForm f(5);
    auto codes = numberedTable(30);
    auto *area = new TDBLookupArea(&f.form);
    area->setLookupDataSet(codes.get());
    area->setLookupField(QStringLiteral("ID"));
    area->setLookupField2(QStringLiteral("NAME"));
    area->setLookupMaster(f.grid);
    area->setLookupMasterField(QStringLiteral("ID"));
    QVERIFY(f.exposed());
    auto openList = [&] {
        f.goToCell(0, 0);
        QTest::keyClick(f.grid, Qt::Key_F2);
        return area->isOpen() ? area->panel()->grab().toImage() : QImage();
    };
    auto closeList = [&] { QTest::keyClick(f.editor(), Qt::Key_Escape); };

    const QImage plain = openList();
    QVERIFY(!plain.isNull());
    TDBLookupGrid *list = area->listGrid();
    // The list opens on ID 1, so rows 1 and 2 of the NAME column hold "Name 2" and "Name 3".
    const QRect name2 = cellInPanel(area, list, 1, 1);
    const QRect name3 = cellInPanel(area, list, 2, 1);
    QVERIFY(!filledWith(plain, name2, Qt::blue));
    closeList();

    // The hook gets each cell's field and the value of its row.
    area->onDrawDataCell = [&](TDBLookupGrid &grid, QPainter &painter, const QRect &rect,
                               Field *field, const QVariant &value, QStyle::State) {
        // The grid passed to the hook is the area's own list grid, not the form's grid.
        QCOMPARE(&grid, area->listGrid());
        if (field && field->fieldName() == QLatin1String("NAME") &&
            value.toString() == QLatin1String("Name 2"))
            painter.fillRect(rect, Qt::blue);
    };
    const QImage hooked = openList();
    QVERIFY(hooked.save(screenshotPath(QStringLiteral("lookup-data-draw-hook.png"))));
    QVERIFY(filledWith(hooked, name2, Qt::blue));
    // Only the cell whose value is "Name 2" is painted. The "Name 3" cell matches the picture
    // taken without the hook.
    QCOMPARE(hooked.copy(name3), plain.copy(name3));
    closeList();
}

DORVANE_TEST_MAIN(TestDBLookupGrid)
#include "tst_dblookupgrid.moc"
