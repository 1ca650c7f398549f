#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QVector>
#include <variant>

namespace dorvane {

// The recorded drawing of one page, in logical pixels (reportunits::kDpi).
// State changes and drawing calls are kept in the order the painter made
// them, so that replaying them on any painter draws the same page.
namespace pageop {
struct Transform
{
    QTransform transform;
};
struct Pen
{
    QPen pen;
};
struct Brush
{
    QBrush brush;
};
struct BrushOrigin
{
    QPointF origin;
};
struct Background
{
    Qt::BGMode mode = Qt::TransparentMode;
    QBrush brush;
};
struct Clip
{
    bool enabled = false; // false: clipping switched off
    bool hasPath = false; // false: only the switch changed
    QPainterPath path;
    Qt::ClipOperation operation = Qt::ReplaceClip;
};
struct Hints
{
    int hints = 0;
};
struct Opacity
{
    double opacity = 1.0;
};
struct Path
{
    QPainterPath path;
};
struct Polygon
{
    QPolygonF points;
    int mode = 0; // QPaintEngine::PolygonDrawMode
};
struct Rects
{
    QVector<QRectF> rects;
};
struct Lines
{
    QVector<QLineF> lines;
};
struct Ellipse
{
    QRectF rect;
};
struct Points
{
    QVector<QPointF> points;
};
struct Image
{
    QRectF target;
    QImage image;
    QRectF source;
};
struct Tiled
{
    QRectF target;
    QImage image;
    QPointF offset;
};
struct Text
{
    QPointF baseline;
    QString text;
    int font = 0; // index into Page::fonts
};
} // namespace pageop

using PageOp =
    std::variant<pageop::Transform, pageop::Pen, pageop::Brush, pageop::BrushOrigin,
                 pageop::Background, pageop::Clip, pageop::Hints, pageop::Opacity, pageop::Path,
                 pageop::Polygon, pageop::Rects, pageop::Lines, pageop::Ellipse, pageop::Points,
                 pageop::Image, pageop::Tiled, pageop::Text>;

// A printed text with its place on the page, captured while the page was
// laid out; the CSV and HTML exports are made from these.
struct TextRun
{
    QRectF rect; // logical pixels
    QString text;
    int alignment = Qt::AlignLeft;
    int fontPixelSize = 0;
    bool bold = false;
    bool operator==(const TextRun &) const = default;
};

class Page
{
public:
    QSize size; // logical pixels
    QVector<PageOp> ops;
    QVector<QFont> fonts;
    QVector<TextRun> texts;

    int fontIndex(const QFont &font);
    // Draws the page on a painter whose coordinates are the page's logical
    // pixels; the painter's own transform is kept as the base.
    void replay(QPainter &painter) const;
};

} // namespace dorvane
