// The query desktop's window over a one-table document on a 1,000,000-row
// SQLite table: Open table until the window has painted its first grid
// page, then Ctrl+End until the last row is painted, against a pane's grid
// opening the same table directly (a picture grid over an engine Table) in
// the same run.  Prints the times and their ratios (target: at most 2).  The
// document's statement opened as a plain query in the same grid is measured
// too: it tells the window's own cost from the cost of paging a query.
#include "benchsqlite.h"
#include "controls/pictlookupgrid.h"
#include "desktop/desktopcontroller.h"
#include "desktop/tolmardesktop.h"
#include "desktop/ui/desktopform.h"
#include "engine/database.h"
#include "engine/datalink.h"
#include "engine/drivers/builtindrivers.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace dorvane;

namespace {

constexpr int kRows = 1000000;
constexpr int kRounds = 3;

bool makeTable(const QString &path)
{
    return benchsqlite::fillCustomers(path, QStringLiteral("CUSTOMER"), kRows);
}

void press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &up);
}

void waitExposed(QWidget &widget)
{
    widget.show();
    while (!widget.windowHandle() || !widget.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Paints a window as the screen would get it.
void paint(QWidget &window)
{
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
}

struct Figures
{
    double firstPaintMs = 1e300;
    double lastRowMs = 1e300;
    qint64 lastId = 0;
};

// The desktop: Open table on a document of four columns of the table.
Figures desktop(Database &database)
{
    Figures f;
    for (int round = 0; round < kRounds; ++round) {
        TTolmarDesktop launcher;
        launcher.setDatabase(&database);
        DesktopController controller(launcher);
        TTolmarDoc &doc = *controller.activeDoc();
        doc.AddTable(QStringLiteral("CUSTOMER"));
        for (const char *name : {"ID", "NAME", "AMOUNT", "BORN"}) {
            TTolmarColumn *column = doc.AddColumn();
            column->SetSourceField(QStringLiteral("CUSTOMER"), QString::fromLatin1(name));
            column->Visible = true;
        }
        controller.UpdateDesktopButtons();
        TTolmarMainForm form(controller);
        controller.setUi(&form);
        form.resize(800, 600);
        waitExposed(form);

        QElapsedTimer timer;
        timer.start();
        form.toolButton(DesktopButton::Execute)->click();
        paint(form);
        f.firstPaintMs = std::min(f.firstPaintMs, timer.nsecsElapsed() / 1e6);

        form.grid()->setFocus();
        timer.restart();
        press(form.grid(), Qt::Key_End, Qt::ControlModifier);
        paint(form);
        f.lastRowMs = std::min(f.lastRowMs, timer.nsecsElapsed() / 1e6);
        f.lastId = controller.query()->field(0)->asInteger();
        controller.setUi(nullptr);
    }
    return f;
}

// Opens a data set into a picture grid in a window of the same size as the
// desktop's, paints it, then Ctrl+End and paints again.
Figures inGrid(DataSet &data, const std::function<void()> &open)
{
    Figures f;
    for (int round = 0; round < kRounds; ++round) {
        DataSource source(&data);
        QWidget window;
        window.resize(800, 600);
        TPictLookupGrid grid(&window);
        grid.setGeometry(0, 30, 800, 540);
        waitExposed(window);

        QElapsedTimer timer;
        timer.start();
        open();
        grid.setDataSource(&source);
        paint(window);
        f.firstPaintMs = std::min(f.firstPaintMs, timer.nsecsElapsed() / 1e6);

        grid.setFocus();
        timer.restart();
        press(&grid, Qt::Key_End, Qt::ControlModifier);
        paint(window);
        f.lastRowMs = std::min(f.lastRowMs, timer.nsecsElapsed() / 1e6);
        f.lastId = data.field(0)->asInteger();
        grid.setDataSource(nullptr);
        data.close();
    }
    return f;
}

// A pane: the table opened into a picture grid.
Figures pane(Database &database)
{
    Table table;
    table.setDatabase(&database);
    table.setTableName(QStringLiteral("CUSTOMER"));
    return inGrid(table, [&] { table.open(); });
}

// The same statement the document runs, as a query in a picture grid.
Figures queryGrid(Database &database, const QString &sql)
{
    Query query;
    query.setDatabase(&database);
    query.setSqlText(sql);
    query.setRequestLive(true);
    return inGrid(query, [&] { query.open(); });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("desktop.db"));
    if (!dir.isValid() || !makeTable(path)) {
        std::fprintf(stderr, "could not build the table\n");
        return 1;
    }
    Session session{AliasCatalog()};
    registerBuiltinDrivers(session.drivers());
    Database database(&session);
    database.setDriverName(QStringLiteral("SQLITE"));
    database.setParams({QStringLiteral("DATABASE NAME=") + path});
    database.setLoginPrompt(false);
    database.connect();

    const Figures p = pane(database);
    const Figures d = desktop(database);
    const Figures q =
        queryGrid(database, QStringLiteral("SELECT ID, NAME, AMOUNT, BORN FROM CUSTOMER"));

    std::printf("rows: %d\n", kRows);
    std::printf("pane:    first page %.1f ms, Ctrl+End %.1f ms (last ID %lld)\n", p.firstPaintMs,
                p.lastRowMs, p.lastId);
    std::printf("desktop: first page %.1f ms, Ctrl+End %.1f ms (last ID %lld)\n", d.firstPaintMs,
                d.lastRowMs, d.lastId);
    std::printf("query:   first page %.1f ms, Ctrl+End %.1f ms (last ID %lld)\n", q.firstPaintMs,
                q.lastRowMs, q.lastId);
    const double openRatio = d.firstPaintMs / p.firstPaintMs;
    const double endRatio = d.lastRowMs / p.lastRowMs;
    std::printf("ratio desktop / pane: first page %.2f, Ctrl+End %.2f (target <= 2)\n", openRatio,
                endRatio);
    std::printf("ratio desktop / query: first page %.2f, Ctrl+End %.2f\n",
                d.firstPaintMs / q.firstPaintMs, d.lastRowMs / q.lastRowMs);
    if (d.lastId != kRows || p.lastId != kRows || q.lastId != kRows) {
        std::fprintf(stderr, "Ctrl+End did not reach the last row\n");
        return 1;
    }
    return 0;
}
