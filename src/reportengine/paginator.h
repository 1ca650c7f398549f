#pragma once

#include "reportengine/page.h"
#include "reportengine/printcontext.h"
#include "reportengine/reportexpression.h"

#include <QPainter>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace dorvane {

class PageRecorder;
class PageStore;
class Report;
class ReportBand;
class ReportData;
class ReportPrintable;

// Lays a report out into pages: the title on the first page, page headers
// and footers on every page, a group header whenever its expression's value
// changes (with the footers of the groups that closed first, innermost
// first), the detail band once per record, the summary at the end.  Bands
// flow down the columns of a page; a band that does not fit moves to the
// next column or page, together with its link bands, and group headers
// marked for it are printed again there.  A band taller than a whole page is
// split across pages.
class Paginator : public PrintContext
{
public:
    // pageCount: the total from an earlier pass, or -1 when not known yet.
    // now: the time the report shows as "now".
    Paginator(Report &report, PageStore &store, int pageCount, const QDateTime &now);
    ~Paginator() override;

    void run();
    // Called after each finished page; false stops the run there (run()
    // then raises GenerationStopped, the pages made so far kept).
    void setBetweenPages(std::function<bool()> betweenPages)
    {
        m_betweenPages = std::move(betweenPages);
    }
    struct GenerationStopped
    {};

    // PrintContext
    const Report *report() const override;
    QString fieldDisplayText(const ReportData *data, int index) const override;
    int recordCount() const override;
    void addTextRun(const QRect &area, const QString &text, Qt::Alignment alignment,
                    const QFont &font) override;
    QVariant fieldValue(const ReportData *data, int index) const override;
    int pageNumber() const override { return m_pageNumber; }
    int pageCount() const override { return m_pageCount >= 0 ? m_pageCount : m_pageNumber; }
    int detailNumber() const override { return m_detailNumber; }
    QDateTime now() const override { return m_now; }

private:
    std::function<bool()> m_betweenPages;

    struct Group
    {
        ReportBand *header = nullptr;
        std::unique_ptr<ReportExpression> expression;
        QVariant value;
        bool open = false;
    };

    void collectBands();
    void prepareControls();
    bool spansPage(const ReportBand *band) const;
    int bandX(const ReportBand *band) const;
    int bandWidth(const ReportBand *band) const;
    int linkedHeight(const ReportBand *band) const;

    void startPage();
    void finishPage();
    void newColumn();
    void newPage();
    // The column header and the group headers marked for reprinting, at
    // the top of a new column or page.
    void reprintHeaders();

    // Prints a band (and its child bands); false when it did not print.
    bool printBand(ReportBand *band, bool reprint = false);
    void drawBand(ReportBand *band, int x, int y, int width, int height);
    bool printTallBand(ReportBand *band, int x, int width, int height);
    void printFooters(int fromLevel);
    void takeSnapshot();
    void reportProgress();

    Report &m_report;
    PageStore &m_store;
    ReportData *m_data = nullptr;
    int m_pageCount = -1;
    QDateTime m_now;

    // Geometry in logical pixels.
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_left = 0;
    int m_top = 0;
    int m_usableWidth = 0;
    int m_columnWidth = 0;
    int m_columnStep = 0; // column width plus gap
    int m_columns = 1;
    int m_bodyBottom = 0; // where the page footer starts

    // Bands by role.
    ReportBand *m_title = nullptr;
    ReportBand *m_pageHeader = nullptr;
    ReportBand *m_columnHeader = nullptr;
    ReportBand *m_pageFooter = nullptr;
    ReportBand *m_detail = nullptr;
    ReportBand *m_summary = nullptr;
    std::vector<Group> m_groups;
    QVector<ReportPrintable *> m_controls;

    // The page being made.
    Page m_page;
    std::unique_ptr<PageRecorder> m_device;
    QPainter m_painter;
    bool m_pageOpen = false;
    int m_pageNumber = 0;
    int m_column = 0;
    int m_columnTop = 0;
    int m_y = 0;
    bool m_fresh = true; // nothing but headers since the column began
    QPoint m_origin;     // the band being printed, on the page
    Page *m_runTarget = nullptr;

    // Records.
    int m_detailNumber = 0;
    int m_recordCount = 0;
    int m_lastPercent = -1;
    bool m_usePrevious = false;
    bool m_snapshotTexts = false;
    QVector<QVariant> m_previousValues;
    QVector<QString> m_previousTexts;
};

} // namespace dorvane
