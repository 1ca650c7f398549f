#pragma once

#include "report/ovframe.h"
#include "reportengine/reportchart.h"

namespace dorvane {

// The chart holder with the program's frame drawn over the chart.
class TOvQRChart : public ReportChart
{
    Q_OBJECT

public:
    explicit TOvQRChart(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("TOvQRChart"); }

    TOvFrame frame;

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;
};

} // namespace dorvane
