#pragma once

#include "report/ovframe.h"
#include "reportengine/reportchart.h"

namespace dorvane {

// The chart holder with the program's frame drawn over the chart.
class TOvQRChart : public ReportChart
{
    Q_OBJECT
    Q_PROPERTY(dorvane::TOvFrame frame READ frame WRITE setFrame NOTIFY changed)

public:
    explicit TOvQRChart(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRChart"); }

    const TOvFrame &frame() const { return m_frame; }
    void setFrame(const TOvFrame &v) { assign(m_frame, v); }

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;

private:
    TOvFrame m_frame;
};

} // namespace dorvane
