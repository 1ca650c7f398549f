// The query desktop's window on a real SQLite shop, offscreen: its buttons,
// the grid and record view, Open table, the totals hint, Find through the
// find dialog, export through the save dialog, and the statement handed
// back to the commander's pane when the window closes.
#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "commander/panetestsupport.h"
#include "common/registrystore.h"
#include "controls/myrecordcount.h"
#include "controls/pictlookupgrid.h"
#include "controls/recordview.h"
#include "dbaccess/usersettings.h"
#include "designer/designercontroller.h"
#include "designer/ui/designerform.h"
#include "designer/ui/tablegrid.h"
#include "desktop/desktopcontroller.h"
#include "desktop/tolmardesktop.h"
#include "desktop/ui/desktopform.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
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

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace dorvane;
using dialogtesting::whenModal;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;

namespace {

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
    doc.AddTable("ORDERS")->AddRelation("CUSTOMER", "CUST_NO", "CUST_NO");
    placeColumn(doc, "CUSTOMER", "LAST NAME");
    placeColumn(doc, "ORDERS", "AMOUNT")->Caption = QStringLiteral("Amount");
}

void customers(TTolmarDoc &doc)
{
    doc.AddTable("CUSTOMER");
    placeColumn(doc, "CUSTOMER", "CUST_NO");
    placeColumn(doc, "CUSTOMER", "NAME");
}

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
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString().trimmed();
        rows << cells.join(u'|');
    }
    rows.sort();
    return rows;
}

void click(TTolmarMainForm &form, DesktopButton button)
{
    QToolButton *b = form.toolButton(button);
    QVERIFY(b);
    QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The commander on a session of its own, closed before the session goes.
struct Commander
{
    std::unique_ptr<Session> session;
    RegistryStore registry;
    TDorvaneForm form;

    Commander(std::unique_ptr<Session> s, const QString &registryFile)
        : session(std::move(s)), registry(registryFile), form(registry, session.get())
    {
        form.show();
    }
    ~Commander() { form.close(); }
};

// Notes every progress window shown: its title and whether it blocks the
// rest of the program.
class ProgressWatch : public QObject
{
public:
    QStringList titles;
    bool allBlocking = true;

    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *progress = qobject_cast<QProgressDialog *>(watched)) {
                titles << progress->windowTitle();
                allBlocking = allBlocking && progress->windowModality() == Qt::ApplicationModal;
            }
        }
        return false;
    }
};

} // namespace

class TestDesktopWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<TestDatabase> m_shop;
    std::unique_ptr<Database> m_database;

    // The launcher and controller a window is opened over, with the active
    // document built by fill.
    struct Desktop
    {
        TTolmarDesktop launcher;
        std::unique_ptr<DesktopController> controller;
        std::unique_ptr<TTolmarMainForm> form;

        Desktop(Database *database, const std::function<void(TTolmarDoc &)> &fill,
                DesktopWindowOptions options = {})
        {
            launcher.setDatabase(database);
            controller = std::make_unique<DesktopController>(launcher);
            if (fill)
                fill(*controller->activeDoc());
            controller->UpdateDesktopButtons();
            form = std::make_unique<TTolmarMainForm>(*controller, nullptr, std::move(options));
            controller->setUi(form.get());
            form->show();
            if (!QTest::qWaitForWindowExposed(form.get()))
                qWarning("the desktop window was not exposed");
        }
        ~Desktop()
        {
            controller->setUi(nullptr);
            form.reset();
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // No users table: the Tolmar button opens the desktop without a
        // login.
        usersettings::setUsersTable(QString(), QString());
        m_session = std::make_unique<Session>(AliasCatalog());
        registerBuiltinDrivers(m_session->drivers());
        m_shop = std::make_unique<TestDatabase>(Backend::Sqlite);
        QVERIFY2(m_shop->unavailable().isEmpty(), qPrintable(m_shop->unavailable()));
        m_database = std::make_unique<Database>(m_session.get());
        m_database->setDriverName(m_shop->driverName());
        m_database->setParams(m_shop->params().params);
        m_database->setLoginPrompt(false);
        m_database->connect();
        test::makeShop(*m_database, test::ShopNames::server(), false);
    }

    void cleanup()
    {
        TTolmarDesktop::setDesktopWindow(nullptr);
        TTolmarDesktop::setDesignerWindow(nullptr);
    }

    void buttonStates_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("beforeRun");
        QTest::addColumn<bool>("afterRun");
        using B = DesktopButton;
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
        row(B::ExportToASCII, "Export DB table to ASCII file", false, false);
        row(B::ImportFromAscii, "Import ASCII file to the database", false, false);
        row(B::Print, "Print preview", false, false);
        row(B::ReportEdit, "Report editor", false, false);
        row(B::Group, "Print gruping", false, false);
        row(B::PrintSetup, "Printer setup", false, false);
        row(B::MemoSearch, "Search memo fields", false, false);
    }

    // One live table: what each button offers before and after Open table.
    void buttonStates()
    {
        QFETCH(int, button);
        QFETCH(QString, hint);
        QFETCH(bool, beforeRun);
        QFETCH(bool, afterRun);
        Desktop d(m_database.get(), customers);
        QToolButton *b = d.form->toolButton(DesktopButton(button));
        QVERIFY(b);
        if (!hint.isEmpty())
            QCOMPARE(b->toolTip(), hint);
        QCOMPARE(b->isEnabled(), beforeRun);
        QCOMPARE(d.form->windowTitle(), QStringLiteral("Tolmar Desktop"));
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
        options.showHelp = [&](QWidget *, const QString &p) { page = p; };
        Desktop d(m_database.get(), customers, options);
        QVERIFY(d.form->toolButton(DesktopButton::Help)->isVisibleTo(d.form.get()));
        click(*d.form, DesktopButton::Help);
        QCOMPARE(page, QStringLiteral("desktop.html"));
        QVERIFY(QFileInfo::exists(qEnvironmentVariable("DORVANE_TEST_DATA") +
                                  QStringLiteral("/../../docs/help/desktop.html")));
    }

    // Open table runs the two-table document into the grid, the counter
    // and the record view; a picture of the window is kept for review.
    void openTableShowsTheResult()
    {
        Desktop d(m_database.get(), customerOrders);
        d.controller->activeDoc()->Props.Caption = QStringLiteral("Orders by name");
        click(*d.form, DesktopButton::Execute);
        TPictLookupGrid *grid = d.form->grid();
        QCOMPARE(grid->dataSet(), d.controller->query());
        QCOMPARE(columnTitles(grid), (QStringList{"LAST_NAME", "Amount"}));
        QCOMPARE(gridRows(grid),
                 (QStringList{"Dvorak|40", "Novak|250", "Novak|60", "Smith|150", "Smith|80"}));
        QCOMPARE(d.form->recordCount()->text(), QStringLiteral("1 / 5  "));
        QCOMPARE(d.form->recordView()->col2Caption(), QStringLiteral("2 Field(s)"));
        QCOMPARE(d.form->windowTitle(), QStringLiteral("Tolmar Desktop -  [Orders by name]"));
        // Titles are red.
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::red));

        QImage image(d.form->size(), QImage::Format_ARGB32);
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
            doc.Columns(1)->Lookup.Sum = true;
            doc.Columns(1)->Lookup.Cnt = true;
        });
        click(*d.form, DesktopButton::Execute);
        Query check;
        check.setDatabase(m_database.get());
        check.setSqlText(QStringLiteral("SELECT SUM(AMOUNT), COUNT(*) FROM ORDERS"));
        check.open();
        const QString expected = QStringLiteral("Sum=\t%1\r\n\r\n\r\n\r\nCount=\t%2\r\n")
                                     .arg(check.field(0)->asFloat(), 0, 'f', 5)
                                     .arg(check.field(1)->asInteger());
        TPictLookupGrid *grid = d.form->grid();
        const QModelIndex amount = grid->model()->index(2, 1);
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(amount).center());
        QCOMPARE(d.form->totalsHintText(), expected);
        QVERIFY(d.form->totalsHint() && d.form->totalsHint()->isVisible());
        QCOMPARE(d.form->totalsHint()->size(), QSize(260, 75));
        QVERIFY(d.form->totalsHint()->text().startsWith(QStringLiteral("Sum= 580.00000")));
        // The next click takes the hint away; a text column has no totals,
        // so no new hint comes.
        const QModelIndex name = grid->model()->index(0, 0);
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(name).center());
        QVERIFY(!d.form->totalsHint()->isVisible());
        // Left alone, the hint goes after its reading time.
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(amount).center());
        QVERIFY(d.form->totalsHint()->isVisible());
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
        QVERIFY(hint->heightForWidth(hint->width()) <= hint->height());
    }

    // Find: the real dialog gets a condition on the amount; only the rows
    // that meet it stay.
    void findNarrowsTheRows()
    {
        Desktop d(m_database.get(), customerOrders);
        click(*d.form, DesktopButton::Execute);
        bool missed = false;
        whenModal<InputDlgWindow>(
            [](InputDlgWindow *w) {
                w->dialog().setCtrlValue(QStringLiteral("C1"), QStringLiteral(">"));
                w->dialog().setCtrlValue(QStringLiteral("E1"), QStringLiteral("100"));
                w->tryAccept();
            },
            &missed);
        click(*d.form, DesktopButton::Find);
        QVERIFY(!missed);
        QCOMPARE(d.controller->whereAddition(), QStringLiteral("ORDERS.AMOUNT > 100.0"));
        QCOMPARE(gridRows(d.form->grid()), (QStringList{"Novak|250", "Smith|150"}));
        QCOMPARE(d.form->recordCount()->text(), QStringLiteral("1 / 2  "));
    }

    // Export through the window's own save dialog into a dBASE table.
    void exportThroughTheSaveDialog()
    {
        DesktopWindowOptions options;
        options.fileDialogOptions = QFileDialog::DontUseNativeDialog;
        Desktop d(m_database.get(), customers, options);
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
        TestDatabase shop(Backend::Sqlite);
        Database database(m_session.get());
        database.setDriverName(shop.driverName());
        database.setParams(shop.params().params);
        database.setLoginPrompt(false);
        database.connect();
        test::makeShop(database, test::ShopNames::server(), false);
        Desktop d(&database, customers);
        click(*d.form, DesktopButton::Execute);
        QCOMPARE(d.form->grid()->model()->rowCount(), 3);
        QString question;
        whenModal<QMessageBox>([&](QMessageBox *box) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        ProgressWatch watch;
        click(*d.form, DesktopButton::DeleteAll);
        QCOMPARE(question, QStringLiteral("You choose to delete all rows. Are you sure?"));
        QCOMPARE(watch.titles, QStringList{QStringLiteral("Deleting...")});
        QVERIFY(watch.allBlocking);
        QCOMPARE(d.form->grid()->model()->rowCount(), 0);
        Query left;
        left.setDatabase(&database);
        left.setSqlText(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER"));
        left.open();
        QCOMPARE(left.field(0)->asInteger(), 0);
    }

    // The commander's Tolmar button opens the desktop; Edit QBE opens the
    // designer, where a table and its fields are placed; Open table shows
    // them, and closing the desktop hands the statement to the pane.
    void closingHandsTheStatementBack()
    {
        AliasCatalog catalog;
        catalog.set({QStringLiteral("SHOP"), m_shop->driverName(), m_shop->params().params});
        auto session = std::make_unique<Session>(catalog);
        registerBuiltinDrivers(session->drivers());
        Commander w(std::move(session), m_dir.filePath(QStringLiteral("commander.conf")));
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        test::activate(w.form.pane(0).alias, QStringLiteral("SHOP"));
        test::activate(w.form.pane(0).tables, QStringLiteral("CUSTOMER"));
        TTolmarDesktop::setDesignerWindow([](TTolmarDocs &docs, TTolmarDesktop &launcher) {
            DesignerWindowOptions options;
            options.showClosingError = false;
            runDesignerWindow(docs, qobject_cast<QWidget *>(launcher.parent()), options);
        });
        TTolmarDesktop::setDesktopWindow([](DesktopController &controller) {
            runDesktopWindow(controller, qobject_cast<QWidget *>(controller.launcher().parent()));
        });
        w.form.UpdateButtons();
        bool missedDesktop = false;
        bool missedDesigner = false;
        QStringList shown;
        whenModal<TTolmarMainForm>(
            [&](TTolmarMainForm *form) {
                // A failed check leaves the window: it closes all the same.
                const auto closeAtEnd = qScopeGuard([form] {
                    if (form->isVisible())
                        form->close();
                });
                QVERIFY(!form->toolButton(DesktopButton::Execute)->isEnabled());
                whenModal<TTolmarDesignerForm>(
                    [](TTolmarDesignerForm *designer) {
                        const int at = designer->tablesCombo()->findText(QStringLiteral("CUSTOMER"),
                                                                         Qt::MatchFixedString);
                        QVERIFY(at >= 0);
                        designer->tablesCombo()->setCurrentText(
                            designer->tablesCombo()->itemText(at));
                        TTolmarTable *customer = designer->controller().activeDoc()->FindTable(
                            designer->tablesCombo()->itemText(at));
                        QVERIFY(customer);
                        QTest::keyClick(designer->tableGrid(customer), Qt::Key_Return,
                                        Qt::ControlModifier);
                        QTest::keyClick(designer, Qt::Key_Escape);
                    },
                    &missedDesigner);
                click(*form, DesktopButton::EditQBE);
                click(*form, DesktopButton::Execute);
                shown = gridRows(form->grid());
                click(*form, DesktopButton::Close);
            },
            &missedDesktop);
        QTest::mouseClick(w.form.pane(0).tolmarBtn, Qt::LeftButton);
        QVERIFY(!missedDesktop);
        QVERIFY(!missedDesigner);
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown.at(0).contains(QStringLiteral("Alder")));
        CommanderPane &pane = w.form.paneData(0);
        QVERIFY(pane.query().isActive());
        QCOMPARE(pane.dataSet(), &pane.query());
        QStringList names;
        for (pane.query().first(); !pane.query().eof(); pane.query().next())
            names << pane.query().fieldByName(u"NAME")->asString();
        names.sort();
        QCOMPARE(names, (QStringList{"Alder", "Birch", "Cedar"}));
    }
};

QTEST_MAIN(TestDesktopWindow)
#include "tst_desktopwindow.moc"
