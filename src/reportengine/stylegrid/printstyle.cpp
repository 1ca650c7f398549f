#include "reportengine/stylegrid/printstyle.h"

#include "common/errors.h"
#include "common/rounding.h"
#include "common/streams.h"
#include "reportengine/reportunits.h"

#include <QBuffer>
#include <QPainter>
#include <cmath>

namespace dorvane {

StyleMeasurer::StyleMeasurer(double dpi) : m_dpi(dpi) {}

const StyleMeasurer::Entry &StyleMeasurer::entry(const FontSpec &font) const
{
    // A sheet uses a handful of fonts, asked for over and over in a row.
    if (m_last >= 0 && m_fonts[size_t(m_last)].stored == font)
        return m_fonts[size_t(m_last)];
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].stored == font) {
            m_last = int(i);
            return m_fonts[i];
        }
    }
    const QFont f = reportFont(font, m_dpi);
    m_fonts.push_back(Entry{font, f, QFontMetrics(f)});
    m_last = int(m_fonts.size() - 1);
    return m_fonts.back();
}

QFont StyleMeasurer::font(const FontSpec &font) const
{
    return entry(font).qtFont;
}

int StyleMeasurer::textWidth(const FontSpec &font, const QString &text) const
{
    return entry(font).metrics.horizontalAdvance(text);
}

int StyleMeasurer::textHeight(const FontSpec &font) const
{
    return entry(font).metrics.height();
}

int StyleMeasurer::ascent(const FontSpec &font) const
{
    return entry(font).metrics.ascent();
}

TPrintStyle::TPrintStyle()
{
    Font.name = QStringLiteral("Arial");
    Font.setSize(10);
    Font.color = colors::clBlack;
}

bool TPrintStyle::operator==(const TPrintStyle &o) const
{
    return WordWrap == o.WordWrap && Font == o.Font && HAlignment == o.HAlignment &&
           VAlignment == o.VAlignment && DataType == o.DataType && FrameStyle == o.FrameStyle &&
           LineWidth == o.LineWidth && LineColor == o.LineColor && CellShade == o.CellShade &&
           CellColor == o.CellColor && Width == o.Width && Height == o.Height &&
           StyleName == o.StyleName && picture == o.picture;
}

namespace {

// The ranges a stored style may hold: what the style editor can set.
constexpr int kMaxLineWidth = 5;
constexpr double kMaxSizeMm = 32767;
constexpr int kMaxFieldType = int(FieldType::Cursor);

qint32 readIn(QIODevice &stream, qint32 low, qint32 high)
{
    const qint32 v = ReadInt32(stream);
    if (v < low || v > high)
        throwStreamReadError();
    return v;
}

double readSize(QIODevice &stream)
{
    const double v = ReadDouble(stream);
    if (!std::isfinite(v) || v < 0 || v > kMaxSizeMm)
        throwStreamReadError();
    return v;
}

} // namespace

void TPrintStyle::write(QIODevice &stream) const
{
    WriteFont(Font, stream);
    WriteInt32(HAlignment, stream);
    WriteInt32(int(VAlignment), stream);
    WriteInt32(FrameStyle, stream);
    WriteInt32(LineWidth, stream);
    WriteInt32(LineColor, stream);
    WriteInt32(CellShade, stream);
    WriteInt32(CellColor, stream);
    WriteDouble(Width, stream);
    WriteDouble(Height, stream);
    WriteInt32(int(DataType), stream);
}

void TPrintStyle::read(QIODevice &stream)
{
    // Everything is read into a copy first: a damaged record changes nothing.
    TPrintStyle s = *this;
    ReadFont(s.Font, stream);
    s.HAlignment = readIn(stream, Left, Center);
    s.VAlignment = TMyVAlignment(readIn(stream, 0, 2));
    s.FrameStyle = readIn(stream, 0, FrameLeft | FrameRight | FrameUpper | FrameLower);
    s.LineWidth = readIn(stream, 1, kMaxLineWidth);
    s.LineColor = ReadInt32(stream);
    s.CellShade = readIn(stream, 0, 100);
    s.CellColor = ReadInt32(stream);
    s.Width = readSize(stream);
    s.Height = readSize(stream);
    s.DataType = FieldType(readIn(stream, 0, kMaxFieldType));
    *this = std::move(s);
}

QByteArray TPrintStyle::toBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return bytes;
}

void TPrintStyle::fromBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TPrintStyle s = *this;
    s.read(buffer);
    if (!buffer.atEnd())
        throwStreamReadError();
    *this = std::move(s);
}

void TPrintStyle::PaintCell(QPainter &painter, const StyleMeasurer &measurer, bool trim, int x,
                            int y, int w, int h, const QString &text, int frames) const
{
    if (frames < 0)
        frames = FrameStyle;
    if (!picture.isEmpty()) {
        picture.draw(painter, QRectF(x, y, w, h), false);
        return;
    }
    const int s = lineThickness();
    const int sLeft = frames & FrameLeft ? s : 0;
    const int sRight = frames & FrameRight ? s : 0;
    const int sUpper = frames & FrameUpper ? s : 0;
    const int sLower = frames & FrameLower ? s : 0;
    const QRect area(x, y, w, h + 1);
    if (CellColor != kTransparent)
        painter.fillRect(area, toQColor(CellColor));

    if (!text.isEmpty() && text != QLatin1String(" ")) {
        const QString t = trim ? text.trimmed() : text;
        const int tw = measurer.textWidth(Font, t);
        const int th = measurer.textHeight(Font);
        int placeWidth = w;
        if (trim) {
            placeWidth -= 4;
            // An italic text leans out of its advance width.
            if (Font.italic)
                placeWidth -= int(roundHalfEven(th * 0.1));
        }
        int tx = x + sLeft + 2;
        if (HAlignment == Right)
            tx = x + placeWidth - tw - sRight - 2;
        else if (HAlignment == Center)
            tx = x + sLeft + (placeWidth - sLeft - sRight - tw) / 2;
        if (tw > placeWidth - sLeft - sRight)
            tx = x + sLeft;
        int ty = y + (h - th) / 2;
        if (VAlignment == TMyVAlignment::Upper)
            ty = y + sUpper;
        else if (VAlignment == TMyVAlignment::Lower)
            ty = y + h - th - sLower;
        if (th > h - sUpper - sLower)
            ty = y + sUpper;

        // Clipping costs every page a state change: only a text that would
        // leave the area gets it.
        const bool clip = WordWrap || tx < x || tx + tw > x + w || ty < y || ty + th > y + h + 1;
        if (clip) {
            painter.save();
            painter.setClipRect(area, Qt::IntersectClip);
        }
        painter.setFont(measurer.font(Font));
        painter.setPen(toQColor(Font.color));
        if (WordWrap) {
            const int align = HAlignment == Right    ? Qt::AlignRight
                              : HAlignment == Center ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
            const QRect box(x + sLeft + 2, ty, std::max(0, w - sLeft - sRight - 4),
                            y + h - ty - sLower);
            painter.drawText(box, align | Qt::AlignTop | Qt::TextWordWrap, t);
        } else {
            painter.drawText(QPoint(tx, ty + measurer.ascent(Font)), t);
        }
        if (clip)
            painter.restore();
    }

    if (LineColor != kTransparent && s > 0) {
        const QColor line = toQColor(LineColor);
        if (frames & FrameLeft)
            painter.fillRect(QRect(x, y, s, h), line);
        if (frames & FrameUpper)
            painter.fillRect(QRect(x, y, w, s), line);
        if (frames & FrameLower)
            painter.fillRect(QRect(x, y + h, w, s), line);
        if (frames & FrameRight)
            painter.fillRect(QRect(x + w, y, s, h + s), line);
    }
}

StyleTypeItem styleTypeItem(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return StyleTypeItem::String;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::BCD:
        return StyleTypeItem::Integer;
    case FieldType::Boolean:
        return StyleTypeItem::Boolean;
    case FieldType::Float:
        return StyleTypeItem::Float;
    case FieldType::Currency:
        return StyleTypeItem::Currency;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return StyleTypeItem::DateTime;
    default:
        return StyleTypeItem::Other;
    }
}

FieldType fieldTypeOfItem(StyleTypeItem item, FieldType current)
{
    switch (item) {
    case StyleTypeItem::String:
        return FieldType::String;
    case StyleTypeItem::Float:
        return FieldType::Float;
    case StyleTypeItem::Integer:
        return FieldType::Integer;
    case StyleTypeItem::Currency:
        return FieldType::Currency;
    case StyleTypeItem::DateTime:
        return FieldType::DateTime;
    case StyleTypeItem::Boolean:
        return FieldType::Boolean;
    case StyleTypeItem::Other:
        break;
    }
    return current;
}

} // namespace dorvane
