/*
 * Works out which bands the generated report has and in what order, so that a band's number, and
 * therefore its name, can be tied to a role. reportBandRoles asks reportXAxisColumn whether any
 * chart band can exist and reportHasSummary whether the summary block is added; reportBandName
 * turns a place in that list into a name.
 */
#include "querydoc/reportbands.h"

#include "querydoc/generalprops.h"
#include "querydoc/printgroup.h"
#include "querydoc/querynames.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"

namespace dorvane {

TTolmarColumn *reportXAxisColumn(const TTolmarDoc &doc)
{
    // With no X-axis field set there are no charts.
    if (doc.Props.XAxisField.isEmpty())
        return nullptr;
    const QString id = querynames::asciiUpper(doc.Props.XAxisField);
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        TTolmarColumn *c = doc.Columns(i);
        // The first column with a matching id decides: if it is hidden, the result is null even
        // when a later column has the same id.
        if (querynames::asciiUpper(c->ColumnId) != id)
            continue;
        const bool hasField =
            c->Visible && (c->UnionLevel() == 0 || c->Kind() == TTolmarColumn::LocalCalculated);
        return hasField ? c : nullptr;
    }
    return nullptr;
}

bool reportHasSummary(const TTolmarDoc &doc)
{
    return doc.PrintGroupCount() >= 2 && (doc.Props.FinalTotal || doc.Props.TotalGraph);
}

QString reportBandName(int index)
{
    // Index 0 gives Band1.
    return QStringLiteral("Band") + QString::number(index + 1);
}

std::vector<ReportBandRole> reportBandRoles(const TTolmarDoc &doc)
{
    using K = ReportBandKind;
    std::vector<ReportBandRole> roles;
    const bool charts = reportXAxisColumn(doc) != nullptr;
    // With no print groups last is -1, so both loops add nothing.
    const int last = doc.PrintGroupCount() - 1;
    if (doc.Props.DocHeader)
        roles.push_back({K::Title});
    // Group bands from the outermost in, then the footers from the
    // innermost out; the page footer and the summary come right after the
    // detail level's footer.
    for (int g = 0; g <= last; ++g) {
        roles.push_back({K::GroupHeader, g});
        roles.push_back(g == last ? ReportBandRole{K::Detail} : ReportBandRole{K::HeaderSpacer, g});
    }
    // Example with two groups, no header, page footer, summary or charts: GroupHeader 0,
    // HeaderSpacer 0, GroupHeader 1, Detail, GroupFooter 1, FooterSpacer 1, GroupFooter 0,
    // FooterSpacer 0, so the detail is Band4.
    for (int g = last; g >= 0; --g) {
        roles.push_back({K::GroupFooter, g});
        // A group chart needs both an X-axis column and the group's ShowGraph.
        if (charts && doc.PrintGroups(g)->ShowGraph)
            roles.push_back({K::GroupChart, g});
        roles.push_back({K::FooterSpacer, g});
        if (g != last)
            continue;
        if (doc.Props.PageFooter)
            roles.push_back({K::PageFooter});
        if (reportHasSummary(doc)) {
            roles.push_back({K::Summary});
            if (charts && doc.Props.TotalGraph)
                roles.push_back({K::SummaryChart});
            roles.push_back({K::SummarySpacer});
        }
    }
    return roles;
}

} // namespace dorvane
