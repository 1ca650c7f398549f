// The input dialog: item model and layout arithmetic without a window, value
// reading and validation, and the running window offscreen.
#include "common/errors.h"
#include "dbaccess/testsettings.h"
#include "dialogs/dialogtesting.h"
#include "dialogs/dlgedit.h"
#include "dialogs/dlglayout.h"
#include "dialogs/inputdlg.h"
#include "dialogs/inputdlgwindow.h"

#include <QCheckBox>
#include <QDir>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace dorvane;

namespace {

// A fixed pixel size keeps the text height small enough for the layout tests, which expect at most
// 22.
QFont controlFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

} // namespace

class TestInputDlg : public QObject
{
    Q_OBJECT

private slots:
    // The added height grows with the text height: 6 up to 22 (13 gives 19, 22 gives 28), 8 from
    // 23 to 35 (23 gives 31, 35 gives 43), and 10 from 36 (36 gives 46).
    void captionedEditHeight_data()
    {
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("height");
        QTest::newRow("small") << 13 << 19;
        QTest::newRow("22 is still small") << 22 << 28;
        QTest::newRow("23 is medium") << 23 << 31;
        QTest::newRow("35 is still medium") << 35 << 43;
        QTest::newRow("36 is large") << 36 << 46;
    }
    void captionedEditHeight()
    {
        QFETCH(int, text);
        QFETCH(int, height);
        QCOMPARE(dlglayout::captionedEditHeight(text), height);
    }

    void radioGroupHeight_data()
    {
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("choices");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("height");
        // rows * max(h + 3, round(h * 1.2)) + 20, h at least 13
        QTest::newRow("three in one column") << 13 << 3 << 1 << 3 * 16 + 20;
        QTest::newRow("small text counts as 13") << 8 << 2 << 1 << 2 * 16 + 20;
        // Five choices in two columns need three rows. With h = 20, max(23, 24) = 24, so the
        // height is 3 * 24 + 20 = 92.
        QTest::newRow("remainder adds a row") << 20 << 5 << 2 << 3 * 24 + 20;
        QTest::newRow("half rounds to even") << 15 << 1 << 1 << 18 + 20;
        // Without choices only the fixed 20 remains.
        QTest::newRow("no choices") << 13 << 0 << 1 << 20;
    }
    void radioGroupHeight()
    {
        QFETCH(int, text);
        QFETCH(int, choices);
        QFETCH(int, columns);
        QFETCH(int, height);
        QCOMPARE(dlglayout::radioGroupHeight(text, choices, columns), height);
    }

    void splitChoices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("choices");
        // The choices are split at semicolons. A trailing semicolon or a blank remainder adds no
        // entry, but an empty entry between two semicolons is kept.
        QTest::newRow("three") << "Left justify;Right justify;Center"
                               << QStringList{"Left justify", "Right justify", "Center"};
        QTest::newRow("trailing semicolon adds nothing") << "A;B;" << QStringList{"A", "B"};
        QTest::newRow("blank remainder stops") << "A;  " << QStringList{"A"};
        QTest::newRow("empty entry in the middle") << "A;;B" << QStringList{"A", "", "B"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void splitChoices()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, choices);
        QCOMPARE(dlglayout::splitChoices(text), choices);
    }

    void accelerators_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("Browse then Bold")
            << QStringList{"Browse", "Bold"} << QStringList{"&Browse", "B&old"};
        // Letters are compared ignoring case. "ok" takes o, "OK" then takes K, and "Ko" finds both
        // letters used, so it stays unmarked.
        QTest::newRow("case does not matter")
            << QStringList{"ok", "OK", "Ko"} << QStringList{"&ok", "O&K", "Ko"};
        // Digits, dots, blanks and commas are skipped, so the first free letter is x.
        QTest::newRow("digits and symbols skipped")
            << QStringList{"1. ,x"} << QStringList{"1. ,&x"};
    }
    void accelerators()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, marked);
        // One Accelerators object is shared across all captions of a row, so a letter marked in
        // one caption is used up for the next.
        dlglayout::Accelerators used;
        QStringList result;
        for (const QString &caption : captions)
            result << used.mark(caption);
        QCOMPARE(result, marked);
    }

    void columnPlacement()
    {
        TInputDLG dlg;
        dlg.setCtrlFont(controlFont());
        const int th = dlglayout::textHeight(controlFont());
        // The expected heights below are built from this text height, so it must be positive and
        // small enough for the edit and check rules.
        QVERIFY(th > 0 && th <= 22);

        auto *label = dlg.addLabel(QStringLiteral("Title"), QStringLiteral("Title"));
        auto *edit = dlg.addEdit(QStringLiteral("Name"), QStringLiteral("Name"), true, 100, 300,
                                 TDString, QString(), QString());
        auto *check = dlg.addCheck(QStringLiteral("Bold"), QStringLiteral("Bold"), 200, false);
        auto *radio = dlg.addRadio(QStringLiteral("Align"), QStringLiteral("Align"), true, 300, 0,
                                   QStringLiteral("Left;Right;Center"));
        auto *line = dlg.addLine(1, 300);
        auto *memo = dlg.addMemo(QStringLiteral("Notes"), true, 3, 300, colors::clWindow);
        auto *panel = dlg.addPanel(QStringLiteral("Swatch"), QString(), colors::clRed, 0, 50);

        struct Expect
        {
            TDLGItem *item;
            int top;
            int height;
        };
        int bottom = 0;
        QList<Expect> expected;
        // Each item is expected at the running bottom plus its gap above. The bottom then grows by
        // that gap, the height and the gap below, which defaults to 3.
        auto next = [&](TDLGItem *item, int height, int gapAbove = 0, int gapBelow = 3) {
            expected.append({item, bottom + gapAbove, height});
            bottom += gapAbove + height + gapBelow;
        };
        next(label, th);
        next(edit, th + 6);
        next(check, std::max(th, 13));
        // The radio group keeps 6 below instead of 3, and the line has 2 above it and is 6 high.
        next(radio, dlglayout::radioGroupHeight(th, 3, 1), 0, 6);
        next(line, 6, 2);
        next(memo, th * 3);
        next(panel, th); // a height below 1 means the text height
        for (const Expect &e : expected) {
            QCOMPARE(e.item->top, e.top);
            QCOMPARE(e.item->height(), e.height);
        }
        QCOMPARE(dlg.tabInfo(0).columns.front().bottom, bottom);
        // The label, added without a width, ends up as wide as the 300-pixel column.
        QCOMPARE(label->width, 300);
        // The expected width is the column's 300 with 12 on each side plus 6. The height is the
        // column bottom plus 8 and 6.
        QCOMPARE(dlg.contentSize(), QSize(12 + 300 + 12 + 6, bottom + 8 + 6));
    }

    void heightVisibilityAndDeltaY()
    {
        TInputDLG dlg;
        auto *a = dlg.addPanel(QStringLiteral("A"), QString(), colors::clRed, 20, 100);
        auto *b = dlg.addPanel(QStringLiteral("B"), QString(), colors::clRed, 30, 100);
        auto *c = dlg.addPanel(QStringLiteral("C"), QString(), colors::clRed, 40, 100);
        // Each panel takes its height plus a gap of 3: A takes 23 and B takes 33, so C starts at
        // 56.
        QCOMPARE(c->top, 23 + 33);
        // Changing A's height moves B and C down at once, and the column bottom becomes 33 + 33 +
        // 43 = 109.
        a->setHeight(30);
        QCOMPARE(b->top, 33);
        QCOMPARE(c->top, 33 + 33);
        QCOMPARE(dlg.tabInfo(0).columns.front().bottom, 33 + 33 + 43);
        // A hidden item takes no room: C moves up to 33 and the bottom drops by B's 33.
        b->setVisible(false);
        QCOMPARE(c->top, 33);
        QCOMPARE(dlg.tabInfo(0).columns.front().bottom, 33 + 43);
        // DeltaY set after adding moves the control, not the column.
        c->deltaY = -24;
        QCOMPARE(dlg.tabInfo(0).columns.front().bottom, 33 + 43);
        // The name is matched ignoring case, so "a" deletes A. Once A is gone and B is hidden, C
        // sits at 0 and its deltaY of -24 puts it at -24.
        dlg.deleteItem(QStringLiteral("a"));
        QCOMPARE(c->top, -24);
        // Only two items are left, so moving index 0 to 5 throws.
        QVERIFY_THROWS_EXCEPTION(ConvertError, dlg.moveItem(0, 5));
    }

    void colorRowSharesARow()
    {
        TInputDLG dlg;
        dlg.setCtrlFont(controlFont());
        dlg.addColorRow(QStringLiteral("Back"), QStringLiteral("Background"), colors::clBlue, 40,
                        200, 22, 250);
        // The color row adds three items named after "Back" with LABEL, BUTTON and PANEL added.
        // The lookups use mixed case on purpose.
        TDLGItem &label = dlg.itemByName(QStringLiteral("BACKLABEL"));
        TDLGItem &button = dlg.itemByName(QStringLiteral("backbutton"));
        TDLGItem &panel = dlg.itemByName(QStringLiteral("BackPanel"));
        // The label is shifted down by 4 while sharing the top of the button and panel. The button
        // and panel lefts are the 250 and 200 passed in.
        QCOMPARE(label.deltaY, 4);
        QCOMPARE(button.top, label.top);
        QCOMPARE(panel.top, label.top);
        QCOMPARE(button.left, 250);
        QCOMPARE(panel.left, 200);
        QCOMPARE(button.height(), 22);
        // The row ends at its taller part, the 22-pixel button or the label, plus the usual gap of
        // 3.
        QCOMPARE(dlg.tabInfo(0).columns.front().bottom,
                 label.top + std::max(22, label.height()) + 3);
    }

    void tabsAndColumns()
    {
        TInputDLG dlg;
        QVERIFY(!dlg.hasNotebook());
        dlg.addTab(QStringLiteral("General"));
        QCOMPARE(dlg.tabCount(), 1);
        QVERIFY(dlg.hasNotebook());
        dlg.addEdit(QStringLiteral("A"), QStringLiteral("A"), false, 100, 300, TDString, {}, {});
        dlg.addTab(QStringLiteral("More"));
        // addColumn starts a second column on the current tab, so B lands at column 1 of tab 1 at
        // the top.
        dlg.addColumn(200);
        auto *b = dlg.addEdit(QStringLiteral("B"), QStringLiteral("B"), false, 100, 200, TDString,
                              {}, {});
        QCOMPARE(dlg.tabCount(), 2);
        QCOMPARE(b->tab, 1);
        QCOMPARE(b->col, 1);
        QCOMPARE(b->top, 0);
        // The content width includes the 200-wide column beside the 300-wide one, each with a
        // 12-pixel gap, plus extra room for the notebook.
        QCOMPARE(dlg.contentSize().width(), 12 + 312 + 212 + 6 + 8);
        // setFormWidth sets the first column width on every tab.
        dlg.setFormWidth(250);
        QCOMPARE(dlg.tabInfo(0).columns.front().width, 250);
        QCOMPARE(dlg.tabInfo(1).columns.front().width, 250);
        // clear goes back to one tab with no items and no notebook.
        dlg.clear();
        QCOMPARE(dlg.tabCount(), 1);
        QCOMPARE(dlg.itemCount(), 0);
        QVERIFY(!dlg.hasNotebook());
    }

    void namesIgnoreCase()
    {
        TInputDLG dlg;
        dlg.addEdit(QStringLiteral("fields"), QString(), false, 100, 300, TDString, {},
                    QStringLiteral("x"));
        // Names are stored in upper case, and every lookup ignores case.
        QCOMPARE(dlg.item(0)->ctrlName(), QStringLiteral("FIELDS"));
        QCOMPARE(dlg.asString(QStringLiteral("Fields")), QStringLiteral("x"));
        try {
            dlg.addCheck(QStringLiteral("FIELDS"), QString(), 100, true);
            QFAIL("a second FIELDS was added");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("Duplicated name [FIELDS]"));
        }
        // The refused duplicate is not added, so the count stays at 1.
        QCOMPARE(dlg.itemCount(), 1);
        dlg.addLine(0, 300);
        dlg.addLine(0, 300); // unnamed items never clash
        // Unnamed lines can be added any number of times, and an empty name never matches one of
        // them.
        QVERIFY(!dlg.hasItem(QString()));
        auto expectError = [](const std::function<void()> &call, const QString &message) {
            try {
                call();
                return false;
            } catch (const ConvertError &e) {
                return e.message() == message;
            }
        };
        QVERIFY(expectError([&] { dlg.itemByName(QStringLiteral("nope")); },
                            QStringLiteral("Cannot find item nope")));
        // controlByName and setCtrlValue work only while the window runs; before that they throw.
        QVERIFY(expectError([&] { dlg.controlByName(QStringLiteral("fields")); },
                            QStringLiteral("Input dialog not active")));
        QVERIFY(expectError([&] { dlg.setCtrlValue(QStringLiteral("fields"), QString()); },
                            QStringLiteral("Input dialog not active")));
        // kindName takes an index and throws for 14.
        QCOMPARE(TInputDLG::kindName(5), QStringLiteral("Radio Group"));
        QCOMPARE(TInputDLG::kindName(12), QStringLiteral("Lookup Grid"));
        QVERIFY(
            expectError([] { TInputDLG::kindName(14); }, QStringLiteral("Index out of bounds")));
    }

    void readingValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("asFloat");
        QTest::addColumn<int>("asInteger");
        QTest::addColumn<bool>("asBoolean");
        QTest::newRow("empty") << "" << 0.0 << 0 << false;
        // The day-month-year settings read the comma as the decimal separator. asInteger cuts
        // toward zero, and asBoolean is true only when that integer is not zero, so 0,5 gives
        // false.
        QTest::newRow("2.7 cuts to 2") << "2,7" << 2.7 << 2 << true;
        QTest::newRow("-2.7 cuts to -2") << "-2,7" << -2.7 << -2 << true;
        QTest::newRow("0.5 is false") << "0,5" << 0.5 << 0 << false;
        QTest::newRow("zero") << "0" << 0.0 << 0 << false;
    }
    void readingValues()
    {
        QFETCH(QString, text);
        QFETCH(double, asFloat);
        QFETCH(int, asInteger);
        QFETCH(bool, asBoolean);
        TInputDLG dlg;
        dlg.setFormatSettings(testsettings::dayMonthYear());
        dlg.addEdit(QStringLiteral("N"), QString(), false, 100, 300, TDNumeric, {}, text);
        QCOMPARE(dlg.asFloat(QStringLiteral("n")), asFloat);
        QCOMPARE(dlg.asInteger(QStringLiteral("n")), asInteger);
        QCOMPARE(dlg.asBoolean(QStringLiteral("n")), asBoolean);
    }

    void readingDatesAndBadNumbers()
    {
        TInputDLG dlg;
        dlg.setFormatSettings(testsettings::dayMonthYear());
        dlg.addEdit(QStringLiteral("D"), QString(), false, 100, 300, TDDate, {},
                    QStringLiteral("3.7.2001"));
        dlg.addEdit(QStringLiteral("E"), QString(), false, 100, 300, TDDate, {}, QString());
        dlg.addEdit(QStringLiteral("X"), QString(), false, 100, 300, TDNumeric, {},
                    QStringLiteral("abc"));
        // "3.7.2001" is read day first, as the third of July, at midnight.
        QCOMPARE(dlg.asDate(QStringLiteral("d")), QDateTime(QDate(2001, 7, 3), QTime(0, 0)));
        // An empty date edit reads as a null date and time rather than throwing.
        QVERIFY(dlg.asDate(QStringLiteral("e")).isNull());
        try {
            dlg.asInteger(QStringLiteral("x"));
            QFAIL("abc read as a number");
        } catch (const ConvertError &e) {
            // The numeric edit's text is only parsed when read, and a text that is not a number
            // throws ConvertError.
            QCOMPARE(e.message(), QStringLiteral("'abc' is not a valid floating point value"));
        }
    }

    void editValidation_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("limits"); // "", "min", "max" or "both"
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        // dayNumberOf turns dates into the numbers that setEditLimits takes as the minimum and
        // maximum of a date edit.
        const double day2001_12_31 = dayNumberOf(QDateTime(QDate(2001, 12, 31), QTime(0, 0)));
        const double day2001_01_01 = dayNumberOf(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
        // An empty required edit is refused before its type is checked. An optional empty edit
        // passes even with limits set.
        QTest::newRow("required empty") << int(TDString) << true << "" << 0.0 << 0.0 << ""
                                        << "You must enter value in \"Amount\"";
        QTest::newRow("optional empty") << int(TDNumeric) << false << "both" << 1.0 << 10.0 << ""
                                        << "";
        // Messages put a carriage return before the name or after the quoted caption. Numeric
        // limits are shown with four decimals and a decimal comma.
        QTest::newRow("not a number") << int(TDNumeric) << true << "" << 0.0 << 0.0 << "1-2"
                                      << "You must enter a numeric value in \r\"Amount\"";
        QTest::newRow("optional, not a number")
            << int(TDNumeric) << false << "" << 0.0 << 0.0 << "-"
            << "You must enter a numeric value in \r\"Amount\"";
        QTest::newRow("below minimum") << int(TDNumeric) << true << "both" << 1.0 << 10.0 << "0"
                                       << "Value in \"Amount\"\r is less than 1,0000";
        QTest::newRow("above maximum") << int(TDNumeric) << true << "both" << 1.0 << 10.0 << "10,5"
                                       << "Value in \"Amount\"\r is greater than 10,0000";
        QTest::newRow("optional above maximum")
            << int(TDNumeric) << false << "both" << 1.0 << 10.0 << "11"
            << "Value in \"Amount\"\r is greater than 10,0000";
        QTest::newRow("minimum set alone") << int(TDNumeric) << true << "min" << 5.0 << 0.0 << "3"
                                           << "Value in \"Amount\"\r is less than 5,0000";
        // A limit is only checked when its flag is set. With only the maximum of -1 set, 0 is too
        // large, and the unset minimum of 0 is ignored.
        QTest::newRow("maximum set alone") << int(TDNumeric) << false << "max" << 0.0 << -1.0 << "0"
                                           << "Value in \"Amount\"\r is greater than -1,0000";
        // Both flags are off, so 99 passes despite the stored 1 and 10.
        QTest::newRow("limits not set") << int(TDNumeric) << true << "" << 1.0 << 10.0 << "99"
                                        << "";
        QTest::newRow("within limits") << int(TDNumeric) << true << "both" << 1.0 << 10.0 << "10"
                                       << "";
        // "1.2" has no year and is refused. 31.2.2001 is no real date, and it is refused even
        // though the edit is optional.
        QTest::newRow("date too short") << int(TDDate) << true << "" << 0.0 << 0.0 << "1.2"
                                        << "You must enter date in \r\"Amount\"";
        QTest::newRow("no such date") << int(TDDate) << false << "" << 0.0 << 0.0 << "31.2.2001"
                                      << "You must enter date in \r\"Amount\"";
        // Date limits are shown as dates in day-month-year form, not as day numbers.
        QTest::newRow("date after maximum")
            << int(TDDate) << true << "both" << day2001_01_01 << day2001_12_31 << "1.1.2002"
            << "Value in \"Amount\"\r is greater than 31.12.2001";
        QTest::newRow("date before minimum")
            << int(TDDate) << false << "both" << day2001_01_01 << day2001_12_31 << "31.12.2000"
            << "Value in \"Amount\"\r is less than 1.1.2001";
        QTest::newRow("date within")
            << int(TDDate) << true << "both" << day2001_01_01 << day2001_12_31 << "5.6.2001"
            << "";
    }
    void editValidation()
    {
        QFETCH(int, dataType);
        QFETCH(bool, required);
        QFETCH(QString, limits);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TInputDLG dlg;
        dlg.setFormatSettings(testsettings::dayMonthYear());
        dlg.addEdit(QStringLiteral("Amt"), QStringLiteral("Amount"), required, 100, 300,
                    TEditDataType(dataType), {}, text);
        // The limits column decides which of the two flags is set; min and max are passed either
        // way.
        dlg.setEditLimits(QStringLiteral("amt"), limits == "min" || limits == "both",
                          limits == "max" || limits == "both", min, max);
        // validate returns an empty string when the value is acceptable.
        QCOMPARE(dlg.item(0)->validate(dlg.formatSettings()), message);
    }

    void choiceValidation()
    {
        TInputDLG dlg;
        // Choice -1 leaves the required radio group without a selection.
        auto *radio = dlg.addRadio(QStringLiteral("Align"), QStringLiteral("Alignment"), true, 300,
                                   -1, QStringLiteral("Left;Right"));
        // "none of them" is not among the items, so the combo counts as empty.
        auto *combo = dlg.addCombo(QStringLiteral("Kind"), QString(), true, true, 100, 300,
                                   QStringLiteral("none of them"), QStringLiteral("A;B"));
        auto *list =
            dlg.addListBox(QStringLiteral("Fields"), QStringLiteral("A;B"), true, 50, 300, -1);
        auto *memo = dlg.addMemo(QStringLiteral("Desc"), true, 3, 300, colors::clWindow);
        // The memo becomes required only through this field, after it was added.
        memo->required = true;
        const FormatSettings fs;
        QCOMPARE(radio->validate(fs), QStringLiteral("You must enter value in \"Alignment\""));
        // The combo and memo have no caption, so their messages name them by their upper-case
        // name.
        QCOMPARE(combo->validate(fs), QStringLiteral("You must enter value in \"KIND\""));
        QCOMPARE(list->validate(fs), QStringLiteral("You must enter value in \"Fields\""));
        QCOMPARE(memo->validate(fs), QStringLiteral("You must enter value in \"DESC\""));
        auto *chosen = dlg.addCombo(QStringLiteral("Kind2"), QString(), true, true, 100, 300,
                                    QStringLiteral("b"), QStringLiteral("A;B"));
        // The given "b" matches the item B ignoring case, and the combo's value becomes B.
        QCOMPARE(chosen->valueText(), QStringLiteral("B"));
        QCOMPARE(chosen->validate(fs), QString());
    }

    void minMaxHint()
    {
        TInputDLG dlg;
        auto *edit =
            dlg.addEdit(QStringLiteral("N"), QString(), false, 100, 300, TDNumeric, {}, {});
        // Without limits no hint is shown.
        QCOMPARE(edit->minMaxHint(FormatSettings()), QString());
        dlg.setEditLimits(QStringLiteral("N"), true, true, 1, 9.5);
        // With default settings the hint uses a decimal point and three decimals, unlike
        // validate's four.
        QCOMPARE(edit->minMaxHint(FormatSettings()), QStringLiteral(" Min:=1.000 Max:=9.500"));
        edit->dataType = TDDate;
        edit->min = dayNumberOf(QDateTime(QDate(2001, 7, 3), QTime(0, 0)));
        // With limitMax off, only the minimum appears, written as a date.
        edit->limitMax = false;
        QCOMPARE(edit->minMaxHint(testsettings::dayMonthYear()), QStringLiteral(" Min:=3.7.2001"));
    }

    // A notebook's pages show their controls whole, without scroll bars,
    // whatever room the style's tabs take.
    void notebookPagesNeedNoScrollBars()
    {
        TInputDLG dlg;
        dlg.setCtrlFont(QFont(QStringLiteral("Sans"), 10));
        dlg.setFormWidth(300);
        dlg.addTab(QStringLiteral("One"));
        for (const char *name : {"A", "B", "C"})
            dlg.addCheck(QString::fromLatin1(name), QString::fromLatin1(name), 300, false);
        dlg.addTab(QStringLiteral("Two"));
        dlg.addMemo(QStringLiteral("M"), true, 7, 300, colors::clWindow);
        dlg.addCombo(QStringLiteral("K"), QStringLiteral("Key"), false, true, 150, 300, {}, {});
        dlg.addEdit(QStringLiteral("E"), QStringLiteral("Edit"), false, 150, 300, TDString, {}, {});
        QStringList scrolled;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            // Each page of the notebook is expected to be a scroll area.
            auto *tabs = window->findChild<QTabWidget *>();
            for (int t = 0; tabs && t < tabs->count(); ++t) {
                tabs->setCurrentIndex(t);
                // Processing events after the page switch lets the page lay out before its scroll
                // bars are checked.
                QApplication::processEvents();
                auto *page = qobject_cast<QScrollArea *>(tabs->widget(t));
                if (page->verticalScrollBar()->isVisible() ||
                    page->horizontalScrollBar()->isVisible())
                    scrolled << tabs->tabText(t);
            }
            window->cancelButton()->click();
        });
        dlg.execute();
        QCOMPARE(scrolled, QStringList());
    }

    // OK with an empty required edit shows the message and keeps the window
    // open; once the edit is filled, OK closes it.
    void okKeepsOpenUntilValid()
    {
        TInputDLG dlg;
        dlg.addEdit(QStringLiteral("Name"), QStringLiteral("Name"), true, 100, 300, TDString, {},
                    {});
        QString message;
        bool stillOpen = false;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            // takeError catches the text of the next error box, so the first OK does not block the
            // test.
            dialogtesting::takeError(&message);
            window->okButton()->click();
            // The empty required edit kept the window open after the first OK.
            stillOpen = window->isVisible();
            QTest::keyClicks(window->findChild<DlgEdit *>(), QStringLiteral("Ann"));
            window->okButton()->click();
        });
        QVERIFY(dlg.execute());
        QVERIFY(stillOpen);
        QCOMPARE(message, QStringLiteral("You must enter value in \"Name\""));
        QVERIFY(!dlg.canceled());
        QCOMPARE(dlg.asString(QStringLiteral("name")), QStringLiteral("Ann"));
    }

    void validateHandlerRefuses()
    {
        TInputDLG dlg;
        dlg.addEdit(QStringLiteral("A"), QStringLiteral("A"), false, 100, 300, TDString, {}, {});
        int calls = 0;
        // The handler throws only on its first call. The second OK passes through it, so the calls
        // count to 2.
        dlg.onValidate = [&](TInputDLG &d) {
            if (++calls == 1 && d.asString(QStringLiteral("a")).isEmpty())
                throw ConvertError(QStringLiteral("Say something"));
        };
        QStringList messages;
        // With an errorHandler, the refusal message goes to it instead of to an error box, and the
        // window stays open.
        dlg.errorHandler = [&](const QString &m) { messages << m; };
        dialogtesting::whenModal<InputDlgWindow>([](InputDlgWindow *window) {
            window->tryAccept();
            window->tryAccept();
        });
        QVERIFY(dlg.execute());
        QCOMPARE(calls, 2);
        QCOMPARE(messages, QStringList{"Say something"});
    }

    void keysEnterEscapeAndMemo()
    {
        TInputDLG dlg;
        dlg.addMemo(QStringLiteral("Notes"), true, 3, 300, colors::clWindow);
        dlg.addEdit(QStringLiteral("A"), QStringLiteral("A"), false, 100, 300, TDString, {}, {});
        bool openAfterEnter = false;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            auto *memo = window->findChild<QPlainTextEdit *>();
            memo->setFocus();
            QTest::keyClicks(memo, QStringLiteral("one"));
            // Return inside the memo starts a new line rather than accepting. Escape in the memo
            // cancels the whole dialog.
            QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClicks(memo, QStringLiteral("two"));
            openAfterEnter = window->isVisible();
            QTest::keyClick(memo, Qt::Key_Escape);
        });
        QVERIFY(!dlg.execute());
        QVERIFY(openAfterEnter);
        QVERIFY(dlg.canceled());

        // Enter in a single-line edit is OK; the memo's lines come back too.
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            auto *memo = window->findChild<QPlainTextEdit *>();
            memo->setPlainText(QStringLiteral("one\ntwo"));
            // Enter in the single-line edit accepts the dialog. The same dialog object runs a
            // second time here.
            auto *edit = window->findChild<DlgEdit *>();
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Enter);
        });
        QVERIFY(dlg.execute());
        auto *memo = dynamic_cast<TMemoItem *>(&dlg.itemByName(QStringLiteral("notes")));
        // The memo's text is split at the newline into lines, and asString joins them again with a
        // newline.
        QCOMPARE(memo->lines, (QStringList{"one", "two"}));
        QCOMPARE(dlg.asString(QStringLiteral("notes")), QStringLiteral("one\ntwo"));
    }

    void ctrlTabCyclesPages()
    {
        TInputDLG dlg;
        for (const char *page : {"One", "Two", "Three"}) {
            dlg.addTab(QString::fromLatin1(page));
            dlg.addEdit(QString::fromLatin1(page), QString::fromLatin1(page), false, 100, 300,
                        TDString, {}, {});
        }
        QList<int> pages;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            QTabWidget *notebook = window->notebook();
            pages << notebook->currentIndex();
            for (int i = 0; i < 3; ++i) {
                // Each key goes to the widget that has the focus. Three Ctrl+Tab presses from page
                // 0 reach 1, then 2, then wrap to 0.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
                pages << notebook->currentIndex();
            }
            // Ctrl+Shift+Backtab from page 0 wraps back to the last page, 2.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                            Qt::ControlModifier | Qt::ShiftModifier);
            pages << notebook->currentIndex();
            window->reject();
        });
        QVERIFY(!dlg.execute());
        QCOMPARE(pages, (QList<int>{0, 1, 2, 0, 2}));
    }

    void controlEvents()
    {
        TInputDLG dlg;
        dlg.addCheck(QStringLiteral("Browse"), QStringLiteral("Browse"), 200, false);
        dlg.addCheck(QStringLiteral("Bold"), QStringLiteral("Bold"), 200, true);
        dlg.addSpin(QStringLiteral("Count"), QStringLiteral("Count"), 1, 10, 5, 300, 60);
        QStringList events;
        dlg.onCtrlChange = [&](TInputDLG &, QWidget *, const QString &value, const QString &name) {
            events << QStringLiteral("change %1=%2").arg(name, value);
        };
        dlg.onCtrlClick = [&](TInputDLG &, QWidget *, const QString &value, const QString &name) {
            events << QStringLiteral("click %1=%2").arg(name, value);
        };
        QStringList texts;
        QString spinValue;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            // The captions gain their accelerators as in the accelerators test: B for Browse, o
            // for Bold.
            for (QCheckBox *box : window->findChildren<QCheckBox *>())
                texts << box->text();
            dlg.setCtrlValue(QStringLiteral("bold"), QStringLiteral("0"));
            // 0 is below the spin's minimum of 1, so it reads back as 1.
            dlg.setCtrlValue(QStringLiteral("count"), QStringLiteral("0"));
            spinValue = dlg.getCtrlValue(QStringLiteral("COUNT"));
            QWidget *browse = dlg.controlByName(QStringLiteral("browse"));
            // The click at x = 6, half way down, lands on the check indicator. It fires a change
            // and then a click, both with the upper-case name and the value 1.
            QTest::mouseClick(browse, Qt::LeftButton, {}, QPoint(6, browse->height() / 2));
            window->tryAccept();
        });
        QVERIFY(dlg.execute());
        QCOMPARE(texts, (QStringList{"&Browse", "B&old"}));
        // Written values fire no change; the spin refuses what is below its minimum.
        QCOMPARE(spinValue, QStringLiteral("1"));
        // The two setCtrlValue calls fired no change events; only the click did.
        QCOMPARE(events, (QStringList{"change BROWSE=1", "click BROWSE=1"}));
        QCOMPARE(dlg.asString(QStringLiteral("bold")), QStringLiteral("0"));
        QCOMPARE(dlg.asInteger(QStringLiteral("count")), 1);
    }

    // What a later caller hangs on an edit: its own painting while the edit
    // has no focus, and a pop-up under it.
    void editHooks()
    {
        TInputDLG dlg;
        dlg.addEdit(QStringLiteral("First"), QStringLiteral("First"), false, 100, 300, TDString, {},
                    {});
        dlg.addEdit(QStringLiteral("Cust"), QStringLiteral("Customer"), false, 100, 300, TDString,
                    {}, QStringLiteral("17"));
        QStringList painted;
        // The handler paints only CUST. It records the text it was given and draws that text with
        // a suffix. Setting handled marks the painting as done by the handler.
        dlg.onPaintCtrl = [&](TInputDLG &, const QString &name, TDLGItem &, bool &handled,
                              const QString &text, const QRect &rect, QPainter &painter,
                              QWidget *) {
            if (name != QLatin1String("CUST"))
                return;
            painted << text;
            painter.drawText(rect, Qt::AlignVCenter, text + QStringLiteral(" Jones"));
            handled = true;
        };
        QWidget *popup = nullptr;
        // The hook runs once for each control created. It gives only CUST a popup widget owned by
        // the edit.
        dlg.afterCreateCtrl = [&](TInputDLG &, const QString &name, QWidget *control, TDLGItem &) {
            if (name == QLatin1String("CUST")) {
                popup = new QWidget(control);
                qobject_cast<DlgEdit *>(control)->setPopup(popup);
            }
        };
        bool buttonShown = false;
        bool popupShown = false;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            auto *cust = qobject_cast<DlgEdit *>(dlg.controlByName(QStringLiteral("cust")));
            // Grabbing paints the window while CUST has no focus, which calls onPaintCtrl with the
            // stored value 17.
            window->grab();
            buttonShown = cust->editButton() && cust->editButton()->isVisible();
            cust->setFocus();
            // With a popup attached, the edit shows its button and F4 opens the popup. The popup
            // is hidden again before the reject.
            QTest::keyClick(cust, Qt::Key_F4);
            popupShown = popup->isVisible();
            popup->hide();
            window->reject();
        });
        dlg.execute();
        QVERIFY(!painted.isEmpty());
        QCOMPARE(painted.front(), QStringLiteral("17"));
        QVERIFY(buttonShown);
        QVERIFY(popupShown);
    }

    void editMaskAndDisplayFormat()
    {
        TInputDLG dlg;
        FormatSettings fs = FormatSettings::standard();
        dlg.setFormatSettings(fs);
        auto *date = dlg.addEdit(QStringLiteral("When"), QStringLiteral("Date"), false, 100, 300,
                                 TDString, {}, {});
        // The mask makes the typed x drop out and the slashes get skipped as literals, so
        // "05x032026" becomes 05/03/2026. asString keeps the slashes.
        date->editMask = QStringLiteral("!99/99/0000;1;_");
        auto *amount = dlg.addEdit(QStringLiteral("Amount"), QStringLiteral("Amount"), false, 100,
                                   300, TDNumeric, {}, QStringLiteral("1234.5"));
        // The display format applies only to what the unfocused edit shows, exposed through the
        // shownText property after the grab has painted it.
        amount->displayFormat = QStringLiteral("#,##0.00");
        QString typed;
        QString shown;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            auto *when = qobject_cast<DlgEdit *>(dlg.controlByName(QStringLiteral("when")));
            when->setFocus();
            when->home(false);
            QTest::keyClicks(when, QStringLiteral("05x032026"));
            typed = when->text();
            // The unfocused amount paints its formatted value.
            const QImage img = window->grab().toImage();
            Q_UNUSED(img);
            auto *amountEdit = qobject_cast<DlgEdit *>(dlg.controlByName(QStringLiteral("amount")));
            shown = amountEdit->property("shownText").toString();
            window->tryAccept();
        });
        QVERIFY(dlg.execute());
        QCOMPARE(typed, QStringLiteral("05/03/2026"));
        QCOMPARE(dlg.asString(QStringLiteral("when")), QStringLiteral("05/03/2026"));
        QCOMPARE(shown, QStringLiteral("1,234.50"));
        // What was typed is the value, not what was shown.
        QCOMPARE(dlg.asString(QStringLiteral("amount")), QStringLiteral("1234.5"));
    }

    void requiredRadioCannotBeConfirmed()
    {
        TInputDLG dlg;
        // Choice -1 leaves the required radio group without a selection. tryAccept is refused
        // through the errorHandler, and the reject then makes execute return false.
        dlg.addRadio(QStringLiteral("Trim"), QStringLiteral("Trimming fields"), true, 300, -1,
                     QStringLiteral("Trim fields before update;Skip records requiring trim"));
        QStringList messages;
        dlg.errorHandler = [&](const QString &m) { messages << m; };
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            window->tryAccept();
            window->reject();
        });
        QVERIFY(!dlg.execute());
        QCOMPARE(messages, QStringList{"You must enter value in \"Trimming fields\""});
    }

    void hiddenValueIsWipedOnceRead()
    {
        TInputDLG dlg;
        auto *pass = dlg.addEdit(QStringLiteral("Pass"), QStringLiteral("Password"), true, 100, 300,
                                 TDString, {}, {});
        // A password character switches the edit to Password echo.
        pass->passwordChar = u'#';
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        QString duringRun;
        dlg.onValidate = [&](TInputDLG &d) { duringRun = d.asString(QStringLiteral("pass")); };
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            auto *edit = window->findChild<DlgEdit *>();
            echo = edit->echoMode();
            QTest::keyClicks(edit, QStringLiteral("s3cret"));
            window->tryAccept();
        });
        QVERIFY(dlg.execute());
        QCOMPARE(echo, QLineEdit::Password);
        QCOMPARE(duringRun, QStringLiteral("s3cret"));
        // The value can be read during the run and once after it. The first read after the run
        // empties it, so a second read returns an empty string.
        QCOMPARE(dlg.asString(QStringLiteral("pass")), QStringLiteral("s3cret"));
        QCOMPARE(dlg.asString(QStringLiteral("pass")), QString());
    }

    void tallDialogScrolls()
    {
        TInputDLG dlg;
        dlg.setCtrlFont(controlFont());
        // Sixty edits make the content taller than the screen's available area.
        for (int i = 0; i < 60; ++i)
            dlg.addEdit(QStringLiteral("E%1").arg(i), QStringLiteral("Edit %1").arg(i), false, 100,
                        300, TDString, {}, {});
        QRect work;
        QSize frame;
        bool scrolls = false;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            work = window->screen()->availableGeometry();
            frame = window->size();
            scrolls = window->pages().front()->verticalScrollBar()->isVisible();
            window->reject();
        });
        dlg.execute();
        QVERIFY(dlg.contentSize().height() > work.height());
        // The window is capped to the available height, and its first page shows a vertical scroll
        // bar instead.
        QVERIFY(frame.height() <= work.height());
        QVERIFY(scrolls);
    }

    void screenshotOfPages()
    {
        TInputDLG dlg;
        dlg.setFormCaption(QStringLiteral("Import & export properties"));
        dlg.setCaption(QStringLiteral("Column properties of the active document"));
        dlg.setTitleColor(Qt::red);
        dlg.setCtrlFont(controlFont());
        dlg.addTab(QStringLiteral("General"));
        dlg.addEdit(QStringLiteral("Label"), QStringLiteral("Enter column caption"), true, 150, 300,
                    TDString, {}, QStringLiteral("Amount"));
        dlg.addEdit(QStringLiteral("Width"), QStringLiteral("Width"), false, 60, 300, TDNumeric,
                    QStringLiteral("1234567890"), QStringLiteral("12"));
        dlg.setEditLimits(QStringLiteral("Width"), true, true, 1, 255);
        dlg.addRadio(QStringLiteral("OrderBy"), QStringLiteral("Sort mode"), true, 300, 1,
                     QStringLiteral("No sort;Ascending order;Descending order"));
        dlg.addLine(0, 300);
        dlg.addCheck(QStringLiteral("Visible"), QStringLiteral("Visible"), 300, true);
        dlg.addCombo(QStringLiteral("Align"), QStringLiteral("Alignment"), false, true, 120, 300,
                     QStringLiteral("Right"), QStringLiteral("Left;Right;Center"));
        dlg.addTab(QStringLiteral("Look"));
        dlg.addColorRow(QStringLiteral("Back"), QStringLiteral("Background"), colors::clYellow, 60,
                        180, 22, 245);
        dlg.addSpin(QStringLiteral("Size"), QStringLiteral("Font size"), 6, 72, 10, 300, 60);
        dlg.addLabel(QStringLiteral("Note"), QStringLiteral("Column description"), colors::clRed);
        dlg.addMemo(QStringLiteral("Desc"), true, 4, 300, colors::clWindow);
        dlg.addMemoLine(QStringLiteral("Desc"), QStringLiteral("Total of the order lines"));
        dlg.addTab(QStringLiteral("Fields"));
        dlg.addListBox(QStringLiteral("Fields"), QStringLiteral("NAME;AMOUNT;DATE"), false, 60, 300,
                       1);
        dlg.addLookupGrid(QStringLiteral("Docs"), QStringLiteral(";Document@1;Orders@2;Customers"),
                          80, 300, 120, 20, 1, 1, 2, 3, goRowMoving);
        QList<QImage> shots;
        dialogtesting::whenModal<InputDlgWindow>([&](InputDlgWindow *window) {
            // One image is grabbed for each of the three notebook pages. They are saved only when
            // DORVANE_SCREENSHOTS is set.
            for (int page = 0; page < window->notebook()->count(); ++page) {
                window->notebook()->setCurrentIndex(page);
                shots << window->grab().toImage();
            }
            window->reject();
        });
        dlg.execute();
        QCOMPARE(shots.size(), 3);
        const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            for (int page = 0; page < shots.size(); ++page)
                QVERIFY(shots.at(page).save(
                    QDir(folder).filePath(QStringLiteral("inputdlg-page%1.png").arg(page + 1))));
        }
    }
};

QTEST_MAIN(TestInputDlg)
#include "tst_inputdlg.moc"
