// The live side of the report elements: recording a control, applying an
// element to one, comparing the two, and making the control of a code.
// Settings that an element field mirrors one to one are reached through
// the control's properties by name; the rest (the band a control sits in,
// its place among the band's controls, an expression's master, plain
// frames) are mapped here by hand.

#include "report/cellstyle.h"
#include "report/controlproperties.h"
#include "report/ovqrchart.h"
#include "report/ovqrcheckbox.h"
#include "report/ovqrimage.h"
#include "report/ovqrlabel.h"
#include "report/ovqrrichtext.h"
#include "report/ovqrshape.h"
#include "report/reportelements.h"
#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportdata.h"
#include "reportengine/reportframeprintable.h"

#include <cmath>
#include <functional>
#include <type_traits>
#include <vector>

namespace dorvane {

namespace {

// Two lengths (millimetres) are the same when they differ by less than a
// tenth of a millimetre.  The margin keeps lengths that are 0.1 apart in
// decimal (and 0.0999... apart in binary) different.
constexpr double kLengthTolerance = 0.1 - 1e-9;

// Any field type without its own overload below compares with ==.
template <class T> bool same(const T &a, const T &b)
{
    return a == b;
}

// Every double field uses this tolerance, not only lengths: 10.0 and 10.05 are the same, while
// 10.0 and 10.1 differ because 0.1 is above 0.1 - 1e-9.
bool same(double a, double b)
{
    return std::abs(a - b) < kLengthTolerance;
}

// Fonts compare by what a reader sees: name, size, colour and style.
bool same(const FontSpec &a, const FontSpec &b)
{
    // The other FontSpec members play no part in the comparison.
    return a.name == b.name && a.size() == b.size() && a.color == b.color && a.bold == b.bold &&
           a.italic == b.italic && a.underline == b.underline && a.strikeOut == b.strikeOut;
}

// Plain assignment for every field type except gradients.
template <class T> void store(T &target, const T &value)
{
    target = value;
}

void store(TOvGradient &target, const TOvGradient &value)
{
    // Gradients are copied through assignGradient, so the element's gradient keeps its own change
    // hook.
    assignGradient(target, value);
}

// An element field and the control property it mirrors.
template <class E> struct PropertyPair
{
    // Name of the control property, which is read and written through controlprops.
    const char *property;
    // Converts the property's value and stores it in the element field.
    std::function<void(E &, const QVariant &)> take;
    // Wraps the element field's value for writing to the control.
    std::function<QVariant(const E &)> give;
    // Tells whether the property's value equals the element field.
    std::function<bool(const E &, const QVariant &)> same;
};

template <class E> using Pairs = std::vector<PropertyPair<E>>;

// field is a generic accessor of the element's field (const or not).
template <class E, class Field> PropertyPair<E> pair(const char *property, Field field)
{
    using T = std::remove_cvref_t<decltype(field(std::declval<E &>()))>;
    // T is the field's type without reference or const. The QVariant is converted to T, and
    // QVariant::value gives a default-constructed T when it cannot convert. same() then picks the
    // double or FontSpec overload above according to T.
    return {property, [field](E &e, const QVariant &v) { store(field(e), v.value<T>()); },
            [field](const E &e) { return QVariant::fromValue(field(e)); },
            [field](const E &e, const QVariant &v) { return same(field(e), v.value<T>()); }};
}

// The stored alignment is horizontal only.
template <class E, class Field> PropertyPair<E> alignmentPair(Field field)
{
    // Taking a value drops any vertical bits. Comparing maps the control's value the same way
    // first, so AlignRight | AlignVCenter matches a stored Right.
    return {
        "alignment",
        [field](E &e, const QVariant &v) { field(e) = fromQtAlignment(v.value<Qt::Alignment>()); },
        [field](const E &e) { return QVariant::fromValue(toQtAlignment(field(e))); },
        [field](const E &e, const QVariant &v) {
            return field(e) == fromQtAlignment(v.value<Qt::Alignment>());
        }};
}

// A generic lambda that returns a reference to the field, so one lambda serves const elements
// (give, same) and non-const ones (take).
#define FIELD(path)                                                                                \
    [](auto &e) -> auto &                                                                          \
    {                                                                                              \
        return e.path;                                                                             \
    }

// Each property's value goes through its pair's take, so conversions and gradient hooks are
// handled field by field.
template <class E> void takeAll(E &e, const QObject &control, const Pairs<E> &pairs)
{
    for (const auto &p : pairs)
        p.take(e, controlprops::read(control, p.property));
}

template <class E> void giveAll(const E &e, QObject &control, const Pairs<E> &pairs)
{
    // Properties are written in table order, so a table's order is the order in which the control
    // sees the changes.
    for (const auto &p : pairs)
        controlprops::write(control, p.property, p.give(e));
}

template <class E> bool sameAll(const E &e, const QObject &control, const Pairs<E> &pairs)
{
    for (const auto &p : pairs) {
        // Stops at the first property that differs.
        if (!p.same(e, controlprops::read(control, p.property)))
            return false;
    }
    return true;
}

// A control's "frame" is the program's TOvFrame, or the engine's plain
// frame (bands, plain printables), which has no brush style: that one is
// neither recorded nor compared.
bool isPlainFrame(const QVariant &v)
{
    // The plain frame is recognised by the type of the stored value, not by the control's class.
    return v.metaType() == QMetaType::fromType<ReportFrame>();
}

void takeFrame(TOvFrame &frame, const QObject &control)
{
    // A control without a frame property leaves the element's frame as it was.
    if (!controlprops::has(control, "frame"))
        return;
    const QVariant v = controlprops::read(control, "frame");
    if (!isPlainFrame(v)) {
        assignFrame(frame, v.value<TOvFrame>());
        return;
    }
    // From a plain frame only these seven settings are copied; the element frame's other settings
    // keep their values.
    const ReportFrame f = v.value<ReportFrame>();
    frame.setColor(f.color);
    frame.setWidth(f.width);
    frame.setDrawLeft(f.drawLeft);
    frame.setDrawRight(f.drawRight);
    frame.setDrawTop(f.drawTop);
    frame.setDrawBottom(f.drawBottom);
    frame.setPenStyle(f.penStyle);
}

ReportFrame plainFrame(const TOvFrame &frame)
{
    // Settings the plain frame cannot hold are dropped.
    ReportFrame f;
    f.color = frame.color();
    f.width = frame.width();
    f.drawLeft = frame.drawLeft();
    f.drawRight = frame.drawRight();
    f.drawTop = frame.drawTop();
    f.drawBottom = frame.drawBottom();
    f.penStyle = frame.penStyle();
    return f;
}

void giveFrame(const TOvFrame &frame, QObject &control)
{
    if (!controlprops::has(control, "frame"))
        return;
    // The current value is read only to learn which frame type the control holds, and the
    // element's frame is written as that type.
    if (isPlainFrame(controlprops::read(control, "frame")))
        controlprops::set(control, "frame", plainFrame(frame));
    else
        controlprops::set(control, "frame", frame);
}

bool sameFrame(const TOvFrame &frame, const QObject &control)
{
    // A control with no frame property counts as matching any frame.
    if (!controlprops::has(control, "frame"))
        return true;
    const QVariant v = controlprops::read(control, "frame");
    // Against a plain frame, only the settings that plainFrame carries are compared.
    if (isPlainFrame(v))
        return v.value<ReportFrame>() == plainFrame(frame);
    return v.value<TOvFrame>() == frame;
}

QString parentNameOf(const ReportPrintable &control)
{
    // Empty for a control that sits in no band.
    return control.band() ? control.band()->name() : QString();
}

int zOrderOf(const ReportPrintable &control)
{
    // Gives the index in the band's printables list, for example 2 for its third control. Gives -1
    // when there is no band or when the list does not hold the control.
    if (!control.band())
        return -1;
    const QList<ReportPrintable *> &list = control.band()->printables();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i) == &control)
            return int(i);
    }
    return -1;
}

bool isGroupBand(const ReportComponent *control)
{
    // True only for a band whose type is group header; any other component gives false.
    const auto *band = qobject_cast<const ReportBand *>(control);
    return band && band->bandType() == BandType::GroupHeader;
}

// Controls with the program's frame-and-gradient look.
template <class C> auto *lookOf(C *control)
{
    using Look = std::conditional_t<std::is_const_v<C>, const OvLook, OvLook>;
    // dynamic_cast reaches OvLook as a sibling base of the control, and null means the control has
    // no such look. The const of the argument carries over to the result.
    return dynamic_cast<Look *>(control);
}

template <class C> auto *textLookOf(C *control)
{
    using Look = std::conditional_t<std::is_const_v<C>, const OvTextLook, OvTextLook>;
    // Works the same way for the text look that holds the art settings.
    return dynamic_cast<Look *>(control);
}

// Property tables, one per element class and kind of control.

const Pairs<TWFrameCtrl> &bandSizePairs()
{
    // Bands have no width here: only height and enabled are mirrored.
    static const Pairs<TWFrameCtrl> pairs{pair<TWFrameCtrl>("height", FIELD(Height)),
                                          pair<TWFrameCtrl>("enabled", FIELD(Enabled))};
    return pairs;
}

const Pairs<TWFrameCtrl> &printableSizePairs()
{
    // Printables add width to the pairs a band uses.
    static const Pairs<TWFrameCtrl> pairs{pair<TWFrameCtrl>("height", FIELD(Height)),
                                          pair<TWFrameCtrl>("width", FIELD(Width)),
                                          pair<TWFrameCtrl>("enabled", FIELD(Enabled))};
    return pairs;
}

const Pairs<TWCustomBand> &customBandPairs()
{
    static const Pairs<TWCustomBand> pairs{
        pair<TWCustomBand>("color", FIELD(Color)),
        pair<TWCustomBand>("forceNewColumn", FIELD(ForceNewColumn)),
        pair<TWCustomBand>("forceNewPage", FIELD(ForceNewPage))};
    return pairs;
}

const Pairs<TWGroup> &groupPairs()
{
    // Used only on group header bands (see isGroupBand).
    static const Pairs<TWGroup> pairs{pair<TWGroup>("reprintOnNewPage", FIELD(ReprintOnNewPage)),
                                      pair<TWGroup>("expression", FIELD(Expression))};
    return pairs;
}

const Pairs<TWPrintable> &printablePairs()
{
    // The printable's place in its band; parent and order are handled by hand below.
    static const Pairs<TWPrintable> pairs{pair<TWPrintable>("left", FIELD(Left)),
                                          pair<TWPrintable>("top", FIELD(Top))};
    return pairs;
}

const Pairs<TWGradCtrl> &gradCtrlPairs()
{
    // Read and written only for controls that have OvLook.
    static const Pairs<TWGradCtrl> pairs{
        pair<TWGradCtrl>("useGradient", FIELD(GradPower.UseGradient)),
        pair<TWGradCtrl>("gradient", FIELD(GradPower.Gradient)),
        pair<TWGradCtrl>("transparent", FIELD(Transparent))};
    return pairs;
}

const Pairs<TWShadowRect> &shadowRectPairs()
{
    static const Pairs<TWShadowRect> pairs{pair<TWShadowRect>("color", FIELD(Color)),
                                           pair<TWShadowRect>("brushColor", FIELD(BrushColor)),
                                           pair<TWShadowRect>("penColor", FIELD(PenColor)),
                                           pair<TWShadowRect>("curve", FIELD(Curve)),
                                           pair<TWShadowRect>("shadowWidth", FIELD(ShadowWidth)),
                                           pair<TWShadowRect>("rounded", FIELD(Rounded)),
                                           pair<TWShadowRect>("brushStyle", FIELD(BrushStyle)),
                                           pair<TWShadowRect>("penWidth", FIELD(PenWidth)),
                                           pair<TWShadowRect>("penMode", FIELD(PenMode)),
                                           pair<TWShadowRect>("penStyle", FIELD(PenStyle)),
                                           pair<TWShadowRect>("shadowColor", FIELD(ShadowColor)),
                                           pair<TWShadowRect>("shadowStyle", FIELD(ShadowStyle))};
    return pairs;
}

const Pairs<TWCustomLabel> &labelTextPairs()
{
    // Font, colour and alignment live in the element's ArtPower even when the control has no art
    // look.
    static const Pairs<TWCustomLabel> pairs{
        alignmentPair<TWCustomLabel>(FIELD(ArtPower.Alignment)),
        pair<TWCustomLabel>("color", FIELD(ArtPower.Color)),
        pair<TWCustomLabel>("wordWrap", FIELD(ArtPower.WordWrap)),
        pair<TWCustomLabel>("font", FIELD(ArtPower.Font)),
        pair<TWCustomLabel>("autoSize", FIELD(AutoSize)),
        pair<TWCustomLabel>("autoStretch", FIELD(AutoStretch))};
    return pairs;
}

const Pairs<TWCustomLabel> &labelArtPairs()
{
    // Used only where the control also has OvTextLook.
    static const Pairs<TWCustomLabel> pairs{
        pair<TWCustomLabel>("artTextGradient", FIELD(ArtPower.ArtTextGradient)),
        pair<TWCustomLabel>("artTextImage", FIELD(ArtPower.ArtTextImage)),
        pair<TWCustomLabel>("textClip", FIELD(ArtPower.TextClip)),
        pair<TWCustomLabel>("vertAlignment", FIELD(ArtPower.VertAlignment)),
        pair<TWCustomLabel>("useArtPower", FIELD(ArtPower.UseArtPower)),
        pair<TWCustomLabel>("artStyle", FIELD(ArtPower.ArtStyle)),
        pair<TWCustomLabel>("artShadowColor", FIELD(ArtPower.ArtShadowColor)),
        pair<TWCustomLabel>("artOutlineColor", FIELD(ArtPower.ArtOutlineColor)),
        pair<TWCustomLabel>("artShadowLength", FIELD(ArtPower.ArtShadowLength))};
    return pairs;
}

const Pairs<TWLabel> &captionPairs()
{
    static const Pairs<TWLabel> pairs{pair<TWLabel>("caption", FIELD(Caption))};
    return pairs;
}

const Pairs<TWDBText> &dbTextPairs()
{
    static const Pairs<TWDBText> pairs{pair<TWDBText>("mask", FIELD(Mask)),
                                       pair<TWDBText>("dataField", FIELD(DataField))};
    return pairs;
}

const Pairs<TWSysData> &sysDataPairs()
{
    static const Pairs<TWSysData> pairs{pair<TWSysData>("data", FIELD(Data)),
                                        pair<TWSysData>("text", FIELD(Text))};
    return pairs;
}

// Applied in two parts: the master goes between them.
const Pairs<TWExpr> &exprPairsBeforeMaster()
{
    // Expression and reset flag, which are set before the master.
    static const Pairs<TWExpr> pairs{pair<TWExpr>("expression", FIELD(Expression)),
                                     pair<TWExpr>("resetAfterPrint", FIELD(ResetAfterPrint))};
    return pairs;
}

const Pairs<TWExpr> &exprPairsAfterMaster()
{
    // Caption and mask, which are set after the master.
    static const Pairs<TWExpr> pairs{pair<TWExpr>("caption", FIELD(Caption)),
                                     pair<TWExpr>("mask", FIELD(Mask))};
    return pairs;
}

const Pairs<TWRTF> &rtfPairs()
{
    // Plain rich text also mirrors its lines; the data-aware table has a data field instead.
    static const Pairs<TWRTF> pairs{
        pair<TWRTF>("color", FIELD(Color)), pair<TWRTF>("autoStretch", FIELD(AutoStretch)),
        alignmentPair<TWRTF>(FIELD(Alignment)), pair<TWRTF>("font", FIELD(Font)),
        pair<TWRTF>("lines", FIELD(Lines))};
    return pairs;
}

const Pairs<TWDBRTF> &dbRtfPairs()
{
    static const Pairs<TWDBRTF> pairs{
        pair<TWDBRTF>("color", FIELD(Color)), pair<TWDBRTF>("autoStretch", FIELD(AutoStretch)),
        pair<TWDBRTF>("dataField", FIELD(DataField)), alignmentPair<TWDBRTF>(FIELD(Alignment)),
        pair<TWDBRTF>("font", FIELD(Font))};
    return pairs;
}

const Pairs<TWShape> &shapePairs()
{
    static const Pairs<TWShape> pairs{pair<TWShape>("brushColor", FIELD(BrushColor)),
                                      pair<TWShape>("brushStyle", FIELD(BrushStyle)),
                                      pair<TWShape>("penColor", FIELD(PenColor)),
                                      pair<TWShape>("penStyle", FIELD(PenStyle)),
                                      pair<TWShape>("shape", FIELD(Shape)),
                                      pair<TWShape>("penWidth", FIELD(PenWidth))};
    return pairs;
}

// The engine's shape has no pen mode; the program's has.
const Pairs<TWShape> &shapePenModePairs()
{
    // Kept apart so that it is used only on controls that have a penMode property.
    static const Pairs<TWShape> pairs{pair<TWShape>("penMode", FIELD(PenMode))};
    return pairs;
}

const Pairs<TWChkBox> &checkBoxPairs()
{
    static const Pairs<TWChkBox> pairs{pair<TWChkBox>("drawFrame", FIELD(DrawFrame)),
                                       pair<TWChkBox>("checkColor", FIELD(CheckColor)),
                                       pair<TWChkBox>("backColor", FIELD(BackColor))};
    return pairs;
}

const Pairs<TWChkBox> &dbCheckBoxPairs()
{
    // Used only on the data-aware checkbox.
    static const Pairs<TWChkBox> pairs{pair<TWChkBox>("trueValue", FIELD(TrueValue)),
                                       pair<TWChkBox>("falseValue", FIELD(FalseValue))};
    return pairs;
}

const Pairs<TWImage> &imagePairs()
{
    static const Pairs<TWImage> pairs{
        pair<TWImage>("center", FIELD(Center)), pair<TWImage>("stretch", FIELD(Stretch)),
        pair<TWImage>("autoSize", FIELD(AutoSize)), pair<TWImage>("color", FIELD(Color)),
        pair<TWImage>("picture", FIELD(Picture))};
    return pairs;
}

const Pairs<TWDBImage> &dbImagePairs()
{
    // Only the plain image has a picture; the data-aware one records its field instead.
    static const Pairs<TWDBImage> pairs{
        pair<TWDBImage>("center", FIELD(Center)), pair<TWDBImage>("stretch", FIELD(Stretch)),
        pair<TWDBImage>("dataField", FIELD(DataField)), pair<TWDBImage>("color", FIELD(Color))};
    return pairs;
}

#undef FIELD

} // namespace

// TWBasicCtrl

bool TWBasicCtrl::SameAs(const ReportComponent *control) const
{
    // A null control never matches; otherwise this level compares only the name.
    return control && control->name() == Name;
}

void TWBasicCtrl::GetFromControl(const ReportComponent *control)
{
    // A null control leaves Name unchanged.
    if (control)
        Name = control->name();
}

void TWBasicCtrl::ApplyToControl(ReportComponent *control) const
{
    if (control)
        control->setName(Name);
}

// TWFrameCtrl

bool TWFrameCtrl::SameAs(const ReportComponent *control) const
{
    // Each level first defers to its base and then adds its own checks, so the chain from
    // TWBasicCtrl down is checked in class order and stops at the first mismatch.
    if (!TWBasicCtrl::SameAs(control))
        return false;
    if (qobject_cast<const ReportBand *>(control))
        return sameAll(*this, *control, bandSizePairs()) && sameFrame(Frame, *control);
    if (qobject_cast<const ReportPrintable *>(control))
        return sameAll(*this, *control, printableSizePairs()) && sameFrame(Frame, *control);
    // A component that is neither a band nor a printable is matched on its name alone.
    return true;
}

void TWFrameCtrl::GetFromControl(const ReportComponent *control)
{
    // Bases run first, so fields are filled from the top of the hierarchy down.
    TWBasicCtrl::GetFromControl(control);
    if (qobject_cast<const ReportBand *>(control)) {
        takeAll(*this, *control, bandSizePairs());
        takeFrame(Frame, *control);
    } else if (qobject_cast<const ReportPrintable *>(control)) {
        takeAll(*this, *control, printableSizePairs());
        takeFrame(Frame, *control);
    }
}

void TWFrameCtrl::ApplyToControl(ReportComponent *control) const
{
    // Bases apply first, so the name is set before any size or frame property.
    TWBasicCtrl::ApplyToControl(control);
    if (qobject_cast<ReportBand *>(control)) {
        giveAll(*this, *control, bandSizePairs());
        giveFrame(Frame, *control);
    } else if (qobject_cast<ReportPrintable *>(control)) {
        giveAll(*this, *control, printableSizePairs());
        giveFrame(Frame, *control);
    }
}

// TWCustomBand

bool TWCustomBand::SameAs(const ReportComponent *control) const
{
    if (!TWFrameCtrl::SameAs(control))
        return false;
    // Controls that are not bands pass this level unchanged.
    return !qobject_cast<const ReportBand *>(control) ||
           sameAll(*this, *control, customBandPairs());
}

void TWCustomBand::GetFromControl(const ReportComponent *control)
{
    TWFrameCtrl::GetFromControl(control);
    // Band colour and the page and column breaks are read only from bands.
    if (qobject_cast<const ReportBand *>(control))
        takeAll(*this, *control, customBandPairs());
}

void TWCustomBand::ApplyToControl(ReportComponent *control) const
{
    TWFrameCtrl::ApplyToControl(control);
    if (qobject_cast<ReportBand *>(control))
        giveAll(*this, *control, customBandPairs());
}

// TWGroup

bool TWGroup::SameAs(const ReportComponent *control) const
{
    if (!TWGradientBand::SameAs(control))
        return false;
    // Group settings are compared only on group header bands; other bands stop after the base
    // check.
    return !isGroupBand(control) || sameAll(*this, *control, groupPairs());
}

void TWGroup::GetFromControl(const ReportComponent *control)
{
    TWGradientBand::GetFromControl(control);
    // The reprint flag and the expression are read only from group header bands.
    if (isGroupBand(control))
        takeAll(*this, *control, groupPairs());
}

void TWGroup::ApplyToControl(ReportComponent *control) const
{
    TWGradientBand::ApplyToControl(control);
    if (isGroupBand(control))
        giveAll(*this, *control, groupPairs());
}

// TWPrintable: the parent and the place among its controls are recorded
// and compared, never applied (replaying the changes puts controls in
// place).

bool TWPrintable::SameAs(const ReportComponent *control) const
{
    if (!TWFrameCtrl::SameAs(control))
        return false;
    const auto *p = qobject_cast<const ReportPrintable *>(control);
    // Parent name and place must both match the recorded ones, so a control moved to another band
    // or reordered within its band is not the same.
    return !p || (parentNameOf(*p) == ParentName && zOrderOf(*p) == ZOrder &&
                  sameAll(*this, *p, printablePairs()));
}

void TWPrintable::GetFromControl(const ReportComponent *control)
{
    TWFrameCtrl::GetFromControl(control);
    // Parent and place are recorded by name and index, so the element holds no pointer to the
    // band.
    if (const auto *p = qobject_cast<const ReportPrintable *>(control)) {
        ParentName = parentNameOf(*p);
        // ZOrder is -1 for a control that is in no band.
        ZOrder = zOrderOf(*p);
        takeAll(*this, *p, printablePairs());
    }
}

void TWPrintable::ApplyToControl(ReportComponent *control) const
{
    TWFrameCtrl::ApplyToControl(control);
    // Only left and top are written; ParentName and ZOrder play no part here.
    if (qobject_cast<ReportPrintable *>(control))
        giveAll(*this, *control, printablePairs());
}

// TWGradCtrl

bool TWGradCtrl::SameAs(const ReportComponent *control) const
{
    if (!TWPrintable::SameAs(control))
        return false;
    // Controls without OvLook skip the gradient and transparency check.
    return !lookOf(control) || sameAll(*this, *control, gradCtrlPairs());
}

void TWGradCtrl::GetFromControl(const ReportComponent *control)
{
    TWPrintable::GetFromControl(control);
    // Gradient, its use flag and transparency are read only from controls with OvLook.
    if (lookOf(control))
        takeAll(*this, *control, gradCtrlPairs());
}

void TWGradCtrl::ApplyToControl(ReportComponent *control) const
{
    TWPrintable::ApplyToControl(control);
    if (lookOf(control))
        giveAll(*this, *control, gradCtrlPairs());
}

// TWShadowRect

bool TWShadowRect::SameAs(const ReportComponent *control) const
{
    if (!TWGradCtrl::SameAs(control))
        return false;
    // Shadow settings are compared only on the program's shadow rectangle.
    return !qobject_cast<const TOvQRShadowRect *>(control) ||
           sameAll(*this, *control, shadowRectPairs());
}

void TWShadowRect::GetFromControl(const ReportComponent *control)
{
    TWGradCtrl::GetFromControl(control);
    // The shadow table holds the rectangle's own colour as well as its brush, pen and shadow
    // settings.
    if (qobject_cast<const TOvQRShadowRect *>(control))
        takeAll(*this, *control, shadowRectPairs());
}

void TWShadowRect::ApplyToControl(ReportComponent *control) const
{
    TWGradCtrl::ApplyToControl(control);
    if (qobject_cast<TOvQRShadowRect *>(control))
        giveAll(*this, *control, shadowRectPairs());
}

// TWCustomLabel: the art part only with the program's text controls.

bool TWCustomLabel::SameAs(const ReportComponent *control) const
{
    if (!TWGradCtrl::SameAs(control))
        return false;
    // Controls that are not labels pass this level.
    if (!qobject_cast<const ReportLabel *>(control))
        return true;
    // Every label is compared on its text settings, and on its art settings only when it also has
    // OvTextLook.
    return sameAll(*this, *control, labelTextPairs()) &&
           (!textLookOf(control) || sameAll(*this, *control, labelArtPairs()));
}

void TWCustomLabel::GetFromControl(const ReportComponent *control)
{
    TWGradCtrl::GetFromControl(control);
    if (!qobject_cast<const ReportLabel *>(control))
        return;
    takeAll(*this, *control, labelTextPairs());
    // On a label without the text look, the art fields keep what they held before.
    if (textLookOf(control))
        takeAll(*this, *control, labelArtPairs());
}

void TWCustomLabel::ApplyToControl(ReportComponent *control) const
{
    TWGradCtrl::ApplyToControl(control);
    if (!qobject_cast<ReportLabel *>(control))
        return;
    giveAll(*this, *control, labelTextPairs());
    if (textLookOf(control))
        giveAll(*this, *control, labelArtPairs());
}

// TWLabel

bool TWLabel::SameAs(const ReportComponent *control) const
{
    if (!TWCustomLabel::SameAs(control))
        return false;
    // Any control that casts to ReportLabel has its caption compared.
    return !qobject_cast<const ReportLabel *>(control) || sameAll(*this, *control, captionPairs());
}

void TWLabel::GetFromControl(const ReportComponent *control)
{
    TWCustomLabel::GetFromControl(control);
    if (qobject_cast<const ReportLabel *>(control))
        takeAll(*this, *control, captionPairs());
}

void TWLabel::ApplyToControl(ReportComponent *control) const
{
    TWCustomLabel::ApplyToControl(control);
    if (qobject_cast<ReportLabel *>(control))
        giveAll(*this, *control, captionPairs());
}

// TWDBText

bool TWDBText::SameAs(const ReportComponent *control) const
{
    if (!TWCustomLabel::SameAs(control))
        return false;
    // Mask and data field are compared only on data text controls.
    return !qobject_cast<const ReportDBText *>(control) || sameAll(*this, *control, dbTextPairs());
}

void TWDBText::GetFromControl(const ReportComponent *control)
{
    TWCustomLabel::GetFromControl(control);
    if (qobject_cast<const ReportDBText *>(control))
        takeAll(*this, *control, dbTextPairs());
}

void TWDBText::ApplyToControl(ReportComponent *control) const
{
    TWCustomLabel::ApplyToControl(control);
    if (qobject_cast<ReportDBText *>(control))
        giveAll(*this, *control, dbTextPairs());
}

// TWSysData

bool TWSysData::SameAs(const ReportComponent *control) const
{
    if (!TWCustomLabel::SameAs(control))
        return false;
    // Data kind and text are compared only on system data controls.
    return !qobject_cast<const ReportSysData *>(control) ||
           sameAll(*this, *control, sysDataPairs());
}

void TWSysData::GetFromControl(const ReportComponent *control)
{
    TWCustomLabel::GetFromControl(control);
    if (qobject_cast<const ReportSysData *>(control))
        takeAll(*this, *control, sysDataPairs());
}

void TWSysData::ApplyToControl(ReportComponent *control) const
{
    TWCustomLabel::ApplyToControl(control);
    if (qobject_cast<ReportSysData *>(control))
        giveAll(*this, *control, sysDataPairs());
}

// TWExpr: the master is compared by identity.

bool TWExpr::SameAs(const ReportComponent *control) const
{
    if (!TWCustomLabel::SameAs(control))
        return false;
    const auto *expr = qobject_cast<const ReportExpr *>(control);
    // The master is compared as a pointer: it must be the same object, not an equal one.
    return !expr || (expr->master() == Master && sameAll(*this, *expr, exprPairsBeforeMaster()) &&
                     sameAll(*this, *expr, exprPairsAfterMaster()));
}

void TWExpr::GetFromControl(const ReportComponent *control)
{
    TWCustomLabel::GetFromControl(control);
    if (const auto *expr = qobject_cast<const ReportExpr *>(control)) {
        takeAll(*this, *expr, exprPairsBeforeMaster());
        // Master is stored as the pointer that the control holds.
        Master = expr->master();
        takeAll(*this, *expr, exprPairsAfterMaster());
    }
}

void TWExpr::ApplyToControl(ReportComponent *control) const
{
    TWCustomLabel::ApplyToControl(control);
    if (auto *expr = qobject_cast<ReportExpr *>(control)) {
        giveAll(*this, *expr, exprPairsBeforeMaster());
        // Expression and reset flag go in first, then the master, then caption and mask, which is
        // the same order in which GetFromControl reads them.
        expr->setMaster(Master);
        giveAll(*this, *expr, exprPairsAfterMaster());
    }
}

// TWRTF, TWDBRTF

bool TWRTF::SameAs(const ReportComponent *control) const
{
    if (!TWGradCtrl::SameAs(control))
        return false;
    // Controls that are not plain rich text pass this level.
    return !qobject_cast<const ReportRichText *>(control) || sameAll(*this, *control, rtfPairs());
}

void TWRTF::GetFromControl(const ReportComponent *control)
{
    TWGradCtrl::GetFromControl(control);
    if (qobject_cast<const ReportRichText *>(control))
        takeAll(*this, *control, rtfPairs());
}

void TWRTF::ApplyToControl(ReportComponent *control) const
{
    TWGradCtrl::ApplyToControl(control);
    if (qobject_cast<ReportRichText *>(control))
        giveAll(*this, *control, rtfPairs());
}

bool TWDBRTF::SameAs(const ReportComponent *control) const
{
    if (!TWGradCtrl::SameAs(control))
        return false;
    return !qobject_cast<const ReportDBRichText *>(control) ||
           sameAll(*this, *control, dbRtfPairs());
}

void TWDBRTF::GetFromControl(const ReportComponent *control)
{
    TWGradCtrl::GetFromControl(control);
    // The data-aware rich text records its field in place of lines.
    if (qobject_cast<const ReportDBRichText *>(control))
        takeAll(*this, *control, dbRtfPairs());
}

void TWDBRTF::ApplyToControl(ReportComponent *control) const
{
    TWGradCtrl::ApplyToControl(control);
    if (qobject_cast<ReportDBRichText *>(control))
        giveAll(*this, *control, dbRtfPairs());
}

// TWShape

bool TWShape::SameAs(const ReportComponent *control) const
{
    if (!TWGradCtrl::SameAs(control))
        return false;
    if (!qobject_cast<const ReportShape *>(control))
        return true;
    // The pen mode is compared only when the control has a penMode property; on other shapes a
    // recorded PenMode is ignored.
    return sameAll(*this, *control, shapePairs()) &&
           (!controlprops::has(*control, "penMode") ||
            sameAll(*this, *control, shapePenModePairs()));
}

void TWShape::GetFromControl(const ReportComponent *control)
{
    TWGradCtrl::GetFromControl(control);
    if (!qobject_cast<const ReportShape *>(control))
        return;
    takeAll(*this, *control, shapePairs());
    // Without the property, PenMode keeps its earlier value.
    if (controlprops::has(*control, "penMode"))
        takeAll(*this, *control, shapePenModePairs());
}

void TWShape::ApplyToControl(ReportComponent *control) const
{
    TWGradCtrl::ApplyToControl(control);
    if (!qobject_cast<ReportShape *>(control))
        return;
    giveAll(*this, *control, shapePairs());
    if (controlprops::has(*control, "penMode"))
        giveAll(*this, *control, shapePenModePairs());
}

// TWChkBox

bool TWChkBox::SameAs(const ReportComponent *control) const
{
    if (!TWGradCtrl::SameAs(control))
        return false;
    // Controls that are not the program's checkboxes pass this level.
    if (!qobject_cast<const TOvQRCustomCheckBox *>(control))
        return true;
    if (!sameAll(*this, *control, checkBoxPairs()))
        return false;
    const auto *db = qobject_cast<const TOvQRDBCheckBox *>(control);
    // An unbound box (empty dataField) matches any recorded DataField; a bound box must hold the
    // same field.
    return !db || (sameAll(*this, *db, dbCheckBoxPairs()) &&
                   (db->dataField().isEmpty() || db->dataField() == DataField));
}

void TWChkBox::GetFromControl(const ReportComponent *control)
{
    TWGradCtrl::GetFromControl(control);
    // Controls that are not checkboxes leave the checkbox fields unchanged.
    if (!qobject_cast<const TOvQRCustomCheckBox *>(control))
        return;
    takeAll(*this, *control, checkBoxPairs());
    if (const auto *db = qobject_cast<const TOvQRDBCheckBox *>(control)) {
        takeAll(*this, *db, dbCheckBoxPairs());
        // DataField is read directly, not through a table, because ApplyToControl sets it by its
        // own rules.
        DataField = db->dataField();
    }
}

void TWChkBox::ApplyToControl(ReportComponent *control) const
{
    // Cleared first so that each apply reports only its own outcome, even when the control turns
    // out not to be a box.
    m_stale = false;
    TWGradCtrl::ApplyToControl(control);
    if (!qobject_cast<TOvQRCustomCheckBox *>(control))
        return;
    giveAll(*this, *control, checkBoxPairs());
    auto *db = qobject_cast<TOvQRDBCheckBox *>(control);
    if (!db)
        return;
    // True and false values are always written to the data-aware box; only the field has
    // conditions.
    giveAll(*this, *db, dbCheckBoxPairs());
    // The field changes only on a box that is bound already, within the
    // data set it reads.
    if (db->dataField().isEmpty())
        return;
    // The box's own data set is used or, failing that, its owner's.
    const ReportData *data = db->dataSet();
    if (!data && db->owner())
        data = db->owner()->dataSet();
    QString field = DataField;
    // A field the data set lacks is cleared and m_stale is set. For example, a box bound to A with
    // a DataField B that the set does not hold ends with no field, and m_stale is true. Without a
    // data set, or with an empty DataField, the value is written as it is, so an empty DataField
    // unbinds the box.
    if (!field.isEmpty() && data && data->fieldIndex(field) < 0) {
        field.clear();
        m_stale = true;
    }
    controlprops::set(*db, "dataField", field);
}

// TWImage, TWDBImage

bool TWImage::SameAs(const ReportComponent *control) const
{
    if (!TWGradCtrl::SameAs(control))
        return false;
    return !qobject_cast<const ReportImage *>(control) || sameAll(*this, *control, imagePairs());
}

void TWImage::GetFromControl(const ReportComponent *control)
{
    TWGradCtrl::GetFromControl(control);
    if (qobject_cast<const ReportImage *>(control))
        takeAll(*this, *control, imagePairs());
}

void TWImage::ApplyToControl(ReportComponent *control) const
{
    TWGradCtrl::ApplyToControl(control);
    if (qobject_cast<ReportImage *>(control))
        giveAll(*this, *control, imagePairs());
}

bool TWDBImage::SameAs(const ReportComponent *control) const
{
    if (!TWGradCtrl::SameAs(control))
        return false;
    return !qobject_cast<const ReportDBImage *>(control) ||
           sameAll(*this, *control, dbImagePairs());
}

void TWDBImage::GetFromControl(const ReportComponent *control)
{
    TWGradCtrl::GetFromControl(control);
    if (qobject_cast<const ReportDBImage *>(control))
        takeAll(*this, *control, dbImagePairs());
}

void TWDBImage::ApplyToControl(ReportComponent *control) const
{
    TWGradCtrl::ApplyToControl(control);
    if (qobject_cast<ReportDBImage *>(control))
        giveAll(*this, *control, dbImagePairs());
}

// Codes of live controls

int ElementKindOfControl(const ReportComponent *control)
{
    if (!control)
        return ElementKind::None;
    // Matching is on the exact class: a subclass of a listed class, or a class not listed, gives
    // None.
    const QMetaObject *meta = control->metaObject();
    if (meta == &ReportBand::staticMetaObject) {
        // A plain band's code depends on its type: group header, child, and Band for every other
        // type.
        switch (static_cast<const ReportBand *>(control)->bandType()) {
        case BandType::GroupHeader:
            return ElementKind::Group;
        case BandType::Child:
            return ElementKind::Child;
        default:
            return ElementKind::Band;
        }
    }
    // Each class appears once and the match is by equality, so the order of the table does not
    // change the result.
    static const std::pair<const QMetaObject *, int> kinds[] = {
        {&ReportFramePrintable::staticMetaObject, ElementKind::Printable},
        {&TOvQRShadowRect::staticMetaObject, ElementKind::ShadowRect},
        {&TOvQRLabel::staticMetaObject, ElementKind::Label},
        {&TOvQRDBText::staticMetaObject, ElementKind::DBText},
        {&TOvQRRichText::staticMetaObject, ElementKind::RTF},
        {&TOvQRDBRichText::staticMetaObject, ElementKind::DBRTF},
        {&TOvQRDBCheckBox::staticMetaObject, ElementKind::ChkBox},
        {&TOvQRShape::staticMetaObject, ElementKind::Shape},
        {&TOvQRSysData::staticMetaObject, ElementKind::SysData},
        {&TOvQRImage::staticMetaObject, ElementKind::Image},
        {&TOvQRDBImage::staticMetaObject, ElementKind::DBImage},
        {&TOvQRExpr::staticMetaObject, ElementKind::Expr},
        {&TOvQRChart::staticMetaObject, ElementKind::Graph},
    };
    for (const auto &[kindMeta, code] : kinds) {
        if (meta == kindMeta)
            return code;
    }
    // Components of any other class, such as the engine's own labels, give None.
    return ElementKind::None;
}

namespace {

template <class T> T *withoutAutoSize(T *control)
{
    control->setAutoSize(false);
    return control;
}

} // namespace

// Data-aware controls keep no data set of their own: they read the
// report's.
ReportComponent *CreateControlOfKind(Report *report, int code)
{
    // Returns null for any code without a control class, None included.
    switch (code) {
    case ElementKind::Printable:
        return new ReportFramePrintable(report);
    // These three band kinds all make a plain band; only group and child set a band type.
    case ElementKind::CustomBand:
    case ElementKind::GradientBand:
    case ElementKind::Band:
        return new ReportBand(report);
    case ElementKind::Group:
        return new ReportBand(report, BandType::GroupHeader);
    case ElementKind::Child:
        return new ReportBand(report, BandType::Child);
    case ElementKind::ShadowRect:
        return new TOvQRShadowRect(report);
    case ElementKind::Label:
        // Labels, data text, system data, images and expressions start with auto-size off; the
        // other controls keep their constructors' setting.
        return withoutAutoSize(new TOvQRLabel(report));
    case ElementKind::DBText:
        return withoutAutoSize(new TOvQRDBText(report));
    case ElementKind::RTF:
        return new TOvQRRichText(report);
    case ElementKind::DBRTF:
        return new TOvQRDBRichText(report);
    case ElementKind::ChkBox:
        // The checkbox code always makes the data-aware box.
        return new TOvQRDBCheckBox(report);
    case ElementKind::Shape:
        return new TOvQRShape(report);
    case ElementKind::SysData:
        return withoutAutoSize(new TOvQRSysData(report));
    case ElementKind::Image:
        return withoutAutoSize(new TOvQRImage(report));
    case ElementKind::DBImage:
        return new TOvQRDBImage(report);
    case ElementKind::Expr:
        return withoutAutoSize(new TOvQRExpr(report));
    case ElementKind::Graph:
        return new TOvQRChart(report);
    default:
        return nullptr;
    }
}

// Look references on a sample label

void LookRefs::applyTo(TOvQRLabel &label) const
{
    // Each reference is optional, and only the ones that are set are applied. The text look goes
    // first, so a font or colour reference set further down overrides the font or colour it gave.
    if (textLook) {
        label.setArtTextGradient(textLook->ArtTextGradient);
        label.setArtTextImage(textLook->ArtTextImage);
        label.setArtStyle(textLook->ArtStyle);
        label.setArtShadowColor(textLook->ArtShadowColor);
        label.setArtOutlineColor(textLook->ArtOutlineColor);
        label.setArtShadowLength(textLook->ArtShadowLength);
        label.setColor(textLook->Color);
        label.setAlignment(toQtAlignment(textLook->Alignment));
        label.setTextClip(textLook->TextClip);
        label.setFont(textLook->Font);
        label.setWordWrap(textLook->WordWrap);
        label.setVertAlignment(textLook->VertAlignment);
        label.setUseArtPower(textLook->UseArtPower);
    }
    if (frame)
        label.setFrame(*frame);
    // The gradient and its use flag come from the same power.
    if (gradient) {
        label.setGradient(gradient->Gradient);
        label.setUseGradient(gradient->UseGradient);
    }
    if (font)
        label.setFont(*font);
    // Transparency, auto-size, auto-stretch and enabled each apply only when their reference is
    // set.
    if (transparent)
        label.setTransparent(*transparent);
    if (autoSize)
        label.setAutoSize(*autoSize);
    if (autoStretch)
        label.setAutoStretch(*autoStretch);
    if (enabled)
        label.setEnabled(*enabled);
    if (color)
        label.setColor(*color);
}

void LookRefs::takeFrom(const TOvQRLabel &label) const
{
    // The label's whole look is read once through a TWCustomLabel and then copied into each
    // reference that is set; the method writes through the references even though it is const.
    TWCustomLabel look;
    look.GetFromControl(&label);
    // The source is an art power, so a target that is an art power receives the art part too.
    if (textLook)
        textLook->Assign(look.ArtPower);
    if (gradient)
        gradient->Assign(look.GradPower);
    // assignFrame keeps the target frame's change hook.
    if (frame)
        assignFrame(*frame, look.Frame);
    if (font)
        *font = look.ArtPower.Font;
    if (transparent)
        *transparent = look.Transparent;
    if (autoSize)
        *autoSize = look.AutoSize;
    if (enabled)
        *enabled = look.Enabled;
    if (autoStretch)
        *autoStretch = look.AutoStretch;
    // The colour reference takes the text colour from the art power, the same field that applyTo
    // sets.
    if (color)
        *color = look.ArtPower.Color;
}

// Cell styles on controls

void TCellStyle::ApplyToPrintable(ReportPrintable *control) const
{
    // When no element is created for the control's code, the control is left as it is.
    const std::unique_ptr<TWBasicCtrl> element = CreateElement(ElementKindOfControl(control));
    if (!element)
        return;
    // The element is filled from the cell style and then written to the control, so only the
    // settings that its class mirrors reach the control.
    element->GetFromCellStyle(this);
    element->ApplyToControl(control);
}

void TCellStyle::GetFromLabel(const ReportPrintable *label)
{
    // When no element is created for the label's code, the cell style is left unchanged.
    const std::unique_ptr<TWBasicCtrl> element = CreateElement(ElementKindOfControl(label));
    if (!element)
        return;
    // The reverse path: the control's settings go through the element into the cell style.
    element->GetFromControl(label);
    element->ApplyToCellStyle(this);
}

} // namespace dorvane
