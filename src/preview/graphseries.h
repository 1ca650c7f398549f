#pragma once

#include "engine/recordwalk.h"
#include "reportengine/reportchart.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace dorvane {

class DataSet;
class Field;

// What the graph dialog asks for: which field labels the points, which
// field gives their values, how rows make points, and how they are drawn.
struct GraphChoice
{
    enum class Aggregate {
        None,  // one point per row
        Sum,   // one point per category: the sum of its values
        Count, // one point per category: how many rows it has
    };

    QString categoryField;
    QString valueField;
    Aggregate aggregate = Aggregate::Sum;
    SeriesType seriesType = SeriesType::Bar;
};

// The points of a graph in the order the rows gave them.
struct GraphSeriesData
{
    QStringList categories;
    QList<double> values;
};

// The category of a row whose category field is null or shows no text.
QString emptyGraphCategory();

// Fields that can label points: anything with a text to show, so not the
// large objects, byte strings, or fields of unknown type.
bool isGraphCategoryField(const Field &field);
// Fields that give values: the numeric types.
bool isGraphValueField(const Field &field);
// The names of those fields of an open data set, in its field order; with
// visibleOnly only those shown.
QStringList graphCategoryFields(const DataSet &data, bool visibleOnly);
QStringList graphValueFields(const DataSet &data, bool visibleOnly);

// Reads every record of an open data set once, from first to last, and
// makes the points of choice.  Categories are the category field's display
// text (so a date shown as a month groups by month), in the order they are
// first met; null or blank ones share emptyGraphCategory().  A null value
// is left out of a sum and out of the rows' points, while a count counts
// rows whatever their value: a category whose values are all null still
// shows, with a sum of 0.
//
// The data set's controls are off while it reads, and the current record
// is not moved.  progress hears the records read and the records in all;
// when it returns false the read stops and nothing is returned.  Errors
// (an unknown field, the database's) pass on.
std::optional<GraphSeriesData> buildGraphSeries(DataSet &data, const GraphChoice &choice,
                                                const RecordWalkProgress &progress = {});

// Draws points as one series of a chart: its kind, the axis titles and the
// point labels.  The category axis cannot show one name twice, so a label
// met again gets its number of times met ("North (2)").
void fillGraphChart(ReportChartModel &chart, const GraphSeriesData &data, SeriesType type,
                    const QString &seriesTitle, const QString &categoryTitle,
                    const QString &valueTitle);

} // namespace dorvane
