// The login and administration windows on a real SQLite users table,
// offscreen: the administration as owner and as administrator, rights
// boxes and masks, the first owner of an empty table, the login with its
// attempts, and the login of the first Tolmar press with the conversion of
// a plain table.

#include "common/errors.h"
#include "controls/dblookupgrid.h"
#include "controls/lookupmaster.h"
#include "controls/myrecordcount.h"
#include "dbaccess/usersettings.h"
#include "dialogs/inputdlgwindow.h"
#include "engine/table.h"
#include "support/modalscript.h"
#include "userfixture.h"
#include "users/passwordcheckwindow.h"
#include "users/passworddesk.h"
#include "users/passworddlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace dorvane;
using namespace usertest;
using namespace dorvane::test;

namespace {

const QStringList kRights = {"EDIT;Edit documents", "DEL;Delete documents", "PRN;Print"};

QString screenshotPath(const QString &name)
{
    QString dir = qEnvironmentVariable("DORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

// Fills the edits of an input dialog in order and presses OK.
ModalScript::Step fillInput(const QStringList &values)
{
    return [values](QWidget *w) {
        auto *window = qobject_cast<InputDlgWindow *>(w);
        QVERIFY(window);
        const QList<QLineEdit *> edits = window->findChildren<QLineEdit *>();
        for (int i = 0; i < values.size() && i < edits.size(); ++i)
            edits[i]->setText(values[i]);
        window->okButton()->click();
    };
}

ModalScript::Step login(const QString &name, const QString &password)
{
    return [name, password](QWidget *w) {
        auto *window = qobject_cast<PasswordCheckWindow *>(w);
        QVERIFY(window);
        window->nameEdit()->setText(name);
        window->passwordEdit()->setText(password);
        window->okButton()->click();
    };
}

// Works a window of the kind with act, which checks as it goes; a window of
// another kind, or one whose check failed, is cancelled, so that the test
// ends instead of waiting for it.
template <typename Window> ModalScript::Step checked(std::function<void(Window *)> act)
{
    return [act](QWidget *w) {
        auto *window = qobject_cast<Window *>(w);
        if (window)
            act(window);
        if (!window || QTest::currentTestFailed())
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
                dialog->reject();
        QVERIFY2(window, "another window came up");
    };
}

ModalScript::Step answer(QMessageBox::StandardButton button, QString *text = nullptr)
{
    return [button, text](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        if (text)
            *text = box->text();
        box->button(button)->click();
    };
}

} // namespace

class TestPasswordDesk : public QObject
{
    Q_OBJECT

    std::unique_ptr<UserDatabase> m_u;
    std::unique_ptr<UserStore> m_store;

    UserSession sessionOf(const QString &name, const QString &password)
    {
        std::optional<UserSession> s = m_store->login(name, password, 15);
        return s ? *s : UserSession();
    }

private slots:
    void init()
    {
        m_u = std::make_unique<UserDatabase>(Kind::Sqlite);
        UserStore::createTable(m_u->db(), QStringLiteral("users"));
        m_store = std::make_unique<UserStore>(m_u->db(), QStringLiteral("users"));
        m_store->addUser({QStringLiteral("Boss"), QStringLiteral("bosspw"), 0, 15, 0, 0});
        m_store->addUser({QStringLiteral("Ann"), QStringLiteral("annpw"), 1, 15, 7, 1});
        m_store->addUser({QStringLiteral("Uwe"), QStringLiteral("uwepw"), 2, 15, 0, 0});
    }
    void cleanup()
    {
        m_store.reset();
        m_u.reset();
    }

    // As owner: every user, the Owner choice, every box; an owner's masks
    // stay -1 whatever is clicked; a user added in the grid is stored with
    // the next ID and can log in.
    void asOwner()
    {
        const UserSession boss = sessionOf(QStringLiteral("boss"), QStringLiteral("bosspw"));
        QVERIFY(boss.loggedIn);
        TPasswordDesk desk(*m_store, boss, 15, parseAccessRights(kRights));
        desk.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desk));
        QCOMPARE(desk.users().recordCount(), 3);
        QCOMPARE(desk.priorityLevel()->count(), 3);
        QCOMPARE(desk.priorityLevel()->itemText(0), QStringLiteral("Owner"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(desk.rightBox(i)->isEnabled() && desk.grantBox(i)->isEnabled());
        QVERIFY(desk.users().locate(QStringLiteral("Name"), QStringLiteral("Boss")));
        QVERIFY(desk.rightBox(1)->isChecked());
        desk.rightBox(1)->click();
        QCOMPARE(desk.users().fieldByName(u"AccessRights")->asInteger(), -1);
        QVERIFY(desk.rightBox(1)->isChecked());

        QVERIFY(desk.users().locate(QStringLiteral("Name"), QStringLiteral("Uwe")));
        desk.rightBox(1)->click();
        desk.grantBox(2)->click();
        QCOMPARE(desk.users().fieldByName(u"AccessRights")->asInteger(), 2);
        QCOMPARE(desk.users().fieldByName(u"TransferAR")->asInteger(), 4);

        desk.users().append();
        desk.users().fieldByName(u"Name")->setAsString(QStringLiteral("Neu"));
        desk.choosePriority(kPriorityAdministrator);
        desk.setPassword(QStringLiteral("neupw"));
        QCOMPARE(desk.recordCount()->text(), QStringLiteral("Row 4 of 4"));
        desk.grab().save(screenshotPath(QStringLiteral("users-password-desktop-owner.png")));
        if (desk.users().state() == DataSetState::Insert)
            desk.users().post();
        // Given only a name and a password, a new user is a plain user of
        // this application.
        desk.users().append();
        desk.users().fieldByName(u"Name")->setAsString(QStringLiteral("Plain"));
        desk.setPassword(QStringLiteral("plainpw"));
        desk.users().post();
        desk.closeButton()->click();
        QVERIFY(!desk.isVisible());
        const std::optional<UserSession> plain =
            m_store->login(QStringLiteral("plain"), QStringLiteral("PLAINPW"), 15);
        QVERIFY(plain);
        QCOMPARE(plain->priority, kPriorityUser);
        QCOMPARE(plain->accessRights, 0);
        QVERIFY(!m_store->login(QStringLiteral("plain"), QStringLiteral("PLAINPW"), 3));
        const std::optional<UserSession> neu =
            m_store->login(QStringLiteral("NEU"), QStringLiteral("NEUPW"), 3);
        QVERIFY(neu);
        QCOMPARE(neu->userId, 4);
        QCOMPARE(neu->priority, kPriorityAdministrator);
        const UserRecord uwe = m_store->users()[2];
        QCOMPARE(uwe.accessRights, 2);
        QCOMPARE(uwe.transferAR, 4);
    }

    // As administrator: no owner shown, no Owner choice, only the boxes of
    // the rights he may grant; a name another user has is refused and the
    // window stays open.
    void asAdministrator()
    {
        const UserSession ann = sessionOf(QStringLiteral("ann"), QStringLiteral("annpw"));
        TPasswordDesk desk(*m_store, ann, 15, parseAccessRights(kRights));
        desk.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desk));
        QCOMPARE(desk.users().recordCount(), 2);
        QVERIFY(!desk.users().locate(QStringLiteral("Name"), QStringLiteral("Boss")));
        QCOMPARE(desk.priorityLevel()->count(), 2);
        QCOMPARE(desk.priorityLevel()->findText(QStringLiteral("Owner")), -1);
        QVERIFY_THROWS_EXCEPTION(Error, desk.choosePriority(kPriorityOwner));
        QVERIFY(desk.rightBox(0)->isEnabled() && desk.grantBox(0)->isEnabled());
        QVERIFY(!desk.rightBox(1)->isEnabled() && !desk.grantBox(2)->isEnabled());
        desk.grab().save(screenshotPath(QStringLiteral("users-password-desktop-admin.png")));

        desk.users().append();
        desk.users().fieldByName(u"Name")->setAsString(QStringLiteral("uwe"));
        desk.setPassword(QStringLiteral("x"));
        ModalScript script({[](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); }});
        desk.closeButton()->click();
        QVERIFY(desk.isVisible());
        desk.users().cancel();
        desk.closeButton()->click();
        QVERIFY(!desk.isVisible());
        QCOMPARE(m_store->users().size(), 3);
    }

    // A name typed into the grid that is longer than a user name may be is
    // refused, naming the limit, before the field would keep it: nothing is
    // stored.  The table here was made elsewhere with a Name field of 30,
    // which the grid's editor takes, while the login window takes 15.  A
    // name that fits is stored whole.
    void longNameRefused()
    {
        FieldDefs defs = UserStore::newTableFields();
        defs[1].size = 30;
        m_u->db().connection()->createTable(QStringLiteral("wide"), defs,
                                            UserStore::newTableIndexes());
        UserStore wide(m_u->db(), QStringLiteral("wide"));
        wide.addUser({QStringLiteral("Boss"), QStringLiteral("bosspw"), kPriorityOwner, 15});
        const UserSession boss = *wide.login(QStringLiteral("boss"), QStringLiteral("bosspw"), 15);
        TPasswordDesk desk(wide, boss, 15, {});
        desk.show();
        QVERIFY(QTest::qWaitForWindowExposed(&desk));
        TDBLookupGrid *grid = desk.grid();
        int nameColumn = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->fieldAt(c) && grid->fieldAt(c)->fieldName() == QLatin1String("Name"))
                nameColumn = c;
        }
        QVERIFY(nameColumn >= 0);
        const auto typeName = [&](const QString &name) {
            desk.users().append();
            desk.setPassword(QStringLiteral("maxpw"));
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(grid->currentIndex().row(), nameColumn));
            QTest::keyClick(grid, name.at(0).toLatin1());
            QVERIFY(grid->cellEditor());
            QTest::keyClicks(grid->cellEditor(), name.mid(1));
            QCOMPARE(editorText(grid->cellEditor()), name);
        };
        typeName(QStringLiteral("Maximilian_Berger"));
        QString error;
        try {
            desk.users().post();
        } catch (const Error &e) {
            error = e.message();
        }
        QCOMPARE(error, QStringLiteral("The user name Maximilian_Berger is too long: a user name "
                                       "has at most 15 characters."));
        QCOMPARE(desk.users().state(), DataSetState::Insert);
        desk.users().cancel();
        QCOMPARE(wide.users().size(), 1);

        typeName(QStringLiteral("Maximilian_Berg"));
        desk.users().post();
        QCOMPARE(wide.users().size(), 2);
        QCOMPARE(wide.users().last().name, QStringLiteral("Maximilian_Berg"));
    }

    // An empty table: the first owner is made, then the login follows; an
    // owner is offered the administration and logs in with the next OK.
    void firstOwnerThenLogin()
    {
        UserDatabase u(Kind::Sqlite);
        UserStore::createTable(u.db(), QStringLiteral("users"));
        TPasswordDlg dlg;
        dlg.setDatabase(&u.db());
        dlg.setPasswordTable(QStringLiteral("users"));
        dlg.setTaskGroup(15);
        ModalScript script(
            {fillInput({"Chief", "chiefpw", "chiefpw"}), login("chief", "CHIEFPW"), [](QWidget *w) {
                 auto *window = qobject_cast<PasswordCheckWindow *>(w);
                 QVERIFY(window && window->administrationButton()->isEnabled());
                 window->passwordEdit()->setText(QStringLiteral("chiefpw"));
                 window->okButton()->click();
             }});
        QVERIFY(dlg.Execute());
        QCOMPARE(script.done(), 3);
        QVERIFY(dlg.session().loggedIn);
        QCOMPARE(dlg.session().priority, kPriorityOwner);
        QCOMPARE(dlg.session().userId, 1);
        QCOMPARE(usersettings::lastUserName(), QStringLiteral("chief"));
    }

    // The owner types his name and password once.  The window opens with
    // the last user's name and the focus in the password; a click into the
    // name selects it whole, so typing replaces it.  The first OK offers the
    // administration and says so, keeping name and password; after the
    // administration window OK logs him in as typed.
    void ownerTypesOnce()
    {
        usersettings::setLastUserName(QStringLiteral("Uwe"));
        TPasswordDlg dlg;
        dlg.setDatabase(&m_u->db());
        dlg.setPasswordTable(QStringLiteral("users"));
        dlg.setTaskGroup(15);
        ModalScript script(
            {checked<PasswordCheckWindow>([](PasswordCheckWindow *login) {
                 QVERIFY(QTest::qWaitForWindowActive(login));
                 QCOMPARE(login->nameEdit()->text(), QStringLiteral("Uwe"));
                 QCOMPARE(QApplication::focusWidget(), login->passwordEdit());
                 QVERIFY(login->noticeLabel()->isHidden());
                 QTest::mouseClick(login->nameEdit(), Qt::LeftButton, {},
                                   login->nameEdit()->rect().center());
                 QCOMPARE(QApplication::focusWidget(), login->nameEdit());
                 QCOMPARE(login->nameEdit()->selectedText(), QStringLiteral("Uwe"));
                 QTest::keyClicks(login->nameEdit(), QStringLiteral("boss"));
                 QCOMPARE(login->nameEdit()->text(), QStringLiteral("boss"));
                 QTest::keyClick(login->nameEdit(), Qt::Key_Tab);
                 QCOMPARE(QApplication::focusWidget(), login->passwordEdit());
                 QTest::keyClicks(login->passwordEdit(), QStringLiteral("bosspw"));
                 QTest::keyClick(login->passwordEdit(), Qt::Key_Return);
             }),
             checked<PasswordCheckWindow>([](PasswordCheckWindow *login) {
                 QCOMPARE(login->nameEdit()->text(), QStringLiteral("boss"));
                 QCOMPARE(login->password(), QStringLiteral("bosspw"));
                 QVERIFY(login->noticeLabel()->isVisible());
                 QCOMPARE(login->noticeLabel()->text(),
                          QStringLiteral("Press OK again to log in, or Administration"));
                 QVERIFY(login->administrationButton()->isEnabled());
                 login->grab().save(screenshotPath(QStringLiteral("users-login-again.png")));
                 login->administrationButton()->click();
             }),
             checked<TPasswordDesk>([](TPasswordDesk *desk) { desk->closeButton()->click(); }),
             checked<PasswordCheckWindow>([](PasswordCheckWindow *login) {
                 QCOMPARE(login->password(), QStringLiteral("bosspw"));
                 login->okButton()->click();
             })});
        QVERIFY(dlg.Execute());
        QCOMPARE(script.done(), 4);
        QVERIFY(dlg.session().loggedIn);
        QCOMPARE(dlg.session().userName, QStringLiteral("Boss"));
        QCOMPARE(dlg.session().priority, kPriorityOwner);
        QCOMPARE(usersettings::lastUserName(), QStringLiteral("boss"));
    }

    // Two attempts, each refusal shown with the message alone; then nobody.
    void twoAttempts()
    {
        TPasswordDlg dlg;
        dlg.setDatabase(&m_u->db());
        dlg.setPasswordTable(QStringLiteral("users"));
        dlg.setTaskGroup(15);
        QString first;
        QString second;
        ModalScript script({login("Uwe", "wrong"), answer(QMessageBox::Ok, &first),
                            login("Nobody", "uwepw"), answer(QMessageBox::Ok, &second)});
        QVERIFY(!dlg.Execute());
        QCOMPARE(script.done(), 4);
        QCOMPARE(first, QStringLiteral("Unknown password! Access denied!"));
        QCOMPARE(second, first);
        QVERIFY(dlg.refusedLastTime());
        QVERIFY(!dlg.session().loggedIn);
        QCOMPARE(dlg.session().userId, -1);
        QCOMPARE(dlg.session().priority, kPriorityUser);
    }

    // The first Tolmar press: nothing set, no login; a plain table set, the
    // owner's login offers the conversion, Yes converts and the same
    // passwords still work; Cancel opens the module without a user.
    void tolmarPress()
    {
        UserSession session;
        usersettings::setUsersTable(QString(), QString());
        QVERIFY(tolmarLogin(nullptr, m_u->session(), session));
        QVERIFY(!session.loggedIn);

        UserDatabase folder(Kind::Folder);
        folder.makePlainTable(QStringLiteral("USERS"),
                              {{1, "Boss", "Secret7", 0, 3}, {2, "Uwe", "uwePw", 2, 15}});
        folder.db().disconnect();
        usersettings::setUsersTable(folder.folder(), QStringLiteral("USERS"));
        QString question;
        {
            ModalScript script(
                {login("boss", "secret7"), answer(QMessageBox::Yes, &question), [](QWidget *w) {
                     auto *window = qobject_cast<PasswordCheckWindow *>(w);
                     QVERIFY(window);
                     window->passwordEdit()->setText(QStringLiteral("SECRET7"));
                     window->okButton()->click();
                 }});
            QVERIFY(tolmarLogin(nullptr, m_u->session(), session));
            QCOMPARE(script.done(), 3);
        }
        QCOMPARE(question, TPasswordDlg::convertQuestion());
        QVERIFY(session.loggedIn);
        QCOMPARE(session.userName, QStringLiteral("Boss"));
        folder.db().connect();
        UserStore store(folder.db(), QStringLiteral("USERS"));
        QVERIFY(!store.keepsPlainText());
        QVERIFY(store.login(QStringLiteral("uwe"), QStringLiteral("UWEPW"), 15));
        folder.db().disconnect();

        ModalScript cancel({[](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); }});
        QVERIFY(tolmarLogin(nullptr, m_u->session(), session));
        QCOMPARE(cancel.done(), 1);
        QVERIFY(!session.loggedIn);
        QCOMPARE(session.userId, -1);
    }
};

QTEST_MAIN(TestPasswordDesk)
#include "tst_passworddesk.moc"
