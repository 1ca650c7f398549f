#include "commander/logindialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace dorvane {

std::optional<LoginCredentials> askLogin(QWidget *parent, const Database &database,
                                         const QString &userName)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("LoginDialog"));
    dialog.setWindowTitle(QStringLiteral("Database Login"));
    auto *form = new QFormLayout(&dialog);
    const QString name =
        database.aliasName().isEmpty() ? database.databaseName() : database.aliasName();
    form->addRow(new QLabel(QStringLiteral("Database: %1").arg(name), &dialog));
    auto *user = new QLineEdit(userName, &dialog);
    user->setObjectName(QStringLiteral("UserName"));
    auto *password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("Password"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&User Name:"), user);
    form->addRow(QStringLiteral("&Password:"), password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    (userName.isEmpty() ? user : password)->setFocus();
    const bool ok = dialog.exec() == QDialog::Accepted;
    std::optional<LoginCredentials> result;
    if (ok)
        result = LoginCredentials{user->text(), password->text()};
    password->clear();
    return result;
}

} // namespace dorvane
