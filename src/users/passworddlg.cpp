/*
 * Implements the login component and the first-press login that configures it. store() builds a
 * UserStore for the set database and table and rebuilds it whenever either changes. Execute resets
 * the results of any earlier run, checks the table, asks for a first owner when the table is
 * empty, and then loops over a PasswordCheckWindow. Each OK goes to a LoginFlow, and the step it
 * returns decides whether to log in, keep the window up for administration, or show a denial and
 * retry or give up. Errors from the store are shown through runGuarded instead of being
 * propagated.
 */
#include "users/passworddlg.h"

#include "common/errors.h"
#include "dbaccess/usersettings.h"
#include "dialogs/dlgitems.h"
#include "dialogs/inputdlg.h"
#include "engine/database.h"
#include "users/passwordcheckwindow.h"
#include "users/passworddesk.h"
#include "widgets/errorguard.h"

#include <QMessageBox>

namespace dorvane {

namespace {

// Every secret field in both dialogs gets the same echo character and the same 15-character limit.
TEditItem *addSecret(TInputDLG &dlg, const QString &name, const QString &caption)
{
    TEditItem *item = dlg.addEdit(name, caption, false, 150, 300, TDString, QString(), QString());
    item->passwordChar = u'#';
    item->maxLength = 15;
    return item;
}

} // namespace

TPasswordDlg::TPasswordDlg(QObject *parent) : QObject(parent) {}

TPasswordDlg::~TPasswordDlg() = default;

bool TPasswordDlg::setDefAccessRights(const QStringList &lines)
{
    bool tooMany = false;
    // m_rights is replaced even when there are too many lines, so the parsed ones are kept; the
    // return value only reports the overflow.
    m_rights = parseAccessRights(lines, &tooMany);
    return !tooMany;
}

QString TPasswordDlg::accessDeniedMessage() const
{
    return m_deniedMessage.isEmpty() ? QStringLiteral("Unknown password! Access denied!")
                                     : m_deniedMessage;
}

UserStore &TPasswordDlg::store()
{
    // Throws before any store exists; callers inside runGuarded show the message.
    if (!m_database || m_table.isEmpty())
        throw Error(QStringLiteral("No users table is set."));
    // The store is reused while both the database pointer and the table name match, so a
    // setDatabase or setPasswordTable after the first use takes effect on the next call.
    if (!m_store || &m_store->database() != m_database || m_store->tableName() != m_table)
        m_store = std::make_unique<UserStore>(*m_database, m_table);
    // The handler is copied on every call, so a later change to onAddNewPassword also reaches a
    // store that already exists.
    m_store->onAddNewPassword = onAddNewPassword;
    return *m_store;
}

bool TPasswordDlg::makeFirstOwner(QWidget *parent)
{
    UserStore &users = store();
    TInputDLG dlg;
    dlg.setFormCaption(QStringLiteral("Harnwick Administration Center"));
    dlg.setCaption(QStringLiteral("The first owner"));
    dlg.addLabel(QStringLiteral("INFO"),
                 QStringLiteral("The users table is empty. Make its first owner."));
    dlg.addEdit(QStringLiteral("USERNAME"), QStringLiteral("User name"), true, 150, 300, TDString,
                QString(), QString())
        ->maxLength = 15;
    addSecret(dlg, QStringLiteral("NEWPASS1"), QStringLiteral("Password"));
    addSecret(dlg, QStringLiteral("NEWPASS2"), QStringLiteral("Password repeated"));
    // An empty or unrepeated password throws before anything is stored; the new user gets the
    // owner priority and this component's task group.
    dlg.onValidate = [&users, this](TInputDLG &d) {
        const QString p1 = d.asString(QStringLiteral("NEWPASS1"));
        if (p1.isEmpty() || p1 != d.asString(QStringLiteral("NEWPASS2")))
            throw Error(QStringLiteral("New password is not accepted"));
        NewUser owner;
        owner.name = d.asString(QStringLiteral("USERNAME"));
        owner.password = p1;
        owner.priority = kPriorityOwner;
        owner.taskGroup = m_taskGroup;
        users.addUser(owner);
    };
    (void)parent;
    return dlg.execute();
}

void TPasswordDlg::passwordChange(QWidget *parent, const QString &name)
{
    UserStore &users = store();
    TInputDLG dlg;
    dlg.setFormCaption(QStringLiteral("Password change"));
    dlg.setCaption(QStringLiteral("Password change"));
    dlg.addEdit(QStringLiteral("userName"), QStringLiteral("User name"), false, 150, 300, TDString,
                QString(), name)
        ->maxLength = 15;
    addSecret(dlg, QStringLiteral("OldPass"), QStringLiteral("Old password"));
    dlg.addLine(0, 300);
    addSecret(dlg, QStringLiteral("NewPass1"), QStringLiteral("New password"));
    addSecret(dlg, QStringLiteral("NewPass2"), QStringLiteral("New password repeated"));
    // Both new passwords are handed over, and the store decides on the old password and on the
    // repetition.
    dlg.onValidate = [&users](TInputDLG &d) {
        users.changePassword(
            d.asString(QStringLiteral("userName")), d.asString(QStringLiteral("OldPass")),
            d.asString(QStringLiteral("NewPass1")), d.asString(QStringLiteral("NewPass2")));
    };
    if (dlg.execute())
        QMessageBox::information(parent, QStringLiteral("Password change"),
                                 QStringLiteral("Password is changed"));
}

void TPasswordDlg::administrate(QWidget *parent, const UserSession &as)
{
    // The desk works on the same store, rights and task group; exec blocks until the window
    // closes, so a stack object is enough.
    TPasswordDesk desk(store(), as, m_taskGroup, m_rights, parent);
    desk.exec();
}

QString TPasswordDlg::convertQuestion()
{
    return QStringLiteral("The users table keeps passwords in plain text. Convert it now? Other "
                          "programs using this table will no longer log users in.");
}

void TPasswordDlg::offerConversion(QWidget *parent)
{
    // The conversion is asked at most once per Execute (the flag is reset there), and only when
    // the store keeps plain text.
    if (m_conversionOffered || !store().keepsPlainText())
        return;
    m_conversionOffered = true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Password check"), convertQuestion(),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() == QMessageBox::Yes)
        store().convert();
}

bool TPasswordDlg::Execute(QWidget *parent)
{
    // Results are cleared before anything can fail, so session() and refusedLastTime() describe
    // only this call.
    m_session = UserSession();
    m_refused = false;
    m_conversionOffered = false;
    bool empty = false;
    // A table error is shown and Execute returns false with m_refused still false, so tolmarLogin
    // still lets the module open.
    if (!runGuarded(parent, [&] {
            store().checkFields();
            empty = store().isEmpty();
        }))
        return false;
    if (empty && !makeFirstOwner(parent))
        return false;

    // The flow counts the attempts, starting from m_attempts (2 by default).
    LoginFlow flow(store(), m_taskGroup, m_attempts);
    PasswordCheckWindow window(parent);
    window.onPasswordChange = [this](PasswordCheckWindow &w) { passwordChange(&w, w.userName()); };
    window.setUserName(usersettings::lastUserName());
    for (;;) {
        window.setAdministrationEnabled(flow.administrationEnabled());
        window.setNotice(flow.notice());
        const int result = window.exec();
        if (result == QDialog::Rejected)
            return false;
        if (result == PasswordCheckWindow::kAdministration) {
            // An administration error is shown, but the login window comes back.
            runGuarded(&window, [&] { administrate(&window, flow.session()); });
            continue;
        }
        LoginFlow::Step step = LoginFlow::Step::Refused;
        // A flow error ends the call like a table error: false, and not counted as refused.
        if (!runGuarded(&window, [&] { step = flow.ok(window.userName(), window.password()); }))
            return false;
        // The name and password stay for the OK that follows the offer of
        // the administration; anything else starts over.
        if (step != LoginFlow::Step::OfferAdministration) {
            window.clearPassword();
            window.setUserName(usersettings::lastUserName());
        }
        // Only an owner whose check succeeded is asked to convert.
        if (flow.session().priority == kPriorityOwner &&
            (step == LoginFlow::Step::LoggedIn || step == LoginFlow::Step::OfferAdministration))
            runGuarded(&window, [&] { offerConversion(&window); });
        switch (step) {
        case LoginFlow::Step::LoggedIn:
            m_session = flow.session();
            return true;
        case LoginFlow::Step::OfferAdministration:
            continue;
        case LoginFlow::Step::TryAgain:
        case LoginFlow::Step::Refused:
            if (m_showAccessDenied) {
                QMessageBox box(QMessageBox::Warning, QStringLiteral("Password check"),
                                accessDeniedMessage(), QMessageBox::Ok, &window);
                box.exec();
            }
            // TryAgain shows the same denial but returns to the window; only Refused ends the call
            // and marks it.
            if (step == LoginFlow::Step::Refused) {
                m_refused = true;
                return false;
            }
            continue;
        }
    }
}

bool tolmarLogin(QWidget *parent, Session &databases, UserSession &session)
{
    // The session is reset first, so every path leaves nobody logged in unless the login succeeds.
    session = UserSession();
    const QString alias = usersettings::usersAlias();
    const QString table = usersettings::usersTable();
    if (alias.isEmpty() || table.isEmpty())
        return true;
    std::unique_ptr<Database> db;
    // A connection failure is shown, and the module still opens.
    if (!runGuarded(parent, [&] {
            db = usersettings::usersDatabase(databases, alias);
            db->connect();
        }))
        return true;
    // db is declared before dlg and so is destroyed after it, which keeps the database alive for
    // as long as the store inside dlg refers to it.
    TPasswordDlg dlg;
    dlg.setDatabase(db.get());
    dlg.setPasswordTable(table);
    dlg.setTaskGroup(kTaskGroupTolmar);
    // Having too many rights only warns; the login goes on with the rights that were kept.
    if (!dlg.setDefAccessRights(usersettings::accessRightLines()))
        QMessageBox::warning(parent, QStringLiteral("Password check"),
                             QString::fromLatin1(kTooManyAccessRights));
    if (dlg.Execute(parent)) {
        session = dlg.session();
        session.usersDatabase = alias;
        return true;
    }
    // Cancelled, or the table could not be read: the module opens without
    // its store.  Refused after every attempt: it does not open.
    return !dlg.refusedLastTime();
}

} // namespace dorvane
