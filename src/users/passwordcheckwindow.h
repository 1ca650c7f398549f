#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace dorvane {

// The login window, "Password check": a user name and a password (shown as
// "#"), and the buttons OK, Cancel, Administration (enabled only once an
// owner or administrator has logged in) and Password change.  Enter in
// either edit is OK.  The name is selected whole when it takes the focus,
// by Tab or by a click, so that typing another one replaces it.
class PasswordCheckWindow : public QDialog
{
    Q_OBJECT
public:
    // What closed the window besides OK (Accepted) and Cancel (Rejected).
    static constexpr int kAdministration = 2;

    explicit PasswordCheckWindow(QWidget *parent = nullptr);
    ~PasswordCheckWindow() override;

    QString userName() const;
    // Fills the name; the focus goes to the password when there is a name,
    // else to the name.
    void setUserName(const QString &name);
    QString password() const;
    void clearPassword();
    void setAdministrationEnabled(bool enabled);
    // A line under the edits; hidden when empty.
    void setNotice(const QString &text);

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *administrationButton() const { return m_administration; }
    QPushButton *passwordChangeButton() const { return m_change; }
    QLabel *noticeLabel() const { return m_notice; }

    // Password change pressed.
    std::function<void(PasswordCheckWindow &)> onPasswordChange;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_name;
    QLineEdit *m_password;
    QLabel *m_notice;
    bool m_selectAtPress = false;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_administration;
    QPushButton *m_change;
};

} // namespace dorvane
