#pragma once

#include "controls/finddlg.h"
#include "engine/bookmark.h"
#include "engine/dataset.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace dorvane {

class CompositeReport;
class PageStore;
class Query;
class Report;
class ReportRunner;

// Applies a sort and grouping to a query: its ORDER BY line (index and text
// as the window opened) and its GROUP BY line.  True when the query was
// changed and the report should be shown again.
using PreviewSortHook =
    std::function<bool(Query &query, int orderByLine, const QString &orderByText, int groupByLine,
                       const QString &groupByText)>;
// Opens the graph window over a data set.
using PreviewGraphHook = std::function<void(DataSet &data, QWidget *parent)>;

// What the preview window is given by its owner.
struct PreviewOptions
{
    QFont ctrlFont;
    bool allowGraph = true;
    bool useForeignMoney = false;
    QString foreignMoney;
    bool visibleFieldsOnly = false;
    PreviewSortHook sort;
    PreviewGraphHook graph;
};

// Everything the "Print preview" window decides, without the window: which
// buttons work, the page controls, the zoom label, generating and stopping,
// Open and Save, Find, Sort and Graph, and putting the report's data set
// back as it was when the window opened.
//
// Report mode runs one report (the data set is the report's when it reads
// one through DataSetReportData); composite mode runs several reports as
// one, or shows a page store handed in, and has no data set, Show, Find,
// Sort or Graph.
class PreviewController : public QObject
{
    Q_OBJECT

public:
    // Report mode.  Line indexes are 0-based positions in the query's SQL;
    // 0 or less means the query has no such line.
    PreviewController(Report &report, int whereLine, int orderByLine, int groupByLine,
                      PreviewOptions options = {}, QObject *parent = nullptr);
    // Composite mode over reports (the caller's; they must outlive this).
    explicit PreviewController(const QList<Report *> &reports, PreviewOptions options = {},
                               QObject *parent = nullptr);
    // Composite mode over pages already made.
    explicit PreviewController(std::shared_ptr<PageStore> store, PreviewOptions options = {},
                               QObject *parent = nullptr);
    ~PreviewController() override;

    bool compositeMode() const { return m_composite; }
    ReportRunner &runner() { return *m_runner; }
    Report *report() const { return m_report; }
    DataSet *dataSet() const { return m_data; }
    const PreviewOptions &options() const { return m_options; }
    TFindDlg &findDialog() { return m_find; }

    // The buttons' rules.
    bool showEnabled() const { return !m_composite; }
    bool findEnabled() const { return m_findEnabled; }
    bool sortEnabled() const { return m_sortEnabled; }
    bool graphEnabled() const { return m_graphEnabled; }
    bool forFiltering() const { return m_find.forFiltering(); }
    // Print works once a generation reached 100 %.
    bool printEnabled() const { return m_progress >= 100; }
    int progress() const { return m_progress; }

    // The SQL lines as the window opened (empty for an index of 0 or less).
    int whereLine() const { return m_whereLine; }
    const QString &whereText() const { return m_whereText; }
    const QString &orderByText() const { return m_orderByText; }
    const QString &groupByText() const { return m_groupByText; }

    // The window opens: the data set's controls go off, its record, filter
    // and filtered switch are remembered.
    void begin();
    // The window has closed: filter, filtered switch and changed SQL lines
    // back, the query reopened (on the SQL the user last had when the
    // remembered lines do not open, and the failure is passed on), the
    // record back and the controls on again.  Idempotent.
    void finish();

    // Page controls.  The page count is what generation made so far.
    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_page; }
    void setCurrentPage(int page) { m_page = page; }
    bool firstEnabled() const { return m_page > 1; }
    bool priorEnabled() const { return m_page > 1; }
    bool nextEnabled() const { return m_page < m_pageCount; }
    bool lastEnabled() const { return m_page < m_pageCount; }
    QString pageCountText() const { return QStringLiteral("/") + QString::number(m_pageCount); }
    QString pageText() const { return m_page > 0 ? QString::number(m_page) : QString(); }
    // The page a typed text asks for; none for a text that is not a number
    // or a number outside 1..pageCount (the controls then show the page
    // again).
    std::optional<int> pageFromText(const QString &text) const;

    // "Zoom:" until the track bar itself changes the zoom.
    QString zoomLabel() const { return m_zoomLabel; }
    void trackBarChanged(int position);

    // Runs the report into a new page store for the view (report mode; in
    // composite mode the composite).  Nothing while a run is going on.  A
    // report whose query is closed is not run: Error.
    void show();
    // Stops a run between two pages; the pages made so far stay.
    void requestStop() { m_stopRequested = true; }
    bool stopRequested() const { return m_stopRequested; }
    bool generating() const;
    // Lets the window's events run between pages.
    std::function<void()> pump;

    // Makes the pages when there are none yet (before printing).
    void ensurePages();

    // What Save does with a file name (its extension compared in capitals).
    enum class SaveKind { RefuseText, RefuseHtml, Csv, Html, Pdf, PageFile };
    static SaveKind saveKind(const QString &fileName, bool composite);
    // Saves; a refusal gives its message (nothing written), else empty.
    // Write errors raise StreamError naming the file.
    QString save(const QString &fileName);
    // The file filters of the save dialog, the page file's first.
    static QStringList saveFilters();

    // Loads a page file into a fresh store that takes the view's place; a
    // file that does not read raises Error naming it and changes nothing.
    void open(const QString &fileName);

    // Find: the find dialog on the data set from the WHERE line or filter as
    // it was when the window opened; when it applies a condition the report
    // is shown again from page 1.  True then.
    bool find();
    bool sort();
    void graph(QWidget *parent);

    std::shared_ptr<PageStore> pageStore() const { return m_store; }

signals:
    // A new page store to show (a run starts, or a file was opened).
    void pageStoreChanged(std::shared_ptr<PageStore> store);
    void pagesChanged();
    void progressChanged(int percent);

private:
    PreviewController(PreviewOptions options, QObject *parent);
    void setupRunner();
    void setupDataSet(int whereLine, int orderByLine, int groupByLine);
    void setStore(std::shared_ptr<PageStore> store, bool whole);
    void restoreSql();
    bool whole() const;

    PreviewOptions m_options;
    bool m_composite = false;
    Report *m_report = nullptr;
    std::unique_ptr<ReportRunner> m_runner;
    CompositeReport *m_compositeRunner = nullptr;
    QList<Report *> m_reports;
    QPointer<DataSet> m_data;
    Query *m_query = nullptr;
    TFindDlg m_find;

    int m_whereLine = -1;
    int m_orderByLine = -1;
    int m_groupByLine = -1;
    QString m_whereText;
    QString m_orderByText;
    QString m_groupByText;
    bool m_findEnabled = false;
    bool m_sortEnabled = false;
    bool m_graphEnabled = false;

    bool m_begun = false;
    QString m_filterText;
    bool m_filtered = false;
    Bookmark m_bookmark;

    std::shared_ptr<PageStore> m_store;
    int m_pageCount = 0;
    int m_page = 0;
    int m_progress = 0;
    QString m_zoomLabel = QStringLiteral("Zoom:");
    bool m_stopRequested = false;
};

} // namespace dorvane
