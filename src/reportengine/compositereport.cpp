#include "reportengine/compositereport.h"

#include "reportengine/pagestore.h"
#include "reportengine/report.h"

namespace dorvane {

CompositeReport::CompositeReport(QObject *parent) : ReportRunner(nullptr, parent) {}

CompositeReport::~CompositeReport() = default;

void CompositeReport::run(PageStore &store)
{
    if (onAddReports)
        onAddReports(*this);
    store.clear();
    store.startGeneration();
    const int n = int(reports.size());
    for (int i = 0; i < n; ++i) {
        Report *r = reports.at(i);
        if (!r)
            continue;
        if (i == 0)
            store.title = r->title;
        PageStore part;
        // Progress over the whole list: each report is an equal share.
        connect(&part, &PageStore::progressChanged, &store,
                [&store, i, n](int p) { store.reportProgress((i * 100 + p) / n); });
        ReportRunner runner(r);
        runner.clock = clock;
        try {
            runner.generate(part, between());
        } catch (...) {
            store.finishGeneration(false);
            throw;
        }
        for (int k = 0; k < part.pageCount(); ++k)
            store.addPage(part.page(k));
        if (runner.stopped()) {
            setStopped();
            break;
        }
    }
    store.finishGeneration(!stopped());
}

} // namespace dorvane
