/*
 * Drives a report preview without widgets of its own. It owns the runner that makes the pages and
 * follows the current PageStore through its signals, keeping the page count, the current page and
 * the progress, and it signals views when these change. Around a preview session, begin remembers
 * the data set's filter and position and turns its controls off. finish puts them back, along with
 * the query's WHERE, ORDER BY and GROUP BY lines, which find and sort may have edited. find, sort
 * and graph hand their work to m_find or to callbacks in PreviewOptions, and rerun the report
 * through show.
 */
#include "preview/previewcontroller.h"

#include "common/errors.h"
#include "engine/dataset.h"
#include "engine/query.h"
#include "reportengine/compositereport.h"
#include "reportengine/datasetreportdata.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/report.h"
#include "reportengine/reportrunner.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace dorvane {

namespace {

// Index 0 and anything past the end give an empty string, so a line that is not given is
// remembered as empty.
QString lineAt(const Query &query, int index)
{
    return index > 0 && index < query.sql().size() ? query.sql().at(index) : QString();
}

} // namespace

// Every other constructor delegates here, so the find settings are set up in each case.
PreviewController::PreviewController(PreviewOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    m_find.setFont(m_options.ctrlFont);
    m_find.setAllowFind(true);
    m_find.setLimitedFields(true);
}

PreviewController::PreviewController(Report &report, int whereLine, int orderByLine,
                                     int groupByLine, PreviewOptions options, QObject *parent)
    : PreviewController(std::move(options), parent)
{
    m_report = &report;
    m_runner = std::make_unique<ReportRunner>(&report);
    setupRunner();
    // Find, sort and graph get a data set only when the report's data is a DataSetReportData.
    if (auto *data = dynamic_cast<DataSetReportData *>(report.dataSet()))
        m_data = &data->dataSet();
    setupDataSet(whereLine, orderByLine, groupByLine);
}

PreviewController::PreviewController(const QList<Report *> &reports, PreviewOptions options,
                                     QObject *parent)
    : PreviewController(std::move(options), parent)
{
    m_composite = true;
    m_reports = reports;
    auto composite = std::make_unique<CompositeReport>();
    // The list is read when the composite report asks for its reports, not copied now.
    composite->onAddReports = [this](CompositeReport &c) { c.reports = m_reports; };
    // A raw pointer to the same object that m_runner owns.
    m_compositeRunner = composite.get();
    m_runner = std::move(composite);
    setupRunner();
}

PreviewController::PreviewController(std::shared_ptr<PageStore> store, PreviewOptions options,
                                     QObject *parent)
    : PreviewController(std::move(options), parent)
{
    // Stored pages are treated like a composite report, so text and HTML export are refused.
    m_composite = true;
    m_runner = std::make_unique<ReportRunner>();
    setupRunner();
    if (store) {
        m_runner->setPageStore(store);
        // A store that is still being made starts with progress 0 and follows its signals from
        // there.
        setStore(store, !store->isGenerating());
    }
}

PreviewController::~PreviewController()
{
    // m_runner is destroyed only after this body runs, so its callback into this controller is
    // cleared first.
    if (m_runner)
        m_runner->onPreview = nullptr;
}

void PreviewController::setupRunner()
{
    m_runner->onPreview = [this](std::shared_ptr<PageStore> store) {
        setStore(std::move(store), false);
    };
    // Called between pages: it lets the host process events through pump, and returns whether to
    // go on, which is false once a stop has been requested.
    m_runner->betweenPages = [this] {
        if (pump)
            pump();
        return !m_stopRequested;
    };
}

void PreviewController::setupDataSet(int whereLine, int orderByLine, int groupByLine)
{
    // A graph needs allowGraph, a data set and a graph callback.
    m_graphEnabled = m_options.allowGraph && m_data && m_options.graph;
    if (!m_data)
        return;
    m_query = qobject_cast<Query *>(m_data);
    m_find.setAllowAdvancedFind(m_query != nullptr);
    // Without a query, or when the WHERE line is not given, find works as a filter on the data
    // set.
    m_find.setForFiltering(!m_query || whereLine < 0);
    // A query whose WHERE line is given as 0 gets no find: it is neither the filtering case nor a
    // line of 1 or more.
    m_findEnabled = (m_find.forFiltering() && whereLine < 0) || whereLine >= 1;
    m_find.setDataSet(m_data);
    m_find.ClearRows();
    m_find.RowsFromDataSet(m_data, m_options.visibleFieldsOnly);
    m_whereLine = whereLine;
    m_orderByLine = orderByLine;
    m_groupByLine = groupByLine;
    if (m_query) {
        m_whereText = lineAt(*m_query, whereLine);
        m_orderByText = lineAt(*m_query, orderByLine);
        m_groupByText = lineAt(*m_query, groupByLine);
    }
    // Sorting edits two SQL lines, so both must be known and past the first two lines, and a sort
    // callback must be set.
    m_sortEnabled = m_query && orderByLine >= 2 && groupByLine >= 2 && m_options.sort;
}

void PreviewController::begin()
{
    // begin runs once per session; a second call before finish does nothing.
    if (m_begun || !m_data)
        return;
    m_begun = true;
    m_data->disableControls();
    m_filterText = m_data->filterText();
    m_filtered = m_data->isFiltered();
    m_bookmark = m_data->isActive() ? m_data->bookmark() : Bookmark();
}

void PreviewController::finish()
{
    if (!m_begun)
        return;
    m_begun = false;
    if (!m_data)
        return;
    DataSet &data = *m_data;
    // Controls come back on even when restoring the SQL throws.
    const auto controlsOn = qScopeGuard([&data] { data.enableControls(); });
    // Only settings that changed are written back, which spares the data set a needless refresh.
    if (data.filterText() != m_filterText)
        data.setFilterText(m_filterText);
    if (data.isFiltered() != m_filtered)
        data.setFiltered(m_filtered);
    restoreSql();
    // The old position is restored only while the bookmark is still valid.
    if (!m_bookmark.isNull() && data.isActive() && data.bookmarkValid(m_bookmark))
        data.gotoBookmark(m_bookmark);
}

void PreviewController::restoreSql()
{
    if (!m_query)
        return;
    const QList<std::pair<int, QString>> remembered = {
        {m_whereLine, m_whereText}, {m_orderByLine, m_orderByText}, {m_groupByLine, m_groupByText}};
    QStringList lines = m_query->sql();
    bool changed = false;
    for (const auto &[index, text] : remembered) {
        // Lines that are unset, past the end or unchanged are left alone.
        if (index >= 1 && index < lines.size() && lines.at(index) != text) {
            lines[index] = text;
            changed = true;
        }
    }
    if (!changed)
        return;
    const QStringList now = m_query->sql();
    m_query->close();
    m_query->setSql(lines);
    try {
        // If reopening fails, the SQL in force before this call is put back and opened, and the
        // first error still reaches the caller.
        m_query->open();
    } catch (...) {
        // The query stays usable on what the user had; the failure is told.
        m_query->close();
        m_query->setSql(now);
        m_query->open();
        throw;
    }
}

std::optional<int> PreviewController::pageFromText(const QString &text) const
{
    bool ok = false;
    const int page = text.trimmed().toInt(&ok);
    // With 10 pages, " 3 " gives 3, while "0", "11" or "x" give nothing.
    if (!ok || page < 1 || page > m_pageCount)
        return std::nullopt;
    return page;
}

void PreviewController::trackBarChanged(int position)
{
    // For example, 150 gives "150%".
    m_zoomLabel = QString::number(position) + u'%';
}

bool PreviewController::generating() const
{
    return !m_runner->available();
}

void PreviewController::setStore(std::shared_ptr<PageStore> store, bool whole)
{
    // Stops the previous store's signals from changing this controller's counts.
    if (m_store)
        m_store->disconnect(this);
    m_store = std::move(store);
    m_pageCount = m_store ? m_store->pageCount() : 0;
    m_page = m_pageCount > 0 ? 1 : 0;
    m_progress = whole ? 100 : 0;
    if (m_store) {
        connect(m_store.get(), &PageStore::pageAdded, this, [this](int count) {
            m_pageCount = count;
            // The first page to arrive becomes the current one when there was none.
            if (m_page == 0 && count > 0)
                m_page = 1;
            emit pagesChanged();
        });
        connect(m_store.get(), &PageStore::progressChanged, this, [this](int percent) {
            m_progress = percent;
            emit progressChanged(percent);
        });
    }
    // All three signals are sent so views redraw against the new store.
    emit pageStoreChanged(m_store);
    emit progressChanged(m_progress);
    emit pagesChanged();
}

bool PreviewController::whole() const
{
    // A store counts as whole only when its progress has reached 100 and it is not still
    // generating.
    return m_store && m_progress >= 100 && !m_store->isGenerating();
}

void PreviewController::show()
{
    // A preview that is already running is left to finish.
    if (generating())
        return;
    if (m_data && !m_data->isActive())
        throw Error(QStringLiteral("The report cannot be shown: its query is not open."));
    // Clears a stop requested in an earlier run before the runner starts.
    m_stopRequested = false;
    m_progress = 0;
    emit progressChanged(0);
    m_runner->preview();
}

void PreviewController::ensurePages()
{
    // Runs the report only when no pages exist yet.
    if (!m_runner->pageStore())
        show();
}

PreviewController::SaveKind PreviewController::saveKind(const QString &fileName, bool composite)
{
    // The suffix is compared upper-cased, so report.Pdf is a PDF; any other suffix, .qrp or none,
    // saves the pages file.
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    if (suffix == QLatin1String("TXT"))
        return composite ? SaveKind::RefuseText : SaveKind::Csv;
    if (suffix == QLatin1String("HTM"))
        return composite ? SaveKind::RefuseHtml : SaveKind::Html;
    if (suffix == QLatin1String("PDF"))
        return SaveKind::Pdf;
    return SaveKind::PageFile;
}

QStringList PreviewController::saveFilters()
{
    return {QStringLiteral("Report file (*.qrp)"), QStringLiteral("Text file (*.txt)"),
            QStringLiteral("HTML file (*.htm)"), QStringLiteral("PDF file (*.pdf)")};
}

// Returns a message for an export it refuses and an empty string otherwise; other failures are
// thrown.
QString PreviewController::save(const QString &fileName)
{
    switch (saveKind(fileName, m_composite)) {
    case SaveKind::RefuseText:
        return QStringLiteral("Unfortunately, TXT export of composite report is not supported!");
    case SaveKind::RefuseHtml:
        return QStringLiteral("Unfortunately, HTML export of composite report is not supported!");
    case SaveKind::Csv:
        m_runner->exportCsv(fileName);
        return {};
    case SaveKind::Html:
        m_runner->exportHtml(fileName);
        return {};
    case SaveKind::Pdf:
    case SaveKind::PageFile:
        break;
    }
    // The pages on view when they are all there; else the whole report is
    // made first, and shown.
    if (!whole()) {
        if (generating())
            throw Error(QStringLiteral("The report is still being generated."));
        // prepare makes the whole report before the pages are written, and the new store is then
        // shown as whole.
        m_runner->prepare();
        setStore(m_runner->pageStore(), true);
    }
    if (saveKind(fileName, m_composite) == SaveKind::Pdf)
        writePdf(*m_store, fileName);
    else
        m_store->save(fileName);
    return {};
}

void PreviewController::open(const QString &fileName)
{
    auto store = std::make_shared<PageStore>();
    try {
        store->load(fileName);
    } catch (const Error &e) {
        // The new error keeps both the native path and the loader's own message.
        throw StreamError(QStringLiteral("Cannot read data from stream!\n%1\n%2")
                              .arg(QDir::toNativeSeparators(fileName), e.message()));
    }
    // The runner and the controller share the loaded store, and it counts as whole, so save writes
    // these pages without running the report.
    m_runner->setPageStore(store);
    setStore(store, true);
}

bool PreviewController::find()
{
    if (!m_findEnabled || generating() || !m_data)
        return false;
    // Each search starts from what the window opened on: the WHERE line, or
    // the filter in force then.
    const QString base = m_find.forFiltering() && m_whereLine < 1
                             ? (m_filtered ? m_filterText : QString())
                             : m_whereText;
    // When find is used as a filter and there is no WHERE line, the base is the filter that begin
    // captured, and only if filtering was on then. A false return from FindIn means there is
    // nothing to rerun.
    if (!m_find.FindIn(m_data, m_whereLine, base))
        return false;
    show();
    return true;
}

bool PreviewController::sort()
{
    if (!m_sortEnabled || generating())
        return false;
    // The callback gets the remembered ORDER BY and GROUP BY texts and edits the query; true means
    // it changed something, so the report is run again.
    if (!m_options.sort(*m_query, m_orderByLine, m_orderByText, m_groupByLine, m_groupByText))
        return false;
    show();
    return true;
}

void PreviewController::graph(QWidget *parent)
{
    if (!m_graphEnabled || generating() || !m_data)
        return;
    m_options.graph(*m_data, parent);
}

} // namespace dorvane
