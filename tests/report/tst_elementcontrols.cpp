// Report elements against live controls: recording, applying and
// comparing every kind of control, the controls made for each code, cell
// styles applied to controls, and look references on a sample label (drawn
// and compared with tests/data/report/elements_lookrefs.png; run with
// DORVANE_UPDATE_GOLDEN=1 to write it again after a deliberate change).
#include "elementfixture.h"
#include "pictures.h"

#include "common/errors.h"
#include "report/ovqrchart.h"
#include "report/ovqrcheckbox.h"
#include "report/ovqrimage.h"
#include "report/ovqrlabel.h"
#include "report/ovqrrichtext.h"
#include "report/ovqrshape.h"
#include "reportengine/report.h"
#include "reportengine/reportdata.h"
#include "reportengine/reportframeprintable.h"
#include "reportengine/reportrunner.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QtTest>

using namespace dorvane;
using namespace dorvane::testing;

namespace {

// Serialises an element through its own WriteToStream into an in-memory buffer, so two elements
// can be compared byte for byte. The buffer must be opened for writing before the element writes
// to it. Callers compare the hex form so that a failing QCOMPARE prints readable bytes.
QByteArray elementBytes(const TWBasicCtrl &element)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    element.WriteToStream(buffer);
    return buffer.data();
}

// Does for a cell style what elementBytes does for an element. The tests compare the hex of two
// styles to check that a style round trip keeps every field.
QByteArray styleBytes(const TCellStyle &style)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    style.WriteToStream(buffer);
    return buffer.data();
}

// Takes a snapshot of a control: it creates an element of the kind ElementKindOfControl reports
// and fills it with GetFromControl. The caller owns the result, and later SameAs calls on it tell
// whether the control has moved away from the snapshot.
std::unique_ptr<TWBasicCtrl> recorded(const ReportComponent *control)
{
    auto element = CreateElement(ElementKindOfControl(control));
    element->GetFromControl(control);
    return element;
}

// A report over a small data set with two bands; controls go into the
// detail band behind one control that is there already, so that their
// place is not the first.
class Sample
{
public:
    // Five columns of differing field types and two rows, the second with an empty note. The
    // detail band gets a label named "First" before any test control, so a control added by make
    // sits at place 1. duplicateNameRaises relies on that name.
    Sample()
    {
        data.addColumn(QStringLiteral("AMOUNT"), FieldType::Float);
        data.addColumn(QStringLiteral("NOTES"), FieldType::Memo);
        data.addColumn(QStringLiteral("PHOTO"), FieldType::Graphic);
        data.addColumn(QStringLiteral("PAID"), FieldType::String);
        data.addColumn(QStringLiteral("COUNTRY"), FieldType::String);
        // Values follow the column order AMOUNT, NOTES, PHOTO, PAID, COUNTRY; PHOTO is left null
        // in both rows.
        data.addRow(
            {12.5, QStringLiteral("note"), QVariant(), QStringLiteral("Y"), QStringLiteral("NO")});
        data.addRow({7.0, QString(), QVariant(), QStringLiteral("N"), QStringLiteral("SE")});
        // The data set is attached before the bands are created.
        report.setDataSet(&data);
        detail = report.createBand(BandType::Detail, QStringLiteral("DetailBand"));
        summary = report.createBand(BandType::Summary, QStringLiteral("SummaryBand"));
        report.createPrintable<TOvQRLabel>(detail, QStringLiteral("First"));
    }

    // Creates a control for a code and hooks it into the report. CreateControlOfKind leaves a new
    // control outside any band (controlsOfEveryCode checks this), so printables are put into the
    // detail band and bands are inserted here. For a code that yields no control, every cast fails
    // and null is returned.
    ReportComponent *make(int code)
    {
        ReportComponent *c = CreateControlOfKind(&report, code);
        if (auto *p = qobject_cast<ReportPrintable *>(c))
            p->setBand(detail);
        else if (auto *b = qobject_cast<ReportBand *>(c))
            report.insertBand(b);
        // A check box's field changes only when it has one.
        if (auto *box = qobject_cast<TOvQRDBCheckBox *>(c))
            box->setDataField(QStringLiteral("COUNTRY"));
        // Ownership stays with the report; callers keep only the raw pointer.
        return c;
    }

    // data is the report's own data set. other is never attached to the report; it only serves as
    // a distinct expression master that the tests can tell apart from the default.
    MemoryReportData data{QStringLiteral("Query")};
    MemoryReportData other{QStringLiteral("Other")};
    Report report;
    ReportBand *detail = nullptr;
    ReportBand *summary = nullptr;
};

// A value of the property's type that differs from v.
QVariant otherValue(const QVariant &v)
{
    // Picks a changed value by the property's metatype so that setting it is sure to be a real
    // change. For example, int 3 gives 4, "ab" gives "abx", and false gives true. Any type not
    // listed gives an invalid QVariant, which the property check treats as a failure, so a new
    // property type has to be added here.
    const QMetaType t = v.metaType();
    // Steps an enum to the next value and wraps with modulo, so the result stays in 0..count-1.
    // For example, value 5 with count 6 gives (5 + 1) % 6 = 0.
    auto cycle = [&](auto value, int count) {
        using E = decltype(value);
        return QVariant::fromValue(E((int(value) + 1) % count));
    };
    if (t == QMetaType::fromType<bool>())
        return !v.toBool();
    if (t == QMetaType::fromType<int>())
        return v.toInt() + 1;
    if (t == QMetaType::fromType<double>())
        return v.toDouble() + 1;
    if (t == QMetaType::fromType<QString>())
        return v.toString() + QLatin1Char('x');
    if (t == QMetaType::fromType<QStringList>())
        return v.toStringList() << QStringLiteral("x");
    // Any alignment that has the right bit becomes plain left, and any other becomes right. So
    // AlignRight|AlignVCenter becomes AlignLeft, which also drops the vertical part.
    if (t == QMetaType::fromType<Qt::Alignment>())
        return QVariant::fromValue(Qt::Alignment(
            v.value<Qt::Alignment>() & Qt::AlignRight ? Qt::AlignLeft : Qt::AlignRight));
    if (t == QMetaType::fromType<FontSpec>()) {
        FontSpec f = v.value<FontSpec>();
        f.setSize(f.size() + 1);
        return QVariant::fromValue(f);
    }
    if (t == QMetaType::fromType<TOvFrame>()) {
        TOvFrame f = v.value<TOvFrame>();
        f.setWidth(f.width() + 1);
        return QVariant::fromValue(f);
    }
    // ReportFrame exposes width as a plain field, unlike TOvFrame, which has a setter.
    if (t == QMetaType::fromType<ReportFrame>()) {
        ReportFrame f = v.value<ReportFrame>();
        ++f.width;
        return QVariant::fromValue(f);
    }
    if (t == QMetaType::fromType<TOvGradient>()) {
        TOvGradient g = v.value<TOvGradient>();
        g.setLineSize(g.lineSize() + 1);
        return QVariant::fromValue(g);
    }
    // Swaps between empty and non-empty in either direction, so the result differs whatever the
    // property holds.
    if (t == QMetaType::fromType<Picture>())
        return QVariant::fromValue(v.value<Picture>().isEmpty() ? smallPicture() : Picture());
    if (t == QMetaType::fromType<BrushStyle>())
        return cycle(v.value<BrushStyle>(), 8);
    if (t == QMetaType::fromType<PenStyle>())
        return cycle(v.value<PenStyle>(), 7);
    if (t == QMetaType::fromType<ShapeKind>())
        return cycle(v.value<ShapeKind>(), 6);
    if (t == QMetaType::fromType<SysDataKind>())
        return cycle(v.value<SysDataKind>(), 8);
    if (t == QMetaType::fromType<VertAlignment>())
        return cycle(v.value<VertAlignment>(), 3);
    // Reaching here means the metatype has no rule above.
    return QVariant();
}

// The same paint options are used for every render, so a drawing differs from the stored one only
// through the control's look.
const PaintOptions kScreen{96.0, false};

// The image is filled white first so that parts the control leaves unpainted are white. The
// painter is ended before the conversion so that all drawing is finished. Converting to RGB32
// drops alpha, matching the format the stored picture is loaded into.
QImage render(ReportPrintable &control, const QSize &size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    control.paint(p, QRect(QPoint(0, 0), size), kScreen);
    p.end();
    return img.convertToFormat(QImage::Format_RGB32);
}

using testpictures::differing;

// Qt property names, grouped so that the rows of everyRecordedPropertyCounts_data can concatenate
// them into the list recorded for each kind.
const QStringList kPrintable{"name", "left", "top", "width", "height", "enabled", "frame"};
const QStringList kLook{"useGradient", "gradient", "transparent"};
const QStringList kText{"alignment", "color", "wordWrap", "font", "autoSize", "autoStretch"};
const QStringList kArt{"artTextGradient", "artTextImage",    "textClip",
                       "vertAlignment",   "useArtPower",     "artStyle",
                       "artShadowColor",  "artOutlineColor", "artShadowLength"};
const QStringList kBand{"name",  "height",         "enabled",     "frame",
                        "color", "forceNewColumn", "forceNewPage"};

} // namespace

class TestElementControls : public QObject
{
    Q_OBJECT

private:
    // One data row per code, from Printable through Last inclusive, each named by its number.
    static void addKindRows()
    {
        QTest::addColumn<int>("code");
        for (int code = ElementKind::Printable; code <= ElementKind::Last; ++code)
            QTest::addRow("%d", code) << code;
    }

private slots:
    // Record a new control, apply an element with every field changed: the
    // control takes every value (recorded again it gives the element's
    // bytes), the element is the same as the control and the first record
    // is not.
    void everyKindAppliesAndRecords_data() { addKindRows(); }
    void everyKindAppliesAndRecords()
    {
        QFETCH(int, code);
        Sample s;
        ReportComponent *control = s.make(code);
        // The kind is read back from the control instead of taken from the code, because a code
        // and the kind of the control it makes can differ (codes 3 and 4 make kind 5 bands).
        const int kind = ElementKindOfControl(control);
        const auto before = recorded(control);
        // A fresh snapshot must match its own control; otherwise the later SameAs checks would
        // prove nothing.
        QVERIFY(before->SameAs(control));

        // filled supplies the element that will be applied. The adjustments below set the fields a
        // control cannot take to what re-recording would give, so the byte comparison at the end
        // can hold.
        const auto changed = filled(kind);
        if (auto *p = dynamic_cast<TWPrintable *>(changed.get())) {
            // Where a control sits is recorded, never applied.
            p->ParentName = s.detail->name();
            p->ZOrder = 1;
        }
        if (auto *b = dynamic_cast<TWGradientBand *>(changed.get())) {
            // Bands have no width or gradient of their own.
            b->Width = 0;
            b->GradPower.Assign(TGradPower());
        }
        // The static casts rely on the plain printable and the custom band elements both deriving
        // from TWFrameCtrl. The frame is copied, changed and assigned back because it is changed
        // through a setter.
        if (kind == ElementKind::Printable || dynamic_cast<TWCustomBand *>(changed.get())) {
            // Plain frames have no brush.
            TOvFrame f = static_cast<TWFrameCtrl *>(changed.get())->Frame;
            f.setBrushStyle(BrushStyle::Solid);
            static_cast<TWFrameCtrl *>(changed.get())->Frame = f;
        }
        // The master is a pointer to a live data set rather than a streamed value, so it is
        // checked separately after the byte comparison.
        if (auto *x = dynamic_cast<TWExpr *>(changed.get()))
            x->Master = &s.other;

        changed->ApplyToControl(control);
        QVERIFY(changed->SameAs(control));
        // The earlier snapshot failing to match shows that applying really changed the control,
        // not just the element.
        QVERIFY(!before->SameAs(control));
        const auto again = recorded(control);
        QCOMPARE(elementBytes(*again).toHex(), elementBytes(*changed).toHex());
        if (auto *x = dynamic_cast<TWExpr *>(again.get()))
            QCOMPARE(x->Master, &s.other);
    }

    // Each recorded property of a control makes SameAs false when it
    // changes (and true again when it is back); the others do not count.
    void everyRecordedPropertyCounts_data()
    {
        // Each row lists properties whose change must make SameAs false, and properties whose
        // change must leave it true.
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("recorded");
        QTest::addColumn<QStringList>("ignored");
        // gradCtrl holds what every gradient-capable printable records; label adds the text and
        // art properties on top.
        const QStringList gradCtrl = kPrintable + kLook;
        const QStringList label = gradCtrl + kText + kArt;
        QTest::newRow("plain printable") << int(ElementKind::Printable) << kPrintable
                                         << QStringList{"alignToBand", "color", "font"};
        // A plain band ignores expression and reprintOnNewPage, while the group band row below
        // must count both.
        QTest::newRow("band") << int(ElementKind::Band) << kBand
                              << QStringList{"expression", "reprintOnNewPage"};
        QTest::newRow("group band")
            << int(ElementKind::Group) << kBand + QStringList{"expression", "reprintOnNewPage"}
            << QStringList();
        QTest::newRow("child band") << int(ElementKind::Child) << kBand << QStringList();
        QTest::newRow("shadow rectangle")
            << int(ElementKind::ShadowRect)
            << gradCtrl + QStringList{"color",       "brushColor", "penColor",    "curve",
                                      "shadowWidth", "rounded",    "brushStyle",  "penWidth",
                                      "penMode",     "penStyle",   "shadowColor", "shadowStyle"}
            << QStringList{"font", "alignment"};
        QTest::newRow("label") << int(ElementKind::Label) << label + QStringList{"caption"}
                               << QStringList{"alignToBand"};
        QTest::newRow("data text")
            << int(ElementKind::DBText) << label + QStringList{"mask", "dataField"}
            << QStringList{"caption"};
        QTest::newRow("rich text")
            << int(ElementKind::RTF)
            << gradCtrl + QStringList{"color", "autoStretch", "alignment", "font", "lines"}
            << QStringList{"wordWrap", "autoSize"};
        QTest::newRow("data rich text")
            << int(ElementKind::DBRTF)
            << gradCtrl + QStringList{"color", "autoStretch", "dataField", "alignment", "font"}
            << QStringList{"lines"};
        QTest::newRow("check box") << int(ElementKind::ChkBox)
                                   << gradCtrl + QStringList{"drawFrame", "checkColor", "backColor",
                                                             "trueValue", "falseValue", "dataField"}
                                   << QStringList{"checked", "color"};
        QTest::newRow("shape") << int(ElementKind::Shape)
                               << gradCtrl + QStringList{"brushColor", "brushStyle", "penColor",
                                                         "penStyle",   "shape",      "penMode",
                                                         "penWidth"}
                               << QStringList{"color"};
        QTest::newRow("system data")
            << int(ElementKind::SysData) << label + QStringList{"data", "text"}
            << QStringList{"caption"};
        QTest::newRow("image") << int(ElementKind::Image)
                               << gradCtrl + QStringList{"center", "stretch", "autoSize", "color",
                                                         "picture"}
                               << QStringList{"font"};
        QTest::newRow("data image")
            << int(ElementKind::DBImage)
            << gradCtrl + QStringList{"center", "stretch", "dataField", "color"}
            << QStringList{"picture"};
        QTest::newRow("expression")
            << int(ElementKind::Expr)
            << label + QStringList{"expression", "resetAfterPrint", "caption", "mask"}
            << QStringList();
        // A chart records only the common printable properties.
        QTest::newRow("chart") << int(ElementKind::Graph) << kPrintable << QStringList{"color"};
    }
    void everyRecordedPropertyCounts()
    {
        QFETCH(int, code);
        QFETCH(QStringList, recorded);
        QFETCH(QStringList, ignored);
        Sample s;
        ReportComponent *control = s.make(code);
        // The global qualifier reaches the free function, because the QFETCH variable named
        // recorded hides it here.
        const auto element = ::recorded(control);
        QVERIFY(element->SameAs(control));
        // Changes one property, checks SameAs, then restores it and requires SameAs to be true
        // again, so each property is tested alone and cannot mask the next. A property missing on
        // the control fails the check through the invalid old value or a refused setProperty.
        auto check = [&](const QString &name, bool counts) {
            const QByteArray property = name.toLatin1();
            const QVariant old = control->property(property);
            QVERIFY2(old.isValid(), property.constData());
            const QVariant other = otherValue(old);
            QVERIFY2(other.isValid(), property.constData());
            QVERIFY2(control->setProperty(property, other), property.constData());
            QVERIFY2(element->SameAs(control) != counts, property.constData());
            QVERIFY(control->setProperty(property, old));
            QVERIFY2(element->SameAs(control), property.constData());
        };
        for (const QString &name : recorded)
            check(name, true);
        for (const QString &name : ignored)
            check(name, false);
    }

    // Where a control sits, its expression master and its name's case
    // count too.
    void placeMasterAndNameCount()
    {
        // The expression is the second control in the detail band, behind "First", so its snapshot
        // records place 1 under "DetailBand".
        Sample s;
        auto *expr = static_cast<TOvQRExpr *>(s.make(ElementKind::Expr));
        expr->setName(QStringLiteral("Total"));
        const auto element = recorded(expr);
        QCOMPARE(static_cast<TWPrintable *>(element.get())->ParentName,
                 QStringLiteral("DetailBand"));
        QCOMPARE(static_cast<TWPrintable *>(element.get())->ZOrder, 1);

        // With only "First" and this control in the band, sending it to the back changes its
        // place. Bringing it to the front returns it to place 1, and SameAs agrees again.
        s.detail->sendToBack(expr);
        QVERIFY(!element->SameAs(expr));
        s.detail->bringToFront(expr);
        QVERIFY(element->SameAs(expr));

        // Moving the control to the summary band changes its parent, so SameAs fails until it is
        // moved back.
        expr->setBand(s.summary);
        QVERIFY(!element->SameAs(expr));
        expr->setBand(s.detail);
        QVERIFY(element->SameAs(expr));

        expr->setMaster(&s.other);
        QVERIFY(!element->SameAs(expr));
        expr->setMaster(nullptr);
        QVERIFY(element->SameAs(expr));

        // Name comparison is case-sensitive: "TOTAL" does not match "Total".
        expr->setName(QStringLiteral("TOTAL"));
        QVERIFY(!element->SameAs(expr));

        // Without a band a control's place is -1.
        expr->setBand(nullptr);
        QCOMPARE(static_cast<TWPrintable *>(recorded(expr).get())->ZOrder, -1);
        QVERIFY(static_cast<TWPrintable *>(recorded(expr).get())->ParentName.isEmpty());
    }

    // Each length is shifted from 10.0 by plus or minus 0.09 and by plus or minus 0.1. For
    // example, 10.0 against 10.09 must still match, but 10.0 against 10.1 must not. Band height is
    // checked the same way.
    void lengthTolerance_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<double>("delta");
        QTest::addColumn<bool>("same");
        for (const char *p : {"left", "top", "width", "height"}) {
            QTest::addRow("%s +0.09", p)
                << int(ElementKind::Label) << QByteArray(p) << 0.09 << true;
            QTest::addRow("%s -0.09", p)
                << int(ElementKind::Label) << QByteArray(p) << -0.09 << true;
            QTest::addRow("%s +0.1", p) << int(ElementKind::Label) << QByteArray(p) << 0.1 << false;
            QTest::addRow("%s -0.1", p)
                << int(ElementKind::Label) << QByteArray(p) << -0.1 << false;
        }
        QTest::addRow("band height +0.09")
            << int(ElementKind::Band) << QByteArray("height") << 0.09 << true;
        QTest::addRow("band height +0.1")
            << int(ElementKind::Band) << QByteArray("height") << 0.1 << false;
    }
    void lengthTolerance()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, property);
        QFETCH(double, delta);
        QFETCH(bool, same);
        Sample s;
        ReportComponent *control = s.make(code);
        // A known starting value of 10.0 is set first so that each delta is measured from the same
        // base.
        control->setProperty(property, 10.0);
        const auto element = recorded(control);
        control->setProperty(property, 10.0 + delta);
        QCOMPARE(element->SameAs(control), same);
    }

    // Fonts compare by name, size, colour and style.
    void fontsCompareByLook()
    {
        // A pitch change must not count. Then name, colour, italic and strike-out are each changed
        // on a copy of the same font, so exactly one of them differs from the snapshot each time.
        Sample s;
        auto *label = static_cast<TOvQRLabel *>(s.make(ElementKind::Label));
        const auto element = recorded(label);
        FontSpec f = label->font();
        f.pitch = FontSpec::Fixed;
        label->setFont(f);
        QVERIFY(element->SameAs(label));
        for (auto change : std::initializer_list<void (*)(FontSpec &)>{
                 [](FontSpec &f) { f.name = QStringLiteral("Courier New"); },
                 [](FontSpec &f) { f.color = colors::clRed; }, [](FontSpec &f) { f.italic = true; },
                 [](FontSpec &f) { f.strikeOut = true; }}) {
            FontSpec g = f;
            change(g);
            label->setFont(g);
            QVERIFY(!element->SameAs(label));
        }
    }

    // A band's width and an element's band gradient never count; its
    // height, frame (with the pen style) and enabled flag do.  Applying a
    // width changes nothing.
    void bandComparison()
    {
        Sample s;
        ReportBand *band = s.detail;
        const auto element = recorded(band);
        auto *gradientBand = static_cast<TWGradientBand *>(element.get());
        // Bands never record a width: the snapshot holds 0 however wide the band is.
        QCOMPARE(gradientBand->Width, 0.0);

        const double width = band->width();
        // A wider left margin changes the band's width. The assertion that follows proves the
        // change happened before SameAs is asked to ignore it.
        s.report.leftMargin += 30;
        QVERIFY(band->width() != width);
        QVERIFY(element->SameAs(band));
        // Changing the element's own band gradient must also leave SameAs true.
        gradientBand->GradPower.UseGradient = true;
        gradientBand->GradPower.Gradient.setStyle(TOvGradient::gsCircle);
        QVERIFY(element->SameAs(band));

        // A width of 55 on the element must not reach the band when it is applied.
        gradientBand->Width = 55;
        const double before = band->width();
        element->ApplyToControl(band);
        QCOMPARE(band->width(), before);

        // A dashed pen on the band is a difference, and applying the snapshot puts back the Solid
        // style it recorded.
        ReportFrame f = band->frame();
        f.penStyle = PenStyle::Dash;
        band->setFrame(f);
        QVERIFY(!element->SameAs(band));
        element->ApplyToControl(band);
        QCOMPARE(band->frame().penStyle, PenStyle::Solid);
        band->setEnabled(false);
        QVERIFY(!element->SameAs(band));
    }

    // Codes 0, 1 and 20 make no control, and codes 3 to 5 all make a plain band of kind 5. Codes 8
    // to 19 make the classes in names, in order, each with a kind equal to its code.
    void controlsOfEveryCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind"); // of the control made
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("autoSizeOff");
        QTest::newRow("0") << 0 << -1 << QString() << false;
        QTest::newRow("1") << 1 << -1 << QString() << false;
        QTest::newRow("20") << 20 << -1 << QString() << false;
        QTest::newRow("2") << 2 << 2 << "ReportFramePrintable" << false;
        QTest::newRow("3") << 3 << 5 << "ReportBand" << false;
        QTest::newRow("4") << 4 << 5 << "ReportBand" << false;
        QTest::newRow("5") << 5 << 5 << "ReportBand" << false;
        QTest::newRow("6") << 6 << 6 << "ReportGroup" << false;
        QTest::newRow("7") << 7 << 7 << "ReportChildBand" << false;
        const char *names[] = {"TOvQRShadowRect", "TOvQRLabel",      "TOvQRDBText", "TOvQRRichText",
                               "TOvQRDBRichText", "TOvQRDBCheckBox", "TOvQRShape",  "TOvQRSysData",
                               "TOvQRImage",      "TOvQRDBImage",    "TOvQRExpr",   "TOvQRChart"};
        // For example, code 13 takes names[5], "TOvQRDBCheckBox". Auto-size is expected off for
        // codes 9, 10, 15, 16 and 18: the label, data text, system data, image and expression.
        for (int code = 8; code <= 19; ++code) {
            const bool off = code == 9 || code == 10 || code == 15 || code == 16 || code == 18;
            QTest::addRow("%d", code)
                << code << code << QString::fromLatin1(names[code - 8]) << off;
        }
    }
    void controlsOfEveryCode()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        QFETCH(QString, className);
        QFETCH(bool, autoSizeOff);
        Report report;
        // The test expects the report as owner but not as parent, and an empty band list even for
        // band codes. Putting the control into the report is left to the caller, as Sample::make
        // does.
        ReportComponent *control = CreateControlOfKind(&report, code);
        if (kind < 0) {
            QVERIFY(!control);
            return;
        }
        QVERIFY(control);
        QCOMPARE(control->className(), className);
        QCOMPARE(ElementKindOfControl(control), kind);
        QCOMPARE(control->owner(), &report);
        QVERIFY(!control->parent());
        QVERIFY(report.bands().isEmpty());
        // The static cast is valid because every row with autoSizeOff set names a printable class.
        if (autoSizeOff)
            QVERIFY(!static_cast<ReportPrintable *>(control)->autoSize());
        if (auto *text = qobject_cast<ReportDBText *>(control))
            QVERIFY(!text->dataSet()); // the report's
        if (auto *expr = qobject_cast<ReportExpr *>(control))
            QVERIFY(!expr->master());
    }

    // Only the exact classes have codes; bands map by their type.
    void kindsOfOtherControls()
    {
        // Base or neighbouring classes such as ReportLabel get no kind; only the exact element
        // classes do. Bands are mapped by type: Title and GroupFooter give Band, GroupHeader gives
        // Group, and Child gives Child.
        Report report;
        QCOMPARE(ElementKindOfControl(new TOvQRCheckBox(&report)), int(ElementKind::None));
        QCOMPARE(ElementKindOfControl(new TOvQRDBValueDecoder(&report)), int(ElementKind::None));
        QCOMPARE(ElementKindOfControl(new ReportLabel(&report)), int(ElementKind::None));
        QCOMPARE(ElementKindOfControl(nullptr), int(ElementKind::None));
        QCOMPARE(ElementKindOfControl(report.createBand(BandType::Title)), int(ElementKind::Band));
        QCOMPARE(ElementKindOfControl(report.createBand(BandType::GroupFooter)),
                 int(ElementKind::Band));
        QCOMPARE(ElementKindOfControl(report.createBand(BandType::GroupHeader)),
                 int(ElementKind::Group));
        QCOMPARE(ElementKindOfControl(report.createBand(BandType::Child)), int(ElementKind::Child));
    }

    // An element handed a control of another class does its common part;
    // none is ignored.
    void otherClassesAndNone()
    {
        // A label element applied to a shape still sets the shared parts: the name, the left value
        // of 3.5 that the filled label carries, and the gradient flag. The shape's colour is left
        // as it was.
        Sample s;
        auto *shape = static_cast<TOvQRShape *>(s.make(ElementKind::Shape));
        const TColor color = shape->color();
        const auto label = filled(ElementKind::Label);
        label->ApplyToControl(shape);
        QCOMPARE(shape->name(), label->Name);
        QCOMPARE(shape->left(), 3.5);
        QVERIFY(shape->useGradient());
        QCOMPARE(shape->color(), color); // the label's text colour is not the shape's

        // With a null control, both GetFromControl and ApplyToControl must leave the element's
        // bytes unchanged, and SameAs must be false.
        const QByteArray bytes = elementBytes(*label);
        label->GetFromControl(nullptr);
        label->ApplyToControl(nullptr);
        QCOMPARE(elementBytes(*label), bytes);
        QVERIFY(!label->SameAs(nullptr));
    }

    void duplicateNameRaises()
    {
        // "first" differs from the existing "First" only in case. Applying it must throw Error, so
        // name uniqueness ignores case even though SameAs does not.
        Sample s;
        ReportComponent *control = s.make(ElementKind::Label);
        TWLabel element;
        element.Name = QStringLiteral("first"); // the sample's first control, in other case
        QVERIFY_THROWS_EXCEPTION(Error, element.ApplyToControl(control));
    }

    // An expression read from a stream has no master: applied, the
    // expression reads the report's data set.
    void exprFromStreamClearsMaster()
    {
        // The snapshot keeps the master pointer. After a write and a read, the master is gone, and
        // applying the read element clears the control's master.
        Sample s;
        auto *expr = static_cast<TOvQRExpr *>(s.make(ElementKind::Expr));
        expr->setMaster(&s.other);
        const auto element = recorded(expr);
        QCOMPARE(static_cast<TWExpr *>(element.get())->Master, &s.other);
        QBuffer buffer;
        // The buffer is opened for both directions and rewound with seek(0), so the read starts at
        // the first byte that was written.
        buffer.open(QIODevice::ReadWrite);
        element->WriteToStream(buffer);
        buffer.seek(0);
        TWExpr read;
        read.ReadFromStream(0, buffer);
        QVERIFY(!read.Master);
        read.ApplyToControl(expr);
        QVERIFY(!expr->master());
    }

    // The program's own controls have their enabled flag recorded.
    void enabledIsRecorded()
    {
        // A label recorded while disabled stores false in Enabled, so enabling it afterwards makes
        // SameAs fail.
        Sample s;
        auto *label = static_cast<TOvQRLabel *>(s.make(ElementKind::Label));
        label->setEnabled(false);
        const auto element = recorded(label);
        QVERIFY(!static_cast<TWFrameCtrl *>(element.get())->Enabled);
        label->setEnabled(true);
        QVERIFY(!element->SameAs(label));
    }

    // The second colour and the style slot are the rectangle's own brush;
    // the shadow keeps its brush.
    void shadowRectangleBrushes()
    {
        // Four distinct values are used so that any mix-up between the rectangle's brush and the
        // shadow's brush would show in the recorded fields.
        Sample s;
        auto *rect = static_cast<TOvQRShadowRect *>(s.make(ElementKind::ShadowRect));
        rect->setBrushColor(colors::clYellow);
        rect->setBrushStyle(BrushStyle::Vertical);
        rect->setShadowColor(colors::clNavy);
        rect->setShadowStyle(BrushStyle::Horizontal);
        const auto element = recorded(rect);
        auto *e = static_cast<TWShadowRect *>(element.get());
        QCOMPARE(e->BrushColor, colors::clYellow);
        QCOMPARE(e->BrushStyle, BrushStyle::Vertical);
        QCOMPARE(e->ShadowColor, colors::clNavy);
        QCOMPARE(e->ShadowStyle, BrushStyle::Horizontal);

        // Only BrushStyle and ShadowColor are changed. After applying, the untouched BrushColor
        // and ShadowStyle must keep their values.
        e->BrushStyle = BrushStyle::Cross;
        e->ShadowColor = colors::clMaroon;
        e->ApplyToControl(rect);
        QCOMPARE(rect->brushColor(), colors::clYellow);
        QCOMPARE(rect->brushStyle(), BrushStyle::Cross);
        QCOMPARE(rect->shadowColor(), colors::clMaroon);
        QCOMPARE(rect->shadowStyle(), BrushStyle::Horizontal);
    }

    // A check box's field: compared and changed only when it has one; a
    // name the data set does not know leaves it without a field and marks
    // the element, and the report still runs.
    void checkBoxField()
    {
        // Sample::make gave the check box the COUNTRY field, so the snapshot records it.
        Sample s;
        auto *box = static_cast<TOvQRDBCheckBox *>(s.make(ElementKind::ChkBox));
        auto element = recorded(box);
        auto *e = static_cast<TWChkBox *>(element.get());
        QCOMPARE(e->DataField, QStringLiteral("COUNTRY"));

        e->DataField = QStringLiteral("PAID");
        QVERIFY(!e->SameAs(box));
        e->ApplyToControl(box);
        QVERIFY(!e->stale());
        QCOMPARE(box->dataField(), QStringLiteral("PAID"));

        // A field the data set lacks leaves the box with no field and marks the element stale.
        // With no field on the box, the snapshot still matches.
        e->DataField = QStringLiteral("GONE");
        e->ApplyToControl(box);
        QVERIFY(e->stale());
        QVERIFY(box->dataField().isEmpty());
        // Without a field the recorded one does not count, and is not put
        // back.
        QVERIFY(e->SameAs(box));
        // A valid field applied to a box with no field clears the stale mark but still sets no
        // field, because a box without a field is never given one.
        e->DataField = QStringLiteral("PAID");
        e->ApplyToControl(box);
        QVERIFY(!e->stale());
        QVERIFY(box->dataField().isEmpty());

        // The report must still prepare with a check box that has no field.
        ReportRunner runner(&s.report);
        QVERIFY(runner.prepare() >= 1);
    }

    // Applying a style resets what callers set afterwards: name, geometry,
    // texts and bindings.
    void styleOnControls()
    {
        // The data text first gets a name, bounds, a field and a mask. Applying the style clears
        // all of these and takes the frame, gradient, font, colour, alignment and art look from
        // the style.
        Sample s;
        const TCellStyle style = fullStyle();

        auto *text = s.report.createPrintable<TOvQRDBText>(s.detail, QStringLiteral("Amount"));
        text->setBounds(5, 6, 30, 7);
        text->setDataField(QStringLiteral("AMOUNT"));
        text->setMask(QStringLiteral("0.00"));
        style.ApplyToPrintable(text);
        QVERIFY(text->name().isEmpty());
        QCOMPARE(text->left(), 0.0);
        QCOMPARE(text->top(), 0.0);
        QCOMPARE(text->width(), 0.0);
        QCOMPARE(text->height(), 0.0);
        QVERIFY(text->dataField().isEmpty());
        QVERIFY(text->mask().isEmpty());
        QVERIFY(text->frame() == style.Frame);
        QVERIFY(text->gradient() == style.GradPower.Gradient);
        QVERIFY(text->useGradient());
        QVERIFY(text->transparent());
        QVERIFY(text->font() == style.ArtPower.Font);
        QCOMPARE(text->color(), style.ArtPower.Color);
        QCOMPARE(text->alignment(), Qt::Alignment(Qt::AlignRight));
        QCOMPARE(text->artStyle(), style.ArtPower.ArtStyle);
        QVERIFY(text->artTextImage() == style.ArtPower.ArtTextImage);

        // The style also clears an expression's text and its master.
        auto *expr = s.report.createPrintable<TOvQRExpr>(s.detail, QStringLiteral("Sum"));
        expr->setExpression(QStringLiteral("SUM(AMOUNT)"));
        expr->setMaster(&s.other);
        style.ApplyToPrintable(expr);
        QVERIFY(expr->expression().isEmpty());
        QVERIFY(!expr->master());

        // A rich text loses its lines but takes the style's colour and font.
        auto *rich = s.report.createPrintable<TOvQRRichText>(s.detail, QStringLiteral("Rich"));
        rich->setLines({QStringLiteral("text")});
        style.ApplyToPrintable(rich);
        QVERIFY(rich->lines().isEmpty());
        QCOMPARE(rich->color(), style.ArtPower.Color);
        QVERIFY(rich->font() == style.ArtPower.Font);

        // A control of no element class is left alone.
        auto *plain = s.report.createPrintable<TOvQRCheckBox>(s.detail, QStringLiteral("Plain"));
        style.ApplyToPrintable(plain);
        QCOMPARE(plain->name(), QStringLiteral("Plain"));
        QVERIFY(!plain->useGradient());

        // Taken back, the look comes with it and the rest stays.
        TCellStyle back;
        back.DisplayFormat = QStringLiteral("kept");
        back.GetFromLabel(text);
        QVERIFY(back.Frame == style.Frame);
        QVERIFY(back.GradPower == style.GradPower);
        QVERIFY(back.Transparent);
        QCOMPARE(back.DisplayFormat, QStringLiteral("kept"));
        QVERIFY(back.Visible);
        TCellStyle expected = style;
        expected.DisplayFormat = QStringLiteral("kept");
        expected.EditFormat.clear();
        expected.Visible = true;
        expected.UseMinHeight = false;
        expected.MinHeight = 0;
        QCOMPARE(styleBytes(back).toHex(), styleBytes(expected).toHex());
    }

    // A cell style's look on a sample label, as drawn.
    void lookRefsOnSampleLabel()
    {
        // fillFrame seeds the frame, and then its brush, pen, colour and width are set explicitly
        // for the drawing. The label is 160 by 48 pixels and is drawn with kScreen.
        TCellStyle style;
        fillFrame(style.Frame, 0);
        style.Frame.setBrushStyle(BrushStyle::Solid);
        style.Frame.setPenStyle(PenStyle::Solid);
        style.Frame.setColor(colors::clNavy);
        style.Frame.setWidth(2);
        style.ArtPower.Font.setSize(12);
        style.ArtPower.Font.bold = true;
        style.ArtPower.Font.color = colors::clMaroon;
        style.ArtPower.Color = 0xC0FFFF;
        style.ArtPower.Alignment = TextAlignment::Center;
        style.ArtPower.VertAlignment = VertAlignment::tvAlignCenter;
        Report report;
        TOvQRLabel label(&report);
        label.setCaption(QStringLiteral("Sample text"));
        LookRefs::of(style).applyTo(label);

        const QImage img = render(label, QSize(160, 48));
        // The stored picture is found under the directory named by DORVANE_TEST_DATA. When
        // DORVANE_UPDATE_GOLDEN is set, the test writes the picture and skips the comparison.
        const QString path = QDir(qEnvironmentVariable("DORVANE_TEST_DATA"))
                                 .filePath(QStringLiteral("report/elements_lookrefs.png"));
        if (qEnvironmentVariableIsSet("DORVANE_UPDATE_GOLDEN")) {
            QVERIFY(img.save(path));
            QSKIP("picture written");
        }
        const QImage stored = QImage(path).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!stored.isNull(), qPrintable(QStringLiteral("no stored picture %1").arg(path)));
        QCOMPARE(stored.size(), img.size());
        // Up to 1% of pixels may differ: 160 * 48 = 7680 pixels, and 7680 / 100 gives 76 in
        // integer division. On a larger difference the drawing is saved in the temp directory so
        // it can be inspected.
        const int bad = differing(img, stored);
        if (bad > img.width() * img.height() / 100)
            img.save(QDir::temp().filePath(QStringLiteral("elements_lookrefs_actual.png")));
        QVERIFY2(bad <= img.width() * img.height() / 100,
                 qPrintable(QStringLiteral("%1 pixels differ").arg(bad)));

        // Taken back into another style, the look is the same.
        TCellStyle back;
        // Taking the look back into an empty style must reproduce every byte of the style that was
        // applied.
        LookRefs::of(back).takeFrom(label);
        QCOMPARE(styleBytes(back).toHex(), styleBytes(style).toHex());
    }

    // The font reference comes after the text look, the colour reference
    // last of all.
    void lookRefOrder()
    {
        // The font, colour and enabled references are redirected to local variables, which outlive
        // applyTo. The label must show those values, while the art shadow length still comes from
        // the style.
        TCellStyle style = fullStyle();
        LookRefs refs = LookRefs::of(style);
        FontSpec font;
        font.name = QStringLiteral("Times New Roman");
        TColor color = colors::clLime;
        bool enabled = false;
        refs.font = &font;
        refs.color = &color;
        refs.enabled = &enabled;
        Report report;
        TOvQRLabel label(&report);
        refs.applyTo(label);
        QVERIFY(label.font() == font);
        QCOMPARE(label.color(), colors::clLime);
        QVERIFY(!label.enabled());
        QCOMPARE(label.artShadowLength(), style.ArtPower.ArtShadowLength);

        // A check box element shows its background colour on the label.
        TWChkBox box;
        box.BackColor = colors::clAqua;
        LookRefs::of(&box).applyTo(label);
        QCOMPARE(label.color(), colors::clAqua);
        label.setColor(colors::clFuchsia);
        LookRefs::of(&box).takeFrom(label);
        QCOMPARE(box.BackColor, colors::clFuchsia);
    }
};

// QTEST_MAIN provides main and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestElementControls)
#include "tst_elementcontrols.moc"
