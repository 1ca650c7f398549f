// A pane that shows a table switches to another database by every route a
// user has (another alias, Browse, Refresh, and after a restore), with an
// edit typed into the grid and not yet stored: nothing crashes and the
// edit is kept.
#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "common/errors.h"
#include "common/registrystore.h"
#include "controls/dblookupgrid.h"
#include "controls/lookupmaster.h"
#include "demo/demodatabases.h"
#include "dialogs/dialogtesting.h"
#include "engine/field.h"
#include "engine/session.h"
#include "engine/table.h"
#include "panetestsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace dorvane;
using namespace dorvane::test;

namespace {

// Answers the Browse dialog once it is up: a file is chosen as a user
// would pick it, a folder with the dialog's "Open folder" button.
void answerBrowse(const QString &path)
{
    // singleShot(0) queues the answer, so it runs inside the modal dialog's own event loop after
    // the Browse click opens it. The test's click never blocks for a user.
    QTimer::singleShot(0, [path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // QVERIFY here returns only from the lambda. A failure is still recorded against the
        // current test.
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("BrowseDialog"));
        // A directory is picked through the dialog's "OpenFolderBtn" button after moving into it.
        // A file is selected and then accepted through the meta-object, the way a user confirms a
        // choice.
        if (QFileInfo(path).isDir()) {
            dialog->setDirectory(path);
            auto *folderButton = dialog->findChild<QPushButton *>(QStringLiteral("OpenFolderBtn"));
            QVERIFY(folderButton);
            folderButton->click();
        } else {
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
}

} // namespace

class TestPaneSwitch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // m_demo is the folder that holds the demo tables, and m_sqlite is the SQLite file inside it.
    // initTestCase sets both.
    QString m_demo;
    QString m_sqlite;

    // Describes one source table, the field used to find its record again, the field that gets
    // edited, and the two ways the pane leaves it.
    struct Kind
    {
        QString alias; // where the table is
        QString table; // as listed
        QString keyField;
        QString editField;
        QString otherAlias;   // where the pane goes
        QString browseTarget; // what Browse chooses
    };

    // dbase and paradox tables both live in DEMO_FOLDER and go to DEMO_SQLITE. Any other name is
    // treated as the SQLite case, which goes to DEMO_FOLDER. browseTarget points at the same place
    // as otherAlias: the SQLite file or the demo folder.
    Kind kind(const QString &name) const
    {
        if (name == u"dbase")
            return {QStringLiteral("DEMO_FOLDER"), QStringLiteral("ORDERS.DBF"),
                    QStringLiteral("ORDERNO"),     QStringLiteral("QTY"),
                    QStringLiteral("DEMO_SQLITE"), m_sqlite};
        if (name == u"paradox")
            return {QStringLiteral("DEMO_FOLDER"), QStringLiteral("ITEMS.DB"),
                    QStringLiteral("OrderNo"),     QStringLiteral("Qty"),
                    QStringLiteral("DEMO_SQLITE"), m_sqlite};
        return {QStringLiteral("DEMO_SQLITE"), QStringLiteral("ORDERS"),
                QStringLiteral("ORDERNO"),     QStringLiteral("QTY"),
                QStringLiteral("DEMO_FOLDER"), m_demo};
    }

    // Types a value into the grid's cell of the first record and leaves
    // the editor open; returns the record's key.
    QVariant typePendingEdit(TDorvaneForm &form, const Kind &k, const QString &value)
    {
        // The first record is made current and its key is read before the edit starts, so
        // storedValue can find that record again later.
        TDBLookupGrid *grid = form.pane(0).grid;
        DataSet *ds = form.paneData(0).dataSet();
        ds->first();
        const QVariant key = ds->fieldByName(k.keyField)->value();
        const int column = columnOf(grid, k.editField);
        // QVERIFY returns, and this function must return a QVariant, so each check runs in an
        // immediately invoked lambda. Failures are recorded there, and the caller checks
        // currentTestFailed.
        [&] { QVERIFY(column >= 0); }();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, column));
        // F2 opens the cell editor on the current cell. The value is typed into it and the editor
        // is left open, so the edit is still pending.
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(grid->cellEditor());
        [&] { QVERIFY(editor); }();
        if (!editor)
            return key;
        editor->selectAll();
        QTest::keyClicks(editor, value);
        // The edit counts as pending whether it already reached the data set (Edit state) or still
        // sits only in the editor.
        [&] { QVERIFY(ds->state() == DataSetState::Edit || editor->isModified()); }();
        return key;
    }

    // Opens its own Database and Table on the source alias, apart from the form's pane. The value
    // read is therefore what was stored, not the pane's buffer. If the key is not found it returns
    // a null QVariant, and the caller's comparison fails.
    QVariant storedValue(Session &session, const Kind &k, const QVariant &key)
    {
        Database db(&session);
        db.setAliasName(k.alias);
        db.connect();
        Table table;
        table.setDatabase(&db);
        table.setTableName(k.table);
        table.open();
        if (!table.locate(k.keyField, key))
            return QVariant();
        return table.fieldByName(k.editField)->value();
    }

private slots:
    // The demo databases are created once, under the temporary directory, and are shared by every
    // test.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_demo = m_dir.filePath(QStringLiteral("demo"));
        createDemoDatabases(m_demo);
        m_sqlite = m_demo + QStringLiteral("/dorvane_demo.sqlite");
    }

    // Three kinds times four routes gives twelve rows, named for example "dbase-browse" or
    // "sqlite-restore".
    void switchAwayFromATable_data()
    {
        QTest::addColumn<QString>("kindName");
        QTest::addColumn<QString>("route");
        for (const char *kind : {"dbase", "paradox", "sqlite"}) {
            for (const char *route : {"alias", "browse", "refresh", "restore"})
                QTest::addRow("%s-%s", kind, route)
                    << QString::fromLatin1(kind) << QString::fromLatin1(route);
        }
    }

    void switchAwayFromATable()
    {
        QFETCH(QString, kindName);
        QFETCH(QString, route);
        const Kind k = kind(kindName);
        auto session = demoSession(m_sqlite, m_demo);
        // Each row gets a fresh session and its own registry file. Without that, state a form
        // saves in one row would be restored in another.
        RegistryStore reg(m_dir.filePath(QStringLiteral("switch-%1-%2.conf").arg(kindName, route)));
        // The typed value is a number from 10 to 89 that depends on the route.
        const QString typed = QString::number(10 + qHash(route) % 80);

        std::unique_ptr<TDorvaneForm> form = std::make_unique<TDorvaneForm>(reg, session.get());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        activate(form->pane(0).alias, k.alias);
        activate(form->pane(0).tables, k.table);
        QVERIFY(form->paneData(0).isActive());
        // Columns moved by the user belong to this table only.
        form->pane(0).grid->horizontalHeader()->moveSection(0, 2);
        // Closing the form saves its state to reg. The new form reopens the same table from it,
        // which may happen only after queued events, hence QTRY_VERIFY.
        if (route == u"restore") {
            QVERIFY(form->close());
            form = std::make_unique<TDorvaneForm>(reg, session.get());
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            QTRY_VERIFY(form->paneData(0).isActive());
        }

        const QVariant key = typePendingEdit(*form, k, typed);
        // typePendingEdit records its failures without stopping the test, so the test stops here
        // instead.
        if (QTest::currentTestFailed())
            return;
        // After a restore the pane leaves the table by switching alias, just as on the alias
        // route.
        if (route == u"alias" || route == u"restore") {
            activate(form->pane(0).alias, k.otherAlias);
            QCOMPARE(form->pane(0).dbPathLabel->text(), k.otherAlias);
        } else if (route == u"browse") {
            answerBrowse(k.browseTarget);
            form->pane(0).browseBtn->click();
            QCOMPARE(form->pane(0).dbPathLabel->text(), k.browseTarget);
        } else {
            // Refresh leaves the pane with neither a database path nor an active table, so the
            // refresh route has nothing to reopen afterwards.
            auto *refresh = form->findChild<QToolButton *>(QStringLiteral("RefreshAliasBtn"));
            QVERIFY(refresh);
            refresh->click();
            QVERIFY(form->pane(0).dbPathLabel->text().isEmpty());
            QVERIFY(form->pane(0).activeTable->text().isEmpty());
        }
        // On every route the old data set is closed and the grid is left with no columns before
        // anything new opens.
        QVERIFY(!form->paneData(0).isActive());
        QCOMPARE(form->pane(0).grid->model()->columnCount(), 0);

        // The pane opens a table of where it went, and the old one again:
        // the edit was stored, and each table has its own columns.
        if (route != u"refresh") {
            // The SQLite kind went to the demo folder, so it opens ORDERS.DBF there. The folder
            // kinds went to SQLite, where the table is ORDERS.
            activate(form->pane(0).tables, kindName == u"sqlite" ? QStringLiteral("ORDERS.DBF")
                                                                 : QStringLiteral("ORDERS"));
            QVERIFY(form->paneData(0).isActive());
            const QAbstractItemModel *model = form->pane(0).grid->model();
            QCOMPARE(model
                         ->headerData(form->pane(0).grid->horizontalHeader()->logicalIndex(0),
                                      Qt::Horizontal)
                         .toString()
                         .toUpper(),
                     QStringLiteral("ORDERNO"));
        }
        // Read through a separate connection, the typed value shows that leaving the table stored
        // the pending edit.
        QCOMPARE(storedValue(*session, k, key).toString(), typed);
    }

    // An edit one pane cannot store (a text the field refuses, or a key
    // another record has) refuses Refresh before either pane changes, and
    // what the user typed stays in the editor.  A refused alias switch
    // leaves the highlight on the alias the pane shows.
    void refusedEditStopsTheCommand_data()
    {
        // side picks the pane that holds the pending edit. An empty typed value means the last
        // record's key is typed, which another record already has.
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("left, refused text") << 0 << "QTY"
                                            << "abc";
        QTest::newRow("right, refused text") << 1 << "QTY"
                                             << "abc";
        // Typed: the last record's key.
        QTest::newRow("left, key taken") << 0 << "ORDERNO" << QString();
        QTest::newRow("right, key taken") << 1 << "ORDERNO" << QString();
    }
    void refusedEditStopsTheCommand()
    {
        QFETCH(int, side);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        auto session = demoSession(m_sqlite, m_demo);
        // The registry file is named after the data tag, so each row starts with its own stored
        // state.
        RegistryStore reg(m_dir.filePath(
            QStringLiteral("refused-%1.conf").arg(QString::fromLatin1(QTest::currentDataTag()))));
        TDorvaneForm form(reg, session.get());
        form.show();
        // The window must be active for the cell editor to take focus, so this waits for
        // activation rather than just exposure.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Both panes show SQLite's ORDERS, so Refresh affects a table on each side.
        for (int s : {0, 1}) {
            activate(form.pane(s).alias, QStringLiteral("DEMO_SQLITE"));
            activate(form.pane(s).tables, QStringLiteral("ORDERS"));
            QVERIFY(form.paneData(s).isActive());
        }
        TDBLookupGrid *grid = form.pane(side).grid;
        DataSet *ds = form.paneData(side).dataSet();
        if (typed.isEmpty()) {
            ds->last();
            // The key is read from the last record. Typing it into the first record makes the two
            // keys collide.
            typed = ds->fieldByName(field)->asString();
        }
        ds->first();
        const int column = columnOf(grid, field);
        QVERIFY(column >= 0);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, column));
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(grid->cellEditor());
        QVERIFY(editor);
        QTRY_VERIFY(editor->hasFocus());
        editor->selectAll();
        QTest::keyClicks(editor, typed);

        dialogtesting::ExceptionWindows errors;
        auto *refresh = form.findChild<QToolButton *>(QStringLiteral("RefreshAliasBtn"));
        QVERIFY(refresh);
        refresh->click();
        // Refresh shows one error window, and afterwards both panes still show the same alias and
        // table and still have tables listed.
        QTRY_COMPARE(errors.shown.size(), 1);
        for (int s : {0, 1}) {
            QVERIFY(form.paneData(s).isActive());
            QCOMPARE(form.pane(s).dbPathLabel->text(), QStringLiteral("DEMO_SQLITE"));
            QCOMPARE(form.pane(s).activeTable->text(), QStringLiteral("ORDERS"));
            QVERIFY(form.pane(s).tables->count() > 0);
        }
        QVERIFY(grid->cellEditor());
        // The editor stays open, with the user's typing intact.
        QCOMPARE(editorText(grid->cellEditor()), typed);

        // Rows with refused text end here. Escape cancels the typing and returns the data set to
        // Browse.
        if (field != u"ORDERNO") {
            // Escape takes the typing back.
            QTest::keyClick(grid->cellEditor(), Qt::Key_Escape);
            QCOMPARE(ds->state(), DataSetState::Browse);
            return;
        }
        // The key reaches the record when the editor closes; storing it is
        // refused when the pane would go to another alias.
        activate(form.pane(side).alias, QStringLiteral("DEMO_FOLDER"));
        QTRY_COMPARE(errors.shown.size(), 2);
        QCOMPARE(form.pane(side).dbPathLabel->text(), QStringLiteral("DEMO_SQLITE"));
        QVERIFY(form.paneData(side).isActive());
        // Both the alias highlight and the table highlight stay on what the pane still shows.
        const QList<QListWidgetItem *> selected = form.pane(side).alias->selectedItems();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first()->text(), QStringLiteral("DEMO_SQLITE"));
        QCOMPARE(form.pane(side).tables->selectedItems().size(), 1);
        QCOMPARE(form.pane(side).tables->selectedItems().first()->text(), QStringLiteral("ORDERS"));
        QCOMPARE(ds->fieldByName(field)->asString(), typed);
        // Cancelling drops the pending duplicate key before the form goes away.
        ds->cancel();
    }

    void fileWithoutADriverKeepsThePane()
    {
        // A text file has no driver here: refused before the pane lets go
        // of the table it shows.
        const QString text = m_dir.filePath(QStringLiteral("NOTES.TXT"));
        // A plain comma-separated text file, written into the temporary directory.
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a,b\n1,2\n");
        f.close();
        auto session = demoSession(m_sqlite, m_demo);
        RegistryStore reg(m_dir.filePath(QStringLiteral("driverless.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        activate(form.pane(0).alias, QStringLiteral("DEMO_FOLDER"));
        activate(form.pane(0).tables, QStringLiteral("ORDERS.DBF"));
        QVERIFY(form.paneData(0).isActive());
        QString message;
        try {
            // openByPath must throw an Error whose message carries one of the two accepted
            // phrasings, and the pane must keep ORDERS.DBF open.
            form.paneData(0).openByPath(text);
        } catch (const Error &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("cannot be opened")) ||
                     message.contains(QStringLiteral("neither")),
                 qPrintable(message));
        QVERIFY(form.paneData(0).isActive());
        QCOMPARE(form.paneData(0).table().tableName(), QStringLiteral("ORDERS.DBF"));
        QCOMPARE(form.pane(0).dbPathLabel->text(), QStringLiteral("DEMO_FOLDER"));
    }

    void damagedTableSaysSo()
    {
        // ORDERS.DBF cut short by two records: it opens, and the pane's
        // status says what is wrong with it.
        const QString folder = m_dir.filePath(QStringLiteral("damaged"));
        QDir().mkpath(folder);
        // Every ORDERS.* file is copied, so any companion files of the table come along with the
        // .DBF.
        for (const QString &name :
             QDir(m_demo).entryList({QStringLiteral("ORDERS.*")}, QDir::Files))
            QVERIFY(QFile::copy(m_demo + u'/' + name, folder + u'/' + name));
        QFile dbf(folder + QStringLiteral("/ORDERS.DBF"));
        QVERIFY(dbf.open(QIODevice::ReadWrite));
        const QByteArray header = dbf.read(12);
        // In the dBASE header, bytes 10 and 11 hold the record length, low byte first.
        const int recordLength = quint8(header[10]) | (quint8(header[11]) << 8);
        // Removes two records' worth plus one byte from the end. With 50-byte records that is 101
        // bytes.
        QVERIFY(dbf.resize(dbf.size() - 1 - 2 * recordLength));
        dbf.close();

        auto session = demoSession(m_sqlite, m_demo);
        RegistryStore reg(m_dir.filePath(QStringLiteral("damaged.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.paneData(0).openByPath(folder);
        activate(form.pane(0).tables, QStringLiteral("ORDERS.DBF"));
        QVERIFY(form.paneData(0).isActive());
        QVERIFY2(form.pane(0).statusBar->currentMessage().contains(QStringLiteral("cut short")),
                 qPrintable(form.pane(0).statusBar->currentMessage()));
        // Where the user sees it, though the tables are not maximized.
        QVERIFY(form.pane(0).statusBar->isVisible());
        QVERIFY(!form.pane(0).statusPath->isVisible());
        form.pane(0).statusBar->clearMessage();
        QVERIFY(!form.pane(0).statusBar->isVisible());
        QVERIFY(!form.pane(0).statusPath->isHidden());
    }

    void tableWithoutCodePageSaysSo()
    {
        // ORDERS.DBF with its header's code-page mark cleared: it shows in
        // Windows-1250, and the pane's status says that nothing records it.
        const QString folder = m_dir.filePath(QStringLiteral("nocodepage"));
        QDir().mkpath(folder);
        for (const QString &name :
             QDir(m_demo).entryList({QStringLiteral("ORDERS.*")}, QDir::Files))
            QVERIFY(QFile::copy(m_demo + u'/' + name, folder + u'/' + name));
        QFile dbf(folder + QStringLiteral("/ORDERS.DBF"));
        QVERIFY(dbf.open(QIODevice::ReadWrite));
        // Offset 29 of a dBASE header is the code-page byte. Writing zero there leaves no code
        // page recorded.
        QVERIFY(dbf.seek(29));
        QVERIFY(dbf.putChar('\0'));
        dbf.close();

        auto session = demoSession(m_sqlite, m_demo);
        RegistryStore reg(m_dir.filePath(QStringLiteral("nocodepage.conf")));
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.paneData(0).openByPath(folder);
        activate(form.pane(0).tables, QStringLiteral("ORDERS.DBF"));
        QVERIFY(form.paneData(0).isActive());
        QVERIFY2(form.pane(0).statusBar->currentMessage().contains(
                     QStringLiteral("ORDERS.DBF: code page not recorded; shown as Windows-1250.")),
                 qPrintable(form.pane(0).statusBar->currentMessage()));
    }

    // Showing system tables is saved with the form and restored. sqlite_master is expected to be
    // listed only while the option is on.
    void restoreHonoursSystemTables()
    {
        auto session = demoSession(m_sqlite, m_demo);
        RegistryStore reg(m_dir.filePath(QStringLiteral("systemtables.conf")));
        {
            TDorvaneForm form(reg, session.get());
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.systemTablesChk()->setChecked(true);
            activate(form.pane(0).alias, QStringLiteral("DEMO_SQLITE"));
            QVERIFY(!form.pane(0)
                         .tables->findItems(QStringLiteral("sqlite_master"), Qt::MatchFixedString)
                         .isEmpty());
            QVERIFY(form.close());
        }
        TDorvaneForm form(reg, session.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The restored pane connects only after it is shown, so the check retries until the
        // connection is made.
        QTRY_VERIFY(form.paneData(0).database().isConnected());
        QVERIFY(form.systemTablesChk()->isChecked());
        QVERIFY(!form.pane(0)
                     .tables->findItems(QStringLiteral("sqlite_master"), Qt::MatchFixedString)
                     .isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that the form, its dialogs and its widgets need.
QTEST_MAIN(TestPaneSwitch)
#include "tst_paneswitch.moc"
