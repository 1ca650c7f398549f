#include "reportengine/reportchart.h"

#include "common/displayformat.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QHorizontalBarSeries>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <cmath>

namespace dorvane {

void ChartSeries::addXY(double x, double y, const QString &label)
{
    m_points.append({x, y, label, true});
}

void ChartSeries::add(double y, const QString &label)
{
    m_points.append({double(m_points.size()), y, label, false});
}

ReportChartModel::ReportChartModel() = default;
ReportChartModel::~ReportChartModel() = default;

ChartSeries *ReportChartModel::addSeries(SeriesType type)
{
    m_series.push_back(std::make_unique<ChartSeries>(type));
    return m_series.back().get();
}

void ReportChartModel::removeSeries(ChartSeries *series)
{
    std::erase_if(m_series, [series](const auto &s) { return s.get() == series; });
}

void ReportChartModel::clearSeries()
{
    for (auto &s : m_series)
        s->clear();
}

namespace {

// The classic chart palette, used for series without a colour of their own.
const QColor kPalette[] = {QColor(255, 0, 0),   QColor(0, 128, 0),     QColor(255, 255, 0),
                           QColor(0, 0, 255),   QColor(255, 255, 255), QColor(128, 128, 128),
                           QColor(255, 0, 255), QColor(0, 128, 128),   QColor(0, 0, 128),
                           QColor(128, 0, 0)};

QColor seriesColor(const ChartSeries &s, int index)
{
    if (s.color != colors::clDefault)
        return toQColor(s.color);
    return kPalette[index % std::size(kPalette)];
}

QString markText(const ChartSeries &s, const ChartPoint &p, double total)
{
    const QString value = s.valueFormat.isEmpty()
                              ? formatFloat(QString(), p.y, FormatSettings::standard())
                              : formatFloat(s.valueFormat, p.y, FormatSettings::standard());
    const QString percent = total != 0 ? formatFloat(QStringLiteral("0%"), p.y / total * 100,
                                                     FormatSettings::standard())
                                             .replace(QLatin1String("%"), QLatin1String(" %"))
                                       : QString();
    switch (s.marksStyle) {
    case MarksStyle::Percent:
        return percent;
    case MarksStyle::Label:
        return p.label.isEmpty() ? value : p.label;
    case MarksStyle::LabelPercent:
        return p.label + QLatin1Char(' ') + percent;
    case MarksStyle::LabelValue:
        return p.label + QLatin1Char(' ') + value;
    default:
        return value;
    }
}

QScatterSeries::MarkerShape markerShape(PointerStyle style)
{
    switch (style) {
    case PointerStyle::Circle:
    case PointerStyle::SmallDot:
        return QScatterSeries::MarkerShapeCircle;
    case PointerStyle::Triangle:
    case PointerStyle::DownTriangle:
        return QScatterSeries::MarkerShapeTriangle;
    case PointerStyle::Star:
    case PointerStyle::Cross:
    case PointerStyle::DiagCross:
        return QScatterSeries::MarkerShapeStar;
    case PointerStyle::Diamond:
        return QScatterSeries::MarkerShapeRotatedRectangle;
    default:
        return QScatterSeries::MarkerShapeRectangle;
    }
}

} // namespace

namespace {

// The smallest of 1, 2 and 5 times a power of ten that is at least value.
double niceStep(double value)
{
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= value * (1 - 1e-9))
            return m * power;
    }
    return 10 * power;
}

// As many value labels as fit the chart's height (about 60 % of it is the
// plot, and a label takes 1.6 times its text's height), on round steps;
// Qt Charts cuts labels that do not fit to "...".
void fitValueLabels(QValueAxis &axis, double chartHeight, int textHeight)
{
    const int fit = std::max(2, int(chartHeight * 0.6 / (textHeight * 1.6)));
    if (axis.tickCount() <= fit)
        return;
    const double step = niceStep((axis.max() - axis.min()) / (fit - 1));
    const double low = std::floor(axis.min() / step) * step;
    const double high = std::ceil(axis.max() / step) * step;
    axis.setRange(low, high);
    axis.setTickCount(int(std::lround((high - low) / step)) + 1);
}

} // namespace

void ReportChartModel::render(QPainter &painter, const QRectF &target, double dpi) const
{
    if (target.isEmpty())
        return;
    // Laid out at screen size, then scaled: fonts and pens keep their
    // proportions to the chart whatever the target's resolution.
    const double toScreen = 96.0 / dpi;
    const QSizeF size(target.width() * toScreen, target.height() * toScreen);

    // Texts in pixels of the layout: a font in points would be sized again
    // by the target device's resolution and come out too big once scaled.
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * 96.0 / 72.0))));
    QFont titleFont = font;
    titleFont.setBold(true);

    QGraphicsScene scene;
    auto *chart = new QChart;
    scene.addItem(chart);
    chart->setTitleFont(titleFont);
    chart->legend()->setFont(font);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    chart->setTitle(title);
    chart->legend()->setVisible(legendVisible);
    chart->setDropShadowEnabled(view3D);
    chart->setBackgroundRoundness(0);
    // The 3-D look is the chart's drop shadow, which needs room around it.
    const double edge = view3D ? 8 : 0;
    chart->layout()->setContentsMargins(edge, edge, edge, edge);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    if (gradientVisible) {
        QLinearGradient g(0, 0, 0, 1);
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        g.setColorAt(0, toQColor(gradientStart));
        g.setColorAt(1, toQColor(gradientEnd));
        chart->setBackgroundBrush(g);
    } else {
        chart->setBackgroundBrush(toQColor(backColor));
    }

    // Bars share one bar series per direction; their categories come from
    // the labels of the first bar series with points.
    QBarSeries *bars = nullptr;
    QHorizontalBarSeries *hbars = nullptr;
    QStringList categories;
    bool categoryX = false;
    QValueAxis *axisX = nullptr;
    QValueAxis *axisY = nullptr;
    QList<QAbstractSeries *> xySeries;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    auto extend = [&](double x, double y) {
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };

    int index = 0;
    for (const auto &sp : m_series) {
        const ChartSeries &s = *sp;
        const QColor color = seriesColor(s, index++);
        switch (s.type) {
        case SeriesType::Line:
        case SeriesType::Area:
        case SeriesType::Point: {
            auto *line = s.type == SeriesType::Point ? nullptr : new QLineSeries;
            QScatterSeries *scatter = nullptr;
            if (s.type == SeriesType::Point || (s.type == SeriesType::Line && s.pointerVisible)) {
                scatter = new QScatterSeries;
                scatter->setMarkerShape(markerShape(s.pointerStyle));
                scatter->setMarkerSize(std::max(2, s.pointerSize * 2));
                scatter->setColor(s.pointerColor != colors::clDefault ? toQColor(s.pointerColor)
                                                                      : color);
                scatter->setBorderColor(color.darker(150));
            }
            double total = 0;
            for (const ChartPoint &p : s.points())
                total += p.y;
            for (const ChartPoint &p : s.points()) {
                if (!p.hasX)
                    categoryX = true;
                if (line)
                    line->append(p.x, p.y);
                if (scatter)
                    scatter->append(p.x, p.y);
                extend(p.x, p.y);
                if (categories.size() <= p.x && !p.label.isEmpty() && !p.hasX)
                    categories.append(p.label);
            }
            QXYSeries *labelled = line ? static_cast<QXYSeries *>(line) : scatter;
            if (s.marksVisible && s.type != SeriesType::Area) {
                labelled->setPointLabelsVisible(true);
                labelled->setPointLabelsFont(font);
                labelled->setPointLabelsFormat(QStringLiteral("@yPoint"));
                labelled->setPointLabelsClipping(false);
            }
            if (s.type == SeriesType::Area) {
                auto *area = new QAreaSeries(line);
                if (s.marksVisible) {
                    area->setPointLabelsVisible(true);
                    area->setPointLabelsFont(font);
                    area->setPointLabelsFormat(QStringLiteral("@yPoint"));
                    area->setPointLabelsClipping(false);
                }
                area->setColor(color);
                area->setBorderColor(color.darker(150));
                area->setName(s.title);
                chart->addSeries(area);
                xySeries.append(area);
            } else if (line) {
                line->setColor(color);
                QPen pen = line->pen();
                pen.setWidth(2);
                pen.setColor(color);
                line->setPen(pen);
                line->setName(s.title);
                chart->addSeries(line);
                xySeries.append(line);
            }
            if (scatter) {
                scatter->setName(s.title);
                chart->addSeries(scatter);
                xySeries.append(scatter);
                if (line)
                    chart->legend()->markers(scatter).value(0)->setVisible(false);
            }
            Q_UNUSED(total)
            break;
        }
        case SeriesType::Bar:
        case SeriesType::HorizBar: {
            auto *set = new QBarSet(s.title);
            set->setLabelFont(font);
            set->setColor(color);
            set->setBorderColor(view3D ? color.darker(160) : color.darker(120));
            for (const ChartPoint &p : s.points()) {
                set->append(p.y);
                extend(0, p.y);
                if (categories.size() < set->count())
                    categories.append(p.label.isEmpty() ? QString::number(set->count()) : p.label);
            }
            QAbstractBarSeries *target = nullptr;
            if (s.type == SeriesType::Bar) {
                if (!bars) {
                    bars = new QBarSeries;
                    chart->addSeries(bars);
                }
                target = bars;
            } else {
                if (!hbars) {
                    hbars = new QHorizontalBarSeries;
                    chart->addSeries(hbars);
                }
                target = hbars;
            }
            target->append(set);
            if (s.marksVisible) {
                target->setLabelsVisible(true);
                target->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
            }
            break;
        }
        case SeriesType::Pie: {
            auto *pie = new QPieSeries;
            pie->setName(s.title);
            double total = 0;
            for (const ChartPoint &p : s.points())
                total += p.y;
            QPieSlice *biggest = nullptr;
            int k = 0;
            for (const ChartPoint &p : s.points()) {
                QPieSlice *slice =
                    pie->append(p.label.isEmpty() ? QString::number(p.y) : p.label, p.y);
                const QColor c = s.color != colors::clDefault && k == 0
                                     ? color
                                     : kPalette[(k + index - 1) % std::size(kPalette)];
                slice->setColor(c);
                slice->setBorderColor(c.darker(view3D ? 170 : 130));
                slice->setLabelFont(font);
                if (s.marksVisible) {
                    slice->setLabelVisible(true);
                    slice->setLabel(markText(s, p, total));
                }
                if (!biggest || p.y > biggest->value())
                    biggest = slice;
                ++k;
            }
            if (s.explodeBiggest && biggest) {
                biggest->setExploded(true);
                biggest->setExplodeDistanceFactor(0.12);
            }
            pie->setPieSize(s.marksVisible ? 0.65 : 0.8);
            chart->addSeries(pie);
            break;
        }
        }
    }

    // Axes for the XY and bar series; a pie has none.
    if (!xySeries.isEmpty() || bars || hbars) {
        const bool horizontal = hbars && !bars && xySeries.isEmpty();
        QAbstractAxis *categoryAxis = nullptr;
        if (bars || hbars || categoryX) {
            auto *cat = new QBarCategoryAxis;
            cat->append(categories);
            categoryAxis = cat;
        } else {
            axisX = new QValueAxis;
            axisX->setRange(minX, maxX > minX ? maxX : minX + 1);
            categoryAxis = axisX;
        }
        axisY = new QValueAxis;
        const double top = leftAxisAutomaticMaximum ? maxY : leftAxisMaximum;
        const double bottom = std::min(0.0, minY);
        axisY->setRange(bottom,
                        top > bottom ? top * (leftAxisAutomaticMaximum ? 1.1 : 1.0) : bottom + 1);
        axisY->applyNiceNumbers();
        if (!leftAxisAutomaticMaximum)
            axisY->setMax(std::max(leftAxisMaximum, axisY->min() + 1e-9));
        else
            fitValueLabels(*axisY, size.height(), font.pixelSize());
        for (QAbstractAxis *axis : {categoryAxis, static_cast<QAbstractAxis *>(axisY)}) {
            axis->setLabelsFont(font);
            axis->setTitleFont(font);
        }
        categoryAxis->setTitleText(bottomAxisTitle);
        axisY->setTitleText(leftAxisTitle);
        chart->addAxis(categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
        chart->addAxis(axisY, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        for (QAbstractSeries *s : chart->series()) {
            if (s->type() == QAbstractSeries::SeriesTypePie)
                continue;
            s->attachAxis(categoryAxis);
            s->attachAxis(axisY);
        }
        categoryAxis->setVisible(axesVisible);
        axisY->setVisible(axesVisible);
    }

    // The chart lays itself out on posted layout requests; a chart that is
    // never shown must be laid out here.
    chart->layout()->activate();
    if (QGraphicsLayout *legendLayout = chart->legend()->layout())
        legendLayout->activate();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, target, QRectF(QPointF(0, 0), size), Qt::IgnoreAspectRatio);
    painter.restore();
}

ReportChart::ReportChart(Report *owner) : ReportPrintable(owner) {}

void ReportChart::paint(QPainter &painter, const QRect &area, const PaintOptions &options)
{
    chart.render(painter, area, options.dpi);
}

} // namespace dorvane
