// The query document's side of its generated report: the report slot, the
// chart list, what the report's controls run while it prints, and keeping
// the change list's band names in step with the document's bands.

#include "engine/field.h"
#include "engine/fieldtype.h"
#include "querydoc/printgroup.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "report/ovqrchart.h"
#include "reportengine/report.h"
#include "reportengine/reportband.h"
#include "reportengine/reportdata.h"

#include <algorithm>
#include <optional>

namespace dorvane {

// Report slot and charts ---------------------------------------------------------

void TTolmarDoc::SetReport(std::unique_ptr<Report> report, std::unique_ptr<ReportData> rows)
{
    FreeReport();
    m_reportRows = std::move(rows);
    m_report = std::move(report);
    if (m_report) {
        // The list holds no chart the report has freed.
        QObject::connect(m_report.get(), &Report::componentRemoved, m_report.get(),
                         [this](ReportComponent *c) {
                             std::erase_if(m_charts, [c](TOvQRChart *chart) {
                                 return static_cast<ReportComponent *>(chart) == c;
                             });
                         });
    }
}

void TTolmarDoc::FreeReport()
{
    for (TOvQRChart *chart : m_charts) {
        while (!chart->chart.series().empty())
            chart->chart.removeSeries(chart->chart.series().back().get());
    }
    m_charts.clear();
    m_report.reset();
    m_reportRows.reset();
    ReportXColumn = nullptr;
}

void TTolmarDoc::AddChart(TOvQRChart *chart)
{
    if (chart && std::find(m_charts.begin(), m_charts.end(), chart) == m_charts.end())
        m_charts.push_back(chart);
}

// Run-time handlers ----------------------------------------------------------------

namespace {

int chartGroup(const TOvQRChart *chart)
{
    bool ok = false;
    const int group = chart->tag().toInt(&ok);
    return ok ? group : -1;
}

} // namespace

void TTolmarDoc::ReportStart()
{
    for (TOvQRChart *chart : m_charts)
        chart->chart.clearSeries();
    for (const auto &group : m_printGroups)
        group->CounterValue = 1;
}

void TTolmarDoc::NumberingPrint(int group, QString &text)
{
    if (group < 0 || group >= PrintGroupCount())
        return;
    TPrintGroup &g = *m_printGroups[size_t(group)];
    text = QString::number(g.CounterValue) + u'.';
    ++g.CounterValue;
}

void TTolmarDoc::RecordCountPrint(int group)
{
    if (group >= 0 && group < PrintGroupCount())
        ++m_printGroups[size_t(group)]->CounterValue;
}

void TTolmarDoc::CellPrint(TTolmarColumn &column, QString &text)
{
    if (column.Lookup.DoLookup || column.Lookup.DoDecode)
        text = DecodeText(&column);
    if (!column.Style.FieldInGraph || !column.ResultField || !ReportXColumn)
        return;
    // A point that cannot be made is left out; the cell prints all the same.
    try {
        const QString field = column.ResultField->fieldName();
        const double v = column.ResultField->isNull() ? 0.0 : column.ResultField->asFloat();
        const TTolmarColumn &x = *ReportXColumn;
        const Field *xField = x.ResultField;
        const bool xPlain = !x.Lookup.DoLookup && !x.Lookup.DoDecode;
        const bool byXValue = xField && isNumericType(xField->dataType()) &&
                              !column.Style.Equidistant && !column.Style.XValueAsCnt && xPlain;
        std::optional<QString> xText; // the X column's shown text, worked out once
        for (TOvQRChart *chart : m_charts) {
            for (const auto &series : chart->chart.series()) {
                if (series->tag.toString().compare(field, Qt::CaseInsensitive) != 0)
                    continue;
                if (byXValue) {
                    series->addXY(xField->isNull() ? 0.0 : xField->asFloat(), v, xField->text());
                } else if (column.Style.XValueAsCnt) {
                    const int group = chartGroup(chart);
                    const int count = group >= 0 && group < PrintGroupCount()
                                          ? m_printGroups[size_t(group)]->CounterValue - 1
                                          : 0;
                    series->addXY(count, v, QString::number(count));
                } else {
                    if (!xText)
                        xText = DecodeText(ReportXColumn);
                    ReportChartModel &model = chart->chart;
                    if (v > model.leftAxisMaximum) {
                        model.leftAxisMaximum = v * 1.0000001;
                        model.leftAxisAutomaticMaximum = false;
                    }
                    series->add(v, *xText);
                }
            }
        }
    } catch (const std::exception &) {
    }
}

void TTolmarDoc::FooterPrinted(int group)
{
    for (int g = group + 1; g < PrintGroupCount(); ++g) {
        if (m_printGroups[size_t(g)]->Reset() == 1)
            m_printGroups[size_t(g)]->CounterValue = 1;
    }
    for (TOvQRChart *chart : m_charts) {
        if (chartGroup(chart) > group)
            chart->chart.clearSeries();
    }
}

void TTolmarDoc::ChartBandPrinted(const ReportBand &band)
{
    for (TOvQRChart *chart : m_charts) {
        if (chart->band() != &band)
            continue;
        const int group = chartGroup(chart);
        if (group >= 0 && group < PrintGroupCount() && m_printGroups[size_t(group)]->GraphReset)
            chart->chart.clearSeries();
    }
}

// Band names of the change list ------------------------------------------------------

namespace {

// The prefixes of the generated controls named after the band they sit in.
const char *const kBandNamePrefixes[] = {"L_", "SUM_", "MIN_", "MAX_", "AVG_", "CNT_", "Graph_"};

struct BandRename
{
    QStringList oldNames;            // the bands as the list was recorded
    QList<std::optional<int>> newAt; // where each one's role is now, if anywhere

    // The old band's index by its name (ignoring case), -1 when none.
    int indexOf(const QString &name) const
    {
        for (qsizetype i = 0; i < oldNames.size(); ++i) {
            if (oldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
};

// The old band a name made from a band name was made from: the prefix, the
// band's index, and the digits the name got to be unique.  A whole band
// name after the prefix wins over a shorter one followed by digits.
struct MadeName
{
    QString prefix;
    int band = -1;
    QString suffix;
};

std::optional<MadeName> madeFromBand(const QString &name, const BandRename &bands)
{
    for (const char *p : kBandNamePrefixes) {
        const QString prefix = QString::fromLatin1(p);
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString rest = name.mid(prefix.size());
        if (const int exact = bands.indexOf(rest); exact >= 0)
            return MadeName{name.left(prefix.size()), exact, QString()};
        MadeName best;
        qsizetype bestLength = 0;
        for (qsizetype i = 0; i < bands.oldNames.size(); ++i) {
            const QString &band = bands.oldNames.at(i);
            if (band.size() <= bestLength || !rest.startsWith(band, Qt::CaseInsensitive))
                continue;
            const QString digits = rest.mid(band.size());
            if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
                continue;
            best = MadeName{name.left(prefix.size()), int(i), digits};
            bestLength = band.size();
        }
        if (best.band >= 0)
            return best;
    }
    return std::nullopt;
}

} // namespace

QStringList TTolmarDoc::RemapChanges()
{
    const std::vector<ReportBandRole> now = reportBandRoles(*this);
    QStringList dropped;
    if (ChangeRoles.empty() || ChangeRoles == now) {
        ChangeRoles = now;
        return dropped;
    }
    BandRename bands;
    for (size_t i = 0; i < ChangeRoles.size(); ++i) {
        bands.oldNames << reportBandName(int(i));
        const auto at = std::find(now.begin(), now.end(), ChangeRoles[i]);
        bands.newAt << (at == now.end() ? std::nullopt : std::optional<int>(int(at - now.begin())));
    }
    // An empty name stands for a band whose role is gone.
    auto bandName = [&](int oldIndex) {
        const std::optional<int> at = bands.newAt.at(oldIndex);
        return at ? reportBandName(*at) : QString();
    };

    ElementList kept;
    for (auto &element : m_changes) {
        auto *printable = dynamic_cast<TWPrintable *>(element.get());
        int parent = -1;
        if (printable && !printable->ParentName.isEmpty()) {
            parent = bands.indexOf(printable->ParentName);
            if (parent >= 0) {
                const QString renamed = bandName(parent);
                if (renamed.isEmpty()) {
                    dropped << element->Name;
                    continue;
                }
                printable->ParentName = renamed;
            }
        }
        QString name = element->Name;
        if (const int band = bands.indexOf(name); band >= 0) {
            name = bandName(band);
        } else if (const std::optional<MadeName> made = madeFromBand(name, bands)) {
            // A control of that form in another band is one the user named
            // so; a deletion marker has no band and counts as made.
            if (!printable || printable->ParentName.isEmpty() || parent == made->band) {
                const QString renamed = bandName(made->band);
                name = renamed.isEmpty() ? QString() : made->prefix + renamed + made->suffix;
            }
        }
        if (name.isEmpty()) {
            dropped << element->Name;
            continue;
        }
        element->Name = name;
        kept.push_back(std::move(element));
    }
    m_changes = std::move(kept);
    ChangeRoles = now;
    return dropped;
}

void TTolmarDoc::RememberChangeRoles()
{
    ChangeRoles = reportBandRoles(*this);
}

} // namespace dorvane
