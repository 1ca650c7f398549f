/*
 * Sets a print group's default band colours and counter-cell styles, range-checks the two coded
 * settings before storing them, and copies settings from another group while keeping Doc.
 */
#include "querydoc/printgroup.h"

#include "querydoc/settingcheck.h"

namespace dorvane {

using querydoc::checkRange;

// Only the colours and counter alignments differ from the member defaults set in the class; Doc
// may be null, which the default argument allows.
TPrintGroup::TPrintGroup(TTolmarDoc *doc) : Doc(doc)
{
    TitleBand.Color = colors::clSilver;
    DataBand.Color = colors::clWhite;
    TotalBand.Color = 0xFDDBC8; // blue 253, green 219, red 200
    CounterTitleStyle.ArtPower.Color = colors::clSilver;
    CounterTitleStyle.ArtPower.Alignment = TextAlignment::Right;
    CounterDataStyle.ArtPower.Color = colors::clWhite;
    CounterDataStyle.ArtPower.Alignment = TextAlignment::Right;
}

void TPrintGroup::SetReset(int value)
{
    // checkRange throws ConvertError before the store, so a value such as 2 leaves m_reset
    // unchanged.
    checkRange("Reset", value, 0, 1);
    m_reset = value;
}

void TPrintGroup::SetGroupAl(int value)
{
    // Accepts 0 to 2; a 3 throws and m_groupAl keeps its old value.
    checkRange("GroupAl", value, 0, 2);
    m_groupAl = value;
}

void TPrintGroup::Assign(const TPrintGroup &other)
{
    if (&other == this)
        return;
    // Doc and CounterValue are not copied: the owner stays, and the running count belongs to the
    // print in progress.
    ShowGraph = other.ShowGraph;
    GraphReset = other.GraphReset;
    GraphWidth = other.GraphWidth;
    GraphHeight = other.GraphHeight;
    Graph3d = other.Graph3d;
    ShowAxis = other.ShowAxis;
    ShowLegend = other.ShowLegend;
    ShowGrad = other.ShowGrad;
    GradColorFrom = other.GradColorFrom;
    GradColorTo = other.GradColorTo;
    Expression = other.Expression;
    UseDefaultEx = other.UseDefaultEx;
    Totals = other.Totals;
    Counter = other.Counter;
    GroupW = other.GroupW;
    Indent = other.Indent;
    ForceNewColumn = other.ForceNewColumn;
    ForceNewPage = other.ForceNewPage;
    ColGap = other.ColGap;
    // Bands are copied through an Assign that takes a pointer, the cell styles through one that
    // takes a reference.
    TitleBand.Assign(&other.TitleBand);
    DataBand.Assign(&other.DataBand);
    TotalBand.Assign(&other.TotalBand);
    AsNextField = other.AsNextField;
    CounterTitleStyle.Assign(other.CounterTitleStyle);
    CounterDataStyle.Assign(other.CounterDataStyle);
    // The private codes are copied directly, bypassing the setters, since the source's values
    // already went through them.
    m_reset = other.m_reset;
    m_groupAl = other.m_groupAl;
}

} // namespace dorvane
