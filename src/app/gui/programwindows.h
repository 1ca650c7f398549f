#pragma once

#include "querydoc/querywindows.h"

namespace dorvane {

// The query module's windows as the program has them: the one place they
// are filled.  Entries of windows the program does not have stay empty.
QueryWindows programWindows();

} // namespace dorvane
