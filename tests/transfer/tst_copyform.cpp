// The copy field mapper window over real tables (a SQLite source, a dBASE
// destination): its controls, linking by drag and drop and by keyboard,
// the mode labels, and how it closes.
#include "transfer/ui/copyform.h"

#include "dialogs/dialogtesting.h"
#include "transferfixture.h"

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableWidget>
#include <QtTest>

using namespace dorvane;
using dorvane::test::TransferFixture;

namespace {

const QString kSource = QStringLiteral("CUSTOMER");
const QString kDest = QStringLiteral("CLIENTS.DBF");

// Looks a child up by object name and type, and warns with that name when none matches, so a
// failing check shows which control was absent; it returns null in that case.
template <class W = QWidget> W *child(const QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no %s", name);
    return w;
}

// Collects the list's row texts in order, so the whole results list can be compared with a
// QStringList in a single QCOMPARE.
QStringList itemTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// Drags data over a grid to a point of its viewport and drops it there, as
// the drag and drop machinery does.  Returns whether the drop was taken.
bool dropOn(QTableWidget *grid, const QPoint &at, const QMimeData *data)
{
    // Item views take drag events on their viewport, so the events go there and `at` is in
    // viewport coordinates.
    QWidget *target = grid->viewport();
    QDragEnterEvent enter(at, Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused enter ends a real drag over this widget, so no move or drop is sent and the drop
    // counts as not taken.
    if (!enter.isAccepted())
        return false;
    // A move comes between enter and drop, as in a real drag, so a view that judges the drop by
    // position sees the point before the drop.
    QDragMoveEvent move(at, Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The drop's accepted flag is the answer: true only when the window took the link.
    return drop.isAccepted();
}

// What a double click sends: a click, then the double click and its
// release.
void doubleClick(QWidget *widget, const QPoint &at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// Centre of the row's first cell, in viewport coordinates as visualRect gives them, so a click or
// drop there lands on that row.
QPoint rowCentre(const QTableWidget *grid, int row)
{
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

} // namespace

// Each slot builds its own TCopyForm. The one fixture is shared by all slots and hands out the
// source table, a source query and the destination table as owners whose get() goes to Prepare.
class TestCopyForm : public QObject
{
    Q_OBJECT

    TransferFixture m_db;

private slots:
    // Runs once before any slot, so the fixture is ready before the first slot asks it for a
    // table.
    void initTestCase() { m_db.init(); }

    // One row per control, found by object name. A null text skips the text check, because the two
    // lists have no text property.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text"); // null: the control has no text
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("source grid")
            << "LGrid" << QString() << "Use drag & drop to create field links";
        QTest::newRow("pair list") << "results" << QString() << "Double click to delete line";
        QTest::newRow("clear all") << "ClearAllBtn"
                                   << "C&lear All"
                                   << "Delete all field links";
        QTest::newRow("default") << "DefaultBtn"
                                 << "&Default"
                                 << "Make default field links";
        QTest::newRow("execute") << "CopyBtn"
                                 << "&Execute"
                                 << "copy data";
        QTest::newRow("close") << "CancelBtn"
                               << "&Close"
                               << "Close without copying";
        QTest::newRow("table name") << "CopyTableNameEdit"
                                    << "NewTable"
                                    << "If you use the Copy option you must provide table name";
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        TCopyForm form;
        auto *w = form.findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        // Reading "text" as a property lets the buttons and the line edit share one check; for the
        // edit it is its starting content, NewTable.
        if (!text.isNull())
            QCOMPARE(w->property("text").toString(), text);
        QCOMPARE(w->toolTip(), toolTip);
    }

    void layout()
    {
        TCopyForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Copy field mapper"));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        // With no Prepare yet there are no links, so Execute starts disabled.
        QVERIFY(!child(form, "CopyBtn")->isEnabled());
        QVERIFY(child(form, "SourceLabel"));
        QVERIFY(child(form, "DestLabel"));
        for (const char *grid : {"LGrid", "RGrid"}) {
            auto *g = child<QTableWidget>(form, grid);
            QVERIFY(g);
            QCOMPARE(g->columnCount(), 2);
            QCOMPARE(g->horizontalHeaderItem(0)->text(), QStringLiteral("Fields"));
            QCOMPARE(g->horizontalHeaderItem(1)->text(), QStringLiteral("Data type"));
        }
        QStringList labels;
        for (auto *label : form.findChildren<QLabel *>())
            labels.append(label->text());
        QVERIFY(labels.contains(QStringLiteral("Copy definition:")));
        QStringList groups;
        for (auto *group : form.findChildren<QGroupBox *>())
            groups.append(group->title());
        // Comparing with a one-element list also proves that the mode group is the only group box.
        QCOMPARE(groups, QStringList{"Copy mode"});
    }

    // Each mode has a radio button and a label whose text is the mode name in capitals, a newline,
    // then what the mode does to the destination.
    void modeLabels_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("append") << "AppendRadio"
                                << "AppendLabel"
                                << "APPEND\nRecords are added to the destination table. No "
                                   "pre-existing records are altered. Destination table must "
                                   "already exist.";
        QTest::newRow("update")
            << "UpdateRadio"
            << "UpdateLabel"
            << "UPDATE\nRecords in the destination table with key fields matching the "
               "corresponding fields in the source are changed to match the source records. No "
               "new records are added. Destination table must already exist and must have an "
               "index defined.";
        QTest::newRow("append / update")
            << "AppUpdRadio"
            << "AppUpdLabel"
            << "APPEND / UPDATE\nRecords in the destination table with key fields matching the "
               "corresponding fields in the source are changed to match the source. Source "
               "records that do not match key fields are added to the destination table. "
               "Destination table must already exist and must have an index defined.";
        QTest::newRow("delete") << "DeleteRadio"
                                << "DeleteLabel"
                                << "DELETE\nRecords in the destination table that match the "
                                   "records in the source are deleted. Destination table must "
                                   "already exist and must have an index defined.";
        QTest::newRow("copy") << "CopyRadio"
                              << "CopyLabel"
                              << "COPY\nDestination table is created to match the records in "
                                 "the source. If Destination already exists, it is replaced by "
                                 "the copy of the source.";
    }

    void modeLabels()
    {
        QFETCH(QString, radio);
        QFETCH(QString, label);
        QFETCH(QString, text);
        TCopyForm form;
        auto *r = form.findChild<QRadioButton *>(radio);
        auto *l = form.findChild<QLabel *>(label);
        QVERIFY(r);
        QVERIFY(l);
        QCOMPARE(l->text(), text);
        QVERIFY(l->wordWrap());
        // Beside its radio button, in the mode group.
        QCOMPARE(l->parentWidget(), r->parentWidget());
        // Tops closer than one radio height put the label on the same line as its button, not
        // under it.
        QVERIFY(qAbs(l->geometry().top() - r->geometry().top()) < r->height());
    }

    // Prepare takes the mode, the source, the destination and source captions, destination fields,
    // source fields and the destination. The two field lists pair up by position: CUSTNO with
    // CustNo, REGION with Name.
    void prepareFillsTheWindow()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        TCopyForm form;
        form.Prepare(tmUpdate, source.get(), kDest, kSource, {"CUSTNO", "REGION"},
                     {"CustNo", "Name"}, dest.get());
        QCOMPARE(child<QLabel>(form, "SourceLabel")->text(), kSource);
        QCOMPARE(child<QLabel>(form, "DestLabel")->text(), kDest);
        auto *left = child<QTableWidget>(form, "LGrid");
        auto *right = child<QTableWidget>(form, "RGrid");
        // Five fields on each side. Left row 1 is Name, String[20]; right row 4 is REGION,
        // String[5].
        QCOMPARE(left->rowCount(), 5);
        QCOMPARE(left->item(1, 0)->text(), QStringLiteral("Name"));
        QCOMPARE(left->item(1, 1)->text(), QStringLiteral("String[20]"));
        QCOMPARE(right->rowCount(), 5);
        QCOMPARE(right->item(4, 0)->text(), QStringLiteral("REGION"));
        QCOMPARE(right->item(4, 1)->text(), QStringLiteral("String[5]"));
        auto *results = child<QListWidget>(form, "results");
        // Pairs given to Prepare are listed without types; links made in the window carry them, as
        // drop and keyboardLinks show.
        QCOMPARE(itemTexts(results), QStringList({"CustNo => CUSTNO", "Name => REGION"}));
        // The last line is made current. Execute is enabled because pairs exist, and the table
        // name edit stays off outside Copy mode.
        QCOMPARE(results->currentRow(), 1);
        QVERIFY(child<QRadioButton>(form, "UpdateRadio")->isChecked());
        QVERIFY(child(form, "CopyBtn")->isEnabled());
        QVERIFY(!child(form, "CopyTableNameEdit")->isEnabled());

        // A query as source: only Append and Copy, and their labels.
        auto query = m_db.sourceQuery();
        // The same form is prepared again. A null source caption shows QUERY, and the requested
        // Delete mode falls back to Append because a query source only allows Append and Copy.
        form.Prepare(tmDelete, query.get(), kDest, QString(), {}, {}, dest.get());
        QCOMPARE(child<QLabel>(form, "SourceLabel")->text(), QStringLiteral("QUERY"));
        QVERIFY(child<QRadioButton>(form, "AppendRadio")->isChecked());
        for (const char *name : {"UpdateRadio", "AppUpdRadio", "DeleteRadio", "UpdateLabel",
                                 "AppUpdLabel", "DeleteLabel"})
            QVERIFY2(!child(form, name)->isEnabled(), name);
        for (const char *name : {"AppendRadio", "CopyRadio", "AppendLabel", "CopyLabel"})
            QVERIFY2(child(form, name)->isEnabled(), name);
        // No pairs were given this time, so the earlier lines are gone and Execute is off again.
        QCOMPARE(results->count(), 0);
        QVERIFY(!child(form, "CopyBtn")->isEnabled());
    }

    // Only the first row links. Each other row changes one thing: the drop point, the window that
    // made the data, a destination field already taken, or a null destination caption.
    void drop_data()
    {
        QTest::addColumn<bool>("fromThisWindow");
        QTest::addColumn<int>("destRow"); // -1: the empty space below the rows
        QTest::addColumn<bool>("destPaired");
        QTest::addColumn<QString>("destCaption");
        QTest::addColumn<bool>("linked");
        QTest::newRow("on a field row") << true << 1 << false << kDest << true;
        QTest::newRow("below the rows") << true << -1 << false << kDest << false;
        QTest::newRow("from another window") << false << 1 << false << kDest << false;
        QTest::newRow("on a field paired already") << true << 1 << true << kDest << false;
        QTest::newRow("on a query") << true << 1 << false << QString() << false;
    }

    void drop()
    {
        QFETCH(bool, fromThisWindow);
        QFETCH(int, destRow);
        QFETCH(bool, destPaired);
        QFETCH(QString, destCaption);
        QFETCH(bool, linked);
        auto source = m_db.source();
        auto dest = m_db.dest();
        TCopyForm form;
        TCopyForm other;
        QStringList sourceFields, destFields;
        // A preset pair gives NAME, right row 1, to CustNo, so dropping Name there must be
        // refused.
        if (destPaired) {
            sourceFields = {"CustNo"};
            destFields = {"NAME"};
        }
        // Destination fields come before source fields in Prepare's argument list.
        form.Prepare(tmAppend, source.get(), destCaption, kSource, destFields, sourceFields,
                     dest.get());
        // The other window is prepared the same way, so in the third row only the window that
        // built the data differs, and that alone refuses the drop.
        other.Prepare(tmAppend, source.get(), destCaption, kSource, {}, {}, dest.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        auto *right = child<QTableWidget>(form, "RGrid");
        const QPoint at =
            destRow >= 0 ? rowCentre(right, destRow) : QPoint(10, right->viewport()->height() - 3);
        QVERIFY(destRow >= 0 || !right->indexAt(at).isValid());
        // Drag data for source row 1, Name. Nothing takes it over here, so unique_ptr owns it.
        const std::unique_ptr<QMimeData> data((fromThisWindow ? form : other).fieldMimeData(1));
        // Counting from before the drop keeps the check right when a pair was preset.
        const int before = form.mapping().pairCount();
        QCOMPARE(dropOn(right, at, data.get()), linked);
        QCOMPARE(form.mapping().pairCount(), before + (linked ? 1 : 0));
        // In Append mode Execute follows the pair count: on with one pair or more, off with none.
        QCOMPARE(child(form, "CopyBtn")->isEnabled(), form.mapping().pairCount() > 0);
        if (linked)
            QCOMPARE(itemTexts(child<QListWidget>(form, "results")).last(),
                     QStringLiteral("Name(String[20]) => NAME(String[30])"));
    }

    // Checks that only press-and-move starts a drag, that the drag carries the pressed row, and
    // that its data links when dropped.
    void dragStartsFromThePressedRow()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        TCopyForm form;
        form.Prepare(tmAppend, source.get(), kDest, kSource, {}, {}, dest.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *left = child<QTableWidget>(form, "LGrid");
        auto *right = child<QTableWidget>(form, "RGrid");

        // A click chooses a row and drags nothing.
        QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, rowCentre(left, 1));
        QCOMPARE(left->currentRow(), 1);
        // A started drag lives as a child of the grid, which is why findChildren can see it or its
        // absence.
        QVERIFY(left->findChildren<QDrag *>().isEmpty());

        // Pressing a row and moving starts the drag of that row.  The
        // offscreen platform ends a drag at once, so the drop is handed to
        // the destination grid here, with the data the drag carried.
        const QPoint from = rowCentre(left, 3);
        QTest::mousePress(left->viewport(), Qt::LeftButton, {}, from);
        // Moving twice the start-drag distance is past the threshold, so the grid must start its
        // drag.
        QTest::mouseMove(left->viewport(), from + QPoint(0, 2 * QApplication::startDragDistance()));
        const auto drags = left->findChildren<QDrag *>();
        QCOMPARE(drags.size(), 1);
        // sourceRowOf reads the row back from the drag's data: 3, the row pressed.
        QCOMPARE(form.sourceRowOf(drags.first()->mimeData()), 3);
        // Row 3 on both sides is Since, so the link reads Since(Date) => SINCE(Date).
        QVERIFY(dropOn(right, rowCentre(right, 3), drags.first()->mimeData()));
        QTest::mouseRelease(left->viewport(), Qt::LeftButton, {}, from);
        QCOMPARE(itemTexts(child<QListWidget>(form, "results")),
                 QStringList{"Since(Date) => SINCE(Date)"});
        // The drag does not outlive itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(left->findChildren<QDrag *>().isEmpty());
    }

    // Insert, Return and Enter each link the current rows of the two grids, whichever grid has the
    // key.
    void keyboardLinks()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        TCopyForm form;
        form.Prepare(tmAppend, source.get(), kDest, kSource, {}, {}, dest.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *left = child<QTableWidget>(form, "LGrid");
        auto *right = child<QTableWidget>(form, "RGrid");
        left->setFocus();
        // Links CustNo to CUSTNO at rows 0 and 0; both grids then move to row 1.
        QTest::keyClick(left, Qt::Key_Insert);
        // Both grids move on, so the next key links the next two fields.
        QCOMPARE(left->currentRow(), 1);
        QCOMPARE(right->currentRow(), 1);
        // Links Name to NAME at row 1, and the left grid moves on to row 2.
        QTest::keyClick(right, Qt::Key_Return);
        // CUSTNO is paired: a second link to it is refused, nothing moves.
        right->setCurrentCell(0, 0);
        QTest::keyClick(left, Qt::Key_Enter);
        QCOMPARE(itemTexts(child<QListWidget>(form, "results")),
                 QStringList(
                     {"CustNo(Float) => CUSTNO(Float)", "Name(String[20]) => NAME(String[30])"}));
        // The refused link left the left grid at row 2, where Return had put it.
        QCOMPARE(left->currentRow(), 2);
        // The keys linked; they did not close the window.
        QVERIFY(form.isVisible());
    }

    // Lines go by a double click on a line, by the Delete key on the current line, or all at once
    // by Clear All.
    void removingLines()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        TCopyForm form;
        form.Prepare(tmAppend, source.get(), kDest, kSource, {"CUSTNO", "NAME", "CITY"},
                     {"CustNo", "Name", "city"}, dest.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *results = child<QListWidget>(form, "results");
        // Below the lines: no line is hit, none goes.
        doubleClick(results->viewport(), QPoint(5, results->viewport()->height() - 3));
        QCOMPARE(results->count(), 3);
        // Removing CustNo also drops it from sourceFields and destFields, which keep the rest in
        // line order.
        doubleClick(results->viewport(), results->visualItemRect(results->item(0)).center());
        QCOMPARE(itemTexts(results), QStringList({"Name => NAME", "city => CITY"}));
        QCOMPARE(form.sourceFields(), QStringList({"Name", "city"}));
        QCOMPARE(form.destFields(), QStringList({"NAME", "CITY"}));
        // The Delete key takes the chosen line.
        results->setFocus();
        results->setCurrentRow(1);
        QTest::keyClick(results, Qt::Key_Delete);
        QCOMPARE(itemTexts(results), QStringList{"Name => NAME"});
        // One pair remains, so Execute stays enabled; Clear All then empties everything and turns
        // it off.
        QVERIFY(child(form, "CopyBtn")->isEnabled());
        QTest::mouseClick(child(form, "ClearAllBtn"), Qt::LeftButton);
        QCOMPARE(results->count(), 0);
        QVERIFY(form.sourceFields().isEmpty());
        QVERIFY(!child(form, "CopyBtn")->isEnabled());
    }

    // A click on a mode's label acts like a click on its radio button, but only when that mode is
    // enabled.
    void labelClickChoosesMode()
    {
        auto source = m_db.source();
        auto query = m_db.sourceQuery();
        auto dest = m_db.dest();
        TCopyForm form;
        // A query source disables Update, Append/Update and Delete, so the Delete label must be
        // inert.
        form.Prepare(tmAppend, query.get(), kDest, QString(), {"CUSTNO"}, {"CustNo"}, dest.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A disabled mode's label does nothing.
        QTest::mouseClick(child(form, "DeleteLabel"), Qt::LeftButton);
        QCOMPARE(form.mode(), int(tmAppend));
        QVERIFY(child<QRadioButton>(form, "AppendRadio")->isChecked());

        QTest::mouseClick(child(form, "CopyLabel"), Qt::LeftButton);
        // Choosing Copy clears the pairs and enables the table name. Execute is on with no pairs
        // because in Copy mode it depends on the name.
        QCOMPARE(form.mode(), int(tmCopy));
        QVERIFY(child<QRadioButton>(form, "CopyRadio")->isChecked());
        QCOMPARE(child<QListWidget>(form, "results")->count(), 0);
        QVERIFY(child(form, "CopyTableNameEdit")->isEnabled());
        QVERIFY(child(form, "CopyBtn")->isEnabled());

        // The radio button itself does the same.
        form.Prepare(tmAppend, source.get(), kDest, kSource, {}, {}, dest.get());
        QTest::mouseClick(child(form, "AppUpdLabel"), Qt::LeftButton);
        QCOMPARE(form.mode(), int(tmAppendUpdate));
        QTest::mouseClick(child(form, "DeleteRadio"), Qt::LeftButton);
        QCOMPARE(form.mode(), int(tmDelete));
        // The radio buttons share one group, so checking Delete unchecks Append/Update.
        QVERIFY(!child<QRadioButton>(form, "AppUpdRadio")->isChecked());
    }

    // In Copy mode the table name decides Execute: the default NewTable passes, a path like ../x
    // or an empty name turns it off, and ARCHIVE turns it back on.
    void tableNameDecidesExecute()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        TCopyForm form;
        form.Prepare(tmCopy, source.get(), kDest, kSource, {}, {}, dest.get());
        auto *edit = child<QLineEdit>(form, "CopyTableNameEdit");
        auto *execute = child(form, "CopyBtn");
        auto *error = child<QLabel>(form, "CopyTableNameError");
        QVERIFY(execute->isEnabled());
        QVERIFY(error->text().isEmpty());
        edit->setFocus();
        // Selecting first makes the typing replace NewTable rather than add to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("../x"));
        QVERIFY(!execute->isEnabled());
        // The error label quotes the rejected name.
        QVERIFY2(error->text().contains(QStringLiteral("../x")), qPrintable(error->text()));
        edit->clear();
        QVERIFY(!execute->isEnabled());
        QTest::keyClicks(edit, QStringLiteral("ARCHIVE"));
        QVERIFY(execute->isEnabled());
        QVERIFY(error->text().isEmpty());
        int mode = -1;
        QString name;
        form.ReadResult(mode, name);
        QCOMPARE(mode, int(tmCopy));
        QCOMPARE(name, QStringLiteral("ARCHIVE"));
    }

    // Each row clicks a mode label, then a button, in the modal window. A name is read back only
    // for a Copy run, and then it is the edit's default, NewTable.
    void closing_data()
    {
        QTest::addColumn<QString>("modeLabel");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("executed");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("tableName");
        QTest::newRow("execute") << "AppendLabel"
                                 << "CopyBtn" << true << int(tmAppend) << "";
        QTest::newRow("execute a copy") << "CopyLabel"
                                        << "CopyBtn" << true << int(tmCopy) << "NewTable";
        // The mode chosen stays with the caller.
        QTest::newRow("close") << "DeleteLabel"
                               << "CancelBtn" << false << int(tmDelete) << "";
    }

    void closing()
    {
        QFETCH(QString, modeLabel);
        QFETCH(QString, button);
        QFETCH(bool, executed);
        QFETCH(int, mode);
        QFETCH(QString, tableName);
        auto source = m_db.source();
        auto dest = m_db.dest();
        TCopyForm form;
        bool missed = false;
        // The callback is set up before ShowMapper, which blocks until the window closes. missed
        // turns true if no modal TCopyForm ever appeared.
        dialogtesting::whenModal<TCopyForm>(
            [&](TCopyForm *window) {
                QTest::mouseClick(window->findChild<QWidget *>(modeLabel), Qt::LeftButton);
                QTest::mouseClick(window->findChild<QWidget *>(button), Qt::LeftButton);
            },
            &missed);
        const bool result = form.ShowMapper(tmAppend, source.get(), kDest, kSource, {"CUSTNO"},
                                            {"CustNo"}, dest.get());
        QVERIFY(!missed);
        QCOMPARE(result, executed);
        int readMode = -1;
        QString readName;
        // ReadResult returns whether Execute was pressed, yet fills the mode even after Close, so
        // a Close row reads back tmDelete.
        QCOMPARE(form.ReadResult(readMode, readName), executed);
        QCOMPARE(readMode, mode);
        QCOMPARE(readName, tableName);
        // Choosing Copy clears the pairs, so the source fields are empty exactly in Copy mode.
        QCOMPARE(form.sourceFields().isEmpty(), mode == tmCopy);
    }

    void defaultButtonAndAutoMap()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        TCopyForm form;
        QStringList shownLines;
        QString shownCaption;
        int calls = 0;
        // The lines the form would show are caught here, counting the calls, instead of opening a
        // window.
        form.setShowLines([&](const QStringList &lines, const QString &caption) {
            shownLines = lines;
            shownCaption = caption;
            ++calls;
        });
        form.Prepare(tmAppend, source.get(), kDest, kSource, {}, {}, dest.get());
        // Default links three fields and shows the leftovers once. The leftovers are source
        // fields, in capitals with their types, under a heading line.
        QTest::mouseClick(child(form, "DefaultBtn"), Qt::LeftButton);
        QCOMPARE(calls, 1);
        QCOMPARE(shownCaption, QStringLiteral("Unassigned fields"));
        QCOMPARE(shownLines, form.UnassignedFields());
        QCOMPARE(shownLines,
                 QStringList({"Unassigned fields", "\tNAME(STRING[20])", "\tNOTES(MEMO)"}));
        QCOMPARE(child<QListWidget>(form, "results")->count(), 3);
        QVERIFY(child(form, "CopyBtn")->isEnabled());

        // AutoMap links without a window and keeps its lines to itself.
        QVERIFY(!form.AutoMap(tmAppend, source.get(), kDest, kSource, {}, {}, dest.get()));
        QCOMPARE(form.sourceFields(), QStringList({"CustNo", "city", "Since"}));
        QTest::mouseClick(child(form, "DefaultBtn"), Qt::LeftButton);
        QCOMPARE(calls, 1);
        // Pairs given are kept and the other fields linked the default
        // way; what is left over is listed, never an empty list.
        QVERIFY(!form.AutoMap(tmAppend, source.get(), kDest, kSource, {"CITY", "CUSTNO"},
                              {"Name", "CustNo"}, dest.get()));
        QCOMPARE(form.sourceFields(), QStringList({"Name", "CustNo", "Since"}));
        QCOMPARE(form.UnassignedFields(),
                 QStringList({"Unassigned fields", "\tCITY(STRING[15])", "\tNOTES(MEMO)"}));

        // A table onto one of the same structure links every field.
        auto same = m_db.dest();
        // Five fields onto the same five all link, so AutoMap returns true and the list is only
        // its heading.
        QVERIFY(form.AutoMap(tmAppend, same.get(), kDest, kDest, {}, {}, dest.get()));
        QCOMPARE(form.UnassignedFields(), QStringList{"Unassigned fields"});
        // That mapping, kept for the next fast copy, runs again.
        const QStringList destFields = form.destFields();
        const QStringList sourceFields = form.sourceFields();
        QCOMPARE(sourceFields.size(), 5);
        // Feeding that mapping back in links the same five in the same order and returns true.
        QVERIFY(
            form.AutoMap(tmAppend, same.get(), kDest, kDest, destFields, sourceFields, dest.get()));
        QCOMPARE(form.sourceFields(), sourceFields);
    }

    // Saves a picture of the window with one link, to DORVANE_SCREENSHOTS or else the temp
    // directory, and checks it is not blank.
    void screenshot()
    {
        auto source = m_db.source();
        auto dest = m_db.dest();
        TCopyForm form;
        form.Prepare(tmAppend, source.get(), kDest, kSource, {}, {}, dest.get());
        // Links source row 1 to destination row 1, so the picture has a line in the results list.
        form.linkRows(1, 1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
        if (dir.isEmpty())
            dir = QDir::tempPath();
        QVERIFY(QDir().mkpath(dir));
        const QImage image = form.grab().toImage();
        QVERIFY(image.save(QDir(dir).filePath(QStringLiteral("copyform.png"))));
        QSet<QRgb> colours;
        // Every third pixel each way is sampled; more than three distinct colours counts as a
        // drawn window.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 3, "the picture is blank");
    }
};

// QTEST_MAIN creates the application and runs the slots. The class lives in this .cpp, so its moc
// output is included here.
QTEST_MAIN(TestCopyForm)
#include "tst_copyform.moc"
