#pragma once

#include "report/ovlook.h"
#include "reportengine/reportimage.h"

namespace dorvane {

// Draws a picture the way the program's image controls do: background,
// the picture in the area left by the right and bottom frame strips, the
// frame.  Transparent pictures without alpha lose the colour of their
// bottom-left pixel.
void paintOvImage(QPainter &painter, const QRect &area, const QImage &image, const OvLook &look,
                  TColor color, bool transparent, bool stretch, bool center,
                  const PaintOptions &options);

class TOvQRImage : public ReportImage, public OvLook
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool useGradient READ useGradient WRITE setUseGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient gradient READ gradient WRITE setGradient NOTIFY changed)

public:
    explicit TOvQRImage(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRImage"); }

    // With auto size and a picture, the bounds become the picture's size
    // plus the widths of the drawn frame sides.
    void setBounds(double left, double top, double width, double height) override;
    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;
};

class TOvQRDBImage : public ReportDBImage, public OvLook
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool useGradient READ useGradient WRITE setUseGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient gradient READ gradient WRITE setGradient NOTIFY changed)

public:
    explicit TOvQRDBImage(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRDBImage"); }

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;
};

} // namespace dorvane
