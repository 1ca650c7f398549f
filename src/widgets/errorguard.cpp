#include "widgets/errorguard.h"

#include "common/errors.h"
#include "widgets/exceptiondlg.h"

#include <QApplication>
#include <cstdio>

namespace dorvane {

namespace {

// Set while an exception window is up.
bool g_showing = false;

// The exception window component of a window, or of the first window
// that owns it (a dialog over the main window finds the main window's).
TMyExceptionDlg *exceptionDlgOf(QWidget *widget)
{
    for (QWidget *w = widget ? widget->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (auto *dlg = w->findChild<TMyExceptionDlg *>(QString(), Qt::FindDirectChildrenOnly))
            return dlg;
    }
    return nullptr;
}

void writeToStderr(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

void showError(const QString &message, QWidget *parent)
{
    if (g_showing || !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        writeToStderr(message);
        return;
    }
    QWidget *over = parent ? parent->window() : QApplication::activeWindow();
    g_showing = true;
    try {
        if (TMyExceptionDlg *dlg = exceptionDlgOf(over)) {
            dlg->showException(message, over);
        } else {
            TMyExceptionDlg plain;
            plain.showException(message, over);
        }
    } catch (...) {
        writeToStderr(message);
    }
    g_showing = false;
}

void showException(const std::exception &error, QWidget *parent)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        showError(own->message(), parent);
    else
        showError(QString::fromLocal8Bit(error.what()), parent);
}

void showUnknownException(QWidget *parent)
{
    showError(QStringLiteral("Unknown error"), parent);
}

} // namespace dorvane
