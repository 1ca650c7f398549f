#pragma once

#include "report/reportelements.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace dorvane {

class TOvQRLabel;

// The two look windows: the one of text cells and text controls (font,
// art text, alignment and the flags) and the smaller one of everything
// else (frame, colour, gradient, enabled, transparency).
enum class LookWindow : int { Text, Gradient };

// The part of a look a control edits; it shows only when the look
// references carry that part.
enum class LookPart {
    Frame,
    TextLook,
    Gradient,
    Font,
    Transparent,
    AutoSize,
    Enabled,
    AutoStretch,
    Color
};

// One control of a look window, bound by name to a property of the sample
// label: "artStyle", or a part of a property's value after a dot
// ("frame.width").  A check on a set property stands for one bit of it.
struct LookControl
{
    enum class Kind {
        Check,    // a boolean, or one bit of a set
        Spin,     // a whole number from min to max
        Choice,   // one of the captions, each standing for a value
        Color,    // a colour panel and its button
        Font,     // a button: the font window
        Gradient, // a button: the gradient editor
        Image     // a button: a picture file read as a bitmap
    };
    QString name;
    QString caption;
    QString group; // the box it sits in ("Frame ", "Text style"), or none
    Kind kind = Kind::Check;
    QByteArray property;
    int bit = 0; // Check on a set: the bit
    QStringList choices;
    QVariantList values; // Choice: the value each caption stands for
    int min = 0;
    int max = 0;
    LookPart part = LookPart::Frame;
    QString hint;
};

// A look window without its widgets: a sample label showing the look the
// references point at, and the controls that edit it.  Every control reads
// and writes the sample through the property it names; a change shows on
// the sample at once, and only accept() writes the sample's look back into
// the references.  The font, the gradients and the picture are edited on
// copies that the window hands back with setValue when its own window
// closed with OK.
class LookEditor
{
public:
    LookEditor(const LookRefs &refs, LookWindow window);
    ~LookEditor();
    LookEditor(const LookEditor &) = delete;
    LookEditor &operator=(const LookEditor &) = delete;

    LookWindow window() const { return m_window; }
    const LookRefs &refs() const { return m_refs; }
    TOvQRLabel &sample() { return *m_sample; }
    const TOvQRLabel &sample() const { return *m_sample; }

    // "Visual properties", both windows.
    static QString windowCaption() { return QStringLiteral("Visual properties"); }
    // The window for a control of this element code: the text window for
    // labels, data texts, system data and expressions, the other for the
    // rest.
    static LookWindow windowFor(int elementKind);

    // The controls of the window whose part the references carry, in the
    // window's order.
    const std::vector<LookControl> &controls() const { return m_controls; }
    const LookControl *control(const QString &name) const;
    bool has(const QString &name) const { return control(name) != nullptr; }

    // A control's value as the sample has it: a check a bool, a spin an
    // int, a choice the index of its caption (-1 for a value it does not
    // list), a colour a TColor, the buttons the font, gradient or picture.
    // Raises Error for a name the window does not show.
    QVariant value(const QString &name) const;
    // Gives the sample a control's value; raises Error for a value the
    // control does not take (a spin out of range, a choice index outside
    // its list, a value of another type).
    void setValue(const QString &name, const QVariant &value);

    // A sample's caption: the name of its font over a second line.
    static QString sampleCaption(const FontSpec &font);
    // Shows the look on a sample label; a look without a transparency flag
    // (a band's) shows opaque, as the report paints it.
    static void showOn(TOvQRLabel &sample, const LookRefs &refs);

    // The sample's look into the references.
    void accept();

private:
    bool carries(LookPart part) const;
    void recaption();

    LookRefs m_refs;
    LookWindow m_window;
    std::unique_ptr<TOvQRLabel> m_sample;
    std::vector<LookControl> m_controls;
};

} // namespace dorvane
