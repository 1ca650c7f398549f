#pragma once

#include "common/colors.h"
#include "report/cellstyle.h"
#include "report/reportelements.h"

#include <QString>

namespace dorvane {

class TTolmarDoc;

// One level of a query document's printed report.  A document's print
// groups run from the outermost group level to the detail level, which is
// always the last.
class TPrintGroup
{
public:
    explicit TPrintGroup(TTolmarDoc *doc = nullptr);
    TPrintGroup(const TPrintGroup &) = delete;
    TPrintGroup &operator=(const TPrintGroup &) = delete;

    TTolmarDoc *Doc; // the owning document, set by it; not owned

    bool ShowGraph = false;  // a graph per group
    bool GraphReset = false; // the graph restarts after each print
    double GraphWidth = 100; // per cent
    double GraphHeight = 25; // per cent
    bool Graph3d = false;
    bool ShowAxis = true;
    bool ShowLegend = true;
    bool ShowGrad = false; // gradient background of the graph
    TColor GradColorFrom = colors::clWhite;
    TColor GradColorTo = colors::clRed;
    QString Expression; // the level's grouping expression; the detail level has none
    bool UseDefaultEx = true;
    bool Totals = true;
    bool Counter = false; // rows are numbered
    // The running count while the generated report prints; not stored.
    int CounterValue = 1;
    double GroupW = 100; // useful group width, per cent
    double Indent = 0;   // millimetres
    bool ForceNewColumn = false;
    bool ForceNewPage = false;
    double ColGap = 0; // millimetres
    TWGradientBand TitleBand;
    TWGradientBand DataBand;
    TWGradientBand TotalBand;
    bool AsNextField = true; // the numbering cell is styled like its neighbour
    TCellStyle CounterTitleStyle;
    TCellStyle CounterDataStyle;

    // Totals: 0 cumulate, 1 reset after print.
    int Reset() const { return m_reset; }
    void SetReset(int value);
    // 0 left, 1 right, 2 centre.
    int GroupAl() const { return m_groupAl; }
    void SetGroupAl(int value);

    // Copies every setting; the owner stays.
    void Assign(const TPrintGroup &other);

private:
    int m_reset = 0;
    int m_groupAl = 0;
};

} // namespace dorvane
