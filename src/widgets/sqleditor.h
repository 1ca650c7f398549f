#pragma once

#include <Qsci/qsciscintilla.h>

class QsciLexerSQL;

namespace dorvane {

// The program's SQL text editor: SQL colouring, line numbers, a marker for
// the line an error was found on, and QScintilla's own search and undo.
// Lines are counted from 0 as the editor counts them.
class SqlEditor : public QsciScintilla
{
    Q_OBJECT

public:
    explicit SqlEditor(QWidget *parent = nullptr);

    // What Execute runs: the selection when there is one, else all text,
    // with the editor line the piece starts on, so that a line counted
    // within the piece finds its place in the editor.
    struct Piece
    {
        QString text;
        int firstLine = 0;
    };
    Piece pieceToRun() const;

    // Puts text at the caret, in place of the selection when there is one,
    // and leaves the caret after it.
    void insertAtCaret(const QString &text);

    // Marks one line (others lose their mark), shows it and puts the caret
    // at its start; a line outside the text marks nothing.
    void markErrorLine(int line);
    void clearErrorMark();
    // The marked line, or -1.
    int errorLine() const;

private:
    void updateLineNumberWidth();

    QsciLexerSQL *m_lexer;
    int m_errorMarker = -1;
};

} // namespace dorvane
