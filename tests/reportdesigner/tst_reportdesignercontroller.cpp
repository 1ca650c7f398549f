// The report designer without its window, on the report of the sales by
// region (a SQLite file): names, lists, selection, status texts, zoom,
// every edit as an undo step, the clipboard, what OK records and the
// export of the report's definition.
//
// The bands of the sales by region: Band1 title, Band2 region (child Band3,
// link and footer Band9), Band4 column titles (footer Band6), Band5 detail
// (link Band6), Band6 its footer (child Band7), Band8 page footer, Band9 the
// region footer (child Band10).
#include "designerfixture.h"

#include "common/errors.h"
#include "querydoc/tolmardocs.h"
#include "queryreport/designchanges.h"
#include "report/ovqrchart.h"
#include "report/ovqrlabel.h"
#include "reportdesigner/designgeometry.h"
#include "reportdesigner/designnames.h"
#include "reportengine/reportband.h"
#include "reportengine/reportrunner.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace dorvane;
using test::changeNames;
using test::DesignedReport;
using test::errorOf;
namespace dg = designgeometry;

namespace {

using Edit = std::function<void(DesignedReport &)>;

// Looks the component up by its current name and renames it through setProperties, so a rename is
// an ordinary property edit with an undo step. A failed QVERIFY2 returns only from this helper,
// not from the test that calls it.
void rename(DesignedReport &d, const QString &from, const QString &to)
{
    ReportComponent *c = d.find(from);
    QVERIFY2(c, qPrintable(from));
    d.designer().setProperties(*c, {{"name", c->name(), to}});
}

// A refused selection fails the test and reports the name that was asked for.
void selectName(DesignedReport &d, const QString &name)
{
    QVERIFY2(d.designer().selectName(name), qPrintable(name));
}

} // namespace

// Registers the Edit callable with Qt's metatype system so that QTest::addColumn<Edit> and
// QFETCH(Edit, ...) accept it as a data column.
Q_DECLARE_METATYPE(Edit)

class TestReportDesignerController : public QObject
{
    Q_OBJECT

private slots:
    // Every test opens the sales file, so an empty path stops the run here and no test function is
    // executed.
    void initTestCase() { QVERIFY(!test::salesFile().isEmpty()); }

    // Names a new control gets and the names a rename refuses.  target: a
    // component to rename, or "+" for a label added to Band4 first.
    void names_data()
    {
        // before runs on the fresh designer, target is the component to rename, name is the new
        // name, and error is the expected message, where an empty message means the rename is
        // accepted.
        QTest::addColumn<Edit>("before");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        const Edit none = [](DesignedReport &) {};
        // With labelOne as before, the label that names() adds is the second label in Band4, so it
        // must be named Label2.
        const Edit labelOne = [](DesignedReport &d) {
            selectName(d, QStringLiteral("Band4"));
            QCOMPARE(d.designer().addControl(ElementKind::Label)->name(), QStringLiteral("Label1"));
        };
        QTest::newRow("a label added twice") << labelOne << "+"
                                             << "Label2"
                                             << "";
        // Renaming H_CITY to lABEL1 takes Label1 when case is ignored, so the new label skips to
        // Label2.
        QTest::newRow("Label1 taken, in other letters")
            << Edit([](DesignedReport &d) { rename(d, "H_CITY", "lABEL1"); }) << "+"
            << "Label2"
            << "";
        // The message ends with the refused name after the colon, so an empty name leaves nothing
        // after ": ".
        QTest::newRow("empty") << none << "H_ITEM"
                               << ""
                               << "Component name must start with a letter or _: ";
        QTest::newRow("leading digit") << none << "H_ITEM"
                                       << "1A"
                                       << "Component name must start with a letter or _: 1A";
        QTest::newRow("blank") << none << "H_ITEM"
                               << "A B"
                               << "Component name may hold only letters, digits and _: A B";
        QTest::newRow("dash") << none << "H_ITEM"
                              << "A-B"
                              << "Component name may hold only letters, digits and _: A-B";
        // Taken names are compared without regard to case: h_city collides with H_CITY.
        QTest::newRow("taken in other letters") << none << "H_ITEM"
                                                << "h_city"
                                                << "Component with name h_city already exists";
        // A component may keep its own name in other letters; this is not a collision with itself.
        QTest::newRow("own name in other letters") << none << "H_ITEM"
                                                   << "h_item"
                                                   << "";
        QTest::newRow("underscore first") << none << "H_ITEM"
                                          << "_Article2"
                                          << "";
        QTest::newRow("generated band") << none << "Band4"
                                        << "Titles"
                                        << "Band Band4 is made by the report and keeps its name";
        // H_NOTE does not start with Label, so names() renames the added label to H_NOTE and
        // expects this refusal.
        QTest::newRow("added control, a generated form")
            << none << "+"
            << "H_NOTE"
            << "H_NOTE has the form of the names the report gives its own components: choose "
               "another name";
        QTest::newRow("generated control, another generated form")
            << none << "H_ITEM"
            << "SUM_ITEM"
            << "SUM_ITEM has the form of the names the report gives its own components: choose "
               "another name";
        // A generated control renamed away may return to its generated name, even though that name
        // has the generated form.
        QTest::newRow("generated control back to its own name")
            << Edit([](DesignedReport &d) { rename(d, "H_ITEM", "Article"); }) << "Article"
            << "H_ITEM"
            << "";
    }
    // Applies the row's before edit, optionally adds a label, then attempts the rename. A refused
    // rename must leave the dump and the undo count exactly as they were.
    void names()
    {
        QFETCH(Edit, before);
        QFETCH(QString, target);
        QFETCH(QString, name);
        QFETCH(QString, error);
        DesignedReport d;
        before(d);
        // For "+" a label is added to Band4. Rows expecting a LabelN name only check the generated
        // name. Any other row renames the new label instead.
        if (target == u'+') {
            selectName(d, QStringLiteral("Band4"));
            ReportPrintable *added = d.designer().addControl(ElementKind::Label);
            QVERIFY(added);
            if (error.isEmpty() && name.startsWith(QLatin1String("Label"))) {
                QCOMPARE(added->name(), name);
                return;
            }
            target = added->name();
        }
        ReportComponent *c = d.find(target);
        QVERIFY(c);
        // The dump and the step count are taken before the rename, so a refusal can be shown to
        // change neither the report nor the undo stack.
        const QString dump = d.dump();
        const int steps = d.designer().undoStack().count();
        // errorOf yields the message raised by the rename; an empty string when the rename went
        // through, matching rows whose error is "".
        QCOMPARE(errorOf([&] { rename(d, target, name); }), error);
        if (error.isEmpty()) {
            QCOMPARE(c->name(), name);
        } else {
            QCOMPARE(d.dump(), dump);
            QCOMPARE(d.designer().undoStack().count(), steps);
        }
    }

    void uniqueNamesSkipGeneratedForms()
    {
        // A bare report with band Band1 and a label named shape1; these two names are what
        // uniqueName has to avoid.
        Report r;
        ReportBand *b = r.createBand(BandType::Detail, QStringLiteral("Band1"));
        r.createPrintable<TOvQRLabel>(b, QStringLiteral("shape1"));
        // Every number makes "Band" and "Logo" a form the factory names its
        // own components with.
        QCOMPARE(designnames::uniqueName(r, QStringLiteral("Band")), QStringLiteral("_Band1"));
        // Every numbered form of Logo counts as generated, like Band, so it gets a leading
        // underscore as well.
        QCOMPARE(designnames::uniqueName(r, QStringLiteral("Logo")), QStringLiteral("_Logo1"));
        // shape1 takes Shape1 when case is ignored, so the next free number is 2.
        QCOMPARE(designnames::uniqueName(r, QStringLiteral("Shape")), QStringLiteral("Shape2"));
        // Characters that may not appear in a name become underscores. The leading 3 and the blank
        // in "3D shape" both turn into _, giving _D_shape1.
        QCOMPARE(designnames::uniqueName(r, QStringLiteral("3D shape")),
                 QStringLiteral("_D_shape1"));
    }

    // Class names as the lists show them: a leading T, the QR and OvQR prefixes and the Report
    // prefix are dropped. A name that is only the prefix, or that has none, stays as it is.
    void classShortening_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("shown");
        QTest::newRow("program's control") << "TOvQRLabel"
                                           << "Label";
        QTest::newRow("platform's control") << "TQRShape"
                                            << "Shape";
        QTest::newRow("other T class") << "TChart"
                                       << "Chart";
        QTest::newRow("band") << "ReportBand"
                              << "Band";
        QTest::newRow("group band") << "ReportGroup"
                                    << "Group";
        QTest::newRow("child band") << "ReportChildBand"
                                    << "ChildBand";
        QTest::newRow("check box") << "TOvQRDBCheckBox"
                                   << "DBCheckBox";
        QTest::newRow("no prefix") << "Plain"
                                   << "Plain";
        QTest::newRow("prefix alone") << "T"
                                      << "T";
    }
    void classShortening()
    {
        QFETCH(QString, className);
        QFETCH(QString, shown);
        QCOMPARE(designnames::shortClassName(className), shown);
    }

    // The lists: "name: class", sorted without regard to case.
    void lists()
    {
        // The sales report has ten bands, Band1 to Band10; each entry pairs a name with its
        // shortened class.
        DesignedReport d;
        const QStringList bands = d.designer().bandEntries();
        QCOMPARE(bands.size(), 10);
        QVERIFY(bands.contains(QStringLiteral("Band1: Band")));
        QVERIFY(bands.contains(QStringLiteral("Band2: Group")));
        QVERIFY(bands.contains(QStringLiteral("Band3: ChildBand")));
        QVERIFY(bands.contains(QStringLiteral("Band9: Band")));
        const QStringList controls = d.designer().controlEntries();
        QVERIFY(controls.contains(QStringLiteral("H_ITEM: Label")));
        QVERIFY(controls.contains(QStringLiteral("D_ITEM: DBText")));
        QVERIFY(controls.contains(QStringLiteral("SUM_QTY: Expr")));
        QVERIFY(controls.contains(QStringLiteral("DateTimeLabel: SysData")));
        // Both lists must already be in case-insensitive order; sorting a copy the same way must
        // change nothing.
        for (const QStringList &list : {bands, controls}) {
            QStringList sorted = list;
            std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
            QCOMPARE(list, sorted);
        }
        // selectName also accepts a whole list entry and selects the component named before the
        // colon.
        QVERIFY(d.designer().selectName(QStringLiteral("H_ITEM: Label")));
        QCOMPARE(d.designer().selection()->name(), QStringLiteral("H_ITEM"));
    }

    void snapping_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("snapped");
        QTest::newRow("on the grid") << 12 << 12;
        QTest::newRow("below half") << 14 << 12;
        QTest::newRow("exactly half down") << 15 << 12;
        QTest::newRow("over half up") << 16 << 18;
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("negative, over half up") << -2 << 0;
        QTest::newRow("negative, exactly half down") << -3 << -6;
    }
    void snapping()
    {
        QFETCH(int, value);
        QFETCH(int, snapped);
        QCOMPARE(dg::snapped(value, 6), snapped);
    }

    // A drag with the grid on: the edges the drag moved snap, the others
    // keep their millimetres.
    void dragSnapsTheEdgesItMoves()
    {
        // The drag moves the whole rectangle by 4 and 9 pixels at zoom 100. The new left and top
        // land on the 6-pixel grid, while width and height stay exactly as they were in
        // millimetres.
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        // Snapping is off in a new designer and is switched on only for this test.
        QVERIFY(!c.snapToGrid);
        c.snapToGrid = true;
        c.setZoom(100);
        auto *item = d.find<ReportPrintable>(QStringLiteral("H_ITEM"));
        selectName(d, QStringLiteral("H_ITEM"));
        const double width = item->width();
        const double height = item->height();
        QRect from = dg::pixelRect(*item, 100);
        QVERIFY(c.dragTo(from, from.translated(4, 9)));
        QCOMPARE(dg::toPixels(item->left(), 100), dg::snapped(from.left() + 4, 6));
        QCOMPARE(item->top(), dg::toMm(dg::snapped(from.top() + 9, 6), 100));
        QCOMPARE(item->width(), width);
        QCOMPARE(item->height(), height);
        // The right edge alone: the left one stays where it is.
        const double left = item->left();
        // The rectangle is taken again at the new position; widening it by 10 pixels on the right
        // moves only the right edge.
        from = dg::pixelRect(*item, 100);
        QRect wider = from;
        wider.setRight(from.right() + 10);
        QVERIFY(c.dragTo(from, wider));
        QCOMPARE(item->left(), left);
        // left plus width is one pixel past QRect::right(). That outer edge is the one snapped and
        // converted back to millimetres.
        QCOMPARE(item->left() + item->width(),
                 dg::toMm(dg::snapped(from.left() + from.width() + 10, 6), 100));
        QCOMPARE(item->height(), height);
    }

    void statusTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("geometry");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("pixels");
        QTest::newRow("control, zoom 100") << "H_ITEM" << 100 << "(10.500:1.250) (30.000:4.800) mm"
                                           << "H_ITEM:Label"
                                           << "(40:5) (113:18) pixels";
        // 79 and 227 are not twice 40 and 113, so the pixels are rounded from millimetres at each
        // zoom rather than scaled from the zoom-100 values.
        QTest::newRow("control, zoom 200") << "H_ITEM" << 200 << "(10.500:1.250) (30.000:4.800) mm"
                                           << "H_ITEM:Label"
                                           << "(79:9) (227:36) pixels";
        // A band is no ReportPrintable, so the find below yields null and the band keeps its
        // generated size of 184.6 by 3.3 mm.
        QTest::newRow("band") << "Band5" << 100 << "(184.600:3.300) mm"
                              << "Band5:Band"
                              << "(698:12) pixels";
        QTest::newRow("group band") << "Band2" << 80 << "(184.600:6.700) mm"
                                    << "Band2:Group"
                                    << "(558:20) pixels";
    }
    void statusTexts()
    {
        QFETCH(QString, name);
        QFETCH(int, zoom);
        QFETCH(QString, geometry);
        QFETCH(QString, entry);
        QFETCH(QString, pixels);
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        // Nothing is selected in a new designer, so the status name is empty.
        QCOMPARE(c.status().name, QString());
        // The control is first given a known geometry so that the expected texts do not depend on
        // the generated layout.
        if (auto *p = d.find<ReportPrintable>(name))
            c.setProperties(*p, {{"left", p->left(), 10.5},
                                 {"top", p->top(), 1.25},
                                 {"width", p->width(), 30.0},
                                 {"height", p->height(), 4.8}});
        QVERIFY(c.setZoom(zoom));
        selectName(d, name);
        QCOMPARE(c.status().geometry, geometry);
        QCOMPARE(c.status().name, entry);
        QCOMPARE(c.status().pixels, pixels);
        // Clearing the selection empties both the geometry and the name texts.
        c.clearSelection();
        QCOMPARE(c.status().geometry, QString());
        QCOMPARE(c.status().name, QString());
    }

    // A new control: 2 pixels in, 100 wide, 20 high, or the band's height
    // less one pixel in a band of 25 pixels or less (pixels of zoom 100).
    void newControlHeights_data()
    {
        // bandHeight is in millimetres; height is the expected height of the new control in
        // zoom-100 pixels.
        QTest::addColumn<double>("bandHeight");
        QTest::addColumn<int>("height");
        QTest::newRow("20 mm band") << 20.0 << 20;
        // A 15-pixel band is at most 25 pixels, so the control is one pixel lower than the band,
        // 14; at 26 pixels the default of 20 applies.
        QTest::newRow("15 pixel band") << dg::toMm(15, 100) << 14;
        QTest::newRow("25 pixel band") << dg::toMm(25, 100) << 24;
        QTest::newRow("26 pixel band") << dg::toMm(26, 100) << 20;
    }
    void newControlHeights()
    {
        QFETCH(double, bandHeight);
        QFETCH(int, height);
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        // The designer runs at zoom 150, yet the control is measured at zoom 100, so placement and
        // size do not follow the zoom.
        c.setZoom(150);
        auto *band = d.find<ReportBand>(QStringLiteral("Band5"));
        c.setProperties(*band, {{"height", band->height(), bandHeight}});
        // With a control selected, the new control goes into that control's band, Band5.
        selectName(d, QStringLiteral("D_CITY"));
        ReportPrintable *added = c.addControl(ElementKind::Shape);
        QVERIFY(added);
        QCOMPARE(added->band(), band);
        QCOMPARE(added->name(), QStringLiteral("Shape1"));
        QCOMPARE(c.selection(), added);
        QCOMPARE(dg::pixelRect(*added, 100), QRect(2, 2, 100, height));
    }

    // Zooming changes no geometry, not even by rounding, and keeps the
    // selection.
    void zoomKeepsGeometry()
    {
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        // A nudge first moves H_PRICE off its generated values, so any rounding through the zooms
        // would show in the dump.
        selectName(d, QStringLiteral("H_PRICE"));
        QVERIFY(c.nudge(1, 1));
        const QString dump = d.dump();
        // Several zooms, ending at 80, must leave the dump unchanged.
        for (int zoom : {80, 300, 137, 80})
            QVERIFY(c.setZoom(zoom));
        // Zoom is accepted only from 80 to 300; 79 and 301 are refused, and the zoom stays at 80.
        QVERIFY(!c.setZoom(79));
        QVERIFY(!c.setZoom(301));
        QCOMPARE(c.zoom(), 80);
        QCOMPARE(d.dump(), dump);
        QCOMPARE(c.selection()->name(), QStringLiteral("H_PRICE"));
    }

    void refusedSelectionKeepsTheCurrent()
    {
        // Four kinds of refused target are prepared: null, a band of another report, a control
        // renamed ReportBox, and a control that has been cut.
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        selectName(d, QStringLiteral("H_ITEM"));
        Report other;
        ReportBand *otherBand = other.createBand(BandType::Detail, QStringLiteral("Band5"));
        auto *boxed = d.find<TOvQRLabel>(QStringLiteral("H_CITY"));
        c.setProperties(*boxed, {{"name", boxed->name(), QStringLiteral("ReportBox")}});
        auto *cut = d.find<ReportPrintable>(QStringLiteral("H_QTY"));
        // The cut applies to H_QTY, so it is selected first; the loop below selects H_ITEM again
        // on each pass.
        QVERIFY(c.select(cut));
        c.cut();
        for (ReportComponent *refused :
             {static_cast<ReportComponent *>(nullptr), static_cast<ReportComponent *>(otherBand),
              static_cast<ReportComponent *>(boxed), static_cast<ReportComponent *>(cut)}) {
            selectName(d, QStringLiteral("H_ITEM"));
            // The spy is created after H_ITEM is selected again, so it counts only signals emitted
            // by the refused select.
            QSignalSpy changed(&c, &ReportDesignerController::selectionChanged);
            QVERIFY(!c.select(refused));
            QCOMPARE(c.selection()->name(), QStringLiteral("H_ITEM"));
            QCOMPARE(changed.count(), 0);
        }
        // An unknown name is refused as well.
        QVERIFY(!c.selectName(QStringLiteral("NoSuchName")));
    }

    // Tab and Shift+Tab walk the bands, each followed by its controls.
    void tabOrder()
    {
        // With nothing selected, Tab starts at the first band.
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        QVERIFY(c.selectNext());
        QCOMPARE(c.selection()->name(), QStringLiteral("Band1"));
        QVERIFY(c.selectNext());
        QCOMPARE(c.selection()->name(), QStringLiteral("TitleLabel"));
        // Shift+Tab from TitleLabel goes back to Band1, then wraps round to Band10, the last entry
        // of the walk.
        QVERIFY(c.selectNext(true));
        QVERIFY(c.selectNext(true));
        QCOMPARE(c.selection()->name(), QStringLiteral("Band10"));
        // Tab from the last entry wraps round to Band1.
        QVERIFY(c.selectNext());
        QCOMPARE(c.selection()->name(), QStringLiteral("Band1"));
        // D_STATUS is the last control of Band5, so Tab goes on to the next band, Band6.
        selectName(d, QStringLiteral("D_STATUS"));
        QVERIFY(c.selectNext());
        QCOMPARE(c.selection()->name(), QStringLiteral("Band6"));
    }

    // Every edit is one step: done, undone (the report as before), redone
    // (as after).
    void commands_data()
    {
        // select is the name selected before the edit runs.
        QTest::addColumn<QString>("select");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("expected"); // a line of the dump after the edit
        QTest::addColumn<QString>("gone");     // and a text it no longer holds
        // on wraps a lambda that needs only the controller into an Edit.
        auto on = [](auto f) { return Edit([f](DesignedReport &d) { f(d.designer()); }); };
        // Five nudges at zoom 100 are merged into one step. Four pixels right move left from 72.2
        // to 73.258 (1.058 mm), and two pixels down move top from 0 to 0.529.
        QTest::newRow("nudges merge") << "H_ITEM" << on([](ReportDesignerController &c) {
            c.setZoom(100);
            for (int i = 0; i < 4; ++i)
                QVERIFY(c.nudge(1, 0));
            QVERIFY(c.nudge(0, 2));
        }) << "  TOvQRLabel H_ITEM in Band4 at 73.258,0.529 size 53.2x3.2"
                                      << "H_ITEM in Band4 at 72.2,0 ";
        // Two pixels wider take the width from 53.2 to 53.729; one pixel lower takes the height
        // from 3.2 to 2.935.
        QTest::newRow("keyboard size") << "H_ITEM" << on([](ReportDesignerController &c) {
            c.setZoom(100);
            QVERIFY(c.resizeBy(2, 0));
            QVERIFY(c.resizeBy(0, -1));
        }) << "  TOvQRLabel H_ITEM in Band4 at 72.2,0 size 53.729x2.935"
                                       << "H_ITEM in Band4 at 72.2,0 size 53.2x3.2 ";
        // Dragging the bottom of Band5 from 12 to 40 pixels at zoom 100 sets its height to 10.583
        // mm, the millimetres of 40 pixels.
        QTest::newRow("drag a band's bottom") << "Band5" << on([](ReportDesignerController &c) {
            c.setZoom(100);
            QVERIFY(c.dragTo(QRect(0, 0, 698, 12), QRect(0, 0, 698, 40)));
        }) << "band Band5 Detail height 10.583 link Band6"
                                              << "band Band5 Detail height 3.3 ";
        // caption and autoSize change in a single setProperties call; the old caption "Item" must
        // be gone.
        QTest::newRow("caption")
            << "H_ITEM" << Edit([](DesignedReport &d) {
                   auto *l = d.find<TOvQRLabel>(QStringLiteral("H_ITEM"));
                   d.designer().setProperties(*l,
                                              {{"caption", l->caption(), QStringLiteral("Article")},
                                               {"autoSize", false, true}});
               })
            << "  TOvQRLabel H_ITEM in Band4 at 72.2,0 size 53.2x3.2 font \"Arial\" 8 caption "
               "\"Article\" auto-size color $C0C0C0"
            << "caption \"Item\"";
        QTest::newRow("rename") << "H_ITEM" << Edit([](DesignedReport &d) {
            rename(d, QStringLiteral("H_ITEM"), QStringLiteral("Article"));
        }) << "  TOvQRLabel Article in Band4 at 72.2,0 size 53.2x3.2"
                                << " H_ITEM ";
        // With Band9 selected, the label goes into Band9 two pixels in (0.529 mm), 100 by 20
        // pixels (26.458 by 5.292 mm). It follows Band9's last control, just before Band10.
        QTest::newRow("add") << "Band9" << on([](ReportDesignerController &c) {
            QVERIFY(c.addControl(ElementKind::Label));
        }) << "  TOvQRLabel Label1 in Band9 at 0.529,0.529 size 26.458x5.292"
                             << "caption \"Average\"\nband Band10";
        QTest::newRow("delete control")
            << "D_CITY" << on([](ReportDesignerController &c) { c.deleteSelection(); })
            << "  TOvQRDBText D_ITEM in Band5"
            << " D_CITY ";
        // The row's expectations are that Band3 remains and that no control is left in Band2.
        QTest::newRow("delete band with link, footer and child")
            << "Band2" << on([](ReportDesignerController &c) { c.deleteSelection(); })
            << "band Band3 Child height 1"
            << " in Band2 ";
        // Band2 loses its link and footer entries, which pointed at Band9; compare its line in the
        // send-to-back row.
        QTest::newRow("delete band used as link and footer")
            << "Band9" << on([](ReportDesignerController &c) { c.deleteSelection(); })
            << "band Band2 GroupHeader height 6.7 child Band3 expression \"REGION\" reprint tag 0 "
               "hooks before"
            << " Band9";
        // Band2 loses only its child entry; link and footer stay.
        QTest::newRow("delete child band")
            << "Band3" << on([](ReportDesignerController &c) { c.deleteSelection(); })
            << "band Band2 GroupHeader height 6.7 link Band9 footer Band9 expression \"REGION\" "
               "reprint tag 0 hooks before"
            << " Band3";
        QTest::newRow("cut control") << "H_CITY" << on([](ReportDesignerController &c) { c.cut(); })
                                     << "  TOvQRLabel H_ITEM in Band4"
                                     << " H_CITY ";
        // Band5's line loses link Band6 along with the band.
        QTest::newRow("cut band") << "Band6" << on([](ReportDesignerController &c) { c.cut(); })
                                  << "band Band5 Detail height 3.3"
                                  << " Band6";
        // The copy of H_CITY is pasted while D_ID is selected. It lands in Band5 as Label1,
        // keeping H_CITY's caption, color and left, after Band5's last control.
        QTest::newRow("paste into the band")
            << "H_CITY" << on([](ReportDesignerController &c) {
                   c.copy();
                   QVERIFY(c.selectName(QStringLiteral("D_ID")));
                   c.paste();
               })
            << "  TOvQRLabel Label1 in Band5 at 40.1,0 size 31.8x3.2 font \"Arial\" 8 caption "
               "\"City\" color $C0C0C0"
            << "tag STATUS hooks print\nband Band6";
        // H_CITY is moved to top 4.0 before the copy. The pasted control's bottom at 7.2 mm lies
        // below Band6's 5.6 mm, and the band ends up 8.2 mm high.
        QTest::newRow("paste grows the band") << "H_CITY" << Edit([](DesignedReport &d) {
            auto *city = d.find<ReportPrintable>(QStringLiteral("H_CITY"));
            d.designer().setProperties(*city, {{"top", city->top(), 4.0}});
            d.designer().copy();
            selectName(d, QStringLiteral("Band6"));
            d.designer().paste();
        }) << "band Band6 GroupFooter height 8.2 child Band7"
                                              << "band Band6 GroupFooter height 5.6";
        // The dump lists a band's controls in drawing order, so bringing L_Band2 to the front
        // moves its line after D_REGION.
        QTest::newRow("bring to front")
            << "L_Band2" << on([](ReportDesignerController &c) { c.bringToFront(); })
            << "  TOvQRDBText D_REGION in Band2 at 0,3.4 size 184.6x3.1 font \"Arial\" 8 field "
               "REGION color $FFFFFF tag REGION\n  TOvQRLabel L_Band2 in Band2"
            << "in Band2 at 0,0 size 184.6x3.4 font \"MS Sans Serif\" 8 caption \"\" color "
               "$C0C0C0\n  TOvQRLabel L_Band2 ";
        // Sending D_REGION to the back makes it the first control after Band2's line.
        QTest::newRow("send to back")
            << "D_REGION" << on([](ReportDesignerController &c) { c.sendToBack(); })
            << "band Band2 GroupHeader height 6.7 child Band3 link Band9 footer Band9 expression "
               "\"REGION\" reprint tag 0 hooks before\n  TOvQRDBText D_REGION in Band2"
            << "\n  TOvQRDBText D_REGION in Band2 at 0,3.4 size 184.6x3.1 font \"Arial\" 8 field "
               "REGION color $FFFFFF tag REGION\nband Band3";
    }
    // Runs the edit, checks the expected line and the vanished text, then undoes, redoes and
    // undoes the whole stack again. Each pass must reproduce the exact dump taken before or after.
    void commands()
    {
        QFETCH(QString, select);
        QFETCH(Edit, edit);
        QFETCH(QString, expected);
        QFETCH(QString, gone);
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        const QString before = d.dump();
        // The vanished text must be present before the edit, or its absence afterwards would prove
        // nothing.
        QVERIFY2(before.contains(gone), qPrintable(before));
        selectName(d, select);
        edit(d);
        const QString after = d.dump();
        // The expected text starts a line of the dump, so it is matched after a newline.
        QVERIFY2(after.contains(u'\n' + expected), qPrintable(after));
        QVERIFY2(!after.contains(gone), qPrintable(after));
        // count equal to index means no step is waiting to be redone.
        QCOMPARE(c.undoStack().count(), c.undoStack().index());
        // One step (the edits of a row that copy or set up first aside).
        const int steps = c.undoStack().count();
        for (int i = 0; i < steps; ++i)
            c.undoStack().undo();
        QCOMPARE(d.dump(), before);
        for (int i = 0; i < steps; ++i)
            c.undoStack().redo();
        QCOMPARE(d.dump(), after);
        for (int i = 0; i < steps; ++i)
            c.undoStack().undo();
        QCOMPARE(d.dump(), before);
        // Undone back to where the designer opened, the report no longer counts as edited.
        QVERIFY(!c.hasUnsavedEdits());
    }

    // The keyboard's steps of one control are one step; of another, the next.
    void nudgesOfOneControlMerge()
    {
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        // Five nudges of H_ITEM are one step; a resize of the same control, or a nudge of another
        // control, starts a new one.
        selectName(d, QStringLiteral("H_ITEM"));
        for (int i = 0; i < 5; ++i)
            c.nudge(1, 0);
        QCOMPARE(c.undoStack().count(), 1);
        c.resizeBy(1, 0);
        QCOMPARE(c.undoStack().count(), 2);
        selectName(d, QStringLiteral("H_CITY"));
        c.nudge(0, 1);
        QCOMPARE(c.undoStack().count(), 3);
        // Shrinking stops at five pixels.
        auto *city = d.find<ReportPrintable>(QStringLiteral("H_CITY"));
        c.setZoom(100);
        // At zoom 100 H_CITY is set to exactly five pixels wide; a further one-pixel shrink is
        // refused and the width stays at 5.
        c.setProperties(*city, {{"width", city->width(), dg::toMm(5, 100)}});
        QVERIFY(!c.resizeBy(-1, 0));
        QCOMPARE(dg::pixelRect(*city, 100).width(), 5);
    }

    // A chart cut or deleted leaves the document's chart list and comes
    // back to it when the edit is undone; it never reaches the clipboard.
    void chartsLeaveTheChartList()
    {
        // Builds its own document on the SQLite sales file with a chart and runs it, so the
        // factory's report holds a chart registered in the document.
        auto fixture = std::make_unique<test::DocFixture>(
            QStringLiteral("SQLITE"),
            QStringList{QStringLiteral("DATABASE NAME=") + test::salesFile()});
        test::salesChart(*fixture->doc, test::kSalesTable);
        test::run(*fixture->doc);
        TTolmarReportFactory factory;
        Report *report = factory.CreateReport(*fixture->doc);
        {
            // The controller lives in this inner block, so it is destroyed before the factory
            // releases the report.
            ReportDesignerController c(*fixture->doc, *report);
            c.open();
            QVERIFY(!fixture->doc->Charts().empty());
            TOvQRChart *chart = fixture->doc->Charts().front();
            const size_t charts = fixture->doc->Charts().size();
            QVERIFY(c.select(chart));
            // A chart cannot be copied, and cutting it leaves the clipboard empty.
            QVERIFY(!c.canCopy());
            c.cut();
            QVERIFY(c.clipboard().isEmpty());
            QCOMPARE(fixture->doc->Charts().size(), charts - 1);
            // Undoing the cut puts the chart back into the document's list.
            c.undoStack().undo();
            QCOMPARE(fixture->doc->Charts().size(), charts);
            QVERIFY(c.select(chart));
            c.deleteSelection();
            QCOMPARE(fixture->doc->Charts().size(), charts - 1);
            // The report is prepared after the chart was deleted, with the document's list one
            // chart shorter.
            ReportRunner(report).prepare();
        }
        factory.ReleaseReport(*fixture->doc);
    }

    // Cut a control, paste: a copy under a new name; the cut control counts
    // as deleted.  Cut a band, paste: the band is back where it was.
    void cutAndPaste()
    {
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        // The dump as generated; pasting the cut band back must restore it exactly.
        const QString generated = d.dump();
        selectName(d, QStringLiteral("Band6"));
        c.cut();
        // Paste is not offered straight after the cut; it is once Band5 is selected.
        QVERIFY(!c.canPaste());
        selectName(d, QStringLiteral("Band5"));
        QVERIFY(c.canPaste());
        c.paste();
        QCOMPARE(d.dump(), generated);
        QCOMPARE(c.selection()->name(), QStringLiteral("Band6"));
        // Pasting a band empties the clipboard, so a band can be pasted only once.
        QVERIFY(c.clipboard().isEmpty());

        auto *item = d.find<TOvQRLabel>(QStringLiteral("H_ITEM"));
        // H_ITEM gets its own caption first, so the pasted copies show that they carry the cut
        // control's state.
        c.setProperties(*item, {{"caption", item->caption(), QStringLiteral("Article")}});
        QVERIFY(c.select(item));
        c.cut();
        QVERIFY(!d.find(QStringLiteral("H_ITEM")));
        selectName(d, QStringLiteral("H_CITY"));
        // Two pastes with H_CITY selected make two copies in Band4, Label1 and Label2.
        c.paste();
        c.paste();
        auto *first = d.find<TOvQRLabel>(QStringLiteral("Label1"));
        QVERIFY(first);
        QCOMPARE(first->caption(), QStringLiteral("Article"));
        QCOMPARE(first->band()->name(), QStringLiteral("Band4"));
        QVERIFY(d.find(QStringLiteral("Label2")));
        QVERIFY(c.accept());
        // accept records the two new labels and a deletion marker for H_ITEM, the control that was
        // cut.
        QCOMPARE(changeNames(d.doc().ChangeList()),
                 (QStringList{"Label1:TWLabel", "Label2:TWLabel", "H_ITEM:TWBasicCtrl"}));
    }

    // Only generated controls leave a deletion marker; one added and
    // deleted again leaves nothing.
    void markersOnlyForGeneratedControls()
    {
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        // The label added to Band5 and deleted again leaves no entry; only the generated D_QTY
        // leaves its marker.
        selectName(d, QStringLiteral("Band5"));
        c.addControl(ElementKind::Label);
        c.deleteSelection();
        selectName(d, QStringLiteral("D_QTY"));
        c.deleteSelection();
        QVERIFY(c.accept());
        QCOMPARE(changeNames(d.doc().ChangeList()), QStringList{"D_QTY:TWBasicCtrl"});
    }

    // Changes review: the changes against the snapshot, and cancelling
    // them as one step.
    void revertChanges()
    {
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        const QString generated = d.dump();
        selectName(d, QStringLiteral("H_ITEM"));
        c.nudge(3, 0);
        selectName(d, QStringLiteral("Band5"));
        c.addControl(ElementKind::Expr);
        selectName(d, QStringLiteral("D_CITY"));
        c.deleteSelection();
        const QString edited = d.dump();
        // Three edits: a nudge of a generated label, an added Expr and a deleted generated
        // control. Each appears as one change.
        QCOMPARE(changeNames(c.currentChanges()),
                 (QStringList{"H_ITEM:TWLabel", "Expr1:TWExpr", "D_CITY:TWBasicCtrl"}));
        // The names are given in other letters, so reverting matches change names without regard
        // to case.
        c.revert({QStringLiteral("h_item"), QStringLiteral("EXPR1"), QStringLiteral("D_City")});
        // A deleted control comes back with its recorded state in its place
        // (the run-time hooks are the generation's, not recorded).
        QVERIFY(c.currentChanges().empty());
        QVERIFY(!d.find(QStringLiteral("Expr1")));
        auto *city = d.find<ReportPrintable>(QStringLiteral("D_CITY"));
        QVERIFY(city);
        // D_CITY comes back at position 2 among Band5's controls.
        QCOMPARE(city->band()->printables().indexOf(city), 2);
        auto *item = d.find<ReportPrintable>(QStringLiteral("H_ITEM"));
        QCOMPARE(item->left(), 72.2);
        // Three edits plus the revert, which is one step of its own.
        QCOMPARE(c.undoStack().count(), 4);
        // Undoing the revert restores the edited report; redoing it clears the changes again.
        c.undoStack().undo();
        QCOMPARE(d.dump(), edited);
        c.undoStack().redo();
        QVERIFY(c.currentChanges().empty());
        // Four undos lead back to the generated report.
        for (int i = 0; i < 4; ++i)
            c.undoStack().undo();
        QCOMPARE(d.dump(), generated);
    }

    // OK records the changes against the generated report; the next
    // generation replays them, and they survive saving and loading.
    void okRecordsTheEdits()
    {
        DesignedReport d;
        ReportDesignerController &c = d.designer();
        selectName(d, QStringLiteral("H_ITEM"));
        c.nudge(2, 0);
        auto *city = d.find<TOvQRLabel>(QStringLiteral("H_CITY"));
        c.setProperties(*city, {{"caption", city->caption(), QStringLiteral("Town")}});
        selectName(d, QStringLiteral("D_QTY"));
        c.deleteSelection();
        const QString edited = d.dump();
        QVERIFY(c.accept());
        // The three changes are listed in an order that differs from the order of the edits, where
        // H_ITEM came first.
        QCOMPARE(changeNames(d.doc().ChangeList()),
                 (QStringList{"H_CITY:TWLabel", "H_ITEM:TWLabel", "D_QTY:TWBasicCtrl"}));

        // Opening again regenerates the report and replays the recorded changes, so it matches the
        // edited dump. With nothing new, accept returns false.
        d.open();
        QCOMPARE(d.dump(), edited);
        QVERIFY(!d.designer().accept());

        // After reloading, the replay gives the same report.
        d.reload();
        QCOMPARE(d.dump(), edited);
    }

    // A preview runs the report; what it prints is no edit.
    void previewRecordsNothing()
    {
        int previews = 0;
        // The two callbacks are save and preview; here only preview is given, and it runs the
        // report and counts the calls.
        DesignedReport d({nullptr, [&previews](Report &report) {
                              ReportRunner runner(&report);
                              runner.prepare();
                              ++previews;
                          }});
        ReportDesignerController &c = d.designer();
        QVERIFY(c.canPreview());
        c.preview();
        QCOMPARE(previews, 1);
        // Running the report in preview leaves nothing to accept and no change list.
        QVERIFY(!c.accept());
        QVERIFY(d.doc().ChangeList().empty());
    }

    // Save changes stores the list and calls the caller's save; what was
    // saved no longer counts as modified.
    void saveChanges()
    {
        int saves = 0;
        // Only save is given, so preview is not offered.
        DesignedReport d({[&saves] { ++saves; }, nullptr});
        ReportDesignerController &c = d.designer();
        QVERIFY(!c.canPreview());
        selectName(d, QStringLiteral("H_ITEM"));
        c.nudge(1, 0);
        QVERIFY(c.hasUnsavedEdits());
        // Saving writes the change list and calls the save callback once; the nudge no longer
        // counts as unsaved.
        c.saveChanges();
        QCOMPARE(saves, 1);
        QVERIFY(!c.hasUnsavedEdits());
        QCOMPARE(changeNames(d.doc().ChangeList()), QStringList{"H_ITEM:TWLabel"});
        // With everything saved, accept has nothing new and leaves the list as saved.
        QVERIFY(!c.accept());
        QCOMPARE(changeNames(d.doc().ChangeList()), QStringList{"H_ITEM:TWLabel"});
    }

    // The definition: the layout, then each local calculated column's
    // program; the report is only read.
    void exportDefinition()
    {
        DesignedReport d;
        // Gives the local calculated column TOTAL a two-line program that reads QTY.
        d.fixture->program(QStringLiteral("TOTAL"), {QStringLiteral("QTY")},
                           QStringLiteral("RESULT = QTY * 2\n  + 1;"));
        ReportDesignerController &c = d.designer();
        // Each component's parent is recorded so that the export can be shown to move nothing.
        std::vector<std::pair<ReportComponent *, QObject *>> places;
        for (ReportComponent *comp : d.report->components())
            places.emplace_back(comp, comp->parent());
        const QString dump = d.dump();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The file is first filled with 100000 bytes. Because the text must start with the dump
        // and end with the program, none of those bytes may remain.
        old.write(QByteArray(100000, 'x'));
        old.close();
        c.exportDefinition(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith(dump));
        // The program follows under "Field:TOTAL"; each of its lines is indented by three more
        // spaces, keeping its own indentation.
        QCOMPARE(text.mid(dump.size()),
                 QStringLiteral("Field:TOTAL\n   RESULT = QTY * 2\n     + 1;\n"));
        QCOMPARE(d.dump(), dump);
        for (const auto &[comp, parent] : places) {
            QCOMPARE(comp->owner(), d.report);
            QCOMPARE(comp->parent(), parent);
        }
        // Only the target file is left in the directory, with no other file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"});
        // Exporting into a directory that does not exist raises an error.
        QVERIFY(!errorOf([&] {
                     c.exportDefinition(dir.filePath(QStringLiteral("no/such.txt")));
                 }).isEmpty());
    }
};

// Creates the application object Qt's tests need and runs every private slot of the class, data
// functions first.
QTEST_MAIN(TestReportDesignerController)
#include "tst_reportdesignercontroller.moc"
