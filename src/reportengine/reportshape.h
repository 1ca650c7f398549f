#pragma once

#include "reportengine/graphicstyles.h"
#include "reportengine/reportprintable.h"

namespace dorvane {

enum class ShapeKind { Rectangle, Circle, VertLine, HorzLine, TopAndBottom, RightAndLeft };

// A rectangle, ellipse or lines drawn with the shape's pen and brush.
class ReportShape : public ReportPrintable
{
    Q_OBJECT

public:
    explicit ReportShape(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportShape"); }

    ShapeKind shape = ShapeKind::Rectangle;
    TColor penColor = colors::clBlack;
    int penWidth = 1;
    PenStyle penStyle = PenStyle::Solid;
    TColor brushColor = colors::clWhite;
    BrushStyle brushStyle = BrushStyle::Solid;

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

    // The figure inside the area, inset by half the pen width.
    void drawShape(QPainter &painter, const QRect &area) const;
};

} // namespace dorvane
