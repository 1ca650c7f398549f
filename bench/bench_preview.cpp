// The preview window over a report of 100,000 rows (the list report
// dorvane-cli print writes, over a table in memory): the run shown in a
// ReportPreview as its pages arrive, the event loop let run between pages,
// against the same report prepared with no window in the same run (target:
// at most 1.1), and the time until the first page is painted (target: at
// most 0.05 of the prepared run).  Then 200 pages paged through at 100 %,
// each painted by the window, against the same pages rendered to images by
// renderPageImage (target: at most 1.3).
#include "preview/reportpreview.h"
#include "reportengine/listreport.h"
#include "reportengine/pagerenderer.h"
#include "reportengine/pagestore.h"
#include "reportengine/reportdata.h"
#include "reportengine/reportlabel.h"
#include "reportengine/reportrunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <cstdio>

using namespace dorvane;

namespace {

constexpr int kRows = 100000;
constexpr int kPagedThrough = 200;

void fill(MemoryReportData &data)
{
    data.addColumn(QStringLiteral("REGION"), FieldType::String);
    data.addColumn(QStringLiteral("CITY"), FieldType::String);
    data.addColumn(QStringLiteral("ITEM"), FieldType::String);
    data.addColumn(QStringLiteral("QTY"), FieldType::Integer);
    data.addColumn(QStringLiteral("PRICE"), FieldType::Float);
    for (int i = 0; i < kRows; ++i)
        data.addRow({QStringLiteral("Region %1").arg(i % 8), QStringLiteral("City %1").arg(i % 97),
                     QStringLiteral("Item number %1").arg(i), i % 17 + 1, (i % 101) * 0.25});
}

// Counts the paints of the preview's page.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double ratio(qint64 a, qint64 b)
{
    return b > 0 ? double(a) / double(b) : 0.0;
}

struct Timing
{
    int pages = 0;
    qint64 prepareMs = 0;
    qint64 previewMs = 0;
    qint64 firstPaintMs = -1;
    std::shared_ptr<PageStore> shown;
};

// The report prepared with no window, then previewed in the window.
Timing timeRuns(Report &report, ReportPreview &preview, PaintCounter &counter)
{
    Timing timing;
    QElapsedTimer t;
    t.start();
    ReportRunner prepared(&report);
    timing.pages = prepared.prepare();
    timing.prepareMs = t.elapsed();

    ReportRunner shown(&report);
    shown.onPreview = [&](std::shared_ptr<PageStore> store) { preview.setPageStore(store); };
    shown.betweenPages = [&] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (timing.firstPaintMs < 0 && counter.paints > 0 && preview.pageNumber() == 1)
            timing.firstPaintMs = t.elapsed();
        return true;
    };
    QCoreApplication::processEvents();
    counter.paints = 0;
    t.restart();
    shown.preview();
    timing.previewMs = t.elapsed();
    QCoreApplication::processEvents();
    if (timing.firstPaintMs < 0 && counter.paints > 0)
        timing.firstPaintMs = t.elapsed();
    timing.shown = shown.pageStore();
    return timing;
}

void printRuns(const char *what, const Timing &timing)
{
    std::printf("  %s: %d pages\n", what, timing.pages);
    std::printf("    prepare, no window:      %6lld ms\n",
                static_cast<long long>(timing.prepareMs));
    std::printf("    preview in the window:   %6lld ms, ratio %.2f (target <= 1.10)\n",
                static_cast<long long>(timing.previewMs),
                ratio(timing.previewMs, timing.prepareMs));
    std::printf("    first page painted at:   %6lld ms, ratio %.3f (target <= 0.050)\n",
                static_cast<long long>(timing.firstPaintMs),
                ratio(timing.firstPaintMs, timing.prepareMs));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    MemoryReportData data(QStringLiteral("SALES"));
    fill(data);
    ListReportOptions options;
    options.title = QStringLiteral("Sales");
    options.sumFields = {QStringLiteral("QTY"), QStringLiteral("PRICE")};
    auto report = buildListReport(data, options);

    ReportPreview preview;
    preview.resize(900, 1000);
    preview.show();
    QCoreApplication::processEvents();
    PaintCounter counter;
    preview.widget()->installEventFilter(&counter);

    // The list report prints "Page N of M", which takes a pass that counts
    // the pages before the first one can be made; the same report with the
    // page number alone is made in one pass.
    const Timing ofM = timeRuns(*report, preview, counter);
    for (ReportComponent *c : report->components()) {
        if (auto *e = qobject_cast<ReportExpr *>(c);
            e && e->expression().contains(QLatin1String("PAGECOUNT")))
            e->setExpression(QStringLiteral("'Page ' + STR(PAGENUMBER)"));
    }
    const Timing numbered = timeRuns(*report, preview, counter);

    // Paging: each page shown and painted by the window, against the same
    // pages rendered alone.
    const int paged = std::min(kPagedThrough, preview.pageCount() - 1);
    counter.paints = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 2; i <= paged + 1; ++i) {
        preview.setPageNumber(i);
        preview.widget()->repaint();
    }
    const qint64 pagingMs = t.elapsed();
    const int pagingPaints = counter.paints;
    const PageStore &store = *numbered.shown;
    qint64 pixels = 0;
    t.restart();
    for (int i = 1; i <= paged; ++i)
        pixels += renderPageImage(store.page(i), 100).width();
    const qint64 renderMs = t.elapsed();

    std::printf("bench_preview: %d rows\n", kRows);
    printRuns("list report, \"Page N of M\"", ofM);
    printRuns("same, \"Page N\"", numbered);
    std::printf("  paging %d pages:        %6lld ms (%d paints)\n", paged,
                static_cast<long long>(pagingMs), pagingPaints);
    std::printf("  renderPageImage, same:   %6lld ms (%lld px wide in all)\n",
                static_cast<long long>(renderMs), static_cast<long long>(pixels));
    std::printf("  ratio paging/renderPageImage: %.2f (target <= 1.30)\n",
                ratio(pagingMs, renderMs));
    return 0;
}
