#pragma once

// Driving modal windows from a test: the test arms an action, then starts
// the modal run; the action runs once the window is up and active.

#include "widgets/exceptiondlg.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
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

// The text of the next exception window (where the program shows its
// errors), which is then closed.
inline void takeError(QString *text)
{
    whenModal<dorvane::TTExceptionForm>([text](dorvane::TTExceptionForm *form) {
        *text = form->message();
        form->accept();
    });
}

// Closes every exception window that comes up while it lives with its OK
// button, and remembers what each one showed.
class ExceptionWindows
{
public:
    struct Shown
    {
        QString message;
        QString title;
        QWidget *over = nullptr;
    };

    ExceptionWindows()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *form =
                qobject_cast<dorvane::TTExceptionForm *>(QApplication::activeModalWidget());
            if (!form || !form->isVisible())
                return;
            shown.append({form->message(), form->windowTitle(), form->parentWidget()});
            if (whileUp)
                std::exchange(whileUp, nullptr)();
            form->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });
        m_timer.start(10);
    }

    QList<Shown> shown;
    // Runs once, while the next window is up.
    std::function<void()> whileUp;

private:
    QTimer m_timer;
};

} // namespace dialogtesting
