#pragma once

#include "reportengine/graphicstyles.h"
#include "reportengine/reportprintable.h"

namespace dorvane {

enum class ShapeKind { Rectangle, Circle, VertLine, HorzLine, TopAndBottom, RightAndLeft };

// A rectangle, ellipse or lines drawn with the shape's pen and brush.
class ReportShape : public ReportPrintable
{
    Q_OBJECT
    Q_PROPERTY(dorvane::ShapeKind shape READ shape WRITE setShape NOTIFY changed)
    Q_PROPERTY(dorvane::TColor penColor READ penColor WRITE setPenColor NOTIFY changed)
    Q_PROPERTY(int penWidth READ penWidth WRITE setPenWidth NOTIFY changed)
    Q_PROPERTY(dorvane::PenStyle penStyle READ penStyle WRITE setPenStyle NOTIFY changed)
    Q_PROPERTY(dorvane::TColor brushColor READ brushColor WRITE setBrushColor NOTIFY changed)
    Q_PROPERTY(dorvane::BrushStyle brushStyle READ brushStyle WRITE setBrushStyle NOTIFY changed)

public:
    explicit ReportShape(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportShape"); }

    ShapeKind shape() const { return m_shape; }
    void setShape(ShapeKind v) { assign(m_shape, v); }
    TColor penColor() const { return m_penColor; }
    void setPenColor(TColor v) { assign(m_penColor, v); }
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int v) { assign(m_penWidth, v); }
    PenStyle penStyle() const { return m_penStyle; }
    void setPenStyle(PenStyle v) { assign(m_penStyle, v); }
    TColor brushColor() const { return m_brushColor; }
    void setBrushColor(TColor v) { assign(m_brushColor, v); }
    BrushStyle brushStyle() const { return m_brushStyle; }
    void setBrushStyle(BrushStyle v) { assign(m_brushStyle, v); }

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

    // The figure inside the area, inset by half the pen width.
    void drawShape(QPainter &painter, const QRect &area) const;

private:
    ShapeKind m_shape = ShapeKind::Rectangle;
    TColor m_penColor = colors::clBlack;
    int m_penWidth = 1;
    PenStyle m_penStyle = PenStyle::Solid;
    TColor m_brushColor = colors::clWhite;
    BrushStyle m_brushStyle = BrushStyle::Solid;
};

} // namespace dorvane
