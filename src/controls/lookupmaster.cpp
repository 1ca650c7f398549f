/*
 * Reads and writes an editor's text and selection as one EditorState for QLineEdit, MaskedLineEdit
 * and QPlainTextEdit, so lookup code can treat these editors alike. Any other widget reads as a
 * default state and is left unchanged on write.
 */
#include "controls/lookupmaster.h"

#include "controls/maskedlineedit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace dorvane {

EditorState readEditor(const QWidget *editor)
{
    if (auto *line = qobject_cast<const QLineEdit *>(editor)) {
        // Without a selection, the start is the cursor position and the length is zero.
        const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        // A masked edit's text is its value; the selection stays in the
        // places it shows.
        auto *masked = qobject_cast<const MaskedLineEdit *>(line);
        return EditorState{masked ? masked->value() : line->text(), start,
                           int(line->selectedText().size())};
    }
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(editor)) {
        const QTextCursor c = plain->textCursor();
        return EditorState{plain->toPlainText(), c.selectionStart(),
                           c.selectionEnd() - c.selectionStart()};
    }
    return EditorState{};
}

void writeEditor(QWidget *editor, const EditorState &state)
{
    if (auto *masked = qobject_cast<MaskedLineEdit *>(editor)) {
        // The text is written only when it differs, so an editor already holding it is left
        // untouched.
        if (masked->value() != state.text)
            masked->setValue(state.text);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (line->text() != state.text)
            line->setText(state.text);
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The line edit's selection is not clamped; a length of zero just places the cursor at
        // selStart.
        if (state.selLength > 0)
            line->setSelection(state.selStart, state.selLength);
        else
            line->setCursorPosition(state.selStart);
        return;
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor)) {
        if (plain->toPlainText() != state.text)
            plain->setPlainText(state.text);
        QTextCursor c = plain->textCursor();
        // Both positions are clamped to 0..text length; the anchor sits at selStart and the cursor
        // at its end, giving a forward selection.
        c.setPosition(qBound(0, state.selStart, int(state.text.size())));
        c.setPosition(qBound(0, state.selStart + state.selLength, int(state.text.size())),
                      QTextCursor::KeepAnchor);
        plain->setTextCursor(c);
    }
}

QString editorText(const QWidget *editor)
{
    return readEditor(editor).text;
}

void setEditorText(QWidget *editor, const QString &text)
{
    // The cursor goes after the text with nothing selected: "abc" gives start 3 and length 0.
    writeEditor(editor, EditorState{text, int(text.size()), 0});
}

void selectAllEditor(QWidget *editor)
{
    // Line edits select natively; other editors are rewritten with a selection from 0 over the
    // whole text.
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->selectAll();
        return;
    }
    const QString text = editorText(editor);
    writeEditor(editor, EditorState{text, 0, int(text.size())});
}

} // namespace dorvane
