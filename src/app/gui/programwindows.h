#pragma once

#include "querydoc/querywindows.h"

namespace dorvane {

class TPreviewDlg;

// The program's preview of reports (the one TPreviewDlg), with the main
// window's settings: controls' font "Ms Sans Serif" 8, Graph allowed,
// foreign money on, visible fields only.
TPreviewDlg &programPreview();

// The query module's windows as the program has them: the one place they
// are filled.  Entries of windows the program does not have stay empty.
QueryWindows programWindows();

} // namespace dorvane
