// "Expression", the report expression builder window, offscreen: entries
// inserted at the caret, a faulty expression selected and kept, OK and
// Cancel.
#include "dialogs/dialogtesting.h"
#include "preview/expressionbuilderform.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace dorvane;

namespace {

// The field names handed to the builder. "Unit price" contains a space, and the test expects the
// field list to show it as "[Unit price]" and to insert it in that bracketed form.
const QStringList kFields{"AMOUNT", "Unit price", "CITY"};

// Plays a real double click's event order on the row: a single click first, then the double-click
// event, both at the centre of the row. The point comes from visualItemRect, which is in viewport
// coordinates, so the events go to the viewport and not to the list itself.
void doubleClickRow(QListWidget *list, int row)
{
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Returns the first row whose text starts with prefix, or -1 if no row does. A prefix such as
// "SUM(" finds the function's entry whatever text follows it.
int rowOf(const QListWidget *list, const QString &prefix)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text().startsWith(prefix))
            return row;
    }
    return -1;
}

// Returns the operator button whose caption equals text exactly, or nullptr if none does.
QPushButton *operatorButton(const ExpressionBuilderForm *form, const QString &text)
{
    for (QPushButton *b : form->operatorButtons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// A failed QCOMPARE returns early from the modal handler. This guard rejects the window if it is
// still visible when the handler's scope ends, so the modal loop ends instead of hanging the test.
auto closeOnExit(QDialog *window)
{
    return qScopeGuard([window] {
        if (window->isVisible())
            window->reject();
    });
}

} // namespace

class TestExpressionBuilderForm : public QObject
{
    Q_OBJECT

private slots:
    // A function goes in with its argument selected, typing replaces it, a
    // field and an operator follow; an unknown field is selected and
    // shown, and the window stays open until the expression passes.
    void buildsAndChecks()
    {
        // errors records each error window shown while it lives. whileUp runs while such a window
        // is up, so the builder's selection and visibility are read at that moment.
        dialogtesting::ExceptionWindows errors;
        QString selected;
        bool stillOpen = false;
        ExpressionBuilderForm *shown = nullptr;
        // shown is set by the modal handler before OK is first pressed, so it is already valid
        // whenever an error window can appear.
        errors.whileUp = [&] {
            selected = shown->memo()->textCursor().selectedText();
            stillOpen = shown->isVisible();
        };
        bool missed = false;
        dialogtesting::whenModal<ExpressionBuilderForm>(
            [&](ExpressionBuilderForm *w) {
                shown = w;
                const auto closer = closeOnExit(w);
                QCOMPARE(w->windowTitle(), QStringLiteral("Expression"));
                QCOMPARE(w->fieldList()->count(), 3);
                QCOMPARE(w->fieldList()->item(1)->text(), QStringLiteral("[Unit price]"));
                // The initial expression given to runExpressionBuilder appears in the memo. It is
                // cleared so that the inserted entries build the expression from nothing.
                QCOMPARE(w->memo()->toPlainText(), QStringLiteral("CITY"));
                w->memo()->setPlainText(QString());
                doubleClickRow(w->functionList(), rowOf(w->functionList(), QStringLiteral("SUM(")));
                // Inserting SUM( leaves its placeholder argument selected and gives the memo
                // focus. The typed NOSUCH therefore replaces "expression", giving "SUM(NOSUCH)".
                QCOMPARE(w->memo()->textCursor().selectedText(), QStringLiteral("expression"));
                QCOMPARE(w->focusWidget(), w->memo());
                QTest::keyClicks(w->memo(), QStringLiteral("NOSUCH"));
                // Moving the caret past ")" makes the operator and the field append at the end.
                // The test expects the operator to arrive with a space on each side and the field
                // in brackets.
                w->memo()->moveCursor(QTextCursor::End);
                QTest::mouseClick(operatorButton(w, QStringLiteral("*")), Qt::LeftButton);
                doubleClickRow(w->fieldList(), 1);
                QCOMPARE(w->memo()->toPlainText(), QStringLiteral("SUM(NOSUCH) * [Unit price]"));
                // The first OK fails because NOSUCH is unknown. The window stays open with NOSUCH
                // selected, so the typed AMOUNT replaces only that name.
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
                QVERIFY(w->isVisible());
                QCOMPARE(w->memo()->textCursor().selectedText(), QStringLiteral("NOSUCH"));
                QTest::keyClicks(w->memo(), QStringLiteral("AMOUNT"));
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
            },
            &missed);
        const std::optional<QString> result = runExpressionBuilder(kFields, QStringLiteral("CITY"));
        QVERIFY(!missed);
        // Only one error window appears, so the second OK passes the check and closes the builder.
        QCOMPARE(errors.shown.size(), 1);
        QCOMPARE(errors.shown.front().message, QStringLiteral("Unknown field NOSUCH"));
        QVERIFY(stillOpen);
        QCOMPARE(selected, QStringLiteral("NOSUCH"));
        QCOMPARE(result, QStringLiteral("SUM(AMOUNT) * [Unit price]"));
    }

    void cancelGivesNothing()
    {
        bool missed = false;
        dialogtesting::whenModal<ExpressionBuilderForm>(
            [&](ExpressionBuilderForm *w) {
                const auto closer = closeOnExit(w);
                w->memo()->setPlainText(QStringLiteral("AMOUNT * 2"));
                QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
            },
            &missed);
        QCOMPARE(runExpressionBuilder(kFields, QStringLiteral("CITY")), std::nullopt);
        QVERIFY(!missed);
    }
};

QTEST_MAIN(TestExpressionBuilderForm)
#include "tst_expressionbuilderform.moc"
