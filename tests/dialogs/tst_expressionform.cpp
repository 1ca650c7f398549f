// The condition window: its rules without a window (operators and their
// placeholders, the field lists, what OK makes of the text) and the real
// window offscreen, driven by mouse and keys.
#include "dialogs/dialogtesting.h"
#include "dialogs/expressionform.h"
#include "expr/whereparser.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace dorvane;

namespace {

// Nine fields of mixed types. The Memo, Graphic, Blob and Bytes ones are dropped when the list is
// set, as documentFields shows. The last field has a quoted name with a blank in it, which tests
// the handling of quoted identifiers in both SQL forms.
const QList<ConditionField> kOrderFields{
    {QStringLiteral("ORDERS.AMOUNT"), FieldType::Currency},
    {QStringLiteral("ORDERS.QTY"), FieldType::Integer},
    {QStringLiteral("ORDERS.PAID"), FieldType::Boolean},
    {QStringLiteral("ORDERS.SHIPPED"), FieldType::Date},
    {QStringLiteral("ORDERS.NOTE"), FieldType::Memo},
    {QStringLiteral("ORDERS.SCAN"), FieldType::Graphic},
    {QStringLiteral("ORDERS.DATA"), FieldType::Blob},
    {QStringLiteral("ORDERS.RAW"), FieldType::Bytes},
    {QStringLiteral("CUSTOMER.\"LAST NAME\""), FieldType::String},
};

// Day-month-year order makes a date such as 5.3.2001 read as the fifth of March. The acceptance
// test expects it written as "3/5/2001" in the default SQL form.
RegionalSettings dayFirst()
{
    RegionalSettings settings;
    settings.dateOrder = RegionalSettings::DayMonthYear;
    return settings;
}

// QTextCursor::selectedText returns the selection of the memo's cursor. The tests use it to check
// which placeholder, or which faulty token, is left selected for typing over.
QString selectedText(const QPlainTextEdit *memo)
{
    return memo->textCursor().selectedText();
}

// What a double click sends: a click, then the double click.
void doubleClickRow(QListWidget *list, int row)
{
    // The row's rectangle is in viewport coordinates, so the click goes to the viewport rather
    // than to the list widget itself.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Closes the window when a check inside the modal run fails and returns
// early, so that the run ends.
auto closeOnExit(QDialog *window)
{
    // qScopeGuard runs the lambda when the guard leaves scope, including the early return of a
    // failed QCOMPARE. The visibility test skips a window that OK or a reject has already closed.
    return qScopeGuard([window] {
        if (window->isVisible())
            window->reject();
    });
}

// n comparisons joined by OR; the SQL form takes 21 bytes for each and 3
// for each OR.
QString longCondition(int n)
{
    // Every number has seven digits, so each comparison "ORDERS.QTY = 1000000" is 20 characters,
    // or 21 bytes once the SQL form adds a blank after each of its three tokens. For n = 11 that
    // is 11 * 21 + 10 * 3 = 261 bytes, and for n = 10 it is 210 + 27 = 237.
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << QStringLiteral("ORDERS.QTY = %1").arg(1000000 + i);
    return parts.join(QStringLiteral(" OR "));
}

} // namespace

class TestExpressionForm : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the text before, an index into the 31 operators, the quote character, the
    // whole text expected after insertion and the part of it expected selected. An empty selection
    // means the cursor lands at the end.
    void operatorInsertion_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("index");
        QTest::addColumn<QChar>("quote");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("selected");

        // Most rows use the double quote. The LIKE row switches to the single quote to show that
        // the placeholder's quotes follow setQuoteChar.
        const QChar dq = u'"';
        QTest::newRow("STARTING WITH after a field")
            << "CUSTOMER.NAME" << 0 << dq << "CUSTOMER.NAME STARTING WITH \"value\""
            << "value";
        QTest::newRow("NOT STARTING WITH") << "X" << 1 << dq << "X NOT STARTING WITH \"value\""
                                           << "value";
        QTest::newRow("LIKE with the single quote")
            << "X" << 2 << QChar(u'\'') << "X LIKE 'value..'"
            << "value..";
        QTest::newRow("NOT LIKE") << "X" << 3 << dq << "X NOT LIKE \"value..\""
                                  << "value..";
        // Into an empty text no leading blank is added. After "X" each operator is preceded by one
        // blank.
        QTest::newRow("BETWEEN into an empty text") << "" << 4 << dq << "BETWEEN value1 AND value2"
                                                    << "value1";
        QTest::newRow("NOT BETWEEN") << "X" << 5 << dq << "X NOT BETWEEN value1 AND value2"
                                     << "value1";
        // The trailing blanks differ per operator and are part of the expected text: "IS NULL ",
        // "OR " and "AVG(Value1) " end in a blank, while "<>", "/" and "SUM(Value1)" do not.
        QTest::newRow("IS NULL selects nothing") << "X" << 6 << dq << "X IS NULL "
                                                 << "";
        QTest::newRow("IN") << "X" << 8 << dq << "X IN (value1,value2...)"
                            << "value1,value2...";
        QTest::newRow("NOT IN") << "X" << 9 << dq << "X NOT IN (value1,value2...)"
                                << "value1,value2...";
        QTest::newRow("NOT CONTAINING") << "X" << 11 << dq << "X NOT CONTAINING \"value\""
                                        << "value";
        QTest::newRow("<>") << "X" << 15 << dq << "X <>"
                            << "";
        QTest::newRow("OR") << "X = 1" << 20 << dq << "X = 1 OR "
                            << "";
        QTest::newRow("AVG") << "" << 21 << dq << "AVG(Value1) "
                             << "Value1";
        QTest::newRow("SUM") << "" << 24 << dq << "SUM(Value1)"
                             << "Value1";
        QTest::newRow("UPPER") << "" << 26 << dq << "UPPER(Value1) "
                               << "Value1";
        QTest::newRow("/") << "X" << 30 << dq << "X /"
                           << "";
    }
    void operatorInsertion()
    {
        QFETCH(QString, before);
        QFETCH(int, index);
        QFETCH(QChar, quote);
        QFETCH(QString, after);
        QFETCH(QString, selected);

        ExpressionFormLogic logic;
        logic.setQuoteChar(quote);
        // The list always holds 31 operators, so the indexes in the data rows stay valid.
        QCOMPARE(logic.operators().size(), 31);
        // An empty optional means the insertion was refused; insertionLimit relies on this.
        const std::optional<MemoEdit> edit = logic.insertOperator(before, index);
        QVERIFY(edit);
        QCOMPARE(edit->text, after);
        // The expected selection is cut out of the returned text by start and length, so a shift
        // of one character fails the row.
        QCOMPARE(edit->text.mid(edit->selectionStart, edit->selectionLength), selected);
        // With nothing selected, the selection start must be the end of the text, so typing
        // continues after the inserted operator.
        if (selected.isEmpty())
            QCOMPARE(edit->selectionStart, after.size());
    }

    void insertionLimit()
    {
        // Only the part of a field-list entry before the first colon is inserted:
        // "NAME:String:Customer name" gives "NAME".
        ExpressionFormLogic logic;
        logic.setFieldList({QStringLiteral("NAME:String:Customer name")});
        logic.open(QStringLiteral("CITY:String"), QString());
        // Five characters short of kMaxLength leaves exactly room for " NAME" (a blank and four
        // letters). One more character of text makes the result kMaxLength + 1, and insertField
        // refuses it.
        const QString almostFull(ExpressionFormLogic::kMaxLength - 5, u'x');
        QCOMPARE(logic.insertField(almostFull, logic.fieldList().front())->text,
                 almostFull + QStringLiteral(" NAME"));
        QVERIFY(!logic.insertField(almostFull + u'x', logic.fieldList().front()));
        // Index 6 inserts " IS NULL " with its leading blank, which is nine characters and more
        // than the five left.
        QVERIFY(!logic.insertOperator(almostFull, 6)); // "IS NULL " is too long
        // The active field is the one named by open's caption, without its type. It goes into an
        // empty text without a leading blank.
        QCOMPARE(logic.insertActiveField(QString())->text, QStringLiteral("CITY"));
    }

    void documentFields()
    {
        ExpressionFormLogic logic;
        logic.setDocumentFields(kOrderFields);
        // Only the Currency, Integer, Boolean, Date and String fields remain, each written as name
        // and type joined by a colon.
        QCOMPARE(logic.fieldList(),
                 QStringList({"ORDERS.AMOUNT:Currency", "ORDERS.QTY:Integer", "ORDERS.PAID:Boolean",
                              "ORDERS.SHIPPED:Date", "CUSTOMER.\"LAST NAME\":String"}));
        // The variable list holds the same fields as bare names, and a condition may only use
        // names from it.
        QCOMPARE(logic.varList(), QStringList({"ORDERS.AMOUNT", "ORDERS.QTY", "ORDERS.PAID",
                                               "ORDERS.SHIPPED", "CUSTOMER.\"LAST NAME\""}));
        // A field left out of the list is not accepted in a condition either.
        QVERIFY(!logic.accept(QStringLiteral("ORDERS.NOTE = \"x\""), false, true).accepted);
    }

    void findFieldsJoinTheAcceptedNames()
    {
        // The variable list already holds NAME. The field list's "name" matches it ignoring case
        // and is not added twice. An entry without a colon, such as AMOUNT, is taken whole.
        ExpressionFormLogic logic;
        logic.setVarList({QStringLiteral("NAME")});
        logic.setFieldList({QStringLiteral("name:String:Customer"), QStringLiteral("CITY:String"),
                            QStringLiteral("AMOUNT")});
        logic.acceptListedNames();
        QCOMPARE(logic.varList(), QStringList({"NAME", "CITY", "AMOUNT"}));
    }

    // The caption is "name:type" or a bare name; the active field is the part before the colon. An
    // empty current text opens the memo with that field name, while a non-empty one is kept as it
    // is.
    void opening_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("initial");
        QTest::newRow("new condition starts with the field") << "ORDERS.AMOUNT:Currency"
                                                             << ""
                                                             << "ORDERS.AMOUNT"
                                                             << "ORDERS.AMOUNT";
        QTest::newRow("current text kept") << "NAME:String"
                                           << "NAME = \"x\""
                                           << "NAME"
                                           << "NAME = \"x\"";
        QTest::newRow("caption without a type") << "QTY"
                                                << ""
                                                << "QTY"
                                                << "QTY";
    }
    void opening()
    {
        QFETCH(QString, caption);
        QFETCH(QString, current);
        QFETCH(QString, active);
        QFETCH(QString, initial);
        ExpressionFormLogic logic;
        logic.open(caption, current);
        QCOMPARE(logic.activeFieldName(), active);
        QCOMPARE(logic.initialText(), initial);
    }

    // What OK makes of a text: the two forms, or the error and its stretch.
    void acceptance_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("selected");

        // A checked text comes back as its SQL form: the tokens are joined by single blanks, with
        // a blank after the last one as well. The display text stays as typed.
        QTest::newRow("checked") << "ORDERS.AMOUNT > 100 AND ORDERS.QTY BETWEEN 1 AND 5" << false
                                 << true << "ORDERS.AMOUNT > 100 AND ORDERS.QTY BETWEEN 1 AND 5 "
                                 << ""
                                 << "";
        // With day-first order, 5.3.2001 becomes "3/5/2001" in quotes. "yes" matches the YES given
        // to setTrueFalse ignoring case and is written "TRUE".
        QTest::newRow("date and true word")
            << "ORDERS.SHIPPED = 5.3.2001 AND ORDERS.PAID = yes" << false << true
            << "ORDERS.SHIPPED = \"3/5/2001\" AND ORDERS.PAID = "
               "\"TRUE\" "
            << ""
            << "";
        // SQL's own quotes, with the quote doubled as the find dialog
        // writes it.
        QTest::newRow("single quotes, doubled inside")
            << "CUSTOMER.\"LAST NAME\" = 'O''Neil Dive'" << false << true
            << "CUSTOMER . \"LAST NAME\" = 'O''Neil Dive' "
            << ""
            << "";
        // On an error nothing is accepted, the SQL form stays empty, and the selection covers the
        // token the parser stopped at.
        QTest::newRow("syntax error") << "ORDERS.AMOUNT > 100 ORDERS.QTY" << false << true << ""
                                      << "Illegal token! Expected AND"
                                      << "ORDERS.QTY";
        // With Shift the text is taken unchecked even though "==" would not parse. Its SQL form is
        // the text itself, with no trailing blank added.
        QTest::newRow("shift takes it unchecked")
            << "UPPER(CUSTOMER.NAME) == 'x'" << true << true << "UPPER(CUSTOMER.NAME) == 'x'"
            << ""
            << "";
        QTest::newRow("check switched off")
            << "anything at all" << false << false << "anything at all"
            << ""
            << "";
        // An empty text is accepted and gives an empty SQL form, which is how a condition is
        // cleared.
        QTest::newRow("cleared text") << "" << false << true << ""
                                      << ""
                                      << "";
    }
    void acceptance()
    {
        QFETCH(QString, text);
        QFETCH(bool, shift);
        QFETCH(bool, check);
        QFETCH(QString, sql);
        QFETCH(QString, error);
        QFETCH(QString, selected);

        ExpressionFormLogic logic;
        logic.setDocumentFields(kOrderFields);
        logic.setTrueFalse(QStringLiteral("YES;NO"));
        logic.setRegionals(dayFirst());
        // The window opens with "old" as the current text. After an error the display text is
        // empty rather than "old", as the else branch checks.
        logic.open(QStringLiteral("ORDERS.AMOUNT:Currency"), QStringLiteral("old"));
        const ExpressionOutcome outcome = logic.accept(text, shift, check);
        QCOMPARE(outcome.accepted, error.isEmpty());
        QCOMPARE(outcome.error, error);
        // The SQL form is compared in every row, including the error rows, where it must be empty.
        QCOMPARE(logic.sqlText(), sql);
        if (error.isEmpty()) {
            QCOMPARE(logic.displayText(), text);
        } else {
            QCOMPARE(text.mid(outcome.selectionStart, outcome.selectionLength), selected);
            QCOMPARE(logic.displayText(), QString());
        }
    }

    // The byte limit counts the SQL form in the program's code page: a
    // Central European letter is one byte, as the store writes it.
    void byteLimit()
    {
        ExpressionFormLogic logic;
        logic.setDocumentFields(kOrderFields);
        // For the padded text the 28 bytes are: CUSTOMER 8, the dot 1, the quoted name 11, the
        // equals sign 1, the two value quotes 2, and five blanks. Adding 227 one-byte letters
        // gives exactly 255, and 228 letters give 256.
        logic.setSqlByteLimit(255);
        const QString padded = QStringLiteral("CUSTOMER.\"LAST NAME\" = \"%1\"");
        // The SQL form adds a blank after each token: 28 bytes and the value.
        QVERIFY(logic.accept(padded.arg(QString(227, u'\u010d')), false, true).accepted);
        // Since each letter is one byte in the code page, the character count of the SQL form
        // equals its byte count here.
        QCOMPARE(logic.sqlText().size(), 255);
        const ExpressionOutcome refused =
            logic.accept(padded.arg(QString(228, u'\u010d')), false, true);
        QVERIFY(!refused.accepted);
        QCOMPARE(refused.error, QStringLiteral("The SQL form of this condition takes 256 bytes; a "
                                               "criterion holds at most 255. Shorten the "
                                               "condition."));
        // Taken unchecked, the text itself is the SQL form and is measured.
        QVERIFY(!logic.accept(QString(256, u'x'), true, true).accepted);
        // Unchecked, the 255 characters are within the limit and have no blank added, which would
        // take them to 256.
        QVERIFY(logic.accept(QString(255, u'x'), true, true).accepted);
    }

    void literalSqlForm()
    {
        ExpressionFormLogic logic;
        logic.setDocumentFields(kOrderFields);
        logic.setTrueFalse(QStringLiteral("YES/NO"));
        logic.setRegionals(dayFirst());
        SqlLiteralStyle style;
        style.databaseKind = 3;
        // The literal writer replaces the default SQL form: strings in single quotes with an inner
        // quote doubled, the date written as yyyy-MM-dd, booleans as bare TRUE or FALSE, and no
        // blanks around the dot.
        logic.setSqlWriter(std::make_shared<LiteralWhereSqlWriter>(style));
        QVERIFY(logic
                    .accept(QStringLiteral("CUSTOMER.\"Last Name\" = \"O'Neil\" AND "
                                           "ORDERS.SHIPPED < 1.2.2003 OR ORDERS.PAID = no"),
                            false, true)
                    .accepted);
        // "Last Name" is written as the listed "LAST NAME". The day-first date 1.2.2003 becomes
        // '2003-02-01', and "no" matches the false word of "YES/NO".
        QCOMPARE(logic.sqlText(), QStringLiteral("CUSTOMER.\"LAST NAME\" = 'O''Neil' AND "
                                                 "ORDERS.SHIPPED < '2003-02-01' OR ORDERS.PAID = "
                                                 "FALSE "));
    }

    // The window ------------------------------------------------------------

    void windowLayout()
    {
        TExpressionForm form;
        form.SetFieldList({QStringLiteral("NAME:String:Customer"), QStringLiteral("CITY:String")});
        QImage shot;
        QImage checkShown;
        bool missed = false;
        // The callback runs once a TExpressionForm runs modal, so it is set up before EditForFind
        // starts the run. The flag it is given must stay false afterwards.
        dialogtesting::whenModal<TExpressionForm>(
            [&](TExpressionForm *w) {
                const auto closer = closeOnExit(w);
                // Minimum and maximum size are equal, so the 624 by 235 window cannot be resized.
                QCOMPARE(w->size(), QSize(624, 235));
                QCOMPARE(w->minimumSize(), w->maximumSize());
                QCOMPARE(w->windowTitle(), QStringLiteral("Expression"));
                QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
                QCOMPARE(w->operatorList()->count(), 31);
                QCOMPARE(w->fieldList()->count(), 2);
                // The active field button shows the caption handed to EditForFind. The memo starts
                // with the field name because the current text is empty.
                QCOMPARE(w->activeFieldButton()->text(), QStringLiteral("NAME:String"));
                QCOMPARE(w->memo()->toPlainText(), QStringLiteral("NAME"));
                // The check box starts hidden but checked, so checking is on unless the user shows
                // the box and clears it.
                QVERIFY(w->checkBox()->isHidden());
                QVERIFY(w->checkBox()->isChecked());
                shot = w->grab().toImage();
                // The toggle shows the check box; the second grab captures that state for the
                // second screenshot.
                QTest::mouseClick(w->checkToggle(), Qt::LeftButton);
                checkShown = w->grab().toImage();
                QString tips;
                // takeMessage catches the text of the next message box, here the one the tips
                // button opens.
                dialogtesting::takeMessage(&tips);
                QTest::mouseClick(w->tipsButton(), Qt::LeftButton);
                QVERIFY(tips.contains(QStringLiteral("Hold Shift")));
                QVERIFY(w->isVisible());
                w->reject();
            },
            &missed);
        // After reject, EditForFind returns false.
        QVERIFY(!form.EditForFind(QString(), QStringLiteral("NAME:String")));
        QVERIFY(!missed);
        // The screenshots are written only when DORVANE_SCREENSHOTS names a folder; otherwise they
        // are taken but not saved.
        const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("expressionform.png"))));
            QVERIFY(
                checkShown.save(QDir(folder).filePath(QStringLiteral("expressionform-check.png"))));
        }
    }

    void doubleClicksInsert()
    {
        TExpressionForm form;
        form.SetFieldList({QStringLiteral("NAME:String:Customer"), QStringLiteral("CITY:String")});
        bool missed = false;
        dialogtesting::whenModal<TExpressionForm>(
            [&](TExpressionForm *w) {
                const auto closer = closeOnExit(w);
                QPlainTextEdit *memo = w->memo();
                // Operator row 4 is BETWEEN. It is appended to the memo's starting text "CITY",
                // with the first placeholder selected and the focus moved to the memo, so the
                // typed "A" in quotes replaces value1.
                doubleClickRow(w->operatorList(), 4);
                QCOMPARE(memo->toPlainText(), QStringLiteral("CITY BETWEEN value1 AND value2"));
                QCOMPARE(selectedText(memo), QStringLiteral("value1"));
                QVERIFY(memo->hasFocus());
                QTest::keyClicks(memo, QStringLiteral("\"A\""));
                QCOMPARE(memo->toPlainText(), QStringLiteral("CITY BETWEEN \"A\" AND value2"));
                memo->setPlainText(QStringLiteral("CITY < \"M\" AND"));
                // Double-clicking field row 0 appends " NAME", and the active field button then
                // appends " CITY", each after a blank.
                doubleClickRow(w->fieldList(), 0);
                QTest::mouseClick(w->activeFieldButton(), Qt::LeftButton);
                QCOMPARE(memo->toPlainText(), QStringLiteral("CITY < \"M\" AND NAME CITY"));
                memo->setPlainText(QStringLiteral("CITY < \"M\" AND NAME > \"B\""));
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
            },
            &missed);
        // OK makes EditForFind return true. The SQL form gets its trailing blank while the display
        // text does not.
        QVERIFY(form.EditForFind(QString(), QStringLiteral("CITY:String")));
        QVERIFY(!missed);
        QCOMPARE(form.DisplayText(), QStringLiteral("CITY < \"M\" AND NAME > \"B\""));
        QCOMPARE(form.SQLText(), QStringLiteral("CITY < \"M\" AND NAME > \"B\" "));
    }

    void syntaxErrorKeepsTheWindowOpen()
    {
        dialogtesting::ExceptionWindows errors;
        TExpressionForm form;
        QString selected;
        bool stillOpen = false;
        bool missed = false;
        // whileUp runs while the error window is shown. This proves that the selection and the
        // open form exist at that moment, not only after the error window closes.
        errors.whileUp = [&] {
            selected = selectedText(form.memo());
            stillOpen = form.isVisible();
        };
        dialogtesting::whenModal<TExpressionForm>(
            [&](TExpressionForm *w) {
                const auto closer = closeOnExit(w);
                w->memo()->setPlainText(QStringLiteral("ORDERS.AMOUNT > 100 ORDERS.QTY"));
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
                QVERIFY(w->isVisible());
                QCOMPARE(selectedText(w->memo()), QStringLiteral("ORDERS.QTY"));
                // The memo has the focus again once the window is active.
                QCOMPARE(w->focusWidget(), w->memo());
                // Typing replaces the selection: the mistake is mended in place.
                QTest::keyClicks(w->memo(), QStringLiteral("AND ORDERS.QTY < 5"));
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
            },
            &missed);
        // The document edit takes the field list, the true and false words, the caption and an
        // empty current text.
        QVERIFY(form.EditForDocument(kOrderFields, QStringLiteral("YES;NO"),
                                     QStringLiteral("ORDERS.AMOUNT:Currency"), QString()));
        QVERIFY(!missed);
        // Only the first OK fails; the mended text is accepted and closes the window.
        QCOMPARE(errors.shown.size(), 1);
        QCOMPARE(errors.shown.front().message, QStringLiteral("Illegal token! Expected AND"));
        QVERIFY(stillOpen);
        QCOMPARE(selected, QStringLiteral("ORDERS.QTY"));
        QCOMPARE(form.SQLText(), QStringLiteral("ORDERS.AMOUNT > 100 AND ORDERS.QTY < 5 "));
    }

    void shiftOkTakesTheTextUnchecked()
    {
        dialogtesting::ExceptionWindows errors;
        TExpressionForm form;
        // "=*" would not parse, so only the Shift-click lets it through.
        const QString text = QStringLiteral("UPPER(CUSTOMER.NAME) =* \"SMITH\"");
        bool missed = false;
        dialogtesting::whenModal<TExpressionForm>(
            [&](TExpressionForm *w) {
                const auto closer = closeOnExit(w);
                w->memo()->setPlainText(text);
                QTest::mouseClick(w->okButton(), Qt::LeftButton, Qt::ShiftModifier);
            },
            &missed);
        QVERIFY(form.EditForDocument(kOrderFields, QStringLiteral("YES;NO"),
                                     QStringLiteral("ORDERS.AMOUNT:Currency"), QString()));
        QVERIFY(!missed);
        // An unchecked text raises no error window and is kept unchanged as both the SQL and the
        // display form.
        QVERIFY(errors.shown.isEmpty());
        QCOMPARE(form.SQLText(), text);
        QCOMPARE(form.DisplayText(), text);
    }

    void hiddenCheckBoxSwitchesTheCheckOff()
    {
        TExpressionForm form;
        bool missed = false;
        dialogtesting::whenModal<TExpressionForm>(
            [&](TExpressionForm *w) {
                const auto closer = closeOnExit(w);
                QTest::mouseClick(w->checkToggle(), Qt::LeftButton);
                QVERIFY(w->checkBox()->isVisible());
                // The check box stays unchecked after the toggle hides it again. That is why the
                // unparsable text is later accepted as its own SQL form.
                QTest::mouseClick(w->checkBox(), Qt::LeftButton);
                QVERIFY(!w->checkBox()->isChecked());
                QTest::mouseClick(w->checkToggle(), Qt::LeftButton);
                QVERIFY(w->checkBox()->isHidden());
                w->memo()->setPlainText(QStringLiteral("no such field"));
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
            },
            &missed);
        QVERIFY(form.EditForFind(QString(), QStringLiteral("NAME:String")));
        QVERIFY(!missed);
        QCOMPARE(form.SQLText(), QStringLiteral("no such field"));
    }

    void memoHoldsAtMost32000Characters()
    {
        QString full;
        // Lines of 79 letters and a newline are added until the text reaches kMaxLength. It is
        // then cut to five characters short of the limit.
        while (full.size() < ExpressionFormLogic::kMaxLength)
            full += QString(79, u'x') + u'\n';
        full.truncate(ExpressionFormLogic::kMaxLength - 5);
        TExpressionForm form;
        bool missed = false;
        dialogtesting::whenModal<TExpressionForm>(
            [&](TExpressionForm *w) {
                const auto closer = closeOnExit(w);
                w->memo()->setPlainText(full);
                w->memo()->moveCursor(QTextCursor::End);
                // Of the eight letters typed at the end only five fit. Typing at the start then
                // adds nothing, because the memo is full.
                QTest::keyClicks(w->memo(), QStringLiteral("abcdefgh"));
                QCOMPARE(w->memo()->toPlainText(), full + QStringLiteral("abcde"));
                w->memo()->moveCursor(QTextCursor::Start);
                QTest::keyClicks(w->memo(), QStringLiteral("yz"));
                QCOMPARE(w->memo()->toPlainText(), full + QStringLiteral("abcde"));
                // The check is switched off, so the text of letters is not parsed on OK.
                QTest::mouseClick(w->checkToggle(), Qt::LeftButton);
                QTest::mouseClick(w->checkBox(), Qt::LeftButton);
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
            },
            &missed);
        QVERIFY(form.EditForFind(QString(), QStringLiteral("NAME:String")));
        QVERIFY(!missed);
        // The accepted display text is exactly kMaxLength characters long.
        QCOMPARE(form.DisplayText().size(), ExpressionFormLogic::kMaxLength);
    }

    void deleteReturnsAnEmptyCondition()
    {
        TExpressionForm form;
        bool missed = false;
        dialogtesting::whenModal<TExpressionForm>(
            [&](TExpressionForm *w) {
                const auto closer = closeOnExit(w);
                // The memo opens with the current text passed to EditForDocument.
                QCOMPARE(w->memo()->toPlainText(), QStringLiteral("ORDERS.QTY > 1"));
                // The delete button closes the window with a true result and clears both forms.
                QTest::mouseClick(w->deleteButton(), Qt::LeftButton);
            },
            &missed);
        QVERIFY(form.EditForDocument(kOrderFields, QString(), QStringLiteral("ORDERS.QTY:Integer"),
                                     QStringLiteral("ORDERS.QTY > 1")));
        QVERIFY(!missed);
        QCOMPARE(form.DisplayText(), QString());
        QCOMPARE(form.SQLText(), QString());
    }

    void documentRefusesALongSqlForm()
    {
        dialogtesting::ExceptionWindows errors;
        TExpressionForm form;
        bool missed = false;
        dialogtesting::whenModal<TExpressionForm>(
            [&](TExpressionForm *w) {
                const auto closer = closeOnExit(w);
                w->memo()->setPlainText(longCondition(11)); // 261 bytes
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
                QVERIFY(w->isVisible());
                w->memo()->setPlainText(longCondition(10)); // 237 bytes
                QTest::mouseClick(w->okButton(), Qt::LeftButton);
            },
            &missed);
        // With the limit set to 0, the document edit still refuses the 261-byte form and takes the
        // 237-byte one.
        form.SetSqlByteLimit(0);
        QVERIFY(form.EditForDocument(kOrderFields, QString(), QStringLiteral("ORDERS.QTY:Integer"),
                                     QString()));
        QVERIFY(!missed);
        // Only the first OK raised an error; the second closed the window.
        QCOMPARE(errors.shown.size(), 1);
        QVERIFY(errors.shown.front().message.startsWith(
            QStringLiteral("The SQL form of this condition takes 261 bytes")));
        QCOMPARE(form.SQLText().size(), 237);
    }
};

QTEST_MAIN(TestExpressionForm)
#include "tst_expressionform.moc"
