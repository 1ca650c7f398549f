#pragma once

#include <QApplication>

namespace dorvane {

// The application object.  An error that reaches the event loop (one that
// no slot's guard caught) is shown in the exception window and the program
// goes on; hints stay on screen for a time that grows with their length.
class DorvaneApplication : public QApplication
{
    Q_OBJECT
public:
    DorvaneApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace dorvane
