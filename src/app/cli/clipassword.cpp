/*
 * Reads a password line from standard input, switching terminal echo off just for the read and
 * restoring the saved settings afterwards.
 */
#include "clipassword.h"

#include "common/errors.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace dorvane::cli {

QString readPassword(const QString &prompt)
{
    const bool terminal = isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        fprintf(stderr, "%s", qPrintable(prompt));
        fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // got tells an empty line apart from end of input: Enter alone gives an empty password, while
    // no input at all throws.
    bool got = false;
    for (int c; (c = fgetc(stdin)) != EOF;) {
        got = true;
        if (c == '\n')
            break;
        line.push_back(char(c));
    }
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        fprintf(stderr, "\n");
    }
    if (!got)
        throw Error(QStringLiteral("no password given on standard input"));
    // Drops the carriage return of a line ended CRLF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString out = QString::fromStdString(line);
    // Zeroes the byte copy before it is freed.
    std::fill(line.begin(), line.end(), '\0');
    return out;
}

} // namespace dorvane::cli
