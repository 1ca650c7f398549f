#include "widgets/memoedit.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace dorvane {

void limitMemoLength(QPlainTextEdit *memo, int max)
{
    const int length = memo->document()->characterCount() - 1;
    const int excess = length - max;
    if (excess <= 0)
        return;
    QTextCursor cursor = memo->textCursor();
    const int end = cursor.position();
    const int start = end >= excess ? end - excess : length - excess;
    cursor.setPosition(start);
    cursor.setPosition(start + excess, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    memo->setTextCursor(cursor);
}

void selectInMemo(QPlainTextEdit *memo, int start, int length)
{
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    memo->setFocus();
}

} // namespace dorvane
