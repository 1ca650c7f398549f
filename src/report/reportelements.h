#pragma once

// Report elements: small detached records of the design-relevant
// properties of one band or printable control of a generated report.  The
// report designer snapshots a generated report as elements and finds the
// user's changes by comparing; the document keeps those changes as a list
// of elements and replays them on every newly generated report; cell styles
// reach controls through them.
//
// Each class adds fields to its parent, and its stream is the parent's
// stream followed by its own fields in declaration order.  Every operation
// handed an element (or style) of another class, or none, does only the part
// of the classes the two have in common.

#include "common/colors.h"
#include "common/fontspec.h"
#include "common/picture.h"
#include "report/powers.h"
#include "reportengine/graphicstyles.h"
#include "reportengine/reportlabel.h"
#include "reportengine/reportshape.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QIODevice;

namespace dorvane {

class Report;
class ReportComponent;
class ReportData;
class TCellStyle;
class TOvQRLabel;

// The code stored before each element and naming its class.
namespace ElementKind {
enum : int {
    BasicCtrl = 0, // a deletion marker: only the name
    FrameCtrl = 1,
    Printable = 2,
    CustomBand = 3,
    GradientBand = 4,
    Band = 5,
    Group = 6,
    Child = 7,
    ShadowRect = 8,
    Label = 9,
    DBText = 10,
    RTF = 11,
    DBRTF = 12,
    ChkBox = 13,
    Shape = 14,
    SysData = 15,
    Image = 16,
    DBImage = 17,
    Expr = 18,
    Graph = 19,
    Last = Graph,
    None = 255, // no element class
};
} // namespace ElementKind

class TWBasicCtrl
{
public:
    TWBasicCtrl() = default;
    TWBasicCtrl(const TWBasicCtrl &) = delete;
    TWBasicCtrl &operator=(const TWBasicCtrl &) = delete;
    virtual ~TWBasicCtrl() = default;

    QString Name; // the component name of the band or control

    // version is the document stream's; no element layout depends on it.
    virtual void ReadFromStream(int version, QIODevice &stream);
    virtual void WriteToStream(QIODevice &stream) const;
    // Whether the live control still has every recorded property.  Strings
    // compare exactly, lengths within 0.1 mm, fonts by name, size, colour
    // and style, looks and pictures by content.
    virtual bool SameAs(const ReportComponent *control) const;
    virtual void GetFromControl(const ReportComponent *control);
    virtual void ApplyToControl(ReportComponent *control) const;
    virtual void Assign(const TWBasicCtrl *source);
    virtual void GetFromCellStyle(const TCellStyle *style) { Q_UNUSED(style) }
    virtual void ApplyToCellStyle(TCellStyle *style) const { Q_UNUSED(style) }
    // A new empty element of the same class.
    virtual std::unique_ptr<TWBasicCtrl> create() const;

    // A new element of the same class holding the same values.
    std::unique_ptr<TWBasicCtrl> clone() const;
};

// On a band: the band's height, frame and enabled flag; Width is not
// recorded from a band and applying it changes nothing (a band spans the
// report's printable width).
class TWFrameCtrl : public TWBasicCtrl
{
public:
    double Height = 0; // millimetres
    double Width = 0;
    bool Enabled = true;
    TOvFrame Frame;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    void GetFromCellStyle(const TCellStyle *style) override;
    void ApplyToCellStyle(TCellStyle *style) const override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWCustomBand : public TWFrameCtrl
{
public:
    TColor Color = 0;
    bool ForceNewColumn = false;
    bool ForceNewPage = false;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    void GetFromCellStyle(const TCellStyle *style) override;
    void ApplyToCellStyle(TCellStyle *style) const override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

// A band's gradient lives only in streams and style transfers: bands of the
// report have none.
class TWGradientBand : public TWCustomBand
{
public:
    TGradPower GradPower;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    void Assign(const TWBasicCtrl *source) override;
    void GetFromCellStyle(const TCellStyle *style) override;
    void ApplyToCellStyle(TCellStyle *style) const override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWBand : public TWGradientBand
{
public:
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWChild : public TWGradientBand
{
public:
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWGroup : public TWGradientBand
{
public:
    QString Expression;
    bool ReprintOnNewPage = false;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWPrintable : public TWFrameCtrl
{
public:
    QString ParentName; // the band the control sits in
    double Left = 0;
    double Top = 0;
    int ZOrder = 0; // index among the band's controls, -1 without a band

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWGraph : public TWPrintable
{
public:
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWGradCtrl : public TWPrintable
{
public:
    TGradPower GradPower;
    bool Transparent = false;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    void GetFromCellStyle(const TCellStyle *style) override;
    void ApplyToCellStyle(TCellStyle *style) const override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

// Curve and ShadowWidth are stored in 16 bits (their low 16 bits, read back
// with the sign).  BrushColor and BrushStyle are the rectangle's own brush;
// ShadowColor and ShadowStyle its shadow's.
class TWShadowRect : public TWGradCtrl
{
public:
    TColor Color = 0;
    TColor BrushColor = 0;
    TColor PenColor = 0;
    int Curve = 0;
    int ShadowWidth = 0;
    bool Rounded = false;
    dorvane::BrushStyle BrushStyle = dorvane::BrushStyle::Solid;
    qint32 PenWidth = 0;
    int PenMode = 0; // one of the 16 raster pen modes, kept as a number
    dorvane::PenStyle PenStyle = dorvane::PenStyle::Solid;
    TColor ShadowColor = 0;
    dorvane::BrushStyle ShadowStyle = dorvane::BrushStyle::Solid;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    void GetFromCellStyle(const TCellStyle *style) override;
    void ApplyToCellStyle(TCellStyle *style) const override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWCustomLabel : public TWGradCtrl
{
public:
    TArtPower ArtPower;
    bool AutoStretch = false;
    bool AutoSize = false;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    void GetFromCellStyle(const TCellStyle *style) override;
    void ApplyToCellStyle(TCellStyle *style) const override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWLabel : public TWCustomLabel
{
public:
    QString Caption; // a long string: cut at 65,535 bytes

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWDBText : public TWCustomLabel
{
public:
    QString Mask;
    QString DataField;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWSysData : public TWCustomLabel
{
public:
    SysDataKind Data = SysDataKind::Time;
    QString Text;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWExpr : public TWCustomLabel
{
public:
    bool ResetAfterPrint = false;
    QString Expression;
    QString Mask;
    QString Caption;
    // The expression's master while the report it was recorded from
    // exists; never stored, so an element read from a stream has none (the
    // report's data set).
    const ReportData *Master = nullptr;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWRTF : public TWGradCtrl
{
public:
    TColor Color = colors::clWhite;
    bool AutoStretch = false;
    TextAlignment Alignment = TextAlignment::Left;
    FontSpec Font;
    QStringList Lines;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    void GetFromCellStyle(const TCellStyle *style) override;
    void ApplyToCellStyle(TCellStyle *style) const override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWDBRTF : public TWGradCtrl
{
public:
    TColor Color = colors::clWhite;
    bool AutoStretch = false;
    QString DataField;
    TextAlignment Alignment = TextAlignment::Left;
    FontSpec Font;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    void GetFromCellStyle(const TCellStyle *style) override;
    void ApplyToCellStyle(TCellStyle *style) const override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWShape : public TWGradCtrl
{
public:
    TColor BrushColor = 0;
    dorvane::BrushStyle BrushStyle = dorvane::BrushStyle::Solid;
    TColor PenColor = 0;
    dorvane::PenStyle PenStyle = dorvane::PenStyle::Solid;
    ShapeKind Shape = ShapeKind::Rectangle;
    int PenMode = 0;
    qint32 PenWidth = 0;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

// DataField is recorded from a data check box, compared with one that has a
// field, and applied only to one that has a field.  A name its data set
// does not know leaves the check box without a field and marks the element
// stale, so that a report whose data changed still prints.
class TWChkBox : public TWGradCtrl
{
public:
    bool DrawFrame = false;
    QString TrueValue;
    QString FalseValue;
    QString DataField;
    TColor CheckColor = 0;
    TColor BackColor = 0;

    // Whether the last ApplyToControl found DataField unknown.
    bool stale() const { return m_stale; }

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    void GetFromCellStyle(const TCellStyle *style) override;
    void ApplyToCellStyle(TCellStyle *style) const override;
    std::unique_ptr<TWBasicCtrl> create() const override;

private:
    mutable bool m_stale = false;
};

class TWImage : public TWGradCtrl
{
public:
    bool Center = false;
    bool Stretch = false;
    bool AutoSize = false;
    dorvane::Picture Picture;
    TColor Color = colors::clWhite;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    void GetFromCellStyle(const TCellStyle *style) override;
    void ApplyToCellStyle(TCellStyle *style) const override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

class TWDBImage : public TWGradCtrl
{
public:
    bool Center = false;
    bool Stretch = false;
    QString DataField;
    TColor Color = 0;

    void ReadFromStream(int version, QIODevice &stream) override;
    void WriteToStream(QIODevice &stream) const override;
    bool SameAs(const ReportComponent *control) const override;
    void GetFromControl(const ReportComponent *control) override;
    void ApplyToControl(ReportComponent *control) const override;
    void Assign(const TWBasicCtrl *source) override;
    void GetFromCellStyle(const TCellStyle *style) override;
    void ApplyToCellStyle(TCellStyle *style) const override;
    std::unique_ptr<TWBasicCtrl> create() const override;
};

// A new empty element for a code, or none for a code outside 0 to 19.
std::unique_ptr<TWBasicCtrl> CreateElement(int code);
// The class name of a code ("TWLabel" for 9); empty for any other code.
QString ElementClassName(int code);
// The code of the element's exact class (a subclass has none): 0 to 19, or
// ElementKind::None.
int ElementKindOf(const TWBasicCtrl *element);
// The code of a live control's exact class: bands give 5, group header
// bands 6 and child bands 7; a control of no element class (a plain check
// box, a value decoder) gives ElementKind::None.
int ElementKindOfControl(const ReportComponent *control);
// A new control of the code's class, owned by the report and not yet in a
// band; none for codes 0, 1 and anything above 19.  Text and image
// controls start without auto size; data-aware ones read the report's data
// set.
ReportComponent *CreateControlOfKind(Report *report, int code);

using ElementList = std::vector<std::unique_ptr<TWBasicCtrl>>;

// int32 count, then per element its int32 code (masked to 7 bits) and its
// bytes.
void WriteElements(const ElementList &list, QIODevice &stream);
// Appends the elements stored in the stream to list.  A damaged or
// truncated list raises StreamError and adds nothing.
void ReadElements(ElementList &list, int version, QIODevice &stream);

// References into a style holder (a cell style or an element) for the parts
// of a look it has; the property windows show and edit a style through them
// on a sample label.  A holder fills only the references it has the field
// for.
struct LookRefs
{
    TOvFrame *frame = nullptr;
    TArtPower *textLook = nullptr;
    TGradPower *gradient = nullptr;
    FontSpec *font = nullptr;
    bool *transparent = nullptr;
    bool *autoSize = nullptr;
    bool *enabled = nullptr;
    bool *autoStretch = nullptr;
    TColor *color = nullptr;

    static LookRefs of(TCellStyle &style);
    static LookRefs of(TWBasicCtrl *element);
    // A print group's band style: frame, enabled flag, colour and gradient.
    // Bands of a report have no gradient; a band style's gradient paints
    // the label the report factory puts behind the band's cells.
    static LookRefs ofBandStyle(TWGradientBand &band);

    // Shows the look on a sample label: the text look, the frame, the
    // gradient, the font, the flags, and last the colour, which wins over
    // the text look's.
    void applyTo(TOvQRLabel &label) const;
    // Takes the label's look back into the filled references.
    void takeFrom(const TOvQRLabel &label) const;
};

} // namespace dorvane
