/*
 * Decides which fields of a data set can label or value a graph's points, turns the data set's
 * records into those points, and then into a chart series. buildGraphSeries reads records in pages
 * from the first. It makes either one point per row with a non-null value, or one point per
 * category label that sums or counts. fillGraphChart then numbers repeated labels so that each
 * point on the category axis has a name of its own.
 */
#include "preview/graphseries.h"

#include "engine/dataset.h"
#include "engine/valueconvert.h"

#include <QHash>
#include <QScopeGuard>
#include <vector>

namespace dorvane {

namespace {

// Records read per call: enough to keep a server's round trips few, small
// enough for the progress window to move.
constexpr qint64 kReadPage = 256;

// accept decides the kind of field; visibleOnly adds Field::isVisible as a second test.
QStringList fieldNames(const DataSet &data, bool visibleOnly, bool (*accept)(const Field &))
{
    QStringList names;
    for (int i = 0; i < data.fieldCount(); ++i) {
        const Field &field = *data.field(i);
        if ((!visibleOnly || field.isVisible()) && accept(field))
            names << field.fieldName();
    }
    return names;
}

} // namespace

QString emptyGraphCategory()
{
    return QStringLiteral("(empty)");
}

bool isGraphCategoryField(const Field &field)
{
    const FieldType type = field.dataType();
    return type != FieldType::Unknown && type != FieldType::Cursor && !isBlobType(type) &&
           !isBinaryType(type);
}

bool isGraphValueField(const Field &field)
{
    return isNumericType(field.dataType());
}

QStringList graphCategoryFields(const DataSet &data, bool visibleOnly)
{
    return fieldNames(data, visibleOnly, isGraphCategoryField);
}

QStringList graphValueFields(const DataSet &data, bool visibleOnly)
{
    return fieldNames(data, visibleOnly, isGraphValueField);
}

std::optional<GraphSeriesData> buildGraphSeries(DataSet &data, const GraphChoice &choice,
                                                const RecordWalkProgress &progress)
{
    const Field &category = *data.fieldByName(choice.categoryField);
    const Field &value = *data.fieldByName(choice.valueField);
    const FormatSettings &fs = data.formatSettings();

    data.disableControls();
    // The guard turns controls back on along every way out: the normal end, a cancel, or an
    // exception.
    const auto controlsBack = qScopeGuard([&data] { data.enableControls(); });
    // recordCount is asked for only when a progress callback listens.
    const qint64 total = progress ? data.recordCount() : 0;

    GraphSeriesData out;
    QHash<QString, qsizetype> pointOf; // category -> its point, when grouping
    std::vector<Record> page;
    for (qint64 first = 0;;) {
        // For example, 600 records are read as 256, 256 and 88, and the short page ends the loop;
        // with exactly 512, a third read of 0 ends it.
        const qint64 read = data.readRecords(first, kReadPage, page);
        for (qint64 r = 0; r < read; ++r) {
            const Record &record = page[size_t(r)];
            const QVariant &v = value.valueIn(record);
            const QVariant &c = category.valueIn(record);
            // A null category gets no display text. A text of only spaces also falls into the
            // empty category, because it is trimmed before the test.
            QString label = c.isNull() ? QString() : category.displayText(c);
            if (label.trimmed().isEmpty())
                label = emptyGraphCategory();
            if (choice.aggregate == GraphChoice::Aggregate::None) {
                if (!v.isNull()) {
                    out.categories << label;
                    out.values << valueToFloat(v, fs);
                }
                continue;
            }
            auto it = pointOf.constFind(label);
            if (it == pointOf.constEnd()) {
                // A new category gets its point at the end, starting at 0, so it shows even if no
                // value is ever added to it.
                it = pointOf.insert(label, out.values.size());
                out.categories << label;
                out.values << 0;
            }
            if (choice.aggregate == GraphChoice::Aggregate::Count)
                out.values[*it] += 1;
            else if (!v.isNull())
                out.values[*it] += valueToFloat(v, fs);
        }
        first += read;
        // The total passed is never below the records already read, so a low recordCount cannot
        // push the progress past 100 percent.
        if (progress && !progress(first, std::max(total, first)))
            return std::nullopt;
        if (read < kReadPage)
            break;
    }
    return out;
}

void fillGraphChart(ReportChartModel &chart, const GraphSeriesData &data, SeriesType type,
                    const QString &seriesTitle, const QString &categoryTitle,
                    const QString &valueTitle)
{
    chart.bottomAxisTitle = categoryTitle;
    chart.leftAxisTitle = valueTitle;
    ChartSeries *series = chart.addSeries(type);
    series->title = seriesTitle;
    if (type == SeriesType::Pie) {
        series->marksVisible = true;
        series->marksStyle = MarksStyle::LabelPercent;
    }
    QHash<QString, int> met;
    for (qsizetype i = 0; i < data.values.size(); ++i) {
        const QString &label = data.categories.at(i);
        // Counts each label's appearances, so the third "North" is labelled "North (3)".
        const int times = ++met[label];
        series->add(data.values.at(i),
                    times == 1 ? label : QStringLiteral("%1 (%2)").arg(label).arg(times));
    }
}

} // namespace dorvane
