// The level editor: one column of a 600-column union definition moved a
// level up (the snapshot of the document, the setter, normalising, the
// contiguity check) and the editor's grid read into a QStandardItemModel,
// against std::stable_sort of the same 600 (level, order) pairs plus filling
// a QStandardItemModel with the same cells, in the same run.  Prints the
// times and their ratio (target: at most 3).
#include "designer/designerlevels.h"
#include "dialogs/leveleditor.h"
#include "querydoc/tolmarcolumn.h"
#include "querydoc/tolmardoc.h"
#include "querydoc/tolmardocs.h"
#include "querydoc/transferclass.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStandardItemModel>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

using namespace dorvane;

namespace {

constexpr int kColumns = 600;
constexpr int kLevels = 20;
constexpr int kRuns = 21;

qint64 median(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The cells as the window's grid takes them.
void fill(QStandardItemModel &model, const std::vector<QString> &cells, int rows, int columns)
{
    model.clear();
    model.setRowCount(rows);
    model.setColumnCount(columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            model.setItem(r, c, new QStandardItem(cells[size_t(r * columns + c)]));
    }
}

std::vector<QString> cellsOf(const LevelEditor &editor)
{
    std::vector<QString> cells;
    for (int r = 0; r < editor.rowCount(); ++r) {
        for (int c = 0; c < editor.columnCount(); ++c)
            cells.push_back(editor.cell(r, c));
    }
    return cells;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    TTransferClass context;
    TTolmarDocs docs(&context);
    TTolmarDoc *doc = docs.NewDoc();
    for (int i = 0; i < kColumns; ++i) {
        TTolmarColumn *c = doc->AddColumn();
        c->FieldName = c->ColumnId = QStringLiteral("FIELD_%1").arg(i, 3, 10, QChar(u'0'));
        c->Visible = true;
        c->SetUnionLevel(i % kLevels);
        c->LevelPos = i / kLevels;
    }
    LevelEditor editor(designerlevels::unionItems(*doc));
    // The first column of level 5, 30 columns there: up and down again in
    // turns, every move kept.
    const int row = 5 * (kColumns / kLevels) + 1;

    std::vector<qint64> editorTimes, referenceTimes;
    QStandardItemModel grid, reference;
    bool allMoved = true;
    int moving = row;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        moving = editor.changeLevel(moving, run % 2 == 0 ? 1 : -1);
        const std::vector<QString> cells = cellsOf(editor);
        fill(grid, cells, editor.rowCount(), editor.columnCount());
        editorTimes.push_back(timer.nsecsElapsed());
        allMoved = allMoved && editor.changed();

        std::vector<std::pair<int, int>> pairs;
        for (int i = 0; i < doc->ColumnCount(); ++i)
            pairs.emplace_back(doc->Columns(i)->UnionLevel(), doc->Columns(i)->LevelPos);
        timer.restart();
        std::stable_sort(pairs.begin(), pairs.end());
        fill(reference, cells, editor.rowCount(), editor.columnCount());
        referenceTimes.push_back(timer.nsecsElapsed());
    }
    if (!allMoved) {
        std::printf("bench_leveleditor: a level change was undone\n");
        return 1;
    }

    const qint64 moved = median(editorTimes);
    const qint64 sorted = median(referenceTimes);
    std::printf("bench_leveleditor: %d columns on %d union levels, %d x %d cells, median of %d "
                "runs\n",
                kColumns, kLevels, editor.rowCount(), editor.columnCount(), kRuns);
    std::printf("  stable_sort + model reference: %8.2f ms\n", ms(sorted));
    std::printf("  level up, grid rebuilt:        %8.2f ms\n", ms(moved));
    const double ratio = sorted > 0 ? double(moved) / double(sorted) : 0.0;
    std::printf("  ratio editor/reference:        %.2f (target <= 3.00)\n", ratio);
    docs.Clear();
    return 0;
}
