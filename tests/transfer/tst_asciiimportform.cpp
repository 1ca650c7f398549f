// The text import and export window, offscreen, over the demo dBASE
// customers: column definitions from the table, the record length, the
// #code notation, an export to a file and its import into memory, the
// questions before imported data is lost, imports and exports into tables
// of a folder and of a SQLite file (the target chosen from the lists of
// aliases and tables, new tables in place of old ones), the money formats
// of the properties, the columns and the splitter, and templates kept in
// the document store (the default Paradox store of a temporary data
// folder), with the template files of earlier versions moved into it.

#include "controls/dblookupgrid.h"
#include "controls/stylegrid.h"
#include "controls/stylereportform.h"
#include "dbaccess/userstore.h"
#include "demo/demodatabases.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/aliascatalog.h"
#include "engine/connection.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/rowwriter.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/documentstore.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"
#include "querydoc/ui/iodialog.h"
#include "support/pdftext.h"
#include "support/requirement.h"
#include "transfer/ui/asciiimportform.h"
#include "transfer/ui/asciitemplatestore.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSplitter>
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

// Answers every message box that comes up while it lives with No and
// keeps their texts: a question that should not come is seen, and the
// test goes on.
class BoxesAnswered
{
public:
    BoxesAnswered() { arm(m_alive, &texts); }
    ~BoxesAnswered() { *m_alive = false; }
    QStringList texts;

private:
    static void arm(std::shared_ptr<bool> alive, QStringList *texts)
    {
        QTimer::singleShot(0, qApp, [alive, texts] {
            if (!*alive)
                return;
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                *texts << box->text();
                box->button(QMessageBox::No)->click();
            }
            arm(alive, texts);
        });
    }
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// A layout of a text column NAME and a number QTY, ended by ';'.
TGlobalAsciiPty nameAndQuantity()
{
    TGlobalAsciiPty layout{QLocale::c()};
    TImportFieldDef name;
    name.Name = QStringLiteral("NAME");
    name.Width = 20;
    name.ImportBy = AsciiCut::Terminator;
    name.TerminatedWith = QStringLiteral(";");
    TImportFieldDef quantity = name;
    quantity.Name = QStringLiteral("QTY");
    quantity.DataType = FieldType::Integer;
    quantity.Width = 0;
    layout.Columns = {name, quantity};
    return layout;
}

// The window shown, with the layout in its grid.
void showWithLayout(TAsciiImportForm &form, const TGlobalAsciiPty &layout)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.layout() = layout;
    form.gridFromLayout();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// OK, and Cancel when the dialog refuses (no alias or table chosen), so
// that the test goes on to say what went wrong; false then.
bool acceptOrCancel(InputDlgWindow *w)
{
    QString refused;
    w->dialog().errorHandler = [&refused](const QString &message) { refused = message; };
    w->tryAccept();
    w->dialog().errorHandler = {};
    if (refused.isEmpty())
        return true;
    qWarning("%s", qPrintable(refused));
    w->reject();
    return false;
}

// The window's target table dialog: the alias and the table chosen in
// their lists as a user does, by clicking them; what the lists showed goes
// to aliases and tables.  OK, then whatever follows.
void chooseExisting(const QString &alias, const QString &table, QStringList *aliases,
                    QStringList *tables, std::function<void()> next = {})
{
    whenModal<InputDlgWindow>([=](InputDlgWindow *w) {
        auto items = [](QListWidget *list) {
            QStringList texts;
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
            return texts;
        };
        auto *aliasList = qobject_cast<QListWidget *>(w->dialog().controlByName("Aliases"));
        *aliases = items(aliasList);
        aliasList->setCurrentRow(int(aliases->indexOf(alias)));
        auto *tableList = qobject_cast<QListWidget *>(w->dialog().controlByName("Tables"));
        *tables = items(tableList);
        tableList->setCurrentRow(int(tables->indexOf(table)));
        if (acceptOrCancel(w) && next)
            next();
    });
}

// The window's target table dialog for a new table of that name.
void chooseNew(const QString &alias, const QString &table, std::function<void()> next = {})
{
    whenModal<InputDlgWindow>([=](InputDlgWindow *w) {
        auto *aliasList = qobject_cast<QListWidget *>(w->dialog().controlByName("Aliases"));
        for (int i = 0; i < aliasList->count(); ++i) {
            if (aliasList->item(i)->text() == alias)
                aliasList->setCurrentRow(i);
        }
        w->dialog().setCtrlValue(QStringLiteral("Tables"), table);
        if (acceptOrCancel(w) && next)
            next();
    });
}

// Answers the question whether the table is to be new, then does next.
void answerNewTable(bool yes, std::function<void()> next)
{
    whenModal<QMessageBox>([=](QMessageBox *box) {
        next();
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
}

// A session whose aliases are a folder of tables (FOLDER, with
// TARGET.DBF; unless left out) and a SQLite file (FILE, with TARGET, which
// has no key), both targets holding the row "old;9".
struct Targets
{
    QTemporaryDir dir;
    AliasCatalog catalog;
    std::unique_ptr<Session> session;

    explicit Targets(bool withFolder = true)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("folder")));
        QFile(dir.filePath(QStringLiteral("t.sqlite"))).open(QIODevice::WriteOnly);
        if (withFolder)
            catalog.set({QStringLiteral("FOLDER"),
                         QStringLiteral("STANDARD"),
                         {QStringLiteral("PATH=") + dir.filePath(QStringLiteral("folder"))}});
        catalog.set(
            {QStringLiteral("FILE"),
             QStringLiteral("SQLITE"),
             {QStringLiteral("DATABASE NAME=") + dir.filePath(QStringLiteral("t.sqlite"))}});
        session = std::make_unique<Session>(catalog);
        registerBuiltinDrivers(session->drivers());
        for (const auto &[alias, table] :
             {std::pair{"FOLDER", "TARGET.DBF"}, std::pair{"FILE", "TARGET"}}) {
            if (!catalog.contains(QString::fromLatin1(alias)))
                continue;
            Database db(session.get());
            db.setAliasName(QString::fromLatin1(alias));
            Table t;
            t.setDatabase(&db);
            t.setTableName(QString::fromLatin1(table));
            t.setFieldDefs({FieldDef(QStringLiteral("NAME"), FieldType::String, 20),
                            FieldDef(QStringLiteral("QTY"), FieldType::Integer)});
            t.createTable();
            // A table without a key takes rows only as a whole.
            std::unique_ptr<RowWriter> writer = db.connection()->openRowWriter(
                t.tableName(), {QStringLiteral("NAME"), QStringLiteral("QTY")});
            std::vector<Record> rows(1, Record(2));
            rows[0][0] = QStringLiteral("old");
            rows[0][1] = 9;
            writer->writeRows(rows, 0, 1);
            writer->finish();
        }
    }

    // NAME;QTY of each row, in the table's order; the field names first.
    QStringList rows(const QString &alias, const QString &table) const
    {
        Database db(session.get());
        db.setAliasName(alias);
        Table t;
        t.setDatabase(&db);
        t.setTableName(table);
        t.open();
        QStringList names;
        for (int i = 0; i < t.fieldCount(); ++i)
            names << t.field(i)->fieldName();
        QStringList out{names.join(u';')};
        for (t.first(); !t.eof(); t.next()) {
            out << t.fieldByName(u"NAME")->asString() + u';' +
                       QString::number(t.fieldByName(u"QTY")->asInteger());
        }
        return out;
    }
};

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

    // Print template: enabled with a preview and columns; without a printer
    // the template goes into the PDF file the user names, landscape.
    void printTemplate()
    {
        DORVANE_REQUIRE_TOOL("pdftotext");
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("a printer is installed: the print dialog would come up");
        TAsciiImportForm form(m_session);
        form.setTemplates(AsciiTemplates(m_dir.filePath(QStringLiteral("templates"))));
        QAction *print = form.action(QStringLiteral("PrintBtn"));
        showWithLayout(form, nameAndQuantity());
        QVERIFY(!print->isEnabled());
        Table customers;
        customers.setDatabase(&m_db);
        customers.setTableName(QStringLiteral("CUSTOMER.DBF"));
        customers.open();
        form.showPreview(&customers);
        QVERIFY(print->isEnabled());

        const QString pdf = m_home->filePath(QStringLiteral("template.pdf"));
        bool missed = false, missedFile = false;
        QString suggested;
        bool gridShown = false;
        whenModal<TStyleReportForm>(
            [&](TStyleReportForm *preview) {
                auto *grid = preview->findChild<TStyleGrid *>();
                gridShown = grid && grid->isVisible() && grid->sheet().rowCount() > 5;
                whenModal<QFileDialog>(
                    [&](QFileDialog *d) {
                        suggested = d->selectedFiles().value(0);
                        d->selectFile(pdf);
                        static_cast<QDialog *>(d)->accept(); // QFileDialog's own is protected
                    },
                    &missedFile);
                preview->findChild<QPushButton *>(QStringLiteral("PrintBtn"))->click();
            },
            &missed);
        print->trigger();
        QVERIFY(!missed && !missedFile);
        QVERIFY(gridShown);
        QVERIFY(suggested.endsWith(QStringLiteral("template.pdf")));
        const QStringList pages = support::pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains(QStringLiteral("Field name")));
        QVERIFY(pages[0].contains(QStringLiteral("NAME")));
        QVERIFY(pages[0].contains(QStringLiteral("QTY")));
        QVERIFY(pages[0].contains(QStringLiteral("page 1")));
        // Cancelled in the preview: no file, and the window's grid is gone
        // with the preview.
        QFile::remove(pdf);
        whenModal<TStyleReportForm>([](TStyleReportForm *preview) {
            preview->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        });
        print->trigger();
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!form.findChild<TStyleGrid *>());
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

    void transferToAnExistingTable_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("exporting");
        QTest::newRow("import, folder") << "FOLDER"
                                        << "TARGET.DBF" << false;
        QTest::newRow("import, SQLite") << "FILE"
                                        << "TARGET" << false;
        QTest::newRow("export, folder") << "FOLDER"
                                        << "TARGET.DBF" << true;
        QTest::newRow("export, SQLite") << "FILE"
                                        << "TARGET" << true;
    }

    // Import to database and Export to database into a table that
    // exists: the aliases one to a row, the tables of the alias clicked
    // listed; its records replaced (the SQLite table has no key), from the
    // text file or from the memory table the file was imported into.
    void transferToAnExistingTable()
    {
        QFETCH(QString, alias);
        QFETCH(QString, table);
        QFETCH(bool, exporting);
        Targets targets;
        TAsciiImportForm form(*targets.session);
        showWithLayout(form, nameAndQuantity());
        const QString file = m_home->filePath(QStringLiteral("in.txt"));
        writeFile(file, "a;1\r\nb;2\r\n");
        if (exporting) {
            answerInput({{QStringLiteral("FName"), file}});
            form.ImportToMemory();
            QCOMPARE(form.previewDataSet(), form.memoryTable());
        }
        QStringList aliases, tables;
        answerNewTable(false, [&] {
            chooseExisting(alias, table, &aliases, &tables, [&] {
                // Then the file, or whether to add to the table's records.
                if (exporting)
                    answerInput({{QStringLiteral("Append"), QStringLiteral("0")}});
                else
                    answerInput({{QStringLiteral("FName"), file},
                                 {QStringLiteral("Append"), QStringLiteral("0")}});
            });
        });
        if (exporting)
            form.ExportToDatabase();
        else
            form.ImportToDatabase();
        QCOMPARE(aliases, (QStringList{"FILE", "FOLDER"}));
        QCOMPARE(tables, QStringList{table});
        QCOMPARE(targets.rows(alias, table), (QStringList{"NAME;QTY", "a;1", "b;2"}));
        QCOMPARE(form.previewDataSet(),
                 exporting ? static_cast<DataSet *>(form.memoryTable()) : &form.dbTable());
    }

    // A new table in place of one that exists: nothing changes before the
    // last question is answered, nor when the import fails (whose messages
    // name the problem file once and the failed line); an import that
    // succeeds replaces the table.
    void newTableReplacesOnlyWhenDone()
    {
        Targets targets(false);
        TAsciiImportForm form(*targets.session);
        TGlobalAsciiPty layout = nameAndQuantity();
        layout.Columns[1].Name = QStringLiteral("COUNT");
        showWithLayout(form, layout);
        const QStringList before = targets.rows(QStringLiteral("FILE"), QStringLiteral("TARGET"));
        QString overwrite;
        auto overwriteThen = [&](std::function<void()> next) {
            answerNewTable(true, [&, next] {
                chooseNew(QStringLiteral("FILE"), QStringLiteral("TARGET"), [&, next] {
                    whenModal<QMessageBox>([&, next](QMessageBox *box) {
                        overwrite = box->text();
                        next();
                        box->button(QMessageBox::Yes)->click();
                    });
                });
            });
        };

        // Yes to Overwrite, then Cancel on the file.
        overwriteThen([] { whenModal<InputDlgWindow>([](InputDlgWindow *w) { w->reject(); }); });
        form.ImportToDatabase();
        QCOMPARE(overwrite, QStringLiteral("Table TARGET already exists. Overwrite?"));
        QCOMPARE(targets.rows(QStringLiteral("FILE"), QStringLiteral("TARGET")), before);

        // A file whose second line does not convert.
        const QString bad = m_home->filePath(QStringLiteral("bad.txt"));
        writeFile(bad, "a;1\r\nb;xx\r\nc;3\r\n");
        QString problem, processed;
        overwriteThen([&] {
            answerInput({{QStringLiteral("FName"), bad}});
            whenModal<QMessageBox>([&](QMessageBox *box) {
                problem = box->text();
                answerBox(&processed, QMessageBox::Ok);
                box->button(QMessageBox::Ok)->click();
            });
        });
        QString error;
        try {
            form.ImportToDatabase();
        } catch (const Error &e) {
            error = e.message();
        }
        QCOMPARE(error, QStringLiteral("Line 2: 'xx' is not a valid integer value"));
        const QString problemFile = m_home->filePath(QStringLiteral("problemText0.txt"));
        QCOMPARE(problem, QString::fromLatin1(kProblemFileMessage) + problemFile);
        QCOMPARE(fileBytes(problemFile), QByteArray("a;1\r\nb;xx\r\nc;3\r\n"));
        QCOMPARE(processed, QStringLiteral("Lines processed: 2"));
        QCOMPARE(targets.rows(QStringLiteral("FILE"), QStringLiteral("TARGET")), before);

        const QString good = m_home->filePath(QStringLiteral("good.txt"));
        writeFile(good, "a;1\r\nb;2\r\n");
        overwriteThen([&] { answerInput({{QStringLiteral("FName"), good}}); });
        form.ImportToDatabase();
        form.dbTable().first();
        QCOMPARE(form.previewDataSet(), &form.dbTable());
        QCOMPARE(form.dbTable().recordCount(), 2);
        QCOMPARE(form.dbTable().fieldByName(u"COUNT")->asInteger(), 1);
        QVERIFY(!form.dbTable().findField(QStringLiteral("QTY")));
    }

    // Export to database into a new table whose name is taken: No leaves
    // the old table; Yes puts the new one in its place, with the layout's
    // fields.
    void exportToANewTableInPlaceOfOne()
    {
        Targets targets(false);
        TAsciiImportForm form(*targets.session);
        TGlobalAsciiPty layout = nameAndQuantity();
        layout.Columns[1].Name = QStringLiteral("COUNT");
        showWithLayout(form, layout);
        const QString file = m_home->filePath(QStringLiteral("in.txt"));
        writeFile(file, "a;1\r\nb;2\r\n");
        answerInput({{QStringLiteral("FName"), file}});
        form.ImportToMemory();
        const QStringList before = targets.rows(QStringLiteral("FILE"), QStringLiteral("TARGET"));
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            QString overwrite;
            answerNewTable(true, [&, answer] {
                chooseNew(QStringLiteral("FILE"), QStringLiteral("TARGET"), [&, answer] {
                    whenModal<QMessageBox>([&, answer](QMessageBox *box) {
                        overwrite = box->text();
                        box->button(answer)->click();
                    });
                });
            });
            form.ExportToDatabase();
            QCOMPARE(overwrite, QStringLiteral("Table TARGET already exists. Overwrite?"));
            if (answer == QMessageBox::No)
                QCOMPARE(targets.rows(QStringLiteral("FILE"), QStringLiteral("TARGET")), before);
        }
        Database db(targets.session.get());
        db.setAliasName(QStringLiteral("FILE"));
        Table t;
        t.setDatabase(&db);
        t.setTableName(QStringLiteral("TARGET"));
        t.open();
        QCOMPARE(t.recordCount(), 2);
        QVERIFY(!t.findField(QStringLiteral("QTY")));
        QCOMPARE(t.fieldByName(u"COUNT")->asInteger(), 1);
        QCOMPARE(form.previewDataSet(), form.memoryTable());
    }

    // Import to memory: unticking "Append to existing data" replaces the
    // records and stays unticked the next time.
    void memoryImportRemembersAppend()
    {
        TAsciiImportForm form(m_session);
        showWithLayout(form, nameAndQuantity());
        const QString file = m_home->filePath(QStringLiteral("in.txt"));
        writeFile(file, "a;1\r\nb;2\r\n");
        answerInput({{QStringLiteral("FName"), file}});
        form.ImportToMemory();
        QCOMPARE(form.memoryTable()->recordCount(), 2);

        QStringList shown;
        QString discard;
        auto importUnticked = [&] {
            whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
                shown << w->dialog().getCtrlValue(QStringLiteral("Append"));
                w->dialog().setCtrlValue(QStringLiteral("FName"), file);
                w->dialog().setCtrlValue(QStringLiteral("Append"), QStringLiteral("0"));
                answerBox(&discard, QMessageBox::Yes);
                w->tryAccept();
            });
            form.ImportToMemory();
            QCOMPARE(discard,
                     QStringLiteral("Imported data is not saved. Continue? (Imported data will be "
                                    "lost)"));
        };
        importUnticked();
        QCOMPARE(form.memoryTable()->recordCount(), 2);
        importUnticked();
        QCOMPARE(form.memoryTable()->recordCount(), 2);
        QCOMPARE(shown, (QStringList{"1", "0"}));
    }

    // A memory table of no records has nothing to lose; one with records
    // not saved is asked about.
    void emptyMemoryTableLosesNothing()
    {
        TAsciiImportForm form(m_session);
        showWithLayout(form, nameAndQuantity());
        const QString empty = m_home->filePath(QStringLiteral("empty.txt"));
        writeFile(empty, "");
        answerInput({{QStringLiteral("FName"), empty}});
        form.ImportToMemory();
        QCOMPARE(form.memoryTable()->recordCount(), 0);
        QCOMPARE(form.previewDataSet(), form.memoryTable());
        QVERIFY(!form.importSaved());
        {
            BoxesAnswered boxes;
            QVERIFY(form.MayDiscardImport());
            QCOMPARE(boxes.texts, QStringList());
        }
        form.memoryTable()->appendRecord({QStringLiteral("a"), 1});
        BoxesAnswered boxes;
        QVERIFY(!form.MayDiscardImport());
        QCOMPARE(boxes.texts, QStringList{QStringLiteral(
                                  "Imported data is not saved. Continue? (Imported data will be "
                                  "lost)")});
    }

    // The currency formats are listed with how an amount looks by them,
    // and the one chosen goes into the layout.
    void propertiesShowCurrencyFormats()
    {
        TAsciiImportForm form(m_session);
        TGlobalAsciiPty layout{QLocale::c()};
        layout.CurrStr = QStringLiteral("$");
        layout.ThSep = u',';
        layout.DecSep = u'.';
        layout.Decimals = 2;
        layout.CurrFmt = 1;
        form.layout() = layout;
        QStringList positive, negative;
        QString current;
        whenModal<InputDlgWindow>([&](InputDlgWindow *w) {
            auto items = [&](const char *name) {
                auto *combo = qobject_cast<QComboBox *>(w->dialog().controlByName(name));
                QStringList texts;
                for (int i = 0; i < combo->count(); ++i)
                    texts << combo->itemText(i);
                return texts;
            };
            positive = items("CurrFmt");
            negative = items("NegCurrFmt");
            current = w->dialog().getCtrlValue(QStringLiteral("CurrFmt"));
            w->dialog().setCtrlValue(QStringLiteral("NegCurrFmt"), negative.value(3));
            w->tryAccept();
        });
        form.Properties();
        QCOMPARE(positive,
                 (QStringList{"0 $1,234.50", "1 1,234.50$", "2 $ 1,234.50", "3 1,234.50 $"}));
        QCOMPARE(negative.size(), 16);
        QCOMPARE(negative.value(3), QStringLiteral("3 $1,234.50-"));
        QCOMPARE(negative.value(14), QStringLiteral("14 ($ 1,234.50)"));
        QCOMPARE(current, QStringLiteral("1 1,234.50$"));
        QCOMPARE(form.layout().CurrFmt, 1);
        QCOMPARE(form.layout().NegCurrFmt, 3);
    }

    // The coded columns are as wide as the names they show.
    void codedColumnsFitTheirNames()
    {
        TAsciiImportForm form(m_session);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TDBLookupGrid *grid = form.fieldGrid();
        const QFontMetrics cells = grid->fontMetrics();
        QStringList cut;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const Field *f = grid->fieldAt(c);
            const QString widest = f->fieldName() == u"ImportBy"    ? "column terminator"
                                   : f->fieldName() == u"Alignment" ? "Right justify"
                                   : f->fieldName() == u"DataType"  ? "DateTime"
                                                                    : QString();
            if (!widest.isEmpty() && grid->columnWidth(c) <= cells.horizontalAdvance(widest) + 4)
                cut << f->fieldName();
        }
        QCOMPARE(cut, QStringList());
    }

    // The splitter stays where the user left it, in the next window too.
    void splitterKept()
    {
        int moved = 0;
        {
            TAsciiImportForm form(m_session);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.showPreview(&m_customers);
            // The preview laid out, its handle dragged 100 pixels up.
            QApplication::sendPostedEvents();
            auto *splitter = form.findChild<QSplitter *>(QStringLiteral("Splitter"));
            const QList<int> sizes = splitter->sizes();
            moved = sizes[0] - 100;
            splitter->setSizes({moved, sizes[1] + 100});
            QCOMPARE(splitter->handle(1)->y(), moved);
            emit splitter->splitterMoved(moved, 1);
        }
        // As the commander shows it: the data first, then the window.
        TAsciiImportForm again(m_session);
        auto *splitter = again.findChild<QSplitter *>(QStringLiteral("Splitter"));
        again.showPreview(&m_customers);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QApplication::sendPostedEvents();
        QCOMPARE(splitter->sizes().value(0), moved);
        QCOMPARE(splitter->handle(1)->y(), moved);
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
