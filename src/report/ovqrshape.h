#pragma once

#include "report/ovlook.h"
#include "reportengine/graphicstyles.h"
#include "reportengine/reportshape.h"

namespace dorvane {

// On screen the client area starts inside the drawn left and top frame
// sides; on paper it is the control's whole rectangle.
QRect ovDrawingArea(const QRect &area, const TOvFrame &frame, const PaintOptions &options);

class TOvQRShape : public ReportShape, public OvLook
{
    Q_OBJECT

public:
    explicit TOvQRShape(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRShape"); }

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;
};

// A rectangle over a shadow offset down and right, optionally rounded.
class TOvQRShadowRect : public ReportPrintable, public OvLook
{
    Q_OBJECT

public:
    explicit TOvQRShadowRect(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRShadowRect"); }

    TColor brushColor = colors::clWhite;
    BrushStyle brushStyle = BrushStyle::Solid;
    TColor penColor = colors::clBlack;
    int penWidth = 1;
    PenStyle penStyle = PenStyle::Solid;
    TColor shadowColor = colors::clGray;
    BrushStyle shadowStyle = BrushStyle::Solid;
    int curve = 10;      // corner curve in screen pixels
    int shadowWidth = 4; // pixels of the target
    bool rounded = true;

    // Forms of older versions store "Visible"; it is the enabled flag.
    void setVisible(bool visible) { enabled = visible; }

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;
};

} // namespace dorvane
