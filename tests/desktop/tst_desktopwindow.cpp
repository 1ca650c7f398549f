// The query desktop's window on a real SQLite shop, offscreen: its buttons,
// the grid and record view, Open table, the totals hint, Find through the
// find dialog, export through the save dialog, and the statement handed
// back to the commander's pane when the window closes.
#include "app/gui/programwindows.h"
#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "commander/panetestsupport.h"
#include "common/registrystore.h"
#include "controls/customlookuparea.h"
#include "controls/myrecordcount.h"
#include "controls/pictlookupgrid.h"
#include "controls/recordview.h"
#include "dbaccess/usersettings.h"
#include "designer/designercontroller.h"
#include "designer/ui/designerform.h"
#include "designer/ui/tablegrid.h"
#include "desktop/desktopcontroller.h"
#include "desktop/tolmardesktop.h"
#include "desktop/ui/desktopdialogs.h"
#include "desktop/ui/desktopform.h"
#include "desktop/ui/querypopups.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/dlgedit.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "dialogs/rtfeditor.h"
#include "dialogs/rtfwindowtesting.h"
#include "engine/database.h"
#include "engine/datasetmodel.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/shopfixture.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "sqldriver/sqltestdatabase.h"
#include "transfer/ui/asciiimportform.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace dorvane;
using dialogtesting::whenModal;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;

namespace {

// Adds a column bound to table.field, marks it Visible and returns it, so callers can go on to set
// its Caption, Lookup switches or criteria on the same object.
TTolmarColumn *placeColumn(TTolmarDoc &doc, const QString &table, const QString &field)
{
    TTolmarColumn *column = doc.AddColumn();
    column->SetSourceField(table, field);
    column->Visible = true;
    return column;
}

// Customers and their orders: five joined rows.
void customerOrders(TTolmarDoc &doc)
{
    doc.AddTable("CUSTOMER");
    // ORDERS is related to CUSTOMER through CUST_NO on both sides, so each order row is joined to
    // its customer's row.
    doc.AddTable("ORDERS")->AddRelation("CUSTOMER", "CUST_NO", "CUST_NO");
    placeColumn(doc, "CUSTOMER", "LAST NAME");
    // Only this column gets a Caption, so its grid title is "Amount" while the other column keeps
    // a title built from its field name ("LAST_NAME" in openTableShowsTheResult).
    placeColumn(doc, "ORDERS", "AMOUNT")->Caption = QStringLiteral("Amount");
}

// One table with two columns; on the server shop this yields the three customers Alder, Birch and
// Cedar seen in the export and commander tests.
void customers(TTolmarDoc &doc)
{
    doc.AddTable("CUSTOMER");
    placeColumn(doc, "CUSTOMER", "CUST_NO");
    placeColumn(doc, "CUSTOMER", "NAME");
}

// Reads the grid model's horizontal header text for each column, in model order, so callers can
// compare titles exactly.
QStringList columnTitles(const TPictLookupGrid *grid)
{
    QStringList titles;
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        titles << grid->model()->headerData(i, Qt::Horizontal).toString();
    return titles;
}

// The rows the grid shows, one "a|b" line each, sorted.
QStringList gridRows(const TPictLookupGrid *grid)
{
    QStringList rows;
    const QAbstractItemModel *m = grid->model();
    // Cells are trimmed so padding from display formatting does not matter, and the rows are
    // sorted afterwards so checks do not depend on the order the query returns them.
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString().trimmed();
        rows << cells.join(u'|');
    }
    rows.sort();
    return rows;
}

// A database of its own on a fresh shop, for a test that changes rows.
void connectShop(Database &database, const TestDatabase &shop)
{
    // Repeats the connection steps of initTestCase on a separate database, so a test that edits,
    // deletes or adds tables leaves the shared m_database untouched.
    database.setDriverName(shop.driverName());
    database.setParams(shop.params().params);
    database.setLoginPrompt(false);
    database.connect();
    test::makeShop(database, test::ShopNames::server(), false);
}

void click(TTolmarMainForm &form, DesktopButton button)
{
    // A failing QVERIFY here returns from click only; the calling test is already marked failed
    // but goes on with its next lines.
    QToolButton *b = form.toolButton(button);
    QVERIFY(b);
    QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The commander on a session of its own, closed before the session goes.
struct Commander
{
    // Members are destroyed in reverse order, so form and registry go before session; form is
    // given session.get() and must not outlive it.
    std::unique_ptr<Session> session;
    RegistryStore registry;
    TDorvaneForm form;

    Commander(std::unique_ptr<Session> s, const QString &registryFile)
        : session(std::move(s)), registry(registryFile), form(registry, session.get())
    {
        form.show();
    }
    // The form is closed here, before any member is destroyed.
    ~Commander() { form.close(); }
};

// Notes every progress window shown: its title and whether it blocks the
// rest of the program.
class ProgressWatch : public QObject
{
public:
    // Each progress dialog that receives a Show event adds its title here, in the order they
    // appear.
    QStringList titles;
    // Starts true and is only ever ANDed, so it stays true when no progress window is shown at
    // all; callers check titles as well.
    bool allBlocking = true;

    // The filter is installed on the application object, so it sees events for every object, not
    // only for one window.
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // qobject_cast yields null for any other widget, so only QProgressDialog shows are
            // recorded.
            if (auto *progress = qobject_cast<QProgressDialog *>(watched)) {
                titles << progress->windowTitle();
                allBlocking = allBlocking && progress->windowModality() == Qt::ApplicationModal;
            }
        }
        // Returning false lets every event go on to its target unchanged; the watch only observes.
        return false;
    }
};

} // namespace

class TestDesktopWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by all tests; declared before m_shop and m_database, so it is destroyed after the
    // database that was built on it.
    std::unique_ptr<Session> m_session;
    std::unique_ptr<TestDatabase> m_shop;
    // Built once in initTestCase on the SQLite shop; tests that only read use it, tests that
    // change data make their own.
    std::unique_ptr<Database> m_database;

    // The launcher and controller a window is opened over, with the active
    // document built by fill; the launcher has the desktop's own dialogs
    // besides the windows given.
    struct Desktop
    {
        // Declared first so it outlives the controller, which is constructed over it.
        TTolmarDesktop launcher;
        std::unique_ptr<DesktopController> controller;
        std::unique_ptr<TTolmarMainForm> form;

        // fill runs on the controller's active document before UpdateDesktopButtons, so button
        // states already reflect the document when the form is built.
        Desktop(Database *database, const std::function<void(TTolmarDoc &)> &fill,
                DesktopWindowOptions options = {}, const QueryWindows &windows = {})
        {
            launcher.setDatabase(database);
            // windows is copied, the desktop's own dialogs are added to the copy, and the combined
            // set goes to the launcher; the caller's set is not altered.
            QueryWindows withDialogs = windows;
            addDesktopDialogs(withDialogs);
            launcher.setWindows(withDialogs);
            controller = std::make_unique<DesktopController>(launcher);
            if (fill)
                fill(*controller->activeDoc());
            controller->UpdateDesktopButtons();
            // options is moved into the form; the controller is told about the form only after it
            // exists.
            form = std::make_unique<TTolmarMainForm>(*controller, nullptr, std::move(options));
            controller->setUi(form.get());
            form->show();
            // An unexposed window only gives a warning rather than a failure.
            if (!QTest::qWaitForWindowExposed(form.get()))
                qWarning("the desktop window was not exposed");
        }
        ~Desktop()
        {
            // The controller is detached from the form before the form is deleted, so it never
            // holds a pointer to a destroyed window; the controller and launcher are destroyed
            // after this body.
            controller->setUi(nullptr);
            form.reset();
        }
    };

private slots:
    // Runs once before all tests: one session with the built-in drivers and one SQLite shop shared
    // by the read-only tests.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // No users table: the Tolmar button opens the desktop without a
        // login.
        usersettings::setUsersTable(QString(), QString());
        m_session = std::make_unique<Session>(AliasCatalog());
        registerBuiltinDrivers(m_session->drivers());
        m_shop = std::make_unique<TestDatabase>(Backend::Sqlite);
        // A non-empty unavailable() text is the reason the SQLite backend could not be set up; it
        // fails the whole run with that text.
        QVERIFY2(m_shop->unavailable().isEmpty(), qPrintable(m_shop->unavailable()));
        m_database = std::make_unique<Database>(m_session.get());
        m_database->setDriverName(m_shop->driverName());
        m_database->setParams(m_shop->params().params);
        m_database->setLoginPrompt(false);
        m_database->connect();
        test::makeShop(*m_database, test::ShopNames::server(), false);
    }

    void buttonStates_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("beforeRun");
        QTest::addColumn<bool>("afterRun");
        using B = DesktopButton;
        // Each row is named after the button's definition name; a null hint becomes an empty
        // QString, which makes buttonStates skip the tooltip check, as for Decision.
        auto row = [](B b, const char *hint, bool before, bool after) {
            QTest::newRow(qPrintable(DesktopController::buttonDef(b).name))
                << int(b) << QString::fromLatin1(hint) << before << after;
        };
        row(B::Execute, "Open table", true, true);
        row(B::Find, "Find", false, true);
        row(B::DeleteAll, "Delete all rows from table", false, true);
        row(B::ExportDBF, "Export data to Paradox or DBase table", false, true);
        row(B::RecGridSwap, "Grid / Record view", true, true);
        row(B::ChangeActive, "Change of active document", false, false);
        // No document store is configured: Open and Save stay off.
        row(B::Open, "Open document", false, false);
        row(B::Save, "Save document", false, false);
        // Windows the program does not have: off, with or without a result.
        row(B::Update, "Massive update of table", false, false);
        row(B::ExecSQL, "Execute SQL statement", false, false);
        row(B::Decision, nullptr, false, false);
        // Without the text-file window (Desktop hands over no windows).
        row(B::ExportToASCII, "Export DB table to ASCII file", false, false);
        row(B::ImportFromAscii, "Import ASCII file to the database", false, false);
        row(B::Print, "Print preview", false, false);
        row(B::ReportEdit, "Report editor", false, false);
        row(B::Group, "Print gruping", false, false);
        // The desktop's own dialog: on once there is a result.
        row(B::PrintSetup, "Printer setup", false, true);
        row(B::MemoSearch, "Search memo fields", false, false);
    }

    // One live table: what each button offers before and after Open table.
    void buttonStates()
    {
        // Each data row opens a fresh desktop on the customers document, so one button's state
        // cannot be affected by another row's clicks.
        QFETCH(int, button);
        QFETCH(QString, hint);
        QFETCH(bool, beforeRun);
        QFETCH(bool, afterRun);
        Desktop d(m_database.get(), customers);
        QToolButton *b = d.form->toolButton(DesktopButton(button));
        QVERIFY(b);
        if (!hint.isEmpty())
            QVERIFY2(b->toolTip().startsWith(hint), qPrintable(b->toolTip()));
        QCOMPARE(b->isEnabled(), beforeRun);
        // Before Open table the title carries no document caption; openTableShowsTheResult shows
        // the bracketed caption added after a run.
        QCOMPARE(d.form->windowTitle(), QStringLiteral("Tolmar Desktop"));
        // click itself checks that Execute is enabled, matching its beforeRun value of true.
        click(*d.form, DesktopButton::Execute);
        QVERIFY(d.controller->queryOpen());
        QCOMPARE(b->isEnabled(), afterRun);
        // Help is there only when the program has a help to open.
        QVERIFY(!d.form->toolButton(DesktopButton::Help)->isVisibleTo(d.form.get()));
    }

    void helpOpensTheDesktopPage()
    {
        QString page;
        DesktopWindowOptions options;
        // The callback records the page it is asked to open, so the test sees what Help would have
        // shown without opening anything.
        options.showHelp = [&](QWidget *, const QString &p) { page = p; };
        Desktop d(m_database.get(), customers, options);
        QVERIFY(d.form->toolButton(DesktopButton::Help)->isVisibleTo(d.form.get()));
        click(*d.form, DesktopButton::Help);
        QCOMPARE(page, QStringLiteral("desktop.html"));
        // Besides the page name, the file itself must exist in the help folder found relative to
        // DORVANE_TEST_DATA.
        QVERIFY(QFileInfo::exists(qEnvironmentVariable("DORVANE_TEST_DATA") +
                                  QStringLiteral("/../../docs/help/desktop.html")));
    }

    // Open table runs the two-table document into the grid, the counter
    // and the record view; a picture of the window is kept for review.
    void openTableShowsTheResult()
    {
        Desktop d(m_database.get(), customerOrders);
        // The caption set here appears in the window title after the run, between the brackets
        // checked below.
        d.controller->activeDoc()->Props.Caption = QStringLiteral("Orders by name");
        click(*d.form, DesktopButton::Execute);
        TPictLookupGrid *grid = d.form->grid();
        // The grid shows the controller's own query, not a copy of its rows.
        QCOMPARE(grid->dataSet(), d.controller->query());
        QCOMPARE(columnTitles(grid), (QStringList{"LAST_NAME", "Amount"}));
        QCOMPARE(gridRows(grid),
                 (QStringList{"Dvorak|40", "Novak|250", "Novak|60", "Smith|150", "Smith|80"}));
        // "1 / 5": the current row is the first of the five joined rows.
        QCOMPARE(d.form->recordCount()->text(), QStringLiteral("1 / 5  "));
        // Two visible columns give "2 Field(s)" in the record view's second column title.
        QCOMPARE(d.form->recordView()->col2Caption(), QStringLiteral("2 Field(s)"));
        QCOMPARE(d.form->windowTitle(), QStringLiteral("Tolmar Desktop -  [Orders by name]"));
        // Titles are red.
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::red));

        QImage image(d.form->size(), QImage::Format_ARGB32);
        // The image is filled white before rendering, so areas the form leaves unpainted are not
        // left transparent in the ARGB32 picture.
        image.fill(Qt::white);
        d.form->render(&image);
        const QString folder =
            qEnvironmentVariable("DORVANE_SCREENSHOTS", QCoreApplication::applicationDirPath());
        QVERIFY(QDir().mkpath(folder));
        const QString png = QDir(folder).filePath(QStringLiteral("desktop-window.png"));
        QVERIFY(image.save(png));
        qInfo("desktop window picture: %s", qPrintable(png));
    }

    void gridRecordViewSwap()
    {
        Desktop d(m_database.get(), customerOrders);
        click(*d.form, DesktopButton::Execute);
        QToolButton *swap = d.form->toolButton(DesktopButton::RecGridSwap);
        QVERIFY(!d.form->recordViewPanel()->isVisible());
        click(*d.form, DesktopButton::RecGridSwap);
        QVERIFY(d.form->recordViewPanel()->isVisible());
        QVERIFY(swap->isChecked());
        // The grid sits beside the record view, which shows the same row.
        QVERIFY(d.form->recordViewPanel()->isAncestorOf(d.form->grid()));
        QVERIFY(d.form->grid()->isVisible());
        QCOMPARE(d.form->recordView()->dataSet(), d.controller->query());
        QCOMPARE(d.form->recordView()->model()->rowCount(), 2);
        click(*d.form, DesktopButton::RecGridSwap);
        QVERIFY(!d.form->recordViewPanel()->isVisible());
        QVERIFY(!swap->isChecked());
        QVERIFY(!d.form->recordViewPanel()->isAncestorOf(d.form->grid()));
        QVERIFY(d.form->grid()->isVisible());
    }

    // A right click on an amount shows the column's totals over every row:
    // with Sum and Cnt switched on, the sum, three empty lines and the count.
    void rightClickShowsTotals()
    {
        Desktop d(m_database.get(), [](TTolmarDoc &doc) {
            customerOrders(doc);
            // Columns(1) is the Amount column, the second one placed by customerOrders.
            doc.Columns(1)->Lookup.Sum = true;
            doc.Columns(1)->Lookup.Cnt = true;
        });
        click(*d.form, DesktopButton::Execute);
        // The expected totals come from a separate SUM and COUNT on ORDERS, so the check does not
        // depend on fixed shop amounts; with five orders of 40, 250, 60, 150 and 80 it gives 580
        // and 5.
        Query check;
        check.setDatabase(m_database.get());
        check.setSqlText(QStringLiteral("SELECT SUM(AMOUNT), COUNT(*) FROM ORDERS"));
        check.open();
        // The sum is formatted with five decimals ('f', 5), so 580 becomes "580.00000"; lines end
        // with CR LF and the value follows a tab.
        const QString expected = QStringLiteral("Sum=\t%1\r\n\r\n\r\n\r\nCount=\t%2\r\n")
                                     .arg(check.field(0)->asFloat(), 0, 'f', 5)
                                     .arg(check.field(1)->asInteger());
        TPictLookupGrid *grid = d.form->grid();
        // Row 2, column 1 is an amount cell; the totals cover every row, so which row is clicked
        // does not change them.
        const QModelIndex amount = grid->model()->index(2, 1);
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(amount).center());
        QCOMPARE(d.form->totalsHintText(), expected);
        QVERIFY(d.form->totalsHint() && d.form->totalsHint()->isVisible());
        QCOMPARE(d.form->totalsHint()->size(), QSize(260, 75));
        // The label's text differs from the raw hint text: where the raw text has a tab after
        // "Sum=", the label shows a space.
        QVERIFY(d.form->totalsHint()->text().startsWith(QStringLiteral("Sum= 580.00000")));
        // The next click takes the hint away; a text column has no totals,
        // so no new hint comes.
        const QModelIndex name = grid->model()->index(0, 0);
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(name).center());
        QVERIFY(!d.form->totalsHint()->isVisible());
        // Left alone, the hint goes after its reading time.
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(amount).center());
        QVERIFY(d.form->totalsHint()->isVisible());
        // Polls for up to 15000 ms until the hint hides by itself, without any further click.
        QTRY_VERIFY_WITH_TIMEOUT(!d.form->totalsHint()->isVisible(), 15000);
    }

    // Without a totals switch the hint says how to choose one, whole.
    void rightClickWithoutSwitchesSaysHow()
    {
        Desktop d(m_database.get(), customerOrders);
        click(*d.form, DesktopButton::Execute);
        TPictLookupGrid *grid = d.form->grid();
        const QModelIndex amount = grid->model()->index(2, 1);
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(amount).center());
        QLabel *hint = d.form->totalsHint();
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->text(),
                 QStringLiteral("No totals chosen: double-click the column title to choose them"));
        // The label's height must be at least what its text needs at its current width, so the
        // whole wrapped message fits.
        QVERIFY(hint->heightForWidth(hint->width()) <= hint->height());
    }

    // Find: the real dialog gets a condition on the amount; only the rows
    // that meet it stay.
    void findNarrowsTheRows()
    {
        Desktop d(m_database.get(), customerOrders);
        click(*d.form, DesktopButton::Execute);
        bool missed = false;
        // The handler is set up before the click, because the click does not return until the
        // modal window has closed.
        whenModal<InputDlgWindow>(
            [](InputDlgWindow *w) {
                // C1 and E1 are the operator and value for the second column, the amount;
                // findIgnoresCase uses C0 and E0 for the name column.
                w->dialog().setCtrlValue(QStringLiteral("C1"), QStringLiteral(">"));
                w->dialog().setCtrlValue(QStringLiteral("E1"), QStringLiteral("100"));
                w->tryAccept();
            },
            &missed);
        click(*d.form, DesktopButton::Find);
        QVERIFY(!missed);
        // The typed "100" reaches the condition as the float literal 100.0, and only orders of 250
        // and 150 exceed it.
        QCOMPARE(d.controller->whereAddition(), QStringLiteral("ORDERS.AMOUNT > 100.0"));
        QCOMPARE(gridRows(d.form->grid()), (QStringList{"Novak|250", "Smith|150"}));
        QCOMPARE(d.form->recordCount()->text(), QStringLiteral("1 / 2  "));
    }

    // Memo search offers each memo field on a line of its own, the first
    // chosen; the rows whose chosen memo holds the text stay.
    void memoSearchListsEachField()
    {
        // A shop of its own, because the test adds a NOTEBOOK table to it.
        TestDatabase shop(Backend::Sqlite);
        Database database(m_session.get());
        connectShop(database, shop);
        test::makeShopTable(
            database, QStringLiteral("NOTEBOOK"),
            {FieldDef("ID", FieldType::Integer, 0, true), FieldDef("FIRST", FieldType::Memo),
             FieldDef("SECOND", FieldType::Memo)},
            QStringLiteral("ID"), {{1, "apples", "pears"}, {2, "plums", "Apples and more"}});
        Desktop d(&database, [](TTolmarDoc &doc) {
            doc.AddTable("NOTEBOOK");
            placeColumn(doc, "NOTEBOOK", "ID");
            placeColumn(doc, "NOTEBOOK", "FIRST");
            placeColumn(doc, "NOTEBOOK", "SECOND");
        });
        click(*d.form, DesktopButton::Execute);
        QStringList offered;
        int chosen = -1;
        bool missed = false;
        whenModal<InputDlgWindow>(
            [&](InputDlgWindow *w) {
                // A failed check leaves the window: it closes all the same.
                const auto closeAtEnd = qScopeGuard([w] {
                    if (w->isVisible())
                        w->reject();
                });
                auto *list = w->findChild<QListWidget *>();
                QVERIFY(list);
                for (int i = 0; i < list->count(); ++i)
                    offered << list->item(i)->text();
                chosen = list->currentRow();
                // ID is an integer column, so only the two memo fields are listed.
                QCOMPARE(list->count(), 2);
                // Choosing SECOND means only row 2 can match; with FIRST chosen, row 1 would be
                // the match.
                list->setCurrentRow(1);
                w->dialog().setCtrlValue(QStringLiteral("SearchStr"), QStringLiteral("apples"));
                w->tryAccept();
            },
            &missed);
        click(*d.form, DesktopButton::MemoSearch);
        QVERIFY(!missed);
        QCOMPARE(offered, (QStringList{"FIRST", "SECOND"}));
        QCOMPARE(chosen, 0);
        QCOMPARE(d.controller->lastMemoSearch().fieldLabel, QStringLiteral("SECOND"));
        QCOMPARE(d.controller->memoMatchCount(), 1);
        QCOMPARE(gridRows(d.form->grid()), QStringList{"2|plums|Apples and more"});
    }

    // The special edit of a memo opens the rich text editor, titled
    // "Tolmar - " and the field's label; what its OK stores is posted.
    void memoSpecialEditInTheRichTextEditor()
    {
        // A shop of its own, because the edit is written back to the NOTEBOOK table.
        TestDatabase shop(Backend::Sqlite);
        Database database(m_session.get());
        connectShop(database, shop);
        test::makeShopTable(
            database, QStringLiteral("NOTEBOOK"),
            {FieldDef("ID", FieldType::Integer, 0, true), FieldDef("FIRST", FieldType::Memo)},
            QStringLiteral("ID"), {{1, "apples"}});
        Desktop d(&database, [](TTolmarDoc &doc) {
            doc.AddTable("NOTEBOOK");
            placeColumn(doc, "NOTEBOOK", "ID");
            placeColumn(doc, "NOTEBOOK", "FIRST");
        });
        click(*d.form, DesktopButton::Execute);
        QString title;
        bool missed = false;
        whenModal<TRTFEditor>(
            [&](TRTFEditor *editor) {
                title = editor->windowTitle();
                QTextCursor c = editor->editor()->textCursor();
                c.movePosition(QTextCursor::End);
                c.insertText(QStringLiteral(" and pears"));
                // Set up before CloseBtn is triggered, and it shares the missed flag with the
                // outer handler.
                test::answerTextFormat(-1, &missed);
                editor->action(QStringLiteral("CloseBtn"))->trigger();
            },
            &missed);
        Query *result = d.controller->query();
        // SpecialEdit runs the editor modally on the current row's FIRST field and returns true
        // here.
        QVERIFY(d.controller->SpecialEdit(result->fieldByName(u"FIRST")));
        QVERIFY(!missed);
        QCOMPARE(title, QStringLiteral("Tolmar - FIRST"));
        // Browse state after the editor closes means the change was posted, not left in edit mode.
        QCOMPARE(result->state(), DataSetState::Browse);
        // A separate query reads the row from the table, proving the new text was stored and not
        // only held in the result set.
        Query check;
        check.setDatabase(&database);
        check.setSqlText(QStringLiteral("SELECT FIRST FROM NOTEBOOK WHERE ID = 1"));
        check.open();
        QCOMPARE(check.field(0)->asString(), QStringLiteral("apples and pears"));
    }

    // The dialog ignores case: a name typed in small letters finds the
    // rows whatever the case they are stored in, and a test for an empty
    // name compares no case.
    void findIgnoresCase_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("rows");
        // A typed "novak" is upper-cased into the literal and the column is wrapped in UPPER, so
        // "Novak" rows match; the field name with a space is quoted.
        QTest::newRow("equal") << "="
                               << "novak"
                               << "UPPER(CUSTOMER.\"LAST NAME\") = 'NOVAK'"
                               << QStringList{"Novak|250", "Novak|60"};
        // LIKE adds a trailing % to the typed value, so "sm" becomes 'SM%' and matches names
        // starting with Smith.
        QTest::newRow("like") << "LIKE"
                              << "sm"
                              << "UPPER(CUSTOMER.\"LAST NAME\") LIKE 'SM%'"
                              << QStringList{"Smith|150", "Smith|80"};
        // A value of two double-quote characters means an empty name; it becomes IS NULL without
        // UPPER, and no customer has an empty last name.
        QTest::newRow("null") << "="
                              << "\"\""
                              << "CUSTOMER.\"LAST NAME\" IS NULL" << QStringList();
    }
    void findIgnoresCase()
    {
        QFETCH(QString, operation);
        QFETCH(QString, value);
        QFETCH(QString, where);
        QFETCH(QStringList, rows);
        Desktop d(m_database.get(), customerOrders);
        click(*d.form, DesktopButton::Execute);
        bool missed = false;
        whenModal<InputDlgWindow>(
            [&](InputDlgWindow *w) {
                w->dialog().setCtrlValue(QStringLiteral("C0"), operation);
                w->dialog().setCtrlValue(QStringLiteral("E0"), value);
                w->tryAccept();
            },
            &missed);
        click(*d.form, DesktopButton::Find);
        QVERIFY(!missed);
        QCOMPARE(d.controller->whereAddition(), where);
        QCOMPARE(gridRows(d.form->grid()), rows);
    }

    // Export through the window's own save dialog into a dBASE table.
    void exportThroughTheSaveDialog()
    {
        Desktop d(m_database.get(), customers);
        QueryWindows windows = d.launcher.windows();
        // A non-native dialog is asked for because a native file dialog is not a Qt widget, so
        // whenModal could not find and drive it.
        windows.exportFileDialog = [](const ExportDialogSettings &settings) {
            return askExportFile(settings, QFileDialog::DontUseNativeDialog);
        };
        // windows() already includes the desktop's dialogs, so only exportFileDialog is replaced
        // when the set is handed back.
        d.launcher.setWindows(windows);
        click(*d.form, DesktopButton::Execute);
        const QString folder = m_dir.filePath(QStringLiteral("export"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("PEOPLE.DBF"));
        bool missed = false;
        QString title;
        whenModal<QFileDialog>(
            [&](QFileDialog *dialog) {
                title = dialog->windowTitle();
                dialog->selectFile(path);
                static_cast<QDialog *>(dialog)->accept();
            },
            &missed);
        click(*d.form, DesktopButton::ExportDBF);
        QVERIFY(!missed);
        QCOMPARE(title, QStringLiteral("Export of data"));
        QVERIFY(QFileInfo::exists(path));
        // The exported file is read back through the STANDARD driver with the export folder as
        // PATH, a connection separate from the SQLite shop.
        Database files(m_session.get());
        files.setDriverName(QStringLiteral("STANDARD"));
        files.setParams({QStringLiteral("PATH=") + folder});
        files.setLoginPrompt(false);
        files.connect();
        Table t;
        t.setDatabase(&files);
        t.setTableName(QStringLiteral("PEOPLE.DBF"));
        t.open();
        QStringList rows = test::shopRows(t);
        rows.sort();
        QCOMPARE(rows, (QStringList{"1|Alder", "2|Birch", "3|Cedar"}));
    }

    // Delete all rows: asked first, then every row goes behind a progress
    // window that blocks the rest of the program.
    void deleteAllRows()
    {
        // A shop of its own, because every CUSTOMER row is deleted.
        TestDatabase shop(Backend::Sqlite);
        Database database(m_session.get());
        connectShop(database, shop);
        Desktop d(&database, customers);
        click(*d.form, DesktopButton::Execute);
        QCOMPARE(d.form->grid()->model()->rowCount(), 3);
        QString question;
        // The answer to the question is set up before the click; Yes lets the deletion go on.
        whenModal<QMessageBox>([&](QMessageBox *box) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        // Created before the click, so the progress window's Show event is caught while the
        // deletion runs.
        ProgressWatch watch;
        click(*d.form, DesktopButton::DeleteAll);
        QCOMPARE(question, QStringLiteral("You choose to delete all rows. Are you sure?"));
        // Exactly one progress window, titled "Deleting...", is expected.
        QCOMPARE(watch.titles, QStringList{QStringLiteral("Deleting...")});
        QVERIFY(watch.allBlocking);
        QCOMPARE(d.form->grid()->model()->rowCount(), 0);
        // The count comes from the table itself, not from the grid's model.
        Query left;
        left.setDatabase(&database);
        left.setSqlText(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER"));
        left.open();
        QCOMPARE(left.field(0)->asInteger(), 0);
    }

    // A decoded column shows its descriptions in the grid and the record
    // view; editing a cell opens the list of pairs, and the pair chosen
    // writes its value.
    void decodedColumnShowsTextsAndPopupSetsKey()
    {
        // A shop of its own, because the cell edit writes a new CUST_NO.
        TestDatabase shop(Backend::Sqlite);
        Database database(m_session.get());
        connectShop(database, shop);
        QueryWindows windows;
        // The lookup popup is supplied here; without it the decoded column would have no list to
        // open.
        windows.lookupPopup = makeLookupPopup;
        Desktop d(
            &database,
            [](TTolmarDoc &doc) {
                doc.AddTable("ORDERS");
                placeColumn(doc, "ORDERS", "ORDER_NO");
                TTolmarColumn *number = placeColumn(doc, "ORDERS", "CUST_NO");
                number->Lookup.DoDecode = true;
                // The decode text lists value;description pairs separated by commas, so CUST_NO 1
                // shows as One, 2 as Two and 3 as Three.
                number->Lookup.SetDecodeValues(QStringLiteral("1;One,2;Two,3;Three"));
            },
            {}, windows);
        click(*d.form, DesktopButton::Execute);
        TPictLookupGrid *grid = d.form->grid();
        Query &q = *d.controller->query();
        Field *number = q.fieldByName(u"CUST_NO");
        QStringList shown;
        // cellText turns each stored CUST_NO into its description; five orders give the five texts
        // compared below.
        for (q.first(); !q.eof(); q.next())
            shown << d.controller->cellText(number, number->value());
        QCOMPARE(shown, (QStringList{"One", "One", "Two", "Three", "Two"}));
        QVERIFY(q.locate(QStringLiteral("ORDER_NO"), 10));
        // The grid column is found through fieldAt rather than assuming a position, and is -1 if
        // the field is not shown.
        const int column = [&] {
            for (int i = 0; i < grid->model()->columnCount(); ++i)
                if (grid->fieldAt(i) == number)
                    return i;
            return -1;
        }();
        QVERIFY(column >= 0);
        const QList<TCustomLookupArea *> areas =
            d.form->findChildren<TCustomLookupArea *>(QString(), Qt::FindChildrenRecursively);
        QCOMPARE(areas.size(), 2); // the grid's and the record view's
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), column));
        // F2 starts the cell edit on the decoded column, which opens the area with the pair list.
        QTest::keyClick(grid, Qt::Key_F2);
        QVERIFY(grid->openArea());
        QVERIFY(grid->cellEditor());
        // Down in the list writes the next pair's value.
        QTest::keyClick(grid->cellEditor(), Qt::Key_Down);
        // The field already holds the new value while the list is still open.
        QCOMPARE(number->asInteger(), 2);
        // Return ends the edit; Browse state and the separate query below show it was posted to
        // ORDERS.
        QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
        QCOMPARE(q.state(), DataSetState::Browse);
        Query stored;
        stored.setDatabase(&database);
        stored.setSqlText(QStringLiteral("SELECT CUST_NO FROM ORDERS WHERE ORDER_NO = 10"));
        stored.open();
        QCOMPARE(stored.fieldByName(u"CUST_NO")->asInteger(), 2);
    }

    // Export to text opens the program's text-file window on the result,
    // Import the same window without one.
    // Print preview opens the program's preview on the active document's
    // report: Show makes its pages, Print comes on once they all are,
    // Ctrl+End goes to the last page and Escape closes it.  With two
    // documents the button offers the composite report too.
    void printPreviewShowsTheReport()
    {
        // programWindows() provides the preview window; without a result the Print button is off
        // and has no menu.
        Desktop d(m_database.get(), customerOrders, {}, programWindows());
        QToolButton *print = d.form->toolButton(DesktopButton::Print);
        QVERIFY(!print->isEnabled());
        QVERIFY(!print->menu());
        click(*d.form, DesktopButton::Execute);
        QVERIFY(print->isEnabled());
        int pages = -1;
        int shownLast = -1;
        bool missed = false;
        whenModal<QDialog>(
            [&](QDialog *window) {
                // Any other dialog that appears is rejected so it cannot block the test; only
                // PreviewForm is driven.
                if (window->objectName() != QStringLiteral("PreviewForm")) {
                    window->reject();
                    return;
                }
                auto *printBtn = window->findChild<QToolButton *>(QStringLiteral("PrintBtn"));
                QVERIFY(printBtn && !printBtn->isEnabled());
                window->findChild<QToolButton *>(QStringLiteral("ViewBtn"))->click();
                QTRY_VERIFY(printBtn->isEnabled());
                const QString count =
                    window->findChild<QLabel *>(QStringLiteral("PageCntLabel"))->text();
                // The first character of the page count label is skipped and the rest is read as
                // the number of pages.
                pages = count.mid(1).trimmed().toInt();
                QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
                shownLast =
                    window->findChild<QLineEdit *>(QStringLiteral("PageEdit"))->text().toInt();
                QTest::keyClick(window, Qt::Key_Escape);
            },
            &missed);
        click(*d.form, DesktopButton::Print);
        QVERIFY(!missed);
        QVERIFY(pages >= 1);
        QCOMPARE(shownLast, pages);
        // The active document is left with no generated report after the preview closes.
        QVERIFY(!d.controller->activeDoc()->GeneratedReport());

        // A second document turns the Print button into a menu; UpdateDesktopButtons is needed to
        // rebuild the buttons.
        d.controller->docs().NewDoc();
        d.controller->UpdateDesktopButtons();
        QVERIFY(print->menu());
        QStringList items;
        // Disabled actions get " (off)" added, so the expected list also asserts that both items
        // are enabled.
        for (QAction *a : print->menu()->actions())
            items << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        QCOMPARE(items, (QStringList{"composite report", "Report of active document"}));
    }

    // Printer setup: the page setup dialog comes preset with the document's
    // orientation; choosing another one changes the document and leaves it
    // unsaved, choosing the same one leaves it saved.
    void printerSetupSetsTheOrientation()
    {
        Desktop d(m_database.get(), customerOrders, {}, programWindows());
        click(*d.form, DesktopButton::Execute);
        TTolmarDoc &doc = *d.controller->activeDoc();
        // Saved is set first, so any later change of the flag comes from the printer setup alone.
        doc.Saved = true;
        bool missed = false;
        // Returns whether Landscape was already checked when the dialog opened, then clicks the
        // wanted orientation and accepts.
        const auto choose = [&](const QString &orientation) {
            bool presetLandscape = false;
            whenModal<QDialog>(
                [&](QDialog *dialog) {
                    for (QRadioButton *r : dialog->findChildren<QRadioButton *>()) {
                        // The & mnemonic marker is removed before comparing, since Qt button texts
                        // may carry one.
                        if (r->text().remove(u'&') == u"Landscape")
                            presetLandscape = r->isChecked();
                        if (r->text().remove(u'&') == orientation)
                            r->click();
                    }
                    dialog->accept();
                },
                &missed);
            QTest::mouseClick(d.form->toolButton(DesktopButton::PrintSetup), Qt::LeftButton);
            return presetLandscape;
        };
        QVERIFY(d.form->toolButton(DesktopButton::PrintSetup)->isEnabled());
        // Portrait on a portrait document: not preset to Landscape, orientation stays 0 and the
        // document stays saved.
        QVERIFY(!choose(QStringLiteral("Portrait")));
        QVERIFY(!missed);
        QCOMPARE(doc.Props.Orientation(), 0);
        QVERIFY(doc.Saved);
        // Landscape from portrait sets orientation 1 and clears Saved.
        QVERIFY(!choose(QStringLiteral("Landscape")));
        QCOMPARE(doc.Props.Orientation(), 1);
        QVERIFY(!doc.Saved);
        doc.Saved = true;
        // Now the dialog opens with Landscape checked; choosing it again leaves Saved true.
        QVERIFY(choose(QStringLiteral("Landscape")));
        QVERIFY(doc.Saved);
        QVERIFY(!missed);
    }

    void textFileWindowGetsTheResult_data()
    {
        QTest::addColumn<bool>("exporting");
        QTest::newRow("export") << true;
        QTest::newRow("import") << false;
    }
    void textFileWindowGetsTheResult()
    {
        QFETCH(bool, exporting);
        Desktop d(m_database.get(), customers, {}, programWindows());
        click(*d.form, DesktopButton::Execute);
        // Starts as the controller's query so the import case can only pass if the window really
        // reports no preview data set.
        DataSet *previewed = d.controller->query();
        QString title;
        bool missed = false;
        whenModal<TAsciiImportForm>(
            [&](TAsciiImportForm *window) {
                previewed = window->previewDataSet();
                title = window->windowTitle();
                window->close();
            },
            &missed);
        click(*d.form, exporting ? DesktopButton::ExportToASCII : DesktopButton::ImportFromAscii);
        QVERIFY(!missed);
        if (exporting) {
            QCOMPARE(previewed, d.controller->query());
            QCOMPARE(title, QStringLiteral("Export DB table to ASCII file"));
        } else {
            QCOMPARE(previewed, nullptr);
        }
        // Opening the text-file window, either way, leaves the query result open.
        QVERIFY(d.controller->queryOpen());
    }

    // A criterion with a parameter: Open table asks for it in the program's
    // prompt and runs with the value; Cancel leaves the result closed and
    // says so once.
    void parameterIsAskedAtOpenTable_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("answer");
        QTest::newRow("SQLite") << false << true;
        QTest::newRow("SQLite, cancelled") << false << false;
        QTest::newRow("dBASE folder") << true << true;
        QTest::newRow("dBASE folder, cancelled") << true << false;
    }
    void parameterIsAskedAtOpenTable()
    {
        QFETCH(bool, folder);
        QFETCH(bool, answer);
        // Only used as the dBASE folder; the SQLite rows ignore it.
        QTemporaryDir dir;
        TestDatabase shop(Backend::Sqlite);
        Database database(m_session.get());
        if (folder) {
            database.setDriverName(QStringLiteral("STANDARD"));
            database.setParams({QStringLiteral("PATH=") + dir.path()});
        } else {
            database.setDriverName(shop.driverName());
            database.setParams(shop.params().params);
        }
        database.setLoginPrompt(false);
        database.connect();
        // The folder case uses the folder table names and true as the third argument; the server
        // case the same calls as connectShop.
        test::makeShop(database, folder ? test::ShopNames::folder() : test::ShopNames::server(),
                       folder);
        // Folder tables carry the .DBF name, so the document refers to ORDERS.DBF there.
        const QString orders = folder ? QStringLiteral("ORDERS.DBF") : QStringLiteral("ORDERS");
        QueryWindows windows;
        windows.paramPrompt = promptDocumentParams;
        Desktop d(
            &database,
            [orders](TTolmarDoc &doc) {
                doc.AddTable(orders);
                placeColumn(doc, orders, "ORDER_NO");
                placeColumn(doc, orders, "AMOUNT")
                    ->SetCriteriaSQL({QStringLiteral("ORDERS.AMOUNT >= :\"Amount;FLOAT;AMT\"")});
            },
            {}, windows);
        bool missed = false;
        whenModal<InputDlgWindow>(
            [&](InputDlgWindow *window) {
                auto *edit = window->findChild<DlgEdit *>();
                QVERIFY(edit);
                // Escape cancels the prompt without a value, which leaves the result closed.
                if (!answer) {
                    QTest::keyClick(window, Qt::Key_Escape);
                    return;
                }
                edit->setText(QStringLiteral("100"));
                window->tryAccept();
            },
            &missed);
        QString told;
        // The message box handler is set up only for the cancelled rows, where one notice is
        // expected.
        if (!answer)
            whenModal<QMessageBox>([&](QMessageBox *box) {
                told = box->text();
                box->accept();
            });
        click(*d.form, DesktopButton::Execute);
        QVERIFY(!missed);
        if (answer) {
            QVERIFY(d.controller->queryOpen());
            QStringList numbers;
            Query &q = *d.controller->query();
            for (q.first(); !q.eof(); q.next())
                numbers << q.fieldByName(u"ORDER_NO")->asString();
            // Only orders 10 and 12 have an amount of at least 100, and they are expected in that
            // order.
            QCOMPARE(numbers, (QStringList{"10", "12"}));
            QVERIFY(told.isEmpty());
        } else {
            QVERIFY(!d.controller->queryOpen());
            QCOMPARE(d.form->grid()->model()->rowCount(), 0);
            QVERIFY2(told.contains(QStringLiteral("parameters were not given")), qPrintable(told));
        }
    }

    // The commander's Tolmar button opens the desktop; Edit QBE opens the
    // designer, where a table and its fields are placed; Open table shows
    // them, and closing the desktop hands the statement to the pane.
    void closingHandsTheStatementBack()
    {
        // A session of its own whose catalog has a SHOP alias on the shared SQLite shop's driver
        // and parameters.
        AliasCatalog catalog;
        catalog.set({QStringLiteral("SHOP"), m_shop->driverName(), m_shop->params().params});
        auto session = std::make_unique<Session>(catalog);
        registerBuiltinDrivers(session->drivers());
        // The commander keeps its settings in a file inside the test's temporary folder.
        Commander w(std::move(session), m_dir.filePath(QStringLiteral("commander.conf")));
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        // Choosing SHOP and then CUSTOMER in pane 0 gives the Tolmar button an alias and table to
        // start from.
        test::activate(w.form.pane(0).alias, QStringLiteral("SHOP"));
        test::activate(w.form.pane(0).tables, QStringLiteral("CUSTOMER"));
        // The program's own windows.
        w.form.setQueryWindows(programWindows());
        bool missedDesktop = false;
        bool missedDesigner = false;
        QStringList shown;
        QString asked;
        whenModal<TTolmarMainForm>(
            [&](TTolmarMainForm *form) {
                // A failed check leaves the window: it closes all the same.
                const auto closeAtEnd = qScopeGuard([form] {
                    if (form->isVisible())
                        form->close();
                });
                // The new document has no columns yet, so Open table is off until the designer has
                // placed some.
                QVERIFY(!form->toolButton(DesktopButton::Execute)->isEnabled());
                whenModal<TTolmarDesignerForm>(
                    [](TTolmarDesignerForm *designer) {
                        // MatchFixedString compares without case, so the entry is found whatever
                        // case the table list uses; its exact text is then used.
                        const int at = designer->tablesCombo()->findText(QStringLiteral("CUSTOMER"),
                                                                         Qt::MatchFixedString);
                        QVERIFY(at >= 0);
                        designer->tablesCombo()->setCurrentText(
                            designer->tablesCombo()->itemText(at));
                        TTolmarTable *customer = designer->controller().activeDoc()->FindTable(
                            designer->tablesCombo()->itemText(at));
                        QVERIFY(customer);
                        // Ctrl+Return on the table's grid places its fields in the document;
                        // Escape then closes the designer.
                        QTest::keyClick(designer->tableGrid(customer), Qt::Key_Return,
                                        Qt::ControlModifier);
                        QTest::keyClick(designer, Qt::Key_Escape);
                    },
                    &missedDesigner);
                click(*form, DesktopButton::EditQBE);
                click(*form, DesktopButton::Execute);
                shown = gridRows(form->grid());
                // The program's store is there: the unsaved work is asked
                // about, and No closes the window.
                whenModal<QMessageBox>([&asked](QMessageBox *box) {
                    asked = box->text();
                    box->button(QMessageBox::No)->click();
                });
                click(*form, DesktopButton::Close);
            },
            &missedDesktop);
        // The click opens the desktop modally, so the handlers above run and the call returns once
        // it is closed.
        QTest::mouseClick(w.form.pane(0).tolmarBtn, Qt::LeftButton);
        QVERIFY(!missedDesktop);
        QVERIFY(!missedDesigner);
        QCOMPARE(asked, QStringLiteral("Current work is not saved. Save?"));
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown.at(0).contains(QStringLiteral("Alder")));
        CommanderPane &pane = w.form.paneData(0);
        // After the desktop closes, the pane's own query is active and is the data set the pane
        // shows, holding the CUSTOMER rows.
        QVERIFY(pane.query().isActive());
        QCOMPARE(pane.dataSet(), &pane.query());
        QStringList names;
        for (pane.query().first(); !pane.query().eof(); pane.query().next())
            names << pane.query().fieldByName(u"NAME")->asString();
        names.sort();
        QCOMPARE(names, (QStringList{"Alder", "Birch", "Cedar"}));
    }
};

// Creates the application object and runs every private slot of TestDesktopWindow in order.
QTEST_MAIN(TestDesktopWindow)
#include "tst_desktopwindow.moc"
