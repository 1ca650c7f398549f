#pragma once

#include <QString>

namespace dorvane::cli {

// One line of standard input, without echo when it is a terminal.  The
// prompt goes to standard error, so that output stays clean.  Throws
// dorvane::Error when standard input gives nothing.
QString readPassword(const QString &prompt);

} // namespace dorvane::cli
