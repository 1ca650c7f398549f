/*
 * Declares the static and data-bound rich text controls, each an engine rich text class joined
 * with OvLook and painted by paintOvRichText. Each class publishes the look's frame and gradient
 * settings as properties.
 */
#pragma once

#include "report/ovlook.h"
#include "reportengine/reportrichtext.h"

namespace dorvane {

class TOvQRRichText : public ReportRichText, public OvLook
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool useGradient READ useGradient WRITE setUseGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient gradient READ gradient WRITE setGradient NOTIFY changed)

public:
    // Makes the control its own look host, so frame and gradient changes are reported to it.
    explicit TOvQRRichText(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRRichText"); }

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;
};

class TOvQRDBRichText : public ReportDBRichText, public OvLook
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)
    Q_PROPERTY(bool useGradient READ useGradient WRITE setUseGradient NOTIFY changed)
    Q_PROPERTY(dorvane::TOvGradient gradient READ gradient WRITE setGradient NOTIFY changed)

public:
    explicit TOvQRDBRichText(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRDBRichText"); }

    // Same drawing as the static control; passing *this as a ReportRichText requires the engine's
    // data-bound class to derive from it.
    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;
};

// Background, the text (moved off the drawn left and top frame sides on
// paper), then the frame.
void paintOvRichText(QPainter &painter, const QRect &area, ReportRichText &control,
                     const OvLook &look, const PaintOptions &options);

} // namespace dorvane
