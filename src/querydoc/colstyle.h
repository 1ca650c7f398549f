#pragma once

#include "common/colors.h"
#include "report/cellstyle.h"

#include <QString>
#include <QStringList>

namespace dorvane {

class TTolmarColumn;

// The visual, check-box and chart settings of a query column: the style
// window edits them, the report factory reads them.  The settings whose
// value is an index into a fixed choice list are kept behind setters that
// refuse an index outside the list.
class TColStyle
{
public:
    explicit TColStyle(TTolmarColumn *column = nullptr);
    TColStyle(const TColStyle &) = delete;
    TColStyle &operator=(const TColStyle &) = delete;

    TTolmarColumn *Column; // the owning column, set by it; not owned

    TCellStyle TitleStyle; // bottom frame line, silver background
    TCellStyle DataStyle;
    TCellStyle TotalStyle; // window colour, transparent
    int FieldType = 0;     // index of the style window's field type choice
    bool PrintVisible = true;
    bool UseForeign = false;
    bool UnlimitedMemo = false;
    bool AsCheckBox = false;
    QString FalseValue; // values shown as a cleared and as a checked box
    QString TrueValue;
    bool Equidistant = false;
    bool XValueAsCnt = false;
    bool FieldInGraph = false;
    bool ShowLabels = false;
    TColor SeriesColor = 0;
    bool PointsVisible = false; // line charts
    int PointWidth = 0;         // line and point charts
    int ExplodeBiggest = 0;     // pie charts: emphasise the largest part by this much
    TColor PointColor = 0;      // line and point charts

    // Index into graphTypeNames(): 0..5.  A document stored by another
    // version of the program may hold a chart type outside the list: it is
    // kept as read (the loader sets it) so that saving writes it back, and
    // charts treat it as none they know.
    int GraphType() const { return m_graphType; }
    void SetGraphType(int value);
    // Index into labelStyleNames(): 0..8.
    int LabelStyle() const { return m_labelStyle; }
    void SetLabelStyle(int value);
    // Bar and horizontal bar charts, index into barStyleNames(): 0..6.
    int BarStyle() const { return m_barStyle; }
    void SetBarStyle(int value);
    // Line and point charts, index into pointStyleNames(): 0..8.
    int PointStyle() const { return m_pointStyle; }
    void SetPointStyle(int value);

    // Copies every setting; the owner stays.
    void Assign(const TColStyle &other);

    static const QStringList &graphTypeNames();
    static const QStringList &labelStyleNames();
    static const QStringList &barStyleNames();
    static const QStringList &pointStyleNames();

private:
    friend class WorkspaceStream;

    int m_graphType = 0;
    int m_labelStyle = 0;
    int m_barStyle = 0;
    int m_pointStyle = 0;
};

} // namespace dorvane
