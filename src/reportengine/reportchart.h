#pragma once

#include "common/colors.h"
#include "reportengine/reportprintable.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

class QPainter;

namespace dorvane {

enum class SeriesType { Line, Area, Point, Bar, HorizBar, Pie };
enum class PointerStyle {
    Rectangle,
    Circle,
    Triangle,
    DownTriangle,
    Cross,
    DiagCross,
    Star,
    Diamond,
    SmallDot
};
enum class MarksStyle { Value, Percent, Label, LabelPercent, LabelValue };

struct ChartPoint
{
    double x = 0;
    double y = 0;
    QString label;
    bool hasX = false;
};

// One series of a chart: its kind, look and points.
class ChartSeries
{
public:
    explicit ChartSeries(SeriesType type = SeriesType::Bar) : type(type) {}

    SeriesType type;
    QString title;
    TColor color = colors::clDefault; // clDefault: the chart picks one
    bool marksVisible = false;
    MarksStyle marksStyle = MarksStyle::Value;
    QString valueFormat;        // number mask of marks
    bool pointerVisible = true; // line and point series
    PointerStyle pointerStyle = PointerStyle::Rectangle;
    int pointerSize = 4; // screen pixels
    TColor pointerColor = colors::clDefault;
    int barStyle = 0;            // drawn as plain bars
    bool explodeBiggest = false; // pie: the biggest slice stands out
    QVariant tag;

    const QVector<ChartPoint> &points() const { return m_points; }
    void addXY(double x, double y, const QString &label = QString());
    void add(double y, const QString &label = QString());
    void clear() { m_points.clear(); }

private:
    QVector<ChartPoint> m_points;
};

// The chart of a chart holder: series, axes, legend and background.  It is
// drawn with Qt Charts, laid out at screen size and scaled to the target so
// that its text keeps its proportions on paper.
class ReportChartModel
{
public:
    ReportChartModel();
    ~ReportChartModel();

    ChartSeries *addSeries(SeriesType type);
    void removeSeries(ChartSeries *series);
    void clearSeries(); // every series loses its points
    const std::vector<std::unique_ptr<ChartSeries>> &series() const { return m_series; }

    QString title;
    bool view3D = false;
    bool legendVisible = true;
    bool axesVisible = true;
    QString bottomAxisTitle;
    QString leftAxisTitle;
    bool leftAxisAutomaticMaximum = true;
    double leftAxisMaximum = 0;
    bool gradientVisible = false;
    TColor gradientStart = colors::clWhite;
    TColor gradientEnd = colors::clSilver;
    TColor backColor = colors::clWhite;

    void render(QPainter &painter, const QRectF &target, double dpi) const;

private:
    std::vector<std::unique_ptr<ChartSeries>> m_series;
};

// The chart holder printable.
class ReportChart : public ReportPrintable
{
    Q_OBJECT

public:
    explicit ReportChart(Report *owner = nullptr);
    QString className() const override { return QStringLiteral("ReportChart"); }

    ReportChartModel chart;

    void paint(QPainter &painter, const QRect &area, const PaintOptions &options) override;
};

} // namespace dorvane
