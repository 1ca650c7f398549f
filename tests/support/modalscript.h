#pragma once

// A test's hands on modal windows: acts on each modal window as it comes up,
// one step per window, in order.

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace dorvane::test {

// Acts on the modal windows as they come up, one step each, in order; a
// window that comes up after the last step is cancelled, so that a test
// never waits for a person.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;
    explicit ModalScript(QList<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(5);
    }
    int done() const { return m_done; }

private:
    void poll()
    {
        if (m_acted && m_acted->isVisible())
            return;
        m_acted = nullptr;
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        m_acted = w;
        // A window shown again at once (the login after a refusal) is never
        // seen hidden: its end is what lets the next step act on it.
        if (auto *d = qobject_cast<QDialog *>(w))
            connect(
                d, &QDialog::finished, this, [this] { m_acted = nullptr; },
                Qt::SingleShotConnection);
        if (m_done < m_steps.size())
            m_steps[m_done++](w);
        else if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
    }

    QList<Step> m_steps;
    int m_done = 0;
    QPointer<QWidget> m_acted;
    QTimer m_timer;
};

} // namespace dorvane::test
