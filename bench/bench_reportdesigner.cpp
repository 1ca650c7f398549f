// The report designer on a query document's report of 60 columns in three
// print groups over 30 rows of a SQLite table, the document holding 100
// recorded design changes.
//
// Opening: the snapshot, the replay of the 100 changes and the first paint
// of the report at zoom 80, against the report runner preparing the same
// report (its changes replayed) over the 30 rows (target: at most 2).
// Nudging: 200 Ctrl+arrow steps of one control in the window, each painted,
// against 200 paints of the unchanged view (target: at most 1.5).
#include "benchworkspace.h"
#include "querydoc/docrun.h"
#include "querydoc/printgroup.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "queryreport/designchanges.h"
#include "queryreport/tolmarreportfactory.h"
#include "reportdesigner/items/designscene.h"
#include "reportdesigner/reportdesignercontroller.h"
#include "reportdesigner/ui/reportdesignerform.h"
#include "reportengine/report.h"
#include "reportengine/reportrunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace dorvane;

namespace {

// Sizes shared by the table, the document and the timed loops: kChanges caps recordChanges and is
// also the count main demands back from doc.ChangeCount(), and kRounds is handed to
// benchworkspace::best for every measurement.
constexpr int kColumns = 60;
constexpr int kRows = 30;
constexpr int kChanges = 100;
constexpr int kNudges = 200;
constexpr int kRounds = 3;

// Pads the index to two digits, so column(7) gives "C07" and column(60) gives "C60"; the same name
// serves as the SQLite field, the source field and the caption.
QString column(int i)
{
    return QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
}

bool makeTable(const QString &path)
{
    // benchsqlite::fill gets two callbacks, one that creates the WIDE table and one that inserts
    // its rows; main treats a false result as a failed setup.
    return benchsqlite::fill(
        path,
        [](QSqlQuery &q) {
            QStringList fields;
            // Every third column is text, so C03, C06 … C60 are VARCHAR(12) and the other 40
            // columns are INTEGER.
            for (int i = 1; i <= kColumns; ++i)
                fields << column(i) + (i % 3 == 0 ? QStringLiteral(" VARCHAR(12)")
                                                  : QStringLiteral(" INTEGER"));
            q.exec(QStringLiteral("CREATE TABLE WIDE (%1)").arg(fields.join(u',')));
        },
        [](QSqlQuery &q) {
            QStringList marks;
            for (int i = 1; i <= kColumns; ++i)
                marks << QStringLiteral("?");
            // One placeholder per column, bound in column order: text columns get "Text 0" to
            // "Text 3" cycling by row, and integer columns get (r * i) % 97, so row 5 of C04 holds
            // 20.
            q.prepare(QStringLiteral("INSERT INTO WIDE VALUES (%1)").arg(marks.join(u',')));
            for (int r = 0; r < kRows; ++r) {
                for (int i = 1; i <= kColumns; ++i)
                    q.addBindValue(i % 3 == 0 ? QVariant(QStringLiteral("Text %1").arg(r % 4))
                                              : QVariant((r * i) % 97));
                q.exec();
            }
        });
}

// Three print groups: C01, then C02, then the other 58 columns, the
// numbers summed.
void design(TTolmarDoc &doc)
{
    doc.AddTable(QStringLiteral("WIDE"));
    doc.Props.Caption = QStringLiteral("Sixty columns");
    doc.AddPrintGroup();
    doc.AddPrintGroup();
    for (int i = 1; i <= kColumns; ++i) {
        TTolmarColumn *c = doc.AddColumn();
        c->SetSourceField(QStringLiteral("WIDE"), column(i));
        c->Caption = column(i);
        c->Visible = true;
        // C01 goes to print group 0, C02 to group 1, and C03 to C60 all to group 2.
        c->PrintGroup = i <= 2 ? i - 1 : 2;
        c->GroupPos = i;
        if (i <= 2)
            c->SetSortMode(1);
        // Only the integer columns of group 2 are summed: of the 58 columns C03 to C60, the 20
        // multiples of 3 are text, which leaves 38 summed columns.
        if (i > 2 && i % 3 != 0)
            c->Lookup.Sum = true;
    }
}

// 100 changes recorded by the designer: the first controls moved.
void recordChanges(TTolmarDoc &doc)
{
    TTolmarReportFactory factory;
    Report *report = factory.CreateReport(doc);
    {
        // The braces end the designer's lifetime before the factory releases the report that the
        // designer was given by reference.
        ReportDesignerController designer(doc, *report);
        designer.open();
        int changed = 0;
        for (ReportComponent *c : report->components()) {
            if (changed == kChanges)
                break;
            // A component counts only if it is a ReportPrintable and both select and nudge report
            // success; with fewer qualifying components the loop records fewer than kChanges,
            // which main detects and rejects.
            if (qobject_cast<ReportPrintable *>(c) && designer.select(c) && designer.nudge(1, 1))
                ++changed;
        }
        designer.accept();
    }
    factory.ReleaseReport(doc);
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    // Wall-clock nanoseconds turned into seconds, so 2,500,000 ns becomes 0.0025.
    return t.nsecsElapsed() / 1e9;
}

double best(const std::function<double()> &round)
{
    // Each round returns only the time measured inside it, so work a round does outside seconds(),
    // such as creating and releasing the report, is left out of the best time.
    return benchworkspace::best(kRounds, round);
}

} // namespace

int main(int argc, char **argv)
{
    // An existing QT_QPA_PLATFORM is kept; otherwise the offscreen platform lets the window show
    // and paint without a display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.sqlite"));
    if (!dir.isValid() || !makeTable(path)) {
        std::fprintf(stderr, "bench_reportdesigner: could not make the table\n");
        return 1;
    }
    benchworkspace::Workspace workspace(path);
    TTolmarDoc &doc = *workspace.docs->NewDoc();
    design(doc);
    doc.Run(DocRunEvents());
    recordChanges(doc);
    // Both ratios assume the same 100 replayed changes, so any other count exits with status 1
    // before anything is timed.
    if (doc.ChangeCount() != kChanges) {
        std::fprintf(stderr, "bench_reportdesigner: %d changes recorded, not %d\n",
                     doc.ChangeCount(), kChanges);
        return 1;
    }

    TTolmarReportFactory factory;
    int components = 0;
    QImage firstPaint(1024, 768, QImage::Format_RGB32);
    // Only building the controller, opening it, building the scene and painting into firstPaint
    // are timed; components is taken from the last round's report.
    const double openTime = best([&] {
        Report *report = factory.CreateReport(doc);
        components = int(report->components().size());
        const double t = seconds([&] {
            ReportDesignerController designer(doc, *report);
            designer.open();
            DesignScene scene(designer);
            QPainter painter(&firstPaint);
            scene.render(&painter, QRectF(firstPaint.rect()), QRectF(firstPaint.rect()));
        });
        factory.ReleaseReport(doc);
        return t;
    });
    int pages = 0;
    const double runTime = best([&] {
        Report *report = factory.CreateReport(doc);
        // The document's changes are remapped and applied to the fresh report before the timer
        // starts, so the runner's time covers only prepare().
        doc.RemapChanges();
        ApplyChanges(*report, doc.MutableChangeList(), true, true);
        const double t = seconds([&] {
            ReportRunner runner(report);
            pages = runner.prepare();
        });
        factory.ReleaseReport(doc);
        return t;
    });

    double nudgeTime = 0;
    double paintTime = 0;
    {
        Report *report = factory.CreateReport(doc);
        ReportDesignerController designer(doc, *report);
        designer.open();
        TTolmarReportDesigner window(designer, ReportDesignerOptions());
        window.show();
        // Events queued by show() are handled here so that they do not land inside the timed
        // loops.
        QApplication::processEvents();
        QWidget *viewport = window.view()->viewport();
        // The control is selected once, outside the rounds; even i sends Right and odd i sends
        // Left, so each pair of steps moves in opposite directions.
        designer.selectName(QStringLiteral("H_C10"));
        nudgeTime = best([&] {
            return seconds([&] {
                for (int i = 0; i < kNudges; ++i) {
                    QKeyEvent key(QEvent::KeyPress, i % 2 ? Qt::Key_Left : Qt::Key_Right,
                                  Qt::ControlModifier);
                    window.handleKey(&key);
                    // repaint() paints at once instead of queueing an update, so each step's paint
                    // falls inside the timer.
                    viewport->repaint();
                }
            });
        });
        paintTime = best([&] {
            return seconds([&] {
                for (int i = 0; i < kNudges; ++i)
                    viewport->repaint();
            });
        });
    }
    // This runs after the block has destroyed the window and the designer that refer to the
    // report.
    factory.ReleaseReport(doc);

    std::printf("bench_reportdesigner: %d columns in 3 print groups, %d rows, %d recorded "
                "changes, %d bands and controls\n",
                kColumns, kRows, kChanges, components);
    std::printf("  runner prepares the report:   %8.2f ms, %d pages\n", runTime * 1e3, pages);
    std::printf("  designer opens it (zoom 80):  %8.2f ms\n", openTime * 1e3);
    // A zero divisor prints a ratio of 0 instead of dividing.
    std::printf("  ratio opening/runner:         %.2f (target <= 2.00)\n",
                runTime > 0 ? openTime / runTime : 0.0);
    std::printf("  %d repaints of the view:     %8.2f ms\n", kNudges, paintTime * 1e3);
    std::printf("  %d nudges, each painted:     %8.2f ms\n", kNudges, nudgeTime * 1e3);
    std::printf("  ratio nudges/repaints:        %.2f (target <= 1.50)\n",
                paintTime > 0 ? nudgeTime / paintTime : 0.0);
    return 0;
}
