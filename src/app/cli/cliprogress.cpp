/*
 * Ties Ctrl+C to the progress reports of a transfer: while an InterruptGuard lives, SIGINT only
 * sets a flag, and the callbacks ProgressLine hands out check it on every report and return false
 * to cancel. The same callbacks redraw a one-line percentage on standard error and erase it when
 * the work ends.
 */
#include "cliprogress.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace dorvane::cli {

namespace {

// Set by Ctrl+C; the progress callbacks read it and cancel the run, which
// rolls the destination back.  Nothing else may happen inside a signal
// handler, hence a lock-free flag and no more.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int)
{
    g_interrupted.store(true, std::memory_order_relaxed);
}

} // namespace

InterruptGuard::InterruptGuard()
{
    // Cleared first, so Ctrl+C pressed under an earlier guard does not cancel this run.
    g_interrupted.store(false);
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_previous);
}

InterruptGuard::~InterruptGuard()
{
    sigaction(SIGINT, &m_previous, nullptr);
}

bool InterruptGuard::interrupted()
{
    return g_interrupted.load(std::memory_order_relaxed);
}

ProgressLine::ProgressLine() : m_shown(isatty(STDERR_FILENO) == 1) {}

TransferCallbacks ProgressLine::callbacks()
{
    TransferCallbacks c;
    c.beginProgress = [this](const QString &caption, qint64 maximum) {
        m_caption = caption.toLocal8Bit();
        m_maximum = maximum;
        m_percent = -1;
    };
    c.progress = [this](qint64 position, const QString &) {
        if (InterruptGuard::interrupted())
            return false;
        draw(position);
        return true;
    };
    c.endProgress = [this] { clear(); };
    return c;
}

void ProgressLine::draw(qint64 position)
{
    if (!m_shown || m_maximum <= 0)
        return;
    // Example: position 250 of 1000 draws 25%; positions past the maximum stay at 100, and the
    // line is redrawn only when the whole percentage changes.
    const int percent = int(std::clamp<qint64>(position * 100 / m_maximum, 0, 100));
    if (percent == m_percent)
        return;
    m_percent = percent;
    std::fprintf(stderr, "\r%s %3d%%", m_caption.constData(), percent);
    std::fflush(stderr);
}

void ProgressLine::clear()
{
    if (m_shown && m_percent >= 0) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    m_percent = -1;
}

} // namespace dorvane::cli
