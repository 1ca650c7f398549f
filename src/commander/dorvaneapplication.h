#pragma once

#include <QApplication>

namespace dorvane {

class TMyExceptionDlg;

// The application object.  An error that reaches the event loop is shown
// in the exception window and the program goes on; hints stay on screen
// for a time that grows with their length.
class DorvaneApplication : public QApplication
{
    Q_OBJECT
public:
    DorvaneApplication(int &argc, char **argv);

    void setExceptionDlg(TMyExceptionDlg *dlg) { m_exceptionDlg = dlg; }
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an error text in the exception window (or on stderr when there
    // is none yet).
    void showError(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMyExceptionDlg *m_exceptionDlg = nullptr;
    bool m_showing = false;
};

} // namespace dorvane
