#pragma once

#include "transfer/batchmover.h"

#include <QByteArray>
#include <csignal>

namespace dorvane::cli {

// Ctrl+C cancels a long command (a copy, an import, an export) for as long
// as this lives: the command's progress callback sees it and cancels,
// which takes the work back.  Afterwards Ctrl+C does again what it did
// before.
class InterruptGuard
{
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;

    static bool interrupted();

private:
    struct sigaction m_previous = {};
};

// The percentage of a running command on one line of a terminal, redrawn
// in place; nothing at all when standard error is a file or a pipe, so
// that scripts read only what the command says.  Its progress callback
// returns false once Ctrl+C was pressed.
class ProgressLine
{
public:
    ProgressLine();

    TransferCallbacks callbacks();

private:
    void draw(qint64 position);
    void clear();

    bool m_shown;
    QByteArray m_caption;
    qint64 m_maximum = 0;
    int m_percent = -1;
};

} // namespace dorvane::cli
