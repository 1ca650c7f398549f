/*
 * Catches exceptions that escape event delivery and shows them in the error window, so the event
 * loop keeps running. Its own event filter, installed on the application, replaces the tool tip
 * display for any widget with a tooltip, keeping it on screen for a time computed from the text.
 */
#include "commander/dorvaneapplication.h"

#include "widgets/errorguard.h"
#include "widgets/windowhelpers.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace dorvane {

DorvaneApplication::DorvaneApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The application filters its own events, so eventFilter sees tool tip events for every
    // widget.
    installEventFilter(this);
}

bool DorvaneApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        // The receiver is passed as the error window's parent when it is a widget; a non-widget
        // receiver gives null.
        showException(e, qobject_cast<QWidget *>(receiver));
    } catch (...) {
        showUnknownException(qobject_cast<QWidget *>(receiver));
    }
    // An event whose handler threw reports false, as not handled.
    return false;
}

bool DorvaneApplication::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !widget->toolTip().isEmpty()) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QString hint = widget->toolTip();
            // hintDisplayTime sets how long the hint stays; returning true stops Qt's own tool tip
            // from showing too.
            QToolTip::showText(help->globalPos(), hint, widget, QRect(), hintDisplayTime(hint));
            return true;
        }
    }
    return QApplication::eventFilter(watched, event);
}

} // namespace dorvane
