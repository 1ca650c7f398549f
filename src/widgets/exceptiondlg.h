#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

class QLabel;

namespace dorvane {

// The window that shows the program's errors (see errorguard.h): a picture,
// the message word-wrapped and centred, and an OK button.  OK, Enter and
// Escape close it; the program goes on.
class TTExceptionForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTExceptionForm(QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString message() const;
    QLabel *messageLabel() const { return m_label; }

private:
    QLabel *m_label;
};

// The component a window uses to show exceptions: FormCaption and Font are
// its settings.
class TMyExceptionDlg : public QObject
{
    Q_OBJECT
public:
    explicit TMyExceptionDlg(QObject *owner = nullptr);

    QString FormCaption = QStringLiteral("Dorvane");
    QFont Font;

    // Shows the message modally and returns when the window has closed.
    void showException(const QString &message, QWidget *parent = nullptr);
};

} // namespace dorvane
