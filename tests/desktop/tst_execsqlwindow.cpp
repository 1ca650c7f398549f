// The SQL window offscreen on a real SQLite file: opening script files in
// either encoding, inserting field names from the tree, running through the
// run hook and marking the failing line; the structure forms' insertion.
#include "common/codepage.h"
#include "common/errors.h"
#include "dbaccess/scripttext.h"
#include "desktop/execsqlcontroller.h"
#include "desktop/ui/execsqlform.h"
#include "dialogs/dialogtesting.h"
#include "engine/database.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/session.h"
#include "querydoc/querywindows.h"
#include "widgets/sqleditor.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace dorvane;
using dialogtesting::takeError;
using dialogtesting::takeMessage;
using dialogtesting::whenModal;

namespace {

// Runs each non-blank line of the text as one statement on the database,
// stopping at the first that fails: enough of a script runner to give the
// window real errors on real lines.
ExecSqlController::RunOutcome runLines(Database &database, const QString &text,
                                       const ExecSqlController::Progress &progress, int *calls)
{
    ++*calls;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (!progress(i, lines.size()))
            return {false, 0, QString()};
        if (lines.at(i).trimmed().isEmpty())
            continue;
        try {
            Query q;
            q.setDatabase(&database);
            q.setSqlText(lines.at(i));
            q.execSql();
        } catch (const Error &e) {
            return {false, i + 1, e.message()};
        }
    }
    return {true, 0, QString()};
}

QTreeWidgetItem *topItem(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem *child(QTreeWidgetItem *item, const QString &text)
{
    for (int i = 0; item && i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text)
            return item->child(i);
    return nullptr;
}

void saveShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QVERIFY(QDir().mkpath(folder));
    QImage image(window->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    window->render(&image);
    QVERIFY(image.save(QDir(folder).filePath(name)));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestExecSqlWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Database> m_database;
    std::function<void()> m_beforeRun; // what the user does as the run starts

    std::unique_ptr<TTolmarExecSQLForm> scriptForm(int *calls)
    {
        auto controller =
            std::make_unique<ExecSqlController>(*m_database, ExecSqlController::Mode::Script);
        controller->setRunHook([this, calls](Database &database, const QString &text,
                                             const ExecSqlController::Progress &progress) {
            if (m_beforeRun)
                m_beforeRun();
            return runLines(database, text, progress, calls);
        });
        auto form = std::make_unique<TTolmarExecSQLForm>(std::move(controller));
        form->setFileDialogOptions(QFileDialog::DontUseNativeDialog);
        form->show();
        return form;
    }

    int rows(const QString &table)
    {
        Query q;
        q.setDatabase(m_database.get());
        q.setSqlText(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        q.open();
        return q.field(0)->asInteger();
    }

private slots:
    void init()
    {
        const QString file = m_dir.filePath(QStringLiteral("shop.sqlite"));
        QFile::remove(file);
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "setup");
            raw.setDatabaseName(file);
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            QVERIFY(q.exec("CREATE TABLE CUSTOMER (CUST_NO INTEGER, \"LAST NAME\" VARCHAR(30))"));
            QVERIFY(q.exec("CREATE TABLE ORDERS (ORDER_NO INTEGER, AMOUNT REAL)"));
            // A view whose table is gone: listed, its columns unreadable.
            QVERIFY(q.exec("CREATE TABLE GONE (Y INTEGER)"));
            QVERIFY(q.exec("CREATE VIEW BROKEN AS SELECT Y FROM GONE"));
            QVERIFY(q.exec("DROP TABLE GONE"));
            raw.close();
        }
        QSqlDatabase::removeDatabase("setup");
        m_session = std::make_unique<Session>();
        registerBuiltinDrivers(m_session->drivers());
        m_database = std::make_unique<Database>(m_session.get());
        m_database->setDriverName(QStringLiteral("SQLITE"));
        m_database->setParams({QStringLiteral("DATABASE NAME=") + file});
    }
    void cleanup()
    {
        m_beforeRun = nullptr;
        m_database.reset();
        m_session.reset();
    }

    // Open reads UTF-8 with or without its mark, and anything else as
    // Windows-1250; a file that cannot be read leaves the editor alone.
    void openScriptFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("UPDATE CUSTOMER SET \"LAST NAME\" = 'Dvořák Ž';\n");
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("Windows-1250") << toSystemCp(text);
    }
    void openScriptFiles()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(QStringLiteral("script.sql"));
        writeFile(path, bytes);
        int calls = 0;
        auto form = scriptForm(&calls);
        form->editor()->setText(QStringLiteral("old text"));
        bool missed = false;
        whenModal<QFileDialog>(
            [&](QFileDialog *dialog) {
                // A failed check leaves the dialog: it closes all the same.
                const auto closeAtEnd = qScopeGuard([dialog] {
                    if (dialog->isVisible())
                        dialog->reject();
                });
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Open SQL script file"));
                // Typed, as a user would: the dialog's own list may not
                // have read the folder yet.
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(path);
                QMetaObject::invokeMethod(dialog, "accept");
            },
            &missed);
        form->openButton()->click();
        QVERIFY(!missed);
        QCOMPARE(form->editor()->text(),
                 QStringLiteral("UPDATE CUSTOMER SET \"LAST NAME\" = 'Dvořák Ž';\n"));

        QVERIFY_THROWS_EXCEPTION(Error, form->openScript(m_dir.filePath("missing.sql")));
        QCOMPARE(form->editor()->text(),
                 QStringLiteral("UPDATE CUSTOMER SET \"LAST NAME\" = 'Dvořák Ž';\n"));
        QCOMPARE(calls, 0);
    }

    // Fields are read when their table opens; a double click on one puts
    // its quoted name at the caret, a table node inserts nothing.
    void doubleClickInsertsAtCaret()
    {
        int calls = 0;
        auto form = scriptForm(&calls);
        QTreeWidget *tree = form->tree();
        QCOMPARE(tree->topLevelItemCount(), 3);
        // The table that cannot be read shows greyed, its reason as hint.
        QTreeWidgetItem *broken = topItem(tree, "BROKEN");
        QVERIFY(broken);
        broken->setExpanded(true);
        QCOMPARE(broken->childCount(), 0);
        QVERIFY2(broken->toolTip(0).contains("GONE", Qt::CaseInsensitive),
                 qPrintable(broken->toolTip(0)));
        QCOMPARE(broken->foreground(0).color(),
                 tree->palette().color(QPalette::Disabled, QPalette::Text));
        QVERIFY(topItem(tree, "CUSTOMER")->toolTip(0).isEmpty());

        QTreeWidgetItem *customer = topItem(tree, "CUSTOMER");
        QVERIFY(customer);
        QCOMPARE(customer->childCount(), 0);
        customer->setExpanded(true);
        QCOMPARE(customer->childCount(), 2);
        QTreeWidgetItem *lastName = child(customer, "LAST NAME (String[30])");
        QVERIFY(lastName);

        form->editor()->setText(QStringLiteral("SELECT  FROM CUSTOMER"));
        form->editor()->setCursorPosition(0, 7);
        emit tree->itemDoubleClicked(lastName, 0);
        QCOMPARE(form->editor()->text(),
                 QStringLiteral("SELECT CUSTOMER.\"LAST NAME\" FROM CUSTOMER"));
        emit tree->itemDoubleClicked(customer, 0);
        QCOMPARE(form->editor()->text(),
                 QStringLiteral("SELECT CUSTOMER.\"LAST NAME\" FROM CUSTOMER"));
        saveShot(form.get(), QStringLiteral("execsql-window.png"));
        // The name comes from the node's data, not its text.
        lastName->setText(0, QStringLiteral("something else (Integer)"));
        form->editor()->setCursorPosition(0, 0);
        emit tree->itemDoubleClicked(lastName, 0);
        QVERIFY(form->editor()->text().startsWith(QStringLiteral("CUSTOMER.\"LAST NAME\"SELECT")));
    }

    // Execute runs the selection, else everything; the first error marks
    // its line in the editor and is shown; success says so and the tree
    // shows tables the script made.
    void executeMarksTheErrorLine()
    {
        int calls = 0;
        auto form = scriptForm(&calls);
        SqlEditor *editor = form->editor();

        // Nothing to run: no run, no message.
        editor->setText(QStringLiteral("  \n\n"));
        form->executeButton()->click();
        QCOMPARE(calls, 0);

        editor->setText(QStringLiteral("INSERT INTO CUSTOMER VALUES (1, 'a')\n"
                                       "\n"
                                       "INSERT INTO NOWHERE VALUES (2)\n"
                                       "INSERT INTO CUSTOMER VALUES (3, 'c')\n"));
        QString error;
        takeError(&error);
        form->executeButton()->click();
        QCOMPARE(calls, 1);
        QVERIFY2(error.startsWith(QStringLiteral("Line 3: ")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("NOWHERE")), qPrintable(error));
        QCOMPARE(editor->errorLine(), 2);
        QCOMPARE(rows("CUSTOMER"), 1);
        saveShot(form.get(), QStringLiteral("execsql-error.png"));

        // A selection from line 3 on: its own second line fails, which is
        // the editor's line 4.
        editor->setText(QStringLiteral("INSERT INTO CUSTOMER VALUES (1, 'a')\n"
                                       "\n"
                                       "CREATE TABLE ITEMS (N INTEGER)\n"
                                       "INSERT INTO ITEMS VALUES (1, 2)\n"));
        editor->setSelection(2, 0, 3, 31);
        takeError(&error);
        form->executeButton()->click();
        QCOMPARE(calls, 2);
        QCOMPARE(editor->errorLine(), 3);
        QVERIFY(topItem(form->tree(), "ITEMS"));
        QCOMPARE(rows("CUSTOMER"), 1);

        editor->setText(QStringLiteral("INSERT INTO ITEMS VALUES (7)\n"));
        QString message;
        takeMessage(&message);
        form->executeButton()->click();
        QCOMPARE(message, QStringLiteral("SQL script is successfully finished"));
        QCOMPARE(editor->errorLine(), -1);
        QCOMPARE(rows("ITEMS"), 1);

        // Cancel in the progress stops the run: no message, no mark, the
        // statements after it not run.
        editor->setText(
            QStringLiteral("INSERT INTO ITEMS VALUES (8)\nINSERT INTO ITEMS VALUES (9)\n"));
        m_beforeRun = [&form] {
            auto *progress = form->findChild<QProgressDialog *>(QStringLiteral("RunProgress"));
            QVERIFY(progress);
            progress->cancel();
        };
        form->executeButton()->click();
        QCOMPARE(calls, 4);
        QCOMPARE(editor->errorLine(), -1);
        QCOMPARE(rows("ITEMS"), 1);
    }

    // Without a runner the window still shows the structure and keeps the
    // text, but offers no Execute.
    // The program's runner behind Execute: statements run in order and
    // commit, the first error stops it with its line; a transaction the
    // script opens and leaves is rolled back.
    void programRunnerStopsAtTheFirstError()
    {
        const QString script = QStringLiteral("CREATE TABLE RUN1 (A INTEGER);\n"
                                              "INSERT INTO RUN1 VALUES (1);\n"
                                              "INSERT INTO NOSUCH VALUES (2);\n"
                                              "INSERT INTO RUN1 VALUES (3);\n");
        const ExecSqlController::RunOutcome failed =
            ExecSqlController::runScript(*m_database, script, {});
        QVERIFY(!failed.finished);
        QCOMPARE(failed.errorLine, 3);
        QVERIFY2(failed.message.contains(QStringLiteral("NOSUCH"), Qt::CaseInsensitive),
                 qPrintable(failed.message));
        QCOMPARE(rows(QStringLiteral("RUN1")), 1);

        int asked = 0;
        const ExecSqlController::RunOutcome open = ExecSqlController::runScript(
            *m_database, QStringLiteral("BEGIN;\nINSERT INTO RUN1 VALUES (4);\n"),
            [&asked](qint64, qint64) {
                ++asked;
                return true;
            });
        QVERIFY(!open.finished);
        QVERIFY(asked > 0);
        QCOMPARE(rows(QStringLiteral("RUN1")), 1);
        QVERIFY(ExecSqlController::runScript(*m_database,
                                             QStringLiteral("INSERT INTO RUN1 VALUES (5);"), {})
                    .finished);
        QCOMPARE(rows(QStringLiteral("RUN1")), 2);
    }

    void withoutRunner()
    {
        QString script = QStringLiteral("SELECT 1");
        bool missed = false;
        whenModal<TTolmarExecSQLForm>(
            [](TTolmarExecSQLForm *form) {
                QVERIFY(!form->executeButton()->isEnabled());
                QCOMPARE(form->windowTitle(), QStringLiteral("Execute SQL"));
                QCOMPARE(form->tree()->topLevelItemCount(), 3);
                form->editor()->append(QStringLiteral(";\nSELECT 2"));
                form->accept();
            },
            &missed);
        // As the program's window list holds it.
        QueryWindows windows;
        windows.sqlScript = [](Database &database, QString &text) {
            TTolmarExecSQLForm::execute(database, text, {});
        };
        windows.sqlScript(*m_database, script);
        QVERIFY(!missed);
        QCOMPARE(script, QStringLiteral("SELECT 1;\nSELECT 2"));
    }

    // The structure forms: the tree alone; names go to the caller, in the
    // expression form only while "Update SQL expression" is checked.
    void structureForms()
    {
        QStringList inserted;
        QPointer<TTolmarExecSQLForm> form = TTolmarExecSQLForm::showStructure(
            *m_database, ExecSqlController::Mode::StructureForExpression,
            [&](const QString &name) { inserted << name; });
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Database structure"));
        QVERIFY(!form->editor());
        QVERIFY(!form->executeButton());
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QCheckBox *box = form->expressionSwitch();
        QVERIFY(box);
        QCOMPARE(box->objectName(), QStringLiteral("ChkBox"));
        QCOMPARE(box->text(), QStringLiteral("Update SQL expression"));
        QVERIFY(!box->isChecked());

        QTreeWidgetItem *orders = topItem(form->tree(), "ORDERS");
        orders->setExpanded(true);
        QTreeWidgetItem *amount = child(orders, "AMOUNT (Float)");
        QVERIFY(amount);
        emit form->tree()->itemDoubleClicked(amount, 0);
        QVERIFY(inserted.isEmpty());
        box->setChecked(true);
        emit form->tree()->itemDoubleClicked(amount, 0);
        QCOMPARE(inserted, QStringList{"ORDERS.AMOUNT"});
        saveShot(form, QStringLiteral("structure-window.png"));

        // Closing deletes the window.
        form->close();
        QTRY_VERIFY(form.isNull());

        // The designer's form has no switch: every name goes to the caller.
        inserted.clear();
        form = TTolmarExecSQLForm::showStructure(*m_database, ExecSqlController::Mode::Structure,
                                                 [&](const QString &name) { inserted << name; });
        QVERIFY(!form->expressionSwitch());
        orders = topItem(form->tree(), "ORDERS");
        orders->setExpanded(true);
        emit form->tree()->itemDoubleClicked(orders->child(0), 0);
        QCOMPARE(inserted, QStringList{"ORDERS.ORDER_NO"});
        QPushButton *close = form->findChild<QPushButton *>(QStringLiteral("CloseBtn"));
        close->click();
        QTRY_VERIFY(form.isNull());
    }
};

QTEST_MAIN(TestExecSqlWindow)
#include "tst_execsqlwindow.moc"
