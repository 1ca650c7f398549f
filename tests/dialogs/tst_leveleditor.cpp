// The level editor: normalising, row moves, level changes with their
// contiguity rule and refusals, header clicks, and the window offscreen.
#include "common/errors.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/groupform.h"
#include "dialogs/leveleditor.h"

#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace dorvane;

namespace {

// Items named A, B, C, ... written "A:2.0 B:2.1" (name:level.order).  The
// owner refuses every change of the item named in refuse; each change it
// accepts counts as a side effect the snapshot must undo.
struct Model
{
    QStringList names;
    std::vector<std::pair<int, int>> places;
    QString refuse;
    int sideEffects = 0;
    QList<int> propertiesAsked;

    explicit Model(const QString &items)
    {
        // Each item splits on ':' or '.', so "C:-1.5" gives name C, level -1, order 5. An item
        // needs all three parts, because parts[1] and parts[2] are read without a check. An empty
        // string yields no items.
        for (const QString &item : items.split(u' ', Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(QRegularExpression(QStringLiteral("[:.]")));
            names << parts[0];
            places.emplace_back(parts[1].toInt(), parts[2].toInt());
        }
    }

    // Writes places back in the notation the constructor reads, in list order rather than sorted
    // order, so the expected strings in the tests compare directly.
    QString text() const
    {
        QStringList out;
        for (int i = 0; i < names.size(); ++i)
            out << QStringLiteral("%1:%2.%3")
                       .arg(names[i])
                       .arg(places[size_t(i)].first)
                       .arg(places[size_t(i)].second);
        return out.join(u' ');
    }

    // Every callback captures this, so the Model must outlive any LevelEditor built from the
    // result. Without a snapshot, a refused change can only be put back through set. With
    // properties off, the header loses its "..." and header presses report false.
    LevelItems items(bool withSnapshot = true, bool withProperties = false)
    {
        LevelItems items;
        items.count = int(names.size());
        items.describe = [this](int i) {
            return LevelItems::Place{names[i], places[size_t(i)].first, places[size_t(i)].second};
        };
        // The throw comes before any change, so a refused item keeps its place and the
        // accepted-change count does not move.
        items.set = [this](int i, int level, int order) {
            if (names[i] == refuse)
                throw Error(QStringLiteral("refused ") + names[i]);
            places[size_t(i)] = {level, order};
            ++sideEffects;
        };
        if (withSnapshot)
            items.snapshot = [this] {
                // The snapshot copies places and sideEffects by value when it is taken. The
                // closure it returns restores both, so changes accepted before a later refusal are
                // undone and uncounted.
                return [this, places = places, effects = sideEffects] {
                    this->places = places;
                    sideEffects = effects;
                };
            };
        if (withProperties)
            items.properties = [this](int level) { propertiesAsked << level; };
        return items;
    }
};

// Each row's text with the grid column it stands in: "A@1 B@1 C@4".
QString gridText(const LevelEditor &editor)
{
    // Row 0 is the header, so items start at row 1. Column 0 is the drag handle, so level L
    // appears as "@L+1".
    QStringList rows;
    for (int r = 1; r < editor.rowCount(); ++r) {
        for (int c = 0; c < editor.columnCount(); ++c) {
            if (!editor.cell(r, c).isEmpty())
                rows << editor.cell(r, c) + u'@' + QString::number(c);
        }
    }
    return rows.join(u' ');
}

QString gridText(const QTableWidget *grid)
{
    // The table widget keeps its header apart, so item rows start at 0 here, unlike the editor's
    // own row numbering. Every cell is expected to hold an item.
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            if (!grid->item(r, c)->text().isEmpty())
                rows << grid->item(r, c)->text() + u'@' + QString::number(c);
        }
    }
    return rows.join(u' ');
}

QPoint cellCenter(const QTableWidget *grid, int row, int column)
{
    // The point is in viewport coordinates, as visualRect returns them, which is what the mouse
    // events sent to the viewport need.
    return grid->visualRect(grid->model()->index(row, column)).center();
}

} // namespace

class TestLevelEditor : public QObject
{
    Q_OBJECT

private slots:
    void gestures_data()
    {
        QTest::addColumn<QString>("items");
        // Gesture row numbers are editor rows, so 1 is the first item. "up 2" on A:0.0 B:1.0 C:2.0
        // therefore targets B.
        QTest::addColumn<QString>("gesture"); // open, up R, down R, move F T (grid rows)
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<QString>("places"); // afterwards
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("error");

        // Normalising shifts the lowest level to 0 and keeps the gaps.
        QTest::newRow("shift, gaps stay") << "A:2.0 B:2.1 C:5.0"
                                          << "open"
                                          << "" << true << "A:0.0 B:0.1 C:3.0"
                                          << "A@1 B@1 C@4"
                                          << "";
        // C (level 0) leads, then B before A, because 3 < 7. Orders are renumbered from 0 within
        // each level, so A:1.7 becomes 1.1.
        QTest::newRow("sorted by level, then order") << "A:1.7 B:1.3 C:0.4"
                                                     << "open"
                                                     << "" << true << "A:1.1 B:1.0 C:0.0"
                                                     << "C@1 B@2 A@2"
                                                     << "";
        // The lowest level, -1, becomes 0 and everything shifts by 1. A and B tie at 0.0 and stay
        // in list order as 1.0 and 1.1.
        QTest::newRow("equal places keep list order") << "A:0.0 B:0.0 C:-1.5"
                                                      << "open"
                                                      << "" << true << "A:1.0 B:1.1 C:0.0"
                                                      << "C@1 A@2 B@2"
                                                      << "";
        // With one item at each of levels 0, 1 and 2, level 1 may not empty.
        QTest::newRow("only item of level 1 up: undone") << "A:0.0 B:1.0 C:2.0"
                                                         << "up 2"
                                                         << "" << true << "A:0.0 B:1.0 C:2.0"
                                                         << "A@1 B@2 C@3"
                                                         << "";
        // B leaves level 1 for level 2 and lands ahead of D. C, now alone at level 1, is
        // renumbered to order 0.
        QTest::newRow("one of two at level 1 up") << "A:0.0 B:1.0 C:1.1 D:2.0"
                                                  << "up 2"
                                                  << "" << true << "A:0.0 B:2.0 C:1.0 D:2.1"
                                                  << "A@1 C@2 B@3 D@3"
                                                  << "";
        // A would go to level -1 and leave level 0 empty below B, so the change is undone and
        // nothing moves.
        QTest::newRow("only item of level 0 down: undone") << "A:0.0 B:1.0"
                                                           << "down 1"
                                                           << "" << true << "A:0.0 B:1.0"
                                                           << "A@1 B@2"
                                                           << "";
        // A goes to level -1 while B stays at 0. Normalising shifts everything up by 1, giving A
        // at 0, B at 1 and C at 2.
        QTest::newRow("one of two at level 0 down raises the others")
            << "A:0.0 B:0.1 C:1.0"
            << "down 1"
            << "" << true << "A:0.0 B:1.0 C:2.0"
            << "A@1 B@2 C@3"
            << "";
        // B moves from level 3 to level 2. The empty levels were already there, so the move is
        // allowed even though a gap remains.
        QTest::newRow("a gap there before may close") << "A:0.0 B:3.0"
                                                      << "down 2"
                                                      << "" << true << "A:0.0 B:2.0"
                                                      << "A@1 B@3"
                                                      << "";
        // Within one level a move only exchanges orders: B becomes order 0 and A order 1.
        QTest::newRow("row moved up within its level") << "A:0.0 B:0.1 C:1.0"
                                                       << "move 2 1"
                                                       << "" << true << "A:0.1 B:0.0 C:1.0"
                                                       << "B@1 A@1 C@2"
                                                       << "";
        // Row 3 (C) is dropped on row 1, which belongs to level 0. C keeps level 1 and only goes
        // to the front of its own level.
        QTest::newRow("row moved over another level keeps its level")
            << "A:0.0 B:1.0 C:1.1"
            << "move 3 1"
            << "" << true << "A:0.0 B:1.1 C:1.0"
            << "A@1 C@2 B@2"
            << "";
        // Refusals put everything back, side effects included.
        QTest::newRow("refused in the middle of normalising") << "A:1.0 B:1.1 C:2.0"
                                                              << "open"
                                                              << "C" << true << "A:1.0 B:1.1 C:2.0"
                                                              << ""
                                                              << "refused C";
        // A going down raises the other items, and setting C throws. The snapshot restores A and B
        // and the count of accepted changes.
        QTest::newRow("refused level change") << "A:0.0 B:0.1 C:1.0"
                                              << "down 1"
                                              << "C" << true << "A:0.0 B:0.1 C:1.0"
                                              << "A@1 B@1 C@2"
                                              << "refused C";
        // The snapshot is turned off here. The editor restores the first items through set, so the
        // places come back but sideEffects is not checked.
        QTest::newRow("refused move, put back through set") << "A:0.0 B:0.1 C:0.2"
                                                            << "move 1 3"
                                                            << "C" << false << "A:0.0 B:0.1 C:0.2"
                                                            << "A@1 B@1 C@1"
                                                            << "refused C";
    }

    // The expected grid is checked only when an editor exists. A refused construction leaves
    // editor null, which is why that row's grid text is empty.
    void gestures()
    {
        QFETCH(QString, items);
        QFETCH(QString, gesture);
        QFETCH(QString, refuse);
        QFETCH(bool, snapshot);
        QFETCH(QString, places);
        QFETCH(QString, grid);
        QFETCH(QString, error);

        Model model(items);
        std::unique_ptr<LevelEditor> editor;
        const QStringList g = gesture.split(u' ');
        if (g[0] != u"open")
            editor = std::make_unique<LevelEditor>(model.items(snapshot));
        // For gestures other than open, the editor is built first and the count is taken
        // afterwards. Only the gesture's own changes are then counted, and construction is never
        // refused.
        const int effects = model.sideEffects;
        model.refuse = refuse;
        QString told;
        try {
            if (g[0] == u"open")
                editor = std::make_unique<LevelEditor>(model.items(snapshot));
            else if (g[0] == u"up" || g[0] == u"down")
                editor->changeLevel(g[1].toInt(), g[0] == u"up" ? 1 : -1);
            else
                editor->moveRow(g[1].toInt(), g[2].toInt());
        } catch (const Error &e) {
            told = e.message();
        }
        QCOMPARE(told, error);
        QCOMPARE(model.text(), places);
        // Without a snapshot the restoring itself goes through set and adds to the count, so the
        // count is compared only when a snapshot exists.
        if (!error.isEmpty() && snapshot)
            QCOMPARE(model.sideEffects, effects);
        if (editor)
            QCOMPARE(gridText(*editor), grid);
    }

    // The item a gesture moved is found on its new row; undone gestures
    // leave it where it was and say so.
    void gestureRows()
    {
        Model model(QStringLiteral("A:0.0 B:0.1 C:1.0"));
        LevelEditor editor(model.items());
        // Row 1 (A) moved to row 2 is reported at row 2, and itemAt maps that row back to list
        // index 0.
        QCOMPARE(editor.moveRow(1, 2), 2);
        QCOMPARE(editor.itemAt(2), 0);
        QVERIFY(editor.changed());
        // C comes down with its order: ahead of A, behind B, whose order ties.
        QCOMPARE(editor.changeLevel(3, -1), 2);
        // C goes from 1.0 to level 0 and ends up between B (0.0) and A (0.2).
        QCOMPARE(model.text(), QStringLiteral("A:0.2 B:0.0 C:0.1"));
        Model chain(QStringLiteral("A:0.0 B:1.0 C:2.0"));
        LevelEditor undone(chain.items());
        // B is the only item at level 1, so moving it up is undone. The returned row is still B's
        // row and changed() stays false.
        QCOMPARE(undone.changeLevel(2, 1), 2);
        QVERIFY(!undone.changed());
    }

    // Header row, widths that stay with their columns, long texts.
    void gridLayout()
    {
        Model model(QStringLiteral("A:0.0 B:1.0"));
        LevelEditor editor(model.items(true, true));
        // Three rows are the header plus two items. Three columns are the handle plus levels 0 and
        // 1.
        QCOMPARE(editor.rowCount(), 3);
        QCOMPARE(editor.columnCount(), 3);
        QCOMPARE(editor.cell(0, 0), QString());
        QCOMPARE(editor.cell(0, 1), QStringLiteral("0..."));
        QCOMPARE(editor.cell(0, 2), QStringLiteral("1..."));
        // 12 is the handle column and 130 is each level column's starting width.
        QCOMPARE(editor.columnWidths(), (std::vector<int>{12, 130, 130}));
        editor.setColumnWidth(1, 77);
        editor.setColumnWidth(2, 55);
        editor.changeLevel(2, 1); // B alone at level 1: level 1 would be empty
        QVERIFY(!editor.changed());
        editor.changeLevel(1, 1); // A joins B, and level 1 becomes level 0
        QCOMPARE(model.text(), QStringLiteral("A:0.0 B:0.1"));
        // Level 1 has vanished, so its column's width of 55 goes with it, while column 1 keeps the
        // 77 set above.
        QCOMPARE(editor.columnWidths(), (std::vector<int>{12, 77}));
        editor.changeLevel(2, 1);
        QCOMPARE(model.text(), QStringLiteral("A:0.0 B:1.0"));
        // The recreated level 1 column starts again at 130 rather than the 55 it had before.
        QCOMPARE(editor.columnWidths(), (std::vector<int>{12, 77, 130}));

        Model plain(QStringLiteral("A:0.0"));
        LevelEditor without(plain.items());
        QCOMPARE(without.cell(0, 1), QStringLiteral("0"));
        // Without a properties callback the header shows the bare level and a press returns false.
        QVERIFY(!without.headerPressed(1, true));

        Model longText(QStringLiteral("A:0.0"));
        longText.names[0] = QString(300, u'x');
        // A 300-character name is cut to kMaxText characters in its cell.
        QCOMPARE(LevelEditor(longText.items()).cell(1, 1), QString(LevelEditor::kMaxText, u'x'));
    }

    // Left click on a header: properties at once; right click: the menu,
    // whose Properties... names the level clicked.  Column 0 is no level.
    void headerClicks()
    {
        Model model(QStringLiteral("A:0.0 B:1.0"));
        LevelEditor editor(model.items(true, true));
        QVERIFY(!editor.headerPressed(2, false));
        QVERIFY(!editor.headerPressed(0, true));
        QVERIFY(editor.headerPressed(1, true));
        editor.propertiesChosen();
        // The press with false on column 2 asks for level 1 at once and returns false. The press
        // with true on column 0 returns false. The press with true on column 1 returns true and
        // leaves level 0 for propertiesChosen, which gives {1, 0}.
        QCOMPARE(model.propertiesAsked, (QList<int>{1, 0}));
    }

    void emptyListShowsNothing()
    {
        Model model(QString{});
        // With no items runLevelEditor returns false, before any window exists.
        QVERIFY(!runLevelEditor(QStringLiteral("Print grouping"), model.items()));
    }

    // The window: a row dragged by its first column, keys, buttons, the
    // header menu and a refusal shown with the grid as it was.
    void window()
    {
        Model model(QStringLiteral("A:0.0 B:0.1 C:1.0"));
        LevelEditor editor(model.items(true, true));
        // The last argument turns level changes on. levelsFixed passes false and sees the buttons
        // and keys disabled.
        TGroupForm form(editor, QStringLiteral("Union definition"), true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableWidget *grid = form.fieldGrid();
        QCOMPARE(grid->columnWidth(0), 12);
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("0..."));
        QCOMPARE(gridText(grid), QStringLiteral("A@1 B@1 C@2"));

        // B dragged by its handle onto A's row.
        QWidget *viewport = grid->viewport();
        // The drag starts in column 0, the 12-pixel handle, of B's row and ends on A's row. B
        // therefore takes order 0 within level 0.
        QTest::mousePress(viewport, Qt::LeftButton, {}, cellCenter(grid, 1, 0));
        QTest::mouseMove(viewport, cellCenter(grid, 0, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCenter(grid, 0, 0));
        QCOMPARE(model.text(), QStringLiteral("A:0.1 B:0.0 C:1.0"));
        QCOMPARE(gridText(grid), QStringLiteral("B@1 A@1 C@2"));
        // Pressing elsewhere than the handle drags nothing.
        QTest::mousePress(viewport, Qt::LeftButton, {}, cellCenter(grid, 0, 1));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCenter(grid, 2, 1));
        QCOMPARE(model.text(), QStringLiteral("A:0.1 B:0.0 C:1.0"));

        grid->setFocus();
        grid->setCurrentCell(1, 1); // A
        // Alt+Up moves A back above B, and the current row follows A to row 0.
        QTest::keyClick(grid, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(gridText(grid), QStringLiteral("A@1 B@1 C@2"));
        QCOMPARE(grid->currentRow(), 0);
        // Ctrl+Right raises A to level 1, ahead of C, and the current cell follows A to row 1,
        // column 2.
        QTest::keyClick(grid, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(model.text(), QStringLiteral("A:1.0 B:0.0 C:1.1"));
        QCOMPARE(gridText(grid), QStringLiteral("B@1 A@2 C@2"));
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->currentColumn(), 2);
        // The down button acts on the current item, A, which returns to level 0 behind B.
        form.downLevelButton()->click();
        QCOMPARE(model.text(), QStringLiteral("A:0.1 B:0.0 C:1.0"));

        // The menu key on the current cell: Properties... of its level.
        grid->setCurrentCell(2, 2);
        // A keyboard-reason context menu event at the current cell, C at level 1, should offer
        // that level's Properties....
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard,
                                  grid->visualRect(grid->currentIndex()).center());
        QApplication::sendEvent(grid, &menuKey);
        QTRY_VERIFY(form.popupMenu()->isVisible());
        form.popupMenu()->actions().first()->trigger();
        // The action was triggered directly, so the popup is hidden here before the test
        // continues.
        form.popupMenu()->hide();
        QCOMPARE(model.propertiesAsked, QList<int>{1});

        // The screenshot is saved only when the variable names a directory, and a failed save
        // fails the test.
        const QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(form.grab().save(dir + QStringLiteral("/levelEditor.png")));
        }

        // A refused level change is told; the grid shows the items as they were.
        model.refuse = QStringLiteral("C");
        // Ctrl+Left would take B below level 0, which raises A and C, and setting C throws. The
        // message reaches told and the grid is redrawn from the restored places.
        grid->setCurrentCell(0, 1); // B, with A at level 0 too
        QString told;
        dialogtesting::takeError(&told);
        QTest::keyClick(grid, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(told, QStringLiteral("refused C"));
        QCOMPARE(model.text(), QStringLiteral("A:0.1 B:0.0 C:1.0"));
        QCOMPARE(gridText(grid), QStringLiteral("B@1 A@1 C@2"));
    }

    // Without level changes (one column to unite) the buttons and keys are off.
    void levelsFixed()
    {
        Model model(QStringLiteral("A:0.0 B:0.1"));
        LevelEditor editor(model.items());
        TGroupForm form(editor, QStringLiteral("Union definition"), false);
        form.show();
        QVERIFY(!form.upLevelButton()->isEnabled());
        QVERIFY(!form.downLevelButton()->isEnabled());
        form.fieldGrid()->setCurrentCell(0, 1);
        QTest::keyClick(form.fieldGrid(), Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(model.text(), QStringLiteral("A:0.0 B:0.1"));
        // A count of zero shows that opening already-normal items and the disabled key made no set
        // calls.
        QCOMPARE(model.sideEffects, 0);
    }
};

QTEST_MAIN(TestLevelEditor)
#include "tst_leveleditor.moc"
