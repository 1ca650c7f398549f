/*
 * Builds the login dialog: a name edit limited to the store's name size, a masked password edit, a
 * notice label that is hidden while empty, and four buttons. OK and Enter in either edit accept,
 * Cancel rejects, Administration closes with kAdministration, and Password change calls
 * onPasswordChange when one is set. An event filter on the name edit turns the mouse press that
 * brought the focus into a whole selection. The password text is cleared when the window is
 * destroyed.
 */
#include "users/passwordcheckwindow.h"

#include "dbaccess/userstore.h"
#include "widgets/errorguard.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace dorvane {

PasswordCheckWindow::PasswordCheckWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Password check"));
    m_name = new QLineEdit(this);
    // The name can never be typed longer than UserStore::kNameSize.
    m_name->setMaxLength(UserStore::kNameSize);
    m_name->installEventFilter(this);
    m_password = new QLineEdit(this);
    // Same 15-character limit as the Set password dialog of the password desk.
    m_password->setMaxLength(15);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 35"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User name:"), m_name);
    form->addRow(QStringLiteral("Password:"), m_password);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("Notice"));
    m_notice->setWordWrap(true);
    m_notice->hide();

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_administration = new QPushButton(QStringLiteral("&Administration"), this);
    // Stays disabled until setAdministrationEnabled(true) is called.
    m_administration->setEnabled(false);
    m_change = new QPushButton(QStringLiteral("P&assword change"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_ok, m_cancel, m_administration, m_change})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_notice);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // exec() then returns 2, which differs from Accepted (1) and Rejected (0).
    connect(m_administration, &QPushButton::clicked, this, [this] { done(kAdministration); });
    connect(m_change, &QPushButton::clicked, this, [this] {
        // No handler is set by default, so the button then does nothing; errors the handler throws
        // are taken by runGuarded and do not leave the slot.
        if (onPasswordChange)
            runGuarded(this, [this] { onPasswordChange(*this); });
    });
    // Enter accepts at once, also with an empty name or password.
    connect(m_name, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(m_password, &QLineEdit::returnPressed, this, &QDialog::accept);
}

PasswordCheckWindow::~PasswordCheckWindow()
{
    // Empties the password edit before the child widgets are destroyed with the dialog.
    clearPassword();
}

QString PasswordCheckWindow::userName() const
{
    return m_name->text();
}

void PasswordCheckWindow::setUserName(const QString &name)
{
    m_name->setText(name);
    // An empty name gets the focus so it can be typed; otherwise the password is the next thing to
    // enter.
    if (name.isEmpty())
        m_name->setFocus();
    else
        m_password->setFocus();
}

QString PasswordCheckWindow::password() const
{
    return m_password->text();
}

void PasswordCheckWindow::clearPassword()
{
    m_password->clear();
}

void PasswordCheckWindow::setAdministrationEnabled(bool enabled)
{
    m_administration->setEnabled(enabled);
}

void PasswordCheckWindow::setNotice(const QString &text)
{
    m_notice->setText(text);
    // Empty text hides the label, so no blank row is left under the edits.
    m_notice->setVisible(!text.isEmpty());
}

// A click into the name from elsewhere selects it whole (a tab does so by
// itself), rather than putting the cursor among its letters: the click
// gives the focus first, and its press is then taken for the selection.
bool PasswordCheckWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name) {
        if (event->type() == QEvent::FocusIn) {
            // Only a focus given by the mouse arms the selection; a Tab focus leaves the flag
            // false, since the edit selects its text by itself then.
            m_selectAtPress = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
        } else if (event->type() == QEvent::MouseButtonPress &&
                   std::exchange(m_selectAtPress, false) &&
                   static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_name->selectAll();
            // Swallowing the press keeps the edit from moving the cursor and undoing the
            // selection.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace dorvane
