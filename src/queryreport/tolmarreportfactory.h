#pragma once

#include "common/picture.h"
#include "reportengine/bandbuilder.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace dorvane {

class Report;
class ReportBand;
class ReportPrintable;
class TCellStyle;
class TOvQRLabel;
class TPrintGroup;
class TTolmarColumn;
class TTolmarDoc;
class TWGradientBand;

// Turns a query document whose query is open into a banded report: a
// title band with logo, title and date, one group band per print group
// with column titles and values, a detail band, group footers with total
// rows and charts, a page footer and a summary band.  Layout is worked out
// in millimetres from the document's general properties, print groups and
// columns; controls are the program's report controls styled by the
// columns' cell styles.  The report is kept in the document's report slot
// until ReleaseReport.
//
// Bands and controls are named by fixed rules ("QR", "Band" + number,
// "H_", "D_", "SUM_" ... + column name, "L_" and "Graph_" + band name,
// "CntHLabel" and "CntDLabel" + level): stored design changes find their
// targets by these names, so the rules are part of what is stored.
//
// Geometry: page setup lives in the report (never a printer's); printer
// pixels are the report engine's 300 per inch, screen pixels 96 per inch;
// a font's height is its ascent and descent in points; computed lengths are
// rounded to tenths of a millimetre, halves to even.
class TTolmarReportFactory
{
public:
    static constexpr double kCellGap = 0.3;
    static constexpr double kBandPadding = 0.2;
    static constexpr double kSpacerHeight = 1.0;
    static constexpr double kFirstSpacerHeight = 2.0; // after the outermost group's footer
    static constexpr double kPointsPerMm = 72.0 / 25.4;
    static constexpr double kPrinterPixelsPerMm = 300.0 / 25.4;
    static constexpr double kScreenPixelMm = 25.4 / 96.0;
    static constexpr double kTitleBandHeight = 12;
    static constexpr double kTotalsRowFactor = 0.85;

    // The cell kinds of a column.
    enum CellKind { HeaderCell = 0, DataCell = 1, TotalCell = 2 };
    // The aggregates of total cells, in the order their rows print.
    enum Aggregate { Sum = 0, Min = 1, Max = 2, Average = 3, Count = 4 };

    TTolmarReportFactory();
    ~TTolmarReportFactory();
    TTolmarReportFactory(const TTolmarReportFactory &) = delete;
    TTolmarReportFactory &operator=(const TTolmarReportFactory &) = delete;

    // Builds the report and keeps it in the document's report slot (a
    // report held there before is freed first).  Refuses "Query must be
    // active" when the query is not open, and a layout without room (the
    // margins or the column gaps taking the page, an indent taking its
    // group's width) naming the setting; nothing is built then.  On any
    // failure what was built is released and the failure passes on.  The
    // logo shows only when its picture has a width and a height.
    Report *CreateReport(TTolmarDoc &doc, const Picture &logo = Picture(), double logoHeight = 0);
    // Frees the document's report and the series of its charts, and
    // forgets the logo and the column list.
    void ReleaseReport(TTolmarDoc &doc);

    // The routines the report is built with, on the document and report
    // being built.
    // The visible, print-visible columns of union level 0 in the print
    // group, by print position.
    std::vector<TTolmarColumn *> GroupColumns(int level) const;
    // The width of one report column's content.
    double ColumnAreaWidth() const;
    // The height in points of the tallest visible cell of the kind.
    int RowHeight(const std::vector<TTolmarColumn *> &columns, int cellKind) const;
    // Units of display width the numbering column takes beside the given
    // units.
    int NumberColumnUnits(int units) const;
    // A name no component of the report has, made from base.
    QString UniqueName(const QString &base) const;
    void AddTitleBand();
    // A column's cell of a kind (for totals, of an aggregate) in the band,
    // from leftGap + offset to right + offset; null when its style is
    // invisible or the column has no such total.  A caption given replaces
    // the column's in a header cell.
    ReportPrintable *AddCell(ReportBand *band, TTolmarColumn *column, int level, int aggregate,
                             int cellKind, double leftGap, double height, double right, double top,
                             double offset, const QString &caption = QString());
    static bool NeedsBackgroundLabel(const TPrintGroup &group, const TWGradientBand &bandStyle);
    TOvQRLabel *AddBackgroundLabel(ReportBand *band, double height, double width, double top,
                                   double left, const TWGradientBand &bandStyle);
    // The bands of a print group and, inside it, of the groups after it;
    // the column list is the group's columns.
    void BuildGroupLevel(int level);
    ReportBand *BuildGroupFooter(const std::vector<TTolmarColumn *> &columns, bool numbering,
                                 int level);
    static double RoundToTenth(double value);

    // The column list of the level being built.
    const std::vector<TTolmarColumn *> &ColumnList() const { return m_columns; }

private:
    struct Geometry;
    Geometry groupGeometry(const TPrintGroup &group) const;
    void checkRoom() const;
    // The display widths the columns share their row by; each counts one
    // when they add up to nothing.
    std::vector<int> displayWidths(const std::vector<TTolmarColumn *> &columns) const;
    ColumnSlots rowSlots(const std::vector<TTolmarColumn *> &columns, double start, double width,
                         int units) const;
    // A cell control of a class in the band with the style's look, named
    // and placed.
    template <class T>
    T *placeCell(ReportBand *band, const TCellStyle &style, const QString &name, double leftGap,
                 double height, double right, double top, double offset);
    void applyBandStyle(ReportBand *band, const TWGradientBand &style);
    void scanTotals(const std::vector<TTolmarColumn *> &columns);
    bool anyTotals() const;
    ReportBand *addChart(ReportBand *footer, const TPrintGroup &group, int level, double m,
                         double x);
    void addPageFooter();
    void addSummary(ReportBand *linkFrom);

    TTolmarDoc *m_doc = nullptr;
    Report *m_report = nullptr;
    std::unique_ptr<BandBuilder> m_build;
    Picture m_logo;
    double m_logoHeight = 0;
    qint64 m_recordCount = -1;
    std::vector<TTolmarColumn *> m_columns;
    QHash<const TTolmarColumn *, int> m_widths;
    bool m_anySum = false;
    bool m_anyAvg = false;
    bool m_anyMin = false;
    bool m_anyMax = false;
    bool m_anyCnt = false;
    ReportBand *m_detail = nullptr;
    ReportBand *m_pageFooter = nullptr;
};

} // namespace dorvane
