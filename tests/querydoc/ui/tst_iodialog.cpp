// The document dialog's windows on a real SQLite store: what a user is
// shown, saving a workspace and opening it again through the windows, a
// failed open that keeps the workspace, and pictures of both windows.
#include "controls/dblookupgrid.h"
#include "controls/dbtree.h"
#include "controls/myrecordcount.h"
#include "dbaccess/userstore.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/documentstore.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"
#include "querydoc/ui/iodialog.h"
#include "querydoc/ui/workspacestorage.h"
#include "sqldriver/sqltestdatabase.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace dorvane;

namespace {

// User ids for the USERS rows below; documents are also saved under ids 77 and 99, which have no
// row, to act as documents of a user the users table does not know.
enum : int { kBoss = 1, kAda = 2, kUwe = 3, kOla = 4 };

// A SQLite file (or a folder of Paradox tables) with a users table and a
// document table holding one document of each user and one of a user the
// users table does not know.
struct StoreFile
{
    // Declared before path, so its file already exists when path's default initializer calls
    // filePath().
    sqltest::TestDatabase file{sqltest::Backend::Sqlite};
    // Only used when the store is a Paradox folder; otherwise it stays an unused empty temporary
    // folder.
    QTemporaryDir folder;
    // Replaced by the folder's path in the Paradox case; configure and user() pass this same value
    // on as the store's alias.
    QString path = file.filePath();
    // The Paradox case names the table with its file suffix, "TOLMARDEF.DB".
    QString table = QStringLiteral("TOLMARDEF");
    // Declared before db: members are destroyed in reverse order, so db, which holds a pointer to
    // this session, goes first.
    Session session;
    std::unique_ptr<Database> db;

    explicit StoreFile(bool paradoxFolder = false)
    {
        // Drivers are registered on this session before the database is created and connected,
        // since connect looks up the driver by name.
        registerBuiltinDrivers(session.drivers());
        db = std::make_unique<Database>(&session);
        // No login prompt, so connect runs without any window during the test.
        db->setLoginPrompt(false);
        if (paradoxFolder) {
            path = folder.path();
            table = QStringLiteral("TOLMARDEF.DB");
            // The Paradox tables are reached through the STANDARD driver with a PATH parameter
            // pointing at the temporary folder.
            db->setDriverName(QStringLiteral("STANDARD"));
            db->setParams({QStringLiteral("PATH=") + path});
        } else {
            db->setDriverName(file.driverName());
            db->setParams(file.params().params);
        }
        // Connects once here; every DocumentStore and Table below reuses this open database.
        db->connect();
        UserStore::createTable(*db, QStringLiteral("USERS"));
        Table users;
        users.setDatabase(db.get());
        users.setTableName(QStringLiteral("USERS"));
        users.open();
        // Four users whose ids match the enum; the values follow the column order of the table
        // UserStore::createTable made.
        const QList<QVariantList> rows = {
            {kBoss, "Boss", "x", 0, -1, -1, 15, QVariant()},
            {kAda, "Ada", "x", 1, 0, 0, 15, QVariant()},
            {kUwe, "Uwe", "x", 2, 0, 0, 15, QVariant()},
            {kOla, "Ola", "x", 2, 0, 0, 15, QVariant()},
        };
        // Each row is appended as given; a row must match that column order.
        for (const QVariantList &r : rows)
            users.appendRecord(r);
        // The document table is made empty; tests fill it through saveAs.
        DocumentStore::createTable(*db, table);
    }

    // Builds a logged-in session that points at this store's USERS table, in the Tolmar task
    // group, with the given id and priority.
    UserSession user(int id, int priority) const
    {
        UserSession s;
        s.usersDatabase = path;
        s.usersTable = QStringLiteral("USERS");
        s.loggedIn = true;
        s.userId = id;
        s.priority = priority;
        s.taskGroup = kTaskGroupTolmar;
        return s;
    }

    // Stores a document straight through DocumentStore, without any window, and returns the id
    // that saveNew gives it; tests keep that id to select, move or check the document later.
    int saveAs(int userId, const QString &title, const QByteArray &blob = "blob",
               int taskGroup = kTaskGroupTolmar)
    {
        // A taskGroup other than the Tolmar one files the document under another application; the
        // windows must then leave it out.
        DocumentStoreOptions o;
        o.taskGroup = taskGroup;
        DocumentStore store(*db, table, o);
        // The saving user is made an owner and is the only user the store knows, so the save never
        // fails on rights, even for ids missing from USERS.
        store.setUser(user(userId, kPriorityOwner));
        store.setUsers({{userId, QStringLiteral("any"), kPriorityOwner}});
        return store.saveNew(blob, title, QString());
    }

    // Points the dialog at this store; an empty who means no user system, which the tests use to
    // see every document and to get an empty owner label.
    void configure(TIODialog &dialog, std::optional<UserSession> who, bool share = false) const
    {
        dialog.DocAlias = path;
        dialog.DocTable = table;
        dialog.TaskGroup = kTaskGroupTolmar;
        dialog.TreeRoot = QStringLiteral("Documents");
        dialog.UsersShareData = share;
        dialog.user = std::move(who);
    }
};

// The short descriptions a window's grid lists, in order.
QStringList listed(TIOForm &form)
{
    // Walks the dialog's table from first to eof, so afterwards the cursor is at the end; a caller
    // that needs a current row must move to one again.
    QStringList out;
    Table *t = form.docTable();
    t->first();
    while (!t->eof()) {
        // Reads the ShortDescription field of each row, which holds the title passed to saveAs.
        out.append(t->fieldByName(u"ShortDescription")->asString());
        t->next();
    }
    return out;
}

// The grid's column titles as the header shows them, left to right.
QStringList shownColumns(TIOForm &form)
{
    QStringList out;
    const QHeaderView *header = form.grid()->horizontalHeader();
    // Goes by visual index and maps each one to a logical section, so the list shows the order a
    // user sees, even after columns were moved, and leaves hidden sections out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            out << form.grid()->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return out;
}

// Pictures go to the system temporary folder, so the test never writes inside the source tree.
QString picturePath(const QString &name)
{
    return QDir::temp().filePath(name);
}

} // namespace

class TestIODialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and clears the process-wide default hook, so no window hook
    // set by one test reaches the next.
    void cleanup() { TIODialog::defaultRunWindow() = nullptr; }

    // Who sees which documents in the open window, and what its status line
    // and tree say.
    void openWindowListsPermittedRows_data()
    {
        // viewer -1 stands for no user session; priority is the viewer's level; share sets
        // UsersShareData.
        QTest::addColumn<int>("viewer");
        QTest::addColumn<int>("priority");
        QTest::addColumn<bool>("share");
        QTest::addColumn<QStringList>("expected");
        // Every Tolmar document in the order saved; the document in task group 3 appears in no
        // row.
        const QStringList all = {"of Boss", "of Ada", "of Uwe", "of Ola", "of nobody"};
        // A plain user without sharing sees all documents but Ola's, the other plain user's,
        // including the document of the unknown user 77.
        QTest::newRow("plain user") << int(kUwe) << int(kPriorityUser) << false
                                    << QStringList{"of Boss", "of Ada", "of Uwe", "of nobody"};
        QTest::newRow("plain user sharing") << int(kUwe) << int(kPriorityUser) << true << all;
        QTest::newRow("administrator") << int(kAda) << int(kPriorityAdministrator) << false << all;
        QTest::newRow("no user system") << -1 << 0 << false << all;
    }
    // Saves five Tolmar documents and one in task group 3, then runs the open window with the
    // row's viewer.
    void openWindowListsPermittedRows()
    {
        QFETCH(int, viewer);
        QFETCH(int, priority);
        QFETCH(bool, share);
        QFETCH(QStringList, expected);
        StoreFile s;
        s.saveAs(kBoss, QStringLiteral("of Boss"));
        s.saveAs(kAda, QStringLiteral("of Ada"));
        s.saveAs(kUwe, QStringLiteral("of Uwe"));
        s.saveAs(kOla, QStringLiteral("of Ola"));
        s.saveAs(77, QStringLiteral("of nobody"));
        s.saveAs(kUwe, QStringLiteral("other application"), "x", 3);

        TIODialog dialog(s.session);
        s.configure(dialog,
                    viewer < 0 ? std::nullopt
                               : std::optional<UserSession>(s.user(viewer, priority)),
                    share);
        bool ran = false;
        // Takes the place of showing the window modally; the hook works on the live form and
        // returns the dialog result the window would have given.
        dialog.runWindow = [&](TIOForm &form) {
            ran = true;
            auto &open = dynamic_cast<TIOOpenForm &>(form);
            form.show();
            // QCOMPARE and QVERIFY end their function with a plain return on failure; the
            // immediately called lambda gives them a void function, so the hook can still return
            // an int.
            [&] {
                QCOMPARE(form.windowTitle(), QStringLiteral("Open document"));
                QCOMPARE(form.size(), QSize(628, 432));
                // The record count text ends with a space, e.g. "Records 4 " for the plain user
                // row.
                QCOMPARE(form.recordCount()->text(),
                         QStringLiteral("Records %1 ").arg(expected.size()));
                QCOMPARE(listed(form), expected);
                // The tree: its root and one node per listed document.
                QCOMPARE(form.tree()->treeModel().count(), 1 + expected.size());
                QCOMPARE(form.tree()->treeModel().text(1), QStringLiteral("Documents"));
                // The descriptions and labels follow the grid.
                form.docTable()->first();
                QCOMPARE(open.shortDescription()->text(), expected.first());
                QCOMPARE(form.ownerLabel()->text().isEmpty(), viewer < 0);
                for (const char *name : {"SearchBtn", "DeleteBtn", "DeleteAllBtn", "OpenBtn"})
                    QVERIFY(form.button(QString::fromLatin1(name))->isEnabled());
                // Only the plain user row takes a picture, so the file is written once per run.
                if (viewer == kUwe) {
                    const QString grab = picturePath(QStringLiteral("dorvane-open-document.png"));
                    QVERIFY(form.grab().save(grab));
                    qInfo("open window: %s", qPrintable(grab));
                }
            }();
            // Rejecting makes Open return false and leaves blob untouched, which the checks below
            // rely on.
            return int(QDialog::Rejected);
        };
        QByteArray blob;
        QVERIFY(!dialog.Open(blob));
        QVERIFY(ran);
        QVERIFY(blob.isEmpty());
    }

    // Search runs the find dialog over the descriptions: the list narrows
    // to the matches, and documents the viewer may not see stay out.
    void searchFiltersTheList()
    {
        // Three of Uwe's titles hold "orders" in some case; Ola's does too but is one Uwe may not
        // see, so the search must not bring it back.
        StoreFile s;
        s.saveAs(kUwe, QStringLiteral("Orders by month"));
        s.saveAs(kUwe, QStringLiteral("Customers"));
        s.saveAs(kUwe, QStringLiteral("Late orders"));
        s.saveAs(kOla, QStringLiteral("Ola's orders"));
        TIODialog dialog(s.session);
        s.configure(dialog, s.user(kUwe, kPriorityUser));
        dialog.runWindow = [&](TIOForm &form) {
            auto &open = dynamic_cast<TIOOpenForm &>(form);
            // Arranged before searchClick opens the find dialog: when an InputDlgWindow runs
            // modally, its C0 control is set to LIKE, its E0 control to the pattern, and it is
            // accepted.
            dialogtesting::whenModal<InputDlgWindow>([](InputDlgWindow *w) {
                w->dialog().setCtrlValue(QStringLiteral("C0"), QStringLiteral("LIKE"));
                w->dialog().setCtrlValue(QStringLiteral("E0"), QStringLiteral("%orders%"));
                w->tryAccept();
            });
            open.searchClick();
            [&] {
                QStringList found = listed(form);
                // Sorted because only which rows match is checked, not their order.
                found.sort();
                QCOMPARE(found, (QStringList{"Late orders", "Orders by month"}));
            }();
            return int(QDialog::Rejected);
        };
        QByteArray blob;
        QVERIFY(!dialog.Open(blob));
    }

    // A node moved in the tree (Ctrl+X, Ctrl+V) is under its new parent in
    // the grid too: the grid reads what the tree wrote.
    void movedNodeListsUnderItsNewParent_data()
    {
        // The same move runs on SQLite and on a folder of Paradox tables.
        QTest::addColumn<bool>("paradox");
        QTest::newRow("SQLite") << false;
        QTest::newRow("Paradox folder") << true;
    }
    void movedNodeListsUnderItsNewParent()
    {
        QFETCH(bool, paradox);
        StoreFile s(paradox);
        // The tree's node keys are the document ids as strings, so the ids saveAs returns let the
        // test select nodes.
        const int a = s.saveAs(kUwe, QStringLiteral("A"));
        const int b = s.saveAs(kUwe, QStringLiteral("B"));
        s.saveAs(kUwe, QStringLiteral("C"));
        TIODialog dialog(s.session);
        s.configure(dialog, s.user(kUwe, kPriorityUser));
        dialog.runWindow = [&](TIOForm &form) {
            form.show();
            TDBTree *tree = form.tree();
            [&] {
                // Cut B, select A, paste: B becomes a child of A.
                QVERIFY(tree->SelectNodeByKey(QString::number(b)));
                QTest::keyClick(tree, Qt::Key_X, Qt::ControlModifier);
                QVERIFY(tree->SelectNodeByKey(QString::number(a)));
                QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
                // The moved node is selected: its level is A's children.
                QCOMPARE(tree->NodeKey(tree->selectedNode()), QString::number(b));
                // The grid shows the level of the selected node, here A's children, which is B
                // alone.
                QCOMPARE(listed(form), QStringList{"B"});
                QCOMPARE(form.recordCount()->text(), QStringLiteral("Records 1 "));
            }();
            return int(QDialog::Rejected);
        };
        QByteArray blob;
        QVERIFY(!dialog.Open(blob));
    }

    // A plain user may not delete the owner's document; the refusal leaves it.
    void deleteRefusedForOthers()
    {
        StoreFile s;
        s.saveAs(kBoss, QStringLiteral("of Boss"));
        const int own = s.saveAs(kUwe, QStringLiteral("of Uwe"));
        TIODialog dialog(s.session);
        s.configure(dialog, s.user(kUwe, kPriorityUser));
        dialog.runWindow = [&](TIOForm &form) {
            // Confirmation is answered yes without a question box, so deleteRecord reaches the
            // rights check.
            form.confirm = [](const QString &) { return true; };
            // The first row is Boss's document, which the plain user Uwe does not own.
            form.docTable()->first();
            QString refusal;
            try {
                form.deleteRecord();
            } catch (const Error &e) {
                refusal = e.message();
            }
            // The refusal is thrown as an Error whose message is the store's no-delete-right text.
            [&] { QCOMPARE(refusal, QString::fromLatin1(storetext::kNoDeleteRight)); }();
            [&] { QVERIFY(form.selectDocument(own)); }();
            // Uwe's own document is deleted without error after selecting it by id.
            form.deleteRecord();
            [&] { QCOMPARE(listed(form), QStringList{"of Boss"}); }();
            return int(QDialog::Rejected);
        };
        QByteArray blob;
        QVERIFY(!dialog.Open(blob));
        // Counting across all task groups shows exactly one document is left in the table, Boss's.
        DocumentStoreOptions all;
        all.useTaskGroup = false;
        DocumentStore check(*s.db, QStringLiteral("TOLMARDEF"), all);
        QCOMPARE(check.documents(StoreWindow::Open).size(), 1);
    }

    // The save window selects the document of the suggested name; the
    // workspace windows know nothing of the templates of the same table:
    // not listed, not selected by their name, not taken by Delete all.
    void workspaceWindowsLeaveTemplates()
    {
        StoreFile s;
        s.saveAs(kBoss, QStringLiteral("Alpha"));
        s.saveAs(kBoss, QStringLiteral("Beta"));
        // Saved under the Commander task group, like a template in the same table.
        const int layout = s.saveAs(kBoss, QStringLiteral("Orders"), "layout", kTaskGroupCommander);
        TIODialog dialog(s.session);
        s.configure(dialog, s.user(kBoss, kPriorityOwner));
        QString selected;
        QStringList shown;
        dialog.runWindow = [&](TIOForm &form) {
            // Read when the window runs, so it shows the row selected from the suggested name.
            selected = form.currentDocument()->shortDescription;
            shown = listed(form);
            return int(QDialog::Rejected);
        };
        // "Beta" selects Beta; "Orders" names only the Commander document, which the window does
        // not list, so the selection stays on Alpha, the first listed row.
        for (const auto &[suggested, expected] :
             {std::pair{"Beta", "Beta"}, std::pair{"Orders", "Alpha"}}) {
            // Save returns false because the hook rejects the window.
            QVERIFY(!dialog.Save("workspace", QLatin1String(suggested)));
            QCOMPARE(selected, QLatin1String(expected));
            QCOMPARE(shown, (QStringList{"Alpha", "Beta"}));
        }
        dialog.runWindow = [&](TIOForm &form) {
            form.confirm = [](const QString &) { return true; };
            // Delete all is confirmed by the hook; afterwards the window lists no documents.
            form.deleteAll();
            [&] { QCOMPARE(form.recordCount()->text(), QStringLiteral("Records 0 ")); }();
            return int(QDialog::Rejected);
        };
        QByteArray blob;
        QVERIFY(!dialog.Open(blob));
        // The Commander document survives Delete all with its blob intact.
        DocumentStoreOptions templates;
        templates.taskGroup = kTaskGroupCommander;
        DocumentStore check(*s.db, s.table, templates);
        QCOMPARE(check.open(layout), QByteArray("layout"));
    }

    // A workspace saved as a new document through the save window comes back
    // whole through the open window.
    void saveNewThenOpen()
    {
        // Boss's document is stored first, so the workspace saved below gets the next id, 2 in
        // this test.
        StoreFile s;
        s.saveAs(kBoss, QStringLiteral("older"));
        TTransferClass context;
        context.Database = s.db.get();
        // KeepDatabase is set on this context, while failedOpenKeepsWorkspace leaves it at its
        // default.
        context.KeepDatabase = true;
        TTolmarDocs docs(&context);
        docs.SetActive(docs.NewDoc());
        docs.Items(0)->Props.Caption = QStringLiteral("Orders by month");
        docs.NewDoc()->Props.Caption = QStringLiteral("Second");
        // Marks the first document unsaved so the save must set it back to saved.
        docs.Items(0)->Saved = false;

        TIODialog dialog(s.session);
        WorkspaceStorage storage(dialog, docs);
        storage.configure(s.path, QStringLiteral("TOLMARDEF"), s.user(kUwe, kPriorityUser), false);
        dialog.runWindow = [&](TIOForm &form) {
            auto &save = dynamic_cast<TIOSaveForm &>(form);
            form.show();
            [&] {
                // The window title carries the name given to save.
                QCOMPARE(form.windowTitle(), QStringLiteral("Document save-Mine [Orders]"));
                QCOMPARE(form.size(), QSize(625, 422));
                // A plain user's save window lists only his own documents.
                QCOMPARE(listed(form), QStringList());
                // Replace stays disabled with no document listed to replace.
                QVERIFY(!form.button(QStringLiteral("ReplaceBtn"))->isEnabled());
            }();
            const QString grab = picturePath(QStringLiteral("dorvane-document-save.png"));
            // A failed picture save is not checked here; only a successful one is reported.
            if (form.grab().save(grab))
                qInfo("save window: %s", qPrintable(grab));
            // The typed short description, not the suggested name, becomes the stored title.
            save.shortDescription()->setText(QStringLiteral("Monthly orders"));
            save.description()->setPlainText(QStringLiteral("Orders per month"));
            form.button(QStringLiteral("SaveNewBtn"))->click();
            // The button click closes the window; its result code is passed on as the window's
            // answer.
            return form.result();
        };
        QVERIFY(storage.save(QStringLiteral("Mine [Orders]"), false, nullptr));
        QCOMPARE(dialog.DocID, 2);
        QCOMPARE(docs.DocID(), 2);
        QVERIFY(docs.AllSaved());
        // The last stored name is the description typed in the window, not "Mine [Orders]".
        QCOMPARE(storage.lastStoredName(), QStringLiteral("Monthly orders"));

        // A second collection on the same context starts with one empty document, which opening
        // replaces.
        TTolmarDocs other(&context);
        other.SetActive(other.NewDoc());
        TIODialog openDialog(s.session);
        WorkspaceStorage opener(openDialog, other);
        opener.configure(s.path, QStringLiteral("TOLMARDEF"), s.user(kUwe, kPriorityUser), false);
        openDialog.runWindow = [&](TIOForm &form) {
            // Selects the document saved above by the id the checks above expect.
            [&] { QVERIFY(form.selectDocument(2)); }();
            form.button(QStringLiteral("OpenBtn"))->click();
            return form.result();
        };
        QVERIFY(opener.open(QString(), nullptr));
        // Both documents come back with their captions, the first active, and the collection
        // remembers the document id.
        QCOMPARE(other.Count(), 2);
        QCOMPARE(other.ActiveDoc(), other.Items(0));
        QCOMPARE(other.Items(0)->Props.Caption, QStringLiteral("Orders by month"));
        QCOMPARE(other.Items(1)->Props.Caption, QStringLiteral("Second"));
        QCOMPARE(other.DocID(), 2);
        // The long description typed in the save window is read back into the open dialog.
        QCOMPARE(openDialog.Description, QStringLiteral("Orders per month"));
    }

    // A stored blob that is no workspace fails with the store's text and
    // the workspace stays; a save that does not happen keeps the saved
    // flags and stops the open that asked for it.
    void failedOpenKeepsWorkspace()
    {
        StoreFile s;
        // A blob of text that is no workspace; opening it must fail.
        const int bad = s.saveAs(kUwe, QStringLiteral("template"), "[Layout]\nName=x\n");
        TTransferClass context;
        context.Database = s.db.get();
        TTolmarDocs docs(&context);
        docs.SetActive(docs.NewDoc());
        docs.Items(0)->Props.Caption = QStringLiteral("Current");
        docs.Items(0)->Saved = false;
        // Kept to check that the failed open leaves the same active document.
        TTolmarDoc *active = docs.ActiveDoc();

        TIODialog dialog(s.session);
        WorkspaceStorage storage(dialog, docs);
        storage.configure(s.path, QStringLiteral("TOLMARDEF"), std::nullopt, false);
        int windows = 0;
        // Counts windows shown; the save window is rejected, the open window picks the bad
        // document.
        dialog.runWindow = [&](TIOForm &form) {
            ++windows;
            if (form.kind() == StoreWindow::Save)
                return int(QDialog::Rejected); // the save asked for is cancelled
            [&] { QVERIFY(form.selectDocument(bad)); }();
            form.button(QStringLiteral("OpenBtn"))->click();
            return form.result();
        };
        // With Yes the unsaved workspace is saved first; the save window is cancelled, so open
        // stops after that one window and the document stays unsaved.
        storage.askUnsaved = [](const QString &) { return WorkspaceStorage::Answer::Yes; };
        QVERIFY(!storage.open(QString(), nullptr));
        QCOMPARE(windows, 1);
        QVERIFY(!docs.Items(0)->Saved);

        // With No the saving is skipped, the open window runs, and reading the bad blob throws the
        // store's unknown-format error.
        storage.askUnsaved = [](const QString &) { return WorkspaceStorage::Answer::No; };
        QString error;
        try {
            storage.open(QString(), nullptr);
        } catch (const Error &e) {
            error = e.message();
        }
        QCOMPARE(error, QString::fromLatin1(storetext::kUnknownFormat));
        // After the failure the workspace is unchanged: one document, the same active one and
        // caption, and no document id.
        QCOMPARE(docs.Count(), 1);
        QCOMPARE(docs.ActiveDoc(), active);
        QCOMPARE(docs.Items(0)->Props.Caption, QStringLiteral("Current"));
        QCOMPARE(docs.DocID(), -1);
    }

    // The grid's columns come in the window's order, also after the table
    // is read again, and the status line's buttons leave the record count
    // clear.
    void openWindowLayout()
    {
        StoreFile s;
        s.saveAs(kUwe, QStringLiteral("first"));
        s.saveAs(kAda, QStringLiteral("second"));
        TIODialog dialog(s.session);
        // No user session, so the grid shows the owner and priority columns for all documents.
        s.configure(dialog, std::nullopt);
        bool ran = false;
        dialog.runWindow = [&](TIOForm &form) {
            ran = true;
            form.show();
            [&] {
                // Waits until the window is on screen so geometry and header sections are real.
                QVERIFY(QTest::qWaitForWindowExposed(&form));
                const QStringList order = {"Short description", "Application", "Owner", "Priority"};
                QCOMPARE(shownColumns(form), order);
                // Reading the table again must not reset the column order.
                form.reload();
                QCOMPARE(shownColumns(form), order);
                // The tree widened as far as the splitter lets it.
                form.treeSplitter()->setSizes({600, 25});
                // Handles posted layout events so positions are measured after the resize.
                QCoreApplication::sendPostedEvents();
                QWidget *count = form.recordCount();
                const QRect label(count->mapTo(&form, QPoint(0, 0)), count->size());
                QVERIFY(count->isVisible() && !label.isEmpty());
                const auto buttons = form.findChild<QWidget *>(QStringLiteral("MyNavigator"))
                                         ->findChildren<QAbstractButton *>();
                QVERIFY(!buttons.isEmpty());
                for (const QAbstractButton *b : buttons) {
                    const QRect r(b->mapTo(&form, QPoint(0, 0)), b->size());
                    // No navigator button may cover the record count, and each button must lie
                    // inside its parent.
                    QVERIFY2(!r.intersects(label), qPrintable(b->objectName()));
                    QVERIFY2(b->parentWidget()->rect().contains(b->geometry()),
                             qPrintable(b->objectName()));
                }
            }();
            return int(QDialog::Rejected);
        };
        QByteArray blob;
        QVERIFY(!dialog.Open(blob, nullptr));
        QVERIFY(ran);
    }

    // The status line at each window's fixed size: the navigator's buttons,
    // the record count, the document's date and its owner ("#UNKNOWN#" for a
    // user the users table lacks) each whole, in a place of its own inside
    // the window.  Pictures of both windows are saved for review.
    void statusLineFits_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void statusLineFits()
    {
        QFETCH(bool, save);
        StoreFile s;
        s.saveAs(kUwe, QStringLiteral("first"));
        // User 99 has no USERS row, so the window must show "#UNKNOWN#" as its owner.
        const int unknown = s.saveAs(99, QStringLiteral("Orders of the last quarter"));
        TIODialog dialog(s.session);
        // Boss with owner priority is the viewer, and the document of user 99 is in the list, so
        // selectDocument can reach it.
        s.configure(dialog, s.user(kBoss, kPriorityOwner));
        bool ran = false;
        dialog.runWindow = [&](TIOForm &form) {
            ran = true;
            form.show();
            [&] {
                QVERIFY(QTest::qWaitForWindowExposed(&form));
                QVERIFY(form.selectDocument(unknown));
                QCoreApplication::sendPostedEvents();
                QCOMPARE(form.ownerLabel()->text(), QStringLiteral("#UNKNOWN#"));
                QVERIFY(!form.dateLabel()->text().isEmpty());
                // Maps a widget to form coordinates so widgets with different parents can be
                // compared.
                const auto place = [&form](const QWidget *w) {
                    return QRect(w->mapTo(&form, QPoint(0, 0)), w->size());
                };
                QList<std::pair<QString, QRect>> parts;
                QWidget *navigator = form.findChild<QWidget *>(QStringLiteral("MyNavigator"));
                const auto buttons = navigator->findChildren<QAbstractButton *>();
                QVERIFY(!buttons.isEmpty());
                for (const QAbstractButton *b : buttons) {
                    QVERIFY2(navigator->rect().contains(b->geometry()),
                             qPrintable(b->objectName()));
                    parts.append({b->objectName(), place(b)});
                }
                // Each label must be visible and at least as wide as its size hint, so its text is
                // shown whole.
                for (QWidget *w : {static_cast<QWidget *>(form.recordCount()),
                                   static_cast<QWidget *>(form.dateLabel()),
                                   static_cast<QWidget *>(form.ownerLabel())}) {
                    QVERIFY2(w->isVisible() && w->width() >= w->sizeHint().width(),
                             qPrintable(w->objectName()));
                    parts.append({w->objectName(), place(w)});
                }
                // Every part must lie inside the window and each pair must be apart; with seven
                // parts that is 21 pairwise checks.
                for (qsizetype i = 0; i < parts.size(); ++i) {
                    QVERIFY2(form.rect().contains(parts[i].second), qPrintable(parts[i].first));
                    for (qsizetype j = i + 1; j < parts.size(); ++j)
                        QVERIFY2(!parts[i].second.intersects(parts[j].second),
                                 qPrintable(parts[i].first + u' ' + parts[j].first));
                }
                const QString grab = picturePath(save ? QStringLiteral("dorvane-save-status.png")
                                                      : QStringLiteral("dorvane-open-status.png"));
                if (form.grab().save(grab))
                    qInfo("window: %s", qPrintable(grab));
            }();
            return int(QDialog::Rejected);
        };
        // Serves as the data to store for Save and as the output buffer for Open; the window is
        // rejected either way.
        QByteArray blob("workspace");
        if (save)
            QVERIFY(!dialog.Save(blob, QString(), nullptr));
        else
            QVERIFY(!dialog.Open(blob, nullptr));
        QVERIFY(ran);
    }

    // Save with the alias choice cancelled writes nothing.
    void cancelledAliasChoiceStops()
    {
        StoreFile s;
        TTransferClass context;
        context.Database = s.db.get();
        TTolmarDocs docs(&context);
        docs.SetActive(docs.NewDoc());
        TIODialog dialog(s.session);
        WorkspaceStorage storage(dialog, docs);
        storage.configure(s.path, QStringLiteral("TOLMARDEF"), std::nullopt, false);
        bool windowShown = false;
        dialog.runWindow = [&](TIOForm &) {
            windowShown = true;
            return int(QDialog::Rejected);
        };
        // Returns an empty optional, standing for a cancelled alias choice, which must stop the
        // save before any window appears.
        storage.chooseAliasWith = [](const QStringList &, const QString &) {
            return std::optional<QString>();
        };
        QVERIFY(!storage.save(QString(), true, nullptr));
        QVERIFY(!windowShown);
    }
};

// Makes the test's main function, which creates the application and runs each private slot; the
// moc include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestIODialog)
#include "tst_iodialog.moc"
