/*
 * Generates a report from a document's active result query. Page settings come from the document's
 * properties, then an optional title band, then one level per print group, built recursively from
 * level 0. Each level has a header row, a data row (in the detail band at the innermost level,
 * inside the group header band otherwise), a footer with aggregate rows and an optional chart. The
 * innermost level also adds the page footer and summary. Build state is held in the factory
 * between CreateReport and ReleaseReport: document, report, builder, current columns, display
 * widths and record count. Column widths are split in proportion to display width units, with
 * extra units for a numbering slot when a group counts rows.
 */
#include "queryreport/tolmarreportfactory.h"

#include "common/errors.h"
#include "common/rounding.h"
#include "engine/field.h"
#include "engine/fieldtype.h"
#include "engine/query.h"
#include "querydoc/printgroup.h"
#include "querydoc/reportbands.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "report/cellstyle.h"
#include "report/ovqrchart.h"
#include "report/ovqrcheckbox.h"
#include "report/ovqrimage.h"
#include "report/ovqrlabel.h"
#include "report/ovqrrichtext.h"
#include "report/reportelements.h"
#include "reportengine/datasetreportdata.h"
#include "reportengine/report.h"
#include "reportengine/reportunits.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace dorvane {

namespace {

// Both tables are indexed by the aggregate value that BuildGroupFooter's loop runs from Sum to
// Count. The prefix starts the names of total cells and row captions, and the caption is the word
// printed beside a totals row.
const char *const kAggregatePrefix[] = {"SUM", "MIN", "MAX", "AVG", "CNT"};
const char *const kAggregateCaption[] = {"Sum", "Min", "Max", "Average", "Number"};

// Maps the factory's aggregate to the band builder's; any value other than Min, Max, Average or
// Count becomes Sum.
BandBuilder::Aggregate engineAggregate(int aggregate)
{
    switch (aggregate) {
    case TTolmarReportFactory::Min:
        return BandBuilder::Aggregate::Min;
    case TTolmarReportFactory::Max:
        return BandBuilder::Aggregate::Max;
    case TTolmarReportFactory::Average:
        return BandBuilder::Aggregate::Average;
    case TTolmarReportFactory::Count:
        return BandBuilder::Aggregate::Count;
    default:
        return BandBuilder::Aggregate::Sum;
    }
}

// Whether the column's lookup asks for this aggregate; an unknown aggregate has none, so AddCell
// makes no total cell for it.
bool hasTotal(const TTolmarColumn &c, int aggregate)
{
    switch (aggregate) {
    case TTolmarReportFactory::Sum:
        return c.Lookup.Sum;
    case TTolmarReportFactory::Min:
        return c.Lookup.Min;
    case TTolmarReportFactory::Max:
        return c.Lookup.Max;
    case TTolmarReportFactory::Average:
        return c.Lookup.Avg;
    case TTolmarReportFactory::Count:
        return c.Lookup.Cnt;
    }
    return false;
}

// Header cells take the title style and data cells the data style; every other kind, totals
// included, takes the total style.
const TCellStyle &cellStyle(const TTolmarColumn &c, int cellKind)
{
    switch (cellKind) {
    case TTolmarReportFactory::HeaderCell:
        return c.Style.TitleStyle;
    case TTolmarReportFactory::DataCell:
        return c.Style.DataStyle;
    default:
        return c.Style.TotalStyle;
    }
}

// The result field's name, or the column's name when it has none.
QString fieldNameOf(const TTolmarColumn &c)
{
    return c.ResultField ? c.ResultField->fieldName() : c.ColumnId;
}

// Graph type codes 0 to 4 give line, area, point, bar and horizontal bar; any other code, negative
// ones included, gives a pie.
SeriesType seriesType(int graphType)
{
    switch (graphType) {
    case 0:
        return SeriesType::Line;
    case 1:
        return SeriesType::Area;
    case 2:
        return SeriesType::Point;
    case 3:
        return SeriesType::Bar;
    case 4:
        return SeriesType::HorizBar;
    default:
        return SeriesType::Pie;
    }
}

// Label style codes 1 to 4 pick the percent and label forms; 0 and any other code show the value.
MarksStyle marksStyle(int labelStyle)
{
    switch (labelStyle) {
    case 1:
        return MarksStyle::Percent;
    case 2:
        return MarksStyle::Label;
    case 3:
        return MarksStyle::LabelPercent;
    case 4:
        return MarksStyle::LabelValue;
    default:
        return MarksStyle::Value;
    }
}

// Used for header captions, chart series titles and the chart's bottom axis title, so all of them
// name an uncaptioned column alike.
QString columnTitle(const TTolmarColumn &c)
{
    return c.Caption.isEmpty() ? c.ColumnId : c.Caption;
}

} // namespace

// A print group's place in a report column: its width and its left offset
// (as computed and rounded).
struct TTolmarReportFactory::Geometry
{
    // The group's percentage of the column area less its indent, rounded to a tenth; checkRoom
    // refuses the report when this is zero or less.
    double width = 0; // m
    // Indent plus the alignment's share of the spare width; footers place their row captions and
    // background label from this unrounded value.
    double left = 0;  // x, unrounded
    // Header and data rows, and footer cells under the innermost group, start from this rounded
    // left.
    double roundedLeft = 0;
};

TTolmarReportFactory::TTolmarReportFactory() = default;
TTolmarReportFactory::~TTolmarReportFactory() = default;

// Half-even rounding to one decimal place, used for the widths, lefts and heights the factory
// computes so that cell edges land on tenths of a millimetre.
double TTolmarReportFactory::RoundToTenth(double value)
{
    return roundToTenthHalfEven(value);
}

// Creating and releasing ---------------------------------------------------------------

Report *TTolmarReportFactory::CreateReport(TTolmarDoc &doc, const Picture &logo, double logoHeight)
{
    // Refuses a missing or inactive result query before any factory or document state is touched.
    Query *query = doc.ResultQuery();
    if (!query || !query->isActive())
        throw Error(QStringLiteral("Query must be active"));
    // m_doc stays set after a successful build, so ReleaseReport can tell whether the document it
    // is given is the one this build belongs to.
    m_doc = &doc;
    m_logo = logo;
    m_logoHeight = logoHeight;
    m_columns.clear();
    m_detail = nullptr;
    m_pageFooter = nullptr;
    // Counted once: on a server each count is a statement.
    m_recordCount = query->recordCount();
    // Any report the document still holds is freed before the new one is made.
    doc.FreeReport();
    try {
        // Report and row source are owned here until SetReport hands both to the document; a throw
        // before that frees them with the unique pointers.
        auto report = std::make_unique<Report>();
        report->setObjectName(QStringLiteral("QR"));
        auto rows = std::make_unique<DataSetReportData>(*query, query->objectName());
        // m_report stays a plain pointer into the report after ownership moves to the document,
        // and every later step of the build works through it.
        m_report = report.get();
        Report &r = *m_report;
        const TGeneralProps &p = doc.Props;
        // Orientation 1 prints landscape; any other value prints portrait.
        r.setOrientation(p.Orientation() == 1 ? Report::Orientation::Landscape
                                              : Report::Orientation::Portrait);
        r.leftMargin = p.LMargin;
        r.rightMargin = p.RMargin;
        r.topMargin = p.TMargin;
        r.bottomMargin = p.BMargin;
        r.columns = p.ColCount();
        r.columnSpace = p.ColGap;
        r.printIfEmpty = true;
        r.title = p.Caption;
        r.setDataSet(rows.get());
        TTolmarDoc *d = &doc;
        // The document's ReportStart runs before each print of the report; the lambda holds only
        // the document pointer.
        r.beforePrint = [d](Report &) { d->ReportStart(); };
        // Runs after margins, columns and column gap are set, since it reads them from the report,
        // and before any band is made.
        checkRoom();
        doc.SetReport(std::move(report), std::move(rows));

        m_build = std::make_unique<BandBuilder>(r);
        m_build->setBandNamePrefix(QStringLiteral("Band"));
        doc.ReportXColumn = reportXAxisColumn(doc);

        // Display widths: the results grid's, unless one of them was never
        // set; then every column takes its field's.  The document keeps
        // its own (they are the grid's column widths).
        m_widths.clear();
        // Example: if one of three columns with a result field has DisplayWidth 0, all three take
        // their fields' display widths; a column without a result field keeps its own either way.
        bool fieldWidths = false;
        for (int i = 0; i < doc.ColumnCount(); ++i) {
            const TTolmarColumn *c = doc.Columns(i);
            if (c->ResultField && c->DisplayWidth <= 0)
                fieldWidths = true;
        }
        for (int i = 0; i < doc.ColumnCount(); ++i) {
            const TTolmarColumn *c = doc.Columns(i);
            m_widths.insert(c, fieldWidths && c->ResultField ? c->ResultField->displayWidth()
                                                             : c->DisplayWidth);
        }

        // The title band comes before the group levels, so it is the first band the builder makes.
        if (p.DocHeader)
            AddTitleBand();
        // Level 0 starts the recursion; BuildGroupLevel calls itself for each deeper print group
        // and expects m_columns to hold the columns of the level it builds.
        m_columns = GroupColumns(0);
        BuildGroupLevel(0);
        // The builder lives only for the build; ReleaseReport does not touch it.
        m_build.reset();
        return m_report;
    } catch (...) {
        m_build.reset();
        ReleaseReport(doc);
        throw;
    }
}

// Frees the document's report and clears logo, columns and widths. The report and document
// pointers are cleared only when this document is the one the factory last built for, so releasing
// another document leaves them alone.
void TTolmarReportFactory::ReleaseReport(TTolmarDoc &doc)
{
    doc.FreeReport();
    if (m_doc == &doc) {
        m_report = nullptr;
        m_doc = nullptr;
    }
    m_logo.clear();
    m_logoHeight = 0;
    m_columns.clear();
    m_widths.clear();
}

// The checks of room come before anything is built, so that a refusal leaves
// no half a report.
void TTolmarReportFactory::checkRoom() const
{
    const Report &r = *m_report;
    const QSizeF page = r.pageSize();
    // Margins that meet or pass the page size leave no usable width or height, and every later
    // width would be zero or negative.
    if (r.leftMargin + r.rightMargin >= page.width())
        throw Error(QStringLiteral("No room for the report: the left and right margins (%1 mm "
                                   "and %2 mm) take the whole page width of %3 mm.")
                        .arg(r.leftMargin)
                        .arg(r.rightMargin)
                        .arg(page.width()));
    if (r.topMargin + r.bottomMargin >= page.height())
        throw Error(QStringLiteral("No room for the report: the top and bottom margins (%1 mm "
                                   "and %2 mm) take the whole page height of %3 mm.")
                        .arg(r.topMargin)
                        .arg(r.bottomMargin)
                        .arg(page.height()));
    // Example: 190 mm usable, 2 report columns and a 5 mm gap give 190 / 2 - 5 = 90 mm; at 0 mm or
    // less nothing can be laid out.
    if (ColumnAreaWidth() <= 0)
        throw Error(QStringLiteral("No room for the report: %1 report columns with gaps of %2 mm "
                                   "do not fit the %3 mm between the margins.")
                        .arg(r.columns)
                        .arg(r.columnSpace)
                        .arg(r.usableWidth()));
    // Each print group must keep a positive width after its indent, since its cells are split from
    // that width.
    for (int level = 0; level < m_doc->PrintGroupCount(); ++level) {
        const TPrintGroup &g = *m_doc->PrintGroups(level);
        if (groupGeometry(g).width <= 0)
            throw Error(QStringLiteral("No room in print group %1: its indent of %2 mm takes the "
                                       "whole width it has (%3 % of %4 mm).")
                            .arg(level + 1)
                            .arg(g.Indent)
                            .arg(g.GroupW)
                            .arg(RoundToTenth(ColumnAreaWidth())));
    }
}

// Routines -----------------------------------------------------------------------------

std::vector<TTolmarColumn *> TTolmarReportFactory::GroupColumns(int level) const
{
    // Columns of one print group that are top-level (union level 0), visible and printed, ordered
    // by GroupPos; stable_sort keeps document order among equal positions.
    std::vector<TTolmarColumn *> result;
    for (int i = 0; i < m_doc->ColumnCount(); ++i) {
        TTolmarColumn *c = m_doc->Columns(i);
        if (c->PrintGroup == level && c->UnionLevel() == 0 && c->Visible && c->Style.PrintVisible)
            result.push_back(c);
    }
    std::stable_sort(
        result.begin(), result.end(),
        [](const TTolmarColumn *a, const TTolmarColumn *b) { return a->GroupPos < b->GroupPos; });
    return result;
}

// One report column's width: the usable width split n ways, less the gaps; a column count below 1
// counts as 1, so the division never uses zero.
double TTolmarReportFactory::ColumnAreaWidth() const
{
    const Report &r = *m_report;
    const int n = std::max(1, r.columns);
    return r.usableWidth() / n - r.columnSpace * (n - 1);
}

// Tallest visible cell of the given kind among the columns, in whole points; 0 when no cell of
// that kind is visible, which callers take as "no row".
int TTolmarReportFactory::RowHeight(const std::vector<TTolmarColumn *> &columns, int cellKind) const
{
    // Measured at the report's own resolution and taken back to points:
    // the same ascent and descent, without the steps of 72 pixels an inch.
    constexpr double kDpi = reportunits::kDpi;
    int tallest = 0;
    for (const TTolmarColumn *c : columns) {
        const TCellStyle &s = cellStyle(*c, cellKind);
        if (!s.Visible)
            continue;
        const QFontMetricsF fm(reportFont(s.ArtPower.Font, kDpi));
        double h = (fm.ascent() + fm.descent()) * 72.0 / kDpi;
        // Raised or sunk 3D text adds 3 printer pixels, a shadow adds its length, and the frame's
        // top and bottom widths add theirs; a minimum height given in mm is converted to points
        // before comparing.
        if (s.ArtPower.ArtStyle & (as3DSunk | as3DRaise))
            h += 3 / kPrinterPixelsPerMm;
        if (s.ArtPower.ArtStyle & asShadow)
            h += s.ArtPower.ArtShadowLength / kPrinterPixelsPerMm;
        h += (s.Frame.topWidth() + s.Frame.bottomWidth()) / kPrinterPixelsPerMm;
        if (s.UseMinHeight)
            h = std::max(h, s.MinHeight * kPointsPerMm);
        tallest = std::max(tallest, int(roundHalfEven(h)));
    }
    return tallest;
}

// Width units for a numbering slot: one per 14 units of columns in portrait, one per 20 in
// landscape, at least 2, and at least the record count's rounded decimal exponent plus 2. Example:
// 100 units in portrait give 7; 12000 records give log10 about 4.08, rounded 4, plus 2 is 6, so 7
// stays.
int TTolmarReportFactory::NumberColumnUnits(int units) const
{
    // By the report's own orientation: the page it prints on.
    const bool landscape = m_doc->Props.Orientation() == 1;
    int n = std::max(2, units / (landscape ? 20 : 14));
    if (m_recordCount > 0)
        n = std::max(n, int(roundHalfEven(std::log10(double(m_recordCount)))) + 2);
    return n;
}

// Spaces are dropped and any character outside ASCII letters, digits and underscore becomes an
// underscore; if the report already has a component of that name, the first free numbered form is
// returned. Example: "Net total" becomes "Nettotal", or "Nettotal1" when that is taken.
QString TTolmarReportFactory::UniqueName(const QString &base) const
{
    QString name;
    for (QChar ch : base) {
        if (ch == u' ')
            continue;
        const bool plain = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') ||
                           (ch >= u'0' && ch <= u'9') || ch == u'_';
        name += plain ? ch : QChar(u'_');
    }
    if (!m_report->findComponent(name))
        return name;
    for (int i = 1;; ++i) {
        const QString numbered = name + QString::number(i);
        if (!m_report->findComponent(numbered))
            return numbered;
    }
}

// Each column's width is taken from m_widths, falling back to its own DisplayWidth. When they add
// up to zero, every column gets 1, so the units callers sum are not zero while there are columns.
std::vector<int>
TTolmarReportFactory::displayWidths(const std::vector<TTolmarColumn *> &columns) const
{
    std::vector<int> widths;
    int sum = 0;
    for (const TTolmarColumn *c : columns) {
        widths.push_back(m_widths.value(c, c->DisplayWidth));
        sum += widths.back();
    }
    if (sum == 0)
        std::fill(widths.begin(), widths.end(), 1);
    return widths;
}

// Each column's slot is width * w / units, rounded to a tenth. Example: 90 mm and widths 3 and 1
// (4 units) give 67.5 mm and 22.5 mm. ColumnSlots then lays them out from start with the cell gap.
ColumnSlots TTolmarReportFactory::rowSlots(const std::vector<TTolmarColumn *> &columns,
                                           double start, double width, int units) const
{
    QVector<double> slotWidths;
    for (int w : displayWidths(columns))
        slotWidths.append(RoundToTenth(width * w / units));
    return ColumnSlots(start, slotWidths, kCellGap, true);
}

// Example: column area 90 mm, GroupW 80, Indent 5 give width 90 * 0.8 - 5 = 67 mm and spare 18 mm.
// Alignment 1 adds all of the spare (left 23 mm), 2 adds half (14 mm), and any other value keeps
// left at the indent.
TTolmarReportFactory::Geometry TTolmarReportFactory::groupGeometry(const TPrintGroup &g) const
{
    const double w = ColumnAreaWidth();
    Geometry geo;
    geo.width = RoundToTenth(w * g.GroupW / 100 - g.Indent);
    geo.left = g.Indent;
    if (g.GroupW < 100) {
        const double spare = w * (100 - g.GroupW) / 100;
        if (g.GroupAl() == 1)
            geo.left += spare;
        else if (g.GroupAl() == 2)
            geo.left += spare / 2;
    }
    geo.roundedLeft = RoundToTenth(geo.left);
    return geo;
}

// Title band with an optional logo at the left, the document caption in a large red label, and a
// date and time field at the right end of the usable width.
void TTolmarReportFactory::AddTitleBand()
{
    const double usable = m_report->usableWidth();
    ReportBand *band = m_build->band(BandType::Title, kTitleBandHeight);
    double bandHeight = kTitleBandHeight;
    double imageWidth = 0;
    const QImage picture = m_logo.isEmpty() ? QImage() : m_logo.image();
    // A picture without a width or a height has no proportions to keep.
    const bool logo = picture.width() > 0 && picture.height() > 0;
    // With a logo, the band is the logo height plus 1 mm when that height exceeds 11 mm, else the
    // default, and the logo keeps the picture's proportions. Example: logo height 20 gives a 21 mm
    // band, and a 300 by 150 picture gives a 42 mm wide, 20 mm high logo.
    if (logo) {
        bandHeight = m_logoHeight > 11 ? m_logoHeight + 1 : kTitleBandHeight;
        imageWidth =
            RoundToTenth(double(roundHalfEven(bandHeight * picture.width() / picture.height())));
        auto *image =
            m_build->control<TOvQRImage>(band, 0, 0, imageWidth, RoundToTenth(bandHeight - 1),
                                         UniqueName(QStringLiteral("Logo")));
        image->setAutoSize(false);
        image->setPicture(m_logo);
        image->setStretch(true);
    }
    // The title starts 7 mm right of the logo (or at 0 without one) and spans three quarters of
    // the width the logo leaves.
    const double labelHeight = 35 * kScreenPixelMm;
    auto *title = m_build->control<TOvQRLabel>(
        band, logo ? imageWidth + 7 : 0, 0,
        RoundToTenth(logo ? (usable - imageWidth - 2) * 0.75 : usable * 0.75), labelHeight,
        UniqueName(QStringLiteral("TitleLabel")));
    FontSpec font = title->font();
    font.color = colors::clRed;
    font.setSize(19);
    title->setFont(font);
    title->setCaption(m_doc->Props.Caption);
    title->setAutoSize(false);
    // A band lower than the label grows to it; a taller one, as with a large logo, centres the
    // label vertically.
    if (bandHeight <= labelHeight)
        bandHeight = labelHeight;
    else
        title->setTop(RoundToTenth((bandHeight - labelHeight) / 2));

    // A quarter of the width the logo leaves, but never under 50 mm; the field ends at the usable
    // width's right edge.
    const double dateWidth =
        std::max(50.0, RoundToTenth(logo ? (usable - imageWidth) * 0.25 : usable * 0.25));
    auto *date = m_build->control<TOvQRSysData>(band, usable - dateWidth, 0, dateWidth, 6,
                                                UniqueName(QStringLiteral("DateTimeLabel")));
    date->setAlignment(Qt::AlignRight);
    date->setAutoSize(false);
    date->setData(SysDataKind::DateTime);
    band->setHeight(RoundToTenth(bandHeight));
}

// Makes a control of type T in the report and band and gives it the cell style. Its left is offset
// + leftGap and its width right - leftGap, so right is measured from offset just as leftGap is.
template <class T>
T *TTolmarReportFactory::placeCell(ReportBand *band, const TCellStyle &style, const QString &name,
                                   double leftGap, double height, double right, double top,
                                   double offset)
{
    auto *control = new T(m_report);
    control->setBand(band);
    // The style first: it resets name, place and texts on the way.
    style.ApplyToPrintable(control);
    control->setName(name);
    control->setBounds(leftGap + offset, top, right - leftGap, height);
    return control;
}

// Makes one column's cell for a header, data or total row, named by a kind prefix and the column
// id. It returns null when the style hides the cell or, for totals, when the column asks for no
// such aggregate. The data control is chosen by field type: image for graphic and typed binary,
// rich text for memos, a check box when the style asks, and a text field otherwise.
ReportPrintable *TTolmarReportFactory::AddCell(ReportBand *band, TTolmarColumn *column, int level,
                                               int aggregate, int cellKind, double leftGap,
                                               double height, double right, double top,
                                               double offset, const QString &caption)
{
    const TCellStyle &style = cellStyle(*column, cellKind);
    if (!style.Visible)
        return nullptr;
    const QString name = column->ColumnId;
    // Every cell goes through here, so each gets a report-unique name and the same bounds rule.
    auto place = [&]<class T>(const QString &prefix) {
        return placeCell<T>(band, style, UniqueName(prefix + name), leftGap, height, right, top,
                            offset);
    };
    if (cellKind == HeaderCell) {
        auto *label = place.template operator()<TOvQRLabel>(QStringLiteral("H_"));
        label->setAutoSize(false);
        // A column without a caption is titled by its name, as the grid and
        // the charts title it, not left blank.
        label->setCaption(caption.isEmpty() ? columnTitle(*column) : caption);
        label->setEnabled(style.Visible);
        return label;
    }
    TTolmarDoc *doc = m_doc;
    const QString field = fieldNameOf(*column);
    // Without a result field, the cell binds to the column id and is handled as a string field.
    const FieldType type =
        column->ResultField ? column->ResultField->dataType() : FieldType::String;
    if (cellKind == DataCell) {
        const QString dataName = QStringLiteral("D_");
        if (type == FieldType::Graphic || type == FieldType::TypedBinary) {
            auto *image = place.template operator()<TOvQRDBImage>(dataName);
            image->setDataField(field);
            image->setStretch(true);
            return image;
        }
        if (type == FieldType::Memo || type == FieldType::FmtMemo) {
            auto *rich = place.template operator()<TOvQRDBRichText>(dataName);
            rich->setDataField(field);
            rich->setAutoStretch(column->Style.UnlimitedMemo);
            // An unlimited memo stretches with its text and loses its bottom, left and right frame
            // lines; the top line stays as the style set it.
            if (column->Style.UnlimitedMemo) {
                TOvFrame frame = rich->frame();
                frame.setDrawBottom(false);
                frame.setDrawLeft(false);
                frame.setDrawRight(false);
                rich->setFrame(frame);
            }
            return rich;
        }
        if (column->Style.AsCheckBox) {
            auto *box = place.template operator()<TOvQRDBCheckBox>(dataName);
            box->setDrawFrame(true);
            box->setTag(column->ColumnId);
            box->setDataField(field);
            box->setTrueValue(column->Style.TrueValue);
            box->setFalseValue(column->Style.FalseValue);
            return box;
        }
        auto *text = place.template operator()<TOvQRDBText>(dataName);
        text->setAutoSize(false);
        text->setTag(column->ColumnId);
        text->setDataField(field);
        // Only graphed, looked-up or decoded columns route their printed text through the
        // document's CellPrint; other text fields print without that hook.
        if (column->Style.FieldInGraph || column->Lookup.DoLookup || column->Lookup.DoDecode)
            text->onPrint = [doc, column](ReportLabel &, QString &t) {
                doc->CellPrint(*column, t);
            };
        return text;
    }
    if (!hasTotal(*column, aggregate))
        return nullptr;
    // Total names start with the aggregate prefix, e.g. "SUM_" for Sum; the expression aggregates
    // the field qualified by the result query's object name.
    auto *total = place.template operator()<TOvQRExpr>(
        QString::fromLatin1(kAggregatePrefix[aggregate]) + u'_');
    total->setAutoSize(false);
    total->setExpression(BandBuilder::aggregateExpression(
        engineAggregate(aggregate), m_doc->ResultQuery()->objectName() + u'.' + field));
    total->setMask(style.DisplayFormat);
    // Column reset mode 2 follows the print group: it resets after print when the group's mode is
    // 1. Otherwise the total resets only for column mode 0.
    const bool reset =
        column->Reset() == 2 ? m_doc->PrintGroups(level)->Reset() == 1 : column->Reset() == 0;
    total->setResetAfterPrint(reset);
    return total;
}

// When the group is indented, narrower than the full column, gradient-filled or has a column gap,
// the band style is painted on a label over the group's area instead of on the band itself.
bool TTolmarReportFactory::NeedsBackgroundLabel(const TPrintGroup &group,
                                                const TWGradientBand &bandStyle)
{
    return group.Indent > 0 || group.GroupW < 100 || bandStyle.GradPower.UseGradient ||
           group.ColGap > 0;
}

TOvQRLabel *TTolmarReportFactory::AddBackgroundLabel(ReportBand *band, double height, double width,
                                                     double top, double left,
                                                     const TWGradientBand &bandStyle)
{
    // Creates the background label; its look is copied from the band style below.
    auto *label = m_build->control<TOvQRLabel>(band, left, top, width, height,
                                               UniqueName(QStringLiteral("L_") + band->name()));
    // The band style's frame, enabled flag, colour and gradient, painted
    // behind the band's cells.
    TWGradientBand look;
    // Works on a copy of the band style, so the caller's style is not changed by building the
    // label.
    look.Assign(&bandStyle);
    LookRefs::ofBandStyle(look).applyTo(*label);
    label->setTransparent(false);
    label->setCaption(QString());
    label->setAutoSize(false);
    label->setBounds(left, top, width, height);
    // Sent behind the band's other controls so the cells print over it, whichever of them was made
    // first.
    band->sendToBack(label);
    return label;
}

// The band keeps the name and height it has: the style is applied first
// and the band is named and sized by the caller.
void TTolmarReportFactory::applyBandStyle(ReportBand *band, const TWGradientBand &style)
{
    const QString name = band->name();
    const double height = band->height();
    style.ApplyToControl(band);
    band->setName(name);
    band->setHeight(height);
}

// Sets each of the five flags when any of the columns asks for that aggregate; anyTotals reads
// them, so a new scan must come before each use for a different column list.
void TTolmarReportFactory::scanTotals(const std::vector<TTolmarColumn *> &columns)
{
    m_anySum = m_anyAvg = m_anyMin = m_anyMax = m_anyCnt = false;
    for (const TTolmarColumn *c : columns) {
        m_anySum |= c->Lookup.Sum;
        m_anyAvg |= c->Lookup.Avg;
        m_anyMin |= c->Lookup.Min;
        m_anyMax |= c->Lookup.Max;
        m_anyCnt |= c->Lookup.Cnt;
    }
}

bool TTolmarReportFactory::anyTotals() const
{
    return m_anySum || m_anyAvg || m_anyMin || m_anyMax || m_anyCnt;
}

// Levels ---------------------------------------------------------------------------------

void TTolmarReportFactory::BuildGroupLevel(int level)
{
    // Builds one print group level. The innermost group gets a header band and a separate detail
    // band. An outer group puts its data row inside its header band under the header row, followed
    // by a spacer child. Deeper levels are then built, then this level's footer.
    TTolmarDoc &doc = *m_doc;
    TPrintGroup &g = *doc.PrintGroups(level);
    const bool last = level == doc.PrintGroupCount() - 1;
    // The group's counter starts at 1 for this build.
    g.CounterValue = 1;
    // A copy, because m_columns is replaced by the deeper levels built below.
    const std::vector<TTolmarColumn *> columns = m_columns;
    int units = 0;
    for (int w : displayWidths(columns))
        units += w;
    const Geometry geo = groupGeometry(g);
    const double m = geo.width;
    const double x = geo.roundedLeft;
    const double gap = RoundToTenth(g.ColGap);
    const int headerPoints = RowHeight(columns, HeaderCell);
    int dataPoints = RowHeight(columns, DataCell);
    // Multi-row detail rows grow by three quarters per row: a 12-point row with RowCnt 3 becomes
    // 12 * 3 * 0.75 = 27 points.
    if (last && doc.Props.RowCnt() > 1)
        dataPoints = int(roundHalfEven(dataPoints * doc.Props.RowCnt() * 0.75));
    const double h = RoundToTenth(headerPoints / kPointsPerMm);

    // The header band is the header row plus padding.
    ReportBand *groupBand = m_build->groupHeader(QString(), h + kBandPadding, true);
    // An innermost group that needs no background label takes the title style on the band itself;
    // outer groups always paint styles on labels below.
    if (last && !NeedsBackgroundLabel(g, g.TitleBand))
        applyBandStyle(groupBand, g.TitleBand);
    groupBand->setForceNewColumn(g.ForceNewColumn);
    groupBand->setForceNewPage(g.ForceNewPage);
    groupBand->setReprintOnNewPage(true);

    // The first column's styles stand for the numbering cells when the
    // group asks for it.
    const bool likeNeighbour = g.AsNextField && !columns.empty();
    TTolmarDoc *d = &doc;
    // With no visible header cell, the header height is 0 and no header row is made.
    if (h > 0) {
        double start = x;
        int u = units;
        // The numbering slot takes n extra units beside the columns: with 100 units and n = 7 the
        // row has 107 units, and the number cell is 7 * m / 107 wide.
        if (g.Counter) {
            const int n = NumberColumnUnits(units);
            u = units + n;
            const double a = RoundToTenth(n * m / u);
            const TCellStyle &style =
                likeNeighbour ? columns.front()->Style.TitleStyle : g.CounterTitleStyle;
            if (style.Visible) {
                auto *no = placeCell<TOvQRLabel>(
                    groupBand, style, UniqueName(QStringLiteral("CntHLabel%1").arg(level + 1)), gap,
                    h, a - kCellGap, 0, x);
                no->setAutoSize(false);
                no->setCaption(QStringLiteral("No#"));
            }
            start = x + a;
        }
        const ColumnSlots places = rowSlots(columns, start, m, u);
        for (int i = 0; i < places.count(); ++i) {
            // The first cell sits flush with its slot unless a numbering cell stands before it.
            const double leftGap = i == 0 && !g.Counter ? 0 : gap;
            AddCell(groupBand, columns[size_t(i)], level, 0, HeaderCell, leftGap, h,
                    places.cellEnd(i), 0, places.slotLeft(i));
        }
    }

    ReportBand *dataBand = nullptr;
    double top = 0;
    // Only the innermost group gets a detail band; m_detail is later the summary's link when there
    // is no page footer.
    if (last) {
        if (NeedsBackgroundLabel(g, g.TitleBand))
            AddBackgroundLabel(groupBand, h + 0.4, m, 0, x, g.TitleBand);
        dataBand = m_build->band(BandType::Detail, 0);
        if (NeedsBackgroundLabel(g, g.DataBand))
            AddBackgroundLabel(dataBand, h + 0.4, m, 0, x, g.DataBand);
        else
            applyBandStyle(dataBand, g.DataBand);
        m_detail = dataBand;
    } else {
        // Outer groups break on their own expression or, by default, on the first column's field;
        // with no columns and the default, no expression is set.
        if (!g.UseDefaultEx)
            groupBand->setExpression(g.Expression);
        else if (!columns.empty())
            groupBand->setExpression(fieldNameOf(*columns.front()));
        dataBand = groupBand;
        top = h + kBandPadding;
        // The data style's label goes under the header row at top, and the title style's label
        // covers the header row only when there is one.
        AddBackgroundLabel(groupBand, h, m, top, x, g.DataBand);
        if (h > 0)
            AddBackgroundLabel(groupBand, h + kBandPadding, m, 0, x, g.TitleBand);
        m_build->child(groupBand, kSpacerHeight);
    }

    // Data row height in mm, one printer pixel short of the measured points.
    const double rowHeight = RoundToTenth(dataPoints / kPointsPerMm - 1 / kPrinterPixelsPerMm);
    dataBand->setHeight(top + rowHeight + kBandPadding);
    double start = x;
    bool numbered = false;
    if (g.Counter) {
        const int n = NumberColumnUnits(units);
        units += n;
        const double c = RoundToTenth(m * n / units);
        const TCellStyle &style =
            likeNeighbour ? columns.front()->Style.DataStyle : g.CounterDataStyle;
        if (style.Visible) {
            auto *no = placeCell<TOvQRLabel>(
                dataBand, style, UniqueName(QStringLiteral("CntDLabel%1").arg(level + 1)), gap,
                rowHeight, c - kCellGap, top, x);
            no->setAutoSize(false);
            no->setCaption(QStringLiteral("1"));
            no->setTag(level);
            // At print time, the document's NumberingPrint sets this cell's text for the level.
            no->onPrint = [d, level](ReportLabel &, QString &text) {
                d->NumberingPrint(level, text);
            };
            numbered = true;
        }
        start = x + c;
    }
    // Without a visible numbering cell, the band itself calls the document's RecordCountPrint for
    // this level before each print.
    if (!numbered) {
        dataBand->setTag(level);
        dataBand->beforePrint = [d, level](ReportBand &, bool &) { d->RecordCountPrint(level); };
    }
    const ColumnSlots places = rowSlots(columns, start, m, units);
    for (int i = 0; i < places.count(); ++i) {
        const double leftGap = i == 0 && !g.Counter ? 0 : gap;
        AddCell(dataBand, columns[size_t(i)], level, 0, DataCell, leftGap, rowHeight,
                places.cellEnd(i), top, places.slotLeft(i));
    }

    // Deeper levels are built first. Then this level's footer takes the columns of the innermost
    // group with Totals set; when none has them, m_columns keeps the deepest level's columns from
    // the recursion.
    if (!last) {
        m_columns = GroupColumns(level + 1);
        BuildGroupLevel(level + 1);
        // The footer totals the columns of the innermost group that shows
        // totals.
        for (int k = doc.PrintGroupCount() - 1; k >= 0; --k) {
            if (doc.PrintGroups(k)->Totals) {
                m_columns = GroupColumns(k);
                break;
            }
        }
    }

    // For the innermost level, m_columns is still its own column list here.
    ReportBand *footer = BuildGroupFooter(m_columns, g.Counter, level);
    BandBuilder::closeGroup(groupBand, dataBand, footer);

    // Added once, by the innermost level after its footer; the summary links from the page footer
    // when there is one, else from the detail band.
    if (last) {
        if (doc.Props.PageFooter)
            addPageFooter();
        if (reportHasSummary(doc))
            addSummary(m_pageFooter ? m_pageFooter : m_detail);
    }
}

// One line at the page foot: a page-number field when page numbers are on, a plain label
// otherwise, both right-aligned and given the document caption with a trailing space.
void TTolmarReportFactory::addPageFooter()
{
    const double usable = m_report->usableWidth();
    m_pageFooter = m_build->pageFooter(6, 1);
    const QString text = m_doc->Props.Caption + u' ';
    if (m_doc->Props.PageNum) {
        auto *page =
            m_build->control<TOvQRSysData>(m_pageFooter, 0, kScreenPixelMm, usable, 5,
                                           UniqueName(QStringLiteral("PageNum_FooterBand")));
        page->setAlignment(Qt::AlignRight);
        page->setAlignToBand(true);
        page->setAutoSize(true);
        page->setData(SysDataKind::PageNumber);
        page->setText(text);
    } else {
        auto *label = m_build->control<TOvQRLabel>(m_pageFooter, 0, kScreenPixelMm, usable, 5,
                                                   UniqueName(QStringLiteral("Footer_FooterBand")));
        label->setAlignment(Qt::AlignRight);
        label->setAlignToBand(true);
        label->setAutoSize(false);
        label->setCaption(text);
    }
}

// The summary is a level-0 footer built with the report-wide graph and final-total settings
// standing in for the first group's. Those settings are put back afterwards, also when the build
// throws.
void TTolmarReportFactory::addSummary(ReportBand *linkFrom)
{
    TTolmarDoc &doc = *m_doc;
    TPrintGroup &first = *doc.PrintGroups(0);
    const TPrintGroup &last = *doc.PrintGroups(doc.PrintGroupCount() - 1);
    const bool showGraph = first.ShowGraph;
    const bool totals = first.Totals;
    first.ShowGraph = doc.Props.TotalGraph;
    first.Totals = doc.Props.FinalTotal;
    ReportBand *summary = nullptr;
    try {
        summary = BuildGroupFooter(m_columns, last.Counter, 0);
    } catch (...) {
        first.ShowGraph = showGraph;
        first.Totals = totals;
        throw;
    }
    first.ShowGraph = showGraph;
    first.Totals = totals;

    const double width = summary->width();
    // The footer becomes the summary band; if the type change alters its width, it is given a
    // white background.
    summary->setBandType(BandType::Summary);
    if (summary->width() != width)
        summary->setColor(colors::clWhite);
    if (linkFrom)
        linkFrom->setLinkBand(summary);
    scanTotals(m_columns);
    // When totals show, the first control gets a fixed colour and the other labels and expressions
    // become transparent over it.
    if (anyTotals() && !summary->printables().isEmpty()) {
        const auto &controls = summary->printables();
        controls.first()->setColor(0xE4F00F);
        for (qsizetype i = 1; i < controls.size(); ++i) {
            if (qobject_cast<TOvQRLabel *>(controls.at(i)) ||
                qobject_cast<TOvQRExpr *>(controls.at(i)))
                controls.at(i)->setTransparent(true);
        }
    }
}

// Builds a group footer with one row for each aggregate that at least one column shows, each with
// a caption in the margin left of the group. The cells use the innermost group's geometry and
// numbering, so totals line up under the detail columns. Without totals the footer is an empty
// band. An optional chart child and a spacer child follow.
ReportBand *TTolmarReportFactory::BuildGroupFooter(const std::vector<TTolmarColumn *> &columns,
                                                   bool numbering, int level)
{
    TTolmarDoc &doc = *m_doc;
    const TPrintGroup &g = *doc.PrintGroups(level);
    const TPrintGroup &lastGroup = *doc.PrintGroups(doc.PrintGroupCount() - 1);
    const Geometry geo = groupGeometry(g);
    const double m = geo.width;
    // The unrounded left: row captions and the background label are placed from it.
    const double x = geo.left;

    ReportBand *footer = nullptr;
    scanTotals(columns);
    // Rows need both a column asking for totals and the group's Totals flag.
    if (anyTotals() && g.Totals) {
        const int totalPoints = RowHeight(columns, TotalCell);
        const double r =
            RoundToTenth(double(roundHalfEven(totalPoints * kTotalsRowFactor)) / kPointsPerMm);
        const double gap = RoundToTenth(lastGroup.ColGap);
        footer = m_build->band(BandType::GroupFooter, 0);
        TOvQRLabel *background = nullptr;
        if (NeedsBackgroundLabel(g, g.TotalBand))
            background = AddBackgroundLabel(footer, 0, 0, 0, 0, g.TotalBand);
        else
            applyBandStyle(footer, g.TotalBand);

        // The cells stand under the detail level's columns.
        const Geometry lastGeo = groupGeometry(lastGroup);
        int units = 0;
        for (int w : displayWidths(columns))
            units += w;
        double start = lastGeo.roundedLeft;
        if (lastGroup.Counter) {
            const int n = NumberColumnUnits(units);
            units += n;
            start += RoundToTenth(lastGeo.width * n / units);
        }
        const ColumnSlots places = rowSlots(columns, start, lastGeo.width, units);
        double top = 0;
        // The row top advances only when at least one cell of the aggregate was made, so
        // aggregates no column shows leave no empty row.
        for (int aggregate = Sum; aggregate <= Count; ++aggregate) {
            bool made = false;
            for (int i = 0; i < places.count(); ++i) {
                const double leftGap = i == 0 && !numbering ? 0 : gap;
                made |= AddCell(footer, columns[size_t(i)], level, aggregate, TotalCell, leftGap, r,
                                places.cellEnd(i), top, places.slotLeft(i)) != nullptr;
            }
            if (!made)
                continue;
            // In the margin left of the group, from x - 7 mm: as wide as its
            // word needs ("Average" takes more than the 7 mm).
            const QString word = QString::fromLatin1(kAggregateCaption[aggregate]);
            auto *caption = m_build->control<TOvQRLabel>(
                footer, x - 7, top, 7, r,
                UniqueName(QString::fromLatin1(kAggregatePrefix[aggregate]) + u'_' +
                           footer->name()));
            FontSpec font = caption->font();
            font.setSize(6);
            caption->setFont(font);
            caption->setAutoSize(false);
            caption->setTransparent(true);
            caption->setCaption(word);
            const QSize needed = caption->textSize(word, 0, reportunits::kDpi);
            // The word's pixel width plus 4, in mm rounded up to a tenth; the caption is never
            // narrower than 7 mm, and a wider word runs on past x.
            const double wordWidth = std::ceil(reportunits::pxToMm(needed.width() + 4) * 10) / 10;
            caption->setWidth(std::max(7.0, wordWidth));
            top += r;
        }
        // The footer is exactly as tall as its rows; the background label then spans the group
        // width and that height.
        footer->setHeight(top);
        if (background)
            background->setBounds(x, 0, m, top);
    } else {
        footer = m_build->band(BandType::GroupFooter, 0);
    }

    ReportBand *chartBand = nullptr;
    // A chart needs the group's ShowGraph flag and a document x-axis column.
    if (g.ShowGraph && doc.ReportXColumn)
        chartBand = addChart(footer, g, level, m, x);

    TTolmarDoc *d = &doc;
    footer->setTag(level);
    // The document hears of each footer that actually printed, by level, and likewise of each
    // printed chart band.
    footer->afterPrint = [d, level](ReportBand &, bool printed) {
        if (printed)
            d->FooterPrinted(level);
    };
    if (chartBand) {
        chartBand->afterPrint = [d](ReportBand &band, bool printed) {
            if (printed)
                d->ChartBandPrinted(band);
        };
    }
    // The spacer follows the chart when there is one, so it comes after it; level 0 uses its own
    // spacer height.
    m_build->child(chartBand ? chartBand : footer, level == 0 ? kFirstSpacerHeight : kSpacerHeight);
    return footer;
}

ReportBand *TTolmarReportFactory::addChart(ReportBand *footer, const TPrintGroup &g, int level,
                                           double m, double x)
{
    TTolmarDoc &doc = *m_doc;
    ReportBand *band = m_build->child(footer, 0);
    // The chart is GraphWidth percent of the group width, centred in it, and GraphHeight percent
    // of the page height between margins. Example: a group 80 mm wide at GraphWidth 50 gives a 40
    // mm chart starting at x + 20.
    const double width = m * g.GraphWidth / 100;
    const Report &r = *m_report;
    const double height =
        (r.pageSize().height() - r.topMargin - r.bottomMargin) * g.GraphHeight / 100;
    auto *chart = m_build->control<TOvQRChart>(band, (m - width) / 2 + x, 0, width, height,
                                               UniqueName(QStringLiteral("Graph_") + band->name()));
    chart->setTag(level);
    // The document keeps a reference to every chart it is given, one per group footer that shows a
    // graph.
    doc.AddChart(chart);
    band->setHeight(height);

    // Graphed columns are taken from the whole document, not only this group's columns.
    std::vector<const TTolmarColumn *> graphed;
    for (int i = 0; i < doc.ColumnCount(); ++i) {
        if (doc.Columns(i)->Style.FieldInGraph)
            graphed.push_back(doc.Columns(i));
    }
    ReportChartModel &model = chart->chart;
    for (const TTolmarColumn *c : graphed) {
        const TColStyle &s = c->Style;
        ChartSeries *series = model.addSeries(seriesType(s.GraphType()));
        if (series->type == SeriesType::Line)
            series->pointerVisible = s.PointsVisible;
        if (series->type == SeriesType::Bar || series->type == SeriesType::HorizBar)
            series->barStyle = s.BarStyle();
        if (series->type == SeriesType::Pie)
            series->explodeBiggest = s.ExplodeBiggest != 0;
        if (series->type == SeriesType::Line || series->type == SeriesType::Point) {
            // Point styles outside 0 to 8 are clamped to that range; a point width of 0 or less
            // becomes 1.
            series->pointerStyle = PointerStyle(std::clamp(s.PointStyle(), 0, 8));
            series->pointerSize = s.PointWidth > 0 ? s.PointWidth : 1;
            series->pointerColor = s.PointColor;
        }
        series->valueFormat = s.DataStyle.DisplayFormat;
        series->marksVisible = s.ShowLabels;
        series->marksStyle = marksStyle(s.LabelStyle());
        series->color = s.SeriesColor;
        series->tag = fieldNameOf(*c);
        // Series get titles only when there are several; a single series instead puts the x
        // column's title on the bottom axis.
        if (graphed.size() > 1)
            series->title = columnTitle(*c);
    }
    if (graphed.size() == 1)
        model.bottomAxisTitle = columnTitle(*doc.ReportXColumn);
    model.view3D = g.Graph3d;
    model.gradientVisible = g.ShowGrad;
    model.gradientStart = g.GradColorFrom;
    model.gradientEnd = g.GradColorTo;
    model.axesVisible = g.ShowAxis;
    model.legendVisible = g.ShowLegend;
    return band;
}

} // namespace dorvane
