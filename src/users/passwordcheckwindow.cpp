#include "users/passwordcheckwindow.h"

#include "dbaccess/userstore.h"
#include "widgets/errorguard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvane {

PasswordCheckWindow::PasswordCheckWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Password check"));
    m_name = new QLineEdit(this);
    m_name->setMaxLength(UserStore::kNameSize);
    m_password = new QLineEdit(this);
    m_password->setMaxLength(15);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 35"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User name:"), m_name);
    form->addRow(QStringLiteral("Password:"), m_password);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_administration = new QPushButton(QStringLiteral("&Administration"), this);
    m_administration->setEnabled(false);
    m_change = new QPushButton(QStringLiteral("P&assword change"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_ok, m_cancel, m_administration, m_change})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_administration, &QPushButton::clicked, this, [this] { done(kAdministration); });
    connect(m_change, &QPushButton::clicked, this, [this] {
        if (onPasswordChange)
            runGuarded(this, [this] { onPasswordChange(*this); });
    });
    connect(m_name, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(m_password, &QLineEdit::returnPressed, this, &QDialog::accept);
}

PasswordCheckWindow::~PasswordCheckWindow()
{
    clearPassword();
}

QString PasswordCheckWindow::userName() const
{
    return m_name->text();
}

void PasswordCheckWindow::setUserName(const QString &name)
{
    m_name->setText(name);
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

} // namespace dorvane
