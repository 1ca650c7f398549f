#pragma once

// The bands of the report generated from a query document, by role.
//
// Generated bands are named "Band1", "Band2", ... in the order the report
// factory makes them, and the names of some generated controls are built
// from them ("L_Band3", "SUM_Band6", "Graph_Band7").  Stored design changes
// find their targets by these names, and other copies of the program read
// the same names, so they stay as they are.  Which band gets which number
// depends on the document's settings (the document header, the print
// groups, the total of totals and the graphs); when those change, a change
// list recorded against the old bands is rewritten by role before it is
// replayed or saved (TTolmarDoc::RemapChanges).

#include <QString>
#include <vector>

namespace dorvane {

class TTolmarColumn;
class TTolmarDoc;

enum class ReportBandKind {
    Title,
    GroupHeader,  // a print group's band (column titles, or a group's values)
    HeaderSpacer, // the spacer after a group band that is not the detail level's
    Detail,
    GroupFooter,
    GroupChart,   // the chart band under a group footer
    FooterSpacer, // the spacer after a group footer (or its chart)
    PageFooter,
    Summary,
    SummaryChart,
    SummarySpacer,
};

// One band's role: its kind and, for the kinds that belong to a print
// group, the group's index (-1 otherwise).
struct ReportBandRole
{
    ReportBandKind kind = ReportBandKind::Title;
    int group = -1;

    bool operator==(const ReportBandRole &other) const = default;
};

// The roles of the bands the factory makes for the document, in the order
// it makes (and numbers) them.
std::vector<ReportBandRole> reportBandRoles(const TTolmarDoc &doc);

// "Band" + (index + 1): the name of the band at that place of the roles.
QString reportBandName(int index);

// The column whose values are the graphs' X axis: the column
// Props.XAxisField names (ignoring case) when it has a result field while
// the query is open (visible, and of union level 0 or calculated locally);
// null otherwise, and then no chart is made.
TTolmarColumn *reportXAxisColumn(const TTolmarDoc &doc);

// Whether the report has a summary band: at least two print groups and
// "Show total of totals" or "Show final graph" on.
bool reportHasSummary(const TTolmarDoc &doc);

} // namespace dorvane
