/*
 * Implements the column style's default look, the range-checked setters for its four choice-list
 * indices, a copy of every setting, and the fixed name lists those indices point into. The setters
 * take their accepted range from the length of the matching list, so the list and its check always
 * agree. Assign copies the settings but keeps each style's own Column.
 */
#include "querydoc/colstyle.h"

#include "querydoc/settingcheck.h"

#include <QStringList>

namespace dorvane {

using querydoc::checkRange;

TColStyle::TColStyle(TTolmarColumn *column) : Column(column)
{
    // Title cells get a bottom frame line and a silver background; totals take the window colour
    // and are transparent.
    TitleStyle.Frame.setDrawBottom(true);
    TitleStyle.ArtPower.Color = colors::clSilver;
    TotalStyle.ArtPower.Color = colors::clWindow;
    TotalStyle.Transparent = true;
}

void TColStyle::SetGraphType(int value)
{
    // The accepted range follows the list's length: six graph type names give 0..5, and anything
    // else is refused before the field changes.
    checkRange("GraphType", value, 0, int(graphTypeNames().size()) - 1);
    m_graphType = value;
}

void TColStyle::SetLabelStyle(int value)
{
    checkRange("LabelStyle", value, 0, int(labelStyleNames().size()) - 1);
    m_labelStyle = value;
}

void TColStyle::SetBarStyle(int value)
{
    checkRange("BarStyle", value, 0, int(barStyleNames().size()) - 1);
    m_barStyle = value;
}

void TColStyle::SetPointStyle(int value)
{
    checkRange("PointStyle", value, 0, int(pointStyleNames().size()) - 1);
    m_pointStyle = value;
}

void TColStyle::Assign(const TColStyle &other)
{
    // Copying a style onto itself is skipped.
    if (&other == this)
        return;
    // Column is left out, so a copy stays with its own owning column.
    TitleStyle.Assign(other.TitleStyle);
    DataStyle.Assign(other.DataStyle);
    TotalStyle.Assign(other.TotalStyle);
    FieldType = other.FieldType;
    PrintVisible = other.PrintVisible;
    UseForeign = other.UseForeign;
    UnlimitedMemo = other.UnlimitedMemo;
    AsCheckBox = other.AsCheckBox;
    FalseValue = other.FalseValue;
    TrueValue = other.TrueValue;
    Equidistant = other.Equidistant;
    XValueAsCnt = other.XValueAsCnt;
    FieldInGraph = other.FieldInGraph;
    ShowLabels = other.ShowLabels;
    SeriesColor = other.SeriesColor;
    PointsVisible = other.PointsVisible;
    PointWidth = other.PointWidth;
    ExplodeBiggest = other.ExplodeBiggest;
    PointColor = other.PointColor;
    // The private indices are copied as fields, not through the setters, so an out-of-list graph
    // type kept from a loaded document survives a copy.
    m_graphType = other.m_graphType;
    m_labelStyle = other.m_labelStyle;
    m_barStyle = other.m_barStyle;
    m_pointStyle = other.m_pointStyle;
}

const QStringList &TColStyle::graphTypeNames()
{
    // Built once on first call; each name's position is the stored index, so Line is 0, Area 1 and
    // Pie 5.
    static const QStringList names =
        QStringLiteral("Line;Area;Point;Bar;Horizontal Bar;Pie").split(u';');
    return names;
}

const QStringList &TColStyle::labelStyleNames()
{
    static const QStringList names =
        QStringLiteral("Value;Percent;Label;Label & Percent;Label & Value;Legend;PercentTotal;"
                       "Label & PercentTotal;X Value")
            .split(u';');
    return names;
}

const QStringList &TColStyle::barStyleNames()
{
    static const QStringList names =
        QStringLiteral("Rectangle;Pyramid;Inv. Pyramid;Cilinder;Ellipse;Arrow;Rect. Gradient")
            .split(u';');
    return names;
}

const QStringList &TColStyle::pointStyleNames()
{
    static const QStringList names =
        QStringLiteral(
            "Rectangle;Circle;Triangle;Down Triangle;Cross;Diag. Cross;Star;Diamond;SmallDot")
            .split(u';');
    return names;
}

} // namespace dorvane
