#pragma once

// Driving modal windows from a test: the test arms an action, then starts
// the modal run; the action runs once the window is up and active.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace dialogtesting {

// Runs act(window) once a modal window of type W is the active modal
// widget.  Gives up (and reports it through *missed) after about two
// seconds, closing whatever modal window is open so the run ends.
template <class W> void whenModal(std::function<void(W *)> act, bool *missed = nullptr)
{
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [act, missed, poll](int tries) {
        if (auto *window = qobject_cast<W *>(QApplication::activeModalWidget())) {
            if (!QTest::qWaitForWindowActive(window))
                qWarning("the modal window did not become active");
            act(window);
            return;
        }
        if (tries > 200) {
            if (missed)
                *missed = true;
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
            return;
        }
        QTimer::singleShot(10, qApp, [poll, tries] { (*poll)(tries + 1); });
    };
    QTimer::singleShot(0, qApp, [poll] { (*poll)(0); });
}

// The text of the next message box, which is then closed.
inline void takeMessage(QString *text)
{
    whenModal<QMessageBox>([text](QMessageBox *box) {
        *text = box->text();
        box->accept();
    });
}

} // namespace dialogtesting
