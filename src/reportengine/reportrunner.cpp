/*
 * Drives a report run. generate and preview mark the runner busy, install the between-pages
 * callback and call run. run clears the store, makes a counting pass into a scratch store when a
 * placed control shows the page count, then paginates into the real store. A stop request keeps
 * the pages made so far and sets stopped. Any other exception finishes the store as failed and is
 * rethrown. prepare, print and the exports are built on generate, and the printer is created
 * lazily.
 */
#include "reportengine/reportrunner.h"

#include "common/errors.h"
#include "reportengine/exports.h"
#include "reportengine/pagestore.h"
#include "reportengine/paginator.h"
#include "reportengine/report.h"
#include "reportengine/reportprintable.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>

namespace dorvane {

namespace {

// Sets the flag on construction and clears it on any exit, including exceptions, so available() is
// true again after a failed run.
struct GeneratingFlag
{
    bool &flag;
    explicit GeneratingFlag(bool &f) : flag(f) { flag = true; }
    ~GeneratingFlag() { flag = false; }
};

} // namespace

ReportRunner::ReportRunner(Report *report, QObject *parent) : QObject(parent), m_report(report) {}

ReportRunner::~ReportRunner() = default;

void ReportRunner::generate(PageStore &store, const std::function<bool()> &between)
{
    // Checked before the guard is built, so a nested call cannot clear the outer run's flag.
    if (m_generating)
        throw Error(QStringLiteral("The report is already being generated"));
    GeneratingFlag guard(m_generating);
    m_stopped = false;
    m_between = between;
    // The callback is dropped when the run ends, even by an exception.
    const auto forget = qScopeGuard([this] { m_between = nullptr; });
    run(store);
}

void ReportRunner::run(PageStore &store)
{
    store.clear();
    if (!m_report)
        return;
    Report &report = *m_report;
    store.title = report.title;
    store.startGeneration();

    bool needsCount = false;
    // Controls not placed in a band do not trigger the counting pass.
    for (ReportComponent *c : report.components()) {
        if (auto *p = qobject_cast<ReportPrintable *>(c); p && p->band() && p->usesPageCount())
            needsCount = true;
    }
    // Both passes share one time, so they print the same "now".
    const QDateTime time = now();
    int pageCount = -1;
    try {
        if (needsCount) {
            // A first pass only to learn the page count ("page 3 of 7"); a
            // window stays live through it and can stop it.
            PageStore scratch;
            // beforePrint runs before each pass, so it runs twice when pages are counted.
            if (report.beforePrint)
                report.beforePrint(report);
            Paginator counting(report, scratch, -1, time);
            counting.setBetweenPages(m_between);
            counting.run();
            pageCount = scratch.pageCount();
        }
        if (report.beforePrint)
            report.beforePrint(report);
        // pageCount is -1 when no counting pass ran.
        Paginator paginator(report, store, pageCount, time);
        paginator.setBetweenPages(m_between);
        paginator.run();
    } catch (const Paginator::GenerationStopped &) {
        m_stopped = true;
    } catch (...) {
        // Marks the store as unfinished, then passes the error on.
        store.finishGeneration(false);
        throw;
    }
    store.finishGeneration(!m_stopped);
}

int ReportRunner::prepare()
{
    auto store = std::make_shared<PageStore>();
    generate(*store);
    // m_store is replaced only after generation succeeds; if it throws, the previous store stays.
    m_store = store;
    return store->pageCount();
}

void ReportRunner::preview()
{
    if (m_generating)
        throw Error(QStringLiteral("The report is already being generated"));
    // Busy from the moment the preview starts, so its window cannot start
    // another run from the preview event.
    GeneratingFlag guard(m_generating);
    m_stopped = false;
    m_between = betweenPages;
    const auto forget = qScopeGuard([this] { m_between = nullptr; });
    auto store = std::make_shared<PageStore>();
    // Published before the run so that onPreview can show pages as they arrive. If the run throws,
    // m_store keeps the partial pages.
    m_store = store;
    if (onPreview)
        onPreview(store);
    // Calls run rather than generate, because the busy flag is already set and generate would
    // throw.
    run(*store);
}

QPrinter &ReportRunner::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Falls back to PDF output when no printer is installed.
        if (QPrinterInfo::availablePrinters().isEmpty())
            m_printer->setOutputFormat(QPrinter::PdfFormat);
        if (m_report) {
            m_printer->setPageOrientation(m_report->orientation() == Report::Orientation::Landscape
                                              ? QPageLayout::Landscape
                                              : QPageLayout::Portrait);
            m_printer->setDocName(m_report->title);
        }
    }
    return *m_printer;
}

void ReportRunner::print()
{
    // Generates only when there is no store; an existing store is printed as it is.
    if (!m_store)
        prepare();
    m_store->print(printer());
}

void ReportRunner::exportCsv(const QString &fileName)
{
    // Exports use a local store and leave m_store untouched.
    PageStore store;
    generate(store);
    writeCsv(store, fileName);
}

void ReportRunner::exportHtml(const QString &fileName)
{
    PageStore store;
    generate(store);
    writeHtml(store, fileName);
}

} // namespace dorvane
