/*
 * Offers a fixed list of named controls for one of two look windows: one for text elements and one
 * with only frame, colour and gradient. Each control is bound to a property path on a sample
 * label. Construction copies the referenced look onto the sample and keeps only the controls whose
 * part the references carry. value and setValue translate between a control's form and the
 * sample's property. That form is a check state, an index into the choices, an integer, a colour
 * or the whole value. Dotted paths reach parts of gadget values such as the frame, and accept
 * hands the sample's look back to the references.
 */
#include "report/lookeditor.h"

#include "common/errors.h"
#include "report/controlproperties.h"
#include "report/ovqrlabel.h"

#include <QMetaProperty>

namespace dorvane {

namespace {

using Kind = LookControl::Kind;

// Fills the fields that every control kind shares; range, bit, choices, values and hint are set
// afterwards by the helpers below that need them.
LookControl make(const QString &name, const QString &caption, Kind kind, const char *property,
                 LookPart part, const QString &group = QString())
{
    LookControl c;
    c.name = name;
    c.caption = caption;
    c.kind = kind;
    c.property = property;
    c.part = part;
    c.group = group;
    return c;
}

LookControl check(const QString &name, const QString &caption, const char *property, LookPart part,
                  const QString &group = QString())
{
    return make(name, caption, Kind::Check, property, part, group);
}

// The range is inclusive: setValue refuses a number below min or above max.
LookControl spin(const QString &name, const QString &caption, const char *property, LookPart part,
                 int min, int max, const QString &group = QString())
{
    LookControl c = make(name, caption, Kind::Spin, property, part, group);
    c.min = min;
    c.max = max;
    return c;
}

LookControl color(const QString &name, const QString &caption, const char *property, LookPart part,
                  const QString &group = QString())
{
    return make(name, caption, Kind::Color, property, part, group);
}

// Choice i maps to the enum value E(i), so the captions must follow the enum's declaration order
// from zero; value() turns the property back into an index by searching these values.
template <class E>
LookControl choice(const QString &name, const QString &caption, const char *property, LookPart part,
                   const QStringList &choices, const QString &group = QString())
{
    LookControl c = make(name, caption, Kind::Choice, property, part, group);
    c.choices = choices;
    for (int i = 0; i < choices.size(); ++i)
        c.values << QVariant::fromValue(E(i));
    return c;
}

// A check box for one bit of the artStyle set: value() tests only that bit, and setValue sets or
// clears only that bit, leaving the other art styles as they were.
LookControl artBit(const QString &name, const QString &caption, int bit)
{
    LookControl c =
        check(name, caption, "artStyle", LookPart::TextLook, QStringLiteral("Text style"));
    c.bit = bit;
    return c;
}

// For the font, gradient and image buttons, whose value is the whole property value rather than a
// number or a flag.
LookControl button(const QString &name, const QString &caption, Kind kind, const char *property,
                   LookPart part, const QString &hint = QString())
{
    LookControl c = make(name, caption, kind, property, part);
    c.hint = hint;
    return c;
}

// The frame's group, the same in both windows.
std::vector<LookControl> frameControls()
{
    const QString group = QStringLiteral("Frame ");
    const LookPart f = LookPart::Frame;
    // The frame entries are dotted paths, so writing one reads the frame whole, changes the named
    // part and writes the whole frame back (see writePath).
    return {
        spin(QStringLiteral("LineWidth"), QStringLiteral("Line width"), "frame.width", f, 0, 9,
             group),
        choice<PenStyle>(
            QStringLiteral("LineStyle"), QStringLiteral("Line style"), "frame.penStyle", f,
            QStringLiteral("Solid;Dash;Dot;DashDot;DashDotDot;Clear;InsideFrame").split(u';'),
            group),
        choice<BrushStyle>(
            QStringLiteral("FrameStyle"), QStringLiteral("Frame style"), "frame.brushStyle", f,
            QStringLiteral("Solid;Clear;Horizontal;Vertical;FDiagonal;BDiagonal;Cross;DiagCross")
                .split(u';'),
            group),
        color(QStringLiteral("LineColor"), QStringLiteral("Line color"), "frame.color", f, group),
        check(QStringLiteral("LeftLine"), QStringLiteral("Left line"), "frame.drawLeft", f, group),
        check(QStringLiteral("RightLine"), QStringLiteral("Right line"), "frame.drawRight", f,
              group),
        check(QStringLiteral("TopLine"), QStringLiteral("Top line"), "frame.drawTop", f, group),
        check(QStringLiteral("BottomLine"), QStringLiteral("Bottom line"), "frame.drawBottom", f,
              group),
    };
}

std::vector<LookControl> textWindowControls()
{
    // Starts from the frame group, so both windows list the frame first, and then appends the text
    // window's own controls.
    std::vector<LookControl> all = frameControls();
    const LookPart t = LookPart::TextLook;
    // Built by hand rather than with choice() because its values are alignment flags, not enum
    // values counted from zero: choices 0, 1 and 2 map to AlignLeft, AlignRight and AlignHCenter.
    LookControl horizontal = make(QStringLiteral("HorzAlign"), QStringLiteral("Horiz. alignment"),
                                  Kind::Choice, "alignment", t);
    horizontal.choices = {QStringLiteral("Left alignment"), QStringLiteral("Right alignment"),
                          QStringLiteral("Center")};
    horizontal.values = {QVariant::fromValue(Qt::Alignment(Qt::AlignLeft)),
                         QVariant::fromValue(Qt::Alignment(Qt::AlignRight)),
                         QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter))};
    const std::vector<LookControl> rest{
        // The seven art styles in the order of the set.
        artBit(QStringLiteral("Sunk3D"), QStringLiteral("3D lowered"), as3DSunk),
        artBit(QStringLiteral("Raise3D"), QStringLiteral("3D raised"), as3DRaise),
        artBit(QStringLiteral("ShadowArt"), QStringLiteral("Shadow"), asShadow),
        artBit(QStringLiteral("ImageArt"), QStringLiteral("Image in text"), asBitmap),
        artBit(QStringLiteral("OutlinedArt"), QStringLiteral("Outlined"), asOutlined),
        artBit(QStringLiteral("StretchedArt"), QStringLiteral("Stretched image"), asBitmapFit),
        artBit(QStringLiteral("GradientArt"), QStringLiteral("Gradient"), asGradient),
        color(QStringLiteral("CellColor"), QStringLiteral("Cell color"), "color", LookPart::Color),
        color(QStringLiteral("EdgeColor"), QStringLiteral("Text edge color"), "artOutlineColor", t),
        color(QStringLiteral("ShadowColor"), QStringLiteral("Shadow color"), "artShadowColor", t),
        spin(QStringLiteral("ShadowLength"), QStringLiteral("Shadow length"), "artShadowLength", t,
             0, 20),
        choice<VertAlignment>(
            QStringLiteral("VertAlign"), QStringLiteral("Vertical alignment"), "vertAlignment", t,
            {QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom")}),
        horizontal,
        check(QStringLiteral("ArtPower"), QStringLiteral("Art power"), "useArtPower", t),
        check(QStringLiteral("WordWrap"), QStringLiteral("Word wrap"), "wordWrap", t),
        check(QStringLiteral("BackGradient"), QStringLiteral("Background gradient"), "useGradient",
              LookPart::Gradient),
        check(QStringLiteral("Transparent"), QStringLiteral("Transparent"), "transparent",
              LookPart::Transparent),
        check(QStringLiteral("AutoSize"), QStringLiteral("Auto size"), "autoSize",
              LookPart::AutoSize),
        check(QStringLiteral("Enabled"), QStringLiteral("Enabled"), "enabled", LookPart::Enabled),
        check(QStringLiteral("AutoStretch"), QStringLiteral("Auto stretch"), "autoStretch",
              LookPart::AutoStretch),
        check(QStringLiteral("TextClip"), QStringLiteral("Text clip"), "textClip", t),
        button(QStringLiteral("FontBtn"), QStringLiteral("&Font"), Kind::Font, "font",
               LookPart::Font),
        button(QStringLiteral("BackGradBtn"), QStringLiteral("Background"), Kind::Gradient,
               "gradient", LookPart::Gradient, QStringLiteral("Background gradient")),
        button(QStringLiteral("TextGradBtn"), QStringLiteral("Text"), Kind::Gradient,
               "artTextGradient", t, QStringLiteral("Text gradient")),
        button(QStringLiteral("ImageBtn"), QStringLiteral("Image..."), Kind::Image, "artTextImage",
               t, QStringLiteral("Image in text")),
    };
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

std::vector<LookControl> gradientWindowControls()
{
    // The gradient window has no text look: after the frame come only the colour, the background
    // gradient, Enabled and Transparent.
    std::vector<LookControl> all = frameControls();
    const std::vector<LookControl> rest{
        color(QStringLiteral("CellColor"), QStringLiteral("Color"), "color", LookPart::Color),
        check(QStringLiteral("BackGradient"), QStringLiteral("Gradient"), "useGradient",
              LookPart::Gradient),
        button(QStringLiteral("BackGradBtn"), QStringLiteral("..."), Kind::Gradient, "gradient",
               LookPart::Gradient, QStringLiteral("Background gradient")),
        check(QStringLiteral("Enabled"), QStringLiteral("Enabled"), "enabled", LookPart::Enabled),
        check(QStringLiteral("Transparent"), QStringLiteral("Transparent"), "transparent",
              LookPart::Transparent),
    };
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// Function-local statics: each list is built once, on first use, and then shared read-only; each
// editor copies the entries it keeps.
const std::vector<LookControl> &controlsOf(LookWindow window)
{
    static const std::vector<LookControl> text = textWindowControls();
    static const std::vector<LookControl> gradient = gradientWindowControls();
    return window == LookWindow::Text ? text : gradient;
}

// A property of the sample by name, or a part of a property's value
// ("frame.width") through the value's own properties.
QMetaProperty partProperty(const QVariant &whole, const QByteArray &part)
{
    // The part is looked up on the value's own meta-object, so the value's type must be a gadget
    // with that property; a type without a meta-object gives index -1 and raises.
    const QMetaObject *meta = whole.metaType().metaObject();
    const int index = meta ? meta->indexOfProperty(part.constData()) : -1;
    if (index < 0)
        throw Error(QStringLiteral("%1 has no part %2")
                        .arg(QString::fromLatin1(whole.typeName()), QString::fromLatin1(part)));
    return meta->property(index);
}

// With no dot, the path names a property of the control. With a dot, as in "frame.width", the
// frame is read whole and its width is then read from that value.
QVariant readPath(const QObject &object, const QByteArray &path)
{
    const qsizetype dot = path.indexOf('.');
    if (dot < 0)
        return controlprops::read(object, path.constData());
    const QVariant whole = controlprops::read(object, path.left(dot).constData());
    return partProperty(whole, path.mid(dot + 1)).readOnGadget(whole.constData());
}

// A gadget property is read as a value, so changing a part means reading the whole, changing the
// copy and writing the whole back; without the last write the control would keep its old value.
void writePath(QObject &object, const QByteArray &path, const QVariant &value)
{
    const qsizetype dot = path.indexOf('.');
    if (dot < 0) {
        controlprops::write(object, path.constData(), value);
        return;
    }
    const QByteArray head = path.left(dot);
    QVariant whole = controlprops::read(object, head.constData());
    partProperty(whole, path.mid(dot + 1)).writeOnGadget(whole.data(), value);
    controlprops::write(object, head.constData(), whole);
}

// The '&' accelerator marker is dropped from the caption in the message, so "&Font" shows as
// "Font".
[[noreturn]] void refuse(const LookControl &c, const QVariant &value)
{
    throw Error(QStringLiteral("\"%1\" cannot take the value %2")
                    .arg(QString(c.caption).remove(u'&'), value.toString()));
}

} // namespace

LookEditor::LookEditor(const LookRefs &refs, LookWindow window)
    : m_refs(refs), m_window(window), m_sample(std::make_unique<TOvQRLabel>())
{
    // The sample takes the look before recaption, which reads the sample's font, so the caption
    // names the font the look gives.
    showOn(*m_sample, m_refs);
    recaption();
    // A control whose part the references do not carry is never kept, so control() cannot find it
    // and value and setValue raise for its name.
    for (const LookControl &c : controlsOf(window)) {
        if (carries(c.part))
            m_controls.push_back(c);
    }
}

LookEditor::~LookEditor() = default;

// Labels, database texts, system data and expressions show text and get the full text window;
// every other element kind gets the frame-and-gradient window.
LookWindow LookEditor::windowFor(int elementKind)
{
    switch (elementKind) {
    case ElementKind::Label:
    case ElementKind::DBText:
    case ElementKind::SysData:
    case ElementKind::Expr:
        return LookWindow::Text;
    default:
        return LookWindow::Gradient;
    }
}

// The switch covers every LookPart, so the last return only answers a value outside the enum.
bool LookEditor::carries(LookPart part) const
{
    switch (part) {
    case LookPart::Frame:
        return m_refs.frame;
    case LookPart::TextLook:
        return m_refs.textLook;
    case LookPart::Gradient:
        return m_refs.gradient;
    case LookPart::Font:
        return m_refs.font;
    case LookPart::Transparent:
        return m_refs.transparent;
    case LookPart::AutoSize:
        return m_refs.autoSize;
    case LookPart::Enabled:
        return m_refs.enabled;
    case LookPart::AutoStretch:
        return m_refs.autoStretch;
    case LookPart::Color:
        return m_refs.color;
    }
    return false;
}

// Names match case-insensitively, and the first match in window order is returned.
const LookControl *LookEditor::control(const QString &name) const
{
    for (const LookControl &c : m_controls) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QVariant LookEditor::value(const QString &name) const
{
    const LookControl *c = control(name);
    if (!c)
        throw Error(QStringLiteral("The look window has no control %1").arg(name));
    // Every read goes to the sample itself, so the value reflects what the sample holds now,
    // including changes made through another control on the same property.
    const QVariant v = readPath(*m_sample, c->property);
    switch (c->kind) {
    case Kind::Check:
        // An art-style bit reads true when it is set in the style set; for example, set 0b0101
        // with bit 0b0100 gives true.
        return c->bit ? QVariant((v.toInt() & c->bit) != 0) : QVariant(v.toBool());
    case Kind::Choice:
        // The index of the property's value among the choice values, or -1 when the property holds
        // a value that no choice has.
        return int(c->values.indexOf(v));
    case Kind::Spin:
        return v.toInt();
    default:
        return v;
    }
}

void LookEditor::setValue(const QString &name, const QVariant &value)
{
    const LookControl *c = control(name);
    if (!c)
        throw Error(QStringLiteral("The look window has no control %1").arg(name));
    QVariant written;
    switch (c->kind) {
    case Kind::Check:
        if (c->bit) {
            // The current set is read first so that only this control's bit changes: set 0b0101
            // with bit 0b0010 becomes 0b0111 when checked, and with bit 0b0100 unchecked it
            // becomes 0b0001.
            const int set = readPath(*m_sample, c->property).toInt();
            written = value.toBool() ? (set | c->bit) : (set & ~c->bit);
        } else {
            written = value.toBool();
        }
        break;
    case Kind::Spin: {
        bool ok = false;
        const int n = value.toInt(&ok);
        // Non-numbers and numbers outside min..max are refused before anything is written; for
        // example, 12 is refused for a line width of 0 to 9.
        if (!ok || n < c->min || n > c->max)
            refuse(*c, value);
        written = n;
        break;
    }
    case Kind::Choice: {
        bool ok = false;
        const int index = value.toInt(&ok);
        // The index picks the stored value, so for the horizontal alignment, index 2 writes
        // AlignHCenter.
        if (!ok || index < 0 || index >= c->values.size())
            refuse(*c, value);
        written = c->values.at(index);
        break;
    }
    case Kind::Color: {
        bool ok = false;
        // A colour arrives as an integer and is wrapped as the colour type the property holds.
        const TColor color = value.toInt(&ok);
        if (!ok)
            refuse(*c, value);
        written = QVariant::fromValue(color);
        break;
    }
    case Kind::Font:
    case Kind::Gradient:
    case Kind::Image:
        // The value of the property itself, as value() gave it.
        if (value.metaType() != readPath(*m_sample, c->property).metaType())
            refuse(*c, value);
        written = value;
        break;
    }
    // Each accepted change is written to the sample and the caption is refreshed, since a font
    // change alters the caption's first line.
    writePath(*m_sample, c->property, written);
    recaption();
}

QString LookEditor::sampleCaption(const FontSpec &font)
{
    // The caption names the font above a second line, so the sample shows two lines in that font.
    return font.name + QStringLiteral("\nSecond line of text");
}

void LookEditor::showOn(TOvQRLabel &sample, const LookRefs &refs)
{
    refs.applyTo(sample);
    // When transparency is not among the parts the references carry, the sample is made opaque
    // whatever applyTo left it.
    if (!refs.transparent)
        sample.setTransparent(false);
}

void LookEditor::recaption()
{
    m_sample->setCaption(sampleCaption(m_sample->font()));
}

void LookEditor::accept()
{
    // Edits touch only the sample until accept hands its look to the references; without accept,
    // the referenced look is not written.
    m_refs.takeFrom(*m_sample);
}

} // namespace dorvane
