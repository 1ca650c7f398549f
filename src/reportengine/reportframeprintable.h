#pragma once

#include "reportengine/reportframe.h"
#include "reportengine/reportprintable.h"

namespace dorvane {

// A plain printable that draws nothing but its frame: the control a
// recorded plain printable is rebuilt as.
class ReportFramePrintable : public ReportPrintable
{
    Q_OBJECT
    Q_PROPERTY(dorvane::ReportFrame frame READ frame WRITE setFrame NOTIFY changed)

public:
    explicit ReportFramePrintable(Report *owner = nullptr) : ReportPrintable(owner) {}
    QString className() const override { return QStringLiteral("ReportFramePrintable"); }

    const ReportFrame &frame() const { return m_frame; }
    void setFrame(const ReportFrame &v) { assign(m_frame, v); }

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

private:
    ReportFrame m_frame;
};

} // namespace dorvane
