// A data grid over a million-row in-memory table against the same grid over
// a thousand rows, measured in the same run: the time to the first paint, to
// the last row (Ctrl+End) and to page down a thousand times, and the memory
// the process holds after the paging.  A grid that asks only for the rows it
// paints costs about the same on both.
#include "benchprocess.h"
#include "controls/dblookupgrid.h"
#include "engine/datalink.h"
#include "engine/memory/memorytable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace dorvane;
using benchprocess::residentKb;

namespace {

constexpr int kLargeRows = 1000000;
constexpr int kSmallRows = 1000;
constexpr int kPages = 1000;
constexpr int kRounds = 5;

std::unique_ptr<MemoryTable> makeTable(int rows)
{
    auto table = std::make_unique<MemoryTable>();
    table->setFieldDefs({{QStringLiteral("ID"), FieldType::Integer},
                         {QStringLiteral("NAME"), FieldType::String, 30},
                         {QStringLiteral("AMOUNT"), FieldType::Float},
                         {QStringLiteral("BORN"), FieldType::Date}});
    table->createTable();
    table->open();
    const QDate base(1990, 1, 1);
    for (int i = 0; i < rows; ++i)
        table->appendRecord(
            {i + 1, QStringLiteral("Customer %1").arg(i + 1), i * 0.25, base.addDays(i % 9000)});
    table->first();
    return table;
}

void press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &up);
}

struct Figures
{
    double firstPaintMs = 1e300;
    double lastRowMs = 1e300;
    double pagesMs = 1e300;
    qint64 growthKb = 0;
};

// Counts the paints of a widget, so that a figure is known to include one.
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

void paintNow(TDBLookupGrid &grid, PaintCounter &counter)
{
    const int before = counter.paints;
    grid.viewport()->repaint();
    if (counter.paints == before)
        std::fprintf(stderr, "the grid did not paint\n");
}

Figures measure(MemoryTable &table)
{
    Figures f;
    DataSource source(&table);
    const qint64 before = residentKb();
    for (int round = 0; round < kRounds; ++round) {
        table.first();
        TDBLookupGrid grid;
        PaintCounter counter;
        grid.viewport()->installEventFilter(&counter);
        grid.resize(800, 600);
        grid.show();
        while (!grid.windowHandle() || !grid.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        grid.setFocus();

        QElapsedTimer timer;
        timer.start();
        grid.setDataSource(&source);
        paintNow(grid, counter);
        f.firstPaintMs = std::min(f.firstPaintMs, timer.nsecsElapsed() / 1e6);

        timer.restart();
        press(&grid, Qt::Key_End, Qt::ControlModifier);
        paintNow(grid, counter);
        f.lastRowMs = std::min(f.lastRowMs, timer.nsecsElapsed() / 1e6);
        if (table.recordNumber() != table.recordCount())
            std::fprintf(stderr, "Ctrl+End did not reach the last row\n");

        // Every key moves a page: the small table is paged down to its end
        // and back up again as often as it takes.
        press(&grid, Qt::Key_Home, Qt::ControlModifier);
        int key = Qt::Key_PageDown;
        timer.restart();
        for (int page = 0; page < kPages; ++page) {
            if ((key == Qt::Key_PageDown && table.eof()) || (key == Qt::Key_PageUp && table.bof()))
                key = key == Qt::Key_PageDown ? Qt::Key_PageUp : Qt::Key_PageDown;
            press(&grid, key);
            paintNow(grid, counter);
        }
        f.pagesMs = std::min(f.pagesMs, timer.nsecsElapsed() / 1e6);
        f.growthKb = std::max(f.growthKb, residentKb() - before);
    }
    return f;
}

void report(const char *what, double small, double large, const char *unit, double limit)
{
    const double ratio = small > 0 ? large / small : 0;
    std::printf("%-26s %10.2f %s %10.2f %s   ratio %6.2f  (target <= %.0f) %s\n", what, small, unit,
                large, unit, ratio, limit, ratio <= limit ? "ok" : "OVER");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::printf("Data grid: %d rows against %d rows (best of %d)\n", kLargeRows, kSmallRows,
                kRounds);
    auto small = makeTable(kSmallRows);
    const Figures s = measure(*small);
    auto large = makeTable(kLargeRows);
    const Figures l = measure(*large);
    std::printf("%-26s %13s %13s\n", "", "1,000 rows", "1,000,000 rows");
    report("first paint", s.firstPaintMs, l.firstPaintMs, "ms", 2);
    report("Ctrl+End to the last row", s.lastRowMs, l.lastRowMs, "ms", 2);
    report("1,000 pages down", s.pagesMs, l.pagesMs, "ms", 2);
    const double growthMb = l.growthKb / 1024.0;
    std::printf("%-26s %10.1f MB over the table itself (target < 50 MB) %s\n",
                "memory after paging", growthMb, growthMb < 50 ? "ok" : "OVER");
    return 0;
}
