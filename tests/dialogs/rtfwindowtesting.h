#pragma once

// The rich text editor's window in tests: its "Text format" question
// answered once it comes up.

#include "dialogs/dialogtesting.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"

namespace dorvane::test {

// Answers the next "Text format" question: 0 rich text format, 1 plain
// text, -1 the choice it preselected.
inline void answerTextFormat(int choice, bool *missed)
{
    dialogtesting::whenModal<InputDlgWindow>(
        [choice](InputDlgWindow *question) {
            if (choice >= 0)
                question->dialog().setCtrlValue(QStringLiteral("Style"), QString::number(choice));
            question->tryAccept();
        },
        missed);
}

} // namespace dorvane::test
