#include "commander/dorvaneapplication.h"

#include "commander/exceptiondlg.h"
#include "commander/windowhelpers.h"
#include "common/errors.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <cstdio>

namespace dorvane {

DorvaneApplication::DorvaneApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    installEventFilter(this);
}

bool DorvaneApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void DorvaneApplication::showError(const QString &message)
{
    if (!m_exceptionDlg || m_showing) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    // An error raised while the window is up goes to stderr rather than
    // stacking windows.
    m_showing = true;
    try {
        m_exceptionDlg->showException(message);
    } catch (...) {
    }
    m_showing = false;
}

bool DorvaneApplication::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !widget->toolTip().isEmpty()) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QString hint = widget->toolTip();
            QToolTip::showText(help->globalPos(), hint, widget, QRect(), hintDisplayTime(hint));
            return true;
        }
    }
    return QApplication::eventFilter(watched, event);
}

} // namespace dorvane
