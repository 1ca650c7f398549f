// The text import and export window, offscreen, over the demo dBASE
// customers: column definitions from the table, the record length, the
// #code notation, an export to a file and its import into memory, the
// questions before imported data is lost, and templates.

#include "demo/demodatabases.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/aliascatalog.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/field.h"
#include "engine/session.h"
#include "engine/table.h"
#include "transfer/ui/asciiimportform.h"

#include <QAction>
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

} // namespace

class TestAsciiImportForm : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    Session m_session;
    Database m_db{&m_session};
    Table m_customers;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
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

        // Saved as a template and opened again in a new window.
        AsciiTemplates store(m_dir.filePath(QStringLiteral("templates2")));
        form.setTemplates(store);
        answerInput({{QStringLiteral("Name"), QStringLiteral("three")}});
        form.SaveTemplate();
        QVERIFY(form.layoutSaved());
        QCOMPARE(form.windowTitle(), QStringLiteral("Import of ASCII tables: three"));
        TAsciiImportForm again(m_session);
        again.setTemplates(store);
        answerInput({});
        again.OpenTemplate();
        QCOMPARE(again.templateName(), QStringLiteral("three"));
        QCOMPARE(again.fieldTable().recordCount(), 3);
        again.fieldTable().first();
        QCOMPARE(again.fieldTable().fieldByName(u"TerminatedWith")->asString(),
                 QStringLiteral(";"));
    }
};

QTEST_MAIN(TestAsciiImportForm)
#include "tst_asciiimportform.moc"
