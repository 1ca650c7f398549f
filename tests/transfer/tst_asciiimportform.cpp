// The text import and export window, offscreen, over the demo dBASE
// customers: column definitions from the table, the record length, the
// #code notation, an export to a file and its import into memory, the
// questions before imported data is lost, and templates kept in the
// document store (the default Paradox store of a temporary data folder),
// with the template files of earlier versions moved into it.

#include "dbaccess/userstore.h"
#include "demo/demodatabases.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/aliascatalog.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/documentstore.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"
#include "querydoc/ui/iodialog.h"
#include "transfer/ui/asciiimportform.h"
#include "transfer/ui/asciitemplatestore.h"

#include <QAction>
#include <QBuffer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using dialogtesting::whenModal;

namespace {

// Answers the next input dialog: sets its controls, then OK.
void answerInput(const QList<QPair<QString, QString>> &values)
{
    whenModal<InputDlgWindow>([values](InputDlgWindow *w) {
        TInputDLG &d = w->dialog();
        for (const auto &[name, value] : values)
            d.setCtrlValue(name, value);
        w->tryAccept();
    });
}

// Takes the text of the next message box and presses button.
void answerBox(QString *text, QMessageBox::StandardButton button)
{
    whenModal<QMessageBox>([text, button](QMessageBox *box) {
        *text = box->text();
        box->button(button)->click();
    });
}

// A layout of two columns, the second terminated by a ';'.
TGlobalAsciiPty twoColumns(const QString &first)
{
    TGlobalAsciiPty layout;
    TImportFieldDef a;
    a.Name = first;
    a.Width = 4;
    TImportFieldDef b;
    b.Name = QStringLiteral("B");
    b.ImportBy = AsciiCut::Terminator;
    b.TerminatedWith = QStringLiteral(";");
    layout.Columns = {a, b};
    layout.HeaderSpan = 2;
    return layout;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window's save window: saves a new document under a name.
void saveNewAs(TAsciiImportForm &form, const QString &name, QString *title = nullptr)
{
    form.storeDialog().runWindow = [name, title](TIOForm &window) {
        if (title)
            *title = window.windowTitle();
        dynamic_cast<TIOSaveForm &>(window).shortDescription()->setText(name);
        dynamic_cast<TIOSaveForm &>(window).saveNewClick();
        return window.result();
    };
}

// The window's open window: opens the document of that short description;
// the names listed go to listed.
void openNamed(TAsciiImportForm &form, const QString &name, QStringList *listed = nullptr)
{
    form.storeDialog().runWindow = [name, listed](TIOForm &window) {
        QStringList names;
        int wanted = -1;
        Table *t = window.docTable();
        for (t->first(); !t->eof(); t->next()) {
            names << t->fieldByName(u"ShortDescription")->asString();
            if (names.last() == name)
                wanted = int(t->fieldByName(u"DocID")->asInteger());
        }
        if (listed)
            *listed = names;
        if (wanted < 0 || !window.selectDocument(wanted))
            return int(QDialog::Rejected);
        dynamic_cast<TIOOpenForm &>(window).openClick();
        return window.result();
    };
}

} // namespace

class TestAsciiImportForm : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    Session m_session;
    Database m_db{&m_session};
    Table m_customers;
    std::unique_ptr<QTemporaryDir> m_home;

private slots:
    // Each test has its own data and configuration folders: its own
    // document store and registry.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("XDG_DATA_HOME", m_home->filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home->filePath(QStringLiteral("config")).toUtf8());
    }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // As the program does: templates an earlier version kept among the
        // workspaces are told by their layout.
        DocumentStore::setTemplateRecognizer(&AsciiTemplates::isLayout);
        registerBuiltinDrivers(m_session.drivers());
        createDemoDatabases(m_dir.filePath(QStringLiteral("demo")));
        m_db.setDatabaseName(QStringLiteral("demo"));
        m_db.setDriverName(QStringLiteral("STANDARD"));
        m_db.setParams({QStringLiteral("PATH=") + m_dir.filePath(QStringLiteral("demo"))});
        m_customers.setDatabase(&m_db);
        m_customers.setTableName(QStringLiteral("CUSTOMER.DBF"));
        m_customers.open();
    }

    void definitionsExportImport()
    {
        TAsciiImportForm form(m_session);
        form.setTemplates(AsciiTemplates(m_dir.filePath(QStringLiteral("templates"))));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.showPreview(&m_customers);
        QVERIFY(form.action(QStringLiteral("ImportDefsBtn"))->isEnabled());
        QVERIFY(!form.action(QStringLiteral("ExportAsciiBtn"))->isEnabled());
        form.ImportFieldDefinitions();
        QCOMPARE(form.fieldTable().recordCount(), m_customers.fieldCount());
        QVERIFY(!form.layoutSaved());
        QVERIFY(form.action(QStringLiteral("ExportAsciiBtn"))->isEnabled());
        QVERIFY(form.action(QStringLiteral("ImportMemBtn"))->isEnabled());

        // The record length is the sum of the fixed widths.
        form.layoutFromGrid();
        int sum = 0;
        for (const TImportFieldDef &c : form.layout().Columns)
            sum += c.Width;
        QString text;
        answerBox(&text, QMessageBox::Ok);
        form.RecordLength();
        QCOMPARE(text, QStringLiteral("Record length=%1").arg(sum));

        // Export, then import the file into memory: the same rows.
        const QString file = m_dir.filePath(QStringLiteral("customers.txt"));
        answerInput({{QStringLiteral("FName"), file}});
        form.ExportToAscii();
        QVERIFY(QFileInfo::exists(file));
        answerInput({{QStringLiteral("FName"), file}});
        form.ImportToMemory();
        QVERIFY(form.memoryTable());
        QCOMPARE(form.memoryTable()->recordCount(), m_customers.recordCount());
        QCOMPARE(form.previewDataSet(), form.memoryTable());
        form.memoryTable()->first();
        m_customers.first();
        QCOMPARE(form.memoryTable()->fieldByName(u"COMPANY")->asString(),
                 m_customers.fieldByName(u"COMPANY")->asString());
        QVERIFY(!form.importSaved());

        // Closing asks for the layout, then for the imported data.
        QString first, second;
        whenModal<QMessageBox>([&](QMessageBox *box) {
            first = box->text();
            answerBox(&second, QMessageBox::No);
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(!form.canClose());
        QCOMPARE(first, QStringLiteral("Current work is not saved. Save?"));
        QCOMPARE(second, QStringLiteral(
                             "Imported data is not saved. Continue? (Imported data will be lost)"));

        const QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            const QImage shot = form.grab().toImage();
            QVERIFY(shot.save(dir + QStringLiteral("/asciiimportform.png")));
        }
    }

    // Search runs the find dialog on the preview's records: the condition
    // given there filters them.
    void searchFiltersThePreview()
    {
        TAsciiImportForm form(m_session);
        form.setTemplates(AsciiTemplates(m_dir.filePath(QStringLiteral("templates"))));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QAction *search = form.action(QStringLiteral("SearchBtn"));
        QVERIFY(!search->isEnabled());
        Table customers;
        customers.setDatabase(&m_db);
        customers.setTableName(QStringLiteral("CUSTOMER.DBF"));
        customers.open();
        customers.first();
        const QString first = customers.field(0)->asString().trimmed();
        QVERIFY(customers.recordCount() > 1);
        form.showPreview(&customers);
        QVERIFY(search->isEnabled());
        bool missed = false;
        whenModal<InputDlgWindow>(
            [&](InputDlgWindow *w) {
                w->dialog().setCtrlValue(QStringLiteral("C0"), QStringLiteral("="));
                w->dialog().setCtrlValue(QStringLiteral("E0"), first);
                w->tryAccept();
            },
            &missed);
        search->trigger();
        QVERIFY(!missed);
        QVERIFY(customers.isFiltered());
        QCOMPARE(customers.recordCount(), 1);
        QCOMPARE(customers.field(0)->asString().trimmed(), first);
    }

    // A text file imported into a new table of a SQLite alias: the
    // questions, then the rows in the table and in the preview.
    void importIntoNewTable()
    {
        // An empty file is an empty SQLite database.
        QFile(m_dir.filePath(QStringLiteral("t.sqlite"))).open(QIODevice::WriteOnly);
        AliasCatalog catalog;
        catalog.set(
            {QStringLiteral("TARGET"),
             QStringLiteral("SQLITE"),
             {QStringLiteral("DATABASE NAME=") + m_dir.filePath(QStringLiteral("t.sqlite"))}});
        Session session(catalog);
        registerBuiltinDrivers(session.drivers());
        TAsciiImportForm form(session);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.showPreview(&m_customers);
        form.ImportFieldDefinitions();
        const QString file = m_dir.filePath(QStringLiteral("for-table.txt"));
        answerInput({{QStringLiteral("FName"), file}});
        form.ExportToAscii();

        QString question;
        whenModal<QMessageBox>([&](QMessageBox *box) {
            question = box->text();
            whenModal<InputDlgWindow>([file](InputDlgWindow *w) {
                answerInput({{QStringLiteral("FName"), file}});
                w->dialog().setCtrlValue(QStringLiteral("Aliases"), QStringLiteral("TARGET"));
                w->dialog().setCtrlValue(QStringLiteral("Tables"), QStringLiteral("CUST"));
                w->tryAccept();
            });
            box->button(QMessageBox::Yes)->click();
        });
        form.ImportToDatabase();
        QCOMPARE(question,
                 QStringLiteral("Do you want to import data to the newly created table?"));
        QCOMPARE(form.previewDataSet(), &form.dbTable());
        QCOMPARE(form.dbTable().recordCount(), m_customers.recordCount());
        form.dbTable().first();
        m_customers.first();
        QCOMPARE(form.dbTable().fieldByName(u"COMPANY")->asString(),
                 m_customers.fieldByName(u"COMPANY")->asString());
        QVERIFY(form.importSaved());
    }

    // Widths 3, 5 and 10 make 18; a terminator typed as #59 is a ';'; a
    // terminated column makes the length variable.
    void recordLengthAndNotation()
    {
        TAsciiImportForm form(m_session);
        Table &t = form.fieldTable();
        for (const auto &[name, width] :
             QList<QPair<QString, int>>{{"A", 3}, {"B", 5}, {"C", 10}}) {
            t.append();
            t.fieldByName(u"Name")->setValue(name);
            t.fieldByName(u"Width")->setValue(width);
            t.post();
        }
        form.layoutFromGrid();
        QCOMPARE(form.layout().RecordLength(), 18);
        QCOMPARE(form.layout().Columns.first().TerminatedWith, QStringLiteral("\t"));
        QCOMPARE(form.layout().Columns.first().TrimChar, QChar(u' '));
        t.first();
        t.edit();
        t.fieldByName(u"TerminatedWith")->setValue(QStringLiteral("#59"));
        t.fieldByName(u"ImportBy")->setValue(1);
        t.post();
        form.layoutFromGrid();
        QCOMPARE(form.layout().Columns.first().TerminatedWith, QStringLiteral(";"));
        QVERIFY_THROWS_EXCEPTION(Error, form.layout().RecordLength());
        // A column without a name is refused.
        t.append();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, t.post());
        t.cancel();

        // Saved as a template in the store and opened again in a new
        // window: the same layout, its name in the caption.
        form.layout().HeaderSpan = 3;
        QString title;
        saveNewAs(form, QStringLiteral("three"), &title);
        form.SaveTemplate();
        QCOMPARE(title, QStringLiteral("Document save-Import of ASCII tables"));
        QVERIFY(form.layoutSaved());
        QCOMPARE(form.templateName(), QStringLiteral("three"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Import of ASCII tables: three"));
        TAsciiImportForm again(m_session);
        QStringList listed;
        openNamed(again, QStringLiteral("three"), &listed);
        again.OpenTemplate();
        QCOMPARE(listed, QStringList{QStringLiteral("three")});
        QCOMPARE(again.templateName(), QStringLiteral("three"));
        QCOMPARE(again.windowTitle(), QStringLiteral("Import of ASCII tables: three"));
        QVERIFY(again.layoutSaved());
        QCOMPARE(again.layout().HeaderSpan, 3);
        QCOMPARE(AsciiTemplates::toBytes(again.layout()), AsciiTemplates::toBytes(form.layout()));
        QCOMPARE(again.fieldTable().recordCount(), 3);
        again.fieldTable().first();
        QCOMPARE(again.fieldTable().fieldByName(u"TerminatedWith")->asString(),
                 QStringLiteral(";"));

        // Saving again suggests the template's name: Replace keeps one
        // document.
        again.fieldTable().last();
        again.fieldTable().deleteRecord();
        QVERIFY(!again.layoutSaved());
        again.storeDialog().runWindow = [](TIOForm &window) {
            window.confirm = [](const QString &) { return true; };
            auto &save = dynamic_cast<TIOSaveForm &>(window);
            [&] { QCOMPARE(save.currentDocument()->shortDescription, QStringLiteral("three")); }();
            save.replaceClick();
            return window.result();
        };
        again.SaveTemplate();
        QVERIFY(again.layoutSaved());
        TAsciiImportForm third(m_session);
        openNamed(third, QStringLiteral("three"), &listed);
        third.OpenTemplate();
        QCOMPARE(listed, QStringList{QStringLiteral("three")});
        QCOMPARE(third.fieldTable().recordCount(), 2);
    }

    // A stored template that is no layout (damaged, or written by another
    // program) fails with the layout stream's error; the grid, the name
    // and the saved flag stay.
    void openingOtherDocumentChangesNothing()
    {
        TAsciiImportForm form(m_session);
        form.setTemplates(AsciiTemplates(m_home->filePath(QStringLiteral("none"))));
        form.layout() = twoColumns(QStringLiteral("A"));
        form.gridFromLayout();
        saveNewAs(form, QStringLiteral("mine"));
        form.SaveTemplate();
        {
            const std::unique_ptr<Database> db = form.storeDialog().openDatabase();
            DocumentStoreOptions o;
            o.taskGroup = form.storeDialog().TaskGroup;
            DocumentStore(*db, form.storeDialog().DocTable, o)
                .saveNew("not a layout", QStringLiteral("workspace"), QString());
        }
        form.fieldTable().first();
        form.fieldTable().deleteRecord();
        QVERIFY(!form.layoutSaved());
        openNamed(form, QStringLiteral("workspace"));
        QString asked;
        whenModal<QMessageBox>([&](QMessageBox *box) {
            asked = box->text();
            box->button(QMessageBox::No)->click();
        });
        QVERIFY_THROWS_EXCEPTION(StreamError, form.OpenTemplate());
        QCOMPARE(asked, QStringLiteral("Current work is not saved. Save?"));
        QCOMPARE(form.templateName(), QStringLiteral("mine"));
        QVERIFY(!form.layoutSaved());
        QCOMPARE(form.fieldTable().recordCount(), 1);
        form.fieldTable().first();
        QCOMPARE(form.fieldTable().fieldByName(u"Name")->asString(), QStringLiteral("B"));
    }

    // The template files of earlier versions become documents with the same
    // bytes, and only then are renamed; a file that is no layout stays.
    // The move happens once per store.
    void templateFilesMoveIntoStore()
    {
        const AsciiTemplates files(m_home->filePath(QStringLiteral("templates")));
        files.save(QStringLiteral("orders"), twoColumns(QStringLiteral("ORDERNO")));
        files.save(QStringLiteral("parts list"), twoColumns(QStringLiteral("PART")));
        QVERIFY(QDir().mkpath(files.directory()));
        QFile damaged(files.path(QStringLiteral("damaged")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(AsciiTemplates::toBytes(twoColumns(QStringLiteral("X"))).left(20));
        damaged.close();
        const QByteArray orders = fileBytes(files.path(QStringLiteral("orders")));
        const QByteArray parts = fileBytes(files.path(QStringLiteral("parts list")));

        const StoreLocation location = StoreLocation::configured();
        QVERIFY(location.isDefault);
        const std::unique_ptr<Database> db = openStoreDatabase(m_session, location);
        DocumentStoreOptions o;
        o.taskGroup = kTaskGroupCommander;
        DocumentStore store(*db, location.table, o);
        const std::optional<AsciiTemplateMove> move =
            moveTemplateFilesOnce(store, location.alias, files);
        QVERIFY(move);
        QCOMPARE(move->moved, (QStringList{"orders", "parts list"}));
        QCOMPARE(move->leftInPlace.size(), 1);
        QVERIFY(move->leftInPlace.first().startsWith(QStringLiteral("damaged.layout: ")));

        const QList<StoredDocument> docs = store.documents(StoreWindow::Open);
        QCOMPARE(docs.size(), 2);
        QCOMPARE(docs[0].shortDescription, QStringLiteral("orders"));
        QCOMPARE(docs[0].parentId, -1);
        QCOMPARE(docs[0].taskGroup, kTaskGroupCommander);
        QCOMPARE(store.open(docs[0].docId), orders);
        QCOMPARE(docs[1].shortDescription, QStringLiteral("parts list"));
        QCOMPARE(store.open(docs[1].docId), parts);
        QCOMPARE(files.names(), QStringList{QStringLiteral("damaged")});
        QCOMPARE(fileBytes(files.path(QStringLiteral("orders")) + QStringLiteral(".moved")),
                 orders);
        QVERIFY(
            QFileInfo::exists(files.path(QStringLiteral("parts list")) + QStringLiteral(".moved")));

        // Served once: a new file waits, and the damaged one is not said
        // again.
        files.save(QStringLiteral("later"), twoColumns(QStringLiteral("L")));
        QVERIFY(!moveTemplateFilesOnce(store, location.alias, files));
        QCOMPARE(store.documents(StoreWindow::Open).size(), 2);
    }

    // A store an earlier version wrote, with a users table: a template
    // among the query workspaces, all in task group 15.  Nobody logged in,
    // the window's store refuses.  The owner logged in, the window lists,
    // opens and deletes the template alone: Delete all leaves every
    // workspace, which the workspaces' windows still list.
    void templatesApartFromWorkspaces()
    {
        const StoreLocation location = StoreLocation::configured();
        const std::unique_ptr<Database> db = openStoreDatabase(m_session, location);
        UserStore::createTable(*db, QStringLiteral("USERS"));
        UserStore users(*db, QStringLiteral("USERS"));
        users.addUser({QStringLiteral("Boss"), QStringLiteral("bosspw"), kPriorityOwner, 15});
        users.addUser({QStringLiteral("Uwe"), QStringLiteral("uwepw"), kPriorityUser, 15});
        const UserSession boss = *users.login(QStringLiteral("Boss"), QStringLiteral("bosspw"), 15);
        const UserSession uwe = *users.login(QStringLiteral("Uwe"), QStringLiteral("uwepw"), 15);
        TTransferClass context;
        context.Database = db.get();
        context.KeepDatabase = true;
        TTolmarDocs workspace(&context);
        workspace.NewDoc();
        QBuffer stream;
        stream.open(QIODevice::WriteOnly);
        workspace.SaveToStream(stream, QString());
        DocumentStoreOptions old;
        old.taskGroup = kTaskGroupTolmar;
        const auto saveAs = [&](const std::optional<UserSession> &who, const QByteArray &bytes,
                                const QString &title) {
            DocumentStore store(*db, location.table, old);
            store.setUser(who);
            if (who)
                store.setUsers(users.users());
            return store.saveNew(bytes, title, QString());
        };
        saveAs(boss, stream.data(), QStringLiteral("Sales"));
        saveAs(uwe, stream.data(), QStringLiteral("Uwe's sales"));
        saveAs(std::nullopt, AsciiTemplates::toBytes(twoColumns(QStringLiteral("NO"))),
               QStringLiteral("Orders"));

        TAsciiImportForm form(m_session);
        form.setTemplates(AsciiTemplates(m_home->filePath(QStringLiteral("none"))));
        UserSession nobody;
        nobody.usersDatabase = location.alias;
        nobody.usersTable = QStringLiteral("USERS");
        form.setDocumentStore(location.alias, location.table, nobody);
        QString refusal;
        try {
            form.OpenTemplate();
        } catch (const Error &e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, QString::fromLatin1(storetext::kLogIn));

        UserSession owner = boss;
        owner.usersDatabase = location.alias;
        form.setDocumentStore(location.alias, location.table, owner);
        QStringList listed;
        openNamed(form, QStringLiteral("Orders"), &listed);
        form.OpenTemplate();
        QCOMPARE(listed, QStringList{QStringLiteral("Orders")});
        QCOMPARE(form.layout().Columns.first().Name, QStringLiteral("NO"));
        saveNewAs(form, QStringLiteral("Mine"));
        form.SaveTemplate();
        // Delete all takes the owner's template; the one an earlier version
        // saved without a user is nobody's to delete.
        QString said;
        form.storeDialog().runWindow = [&](TIOForm &window) {
            window.confirm = [](const QString &) { return true; };
            try {
                window.deleteAll();
            } catch (const Error &e) {
                said = e.message();
            }
            listed.clear();
            Table *t = window.docTable();
            for (t->first(); !t->eof(); t->next())
                listed << t->fieldByName(u"ShortDescription")->asString();
            return int(QDialog::Rejected);
        };
        form.OpenTemplate();
        QCOMPARE(said, QString::fromLatin1(storetext::kUndeleted));
        QCOMPARE(listed, QStringList{QStringLiteral("Orders")});

        TIODialog workspaces(m_session);
        workspaces.DocAlias = location.alias;
        workspaces.DocTable = location.table;
        workspaces.TaskGroup = kTaskGroupTolmar;
        workspaces.user = owner;
        workspaces.runWindow = [&](TIOForm &window) {
            listed.clear();
            Table *t = window.docTable();
            for (t->first(); !t->eof(); t->next())
                listed << t->fieldByName(u"ShortDescription")->asString();
            return int(QDialog::Rejected);
        };
        QByteArray blob;
        QVERIFY(!workspaces.Open(blob));
        QCOMPARE(listed, (QStringList{"Sales", "Uwe's sales"}));
    }

    // The window moves the files when it first needs the store, says once
    // which stayed, and opens a moved template.
    void windowMovesTemplateFilesFirst()
    {
        const AsciiTemplates files(m_home->filePath(QStringLiteral("templates")));
        files.save(QStringLiteral("orders"), twoColumns(QStringLiteral("ORDERNO")));
        QVERIFY(QDir().mkpath(files.directory()));
        QFile damaged(files.path(QStringLiteral("damaged")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("no layout");
        damaged.close();

        TAsciiImportForm form(m_session);
        form.setTemplates(files);
        QStringList listed;
        openNamed(form, QStringLiteral("orders"), &listed);
        QString said;
        answerBox(&said, QMessageBox::Ok);
        form.OpenTemplate();
        QVERIFY(said.contains(QStringLiteral("damaged.layout")));
        QCOMPARE(listed, QStringList{QStringLiteral("orders")});
        QCOMPARE(form.templateName(), QStringLiteral("orders"));
        QCOMPARE(form.fieldTable().recordCount(), 2);
        form.fieldTable().first();
        QCOMPARE(form.fieldTable().fieldByName(u"Name")->asString(), QStringLiteral("ORDERNO"));

        // Another window: nothing more to say, the damaged file still there.
        TAsciiImportForm second(m_session);
        second.setTemplates(files);
        openNamed(second, QStringLiteral("orders"), &listed);
        second.OpenTemplate();
        QCOMPARE(second.templateName(), QStringLiteral("orders"));
        QCOMPARE(files.names(), QStringList{QStringLiteral("damaged")});
    }
};

QTEST_MAIN(TestAsciiImportForm)
#include "tst_asciiimportform.moc"
