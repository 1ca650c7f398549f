#pragma once

#include "report/ovlook.h"
#include "reportengine/graphicstyles.h"
#include "reportengine/reportshape.h"

namespace dorvane {

// On screen the client area starts inside the drawn left and top frame
// sides; on paper it is the control's whole rectangle.
QRect ovDrawingArea(const QRect &area, const TOvFrame &frame, const PaintOptions &options);

// A pen's raster operation is one of 16 (0 to 15); raises Error for any
// other, which a stored design could not hold.
int checkedPenMode(int mode);

class TOvQRShape : public ReportShape, public OvLook
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool useGradient READ useGradient WRITE setUseGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient gradient READ gradient WRITE setGradient NOTIFY changed)
    Q_PROPERTY(int penMode READ penMode WRITE setPenMode NOTIFY changed)

public:
    explicit TOvQRShape(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRShape"); }
    // The raster operation of the pen, kept as its number; drawing always
    // copies the pen.
    int penMode() const { return m_penMode; }
    void setPenMode(int v) { ReportShape::assign(m_penMode, checkedPenMode(v)); }

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

private:
    int m_penMode = 4; // copy
};

// A rectangle over a shadow offset down and right, optionally rounded.
class TOvQRShadowRect : public ReportPrintable, public OvLook
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool useGradient READ useGradient WRITE setUseGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient gradient READ gradient WRITE setGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TColor brushColor READ brushColor WRITE setBrushColor NOTIFY changed)
    Q_PROPERTY(dorvane::BrushStyle brushStyle READ brushStyle WRITE setBrushStyle NOTIFY changed)
    Q_PROPERTY(dorvane::TColor penColor READ penColor WRITE setPenColor NOTIFY changed)
    Q_PROPERTY(int penWidth READ penWidth WRITE setPenWidth NOTIFY changed)
    Q_PROPERTY(dorvane::PenStyle penStyle READ penStyle WRITE setPenStyle NOTIFY changed)
    Q_PROPERTY(int penMode READ penMode WRITE setPenMode NOTIFY changed)
    Q_PROPERTY(dorvane::TColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY changed)
    Q_PROPERTY(dorvane::BrushStyle shadowStyle READ shadowStyle WRITE setShadowStyle NOTIFY changed)
    Q_PROPERTY(int curve READ curve WRITE setCurve NOTIFY changed)
    Q_PROPERTY(int shadowWidth READ shadowWidth WRITE setShadowWidth NOTIFY changed)
    Q_PROPERTY(bool rounded READ rounded WRITE setRounded NOTIFY changed)

public:
    explicit TOvQRShadowRect(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRShadowRect"); }

    TColor brushColor() const { return m_brushColor; }
    void setBrushColor(TColor v) { ReportPrintable::assign(m_brushColor, v); }
    BrushStyle brushStyle() const { return m_brushStyle; }
    void setBrushStyle(BrushStyle v) { ReportPrintable::assign(m_brushStyle, v); }
    TColor penColor() const { return m_penColor; }
    void setPenColor(TColor v) { ReportPrintable::assign(m_penColor, v); }
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int v) { ReportPrintable::assign(m_penWidth, v); }
    PenStyle penStyle() const { return m_penStyle; }
    void setPenStyle(PenStyle v) { ReportPrintable::assign(m_penStyle, v); }
    // The pen's raster operation, kept as its number; drawing always copies.
    int penMode() const { return m_penMode; }
    void setPenMode(int v) { ReportPrintable::assign(m_penMode, checkedPenMode(v)); }
    TColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(TColor v) { ReportPrintable::assign(m_shadowColor, v); }
    BrushStyle shadowStyle() const { return m_shadowStyle; }
    void setShadowStyle(BrushStyle v) { ReportPrintable::assign(m_shadowStyle, v); }
    int curve() const { return m_curve; } // corner curve in screen pixels
    void setCurve(int v) { ReportPrintable::assign(m_curve, v); }
    int shadowWidth() const { return m_shadowWidth; } // pixels of the target
    void setShadowWidth(int v) { ReportPrintable::assign(m_shadowWidth, v); }
    bool rounded() const { return m_rounded; }
    void setRounded(bool v) { ReportPrintable::assign(m_rounded, v); }

    // Forms of older versions store "Visible"; it is the enabled flag.
    void setVisible(bool visible) { setEnabled(visible); }

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

private:
    TColor m_brushColor = colors::clWhite;
    BrushStyle m_brushStyle = BrushStyle::Solid;
    TColor m_penColor = colors::clBlack;
    int m_penWidth = 1;
    PenStyle m_penStyle = PenStyle::Solid;
    int m_penMode = 4; // copy
    TColor m_shadowColor = colors::clGray;
    BrushStyle m_shadowStyle = BrushStyle::Solid;
    int m_curve = 10;
    int m_shadowWidth = 4;
    bool m_rounded = true;
};

} // namespace dorvane
