// The Tolmar button of a pane, in a real window: the statement the query
// desktop hands back opens in the pane as "SQL Query" on SQLite and
// PostgreSQL, live when it can and read-only otherwise; its parameters are
// asked for; the pane follows an alias changed inside the desktop; Shift,
// a cancelled prompt and a statement that cannot be built leave the pane as
// it was.  The login the button asks for, which the text-file window
// shares.
#include "commander/commanderpane.h"
#include "commander/dorvaneform.h"
#include "commander/tolmarcommands.h"
#include "common/errors.h"
#include "common/registrystore.h"
#include "controls/recordview.h"
#include "dbaccess/usersettings.h"
#include "dbaccess/userstore.h"
#include "designer/designercontroller.h"
#include "designer/ui/designerform.h"
#include "designer/ui/tablegrid.h"
#include "desktop/tolmardesktop.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/dlgedit.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/session.h"
#include "panetestsupport.h"
#include "querydoc/shopfixture.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/tolmartable.h"
#include "querydoc/ui/iodialog.h"
#include "sqldriver/sqltestdatabase.h"
#include "support/modalscript.h"
#include "transfer/ui/asciiimportform.h"
#include "users/passwordcheckwindow.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace dorvane;
using namespace dorvane::test;
using dorvane::sqltest::Backend;
using dorvane::sqltest::TestDatabase;

namespace {

const QString kSqlQuery = QStringLiteral("SQL Query");

// The shop's tables, and on the second database one more table the first
// one does not have.
void fillShop(const TestDatabase &target, bool withExtra)
{
    Session session{AliasCatalog()};
    registerBuiltinDrivers(session.drivers());
    Database database(&session);
    database.setDriverName(target.driverName());
    database.setParams(target.params().params);
    database.setLoginPrompt(false);
    database.connect();
    makeShop(database, ShopNames::server(), false);
    if (withExtra)
        makeShopTable(database, QStringLiteral("EXTRA"),
                      {FieldDef("NOTE", FieldType::String, 20, true)}, QStringLiteral("NOTE"),
                      {{"elsewhere"}});
}

// The commander of the shop's aliases.
struct Window : CommanderWindow
{
    using CommanderWindow::CommanderWindow;

    // Opens an alias and a table of the left pane from its lists; a server
    // alias asks for the login, which is confirmed as it comes.
    void open(const QString &alias, const QString &table, bool login = false)
    {
        if (login)
            dialogtesting::whenModal<QDialog>([](QDialog *dialog) { dialog->accept(); });
        activate(widgets().alias, alias);
        activate(widgets().tables, table);
    }
};

QStringList sortedRows(DataSet &data)
{
    QStringList rows = shopRows(data);
    rows.sort();
    return rows;
}

} // namespace

// The Tolmar button's designer window; the query module's other windows
// stay out.
void setDesigner(TDorvaneForm &form,
                 std::function<void(TTolmarDocs &docs, TTolmarDesktop &launcher)> window)
{
    QueryWindows windows;
    windows.designer = std::move(window);
    form.setQueryWindows(windows);
}

class TestTolmarCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_shop;
    std::unique_ptr<TestDatabase> m_other;
    std::unique_ptr<TestDatabase> m_postgres;
    int m_windows = 0;

    std::unique_ptr<Session> shopSession() const
    {
        AliasCatalog catalog;
        catalog.set({QStringLiteral("SHOP"), m_shop->driverName(), m_shop->params().params});
        catalog.set({QStringLiteral("OTHER"), m_other->driverName(), m_other->params().params});
        if (m_postgres->unavailable().isEmpty())
            catalog.set(
                {QStringLiteral("PGSHOP"), m_postgres->driverName(), m_postgres->params().params});
        auto session = std::make_unique<Session>(catalog);
        registerBuiltinDrivers(session->drivers());
        return session;
    }

    // A window whose saved state is new: nothing is restored into it.
    std::unique_ptr<Window> window(const char *name)
    {
        const QString file = m_dir.filePath(
            QStringLiteral("%1-%2.conf").arg(QString::fromLatin1(name)).arg(++m_windows));
        auto w = std::make_unique<Window>(shopSession(), file);
        if (!QTest::qWaitForWindowExposed(&w->form))
            qWarning("the window was not exposed");
        return w;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // No users table unless a test sets one: the button then opens the
        // desktop without a login.
        usersettings::setUsersTable(QString(), QString());
        m_shop = std::make_unique<TestDatabase>(Backend::Sqlite);
        m_other = std::make_unique<TestDatabase>(Backend::Sqlite);
        m_postgres = std::make_unique<TestDatabase>(Backend::Postgres);
        QVERIFY2(m_shop->unavailable().isEmpty(), qPrintable(m_shop->unavailable()));
        fillShop(*m_shop, false);
        fillShop(*m_other, true);
        if (m_postgres->unavailable().isEmpty())
            fillShop(*m_postgres, false);
    }

    void statementInPane_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QStringList>("rows");

        const QStringList oneTable = {
            "SELECT \"CUST_NO\", \"NAME\"", "FROM \"CUSTOMER\"", "", "", "",
            "ORDER BY \"CUST_NO\""};
        const QStringList grouped = {"SELECT \"CUSTOMER\".\"NAME\", SUM(\"ORDERS\".\"AMOUNT\")",
                                     "FROM \"CUSTOMER\", \"ORDERS\"",
                                     "WHERE \"CUSTOMER\".\"CUST_NO\" = \"ORDERS\".\"CUST_NO\"",
                                     "GROUP BY \"CUSTOMER\".\"NAME\"",
                                     "",
                                     "ORDER BY \"CUSTOMER\".\"NAME\""};
        const QStringList oneTableRows = {"1|Alder", "2|Birch", "3|Cedar"};
        const QStringList groupedRows = {"Alder|230", "Birch|310", "Cedar|40"};
        for (bool pg : {false, true}) {
            const char *where = pg ? "PostgreSQL" : "SQLite";
            QTest::addRow("%s, one table opens live", where)
                << pg << oneTable << true << oneTableRows;
            QTest::addRow("%s, a grouped join opens read-only", where)
                << pg << grouped << false << groupedRows;
        }
    }

    void statementInPane()
    {
        QFETCH(bool, postgres);
        QFETCH(QStringList, lines);
        QFETCH(bool, live);
        QFETCH(QStringList, rows);
        if (postgres)
            DORVANE_REQUIRE(m_postgres->unavailable().isEmpty(), m_postgres->unavailable());

        auto w = window("statement");
        const QString alias = postgres ? QStringLiteral("PGSHOP") : QStringLiteral("SHOP");
        w->open(alias, QStringLiteral("CUSTOMER"), postgres);
        QCOMPARE(w->widgets().activeTable->text(), QStringLiteral("CUSTOMER"));

        w->form.tolmar().showStatement(0, lines, alias);
        CommanderPane &pane = w->pane();
        Query &query = pane.query();
        QCOMPARE(pane.dataSet(), &query);
        QVERIFY(query.isActive());
        QCOMPARE(query.isLive(), live);
        QCOMPARE(query.sql(), lines);
        QCOMPARE(shopRows(query), rows);
        QCOMPARE(w->widgets().activeTable->text(), kSqlQuery);
        QCOMPARE(w->widgets().statusTable->text(), kSqlQuery);
        QCOMPARE(w->widgets().dbPathLabel->text(), alias);
        QCOMPARE(w->widgets().recView->col3Caption(), QStringLiteral("2 Field(s)"));
        QVERIFY(pane.keyFields().isEmpty());
        QCOMPARE(w->widgets().grid->model()->columnCount(), 2);
        QVERIFY(columnOf(w->widgets().grid, QStringLiteral("NAME")) >= 0);
    }

    void parameterPrompt_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("answered") << true;
        QTest::newRow("cancelled") << false;
    }

    // The statement's parameter is asked for in the prompt window; a
    // cancelled prompt leaves the pane on the table it showed.
    void parameterPrompt()
    {
        QFETCH(bool, answer);
        auto w = window("prompt");
        w->open(QStringLiteral("SHOP"), QStringLiteral("CUSTOMER"));
        CommanderPane &pane = w->pane();

        bool missed = false;
        dialogtesting::whenModal<InputDlgWindow>(
            [&](InputDlgWindow *window) {
                auto *edit = window->findChild<DlgEdit *>();
                QVERIFY(edit);
                if (!answer) {
                    QTest::keyClick(window, Qt::Key_Escape);
                    return;
                }
                edit->setText(QStringLiteral("2"));
                window->tryAccept();
            },
            &missed);
        w->form.tolmar().showStatement(0,
                                       {"SELECT \"NAME\"", "FROM \"CUSTOMER\"",
                                        "WHERE \"CUST_NO\" = :\"Customer number;INTEGER;NO\"", "",
                                        "", ""},
                                       QStringLiteral("SHOP"));
        QVERIFY(!missed);
        if (answer) {
            QCOMPARE(pane.dataSet(), &pane.query());
            QCOMPARE(shopRows(pane.query()), QStringList{"Birch"});
            QCOMPARE(pane.query().sql().value(2), QStringLiteral("WHERE \"CUST_NO\" =  2 "));
            QCOMPARE(w->widgets().activeTable->text(), kSqlQuery);
        } else {
            QCOMPARE(pane.dataSet(), &pane.table());
            QVERIFY(pane.table().isActive());
            QVERIFY(!pane.query().isActive());
            QCOMPARE(pane.table().recordCount(), 3);
            QCOMPARE(w->widgets().activeTable->text(), QStringLiteral("CUSTOMER"));
        }
    }

    // A statement the database refuses: the error goes to the caller (the
    // button shows it), and the pane shows the query, closed, with the
    // statement kept for another try.
    void refusedStatementIsReported()
    {
        auto w = window("refused");
        w->open(QStringLiteral("SHOP"), QStringLiteral("CUSTOMER"));
        const QStringList lines = {"SELECT MISSING", "FROM \"CUSTOMER\"", "", "", "", ""};
        QVERIFY_THROWS_EXCEPTION(Error, w->form.tolmar().showStatement(0, lines, "SHOP"));
        Query &query = w->pane().query();
        QCOMPARE(w->pane().dataSet(), &query);
        QVERIFY(!query.isActive());
        QVERIFY(query.requestLive());
        QCOMPARE(query.sql(), lines);
        QCOMPARE(w->widgets().activeTable->text(), kSqlQuery);
    }

    void aliasChangedInDesktop_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("listed");
        QTest::newRow("an alias of the pane's list") << QStringLiteral("OTHER") << true;
        QTest::newRow("an alias added since the list was made")
            << QStringLiteral("ELSEWHERE") << false;
    }

    // The desktop left the pane's database on another alias: the pane
    // opens that alias (or, when its list does not have it, lists that
    // database's tables) and shows the statement there.
    void aliasChangedInDesktop()
    {
        QFETCH(QString, alias);
        QFETCH(bool, listed);
        auto w = window("alias");
        w->open(QStringLiteral("SHOP"), QStringLiteral("CUSTOMER"));
        if (!listed)
            w->session->aliases().set({alias, m_other->driverName(), m_other->params().params});
        QCOMPARE(w->widgets().alias->findItems(alias, Qt::MatchFixedString).isEmpty(), !listed);

        Database &database = w->pane().database();
        database.disconnect();
        database.setAliasName(alias);
        QVERIFY(database.connect());
        w->form.tolmar().showStatement(0, {"SELECT \"NOTE\"", "FROM \"EXTRA\"", "", "", "", ""},
                                       QStringLiteral("SHOP"));

        QCOMPARE(w->pane().dataSet(), &w->pane().query());
        QCOMPARE(shopRows(w->pane().query()), QStringList{"elsewhere"});
        QCOMPARE(w->widgets().activeTable->text(), kSqlQuery);
        QCOMPARE(w->widgets().dbPathLabel->text(), alias);
        QVERIFY(!w->widgets()
                     .tables->findItems(QStringLiteral("EXTRA"), Qt::MatchFixedString)
                     .isEmpty());
        const auto selected = w->widgets().alias->selectedItems();
        if (listed) {
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.first()->text(), alias);
        } else {
            QVERIFY(selected.isEmpty());
        }
    }

    // The button itself: enabled only with a designer window to open, the
    // desktop on the pane's database and tables, Shift keeping the pane,
    // and a statement that cannot be built shown as an error.
    void throughTheButton()
    {
        auto w = window("button");
        w->open(QStringLiteral("SHOP"), QStringLiteral("CUSTOMER"));
        QPushButton *button = w->widgets().tolmarBtn;
        QVERIFY(w->form.buttonRules(0).tolmar);
        QVERIFY(!button->isEnabled());

        enum class Build { Names, Nothing, Hidden };
        Build build = Build::Names;
        int opened = 0;
        setDesigner(w->form, [&](TTolmarDocs &docs, TTolmarDesktop &) {
            ++opened;
            QCOMPARE(docs.Context->Database, &w->pane().database());
            QVERIFY(docs.Context->TableNames->contains(QStringLiteral("ORDERS")));
            TTolmarDoc &doc = *docs.ActiveDoc();
            if (build == Build::Nothing)
                return;
            doc.AddTable(QStringLiteral("CUSTOMER"));
            TTolmarColumn *name = doc.AddColumn();
            name->SetSourceField(QStringLiteral("CUSTOMER"), QStringLiteral("NAME"));
            name->Visible = build == Build::Names;
        });
        w->form.UpdateButtons();
        QVERIFY(button->isEnabled());

        QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(opened, 1);
        QCOMPARE(w->pane().dataSet(), &w->pane().table());
        QCOMPARE(w->widgets().activeTable->text(), QStringLiteral("CUSTOMER"));

        build = Build::Hidden;
        QString error;
        dialogtesting::takeError(&error);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened, 2);
        QVERIFY(!error.isEmpty());
        QCOMPARE(w->pane().dataSet(), &w->pane().table());
        QVERIFY(w->pane().table().isActive());
        QCOMPARE(w->widgets().activeTable->text(), QStringLiteral("CUSTOMER"));

        // Leaving with nothing built shows the pane's query, closed while
        // the pane showed a table.
        build = Build::Nothing;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened, 3);
        QCOMPARE(w->pane().dataSet(), &w->pane().query());
        QVERIFY(!w->pane().query().isActive());
        QCOMPARE(w->widgets().activeTable->text(), kSqlQuery);

        build = Build::Names;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened, 4);
        QCOMPARE(w->pane().dataSet(), &w->pane().query());
        QCOMPARE(sortedRows(w->pane().query()), (QStringList{"Alder", "Birch", "Cedar"}));
        QCOMPARE(w->widgets().activeTable->text(), kSqlQuery);
        QCOMPARE(w->widgets().recView->col3Caption(), QStringLiteral("1 Field(s)"));

        QVERIFY(button->isEnabled());
    }

    // Find in a pane showing the grouped statement the desktop handed
    // back: a condition on the sum goes into HAVING, one on the grouped
    // name into WHERE; cleared, the statement is as it came.  A statement
    // handed back later is searched from its own lines.
    void findOnAGroupedStatement()
    {
        auto w = window("grouped");
        w->open(QStringLiteral("SHOP"), QStringLiteral("CUSTOMER"));
        bool withNameCriterion = false;
        setDesigner(w->form, [&](TTolmarDocs &docs, TTolmarDesktop &) {
            TTolmarDoc &doc = *docs.ActiveDoc();
            doc.AddTable(QStringLiteral("CUSTOMER"));
            doc.AddTable(QStringLiteral("ORDERS"))
                ->AddRelation(QStringLiteral("CUSTOMER"), QStringLiteral("CUST_NO"),
                              QStringLiteral("CUST_NO"));
            TTolmarColumn *name = doc.AddColumn();
            name->SetSourceField(QStringLiteral("CUSTOMER"), QStringLiteral("NAME"));
            name->Visible = true;
            name->SetGrouping(1);
            if (withNameCriterion)
                name->SetCriteriaSQL({QStringLiteral("CUSTOMER.NAME <> 'Cedar'")});
            TTolmarColumn *amount = doc.AddColumn();
            amount->SetSourceField(QStringLiteral("ORDERS"), QStringLiteral("AMOUNT"));
            amount->Visible = true;
            amount->SetGrouping(6);
        });
        w->form.UpdateButtons();
        QTest::mouseClick(w->widgets().tolmarBtn, Qt::LeftButton);
        Query &query = w->pane().query();
        QCOMPARE(w->pane().dataSet(), &query);
        QCOMPARE(sortedRows(query), (QStringList{"Alder|230", "Birch|310", "Cedar|40"}));
        const QStringList statement = query.sql();

        dialogtesting::ExceptionWindows errors;
        // Rows 0 and 1 of the find dialog: the name and the sum.
        auto find = [&](const QString &nameOp, const QString &name, const QString &sumOp,
                        const QString &sum) {
            bool missed = false;
            dialogtesting::whenModal<InputDlgWindow>(
                [&](InputDlgWindow *dialog) {
                    dialog->dialog().setCtrlValue(QStringLiteral("C0"), nameOp);
                    dialog->dialog().setCtrlValue(QStringLiteral("E0"), name);
                    dialog->dialog().setCtrlValue(QStringLiteral("C1"), sumOp);
                    dialog->dialog().setCtrlValue(QStringLiteral("E1"), sum);
                    dialog->tryAccept();
                },
                &missed);
            w->widgets().findBtn->click();
            QVERIFY(!missed);
        };
        find(QString(), QString(), QStringLiteral(">"), QStringLiteral("100"));
        QCOMPARE(errors.shown.size(), 0);
        QCOMPARE(sortedRows(query), (QStringList{"Alder|230", "Birch|310"}));
        QCOMPARE(query.sql().at(2), statement.at(2));
        QVERIFY2(query.sql().at(4).startsWith(QStringLiteral("HAVING (SUM(")),
                 qPrintable(query.sql().at(4)));
        find(QStringLiteral("<>"), QStringLiteral("alder"), QStringLiteral(">"),
             QStringLiteral("100"));
        QCOMPARE(errors.shown.size(), 0);
        QCOMPARE(sortedRows(query), QStringList{"Birch|310"});
        find(QString(), QString(), QString(), QString());
        QCOMPARE(query.sql(), statement);
        QCOMPARE(sortedRows(query), (QStringList{"Alder|230", "Birch|310", "Cedar|40"}));

        // A search on, then another statement from the desktop: its own
        // WHERE line (a criterion now) is the base of the next search.
        find(QString(), QString(), QStringLiteral(">"), QStringLiteral("100"));
        withNameCriterion = true;
        QTest::mouseClick(w->widgets().tolmarBtn, Qt::LeftButton);
        const QStringList second = query.sql();
        QVERIFY(second != statement);
        QCOMPARE(sortedRows(query), (QStringList{"Alder|230", "Birch|310"}));
        find(QString(), QString(), QStringLiteral("<"), QStringLiteral("300"));
        QCOMPARE(errors.shown.size(), 0);
        QCOMPARE(query.sql().at(2), second.at(2));
        QCOMPARE(sortedRows(query), QStringList{"Alder|230"});
    }

    void throughTheDesigner_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }

    // The program's own designer window behind the button: a table placed
    // and all its fields made columns by the keyboard; closing it shows the
    // rows in the pane.
    void throughTheDesigner()
    {
        QFETCH(bool, postgres);
        if (postgres)
            DORVANE_REQUIRE(m_postgres->unavailable().isEmpty(), m_postgres->unavailable());
        auto w = window("designer");
        const QString alias = postgres ? QStringLiteral("PGSHOP") : QStringLiteral("SHOP");
        w->open(alias, QStringLiteral("CUSTOMER"), postgres);
        setDesigner(w->form, [](TTolmarDocs &docs, TTolmarDesktop &launcher) {
            DesignerWindowOptions options;
            options.showClosingError = false;
            runDesignerWindow(docs, qobject_cast<QWidget *>(launcher.parent()), options);
        });
        w->form.UpdateButtons();
        bool missed = false;
        dialogtesting::whenModal<TTolmarDesignerForm>(
            [](TTolmarDesignerForm *form) {
                const int at =
                    form->tablesCombo()->findText(QStringLiteral("CUSTOMER"), Qt::MatchFixedString);
                QVERIFY(at >= 0);
                form->tablesCombo()->setCurrentText(form->tablesCombo()->itemText(at));
                TTolmarTable *customer =
                    form->controller().activeDoc()->FindTable(form->tablesCombo()->itemText(at));
                QVERIFY(customer);
                QTest::keyClick(form->tableGrid(customer), Qt::Key_Return, Qt::ControlModifier);
                QTest::keyClick(form, Qt::Key_Escape);
            },
            &missed);
        QTest::mouseClick(w->widgets().tolmarBtn, Qt::LeftButton);
        QVERIFY(!missed);
        QCOMPARE(w->pane().dataSet(), &w->pane().query());
        QVERIFY(w->pane().query().isActive());
        Query &query = w->pane().query();
        QStringList names;
        for (query.first(); !query.eof(); query.next())
            names << query.fieldByName(u"NAME")->asString();
        names.sort();
        QCOMPARE(names, (QStringList{"Alder", "Birch", "Cedar"}));
        QCOMPARE(w->widgets().activeTable->text(), kSqlQuery);
    }

    // With a users table set, the run's first press shows the login, and
    // the launcher keeps who logged in; later presses ask no more.
    void firstPressLogsIn()
    {
        makeUsersTable(QStringLiteral("users"));
        const auto noUsers = qScopeGuard([] { usersettings::setUsersTable(QString(), QString()); });
        auto w = window("login");
        w->open(QStringLiteral("SHOP"), QStringLiteral("CUSTOMER"));
        QStringList users;
        setDesigner(w->form, [&](TTolmarDocs &, TTolmarDesktop &launcher) {
            users.append(launcher.user().loggedIn ? launcher.user().userName : QString());
        });
        w->form.UpdateButtons();
        {
            // An owner's first OK shows the login again with Administration
            // on; the second logs in.
            const auto login = [](QWidget *window) {
                auto *check = qobject_cast<PasswordCheckWindow *>(window);
                QVERIFY(check);
                check->nameEdit()->setText(QStringLiteral("boss"));
                check->passwordEdit()->setText(QStringLiteral("SECRET7"));
                check->okButton()->click();
            };
            ModalScript script({login, login});
            QTest::mouseClick(w->widgets().tolmarBtn, Qt::LeftButton, Qt::ShiftModifier);
            QCOMPARE(script.done(), 2);
            QTest::mouseClick(w->widgets().tolmarBtn, Qt::LeftButton, Qt::ShiftModifier);
            QCOMPARE(script.done(), 2);
        }
        QCOMPARE(users, (QStringList{"Boss", "Boss"}));
    }

    // The text-file window keeps its templates under the same login: the
    // run's first press of its button (Ctrl+T) asks for it and the window's store gets the user;
    // the Tolmar button then asks no more.  A login refused every time
    // opens no window.
    void textFileWindowLogsIn()
    {
        makeUsersTable(QStringLiteral("users-ascii"));
        const auto noUsers = qScopeGuard([] { usersettings::setUsersTable(QString(), QString()); });
        const auto login = [](const char *password) {
            return [password](QWidget *window) {
                auto *check = qobject_cast<PasswordCheckWindow *>(window);
                if (!check) {
                    qobject_cast<QDialog *>(window)->reject();
                    QFAIL("the login did not come first");
                }
                check->nameEdit()->setText(QStringLiteral("boss"));
                check->passwordEdit()->setText(QLatin1String(password));
                check->okButton()->click();
            };
        };
        {
            auto refused = window("ascii-refused");
            bool opened = false;
            ModalScript script(
                {login("wrong"), [](QWidget *w) { qobject_cast<QMessageBox *>(w)->accept(); },
                 login("wrong"), [](QWidget *w) { qobject_cast<QMessageBox *>(w)->accept(); },
                 [&](QWidget *w) {
                     opened = true;
                     qobject_cast<QDialog *>(w)->reject();
                 }});
            refused->form.findChild<QToolButton *>(QStringLiteral("AsciiBtn"))->click();
            QCOMPARE(script.done(), 4);
            QVERIFY(!opened);
        }
        auto w = window("ascii-login");
        std::optional<UserSession> storeUser;
        ModalScript script({login("SECRET7"), login("secret7"), [&](QWidget *window) {
                                auto *ascii = qobject_cast<TAsciiImportForm *>(window);
                                QVERIFY(ascii);
                                storeUser = ascii->storeDialog().user;
                                ascii->close();
                            }});
        w->form.findChild<QToolButton *>(QStringLiteral("AsciiBtn"))->click();
        QCOMPARE(script.done(), 3);
        QVERIFY(storeUser && storeUser->loggedIn);
        QCOMPARE(storeUser->userName, QStringLiteral("Boss"));
        QCOMPARE(storeUser->usersTable, QStringLiteral("USERS"));
        w->open(QStringLiteral("SHOP"), QStringLiteral("CUSTOMER"));
        QStringList users;
        setDesigner(w->form, [&](TTolmarDocs &, TTolmarDesktop &launcher) {
            users.append(launcher.user().userName);
        });
        w->form.UpdateButtons();
        QTest::mouseClick(w->widgets().tolmarBtn, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(script.done(), 3);
        QCOMPARE(users, QStringList{"Boss"});
    }

private:
    // A users table of one owner, Boss (password Secret7), in a folder of
    // its own, named by the settings.
    void makeUsersTable(const QString &name)
    {
        const QString folder = m_dir.filePath(name);
        QVERIFY(QDir().mkpath(folder));
        {
            Session session{AliasCatalog()};
            registerBuiltinDrivers(session.drivers());
            std::unique_ptr<Database> db = usersettings::usersDatabase(session, folder);
            db->connect();
            UserStore::createTable(*db, QStringLiteral("USERS"));
            UserStore store(*db, QStringLiteral("USERS"));
            store.addUser({QStringLiteral("Boss"), QStringLiteral("Secret7"), kPriorityOwner,
                           kTaskGroupTolmar, 0, 0});
            QVERIFY(
                store.login(QStringLiteral("boss"), QStringLiteral("SECRET7"), kTaskGroupTolmar));
        }
        usersettings::setUsersTable(folder, QStringLiteral("USERS"));
    }
};

QTEST_MAIN(TestTolmarCommands)
#include "tst_tolmarcommands.moc"
