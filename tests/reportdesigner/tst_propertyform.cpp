// The report designer's property dialog without its window: the items of
// each class and the properties they name, the texts they start with, what
// typed texts change (one undo step) and what they refuse, the field lists
// and pictures read for an image.
#include "designerfixture.h"

#include "common/errors.h"
#include "engine/fielddef.h"
#include "engine/query.h"
#include "engine/table.h"
#include "report/lookeditor.h"
#include "report/ovqrcheckbox.h"
#include "report/ovqrimage.h"
#include "report/ovqrlabel.h"
#include "report/ovqrshape.h"
#include "reportdesigner/propertyform.h"
#include "reportengine/reportband.h"
#include "reportengine/reportrichtext.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace dorvane;
using test::DesignedReport;
using test::errorOf;

namespace {

// Keeps the keys of the form's items whose tab matches, in the order items() returns them, so one
// QCOMPARE checks a tab's whole layout, order included; a tab no item names gives an empty list.
QStringList keys(const PropertyForm &form, const QString &tab)
{
    QStringList out;
    for (const PropItem &item : form.items()) {
        if (item.tab == tab)
            out << item.key;
    }
    return out;
}

// A control of the code added to the detail band.
ReportPrintable *added(DesignedReport &d, int code)
{
    // Band5 is selected first because addControl is given only the kind code, and the comment
    // above says the control lands on the detail band; callers check the returned pointer before
    // they use it.
    d.designer().selectName(QStringLiteral("Band5"));
    return d.designer().addControl(code);
}

} // namespace

// Each slot builds its own DesignedReport, so a change or undo made in one test never carries into
// the next.
class TestPropertyForm : public QObject
{
    Q_OBJECT

private slots:
    // Checked once before any slot runs, so a missing sales file fails here rather than deep
    // inside fieldLists, which opens it.
    void initTestCase() { QVERIFY(!test::salesFile().isEmpty()); }

    // The class tab of each kind and its items; "Basic" is the same for
    // every printable.
    void classTabs_data()
    {
        // Each row gives the kind code handed to addControl, the class tab the form should report,
        // and that tab's item keys in display order.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("label") << int(ElementKind::Label) << "Label" << QStringList{"Caption"};
        QTest::newRow("data text") << int(ElementKind::DBText) << "DB Text"
                                   << QStringList{"DBFieldHeading", "DataField", "Mask"};
        QTest::newRow("system data")
            << int(ElementKind::SysData) << "Sys Data" << QStringList{"SysDataStyle", "Caption"};
        QTest::newRow("expression") << int(ElementKind::Expr) << "Expression"
                                    << QStringList{"ResetAfterPrint", "Mask", "Expr"};
        QTest::newRow("data rich text")
            << int(ElementKind::DBRTF) << "RichText"
            << QStringList{"FieldHeading", "DataField", "AutoStretch", "Align"};
        QTest::newRow("rich text") << int(ElementKind::RTF) << "RichText"
                                   << QStringList{"AutoStretch", "Align", "RTFLines"};
        QTest::newRow("image") << int(ElementKind::Image) << "Image"
                               << QStringList{"Center", "Stretch", "AutoSize", "ImageBtn"};
        QTest::newRow("data image")
            << int(ElementKind::DBImage) << "DB Image"
            << QStringList{"Center", "Stretch", "FieldHeading", "DataField"};
        QTest::newRow("shape") << int(ElementKind::Shape) << "Shape"
                               << QStringList{"C2",       "BrushStyle", "C3",
                                              "PenStyle", "ShapeStyle", "PenW"};
        QTest::newRow("shadow rectangle")
            << int(ElementKind::ShadowRect) << "Shadow rect"
            << QStringList{"C2",           "BrushStyle", "PenStyle",  "PenW",    "C3",
                           "SHBrushStyle", "C4",         "SHRounded", "SHCurve", "SHSHWidth"};
        QTest::newRow("check box") << int(ElementKind::ChkBox) << "DB CheckBox"
                                   << QStringList{"DrawFrame",  "C2",           "TrueValue",
                                                  "FalseValue", "FieldHeading", "DataField"};
    }
    void classTabs()
    {
        QFETCH(int, code);
        QFETCH(QString, tab);
        QFETCH(QStringList, items);
        DesignedReport d;
        ReportPrintable *control = added(d, code);
        QVERIFY(control);
        // The third argument is the list of fields offered to data-bound items (fieldLists shows
        // it joining the DataField choices); passing CITY lets bound and unbound kinds alike be
        // built with a non-empty list.
        const PropertyForm form(d.designer(), *control, {QStringLiteral("CITY")});
        QCOMPARE(form.classTab(), tab);
        QCOMPARE(keys(form, tab), items);
        // The Basic tab must be identical for every kind, in this order, whatever the class tab
        // holds.
        QCOMPARE(keys(form, QStringLiteral("Basic")),
                 (QStringList{"CtrlName", "DimensionsHeading", "SLeft", "STop", "SWidth", "SHeight",
                              "VisualHeading", "VPROPSPanel", "VPROPSBtn"}));
        // Every item with a property names one the control has.
        for (const PropItem &item : form.items()) {
            // Items with an empty property are skipped; the rest must resolve through Qt's
            // meta-object system, so a property renamed on a control class fails here, and the
            // failure message names it.
            if (!item.property.isEmpty())
                QVERIFY2(control->metaObject()->indexOfProperty(item.property) >= 0,
                         item.property.constData());
        }
        // The look button is a Look item, and the window it opens must be the one
        // LookEditor::windowFor picks from the same kind code.
        QCOMPARE(form.item(QStringLiteral("VPROPSBtn"))->kind, PropKind::Look);
        QCOMPARE(form.lookWindow(), LookEditor::windowFor(code));
    }

    void bandItems()
    {
        DesignedReport d;
        auto *band = d.find<ReportBand>(QStringLiteral("Band2"));
        const PropertyForm form(d.designer(), *band, {});
        // The caption is the component's name, a colon, and the display name of its kind; the same
        // pattern gives "H_ITEM: Label" in startingTexts.
        QCOMPARE(form.windowCaption(), QStringLiteral("Band2: Group"));
        QCOMPARE(form.classTab(), QStringLiteral("Band"));
        QCOMPARE(keys(form, QStringLiteral("Band")),
                 (QStringList{"Enabled", "ForceNewPage", "ForceNewColumn", "HasChild"}));
        // With default FormatSettings, sizes are written with three decimals and a point.
        QCOMPARE(form.text(QStringLiteral("BandHeight")), QStringLiteral("6.700"));
        QCOMPARE(form.text(QStringLiteral("BandWidth")), QStringLiteral("184.600"));
        // BandWidth is shown but disabled, so it can be read and never typed into; booleans such
        // as HasChild and Enabled start as "1" or "0".
        QVERIFY(!form.item(QStringLiteral("BandWidth"))->enabled);
        QCOMPARE(form.text(QStringLiteral("HasChild")), QStringLiteral("1"));
        QCOMPARE(form.text(QStringLiteral("Enabled")), QStringLiteral("1"));
    }

    // What the texts start with, in the dialog's decimal separator.
    void startingTexts()
    {
        DesignedReport d;
        auto *item = d.find<TOvQRLabel>(QStringLiteral("H_ITEM"));
        // Only the separator is changed, so a left edge of 72.2 comes out as "72,200" and a height
        // of 3.2 as "3,200", while names and captions are unaffected.
        FormatSettings comma;
        comma.decimalSeparator = u',';
        const PropertyForm form(d.designer(), *item, {}, comma);
        QCOMPARE(form.windowCaption(), QStringLiteral("H_ITEM: Label"));
        QCOMPARE(form.text(QStringLiteral("CtrlName")), QStringLiteral("H_ITEM"));
        QCOMPARE(form.text(QStringLiteral("SLeft")), QStringLiteral("72,200"));
        QCOMPARE(form.text(QStringLiteral("SHeight")), QStringLiteral("3,200"));
        QCOMPARE(form.text(QStringLiteral("Caption")), QStringLiteral("Item"));

        auto *total = d.find<ReportPrintable>(QStringLiteral("SUM_QTY"));
        const PropertyForm expr(d.designer(), *total, {});
        // The expression is shown exactly as stored, with its field qualified by the query name.
        QCOMPARE(expr.text(QStringLiteral("Expr")), QStringLiteral("SUM(Query0.QTY)"));
        QCOMPARE(expr.text(QStringLiteral("ResetAfterPrint")), QStringLiteral("1"));

        ReportPrintable *rich = added(d, ElementKind::RTF);
        const PropertyForm richForm(d.designer(), *rich, {});
        QCOMPARE(richForm.text(QStringLiteral("AutoStretch")), QStringLiteral("1"));
        // Enumerated properties start as their choice text rather than a number.
        QCOMPARE(richForm.text(QStringLiteral("Align")), QStringLiteral("Left justify"));
    }

    // The changed items are one step; what was not touched is not written.
    void changedItemsAreOneStep()
    {
        DesignedReport d;
        auto *item = d.find<TOvQRLabel>(QStringLiteral("H_ITEM"));
        // Captured before the form exists, so the undo at the end can be checked against the
        // report as it was.
        const QString before = d.dump();
        const PropertyForm form(d.designer(), *item, {});
        // SLeft is typed as its current value 72.200, so it is not written; only the name, width
        // and caption differ, and all three go into a single step.
        form.apply(d.designer(), {{QStringLiteral("CtrlName"), QStringLiteral("Article")},
                                  {QStringLiteral("SWidth"), QStringLiteral("60.5")},
                                  {QStringLiteral("Caption"), QStringLiteral("Article")},
                                  {QStringLiteral("SLeft"), QStringLiteral("72.200")}});
        QCOMPARE(item->name(), QStringLiteral("Article"));
        QCOMPARE(item->width(), 60.5);
        QCOMPARE(item->caption(), QStringLiteral("Article"));
        // Three property changes yet one undo entry.
        QCOMPARE(d.designer().undoStack().count(), 1);
        d.designer().undoStack().undo();
        // Undoing that single entry restores the whole dump, the renamed component included.
        QCOMPARE(d.dump(), before);
        // Nothing typed, nothing done.
        form.apply(d.designer(), {});
        QCOMPARE(d.designer().undoStack().count(), 1);
        QCOMPARE(d.designer().undoStack().index(), 0);
    }

    // What the look window changed joins the typed changes in the one
    // step; the component is untouched until then, and undo takes it all
    // back.  A band's look goes the same way.
    void lookIsPartOfTheStep()
    {
        DesignedReport d;
        auto *item = d.find<TOvQRLabel>(QStringLiteral("H_ITEM"));
        const QString before = d.dump();
        const TOvFrame frame = item->frame();
        const int shadow = item->artShadowLength();
        const TColor color = item->color();
        // Precondition for the checks below: if the label already had these values, the
        // comparisons after apply would prove nothing.
        QVERIFY(shadow != 7 && color != colors::clYellow);
        const PropertyForm form(d.designer(), *item, {});
        // The editor works on references the form hands out; accept() stores the edits in the
        // form, and the next check shows the component's frame is still the old one.
        LookEditor look(form.lookRefs(), form.lookWindow());
        look.setValue(QStringLiteral("LineWidth"), 4);
        look.setValue(QStringLiteral("TopLine"), !frame.drawTop());
        look.setValue(QStringLiteral("ShadowLength"), 7);
        look.setValue(QStringLiteral("CellColor"), QVariant::fromValue(colors::clYellow));
        look.accept();
        QVERIFY(item->frame() == frame);
        // Only Caption is typed, yet the pending look edits travel with it: frame width, top line,
        // shadow and color all change in the same single step.
        form.apply(d.designer(), {{QStringLiteral("Caption"), QStringLiteral("Article")}});
        QCOMPARE(item->caption(), QStringLiteral("Article"));
        QCOMPARE(item->frame().width(), 4);
        QCOMPARE(item->frame().drawTop(), !frame.drawTop());
        QCOMPARE(item->artShadowLength(), 7);
        QCOMPARE(item->color(), colors::clYellow);
        QCOMPARE(d.designer().undoStack().count(), 1);
        d.designer().undoStack().undo();
        QCOMPARE(d.dump(), before);
        QVERIFY(item->frame() == frame);
        QCOMPARE(item->artShadowLength(), shadow);
        QCOMPARE(item->color(), color);

        auto *band = d.find<ReportBand>(QStringLiteral("Band2"));
        const PropertyForm bandForm(d.designer(), *band, {});
        // A band's look window is the Gradient one, which has no font button.
        QCOMPARE(bandForm.lookWindow(), LookWindow::Gradient);
        LookEditor bandLook(bandForm.lookRefs(), bandForm.lookWindow());
        QVERIFY(!bandLook.has(QStringLiteral("FontBtn")));
        bandLook.setValue(QStringLiteral("CellColor"), QVariant::fromValue(colors::clAqua));
        bandLook.accept();
        // Nothing is typed, but the pending color alone is enough for apply to write an undoable
        // step, unlike the empty apply in changedItemsAreOneStep.
        bandForm.apply(d.designer(), {});
        QCOMPARE(band->color(), colors::clAqua);
        d.designer().undoStack().undo();
        QVERIFY(band->color() != colors::clAqua);
    }

    void choicesAndColors()
    {
        DesignedReport d;
        auto *shape = qobject_cast<TOvQRShape *>(added(d, ElementKind::Shape));
        PropertyForm form(d.designer(), *shape, {});
        QCOMPARE(form.text(QStringLiteral("ShapeStyle")), QStringLiteral("Rectangle"));
        // setColor holds the color in the form until apply; after apply it shows up as the shape's
        // brush color.
        form.setColor(QStringLiteral("C2"), 0x00FF00);
        // Choices are typed as their display texts and mapped to enum values, e.g. "Horiz. line"
        // becomes ShapeKind::HorzLine and "Dot" becomes PenStyle::Dot.
        form.apply(d.designer(), {{QStringLiteral("ShapeStyle"), QStringLiteral("Horiz. line")},
                                  {QStringLiteral("BrushStyle"), QStringLiteral("DiagCross")},
                                  {QStringLiteral("PenW"), QStringLiteral("3")},
                                  {QStringLiteral("PenStyle"), QStringLiteral("Dot")}});
        QCOMPARE(shape->shape(), ShapeKind::HorzLine);
        QCOMPARE(shape->brushStyle(), BrushStyle::DiagCross);
        QCOMPARE(shape->brushColor(), TColor(0x00FF00));
        QCOMPARE(shape->penWidth(), 3);
        QCOMPARE(shape->penStyle(), PenStyle::Dot);

        auto *sys = d.find<TOvQRSysData>(QStringLiteral("DateTimeLabel"));
        const PropertyForm sysForm(d.designer(), *sys, {});
        // The system data kind starts as its choice text, and typing another choice text switches
        // it along with the caption in one apply.
        QCOMPARE(sysForm.text(QStringLiteral("SysDataStyle")), QStringLiteral("Date and time"));
        sysForm.apply(d.designer(),
                      {{QStringLiteral("SysDataStyle"), QStringLiteral("Page number")},
                       {QStringLiteral("Caption"), QStringLiteral("Page ")}});
        QCOMPARE(sys->data(), SysDataKind::PageNumber);
        QCOMPARE(sys->text(), QStringLiteral("Page "));

        ReportPrintable *rich = added(d, ElementKind::DBRTF);
        const PropertyForm richForm(d.designer(), *rich, {});
        richForm.apply(d.designer(), {{QStringLiteral("AutoStretch"), QStringLiteral("0")},
                                      {QStringLiteral("Align"), QStringLiteral("Center")}});
        // The test expects autoStretch to stay true on a data rich text after "0" is typed, while
        // Align from the same apply takes effect.
        QVERIFY(rich->autoStretch());
        QCOMPARE(rich->alignment(), Qt::Alignment(Qt::AlignHCenter));
    }

    // Refusals name their item; the dialog stays open and nothing changes.
    void refusals_data()
    {
        // Each row gives the component's name, the item typed into, the text typed and the exact
        // message the refusal must carry.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        // Messages use the item's label ("Width"), not its key, and quote the typed text
        // unchanged.
        QTest::newRow("not a number") << "H_ITEM"
                                      << "SWidth"
                                      << "12,5x"
                                      << "\"Width\" needs a number, not \"12,5x\"";
        // Width runs from 0.1 to 1000, so 0 is just below the lower bound.
        QTest::newRow("out of range") << "H_ITEM"
                                      << "SWidth"
                                      << "0"
                                      << "\"Width\" must be from 0.1 to 1000";
        // Band height shares the same 0.1 to 1000 range and message.
        QTest::newRow("band height") << "Band5"
                                     << "BandHeight"
                                     << "-1"
                                     << "\"Height\" must be from 0.1 to 1000";
        // A name already used in the report is refused, and the message echoes the spelling that
        // was typed.
        QTest::newRow("taken name") << "H_ITEM"
                                    << "CtrlName"
                                    << "h_city"
                                    << "Component with name h_city already exists";
        QTest::newRow("name with a digit first")
            << "H_ITEM"
            << "CtrlName"
            << "9Lives"
            << "Component name must start with a letter or _: 9Lives";
        // "SUM(QTY" is 7 characters long, so position 8 is just past its end, where the text ran
        // out.
        QTest::newRow("expression syntax")
            << "SUM_QTY"
            << "Expr"
            << "SUM(QTY"
            << "Syntax error in expression \"SUM(QTY\" at position 8";
        QTest::newRow("expression field") << "SUM_QTY"
                                          << "Expr"
                                          << "SUM(NOPE)"
                                          << "Unknown field NOPE";
        // Pen width is an integer from 1 to 10; 11 is one past the top.
        QTest::newRow("integer") << "SHAPE"
                                 << "PenW"
                                 << "11"
                                 << "\"Line width\" must be from 1 to 10";
        // A text that matches none of the choices is refused by the choice item's label.
        QTest::newRow("choice") << "SHAPE"
                                << "ShapeStyle"
                                << "Star"
                                << "\"Shape\" has no choice \"Star\"";
    }
    void refusals()
    {
        QFETCH(QString, control);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        DesignedReport d;
        // SHAPE is not in the stored report, so those rows add a fresh shape; the add happens
        // before the dump and step count are captured, so it is not counted as a change.
        ReportComponent *c =
            control == QLatin1String("SHAPE") ? added(d, ElementKind::Shape) : d.find(control);
        QVERIFY(c);
        const QString before = d.dump();
        const int steps = d.designer().undoStack().count();
        const PropertyForm form(d.designer(), *c, {});
        // errorOf runs the apply and returns the error text; apply has to refuse before it writes
        // anything.
        QCOMPARE(errorOf([&] { form.apply(d.designer(), {{key, typed}}); }), error);
        // An unchanged dump and step count show that a refused apply leaves no partial change and
        // no undo entry behind.
        QCOMPARE(d.dump(), before);
        QCOMPARE(d.designer().undoStack().count(), steps);
    }

    // Field lists offer what a report prints as text; a check box shows its
    // field without its data set's name.
    void fieldLists()
    {
        test::DocFixture f(QStringLiteral("SQLITE"),
                           QStringList{QStringLiteral("DATABASE NAME=") + test::salesFile()});
        Table t;
        t.setDatabase(&f.database);
        t.setTableName(QStringLiteral("KINDS"));
        // One field of each type, so fieldChoices can be checked type by type.
        t.setFieldDefs({FieldDef("ID", FieldType::Integer), FieldDef("NAME", FieldType::String, 10),
                        FieldDef("NOTE", FieldType::Memo), FieldDef("PHOTO", FieldType::Graphic),
                        FieldDef("RAW", FieldType::Blob), FieldDef("WHEN", FieldType::DateTime),
                        FieldDef("OK", FieldType::Boolean), FieldDef("COST", FieldType::Float)});
        t.createTable();
        Query q;
        q.setDatabase(&f.database);
        q.setSqlText(QStringLiteral("SELECT * FROM KINDS"));
        q.open();
        // Memo, Graphic and Blob fields are dropped; integer, string, date-time, boolean and float
        // fields stay, in table order.
        QCOMPARE(PropertyForm::fieldChoices(q), (QStringList{"ID", "NAME", "WHEN", "OK", "COST"}));

        DesignedReport d;
        auto *box = qobject_cast<TOvQRDBCheckBox *>(added(d, ElementKind::ChkBox));
        // The field is stored with its query prefix, and the form shows it without.
        box->setDataField(QStringLiteral("Query0.STATUS"));
        const PropertyForm form(d.designer(), *box, {QStringLiteral("ID")});
        QCOMPARE(form.text(QStringLiteral("DataField")), QStringLiteral("STATUS"));
        // The current field comes first, then the fields passed to the form.
        QCOMPARE(form.item(QStringLiteral("DataField"))->choices, (QStringList{"STATUS", "ID"}));
    }

    void pictures()
    {
        test::PictureFiles files;
        // The helper writes an 8 by 6 PNG and returns its path.
        const QString png = files.picture(QStringLiteral("logo.png"), QSize(8, 6));
        const Picture picture = readPictureFile(png);
        QCOMPARE(picture.image().size(), QSize(8, 6));

        // A file with a .png name but non-picture content, so the name alone cannot make it
        // readable.
        const QString text = files.notPicture(QStringLiteral("notes.png"));
        QVERIFY(errorOf([&] {
                    readPictureFile(text);
                }).startsWith(QStringLiteral("Cannot read the picture ") + text + u':'));
        QVERIFY(errorOf([&] {
                    // A file that does not exist is also refused, and the message names the file.
                    readPictureFile(files.dir.filePath(QStringLiteral("none.bmp")));
                }).contains(QLatin1String("none.bmp")));

        DesignedReport d;
        auto *img = qobject_cast<TOvQRImage *>(added(d, ElementKind::Image));
        PropertyForm form(d.designer(), *img, {});
        // Like colors and look edits, the picture is held in the form until apply; undo brings
        // back the empty picture the new image started with.
        form.setPicture(picture);
        form.apply(d.designer(), {});
        QCOMPARE(img->picture().image().size(), QSize(8, 6));
        d.designer().undoStack().undo();
        QVERIFY(img->picture().isEmpty());
    }

    // A rich text's "Text" holds the lines the editor gave back; they are
    // set as one step, and lines left alone are not written.
    void richTextLines()
    {
        DesignedReport d;
        auto *rich = qobject_cast<ReportRichText *>(added(d, ElementKind::RTF));
        QVERIFY(rich);
        // Set directly before the form is built, so the form's starting lines are "old".
        rich->setLines({QStringLiteral("old")});
        PropertyForm form(d.designer(), *rich, {});
        const PropItem *text = form.item(QStringLiteral("RTFLines"));
        QVERIFY(text && text->enabled);
        QCOMPARE(text->kind, PropKind::Lines);
        QCOMPARE(form.lines(), QStringList{QStringLiteral("old")});
        const int steps = d.designer().undoStack().count();
        // With no typed items and the lines left alone, apply adds no step.
        form.apply(d.designer(), {});
        QCOMPARE(d.designer().undoStack().count(), steps);
        const QStringList rtf{QStringLiteral("{\\rtf1 \\b new\\par"), QStringLiteral("}")};
        // The new RTF lines are held by the form and written by the next apply as exactly one
        // step.
        form.setLines(rtf);
        form.apply(d.designer(), {});
        QCOMPARE(rich->lines(), rtf);
        QCOMPARE(d.designer().undoStack().count(), steps + 1);
        d.designer().undoStack().undo();
        QCOMPARE(rich->lines(), QStringList{QStringLiteral("old")});
    }
};

// QTEST_MAIN provides main(); the moc include is needed because a Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestPropertyForm)
#include "tst_propertyform.moc"
