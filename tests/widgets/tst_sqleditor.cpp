// The SQL editor on a real window, offscreen: what Execute takes, where an
// inserted name lands, and the error mark.
#include "widgets/sqleditor.h"

#include <QtTest>

using namespace dorvane;

class TestSqlEditor : public QObject
{
    Q_OBJECT

private slots:
    void pieceToRun()
    {
        SqlEditor editor;
        editor.setText(QStringLiteral("SELECT 1;\nSELECT ž;\nSELECT 3;\n"));
        SqlEditor::Piece all = editor.pieceToRun();
        QCOMPARE(all.text, editor.text());
        QCOMPARE(all.firstLine, 0);
        // A selection starting inside line 1 runs alone and says where it is.
        editor.setSelection(1, 7, 2, 8);
        const SqlEditor::Piece piece = editor.pieceToRun();
        QCOMPARE(piece.text, QStringLiteral("ž;\nSELECT 3"));
        QCOMPARE(piece.firstLine, 1);
    }

    void insertAtCaret()
    {
        SqlEditor editor;
        editor.setText(QStringLiteral("SELECT  FROM t\nWHERE ň = 1"));
        editor.setCursorPosition(0, 7);
        editor.insertAtCaret(QStringLiteral("Ť.\"LAST NAME\""));
        QCOMPARE(editor.text(), QStringLiteral("SELECT Ť.\"LAST NAME\" FROM t\nWHERE ň = 1"));
        // The caret follows the name (counted in characters, not bytes), so
        // a second name goes after the first.
        editor.insertAtCaret(QStringLiteral(","));
        QCOMPARE(editor.text(), QStringLiteral("SELECT Ť.\"LAST NAME\", FROM t\nWHERE ň = 1"));
        // A selection is replaced.
        editor.setSelection(1, 6, 1, 7);
        editor.insertAtCaret(QStringLiteral("N"));
        QCOMPARE(editor.text(), QStringLiteral("SELECT Ť.\"LAST NAME\", FROM t\nWHERE N = 1"));
    }

    void errorMark()
    {
        SqlEditor editor;
        editor.setText(QStringLiteral("a\nb\nc\nd"));
        QCOMPARE(editor.errorLine(), -1);
        editor.markErrorLine(2);
        QCOMPARE(editor.errorLine(), 2);
        int line = -1, index = -1;
        editor.getCursorPosition(&line, &index);
        QCOMPARE(line, 2);
        // One mark at a time.
        editor.markErrorLine(1);
        QCOMPARE(editor.errorLine(), 1);
        QCOMPARE(editor.markerFindNext(2, ~0u), -1);
        editor.markErrorLine(9);
        QCOMPARE(editor.errorLine(), -1);
        editor.markErrorLine(3);
        editor.clearErrorMark();
        QCOMPARE(editor.errorLine(), -1);
    }
};

QTEST_MAIN(TestSqlEditor)
#include "tst_sqleditor.moc"
