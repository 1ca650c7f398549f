#include "widgets/sqleditor.h"

#include <Qsci/qscilexersql.h>

#include <QFontDatabase>

namespace dorvane {

namespace {

constexpr int kLineNumberMargin = 0;
constexpr int kMarkerMargin = 1;
constexpr int kErrorMarker = 1;

} // namespace

SqlEditor::SqlEditor(QWidget *parent) : QsciScintilla(parent), m_lexer(new QsciLexerSQL(this))
{
    setUtf8(true);
    // Columns of a script line up only in a fixed-pitch font.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_lexer->setDefaultFont(fixed);
    m_lexer->setFont(fixed);
    setMarginsFont(fixed);
    setLexer(m_lexer);
    setMarginType(kLineNumberMargin, NumberMargin);
    setMarginLineNumbers(kLineNumberMargin, true);
    setMarginType(kMarkerMargin, SymbolMargin);
    setMarginWidth(kMarkerMargin, 14);
    setMarginMarkerMask(kMarkerMargin, 1 << kErrorMarker);
    setMarginMarkerMask(kLineNumberMargin, 0);
    m_errorMarker = markerDefine(RightTriangle, kErrorMarker);
    setMarkerBackgroundColor(QColor(0xd0, 0x20, 0x20), m_errorMarker);
    setMarkerForegroundColor(QColor(0xd0, 0x20, 0x20), m_errorMarker);
    setIndicatorDrawUnder(true);
    setAutoIndent(true);
    setTabWidth(4);
    setIndentationsUseTabs(false);
    setWrapMode(WrapNone);
    setBraceMatching(SloppyBraceMatch);
    setFolding(NoFoldStyle);
    updateLineNumberWidth();
    connect(this, &QsciScintilla::linesChanged, this, &SqlEditor::updateLineNumberWidth);
}

void SqlEditor::updateLineNumberWidth()
{
    // Room for the largest line number and a little air.
    setMarginWidth(kLineNumberMargin, QString::number(qMax(lines(), 1)) + QStringLiteral("00"));
}

SqlEditor::Piece SqlEditor::pieceToRun() const
{
    if (hasSelectedText()) {
        int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
        getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        return {selectedText(), lineFrom};
    }
    return {text(), 0};
}

void SqlEditor::insertAtCaret(const QString &text)
{
    if (hasSelectedText()) {
        replaceSelectedText(text);
        return;
    }
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    insertAt(text, line, index);
    // The caret goes after what was put in, as typing would leave it.
    const int position = positionFromLineIndex(line, index) + int(text.toUtf8().size());
    lineIndexFromPosition(position, &line, &index);
    setCursorPosition(line, index);
}

void SqlEditor::markErrorLine(int line)
{
    clearErrorMark();
    if (line < 0 || line >= lines())
        return;
    markerAdd(line, m_errorMarker);
    ensureLineVisible(line);
    setCursorPosition(line, 0);
}

void SqlEditor::clearErrorMark()
{
    markerDeleteAll(m_errorMarker);
}

int SqlEditor::errorLine() const
{
    return markerFindNext(0, 1u << m_errorMarker);
}

} // namespace dorvane
