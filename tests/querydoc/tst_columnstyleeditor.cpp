// "Column properties" without its window: which switches a column's type
// allows, the X-axis choice, the switches that exclude each other, the
// checks of OK, the graph properties per graph type, and that nothing but
// commit() reaches the style, a cell's look edited in the look window
// included.

#include "common/errors.h"
#include "engine/fieldtype.h"
#include "querydoc/colstyle.h"
#include "querydoc/columnstyleeditor.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/typeddocfixture.h"
#include "report/lookeditor.h"

#include "support/errortext.h"

#include <QTest>

using namespace dorvane;
using dorvane::test::errorOf;
using Cell = ColumnStyleEditor::Cell;
using Doc = dorvane::test::TypedDoc;
using dorvane::test::styleBytes;

// Exercises ColumnStyleEditor with no window, on a fresh TypedDoc fixture in every test. Each test
// opens an editor on one column's style and the document, then edits the working copy that copy()
// and cellStyle() return, or calls the editor's setters. It then checks the derived enabled
// states, the text validate() returns, and what commit() writes back. Data functions feed table
// rows to their same-named tests. styleBytes snapshots prove that a style stays untouched until an
// accepted commit().
class TestColumnStyleEditor : public QObject
{
    Q_OBJECT

private slots:
    void rulesByType_data()
    {
        // The type travels as its integer code from fieldTypeCode and is turned back with
        // fieldTypeFromCode in rulesByType.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("checkBox");
        QTest::addColumn<bool>("graph");
        // Each row is tagged with fieldTypeName, so a failing row names its type.
        const auto row = [](FieldType type, bool checkBox, bool graph) {
            QTest::addRow("%s", qPrintable(fieldTypeName(type)))
                << fieldTypeCode(type) << checkBox << graph;
        };
        // The graph switch is allowed only for the number, time and auto-increment types. String
        // and Boolean allow the check box without the graph, and the binary, blob, memo and cursor
        // types allow neither.
        row(FieldType::Unknown, false, false);
        row(FieldType::String, true, false);
        row(FieldType::SmallInt, true, true);
        row(FieldType::Word, true, true);
        row(FieldType::Boolean, true, false);
        row(FieldType::Currency, true, true);
        row(FieldType::BCD, true, true);
        row(FieldType::Time, true, true);
        row(FieldType::DateTime, true, true);
        row(FieldType::Bytes, false, false);
        row(FieldType::VarBytes, false, false);
        row(FieldType::AutoInc, true, true);
        row(FieldType::Blob, false, false);
        row(FieldType::Memo, false, false);
        row(FieldType::FmtMemo, false, false);
        row(FieldType::DBaseOle, false, false);
        row(FieldType::TypedBinary, false, false);
        row(FieldType::Cursor, false, false);
    }
    // A memo is no check box, a string goes on no graph; the controls
    // behind a switch follow it only where the type allows the switch.
    void rulesByType()
    {
        QFETCH(int, type);
        QFETCH(bool, checkBox);
        QFETCH(bool, graph);
        Doc d;
        TTolmarColumn *c = d.add("C", fieldTypeFromCode(type));
        // Both switches are turned on before the editor exists. The enabled states below therefore
        // show the type's rule: a forbidden switch reads as off although the style holds it on.
        c->Style.AsCheckBox = true;
        c->Style.FieldInGraph = true;
        ColumnStyleEditor editor(c->Style, *d.doc);
        QCOMPARE(editor.checkBoxAllowed(), checkBox);
        QCOMPARE(editor.graphAllowed(), graph);
        QCOMPARE(editor.checkTextsEnabled(), checkBox);
        QCOMPARE(editor.graphControlsEnabled(), graph);
        // With the switches off in the working copy, every type loses its dependent controls,
        // graph properties included.
        editor.copy().AsCheckBox = false;
        editor.copy().FieldInGraph = false;
        QVERIFY(!editor.checkTextsEnabled());
        QVERIFY(!editor.graphControlsEnabled());
        QVERIFY(!editor.graphPropertiesEnabled());
    }

    void enabledStatesFollowTheirSwitches()
    {
        Doc d;
        ColumnStyleEditor editor(d.amount->Style, *d.doc);
        // The type AMOUNT starts with has properties, since they are enabled before any
        // setGraphType call.
        editor.copy().FieldInGraph = true;
        QVERIFY(editor.graphPropertiesEnabled());
        // Area keeps the graph controls on but has no properties, so its item list is empty.
        editor.setGraphType(1); // Area has no properties
        QVERIFY(editor.graphControlsEnabled());
        QVERIFY(!editor.graphPropertiesEnabled());
        QVERIFY(editor.graphItems().empty());
        editor.setGraphType(5);
        QVERIFY(editor.graphPropertiesEnabled());
        // The minimum-height field follows each cell's own UseMinHeight. Turning it on for Data
        // leaves Title off.
        QVERIFY(!editor.minHeightEnabled(Cell::Data));
        editor.cellStyle(Cell::Data).UseMinHeight = true;
        QVERIFY(editor.minHeightEnabled(Cell::Data));
        QVERIFY(!editor.minHeightEnabled(Cell::Title));
        // 6 is one past Pie, the highest type, and is refused by an error instead of being
        // clamped.
        QCOMPARE(errorOf([&] { editor.setGraphType(6); }),
                 QStringLiteral("GraphType must be from 0 to 5, not 6"));
    }

    void equidistantAndOrdinalExcludeEachOther()
    {
        Doc d;
        ColumnStyleEditor editor(d.amount->Style, *d.doc);
        // Turning one switch on clears the other. Turning Equidistant off leaves the ordinal
        // switch as it is.
        editor.setXValueAsCnt(true);
        editor.setEquidistant(true);
        QVERIFY(editor.copy().Equidistant);
        QVERIFY(!editor.copy().XValueAsCnt);
        editor.setXValueAsCnt(true);
        QVERIFY(!editor.copy().Equidistant);
        editor.setEquidistant(false);
        QVERIFY(editor.copy().XValueAsCnt);
    }

    // The visible scalar columns but the edited one; the document's X-axis
    // column shows even where it is no candidate, and what OK stores is
    // what the window shows, also where the choice did not change.
    void xAxis()
    {
        Doc d;
        // DATE1 is the X axis before the editor opens on DATE1 itself.
        d.doc->Props.XAxisField = QStringLiteral("DATE1");
        ColumnStyleEditor date(d.date->Style, *d.doc);
        // Candidates leave out the edited DATE1 and the memo NOTES. The choices put the empty
        // entry first and add the current X axis even though it is no candidate.
        QCOMPARE(date.xAxisCandidates(), (QStringList{"NAME", "AMOUNT"}));
        QCOMPARE(date.xAxisChoices(), (QStringList{"", "DATE1", "NAME", "AMOUNT"}));
        QCOMPARE(date.xAxis(), QStringLiteral("DATE1"));
        QCOMPARE(errorOf([&] { date.setXAxis(QStringLiteral("NOTES")); }),
                 QStringLiteral("NOTES cannot feed the X axis: it is no visible column of the "
                                "document that a graph can show"));
        // The X-axis column itself on a graph has no X axis.
        date.copy().FieldInGraph = true;
        // Here the chosen X axis is the edited column, so a graph on it has no usable X axis.
        QCOMPARE(date.validate(), QStringLiteral("You must choose field for the X axis"));
        // Its own window clears it.
        date.copy().FieldInGraph = false;
        // Clearing the choice and committing writes the empty name into the document's properties,
        // not only into the style.
        date.setXAxis(QString());
        date.commit();
        QCOMPARE(d.doc->Props.XAxisField, QString());

        ColumnStyleEditor amount(d.amount->Style, *d.doc);
        // With no X axis set, nothing extra is added, and AMOUNT leaves itself out.
        QCOMPARE(amount.xAxisChoices(), (QStringList{"", "NAME", "DATE1"}));
        amount.copy().FieldInGraph = true;
        QCOMPARE(amount.validate(), QStringLiteral("You must choose field for the X axis"));
        amount.setXAxis(QStringLiteral("DATE1"));
        QCOMPARE(amount.validate(), QString());
        amount.commit();
        QCOMPARE(d.doc->Props.XAxisField, QStringLiteral("DATE1"));
        // One commit stores both the document's X axis and the column's switch.
        QVERIFY(d.amount->Style.FieldInGraph);
    }

    void okChecks_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<std::function<void(ColumnStyleEditor &)>>("edit");
        QTest::addColumn<QString>("refusal");
        using E = ColumnStyleEditor;
        // 256 characters, one over the 255 limit that the three length rows test.
        const QString longText(256, u'x');
        const auto row = [](const char *tag, const char *column, std::function<void(E &)> edit,
                            const QString &refusal) {
            QTest::newRow(tag) << QString::fromLatin1(column) << edit << refusal;
        };
        row(
            "nothing changed", "AMOUNT", [](E &) {}, QString());
        row(
            "check box without a false text", "NAME", [](E &e) { e.copy().AsCheckBox = true; },
            "You must define the \"False\" value");
        row(
            "check box with a false text", "NAME",
            [](E &e) {
                e.copy().AsCheckBox = true;
                e.copy().FalseValue = "N";
            },
            QString());
        // NOTES is a memo, so its forbidden switch counts as off and the missing "False" text is
        // not checked.
        row(
            "a memo's switch is off whatever it holds", "NOTES",
            [](E &e) { e.copy().AsCheckBox = true; }, QString());
        row(
            "graph without an X axis", "AMOUNT", [](E &e) { e.copy().FieldInGraph = true; },
            "You must choose field for the X axis");
        // Both checks fail here; the "False" text comes first in the window's order.
        row(
            "the false text before the X axis", "AMOUNT",
            [](E &e) {
                e.copy().FieldInGraph = true;
                e.copy().AsCheckBox = true;
            },
            "You must define the \"False\" value");
        // A string forbids the graph switch, so the missing X axis is never checked.
        row(
            "a string's graph switch is off", "NAME", [](E &e) { e.copy().FieldInGraph = true; },
            QString());
        // The comma and the unit both make this no number under the default separator.
        row(
            "minimum height not a number", "AMOUNT",
            [](E &e) { e.setMinHeightText(Cell::Data, "4,5mm"); },
            "\"Min.height [mm]\" of Data needs a number, not \"4,5mm\"");
        row(
            "minimum height below 0", "AMOUNT",
            [](E &e) { e.setMinHeightText(Cell::Total, "-0.5"); },
            "\"Min.height [mm]\" of Total must not be below 0");
        row(
            "true text over 255 bytes", "NAME", [=](E &e) { e.copy().TrueValue = longText; },
            "\"True\" value must not be longer than 255 characters, not 256");
        row(
            "total format over 255 bytes", "AMOUNT",
            [=](E &e) { e.cellStyle(Cell::Total).DisplayFormat = longText; },
            "\"Format\" of Total must not be longer than 255 characters, not 256");
        row(
            "edit format over 255 bytes", "AMOUNT",
            [=](E &e) { e.cellStyle(Cell::Data).EditFormat = longText; },
            "\"Edit format\" of Data must not be longer than 255 characters, not 256");
    }
    // The first refusal in the window's order; a refused OK changes
    // neither the style nor the document.
    void okChecks()
    {
        QFETCH(QString, column);
        QFETCH(std::function<void(ColumnStyleEditor &)>, edit);
        QFETCH(QString, refusal);
        Doc d;
        // The X axis is cleared so that every row turning the graph on fails its X-axis check.
        d.doc->Props.XAxisField = QString();
        TColStyle &style = d.doc->FindColumn(column)->Style;
        // The snapshot is taken before any edit, so it holds the style as the window found it.
        const QByteArray before = styleBytes(style);
        ColumnStyleEditor editor(style, *d.doc);
        edit(editor);
        QCOMPARE(editor.validate(), refusal);
        // commit() refuses with the same text validate() returned; for an accepted row both yield
        // the empty text.
        QCOMPARE(errorOf([&] { editor.commit(); }), refusal);
        // Only refused rows compare bytes, since an accepted commit may change the style.
        if (!refusal.isEmpty())
            QCOMPARE(styleBytes(style), before);
    }

    // Heights show with two decimals in the user's separator; one that was
    // not typed keeps all of its own.
    void minimumHeights()
    {
        Doc d;
        // 2.345 needs rounding to show with two decimals: it shows as "2,35".
        d.amount->Style.DataStyle.MinHeight = 2.345;
        d.amount->Style.TitleStyle.MinHeight = 1;
        FormatSettings fs;
        fs.decimalSeparator = u',';
        ColumnStyleEditor editor(d.amount->Style, *d.doc, fs);
        QCOMPARE(editor.minHeightText(Cell::Data), QStringLiteral("2,35"));
        // Typed with the comma from fs, "3,5" parses to 3.5.
        editor.setMinHeightText(Cell::Title, QStringLiteral("3,5"));
        editor.commit();
        // Data was only shown, never typed, so its rounded text is not written back and 2.345
        // survives.
        QCOMPARE(d.amount->Style.DataStyle.MinHeight, 2.345);
        QCOMPARE(d.amount->Style.TitleStyle.MinHeight, 3.5);
    }

    void graphItems_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("keys");
        // Each style picker is preceded by its label entry; Line is the only type that lists both
        // PointsVisible and PlineColor.
        QTest::newRow("line") << 0 << "Graph properties: Line"
                              << QStringList{"PointsVisible", "PointWidth", "PlineColor",
                                             "PointStyleLabel", "PointStyle"};
        QTest::newRow("area") << 1 << "Graph properties: Area" << QStringList{};
        QTest::newRow("point") << 2 << "Graph properties: Point"
                               << QStringList{"PointWidth", "PointColor", "PointStyleLabel",
                                              "PointStyle"};
        QTest::newRow("bar") << 3 << "Graph properties: Bar"
                             << QStringList{"BarStyleLabel", "BarStyle"};
        QTest::newRow("horizontal bar")
            << 4 << "Graph properties: Horizontal Bar" << QStringList{"BarStyleLabel", "BarStyle"};
        QTest::newRow("pie") << 5 << "Graph properties: Pie" << QStringList{"ExplodeBiggest"};
    }
    void graphItems()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        QFETCH(QStringList, keys);
        Doc d;
        // The type and a point width of 7 are set on the style before the editor opens, so the
        // items must be read from the style.
        d.amount->Style.SetGraphType(type);
        d.amount->Style.PointWidth = 7;
        ColumnStyleEditor editor(d.amount->Style, *d.doc);
        QCOMPARE(editor.graphDialogCaption(), caption);
        QStringList got;
        for (const auto &item : editor.graphItems()) {
            got << item.key;
            // The value check runs only for types whose list holds PointWidth (Line and Point).
            if (item.key == u"PointWidth")
                QCOMPARE(item.value.toInt(), 7);
        }
        QCOMPARE(got, keys);
    }

    // The dialog's values reach the working copy all or nothing, and the
    // style only with the window's OK.
    void graphValues()
    {
        Doc d;
        d.amount->Style.PointColor = colors::clRed;
        ColumnStyleEditor editor(d.amount->Style, *d.doc);
        // 51 is one over the 0 to 50 range, and it comes after two valid entries in the same call.
        QCOMPARE(errorOf([&] {
                     editor.storeGraphValues({{"PointsVisible", true},
                                              {"PlineColor", QVariant::fromValue(colors::clBlue)},
                                              {"PointWidth", 51}});
                 }),
                 QStringLiteral("\"Point width\" must be from 0 to 50, not 51"));
        // Neither earlier entry reached the copy, so a refused call stores nothing.
        QCOMPARE(editor.copy().PointColor, colors::clRed);
        QVERIFY(!editor.copy().PointsVisible);
        editor.storeGraphValues({{"PointsVisible", true},
                                 {"PlineColor", QVariant::fromValue(colors::clBlue)},
                                 {"PointWidth", 12},
                                 {"PointStyle", 4}});
        // The PlineColor key lands in the copy's PointColor.
        QCOMPARE(editor.copy().PointColor, colors::clBlue);
        QCOMPARE(editor.copy().PointStyle(), 4);
        // The style keeps red until commit().
        QCOMPARE(d.amount->Style.PointColor, colors::clRed);
        // Switching to Pie does not drop the line values stored before: PointWidth 12 still
        // reaches the style at commit().
        editor.setGraphType(5);
        editor.storeGraphValues({{"ExplodeBiggest", 20}});
        QCOMPARE(editor.copy().ExplodeBiggest, 20);
        editor.commit();
        QCOMPARE(d.amount->Style.PointColor, colors::clBlue);
        QCOMPARE(d.amount->Style.ExplodeBiggest, 20);
        QCOMPARE(d.amount->Style.PointWidth, 12);
    }

    // A cell's look edited in the look window lands in the working copy:
    // Cancel (the editor dropped) leaves the style's bytes as they were,
    // OK takes the look.
    void cellLookOnTheWorkingCopy()
    {
        Doc d;
        const QByteArray before = styleBytes(d.amount->Style);
        // The first pass drops the editor without commit, as Cancel does; the second commits.
        for (bool ok : {false, true}) {
            ColumnStyleEditor editor(d.amount->Style, *d.doc);
            // The look editor is bound to the Title cell of the editor's working copy, not to the
            // column's style.
            LookEditor look(LookRefs::of(editor.cellStyle(Cell::Title)), LookWindow::Text);
            look.setValue(QStringLiteral("CellColor"), QVariant::fromValue(colors::clYellow));
            look.setValue(QStringLiteral("LineWidth"), 4);
            look.setValue(QStringLiteral("Sunk3D"), true);
            // accept() writes the look into the working copy only; the style's bytes stay as they
            // were.
            look.accept();
            QCOMPARE(editor.cellStyle(Cell::Title).ArtPower.Color, colors::clYellow);
            QCOMPARE(styleBytes(d.amount->Style), before);
            if (ok)
                editor.commit();
        }
        // Only the committed pass changed the bytes.
        QVERIFY(styleBytes(d.amount->Style) != before);
        QCOMPARE(d.amount->Style.TitleStyle.ArtPower.Color, colors::clYellow);
        // LineWidth becomes the frame width, and Sunk3D sets the as3DSunk bit in ArtStyle.
        QCOMPARE(d.amount->Style.TitleStyle.Frame.width(), 4);
        QCOMPARE(d.amount->Style.TitleStyle.ArtPower.ArtStyle & as3DSunk, as3DSunk);
    }

    // "Apply to all selected fields": a switch the target's type forbids
    // keeps the target's own value; the rest is copied.
    void copyToKeepsForbiddenSwitches()
    {
        Doc d;
        TColStyle &from = d.amount->Style;
        from.AsCheckBox = true;
        from.FalseValue = QStringLiteral("N");
        from.FieldInGraph = true;
        from.PrintVisible = false;
        // These are the target values that the forbidden switches must keep.
        d.name->Style.FieldInGraph = false;
        d.photo->Style.AsCheckBox = false;
        // AMOUNT is also its own target, so copying onto the source is part of the run.
        for (TTolmarColumn *target : {d.name, d.date, d.photo, d.amount})
            ColumnStyleEditor::copyTo(from, *target);
        // A string allows the check box, so it takes true, but it keeps its own graph switch off.
        QVERIFY(d.name->Style.AsCheckBox);
        QVERIFY(!d.name->Style.FieldInGraph);
        // A date allows both switches and takes both.
        QVERIFY(d.date->Style.AsCheckBox && d.date->Style.FieldInGraph);
        // PHOTO's type forbids both, so both keep the target's own off values.
        QVERIFY(!d.photo->Style.AsCheckBox && !d.photo->Style.FieldInGraph);
        // Fields without a type rule are copied to every target.
        for (TTolmarColumn *target : {d.name, d.date, d.photo}) {
            QVERIFY(!target->Style.PrintVisible);
            QCOMPARE(target->Style.FalseValue, QStringLiteral("N"));
        }
    }

    void windowCaption()
    {
        Doc d;
        d.amount->Caption = QStringLiteral("Amount paid");
        // A column with a caption shows as name, colon, caption.
        QCOMPARE(ColumnStyleEditor(d.amount->Style, *d.doc).windowCaption(),
                 QStringLiteral("AMOUNT:Amount paid"));
        // NAME has no caption here, so only the name shows, with no colon.
        QCOMPARE(ColumnStyleEditor(d.name->Style, *d.doc).windowCaption(), QStringLiteral("NAME"));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestColumnStyleEditor)
#include "tst_columnstyleeditor.moc"
