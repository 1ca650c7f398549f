// Edit masks on the grid's cell editor and on the data-aware lookup edit:
// typing follows a field's mask, and the field stores what the mask keeps.
#include "controls/dblookupgrid.h"
#include "controls/inplaceedit.h"
#include "controls/lookupedit.h"
#include "controlsfixture.h"
#include "engine/datalink.h"
#include "widgets/editmask.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace dorvane;
using namespace dorvane::test;

namespace {

// kPhone and kPhoneSaved differ only in the middle section, 0 against 1. The rows below show that
// 0 stores the digits without the brackets and dash, and 1 stores them with them. Both use _ as
// the character shown in an unfilled place.
const QString kPhone = QStringLiteral("!\\(999\\)000-0000;0;_");
const QString kPhoneSaved = QStringLiteral("!\\(999\\)000-0000;1;_");

// A form with a grid over ID, PHONE, NAME rows.
struct MaskForm
{
    // Fills three records with the same phone and sets the mask on PHONE before the grid is
    // attached. The grid therefore meets a field that is already masked.
    explicit MaskForm(const QString &mask, const QString &phone = QStringLiteral("old"))
    {
        table = std::make_unique<MemoryTable>();
        table->setFieldDefs({{QStringLiteral("ID"), FieldType::Integer},
                             {QStringLiteral("PHONE"), FieldType::String, 20},
                             {QStringLiteral("NAME"), FieldType::String, 30}});
        table->createTable();
        table->open();
        for (int i = 1; i <= 3; ++i)
            table->appendRecord({i, phone, QStringLiteral("Name %1").arg(i)});
        table->first();
        phoneField()->setEditMask(mask);
        source.setDataSet(table.get());
        auto *layout = new QVBoxLayout(&form);
        grid = new TDBLookupGrid(&form);
        layout->addWidget(grid);
        grid->setDataSource(&source);
        form.resize(600, 300);
        form.show();
        form.activateWindow();
    }

    bool exposed() { return QTest::qWaitForWindowExposed(&form); }
    Field *phoneField() const { return table->fieldByName(u"PHONE"); }
    // Leaves the table on record 1. A caller that checks the record number after posting must do
    // so before calling this.
    QString phoneOfFirst()
    {
        table->first();
        return phoneField()->asString();
    }
    // Focus comes first so that key clicks sent to the grid reach it. Moving the current index
    // also moves the table's record.
    void goToCell(int row, int column)
    {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
    }
    // Returns null when no editor is open, and also when the open editor is not a QLineEdit, such
    // as the multi-line editor.
    QLineEdit *lineEditor() const { return qobject_cast<QLineEdit *>(grid->cellEditor()); }

    std::unique_ptr<MemoryTable> table;
    DataSource source;
    QWidget form;
    TDBLookupGrid *grid = nullptr;
};

// Model columns follow the field order ID, PHONE, NAME.
constexpr int kPhoneColumn = 1;
constexpr int kNameColumn = 2;

} // namespace

class TestCellMasks : public QObject
{
    Q_OBJECT

private slots:
    void valueAndShownText_data();
    void valueAndShownText();
    void typedIntoMaskedCell_data();
    void typedIntoMaskedCell();
    void editorShowsValueInItsPlaces();
    void lookupEditTakesFieldMask();
};

void TestCellMasks::valueAndShownText_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("value");
    // Whether shownOf(value) gives shown back.
    QTest::addColumn<bool>("roundTrip");

    QTest::newRow("literals dropped") << kPhone << "(555)123-4567"
                                      << "5551234567" << true;
    QTest::newRow("literals kept") << kPhoneSaved << "(555)123-4567"
                                   << "(555)123-4567" << true;
    // With literals dropped, only the typed characters are kept and the unfilled places leave
    // nothing. "(55_)___-____" gives "55".
    QTest::newRow("filled in part") << kPhone << "(55_)___-____"
                                    << "55" << true;
    // With literals kept, an unfilled place before a literal becomes a space. The run of blanks
    // after the last literal is trimmed, so "(55_)___-____" gives "(55 )   -".
    QTest::newRow("kept literals, filled in part") << kPhoneSaved << "(55_)___-____"
                                                   << "(55 )   -" << true;
    // A place left empty in the middle becomes a space, so the later characters keep their places.
    // The trailing blank is trimmed and the dash dropped: "1_3-45_" gives "1 345".
    QTest::newRow("place left empty in the middle") << QStringLiteral("000-000;0;_") << "1_3-45_"
                                                    << "1 345" << true;
    // A mask with nothing typed gives an empty value, not the bare literals, even when literals
    // are kept.
    QTest::newRow("nothing typed") << kPhoneSaved << "(___)___-____"
                                   << "" << true;
    // The blank character comes from the mask's third section, here *, and reads back as a space
    // in the value.
    QTest::newRow("own blank character") << QStringLiteral("CCC;0;*") << "a*c"
                                         << "a c" << true;
    // The > sign upper-cases letters but takes up no place, so "AB-12" lines up one-to-one with
    // LL-00.
    QTest::newRow("case conversion takes no place") << QStringLiteral(">LL-00;1;_") << "AB-12"
                                                    << "AB-12" << true;
}

void TestCellMasks::valueAndShownText()
{
    QFETCH(QString, mask);
    QFETCH(QString, shown);
    QFETCH(QString, value);
    QFETCH(bool, roundTrip);
    // valueOf turns editor text into the stored value, and shownOf turns a stored value back into
    // editor text.
    const EditMask m = translateEditMask(mask);
    QCOMPARE(m.valueOf(shown), value);
    if (roundTrip)
        QCOMPARE(m.shownOf(value), shown);
    // A value written without the literals reads the same under a mask that
    // keeps them (the field held it before the mask was set).
    if (mask == kPhoneSaved)
        QCOMPARE(m.shownOf(QStringLiteral("5551234567")), QStringLiteral("(555)123-4567"));
}

void TestCellMasks::typedIntoMaskedCell_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown"); // the editor before Enter
    QTest::addColumn<QString>("stored");

    QTest::newRow("literals not saved") << kPhone << "5551234567"
                                        << "(555)123-4567"
                                        << "5551234567";
    QTest::newRow("literals saved") << kPhoneSaved << "5551234567"
                                    << "(555)123-4567"
                                    << "(555)123-4567";
    // Characters that fit no place are refused without taking up a place. "555x123yz4567"
    // therefore ends the same as the ten digits alone.
    QTest::newRow("letters refused in digit places") << kPhoneSaved << "555x123yz4567"
                                                     << "(555)123-4567"
                                                     << "(555)123-4567";
    // Typed letters are upper-cased, and the 7 is refused because the row's mask puts a letter
    // place there.
    QTest::newRow("upper case, digit refused in a letter place")
        << QStringLiteral(">LL-00;1;_") << "a7b12"
        << "AB-12"
        << "AB-12";
    // Three digits fill only the area code. With literals dropped the stored value is just "555".
    QTest::newRow("left short") << kPhone << "555"
                                << "(555)___-____"
                                << "555";
}

void TestCellMasks::typedIntoMaskedCell()
{
    QFETCH(QString, mask);
    QFETCH(QString, keys);
    MaskForm f(mask);
    QVERIFY(f.exposed());
    f.goToCell(0, kPhoneColumn);
    // The first key opens the editor and goes into it.
    QTest::keyClick(f.grid, keys.at(0).toLatin1());
    QLineEdit *editor = f.lineEditor();
    QVERIFY(editor);
    // The editor has taken the field's mask, and that mask is what refuses the wrong characters in
    // these rows.
    QVERIFY(!editor->inputMask().isEmpty());
    QTest::keyClicks(editor, keys.mid(1));
    QTEST(editor->displayText(), "shown");
    // Enter posts the record and moves on, so the table is back in Browse on record 2.
    // phoneOfFirst then returns to record 1 to read what was stored.
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f.table->state(), DataSetState::Browse);
    QCOMPARE(f.table->recordNumber(), 2);
    QTEST(f.phoneOfFirst(), "stored");
    // The unmasked column next to it keeps its plain editor.
    f.goToCell(0, kNameColumn);
    // F2 opens the editor without typing anything into it.
    QTest::keyClick(f.grid, Qt::Key_F2);
    QVERIFY(f.lineEditor());
    QVERIFY(f.lineEditor()->inputMask().isEmpty());
}

void TestCellMasks::editorShowsValueInItsPlaces()
{
    // The stored "1 345" holds a space for the empty second place, as in the "place left empty in
    // the middle" row above.
    MaskForm f(QStringLiteral("000-000;0;_"), QStringLiteral("1 345"));
    // The multi-line editor cannot follow a mask; a masked field gets the
    // single-line one.
    f.grid->setOldStyleEditor(false);
    QVERIFY(f.exposed());
    f.goToCell(0, kPhoneColumn);
    QTest::keyClick(f.grid, Qt::Key_F2);
    QLineEdit *editor = f.lineEditor();
    QVERIFY(editor);
    // The editor shows _ in the empty place and in the unfilled last one. editorText gives the
    // value under the mask, without the dash.
    QCOMPARE(editor->displayText(), QStringLiteral("1_3-45_"));
    QCOMPARE(editorText(editor), QStringLiteral("1 345"));
    // Filling the empty place.
    editor->setCursorPosition(1);
    QTest::keyClick(editor, Qt::Key_2);
    QCOMPARE(editor->displayText(), QStringLiteral("123-45_"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f.phoneOfFirst(), QStringLiteral("12345"));
    // Emptying it clears the field.
    f.goToCell(0, kPhoneColumn);
    QTest::keyClick(f.grid, Qt::Key_F2);
    QVERIFY(f.lineEditor());
    // Selecting all and deleting empties every place. After Enter the field is null, not an empty
    // string.
    f.lineEditor()->selectAll();
    QTest::keyClick(f.lineEditor(), Qt::Key_Delete);
    QTest::keyClick(f.lineEditor(), Qt::Key_Return);
    // Enter moved the table to record 2, so it is put back on record 1 before the field is read.
    f.table->first();
    QVERIFY(f.phoneField()->isNull());
    // Unmasked fields still get the multi-line editor.
    f.goToCell(0, kNameColumn);
    QTest::keyClick(f.grid, Qt::Key_F2);
    QVERIFY(qobject_cast<QPlainTextEdit *>(f.grid->cellEditor()));
}

void TestCellMasks::lookupEditTakesFieldMask()
{
    MaskForm f(kPhone, QStringLiteral("5551234567"));
    auto *edit = new TDBLookupEdit(&f.form);
    f.form.layout()->addWidget(edit);
    edit->setDataSource(&f.source);
    edit->setDataField(QStringLiteral("PHONE"));
    QVERIFY(f.exposed());
    // Without the focus: the display text, no mask.
    QVERIFY(edit->inputMask().isEmpty());
    // Unfocused, the edit holds the stored value as it is, with no brackets or dash.
    QCOMPARE(edit->text(), QStringLiteral("5551234567"));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // On focus the mask is put on, and the stored digits show with the literals in their places.
    QVERIFY(!edit->inputMask().isEmpty());
    QCOMPARE(edit->displayText(), QStringLiteral("(555)123-4567"));
    edit->selectAll();
    // Everything is selected so the typing replaces the whole text. The x is refused in a digit
    // place, so ten digits fill the mask.
    QTest::keyClicks(edit, QStringLiteral("444x5556666"));
    QCOMPARE(edit->displayText(), QStringLiteral("(444)555-6666"));
    // Typing alone puts the table in Edit, before anything is written to the field.
    QCOMPARE(f.table->state(), DataSetState::Edit);
    // Moving focus to the grid writes the value without literals, as the mask's 0 section says,
    // and takes the mask off again.
    f.grid->setFocus();
    QTRY_VERIFY(!edit->hasFocus());
    QCOMPARE(f.phoneField()->asString(), QStringLiteral("4445556666"));
    QVERIFY(edit->inputMask().isEmpty());
    QCOMPARE(edit->text(), QStringLiteral("4445556666"));
}

DORVANE_TEST_MAIN(TestCellMasks)
#include "tst_cellmasks.moc"
