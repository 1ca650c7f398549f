#pragma once

#include "common/colors.h"
#include "common/fontspec.h"
#include "common/picture.h"
#include "engine/fieldtype.h"

#include <QFont>
#include <QFontMetrics>
#include <QIODevice>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace dorvane {

// Measures and makes the fonts of cell styles at one resolution: 96 dpi for
// a grid on screen, the report engine's logical resolution on paper.  A
// style's font is given in points, so the same text is wider in pixels on
// paper than on screen; every width and height of the style grid goes
// through one of these.
class StyleMeasurer
{
public:
    explicit StyleMeasurer(double dpi = 96.0);

    double dpi() const { return m_dpi; }
    QFont font(const FontSpec &font) const;
    int textWidth(const FontSpec &font, const QString &text) const;
    // The height of a line of the font, whatever the text.
    int textHeight(const FontSpec &font) const;
    int ascent(const FontSpec &font) const;

private:
    struct Entry
    {
        FontSpec stored;
        QFont qtFont;
        QFontMetrics metrics;
    };
    const Entry &entry(const FontSpec &font) const;

    double m_dpi;
    mutable std::vector<Entry> m_fonts;
    mutable int m_last = -1;
};

enum class TMyVAlignment : int { Upper = 0, Lower = 1, Middle = 2 };

// Frame sides of a cell style, as bits of FrameStyle.
enum FrameSide : int { FrameLeft = 1, FrameRight = 2, FrameUpper = 4, FrameLower = 8 };

// The look of a styled cell: font, alignments, frame, colours, word wrap,
// a size in millimetres for pictures.  LineColor and CellColor of -1 are
// transparent (no frame, no background).
class TPrintStyle
{
public:
    // Alignment values as stored: left, right, centre.
    enum HAlign : int { Left = 0, Right = 1, Center = 2 };
    static constexpr TColor kTransparent = -1;

    TPrintStyle();

    bool WordWrap = false;
    FontSpec Font;
    int HAlignment = Left;
    TMyVAlignment VAlignment = TMyVAlignment::Middle;
    FieldType DataType = FieldType::Unknown;
    int FrameStyle = 0;
    int LineWidth = 1;
    TColor LineColor = colors::clBlack;
    int CellShade = 0;
    TColor CellColor = colors::clWhite;
    double Width = 0;  // millimetres
    double Height = 0; // millimetres
    QString StyleName;
    // Drawn instead of text when set; not part of the binary form.
    Picture picture;

    // The binary form: font, int32 HAlignment, VAlignment, FrameStyle,
    // LineWidth, LineColor, CellShade, CellColor, double Width, Height,
    // int32 DataType.  Reading checks every value against its range and
    // raises StreamError for anything else, leaving the style as it was.
    void write(QIODevice &stream) const;
    void read(QIODevice &stream);
    QByteArray toBytes() const;
    void fromBytes(const QByteArray &bytes); // the bytes must be exactly one style

    // The frame's thickness: LineWidth, or 0 when the frame is transparent.
    int lineThickness() const { return LineColor == kTransparent ? 0 : LineWidth; }

    // Paints text into the area (x, y, w, h) of a painter whose pixels are
    // the measurer's: background, text placed by the alignments inside the
    // frame, then the frame sides of `frames` (FrameStyle unless given):
    // left and upper along their edges, lower below the bottom and right
    // beyond the right edge, so that neighbouring cells share them.  With
    // trim the text loses its surrounding blanks (the padding of PutText).
    void PaintCell(QPainter &painter, const StyleMeasurer &measurer, bool trim, int x, int y, int w,
                   int h, const QString &text, int frames = -1) const;

    bool operator==(const TPrintStyle &other) const;
};

// The style editor's "Data type" items: String, Float, Integer, Currency,
// Date & time, Boolean, Other.  The item a field type shows as, and the
// field type an item stores ("Other" keeps the type the style has).
enum class StyleTypeItem : int { String, Float, Integer, Currency, DateTime, Boolean, Other };
StyleTypeItem styleTypeItem(FieldType type);
FieldType fieldTypeOfItem(StyleTypeItem item, FieldType current);

} // namespace dorvane
