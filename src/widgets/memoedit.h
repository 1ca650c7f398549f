#pragma once

class QPlainTextEdit;

namespace dorvane {

// What the expression windows do to their memo.

// Cuts the memo back to max characters after an edit passed it: what was
// typed or pasted last, before the cursor, goes.  Connect it to the memo's
// textChanged.
void limitMemoLength(QPlainTextEdit *memo, int max);

// Selects characters start .. start + length of the memo (the cursor at
// the end of the selection) and gives the memo the focus.
void selectInMemo(QPlainTextEdit *memo, int start, int length);

} // namespace dorvane
