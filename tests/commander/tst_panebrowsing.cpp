// Browsing in the commander's panes, in a real window: a folder of demo
// tables opened by path on the left, a SQLite alias on the right, tables
// opened from the lists, key fields coloured, the saved state restored in a
// new window, and the faults the panes must not have.
#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "commander/dorvanestate.h"
#include "commander/findcommands.h"
#include "common/colors.h"
#include "common/errors.h"
#include "common/registrystore.h"
#include "common/rtf.h"
#include "controls/dblookupgrid.h"
#include "controls/myrecordcount.h"
#include "demo/demodatabases.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "dialogs/rtfeditor.h"
#include "dialogs/rtfwindowtesting.h"
#include "engine/datasetmodel.h"
#include "engine/session.h"
#include "engine/table.h"
#include "panetestsupport.h"
#include "querydoc/querywindows.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace dorvane;
using namespace dorvane::test;

namespace {

// Title colour of key-field columns, compared exactly with what titleColor reads from the grid
// header.
const QColor kKeyColor(27, 241, 209);
// Title colour of columns that are not key fields.
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Saves a picture only when DORVANE_SCREENSHOTS names a folder; otherwise it does nothing. The
// folder is created first. A failed save marks the running test failed through QVERIFY, which
// returns from this helper only.
void saveShot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(w.grab().save(dir + u'/' + name));
}

} // namespace

class TestPaneBrowsing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The demo folder built once in initTestCase. Most tests open its tables by path.
    QString m_demo;
    // The demo SQLite file inside that folder, handed to demoSession for the session's SQLite
    // alias.
    QString m_sqlite;

    // Standard setup used by most tests: ITEMS.DB by path on the left, ORDERS through the
    // DEMO_SQLITE alias on the right. The alias is activated before the table, since choosing the
    // alias fills the table list. The right pane ends up current because it was activated last.
    void openBothPanes(TDorvaneForm &form)
    {
        form.OpenDatabaseByPath(0, m_demo);
        activate(form.pane(0).tables, QStringLiteral("ITEMS.DB"));
        activate(form.pane(1).alias, QStringLiteral("DEMO_SQLITE"));
        activate(form.pane(1).tables, QStringLiteral("ORDERS"));
    }

    // A shown window whose left pane has a table of the demo folder open.
    std::unique_ptr<CommanderWindow> folderTable(const QString &name, const QString &table)
    {
        // Each window gets its own settings file named after the test, so state saved by one test
        // is never restored in another. A window that is not exposed only warns.
        auto w = std::make_unique<CommanderWindow>(demoSession(m_sqlite),
                                                   m_dir.filePath(name + QStringLiteral(".conf")));
        if (!QTest::qWaitForWindowExposed(&w->form))
            qWarning("the window was not exposed");
        w->form.OpenDatabaseByPath(0, m_demo);
        activate(w->form.pane(0).tables, table);
        return w;
    }

    // A folder with a good table (ITEMS.DB) and a damaged one (BROKEN.DB).
    bool makeDamagedFolder(const QTemporaryDir &dir) const
    {
        // Returns false if the folder is unusable, the copy fails, or fewer than 300 bytes are
        // written. The 300 bytes of 0x7f give BROKEN.DB a table name with content no driver reads
        // as a table.
        if (!dir.isValid() || !QFile::copy(m_demo + QStringLiteral("/ITEMS.DB"),
                                           dir.filePath(QStringLiteral("ITEMS.DB"))))
            return false;
        QFile bad(dir.filePath(QStringLiteral("BROKEN.DB")));
        return bad.open(QIODevice::WriteOnly) && bad.write(QByteArray(300, '\x7f')) == 300;
    }

private slots:
    // Creates the demo databases once. Every test reads them through m_demo and m_sqlite, and
    // tests needing a private copy build their own.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_demo = m_dir.filePath(QStringLiteral("demo"));
        createDemoDatabases(m_demo);
        m_sqlite = m_demo + QStringLiteral("/dorvane_demo.sqlite");
    }

    void browseBothPanes()
    {
        auto session = demoSession(m_sqlite);
        RegistryStore reg(m_dir.filePath(QStringLiteral("browse.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The caption counts the aliases the demo session offers, with the leading space the
        // labels use.
        QCOMPARE(form.pane(0).aliasesCaptPanel->text(), QStringLiteral(" Aliases: (2 Item(s))"));
        QCOMPARE(form.pane(1).alias->count(), 2);

        openBothPanes(form);
        const PaneWidgets &left = form.pane(0);
        const PaneWidgets &right = form.pane(1);
        // The demo folder holds six tables, the same count startArgumentOpensByKind expects for
        // both the folder and the SQLite file.
        QCOMPARE(left.tablesCaptPanel->text(), QStringLiteral(" Tables: (6 Item(s))"));
        QCOMPARE(left.dbPathLabel->text(), m_demo);
        QCOMPARE(left.dbPathLabel->toolTip(), m_demo);
        QCOMPARE(left.statusPath->text(), m_demo);
        QCOMPARE(left.activeTable->text(), QStringLiteral("ITEMS.DB"));
        QCOMPARE(left.statusTable->text(), QStringLiteral("ITEMS.DB"));
        QCOMPARE(right.dbPathLabel->text(), QStringLiteral("DEMO_SQLITE"));
        QCOMPARE(right.activeTable->text(), QStringLiteral("ORDERS"));
        // The right pane is current because openBothPanes activated it last.
        QCOMPARE(form.currentSide(), 1);

        // Key fields: the composite Paradox key and the SQLite primary key.
        QCOMPARE(form.paneData(0).keyFields(),
                 (QStringList{QStringLiteral("OrderNo"), QStringLiteral("ItemNo")}));
        QCOMPARE(form.paneData(1).keyFields(), QStringList{QStringLiteral("ORDERNO")});
        // ITEMS.DB has a two-field key, so both of its titles take the key colour while PartNo
        // keeps silver.
        QCOMPARE(titleColor(left.grid, columnOf(left.grid, QStringLiteral("OrderNo"))), kKeyColor);
        QCOMPARE(titleColor(left.grid, columnOf(left.grid, QStringLiteral("ItemNo"))), kKeyColor);
        QCOMPARE(titleColor(left.grid, columnOf(left.grid, QStringLiteral("PartNo"))), kSilver);
        QCOMPARE(titleColor(right.grid, columnOf(right.grid, QStringLiteral("ORDERNO"))),
                 kKeyColor);
        QCOMPARE(titleColor(right.grid, columnOf(right.grid, QStringLiteral("AMOUNT"))), kSilver);

        // Ctrl+End in the grid goes to the last record; the counter follows.
        for (int side : {0, 1}) {
            TDBLookupGrid *grid = form.pane(side).grid;
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
            DataSet *ds = form.paneData(side).dataSet();
            const qint64 count = ds->recordCount();
            QVERIFY(count > 10);
            QCOMPARE(ds->recordNumber(), count);
            QCOMPARE(form.pane(side).recCount->text().trimmed(),
                     QStringLiteral("%1 / %1").arg(count));
        }

        // Both panes hold editable tables: every rule is met, and the
        // buttons whose windows exist are enabled.
        for (int side : {0, 1}) {
            // buttonRules reports what the open data set allows, apart from whether a button is
            // enabled. Relations is allowed here, yet the relations button stays off without query
            // windows, as the next test shows.
            const PaneButtons rules = form.buttonRules(side);
            QVERIFY(rules.fastCopy && rules.deleteAll && rules.find && rules.copyAll &&
                    rules.tolmar && rules.indexInfo && rules.relations);
            QVERIFY(form.pane(side).browseBtn->isEnabled());
            QVERIFY(form.pane(side).copyBtn->isEnabled());
            QVERIFY(form.pane(side).fastCopyBtn->isEnabled());
            QVERIFY(form.pane(side).findBtn->isEnabled());
        }
        saveShot(form, QStringLiteral("commander-panes.png"));
        // The photos of the employees show in the grid.
        activate(form.pane(0).tables, QStringLiteral("EMPLOYEE.DB"));
        left.grid->setLinesPerRow(4);
        left.grid->horizontalScrollBar()->setValue(left.grid->horizontalScrollBar()->maximum());
        saveShot(*left.gridPanel, QStringLiteral("commander-pictures.png"));
        saveShot(*left.gridPanel, QStringLiteral("commander-left-pane.png"));
        saveShot(*right.gridPanel, QStringLiteral("commander-right-pane.png"));
    }

    // Worked in a column far to the right of one table, the user opens
    // another: it starts at its first column, scrolled to its left edge.
    // Relations shows the rules of the pane's open table, from the pane's
    // database and without a document to apply them to; with no window
    // handed over the button stays off.
    void relationsButtonShowsTheOpenTable()
    {
        auto session = demoSession(m_sqlite);
        RegistryStore reg(m_dir.filePath(QStringLiteral("relations.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        openBothPanes(form);
        // No query windows have been handed to the form yet, so Relations is disabled even with a
        // table open.
        QVERIFY(!form.pane(1).relBtn->isEnabled());

        QStringList shown;
        QueryWindows windows;
        // Records whether the database passed is the pane's own, the table name, and whether a
        // document came with it. Only one call is expected, so a second one would show in the
        // comparison.
        windows.relations = [&](Database &database, const QString &table, TTolmarDoc *doc) {
            shown << QStringLiteral("%1 %2 %3")
                         .arg(&database == form.paneData(1).table().database() ? "pane" : "other",
                              table, doc ? "doc" : "no doc");
            return false;
        };
        form.setQueryWindows(windows);
        // After the windows are set, UpdateButtons is called before the enabled state is checked.
        form.UpdateButtons();
        QVERIFY(form.pane(1).relBtn->isEnabled());
        form.pane(1).relBtn->click();
        QCOMPARE(shown, QStringList{QStringLiteral("pane ORDERS no doc")});
    }

    void anotherTableOpensAtItsFirstColumn()
    {
        auto w = folderTable(QStringLiteral("firstcolumn"), QStringLiteral("ORDERS.DBF"));
        TDorvaneForm &form = w->form;
        TDBLookupGrid *grid = form.pane(0).grid;
        grid->setFocus();
        // Moving to the last column of row 0 scrolls the grid, so the later checks for offset 0
        // prove a reset rather than a grid that never moved.
        const QModelIndex far = grid->model()->index(0, grid->model()->columnCount() - 1);
        grid->setCurrentIndex(far);
        grid->scrollTo(far);
        QVERIFY(grid->horizontalScrollBar()->value() > 0);

        activate(form.pane(0).tables, QStringLiteral("CUSTOMER.DBF"));
        QCOMPARE(form.pane(0).activeTable->text(), QStringLiteral("CUSTOMER.DBF"));
        // Column, scroll bar, header offset and the first cell's left edge are all checked,
        // because the current index alone can be 0 while the view stays scrolled.
        QCOMPARE(grid->currentIndex().column(), 0);
        QCOMPARE(grid->horizontalScrollBar()->value(), 0);
        QCOMPARE(grid->horizontalHeader()->offset(), 0);
        QCOMPARE(grid->visualRect(grid->model()->index(0, 0)).left(), 0);
        saveShot(*form.pane(0).gridPanel, QStringLiteral("commander-first-column.png"));

        // The same table read anew (a post, a refresh) keeps its column.
        const QModelIndex third = grid->model()->index(0, 2);
        grid->setCurrentIndex(third);
        form.paneData(0).table().refresh();
        QCOMPARE(grid->currentIndex().column(), 2);
    }

    // The grid's memo and picture cells have the "..." button the record
    // view has: on a memo it opens the rich text editor, whose text goes
    // into the record; other cells have none.
    void gridCellsHaveTheEditButton()
    {
        auto w = folderTable(QStringLiteral("gridbutton"), QStringLiteral("ORDERS.DBF"));
        TDorvaneForm &form = w->form;
        TDBLookupGrid *grid = form.pane(0).grid;
        const int notes = columnOf(grid, QStringLiteral("NOTES"));
        QVERIFY(notes >= 0);
        QVERIFY(grid->hasEditButton(notes));
        QVERIFY(!grid->hasEditButton(columnOf(grid, QStringLiteral("QTY"))));
        grid->setFocus();
        const QModelIndex cell = grid->model()->index(1, notes);
        grid->setCurrentIndex(cell);
        grid->scrollTo(cell);
        const QRect button = grid->editButtonRect(cell);
        QVERIFY(!button.isEmpty());
        QVERIFY(grid->visualRect(cell).contains(button));
        QVERIFY(grid->editButtonRect(grid->model()->index(0, notes)).isEmpty());
        saveShot(*form.pane(0).gridPanel, QStringLiteral("commander-memo-button.png"));

        // The memo opens in the rich text editor: bold, centred, bulleted,
        // stored as rich text; opened again it shows the same.
        DataSet &orders = *form.paneData(0).dataSet();
        QString caption;
        bool missed = false;
        // whenModal runs the lambda once a TRTFEditor opens modally. missed records whether it
        // never opened.
        dialogtesting::whenModal<TRTFEditor>(
            [&](TRTFEditor *editor) {
                caption = editor->windowTitle();
                QTextEdit *text = editor->editor();
                text->selectAll();
                text->insertPlainText(QStringLiteral("Deliver after six.\nRing twice."));
                QTextCursor c = text->textCursor();
                c.movePosition(QTextCursor::Start);
                c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                text->setTextCursor(c);
                editor->action(QStringLiteral("BoldButton"))->trigger();
                editor->action(QStringLiteral("CenterAlign"))->trigger();
                c.movePosition(QTextCursor::End);
                text->setTextCursor(c);
                editor->action(QStringLiteral("BulletsButton"))->trigger();
                // Armed before the editor is closed, with the same missed flag recording whether
                // it was used.
                test::answerTextFormat(0, &missed);
                editor->action(QStringLiteral("CloseBtn"))->trigger();
            },
            &missed);
        // Clicking the centre of the button rectangle opens the editor on the current cell.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button.center());
        QVERIFY(!missed);
        QVERIFY(caption.endsWith(QStringLiteral(" - NOTES")));
        // The closed editor writes rich text into the field while the record is still being
        // edited. The post stores it before the second open reads it.
        QVERIFY(orders.fieldByName(u"NOTES")->asString().startsWith(QStringLiteral("{\\rtf1")));
        orders.post();
        QString shown;
        bool bold = false, centred = false, bullets = false;
        dialogtesting::whenModal<TRTFEditor>(
            [&](TRTFEditor *editor) {
                const QTextDocument &doc = editor->core().document();
                shown = plainTextOf(doc);
                const QTextBlock first = doc.begin();
                bold = first.begin().fragment().charFormat().fontWeight() >= QFont::Bold;
                centred = first.blockFormat().alignment() & Qt::AlignHCenter;
                bullets = first.next().textList() != nullptr;
                // The editor is closed with reject, so nothing is written and the data set stays
                // in Browse.
                editor->reject();
            },
            &missed);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button.center());
        QVERIFY(!missed);
        QCOMPARE(shown, QStringLiteral("Deliver after six.\nRing twice."));
        QVERIFY(bold);
        QVERIFY(centred);
        QVERIFY(bullets);
        QCOMPARE(orders.state(), DataSetState::Browse);

        // Pictures get it too.
        activate(form.pane(0).tables, QStringLiteral("EMPLOYEE.DB"));
        QVERIFY(grid->hasEditButton(columnOf(grid, QStringLiteral("Photo"))));
        QVERIFY(!grid->hasEditButton(columnOf(grid, QStringLiteral("LastName"))));
    }

    // Another program changes a value after the pane read the table: a
    // new Find searches the table as it is now.
    void findReadsTheTableAgain_data()
    {
        QTest::addColumn<bool>("sqlite");
        QTest::newRow("dBASE") << false;
        QTest::newRow("SQLite") << true;
    }
    void findReadsTheTableAgain()
    {
        QFETCH(bool, sqlite);
        // Each row builds its own copy of the demo databases, so the change made by the other
        // connection stays out of the shared folder.
        const QString folder = m_dir.filePath(sqlite ? QStringLiteral("changed-sqlite")
                                                     : QStringLiteral("changed-dbase"));
        createDemoDatabases(folder);
        const QString sqliteFile = folder + QStringLiteral("/dorvane_demo.sqlite");
        auto session = demoSession(sqliteFile, folder);
        RegistryStore reg(m_dir.filePath(QStringLiteral("changed.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QString table = sqlite ? QStringLiteral("CUSTOMER") : QStringLiteral("CUSTOMER.DBF");
        activate(form.pane(0).alias,
                 sqlite ? QStringLiteral("DEMO_SQLITE") : QStringLiteral("DEMO_FOLDER"));
        activate(form.pane(0).tables, table);
        Table &customers = form.paneData(0).table();
        QVERIFY(customers.isActive());
        // The last record's key is kept to locate it from the second connection and to check the
        // Find result.
        customers.last();
        const QVariant key = customers.fieldByName(u"CUSTNO")->value();

        {
            // Another program, with its own connection.
            Database other(session.get());
            other.setAliasName(sqlite ? QStringLiteral("DEMO_SQLITE")
                                      : QStringLiteral("DEMO_FOLDER"));
            other.connect();
            Table writer;
            writer.setDatabase(&other);
            writer.setTableName(table);
            writer.open();
            QVERIFY(writer.locate(QStringLiteral("CUSTNO"), key));
            writer.edit();
            writer.fieldByName(u"COMPANY")->setAsString(QStringLiteral("Zephyr Kites"));
            writer.post();
        }

        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            // The value is typed in lower case while the stored company is mixed case, so a match
            // also shows the comparison ignores case.
            w->dialog().setCtrlValue(QStringLiteral("C1"), QStringLiteral("=")); // COMPANY
            w->dialog().setCtrlValue(QStringLiteral("E1"), QStringLiteral("zephyr kites"));
            w->tryAccept();
        });
        form.pane(0).findBtn->click();
        // A single matching record carrying the new company name shows that Find read the table
        // again rather than the rows the pane already held.
        QVERIFY(customers.isFiltered());
        QCOMPARE(customers.recordCount(), 1);
        QCOMPARE(customers.fieldByName(u"CUSTNO")->value(), key);
        QCOMPARE(customers.fieldByName(u"COMPANY")->asString(), QStringLiteral("Zephyr Kites"));
    }

    // A file no driver opens is refused before the pane lets go of what it
    // shows.
    void unopenableFileLeavesThePaneAlone()
    {
        auto session = demoSession(m_sqlite);
        RegistryStore reg(m_dir.filePath(QStringLiteral("xls.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        openBothPanes(form);
        QFile sheet(m_dir.filePath(QStringLiteral("book.xls")));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write("not a database");
        sheet.close();
        // The file is refused with an Error before the pane closes anything. Its connection, open
        // table, path label and six-table list are all still there afterwards.
        QVERIFY_THROWS_EXCEPTION(Error, form.OpenDatabaseByPath(0, sheet.fileName()));
        QVERIFY(form.paneData(0).database().isConnected());
        QVERIFY(form.paneData(0).isActive());
        QCOMPARE(form.pane(0).dbPathLabel->text(), m_demo);
        QCOMPARE(form.pane(0).tables->count(), 6);
    }

    // A table that fails to open leaves the pane showing no table, and the
    // labels name none.
    void failedTableLeavesNoTableNamed()
    {
        QTemporaryDir dir;
        QVERIFY(makeDamagedFolder(dir));
        auto session = demoSession(m_sqlite);
        RegistryStore reg(m_dir.filePath(QStringLiteral("failedtable.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenDatabaseByPath(0, dir.path());
        activate(form.pane(0).tables, QStringLiteral("ITEMS.DB"));
        QCOMPARE(form.pane(0).activeTable->text(), QStringLiteral("ITEMS.DB"));
        QVERIFY(!form.paneData(0).keyFields().isEmpty());

        CommanderPane &pane = form.paneData(0);
        // openTable is called directly so the Error reaches the test. Both labels are then
        // cleared, the key fields emptied and the grid left without columns.
        QVERIFY_THROWS_EXCEPTION(
            Error, pane.openTable(QStringLiteral("BROKEN.DB"), QStringLiteral("BROKEN.DB")));
        QCOMPARE(form.pane(0).activeTable->text(), QString());
        QCOMPARE(form.pane(0).statusTable->text(), QString());
        QVERIFY(!pane.isActive());
        QVERIFY(pane.keyFields().isEmpty());
        QCOMPARE(form.pane(0).grid->model()->columnCount(), 0);
        // The folder is still open: another table opens as before.
        activate(form.pane(0).tables, QStringLiteral("ITEMS.DB"));
        QVERIFY(pane.isActive());
        QCOMPARE(form.pane(0).activeTable->text(), QStringLiteral("ITEMS.DB"));
    }

    // Opening from the lists what cannot be opened (a database that is
    // gone, a damaged table) shows the error in the window's exception
    // window, and the pane goes on.
    void failedOpenFromTheListsIsShown()
    {
        QTemporaryDir dir;
        QVERIFY(makeDamagedFolder(dir));
        auto session = demoSession(m_sqlite);
        RegistryStore reg(m_dir.filePath(QStringLiteral("shown.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.OpenDatabaseByPath(0, dir.path());
        CommanderPane &pane = form.paneData(0);
        // The message is first taken straight from the Error, so the message the window shows can
        // be compared with it.
        QString brokenMessage;
        try {
            pane.openTable(QStringLiteral("BROKEN.DB"), QStringLiteral("BROKEN.DB"));
        } catch (const Error &e) {
            brokenMessage = e.message();
        }
        QVERIFY(!brokenMessage.isEmpty());

        // ExceptionWindows collects the exception windows raised while it exists, keeping each
        // one's message, title and parent window.
        dialogtesting::ExceptionWindows windows;
        // Opening from the list catches the Error and shows it once over the form, and the pane is
        // left without a table.
        activate(form.pane(0).tables, QStringLiteral("BROKEN.DB"));
        QCOMPARE(windows.shown.size(), 1);
        QCOMPARE(windows.shown[0].message, brokenMessage);
        QCOMPARE(windows.shown[0].title, QStringLiteral("Dorvane"));
        QCOMPARE(windows.shown[0].over, &form);
        QVERIFY(!pane.isActive());
        activate(form.pane(0).tables, QStringLiteral("ITEMS.DB"));
        QVERIFY(pane.isActive());

        // The GONE alias fails to connect and adds a second window. Connecting DEMO_SQLITE
        // afterwards adds none.
        activate(form.pane(1).alias, QStringLiteral("GONE"));
        QCOMPARE(windows.shown.size(), 2);
        QVERIFY(!windows.shown[1].message.isEmpty());
        QVERIFY(!form.paneData(1).database().isConnected());
        activate(form.pane(1).alias, QStringLiteral("DEMO_SQLITE"));
        QVERIFY(form.paneData(1).database().isConnected());
        QCOMPARE(windows.shown.size(), 2);
    }

    // An edit typed but not posted is stored when the pane opens another
    // table, never dropped.
    void switchingTablesPostsPendingEdits()
    {
        auto session = demoSession(m_sqlite);
        RegistryStore reg(m_dir.filePath(QStringLiteral("post.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        openBothPanes(form);
        DataSet *orders = form.paneData(1).dataSet();
        orders->first();
        const QVariant key = orders->fieldByName(u"ORDERNO")->value();
        // The edit is left pending: no post comes before the pane switches to PARTS.
        orders->edit();
        orders->fieldByName(u"QTY")->setValue(77);
        activate(form.pane(1).tables, QStringLiteral("PARTS"));
        QCOMPARE(form.pane(1).activeTable->text(), QStringLiteral("PARTS"));
        activate(form.pane(1).tables, QStringLiteral("ORDERS"));
        DataSet *again = form.paneData(1).dataSet();
        // After reopening ORDERS, the record found by its key must hold 77, so switching tables
        // posted the edit.
        QVERIFY(again->locate(QStringLiteral("ORDERNO"), key));
        QCOMPARE(again->fieldByName(u"QTY")->value().toInt(), 77);
    }

    // Closing the window stores an edit in progress.
    void closingPostsPendingEdits()
    {
        auto session = demoSession(m_sqlite);
        RegistryStore reg(m_dir.filePath(QStringLiteral("closepost.conf")));
        QVariant key;
        {
            TDorvaneForm form(reg, session.get());
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            openBothPanes(form);
            DataSet *orders = form.paneData(1).dataSet();
            orders->last();
            key = orders->fieldByName(u"ORDERNO")->value();
            orders->edit();
            orders->fieldByName(u"QTY")->setValue(55);
            // The pending edit is stored when the window closes. The block ends, destroying this
            // form before a second one reads the data.
            QVERIFY(form.close());
        }
        TDorvaneForm form(reg, session.get());
        // The second form opens the same SQLite file by path instead of through the alias. It
        // reads the same data without restoring any state.
        form.OpenDatabaseByPath(1, m_sqlite);
        activate(form.pane(1).tables, QStringLiteral("ORDERS"));
        DataSet *orders = form.paneData(1).dataSet();
        QVERIFY(orders->locate(QStringLiteral("ORDERNO"), key));
        QCOMPARE(orders->fieldByName(u"QTY")->value().toInt(), 55);
    }

    // Closing the window writes both panes; a new window shows them again.
    void stateRestoredInANewWindow()
    {
        RegistryStore reg(m_dir.filePath(QStringLiteral("state.conf")));
        {
            auto session = demoSession(m_sqlite);
            TDorvaneForm form(reg, session.get());
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            openBothPanes(form);
            // A filter set on the left table must come back in the new window along with the
            // tables.
            form.paneData(0).table().setFilterText(QStringLiteral("Qty > 4"));
            form.paneData(0).table().setFiltered(true);
            form.close();
        }
        // The stored Size is checked as a sign that closing wrote a blob for two connected panes.
        QVERIFY(reg.readInteger(dorvaneStateKeyForTest(), QStringLiteral("Size")) > 16);

        auto session = demoSession(m_sqlite);
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Polls until both panes are active or the timeout passes, so it also holds if the panes
        // open after show returns.
        QTRY_VERIFY(form.paneData(0).isActive() && form.paneData(1).isActive());
        QCOMPARE(form.pane(0).dbPathLabel->text(), m_demo);
        QCOMPARE(form.paneData(0).table().tableName(), QStringLiteral("ITEMS.DB"));
        QCOMPARE(form.paneData(0).table().filterText(), QStringLiteral("Qty > 4"));
        QVERIFY(form.paneData(0).table().isFiltered());
        QCOMPARE(form.pane(1).dbPathLabel->text(), QStringLiteral("DEMO_SQLITE"));
        QCOMPARE(form.paneData(1).database().aliasName(), QStringLiteral("DEMO_SQLITE"));
        QCOMPARE(form.paneData(1).table().tableName(), QStringLiteral("ORDERS"));
        QCOMPARE(form.paneData(0).keyFields().size(), 2);
    }

    // A table file on the command line opens its folder and the table in
    // the left pane, and nothing saved is restored.
    void startArgumentOpensTheTable()
    {
        // A state with both panes open is saved first. The right pane being disconnected at the
        // end then shows that the start argument stopped the restore.
        RegistryStore reg(m_dir.filePath(QStringLiteral("argument.conf")));
        {
            auto session = demoSession(m_sqlite);
            TDorvaneForm form(reg, session.get());
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            openBothPanes(form);
            form.close();
        }
        auto session = demoSession(m_sqlite);
        TDorvaneForm form(reg, session.get());
        // The file is given in lower case, and the pane reports ORDERS.DBF.
        form.setStartArgument(m_demo + QStringLiteral("/orders.dbf"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(form.paneData(0).isActive());
        QCOMPARE(form.paneData(0).table().tableName(), QStringLiteral("ORDERS.DBF"));
        QCOMPARE(form.pane(0).activeTable->text(), QStringLiteral("ORDERS.DBF"));
        QCOMPARE(form.pane(0).dbPathLabel->text(), m_demo);
        QVERIFY(!form.paneData(1).database().isConnected());
    }

    // What a file manager hands over opens in the left pane by what the
    // file is, not by its name: a folder of tables, a SQLite database
    // named .db; a file no driver opens says so and opens nothing.
    void startArgumentOpensByKind_data()
    {
        // Rows that succeed give the driver and table count. Rows that fail give a substring of
        // the error, with no driver and no tables.
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("tables");
        QTest::addColumn<QString>("error");
        QTest::newRow("folder") << m_demo << "STANDARD" << 6 << "";
        QTest::newRow("SQLite file named .db")
            << m_dir.filePath(QStringLiteral("shop.db")) << "SQLITE" << 6 << "";
        QTest::newRow("text file") << m_dir.filePath(QStringLiteral("notes.txt")) << "" << 0
                                   << "cannot be opened: driver ASCIIDRV is not available";
        QTest::newRow("picture")
            << m_dir.filePath(QStringLiteral("notes.png")) << "" << 0
            << "is neither a folder of tables nor a database file that can be opened";
    }

    void startArgumentOpensByKind()
    {
        QFETCH(QString, argument);
        QFETCH(QString, driver);
        QFETCH(int, tables);
        QFETCH(QString, error);
        // shop.db is a copy of the SQLite demo file under a .db name, made once for all rows. The
        // two notes files are rewritten for each row.
        if (!QFile::exists(m_dir.filePath(QStringLiteral("shop.db"))))
            QVERIFY(QFile::copy(m_sqlite, m_dir.filePath(QStringLiteral("shop.db"))));
        for (const char *name : {"notes.txt", "notes.png"}) {
            QFile notes(m_dir.filePath(QLatin1String(name)));
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("not a table\n");
        }

        RegistryStore reg(m_dir.filePath(QStringLiteral("kind.conf")));
        auto session = demoSession(m_sqlite);
        // Created before the form, so the error raised while the start argument is opened is
        // collected.
        dialogtesting::ExceptionWindows errors;
        TDorvaneForm form(reg, session.get());
        form.setStartArgument(argument);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (error.isEmpty()) {
            QTRY_VERIFY(form.paneData(0).database().isConnected());
            QCOMPARE(form.paneData(0).database().driverName(), driver);
            QCOMPARE(form.pane(0).tables->count(), tables);
        } else {
            QTRY_COMPARE(errors.shown.size(), 1);
            QVERIFY2(errors.shown[0].message.contains(error), qPrintable(errors.shown[0].message));
            QVERIFY(!form.paneData(0).database().isConnected());
        }
        // Exactly one error window on failure, and none on success.
        QVERIFY(errors.shown.size() == (error.isEmpty() ? 0 : 1));
    }

    // A saved pane whose database is gone stays empty and says why; the
    // other pane is still restored.
    void goneDatabaseDoesNotStopTheRestore()
    {
        RegistryStore reg(m_dir.filePath(QStringLiteral("gone.conf")));
        {
            auto session = demoSession(m_sqlite);
            TDorvaneForm form(reg, session.get());
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            openBothPanes(form);
            form.close();
        }
        // The right pane's alias now points at a file that does not exist.
        auto session = demoSession(QStringLiteral("/nonexistent/gone.sqlite"));
        TDorvaneForm form(reg, session.get());
        // RestoreState returns one line per pane that could not be restored. Here the single line
        // ends with the alias name in brackets, and the left pane is still restored.
        const QStringList problems = form.RestoreState(true);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().endsWith(QLatin1String("[DEMO_SQLITE]")),
                 qPrintable(problems.first()));
        QVERIFY(!form.paneData(1).database().isConnected());
        QVERIFY(form.paneData(0).isActive());
    }

    // The DBD button starts the table tool the settings name; with no table
    // open in either pane it gets no arguments.  Without a tool it stays
    // disabled.
    void tableToolFromTheSettings()
    {
        const QString tool = m_dir.filePath(QStringLiteral("tool.sh"));
        const QString out = m_dir.filePath(QStringLiteral("tool.out"));
        {
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes the number of arguments it received into tool.out.
            script.write(
                QStringLiteral("#!/bin/sh\nprintf '%s' \"$#\" > '%1'\n").arg(out).toUtf8());
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        RegistryStore reg(m_dir.filePath(QStringLiteral("tool.conf")));
        auto session = demoSession(m_sqlite);
        {
            TDorvaneForm form(reg, session.get());
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // With no TableTool setting, the button is disabled.
            QVERIFY(!form.dbdShowBtn()->isEnabled());
        }
        // The setting is written before the second window is built, and that window enables the
        // button.
        reg.writeString(QStringLiteral("Software\\Harnwick\\Dorvane"), QStringLiteral("TableTool"),
                        tool);
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.dbdShowBtn()->isEnabled());
        // A folder is open but no table is, in either pane, so the tool must get no arguments.
        form.OpenDatabaseByPath(0, m_demo);
        form.dbdShowBtn()->click();
        // Polls the output file, since the tool runs as a separate process and may write it after
        // click returns.
        QTRY_COMPARE(
            [&] {
                QFile f(out);
                return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            }(),
            QStringLiteral("0"));
    }

    // A saved query runs only when the user says yes; the pane shows it
    // either way, its empty lines dropped.
    void savedQueryAsksBeforeRunning_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void savedQueryAsksBeforeRunning()
    {
        QFETCH(bool, answer);
        DorvaneState state;
        state.right.connected = true;
        state.right.byAlias = true;
        state.right.aliasName = QStringLiteral("DEMO_SQLITE");
        state.right.dataSetOpen = true;
        state.right.isTable = false;
        state.right.sql = QStringLiteral("SELECT ORDERNO, QTY\n   \nFROM ORDERS\n\nWHERE QTY > 3");
        RegistryStore reg(m_dir.filePath(QStringLiteral("query.conf")));
        const QByteArray blob = encodeDorvaneState(state);
        // The blob and its size are written under the key the form reads, just as SaveState would.
        reg.writeBinary(dorvaneStateKeyForTest(), QStringLiteral("DorvaneState"), blob);
        reg.writeInteger(dorvaneStateKeyForTest(), QStringLiteral("Size"), int(blob.size()));

        auto session = demoSession(m_sqlite);
        TDorvaneForm form(reg, session.get());
        QString asked;
        // Set before RestoreState, so the question goes to this lambda instead of a dialog.
        form.paneData(1).confirmRunQuery = [&](const QString &question) {
            asked = question;
            return answer;
        };
        QVERIFY(form.RestoreState(true).isEmpty());
        // Empty lines stay: they are the clauses of a generated statement.
        QVERIFY(asked.endsWith(
            QLatin1String("\r\rSELECT ORDERNO, QTY\n   \nFROM ORDERS\n\nWHERE QTY > 3")));
        // Either way the pane's data set is its query, holding the saved text. The query is active
        // only after a yes.
        QCOMPARE(form.paneData(1).dataSet(), &form.paneData(1).query());
        QCOMPARE(form.paneData(1).query().sqlText(),
                 QStringLiteral("SELECT ORDERNO, QTY\n   \nFROM ORDERS\n\nWHERE QTY > 3"));
        QCOMPARE(form.paneData(1).query().isActive(), answer);
        QCOMPARE(form.pane(1).activeTable->text(),
                 answer ? QStringLiteral("SQL Query") : QString());
        if (answer)
            QVERIFY(form.paneData(1).query().recordCount() > 0);
    }

    // Find on a dBASE table narrows the rows by a name with an apostrophe
    // in it, a cleared Find shows them all, and a closed window brings the
    // filter and the find values back.
    void findFiltersAndIsKept()
    {
        RegistryStore reg(m_dir.filePath(QStringLiteral("find.conf")));
        int all = 0;
        {
            auto session = demoSession(m_sqlite);
            TDorvaneForm form(reg, session.get());
            form.OpenDatabaseByPath(0, m_demo);
            activate(form.pane(0).tables, QStringLiteral("CUSTOMER.DBF"));
            Table &customers = form.paneData(0).table();
            QVERIFY(customers.isActive());
            all = int(customers.recordCount());
            // A company with an apostrophe, so that quoting is tried.
            customers.last();
            customers.edit();
            customers.fieldByName(u"COMPANY")->setAsString(QStringLiteral("O'Brien Sports"));
            customers.post();
            QVERIFY(form.pane(0).findBtn->isEnabled());
            auto find = [&](const QString &op, const QString &value) {
                dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
                    w->dialog().setCtrlValue(QStringLiteral("C1"), op); // COMPANY
                    w->dialog().setCtrlValue(QStringLiteral("E1"), value);
                    w->tryAccept();
                });
                form.pane(0).findBtn->click();
            };
            // The lower-case value matches the stored mixed-case name, and exactly one record
            // passes.
            find(QStringLiteral("="), QStringLiteral("o'brien sports"));
            QCOMPARE(customers.recordCount(), 1);
            QCOMPARE(customers.fieldByName(u"COMPANY")->asString(),
                     QStringLiteral("O'Brien Sports"));
            // Empty operation and value clear the Find, and every record shows again.
            find(QString(), QString());
            QCOMPARE(int(customers.recordCount()), all);
            find(QStringLiteral("LIKE"), QStringLiteral("%brien%"));
            QCOMPARE(customers.recordCount(), 1);
            // State is saved explicitly, since this form is never shown or closed.
            form.SaveState();
        }
        auto session = demoSession(m_sqlite);
        TDorvaneForm form(reg, session.get());
        QVERIFY(form.RestoreState(true).isEmpty());
        Table &customers = form.paneData(0).table();
        QVERIFY(customers.isFiltered());
        QCOMPARE(customers.recordCount(), 1);
        // The operation and value typed through C1 and E1 come back in rows[1] of the restored
        // find state.
        const FindState state = form.find().findState(0);
        QCOMPARE(state.rows[1].operation, QStringLiteral("LIKE"));
        QCOMPARE(state.rows[1].typedValue, QStringLiteral("%brien%"));
    }

    // A damaged state is no state: the window starts empty.
    void damagedStateIsIgnored()
    {
        RegistryStore reg(m_dir.filePath(QStringLiteral("damaged.conf")));
        reg.writeBinary(dorvaneStateKeyForTest(), QStringLiteral("DorvaneState"),
                        QByteArray::fromHex("0001ffff00000a000000ff"));
        reg.writeInteger(dorvaneStateKeyForTest(), QStringLiteral("Size"), 11);
        auto session = demoSession(m_sqlite);
        TDorvaneForm form(reg, session.get());
        // A damaged blob is not reported as a problem: RestoreState returns nothing and neither
        // pane connects.
        QVERIFY(form.RestoreState(true).isEmpty());
        QVERIFY(!form.paneData(0).database().isConnected());
        QVERIFY(!form.paneData(1).database().isConnected());
    }

private:
    // The registry key under which the form keeps its state blob and its size. Tests use it to
    // read the size or to plant a blob.
    static QString dorvaneStateKeyForTest()
    {
        return QStringLiteral("Software\\harnwick\\Dorvane");
    }
};

QTEST_MAIN(TestPaneBrowsing)
#include "tst_panebrowsing.moc"
